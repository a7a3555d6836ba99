// Conversions between the framework's values and Qt's, for the forms layer's own sources only.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string>

#include "Graphics.h"

// Texts are 8-bit in the system's single-byte character set; Latin-1 maps every byte to a
// character, so no drive string can make the conversion fail.
inline QString ToQString(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text) { return text.toLatin1().toStdString(); }

QFont ToQFont(const TFont& font);
QColor ToQColor(TColor color, const QPalette& palette);
Qt::CursorShape ToQtCursor(TCursor cursor);
Qt::Alignment ToQtAlignment(TAlignment alignment);

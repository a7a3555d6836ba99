// Maps fonts, colours, cursors and alignments onto Qt.
#include "QtBridge.h"

#include <QStringList>

namespace {

// The classic Windows dialog font is not on a Linux desktop; these have close metrics, and the
// last one is always there.
const QStringList kWindowsUiFontStandIns = {"Microsoft Sans Serif", "Liberation Sans", "Arial",
                                            "Nimbus Sans", "DejaVu Sans"};

struct SystemColour {
  TColor Color;
  QPalette::ColorRole Role;
};
constexpr SystemColour kSystemColours[] = {
    {clWindow, QPalette::Base},
    {clWindowText, QPalette::WindowText},
    {clBtnFace, QPalette::Button},
};

constexpr bool IsSystemColour(TColor color) { return (static_cast<std::uint32_t>(color) & 0x80000000u) != 0; }

}  // namespace

QFont ToQFont(const TFont& font) {
  QFont result;
  QStringList families{ToQString(font.GetName())};
  families += kWindowsUiFontStandIns;
  result.setFamilies(families);
  result.setStyleHint(QFont::SansSerif);
  const int height = font.GetHeight();
  // A positive height includes the internal leading, roughly a fifth of the cell.
  const int pixels = height < 0 ? -height : height * 4 / 5;
  if (pixels > 0) result.setPixelSize(pixels);
  const TFontStyles style = font.GetStyle();
  result.setBold((style & fsBold) != 0);
  result.setItalic((style & fsItalic) != 0);
  result.setUnderline((style & fsUnderline) != 0);
  result.setStrikeOut((style & fsStrikeOut) != 0);
  return result;
}

QColor ToQColor(TColor color, const QPalette& palette) {
  if (IsSystemColour(color)) {
    for (const SystemColour& entry : kSystemColours) {
      if (entry.Color == color) return palette.color(entry.Role);
    }
    return palette.color(QPalette::Window);
  }
  const auto bgr = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
  return cursor == crHandPoint ? Qt::PointingHandCursor : Qt::ArrowCursor;
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return Qt::AlignRight | Qt::AlignTop;
    case taCenter:
      return Qt::AlignHCenter | Qt::AlignTop;
    case taLeftJustify:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

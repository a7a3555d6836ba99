// The Qt side of every widget: a QWidget kept by a guarded pointer, its geometry, tool tip, font,
// palette, cursor and focus, and the resize and font events passed back to the control.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include <optional>

#include "NativeWidget.h"
#include "QtBridge.h"

// Lets the forms layer reach the QWidget behind any Qt-backed widget.
class QtWidgetHandle {
 public:
  virtual ~QtWidgetHandle() = default;
  QWidget* Widget() const { return FWidget.data(); }

 protected:
  QPointer<QWidget> FWidget;
};

template <typename Interface>
class QtWidget : public Interface, public QtWidgetHandle {
 public:
  explicit QtWidget(QWidget* widget) : FEvents(this) {
    FWidget = widget;
    widget->installEventFilter(&FEvents);
  }
  ~QtWidget() override {
    if (QWidget* widget = Widget()) {
      widget->removeEventFilter(&FEvents);
      delete widget;
    }
  }

  void SetParent(TNativeWidget* parent) override {
    QWidget* widget = Widget();
    if (parent == nullptr) {
      widget->hide();
      widget->setParent(nullptr);
      return;
    }
    widget->setParent(dynamic_cast<QtWidgetHandle*>(parent)->Widget());
    widget->show();
  }
  void SetGeometry(const TWidgetRect& rect) override {
    if (QWidget* widget = Widget()) widget->setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
  }
  TWidgetRect GetGeometry() const override {
    const QRect geometry = Widget()->geometry();
    return {geometry.x(), geometry.y(), geometry.width(), geometry.height()};
  }
  TWidgetRect GetClientArea() const override {
    const QRect area = Widget()->contentsRect();
    return {area.x(), area.y(), area.width(), area.height()};
  }
  void SetToolTip(const std::string& hint) override {
    // Hints are plain text with CR LF line breaks; the tool tip must not read them as markup,
    // and keeps each line whole (pre mode turns its blanks into no-break spaces).
    QString text = ToQString(hint);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Widget()->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpacePre));
  }
  // A widget with its parent's font sets nothing of its own, so Qt passes the parent's font and
  // text colour down to it; a widget with a font of its own sets both.
  void SetFont(const TFont& font, bool inherited) override {
    Widget()->setFont(inherited ? QFont() : ToQFont(font));
    FTextColour = inherited ? std::nullopt : std::optional<TColor>(font.GetColor());
    ApplyPalette();
  }
  void SetBackground(TColor color) override {
    FBackground = color;
    Widget()->setAutoFillBackground(true);
    ApplyPalette();
  }
  void SetCursor(TCursor cursor) override { Widget()->setCursor(QCursor(ToQtCursor(cursor))); }
  void SetTakesFocus(bool takesFocus) override {
    if (!takesFocus) Widget()->setFocusPolicy(Qt::NoFocus);
  }
  void FollowInTabOrder(TNativeWidget* previous) override {
    QWidget::setTabOrder(dynamic_cast<QtWidgetHandle*>(previous)->Widget(), Widget());
  }
  void TakeFocus() override { Widget()->setFocus(Qt::ActiveWindowFocusReason); }

 protected:
  // Rebuilds the palette from the text colour and the background, then lets the widget add roles
  // of its own.
  void ApplyPalette() {
    QWidget* widget = Widget();
    if (widget == nullptr) return;
    // An empty palette sets no role, so every role not set here comes from the parent.
    QPalette palette;
    // System colours come from the desktop's palette for this kind of widget.
    const QPalette inherited = QApplication::palette(widget);
    if (FTextColour) {
      const QColor text = ToQColor(*FTextColour, inherited);
      palette.setColor(QPalette::WindowText, text);
      palette.setColor(QPalette::Text, text);
    }
    if (FBackground) palette.setColor(QPalette::Window, ToQColor(*FBackground, inherited));
    AdjustPalette(palette);
    widget->setPalette(palette);
  }
  virtual void AdjustPalette(QPalette&) const {}
  // Further events of the widget for the kind of widget: true when handled.
  virtual void WidgetEvent(QEvent*) {}

 private:
  class Events : public QObject {
   public:
    explicit Events(QtWidget* owner) : FOwner(owner) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Resize && FOwner->OnResize) FOwner->OnResize();
      if (event->type() == QEvent::FontChange && FOwner->OnFontChange) FOwner->OnFontChange();
      FOwner->WidgetEvent(event);
      return QObject::eventFilter(watched, event);
    }

   private:
    QtWidget* FOwner;
  };

  Events FEvents;
  std::optional<TColor> FTextColour;
  std::optional<TColor> FBackground;
};

// The form, panel, label and status bar over Qt: a top-level QWidget, QFrame, QLabel and
// QStatusBar.
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>

#include "Controls.h"
#include "QtWidget.h"

namespace {

// Wraps four Qt widgets behind the toolkit-neutral TNative interfaces, each created in its
// constructor and handed to the QtWidget base, which keeps it by guarded pointer and deletes it.
// Calls from the controls go down through the overrides to the QWidget. Input comes back through
// the base's event filter, which passes events to WidgetEvent, where the label turns a mouse
// release into OnClick. The form also remembers its requested size, because SetGeometry and
// SetFrame share it.
class QtForm : public QtWidget<TNativeForm> {
 public:
  QtForm() : QtWidget(new QWidget(nullptr)), FSize(Widget()->size()) {}

  // A fixed frame keeps the size last asked for, which its own limits must not cut.
  void SetGeometry(const TWidgetRect& rect) override {
    // Stored before the base call, because Qt cuts the geometry to the widget's current limits and
    // size() might then differ from what was asked for.
    FSize = QSize(rect.Width, rect.Height);
    QtWidget::SetGeometry(rect);
  }

  void SetCaption(const std::string& caption) override { Widget()->setWindowTitle(ToQString(caption)); }

  // On this desktop the window manager draws the frame, so the widget's size is the client size.
  void SetFrame(TFormBorderStyle style, TBorderIcons icons) override {
    QWidget* widget = Widget();
    const bool resizable = style == bsSizeable;
    // CustomizeWindowHint switches off Qt's default title bar hints, so a button appears only if
    // its flag is added below.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((icons & biSystemMenu) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((icons & biMinimize) != 0) flags |= Qt::WindowMinimizeButtonHint;
    if ((icons & biMaximize) != 0 && resizable) flags |= Qt::WindowMaximizeButtonHint;
    if (widget->windowFlags() != flags) {
      // Changing the flags of a window hides it, so a visible form must be shown again; the
      // comparison above spares an unchanged form that flicker.
      const bool visible = widget->isVisible();
      widget->setWindowFlags(flags);
      if (visible) widget->show();
    }
    // setFixedSize works by setting both limits to one size, so a form that becomes sizeable must
    // have both opened again.
    if (resizable) {
      widget->setMinimumSize(0, 0);
      widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
      widget->setFixedSize(FSize);
    }
  }

  void ShowWindow(bool screenCentre) override {
    QWidget* widget = Widget();
    if (screenCentre) {
      if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres within the area left free by task bars: with x 0, width 1920 and a form 800
        // wide, the left edge is 0 + 1120 / 2 = 560.
        widget->move(area.x() + (area.width() - widget->width()) / 2,
                     area.y() + (area.height() - widget->height()) / 2);
      }
    }
    widget->show();
    widget->activateWindow();
  }

  void CloseWindow() override { Widget()->close(); }
  bool IsShown() const override { return Widget()->isVisible(); }

 private:
  QSize FSize;
};

struct BevelFrame {
  TPanelBevel Bevel;
  int Style;
};
constexpr BevelFrame kBevelFrames[] = {
    {bvNone, QFrame::NoFrame},
    {bvLowered, QFrame::Panel | QFrame::Sunken},
    {bvRaised, QFrame::Panel | QFrame::Raised},
};

class QtPanel : public QtWidget<TNativePanel> {
 public:
  QtPanel() : QtWidget(new QFrame) {}
  void SetBevel(TPanelBevel bevel) override {
    // A bevel that is not in the table leaves the frame as it was.
    for (const BevelFrame& entry : kBevelFrames) {
      if (entry.Bevel == bevel) static_cast<QFrame*>(Widget())->setFrameStyle(entry.Style);
    }
  }
};

class QtLabel : public QtWidget<TNativeLabel> {
 public:
  QtLabel() : QtWidget(new QLabel) {
    // A caption is text as given, never markup.
    Label()->setTextFormat(Qt::PlainText);
  }

  void SetAlignment(TAlignment alignment) override { Label()->setAlignment(ToQtAlignment(alignment)); }

  // The whole caption is set first so that sizeHint measures it uncut. With a hint of 180 and
  // maxWidth 120 the text is shortened with an ellipsis and 120 is returned; a hint of 100 is
  // returned as it is. A maxWidth of 0 or less means no limit.
  TWidgetSize ShowText(const std::string& text, int maxWidth) override {
    QLabel* label = Label();
    const QString caption = ToQString(text);
    label->setText(caption);
    QSize size = label->sizeHint();
    if (maxWidth > 0 && size.width() > maxWidth) {
      label->setText(label->fontMetrics().elidedText(caption, Qt::ElideRight, maxWidth));
      size.setWidth(maxWidth);
    }
    return {size.width(), size.height()};
  }

 protected:
  void WidgetEvent(QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return;
    // Qt sends the release to the widget that took the press, even when the pointer has left it,
    // hence the test against the label's rectangle below.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    // Like a button, a press that is dragged off the label before release is no click.
    if (mouse->button() == Qt::LeftButton && Label()->rect().contains(mouse->position().toPoint()) && OnClick) {
      OnClick();
    }
  }

 private:
  QLabel* Label() const { return static_cast<QLabel*>(Widget()); }
};

class QtStatusBar : public QtWidget<TNativeStatusBar> {
 public:
  QtStatusBar() : QtWidget(new QStatusBar) { Bar()->setSizeGripEnabled(false); }
  // Without a timeout the message stays until another one replaces it or it is cleared.
  void SetText(const std::string& text) override { Bar()->showMessage(ToQString(text)); }

 private:
  QStatusBar* Bar() const { return static_cast<QStatusBar*>(Widget()); }
};

}  // namespace

// Qt needs its QApplication before any QWidget is made, so native_toolkit::Start must have run
// before these factories are called.
std::unique_ptr<TNativeForm> CreateNativeForm() { return std::make_unique<QtForm>(); }
std::unique_ptr<TNativePanel> CreateNativePanel() { return std::make_unique<QtPanel>(); }
std::unique_ptr<TNativeLabel> CreateNativeLabel() { return std::make_unique<QtLabel>(); }
std::unique_ptr<TNativeStatusBar> CreateNativeStatusBar() { return std::make_unique<QtStatusBar>(); }

// Casts across from the native interface to the handle; the result is null when there is no native
// widget, when it is not backed by Qt, or when Qt has already deleted the QWidget.
QWidget* TControl::GetWidget() const {
  const auto* handle = dynamic_cast<const QtWidgetHandle*>(GetNative());
  return handle != nullptr ? handle->Widget() : nullptr;
}

// TLabel over QLabel; a left-button release over the label is its click.
#include "StdCtrls.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

#include "QtBridge.h"

class TLabel::LabelEvents : public QObject {
 public:
  explicit LabelEvents(TLabel* label) : FLabel(label) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Like a button, a press that is dragged off the label before release is no click.
      if (mouse->button() == Qt::LeftButton && FLabel->GetWidget()->rect().contains(mouse->position().toPoint())) {
        FLabel->Click();
      }
    } else if (event->type() == QEvent::FontChange) {
      FLabel->AdjustSize();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  TLabel* FLabel;
};

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, new QLabel, false), FEvents(new LabelEvents(this)) {
  GetWidget()->installEventFilter(FEvents);
  // A caption is text as given, never markup.
  static_cast<QLabel*>(GetWidget())->setTextFormat(Qt::PlainText);
  SetAlignment(FAlignment);
}

TLabel::~TLabel() {
  if (QWidget* widget = GetWidget()) widget->removeEventFilter(FEvents);
  delete FEvents;
}

void TLabel::SetCaption(const std::string& caption) {
  FCaption = caption;
  static_cast<QLabel*>(GetWidget())->setText(ToQString(caption));
  AdjustSize();
}

void TLabel::SetAlignment(TAlignment alignment) {
  FAlignment = alignment;
  static_cast<QLabel*>(GetWidget())->setAlignment(ToQtAlignment(alignment));
}

void TLabel::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  auto* label = static_cast<QLabel*>(GetWidget());
  const QString caption = ToQString(FCaption);
  label->setText(caption);
  QSize size = label->sizeHint();
  // A caption wider than the parent leaves (a long one, or a fallback font wider than the one the
  // window was designed with) keeps the label inside its parent, with the margin of its left edge
  // on the right too, and is cut short at its end.
  const QWidget* parent = label->parentWidget();
  const int available = parent != nullptr ? parent->width() - 2 * GetLeft() : 0;
  if (available > 0 && size.width() > available) {
    label->setText(label->fontMetrics().elidedText(caption, Qt::ElideRight, available));
    size.setWidth(available);
  }
  SetBounds(GetLeft(), GetTop(), size.width(), size.height());
}

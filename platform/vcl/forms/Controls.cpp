// TControl: widget ownership, parent and alignment layout, font/colour/hint inheritance, tab order.
#include "Controls.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>

#include "Forms.h"
#include "ListIndexError.h"
#include "QtBridge.h"

struct TControl::WidgetHolder {
  QPointer<QWidget> Widget;
};

// Re-lays the aligned children whenever the control's widget changes size.
class TControl::WidgetEvents : public QObject {
 public:
  explicit WidgetEvents(TControl* control) : FControl(control) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) FControl->Realign();
    return QObject::eventFilter(watched, event);
  }

 private:
  TControl* FControl;
};

TControl::TControl(TComponent* AOwner, QWidget* widget, bool tabStop)
    : TComponent(AOwner),
      FWidget(std::make_unique<WidgetHolder>()),
      FEvents(std::make_unique<WidgetEvents>(this)),
      FTabStop(tabStop) {
  FWidget->Widget = widget;
  if (!tabStop) widget->setFocusPolicy(Qt::NoFocus);
  widget->installEventFilter(FEvents.get());
  FFont.OnChange = [this] { FontChanged(); };
  const QRect geometry = widget->geometry();
  FLeft = geometry.x();
  FTop = geometry.y();
  FWidth = geometry.width();
  FHeight = geometry.height();
}

TControl::~TControl() {
  // Last-first, as the framework destroys a container's controls; each removes itself from us.
  while (!FControls.empty()) delete FControls.back();
  if (FParent != nullptr) FParent->RemoveControl(this);
  // No more layout calls from a widget that is going away.
  FEvents.reset();
  delete FWidget->Widget.data();
}

QWidget* TControl::GetWidget() const { return FWidget->Widget.data(); }

QWidget* TControl::GetClientWidget() const { return GetWidget(); }

TControl* TControl::GetControl(int index) const {
  if (index < 0 || index >= GetControlCount()) throw ListIndexError(index);
  return FControls[static_cast<std::size_t>(index)];
}

void TControl::SetParent(TControl* parent) {
  if (parent == FParent) return;
  if (FParent != nullptr) FParent->RemoveControl(this);
  FParent = parent;
  QWidget* widget = GetWidget();
  if (parent == nullptr) {
    widget->hide();
    widget->setParent(nullptr);
    return;
  }
  parent->FControls.push_back(this);
  if (FTabStop) parent->FTabList.push_back(this);
  widget->setParent(parent->GetClientWidget());
  widget->setGeometry(FLeft, FTop, FWidth, FHeight);
  widget->show();
  ParentFontChanged();
  ApplyHint();
  parent->ApplyTabOrder();
  parent->Realign();
}

void TControl::RemoveControl(TControl* child) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), child), FControls.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), child), FTabList.end());
  child->FParent = nullptr;
  ApplyTabOrder();
  Realign();
}

void TControl::SetAlign(TAlign align) {
  FAlign = align;
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (QWidget* widget = GetWidget()) widget->setGeometry(left, top, width, height);
  if (FAlign != alNone && FParent != nullptr) FParent->Realign();
}

// The framework's alignment: top-aligned controls stack down from the top in order of their Top,
// bottom-aligned ones up from the bottom, and a client-aligned control takes what is left.
void TControl::Realign() {
  QWidget* client = GetClientWidget();
  if (FRealigning || FAlignLevel > 0 || client == nullptr) return;
  FRealigning = true;
  QRect area = client->contentsRect();

  auto aligned = [this](TAlign align, bool topFirst) {
    std::vector<TControl*> result;
    for (TControl* child : FControls) {
      if (child->FAlign == align) result.push_back(child);
    }
    std::stable_sort(result.begin(), result.end(), [topFirst](TControl* a, TControl* b) {
      return topFirst ? a->FTop < b->FTop : a->FTop > b->FTop;
    });
    return result;
  };
  auto place = [](TControl* child, const QRect& rect) {
    child->FLeft = rect.x();
    child->FTop = rect.y();
    child->FWidth = rect.width();
    child->FHeight = rect.height();
    if (QWidget* widget = child->GetWidget()) widget->setGeometry(rect);
  };

  for (TControl* child : aligned(alTop, true)) {
    place(child, QRect(area.left(), area.top(), area.width(), child->FHeight));
    area.setTop(area.top() + child->FHeight);
  }
  for (TControl* child : aligned(alBottom, false)) {
    place(child, QRect(area.left(), area.bottom() + 1 - child->FHeight, area.width(), child->FHeight));
    area.setBottom(area.bottom() - child->FHeight);
  }
  for (TControl* child : aligned(alClient, true)) place(child, area);
  FRealigning = false;
}

void TControl::EnableAlign() {
  if (FAlignLevel > 0 && --FAlignLevel == 0) Realign();
}

void TControl::SetHint(const std::string& hint) {
  FHint = hint;
  ApplyHint();
}

bool TControl::GetShowHint() const {
  if (FParentShowHint && FParent != nullptr) return FParent->GetShowHint();
  return FShowHint;
}

void TControl::SetShowHint(bool show) {
  FShowHint = show;
  FParentShowHint = false;
  ApplyHint();
}

void TControl::SetParentShowHint(bool parentShowHint) {
  FParentShowHint = parentShowHint;
  ApplyHint();
}

void TControl::ApplyHint() {
  if (QWidget* widget = GetWidget()) {
    // Hints are plain text with CR LF line breaks; the tool tip must not read them as markup,
    // and keeps each line whole (pre mode turns its blanks into no-break spaces).
    QString text = ToQString(FHint);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    widget->setToolTip(GetShowHint() && !text.isEmpty() ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : QString());
  }
  for (TControl* child : FControls) child->ApplyHint();
}

void TControl::SetParentFont(bool parentFont) {
  FParentFont = parentFont;
  ParentFontChanged();
  ApplyFont();
}

void TControl::FontChanged() {
  if (!FApplyingParentFont) FParentFont = false;
  ApplyFont();
  for (TControl* child : FControls) child->ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!FParentFont || FParent == nullptr) return;
  FApplyingParentFont = true;
  FFont.Assign(FParent->FFont);
  FApplyingParentFont = false;
}

// A control with its parent's font sets nothing of its own, so Qt passes the parent's font and
// text colour down to it; a control with a font of its own sets both.
void TControl::ApplyFont() {
  QWidget* widget = GetWidget();
  if (widget == nullptr) return;
  widget->setFont(FParentFont ? QFont() : ToQFont(FFont));
  ApplyPalette();
}

void TControl::ApplyPalette() {
  QWidget* widget = GetWidget();
  if (widget == nullptr) return;
  // An empty palette sets no role, so every role not set here comes from the parent.
  QPalette palette;
  // System colours come from the desktop's palette for this kind of widget.
  const QPalette inherited = QApplication::palette(widget);
  if (!FParentFont) {
    const QColor text = ToQColor(FFont.GetColor(), inherited);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
  }
  if (widget->autoFillBackground()) palette.setColor(QPalette::Window, ToQColor(FColor, inherited));
  AdjustPalette(palette);
  widget->setPalette(palette);
}

void TControl::AdjustPalette(QPalette&) const {}

void TControl::SetColor(TColor color) {
  FColor = color;
  if (QWidget* widget = GetWidget()) widget->setAutoFillBackground(true);
  ApplyPalette();
}

void TControl::SetCursor(TCursor cursor) {
  FCursor = cursor;
  if (QWidget* widget = GetWidget()) widget->setCursor(QCursor(ToQtCursor(cursor)));
}

int TControl::GetTabOrder() const {
  if (!FTabStop || FParent == nullptr) return -1;
  const auto& list = FParent->FTabList;
  return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TControl::SetTabOrder(int order) {
  if (!FTabStop || FParent == nullptr) return;
  auto& list = FParent->FTabList;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  const int position = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + position, this);
  FParent->ApplyTabOrder();
}

void TControl::ApplyTabOrder() {
  for (std::size_t i = 1; i < FTabList.size(); ++i) {
    QWidget* previous = FTabList[i - 1]->GetWidget();
    QWidget* next = FTabList[i]->GetWidget();
    if (previous != nullptr && next != nullptr) QWidget::setTabOrder(previous, next);
  }
}

void TControl::Click() {
  CallEventHandler([this] {
    if (FOnClick) FOnClick(this);
  });
}

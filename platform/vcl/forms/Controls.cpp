// TControl: widget ownership, parent and alignment layout, font/colour/hint inheritance, tab order.
#include "Controls.h"

#include <algorithm>

#include "Forms.h"
#include "ListIndexError.h"
#include "NativeWidget.h"

TControl::TControl(TComponent* AOwner, std::unique_ptr<TNativeWidget> widget, bool tabStop)
    : TComponent(AOwner), FWidget(std::move(widget)), FTabStop(tabStop) {
  // The flag goes to the widget as well as to FTabStop, which later decides whether SetParent puts
  // the control on the parent's tab list.
  FWidget->SetTakesFocus(tabStop);
  // Re-lays the aligned children whenever the widget changes size.
  FWidget->OnResize = [this] { Realign(); };
  FWidget->OnFontChange = [this] { FontApplied(); };
  // Edits made through GetFont() arrive here, so changing the font object is enough to update the
  // widget and the children.
  FFont.OnChange = [this] { FontChanged(); };
  // Starts from the widget's own geometry, because SetParent pushes these four fields back to the
  // widget and zeros would collapse it.
  const TWidgetRect geometry = FWidget->GetGeometry();
  FLeft = geometry.Left;
  FTop = geometry.Top;
  FWidth = geometry.Width;
  FHeight = geometry.Height;
}

TControl::~TControl() {
  // Last-first, as the framework destroys a container's controls; each removes itself from us.
  while (!FControls.empty()) delete FControls.back();
  // The parent holds raw pointers to this control in both its lists, so it must drop them before
  // the memory goes.
  if (FParent != nullptr) FParent->RemoveControl(this);
  // No more layout calls from a widget that is going away.
  FWidget->DetachEvents();
  FWidget.reset();
}

TControl* TControl::GetControl(int index) const {
  if (index < 0 || index >= GetControlCount()) throw ListIndexError(index);
  return FControls[static_cast<std::size_t>(index)];
}

// Moves the control between parents without transferring ownership; null just detaches it. A tab
// stop joins at the end of the new parent's tab order. Font and hint are refreshed after FParent
// is set, since both may be inherited from it.
void TControl::SetParent(TControl* parent) {
  if (parent == FParent) return;
  if (FParent != nullptr) FParent->RemoveControl(this);
  FParent = parent;
  if (parent == nullptr) {
    FWidget->SetParent(nullptr);
    return;
  }
  parent->FControls.push_back(this);
  if (FTabStop) parent->FTabList.push_back(this);
  FWidget->SetParent(parent->FWidget.get());
  FWidget->SetGeometry({FLeft, FTop, FWidth, FHeight});
  ParentFontChanged();
  ApplyHint();
  parent->ApplyTabOrder();
  parent->Realign();
}

// Unlinks the child without deleting it, then closes the gap it leaves in the tab chain and in the
// layout.
void TControl::RemoveControl(TControl* child) {
  FControls.erase(std::remove(FControls.begin(), FControls.end(), child), FControls.end());
  FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), child), FTabList.end());
  child->FParent = nullptr;
  ApplyTabOrder();
  Realign();
}

void TControl::SetAlign(TAlign align) {
  FAlign = align;
  // Going back to alNone leaves the control at the bounds its last alignment gave it, since
  // Realign skips such children.
  if (FParent != nullptr) FParent->Realign();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FWidget) FWidget->SetGeometry({left, top, width, height});
  // An aligned control keeps only part of what was asked: for alTop the height stays and Top picks
  // its place in the stack, while left and width are overwritten.
  if (FAlign != alNone && FParent != nullptr) FParent->Realign();
}

// The framework's alignment: top-aligned controls stack down from the top in order of their Top,
// bottom-aligned ones up from the bottom, and a client-aligned control takes what is left.
void TControl::Realign() {
  // Setting geometry can trigger OnResize and lead back here, so a pass already running is not
  // entered again.
  if (FRealigning || FAlignLevel > 0 || !FWidget) return;
  FRealigning = true;
  TWidgetRect area = FWidget->GetClientArea();

  auto aligned = [this](TAlign align, bool topFirst) {
    std::vector<TControl*> result;
    for (TControl* child : FControls) {
      if (child->FAlign == align) result.push_back(child);
    }
    // Stable, so controls with the same Top keep the order in which they were added.
    std::stable_sort(result.begin(), result.end(), [topFirst](TControl* a, TControl* b) {
      return topFirst ? a->FTop < b->FTop : a->FTop > b->FTop;
    });
    return result;
  };
  auto place = [](TControl* child, const TWidgetRect& rect) {
    // Writes the fields directly, as SetBounds would ask the parent for another pass.
    child->FLeft = rect.Left;
    child->FTop = rect.Top;
    child->FWidth = rect.Width;
    child->FHeight = rect.Height;
    if (child->FWidget) child->FWidget->SetGeometry(rect);
  };

  // In a 400x300 area at 0,0, a top control 30 high leaves Top 30 and Height 270. A bottom control
  // 20 high then goes to 30 + 270 - 20 = 280, and the client control gets 400x250 at Top 30.
  for (TControl* child : aligned(alTop, true)) {
    place(child, {area.Left, area.Top, area.Width, child->FHeight});
    area.Top += child->FHeight;
    area.Height -= child->FHeight;
  }
  for (TControl* child : aligned(alBottom, false)) {
    place(child, {area.Left, area.Top + area.Height - child->FHeight, area.Width, child->FHeight});
    area.Height -= child->FHeight;
  }
  // Several client-aligned controls all get the same rectangle and overlap.
  for (TControl* child : aligned(alClient, true)) place(child, area);
  FRealigning = false;
}

void TControl::EnableAlign() {
  // Calls nest, so two DisableAlign need two EnableAlign before the layout runs; a surplus
  // EnableAlign is ignored.
  if (FAlignLevel > 0 && --FAlignLevel == 0) Realign();
}

void TControl::SetHint(const std::string& hint) {
  FHint = hint;
  ApplyHint();
}

bool TControl::GetShowHint() const {
  // Climbs until a control that does not inherit, or one without a parent, answers with its own
  // FShowHint.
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
  if (FWidget) FWidget->SetToolTip(GetShowHint() ? FHint : std::string());
  // Children are revisited because their own answer may depend on this control's setting.
  for (TControl* child : FControls) child->ApplyHint();
}

void TControl::SetParentFont(bool parentFont) {
  FParentFont = parentFont;
  ParentFontChanged();
  ApplyFont();
}

void TControl::FontChanged() {
  // A font copied from the parent is not the control's own change, so it keeps following the
  // parent.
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

void TControl::ApplyFont() {
  if (!FWidget) return;
  FWidget->SetFont(FFont, FParentFont);
  FontApplied();
}

void TControl::SetColor(TColor color) {
  FColor = color;
  if (FWidget) FWidget->SetBackground(color);
}

void TControl::SetCursor(TCursor cursor) {
  FCursor = cursor;
  if (FWidget) FWidget->SetCursor(cursor);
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
  // The control is already off the list, so the position counts only the others: moving A to 5 in
  // A, B, C clamps to 2 and gives B, C, A. Negative orders become 0.
  const int position = std::clamp(order, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + position, this);
  FParent->ApplyTabOrder();
}

void TControl::ApplyTabOrder() {
  // Links each control to the one before it, front to back; the first has no predecessor, so the
  // loop starts at 1.
  for (std::size_t i = 1; i < FTabList.size(); ++i) {
    TNativeWidget* previous = FTabList[i - 1]->GetNative();
    TNativeWidget* next = FTabList[i]->GetNative();
    if (previous != nullptr && next != nullptr) next->FollowInTabOrder(previous);
  }
}

void TControl::Click() {
  CallEventHandler([this] {
    // Calling an empty std::function would throw, and the application would report it as an error.
    if (FOnClick) FOnClick(this);
  });
}

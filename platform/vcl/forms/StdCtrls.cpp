// TLabel: its caption, alignment and size; a completed left click over the label is its click.
#include "StdCtrls.h"

#include "NativeWidget.h"

namespace {

TNativeLabel* LabelOf(const TControl* control) { return static_cast<TNativeLabel*>(control->GetNative()); }

}  // namespace

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner, CreateNativeLabel(), false) {
  GetNative()->OnClick = [this] { Click(); };
  SetAlignment(FAlignment);
}

void TLabel::SetCaption(const std::string& caption) {
  FCaption = caption;
  LabelOf(this)->ShowText(caption, 0);
  AdjustSize();
}

void TLabel::SetAlignment(TAlignment alignment) {
  FAlignment = alignment;
  LabelOf(this)->SetAlignment(alignment);
}

void TLabel::SetAutoSize(bool autoSize) {
  FAutoSize = autoSize;
  AdjustSize();
}

void TLabel::AdjustSize() {
  if (!FAutoSize) return;
  // A caption wider than the parent leaves (a long one, or a fallback font wider than the one the
  // window was designed with) keeps the label inside its parent, with the margin of its left edge
  // on the right too, and is cut short at its end.
  const TControl* parent = GetParent();
  const int available = parent != nullptr ? parent->GetNative()->GetGeometry().Width - 2 * GetLeft() : 0;
  const TWidgetSize size = LabelOf(this)->ShowText(FCaption, available > 0 ? available : 0);
  SetBounds(GetLeft(), GetTop(), size.Width, size.Height);
}

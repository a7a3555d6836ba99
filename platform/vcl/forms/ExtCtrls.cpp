// TPanel over QFrame.
#include "ExtCtrls.h"

#include <QFrame>

namespace {

struct BevelFrame {
  TPanelBevel Bevel;
  int Style;
};
constexpr BevelFrame kBevelFrames[] = {
    {bvNone, QFrame::NoFrame},
    {bvLowered, QFrame::Panel | QFrame::Sunken},
    {bvRaised, QFrame::Panel | QFrame::Raised},
};

}  // namespace

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, new QFrame, false) { SetBevelOuter(FBevelOuter); }

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  FBevelOuter = bevel;
  for (const BevelFrame& entry : kBevelFrames) {
    if (entry.Bevel == bevel) static_cast<QFrame*>(GetWidget())->setFrameStyle(entry.Style);
  }
}

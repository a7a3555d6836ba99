// TPanel: a container whose bevel the backend draws.
#include "ExtCtrls.h"

TPanel::TPanel(TComponent* AOwner) : TControl(AOwner, CreateNativePanel(), false) { SetBevelOuter(FBevelOuter); }

void TPanel::SetBevelOuter(TPanelBevel bevel) {
  FBevelOuter = bevel;
  static_cast<TNativePanel*>(GetNative())->SetBevel(bevel);
}

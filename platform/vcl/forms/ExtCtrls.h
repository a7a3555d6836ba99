// TPanel: a plain container for other controls, with an optional bevel.
#pragma once

#include <string>

#include "Controls.h"
#include "NativeWidget.h"

class TPanel : public TControl {
 public:
  explicit TPanel(TComponent* AOwner);
  std::string ClassName() const override { return "TPanel"; }
  TPanelBevel GetBevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel bevel);

 private:
  TPanelBevel FBevelOuter = bvRaised;
};

// TLabel: a line of text that can be clicked.
#pragma once

#include <string>

#include "Controls.h"

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  std::string ClassName() const override { return "TLabel"; }

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);
  // On: the label takes the size of its text, keeping its left edge (the framework's default);
  // a caption too wide for the parent is cut short with an ellipsis.
  bool GetAutoSize() const { return FAutoSize; }
  void SetAutoSize(bool autoSize);

 private:
  void AdjustSize();
  void FontApplied() override { AdjustSize(); }

  std::string FCaption;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
};

// TFont: a value with a change notification, so the owning control can re-apply it.
#include "Graphics.h"

void TFont::SetName(const std::string& name) {
  FName = name;
  Changed();
}

void TFont::SetHeight(int height) {
  FHeight = height;
  Changed();
}

void TFont::SetColor(TColor color) {
  FColor = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  FStyle = style;
  Changed();
}

void TFont::Assign(const TFont& source) {
  FName = source.FName;
  FHeight = source.FHeight;
  FColor = source.FColor;
  FStyle = source.FStyle;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

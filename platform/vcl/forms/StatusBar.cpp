// TStatusBar in its one-text mode.
#include "ComCtrls.h"
#include "NativeWidget.h"

// Keeps the text in the control and passes each new one to the native status bar.
TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, CreateNativeStatusBar(), false) {}

void TStatusBar::SetSimpleText(const std::string& text) {
  FSimpleText = text;
  static_cast<TNativeStatusBar*>(GetNative())->SetText(text);
}

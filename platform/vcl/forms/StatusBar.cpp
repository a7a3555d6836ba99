// TStatusBar over QStatusBar, in its one-text mode.
#include <QStatusBar>

#include "ComCtrls.h"
#include "QtBridge.h"

TStatusBar::TStatusBar(TComponent* AOwner) : TControl(AOwner, new QStatusBar, false) {
  static_cast<QStatusBar*>(GetWidget())->setSizeGripEnabled(false);
}

void TStatusBar::SetSimpleText(const std::string& text) {
  FSimpleText = text;
  static_cast<QStatusBar*>(GetWidget())->showMessage(ToQString(text));
}

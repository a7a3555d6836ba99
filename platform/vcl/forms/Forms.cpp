// TForm (a top-level window) and TApplication (the toolkit and its message loop), over the
// backend's form widget and toolkit.
#include "Forms.h"

#include <iostream>

TApplication* Application = nullptr;

TForm::TForm(TComponent* AOwner) : TControl(AOwner, CreateNativeForm(), false) {
  // A form has a font of its own (the framework's default) and the dialog background.
  SetParentFont(false);
  SetColor(clBtnFace);
  Window()->SetFrame(FBorderStyle, FBorderIcons);
}

TNativeForm* TForm::Window() const { return static_cast<TNativeForm*>(GetNative()); }

void TForm::SetCaption(const std::string& caption) {
  FCaption = caption;
  Window()->SetCaption(caption);
}

int TForm::GetClientWidth() const { return Window()->GetClientArea().Width; }

int TForm::GetClientHeight() const { return Window()->GetClientArea().Height; }

void TForm::SetClientWidth(int width) { SetBounds(GetLeft(), GetTop(), width, GetClientHeight()); }

void TForm::SetClientHeight(int height) { SetBounds(GetLeft(), GetTop(), GetClientWidth(), height); }

// A form's bounds are its client area's; the frame goes around them.
void TForm::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  Window()->SetFrame(FBorderStyle, FBorderIcons);
  // A hidden window may report its new size only when shown; the layout is wanted now.
  Realign();
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  FBorderStyle = style;
  Window()->SetFrame(FBorderStyle, FBorderIcons);
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  FBorderIcons = icons;
  Window()->SetFrame(FBorderStyle, FBorderIcons);
}

void TForm::Show() {
  Window()->ShowWindow(FPosition == poScreenCenter);
  // The framework gives the focus to the first control in tab order.
  if (!GetTabList().empty()) GetTabList().front()->GetNative()->TakeFocus();
}

void TForm::Close() { Window()->CloseWindow(); }

bool TForm::GetVisible() const { return Window()->IsShown(); }

TApplication::TApplication(int& argc, char** argv) : TComponent(nullptr), FArgc(argc), FArgv(argv) {
  Application = this;
}

TApplication::~TApplication() {
  // Forms hold widgets, which must go before the toolkit does.
  while (GetComponentCount() > 0) delete GetComponent(GetComponentCount() - 1);
  native_toolkit::Stop();
  if (Application == this) Application = nullptr;
}

bool TApplication::DisplayAvailable() const { return native_toolkit::DisplayAvailable(FArgc, FArgv); }

void TApplication::Initialize() {
  if (!native_toolkit::Started()) native_toolkit::Start(FArgc, FArgv, FOnStartFailure);
  if (!FTitle.empty()) native_toolkit::SetApplicationName(FTitle);
}

bool TApplication::GetInitialized() const { return native_toolkit::Started(); }

void TApplication::SetTitle(const std::string& title) {
  FTitle = title;
  // The desktop groups and labels the program's windows by this name.
  if (GetInitialized()) native_toolkit::SetApplicationName(title);
}

void TApplication::Run() {
  if (FMainForm == nullptr || !GetInitialized()) return;
  FMainForm->Show();
  native_toolkit::RunMessageLoop();
}

void TApplication::ShowException(const std::exception& E) {
  std::string message = E.what();
  // The framework ends the message with a full stop unless it already ends in punctuation.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  if (!ShowErrorBox(message)) std::cerr << message << '\n';
}

bool TApplication::ShowErrorBox(const std::string& message) {
  return GetInitialized() && native_toolkit::ShowErrorBox(FTitle, message);
}

void TApplication::HandleException(const std::exception& E) {
  if (FOnException) {
    FOnException(this, E);
  } else {
    ShowException(E);
  }
}

void CallEventHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    if (Application != nullptr) {
      Application->HandleException(error);
    } else {
      std::cerr << error.what() << '\n';
    }
  }
}

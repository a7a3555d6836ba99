// The application object and the form (a top-level window), and the rule that an exception
// escaping an event handler is shown instead of ending the program.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Controls.h"
#include "NativeWidget.h"

enum TPosition { poDesigned, poScreenCenter };

class TForm : public TControl {
 public:
  explicit TForm(TComponent* AOwner);
  std::string ClassName() const override { return "TForm"; }

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  int GetClientWidth() const override;
  int GetClientHeight() const override;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetBounds(int left, int top, int width, int height) override;
  TFormBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons GetBorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition GetPosition() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }

  // Shows the window: centred if so placed, with the focus on the first control in tab order.
  void Show();
  void Close();
  bool GetVisible() const;

 private:
  TNativeForm* Window() const;

  std::string FCaption;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition FPosition = poDesigned;
};

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;

// One per program, made by the entry point; `Application` points to it while it lives. It owns
// the forms it creates and destroys them before the toolkit goes away.
class TApplication : public TComponent {
 public:
  TApplication(int& argc, char** argv);
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }

  // Whether a window can be shown here (a display is there); asked before Initialize.
  bool DisplayAvailable() const;
  // Starts the windowing toolkit; nothing can be shown before.
  void Initialize();
  // What ends the program when the toolkit cannot start on the display it was given (no server
  // answers there): the handler reports it and returns the exit status. Set before Initialize.
  void SetOnStartFailure(native_toolkit::StartFailureHandler handler) { FOnStartFailure = handler; }
  bool GetInitialized() const;
  const std::string& GetTitle() const { return FTitle; }
  void SetTitle(const std::string& title);

  // Creates a form owned by the application; the first one becomes the main form.
  template <typename TFormClass>
  void CreateForm(TFormClass*& reference) {
    reference = nullptr;
    auto* form = new TFormClass(this);
    reference = form;
    if (FMainForm == nullptr) FMainForm = form;
  }
  TForm* GetMainForm() const { return FMainForm; }

  // Shows the main form and runs the message loop until it is closed.
  void Run();

  // The standard error box: the application's title as caption and the exception's text.
  // Without a screen to show it on, the text goes to standard error.
  void ShowException(const std::exception& E);
  // The box alone, with the application's title; false when it could not be shown.
  bool ShowErrorBox(const std::string& message);
  // OnException when assigned, else ShowException.
  void HandleException(const std::exception& E);
  void SetOnException(TExceptionEvent handler) { FOnException = std::move(handler); }

 private:
  int& FArgc;
  char** FArgv;
  std::string FTitle;
  TForm* FMainForm = nullptr;
  TExceptionEvent FOnException;
  native_toolkit::StartFailureHandler FOnStartFailure = nullptr;
};

extern TApplication* Application;

// Runs an event handler; an exception escaping it goes to Application->HandleException, since
// it must not unwind through the toolkit's event dispatch.
void CallEventHandler(const std::function<void()>& handler);

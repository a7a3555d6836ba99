// The demo program's entry point: checks its arguments, chooses the drives, then starts the
// application with its main window.
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleOutput.h"
#include "DemoMessages.h"
#include "DemoOptions.h"
#include "DemoSettings.h"
#include "ExecutablePath.h"
#include "Forms.h"
#include "Main.h"
#include "OvixPlatform.h"
#include "OvixSmartHost.h"

namespace {

constexpr char kProgram[] = "ovixsmart-demo";
// As in the command-line tool: 1 for a wrong command line, 2 when the window cannot start (its
// drives cannot be used, or there is no display).
constexpr int kUsageError = 1;
constexpr int kStartupError = 2;

std::vector<std::string> ArgumentsOf(int argc, char* argv[]) { return std::vector<std::string>(argv + 1, argv + argc); }

// Reads the options and switches to their drives; returns the exit status when that failed, or
// -1. `showError` reports a drive folder that cannot be used.
int ApplyArguments(int argc, char* argv[], const std::string& executable, DemoOptions& options,
                   void (*showError)(const std::string&)) {
  try {
    options = ParseDemoOptions(ArgumentsOf(argc, argv));
    UseDriveSource(options, executable);
  } catch (const std::invalid_argument& error) {
    std::cerr << kProgram << ": " << error.what() << '\n' << DemoUsage(kProgram);
    return kUsageError;
  } catch (const std::runtime_error& error) {
    showError(error.what());
    return kStartupError;
  }
  return -1;
}

void PrintError(const std::string& message) { std::cerr << kProgram << ": " << message << '\n'; }

constexpr char kNoDisplay[] = "no display found: the window needs a graphical session";

// The displays the environment names, for the message when none of them answers.
std::string NamedDisplays() {
  std::string named;
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    named += (named.empty() ? "" : " or ") + std::string(variable) + "=" + value;
  }
  return named;
}

// A display is named, but the toolkit could not start on it (no server answers there, or it
// refuses us; the toolkit's own lines before this one say which): said as a missing display is,
// and the program ends with the same status. The arguments are not checked here, since the
// toolkit has not taken all of its own options out of them yet.
int ReportUnreachableDisplay(const std::string&) {
  const std::string named = NamedDisplays();
  PrintError(std::string(kNoDisplay) +
             (named.empty() ? " (the toolkit's platform could not start)" : " (cannot connect to " + named + ")"));
  return kStartupError;
}

// On a desktop the user may not see the terminal, so the message also goes to a box.
void ReportStartupError(const std::string& message) {
  PrintError(message);
  Application->ShowErrorBox(message);
}

// The window lists no drive when none answers; when the reason is the user's rights, say so
// where a user who started the program from a terminal sees it.
void ExplainMissingDrives() {
  if (frmMain->OvixSmart1->GetDriveCount() > 0) return;
  if (OvixProbeDriveAccess(0, ovix::platform::RequestLog()).AccessDenied()) {
    std::cerr << kProgram << ": " << NoDriveAccessMessage(kProgram) << '\n';
  }
}

void SelectDriveAtStart(int index) {
  TListItems* items = frmMain->lvwDrives->GetItems();
  if (index < items->GetCount()) {
    items->GetItem(index)->SetSelected(true);
  } else {
    std::cerr << kProgram << ": there is no drive " << index << " to select\n";
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  ovix::demo::ConnectConsoleOutput();
  // Help needs no display, so it is answered before the toolkit starts.
  if (AsksForHelp(ArgumentsOf(argc, argv))) {
    std::cout << DemoUsage(kProgram);
    return 0;
  }
  const std::string executable = ovix::demo::ExecutablePath(argv[0]);
  TApplication application(argc, argv);
  DemoOptions options;
  // Without a display the toolkit cannot start (Qt would abort), so the arguments are checked
  // on their own first, and then the missing display is reported.
  if (!application.DisplayAvailable()) {
    const int status = ApplyArguments(argc, argv, executable, options, PrintError);
    if (status >= 0) return status;
    PrintError(std::string(kNoDisplay) + " (DISPLAY or WAYLAND_DISPLAY is not set)");
    return kStartupError;
  }
  try {
    Application->SetTitle("OvixSmart demo");
    Application->SetOnStartFailure(ReportUnreachableDisplay);
    Application->Initialize();
    // The toolkit has taken its own options out of argv by now.
    const int status = ApplyArguments(argc, argv, executable, options, ReportStartupError);
    if (status >= 0) return status;
    SetWebPageAddress(options.WebPageAddress);
    Application->CreateForm(frmMain);
    if (options.Drives == DriveSource::System) ExplainMissingDrives();
    if (options.SelectDrive >= 0) SelectDriveAtStart(options.SelectDrive);
    Application->Run();
  } catch (const std::exception& exception) {
    // The framework's exceptions, and any other, end in the standard box rather than a crash.
    Application->ShowException(exception);
  }
  return 0;
}

// The demo program's entry point: chooses the drives, then starts the application with its
// main window.
#include <QGuiApplication>
#include <QMessageBox>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "DemoOptions.h"
#include "DemoSettings.h"
#include "Forms.h"
#include "Main.h"
#include "OvixPlatform.h"
#include "OvixSmartHost.h"

namespace {

constexpr char kProgram[] = "ovixsmart-demo";
constexpr int kUsageError = 2;

std::vector<std::string> ArgumentsOf(int argc, char* argv[]) { return std::vector<std::string>(argv + 1, argv + argc); }

std::string ExecutablePath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : self.string();
}

// On a desktop the user may not see the terminal, so the message also goes to a box.
void ReportStartupError(const std::string& message) {
  std::cerr << kProgram << ": " << message << '\n';
  const QString platform = QGuiApplication::platformName();
  if (platform != "offscreen" && platform != "minimal") {
    QMessageBox box(QMessageBox::Critical, "OvixSmart demo", QString::fromLocal8Bit(message.c_str()), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  }
}

// The window lists no drive when none answers; when the reason is the user's rights, say so
// where a user who started the program from a terminal sees it.
void ExplainMissingDrives() {
  if (frmMain->OvixSmart1->GetDriveCount() > 0) return;
  if (OvixProbeDriveAccess(0, ovix::platform::RequestLog()).AccessDenied()) {
    std::cerr << kProgram << ": no drive could be read: access denied; reading S.M.A.R.T. data needs root or "
              << "CAP_SYS_RAWIO\n";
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
  // Help needs no display, so it is answered before the toolkit starts.
  if (AsksForHelp(ArgumentsOf(argc, argv))) {
    std::cout << DemoUsage(kProgram);
    return 0;
  }
  const std::string executable = ExecutablePath(argv[0]);
  TApplication application(argc, argv);
  try {
    Application->Initialize();
    // The toolkit has taken its own options out of argv by now.
    DemoOptions options;
    try {
      options = ParseDemoOptions(ArgumentsOf(argc, argv));
      UseDriveSource(options, executable);
    } catch (const std::invalid_argument& error) {
      std::cerr << kProgram << ": " << error.what() << '\n' << DemoUsage(kProgram);
      return kUsageError;
    } catch (const std::runtime_error& error) {
      ReportStartupError(error.what());
      return kUsageError;
    }
    SetWebPageAddress(options.WebPageAddress);
    Application->SetTitle("OvixSmart demo");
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

// report and csv: the component's text report and summary text of one drive.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Commands.h"
#include "DriveHealth.h"
#include "FileOutput.h"
#include "OvixSmartHost.h"
#include "SysUtils.h"

namespace ovix::cli {

namespace {

// A private scratch file, removed with the object.
class ScratchFile {
 public:
  ScratchFile() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ovixsmart-report-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw CliError(kExitFile, "cannot create a temporary file in " + pattern.substr(0, pattern.rfind('/')));
    close(fd);
    path_ = pattern;
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

int RunReport(CommandContext& context) {
  DriveSession& session = context.session;
  session.SelectDriveForReport(context.options.Drive);
  const Evaluation evaluation = session.Evaluate();
  OvixSmart& smart = session.Smart();

  const std::optional<std::string>& output = context.options.OutputFile;
  if (output && *output == "-") {
    ScratchFile scratch;
    smart.SaveReport(scratch.Path());
    context.out << ReadWholeFile(scratch.Path());
  } else if (output) {
    smart.SaveReport(*output);
    context.out << *output << '\n';
  } else {
    // The name the component gives an unnamed report, chosen here so that it is the one written.
    const std::string name = OvixReportFileName(smart.GetSerial(), Now());
    smart.SaveReport(name);
    context.out << name << '\n';
  }
  return ExitCodeFor(AssessCurrentDrive(session, evaluation).Level);
}

int RunCsv(CommandContext& context) {
  context.session.SelectDrive(context.options.Drive);
  const Evaluation evaluation = context.session.Evaluate();
  context.out << context.session.Smart().AsString();
  return ExitCodeFor(AssessCurrentDrive(context.session, evaluation).Level);
}

}  // namespace ovix::cli

// report and csv: the component's text report and summary text of one drive.
#include <filesystem>
#include <random>
#include <string>

#include "Commands.h"
#include "DriveHealth.h"
#include "DriveText.h"
#include "FileOutput.h"
#include "NvmeCommands.h"
#include "OvixSmartHost.h"
#include "SysUtils.h"

namespace ovix::cli {

namespace {

// A private scratch file, removed with the object: a fresh folder only its owner may enter (made
// exclusively, so another user cannot have prepared it), with the file inside.
class ScratchFile {
 public:
  ScratchFile() {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !error && folder_.empty(); ++attempt) {
      const fs::path candidate = base / ("ovixsmart-report-" + std::to_string(random()));
      if (fs::create_directory(candidate, error)) folder_ = candidate;
    }
    if (folder_.empty()) throw CliError(kExitFile, "cannot create a temporary file in " + base.string());
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
    path_ = (folder_ / "report.txt").string();
  }
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

}  // namespace

int RunReport(CommandContext& context) {
  RefuseNvmeDrive(context, "report");
  DriveSession& session = context.session;
  session.SelectDriveForReport(context.options.Drive);
  const Evaluation evaluation = session.Evaluate();
  OvixSmart& smart = session.Smart();

  const std::optional<std::string>& output = context.options.OutputFile;
  if (output && *output == "-") {
    ScratchFile scratch;
    smart.SaveReport(scratch.Path());
    // The report's bytes for a pipe or a file; escaped where a terminal would act on them.
    const std::string report = ReadWholeFile(scratch.Path());
    context.out << (context.outIsTerminal ? ReportForDisplay(report) : report);
  } else if (output) {
    smart.SaveReport(*output);
    context.out << ForDisplayOsText(*output) << '\n';
  } else {
    // The name the component gives an unnamed report, chosen here so that it is the one written.
    const std::string name = OvixReportFileName(smart.GetSerial(), Now());
    smart.SaveReport(name);
    context.out << ForDisplayOsText(name) << '\n';
  }
  return ExitCodeFor(AssessCurrentDrive(session, evaluation).Level);
}

int RunCsv(CommandContext& context) {
  RefuseNvmeDrive(context, "csv");
  context.session.SelectDrive(context.options.Drive);
  const Evaluation evaluation = context.session.Evaluate();
  context.out << context.session.Smart().AsString();
  return ExitCodeFor(AssessCurrentDrive(context.session, evaluation).Level);
}

}  // namespace ovix::cli

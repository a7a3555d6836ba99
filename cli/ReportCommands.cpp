// report and csv: the text report and the summary text of one drive, as the component writes them.
#include <filesystem>
#include <random>
#include <string>

#include "Commands.h"
#include "DriveHealth.h"
#include "DriveText.h"
#include "FileOutput.h"
#include "FirmwareBugFixes.h"
#include "NvmeCommands.h"
#include "OvixSmartCore.h"
#include "OvixSmartHost.h"
#include "SysUtils.h"
#include "ToolDriveDatabase.h"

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

// The drive -d chose, read once.
AtaDriveRead ReadChosenDrive(ToolDrives& drives) { return drives.ReadOrFail(drives.ChooseDrive(drives.RequestedAta())); }

// The verdict reads the records as the drive means them (its firmware-bug corrections applied);
// the report and the summary show them as the drive sent them.
health::HealthLevel LevelOf(const ToolDrives& drives, const AtaDriveRead& read) {
  const SmartRecords records = CorrectedRecordsOf(read.Reading);
  return AssessDrive(read.Reading.Model, read.Reading.Firmware, DriveKindOf(read.Reading.Identify), SectorsOf(records),
                     *read.Tests, drives.WarningLimit())
      .Level;
}

}  // namespace

int RunReport(CommandContext& context) {
  RefuseNvmeDrive(context, "report");
  const AtaDriveRead read = ReadChosenDrive(context.drives);
  const drives::AtaReading& reading = read.Reading;
  const SmartRecords records = RecordsOf(reading);
  TStringList lines;
  ovix::core::AddReportLines(lines, {reading.Model, reading.Serial, reading.Firmware}, records.Data, records.Limits,
                             records.Log, ovix::core::AttributeNameTable());

  const std::optional<std::string>& output = context.options.OutputFile;
  if (output && *output == "-") {
    ScratchFile scratch;
    lines.SaveToFile(scratch.Path());
    // The report's bytes for a pipe or a file; escaped where a terminal would act on them.
    const std::string report = ReadWholeFile(scratch.Path());
    context.out << (context.outIsTerminal ? ReportForDisplay(report) : report);
  } else if (output) {
    lines.SaveToFile(*output);
    context.out << ForDisplayOsText(*output) << '\n';
  } else {
    // The name the component gives an unnamed report.
    const std::string name = OvixReportFileName(reading.Serial, Now());
    lines.SaveToFile(name);
    context.out << ForDisplayOsText(name) << '\n';
  }
  return ExitCodeFor(LevelOf(context.drives, read));
}

int RunCsv(CommandContext& context) {
  RefuseNvmeDrive(context, "csv");
  const AtaDriveRead read = ReadChosenDrive(context.drives);
  const SmartRecords records = RecordsOf(read.Reading);
  context.out << ovix::core::SummaryText(records.Data, records.Limits, ovix::core::AttributeNameTable());
  return ExitCodeFor(LevelOf(context.drives, read));
}

}  // namespace ovix::cli

// track: compares the drive with the values last accepted for it (the component's last-values
// file, one per serial number) and prints each change; --accept takes the current values over.
// Growth of a counter tied to failure makes the verdict at least caution.
#include <filesystem>
#include <set>
#include <vector>

#include "Commands.h"
#include "DriveHealth.h"
#include "DriveSnapshot.h"
#include "DriveText.h"
#include "FileOutput.h"
#include "NvmeCommands.h"
#include "OvixSmartHealthReading.h"
#include "OvixSmartHost.h"
#include "SysUtils.h"

namespace ovix::cli {

namespace fs = std::filesystem;

namespace {

// The component keeps its last-values files in the current directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& folder) {
    std::error_code ignored;
    previous_ = fs::current_path(ignored);
    // The first failure is the cause: a folder that could not be made then cannot be entered either.
    std::error_code made;
    fs::create_directories(folder, made);
    std::error_code entered;
    fs::current_path(folder, entered);
    if (entered) {
      throw CliError(kExitFile, "cannot use the state folder " + folder + ": " + (made ? made : entered).message());
    }
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  fs::path previous_;
};

std::set<std::string> FilesHere() {
  std::set<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(".", error)) {
    if (entry.is_regular_file(error)) names.insert(entry.path().filename().string());
  }
  return names;
}

// The component takes any line of a last-values file as an entry, so a file that holds no line of
// values is refused here before it reads it, and so is one too large to be a last-values file
// (the component refuses that too, should it be swapped in meanwhile). A pipe or a device is left
// to the component, which refuses to read it.
void CheckLastValuesFile(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return;
  const std::string text = ReadBoundedFile(path, OvixMaxLastValuesFileBytes(), "last-values file");
  if (!text.empty() && !OvixHoldsLastValues(text)) {
    throw CliError(kExitFile, "the last-values file " + path +
                                  " is damaged: it holds no line of accepted values (ID,VALUE,WORST,RAW); remove it "
                                  "to start tracking the drive afresh");
  }
}

// The component names its file errors after the file as it sees it, inside the state folder; the
// user is told the file as they named the folder, as in the tool's other messages.
template <typename Action>
void NamingFilesByPath(const std::string& fileName, const std::string& path, Action action) {
  try {
    action();
  } catch (const EStreamError& error) {
    std::string message = error.what();
    if (message.ends_with(" " + fileName)) message.replace(message.size() - fileName.size(), fileName.size(), path);
    if (!error.SystemReason().empty()) message += ": " + error.SystemReason();
    throw CliError(kExitFile, message);
  }
}

// The tool's own comparison, by slot as the file keeps them: a replaced attribute, a changed
// value, and a changed raw value of the counters tied to failure. The file keeps the low 32 bits
// of each raw value, so raw values are compared on those.
constexpr std::uint64_t kKeptRawBits = 0xFFFFFFFFu;

std::vector<std::string> DescribeChanges(OvixSmart& smart, std::vector<health::AttributeReading>& accepted,
                                         std::vector<health::AttributeReading>& current) {
  std::vector<std::string> lines;
  const OvixSmartValueList& remembered = smart.GetLastValues();
  for (int slot = 0; slot < remembered.GetCount(); ++slot) {
    const OvixSmartValue& last = *remembered.GetValue(slot);
    const health::AttributeReading now = health::AttributeFromComponent(smart, slot);
    if (last.Id == 0 || now.Id == 0) continue;
    const std::string name = std::to_string(now.Id) + (now.Name.empty() ? "" : " " + ForDisplay(now.Name));
    if (last.Id != now.Id) {
      lines.push_back("slot " + std::to_string(slot) + ": attribute " + std::to_string(last.Id) + " replaced by " + name);
      continue;
    }
    if (last.Value != now.Value) {
      lines.push_back(name + ": value " + std::to_string(last.Value) + " -> " + std::to_string(now.Value));
    }
    const std::uint64_t lastRaw = health::RawValue48(last) & kKeptRawBits;
    const std::uint64_t nowRaw = now.Raw & kKeptRawBits;
    if (health::IsFailureCounter(now.Id) && lastRaw != nowRaw) {
      lines.push_back(name + ": raw " + std::to_string(lastRaw) + " -> " + std::to_string(nowRaw));
    }
    health::AttributeReading before = now;
    before.Raw = lastRaw;
    accepted.push_back(before);
    current.push_back(now);
  }
  return lines;
}

}  // namespace

void PrintTrackChanges(std::ostream& out, const std::vector<std::string>& changes) {
  if (changes.empty()) {
    out << "No change since the values were last accepted.\n";
    return;
  }
  for (const std::string& line : changes) out << line << '\n';
  out << changes.size() << (changes.size() == 1 ? " change" : " changes") << " since the values were last accepted.\n";
}

int RunTrack(CommandContext& context) {
  if (const std::optional<nvme::NvmeDrive> drive = ChosenNvmeDrive(context)) return RunTrackNvme(context, *drive);
  ToolDrives& drives = context.drives;
  const int drive = drives.ChooseDrive(drives.RequestedAta());
  // The read the verdict comes from, and that says why when the drive cannot be read.
  const DriveSnapshot snapshot = TakeSnapshot(drives, drives.ReadOrFail(drive));
  // The component names the file after the serial and keeps nothing for a drive without one.
  if (snapshot.Serial.empty()) {
    throw CliError(kExitNoDrive, "drive " + std::to_string(drive) + " reports no serial number, so it cannot be tracked");
  }
  const std::string& folder = context.options.StateFolder;
  const std::string fileName = OvixLastValuesFileName(snapshot.Serial);
  const std::string path = folder.empty() ? fileName : (fs::path(folder) / fileName).string();
  CheckLastValuesFile(path);
  WorkingDirectory state(folder.empty() ? "." : folder);

  // The last-values file is the component's: it reads the drive (the same drive set) when the drive
  // is made current with AutoRead on, and keeps the file for it.
  OvixSmart smart(nullptr);
  smart.SetCurrentDrive(drive);
  smart.SetAutoRead(true);
  if (smart.GetCurrentDrive() != drive || !smart.GetDataValid()) {
    throw CliError(kExitNoDrive, "drive " + std::to_string(drive) + " does not answer S.M.A.R.T. requests");
  }
  const std::set<std::string> before = FilesHere();
  NamingFilesByPath(fileName, path, [&smart] { smart.SetLogFile(true); });
  for (const std::string& name : FilesHere()) {
    if (before.count(name) == 0) {
      context.out << "Started tracking drive " << drive << ": created " << ForDisplayOsText(name)
                  << " from the current values.\n";
    }
  }

  health::HealthAssessment assessment = snapshot.Health;
  const int remembered = smart.GetLastValues().GetCount();
  if (remembered == 0) {
    context.out << "No accepted values to compare with.\n";
  } else if (remembered > kSlotCount) {
    // The component never writes more lines than a drive has slots.
    throw CliError(kExitFile, "the last-values file " + path + " is damaged: " + std::to_string(remembered) +
                                  " accepted values are more than the drive's 30 slots; nothing compared; remove it "
                                  "to start tracking the drive afresh");
  } else {
    std::vector<health::AttributeReading> accepted;
    std::vector<health::AttributeReading> current;
    const std::vector<std::string> changes = DescribeChanges(smart, accepted, current);
    health::AddReasons(assessment, health::CounterGrowth(accepted, current, kKeptRawBits));
    PrintTrackChanges(context.out, changes);
  }

  if (context.options.Accept) {
    smart.CopyToLast();
    NamingFilesByPath(fileName, path, [&smart] { smart.SaveLastValues(); });
    context.out << "Accepted the current values.\n";
  }
  return ExitCodeFor(assessment.Level);
}

}  // namespace ovix::cli

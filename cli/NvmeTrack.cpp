// track for an NVMe drive: the health log's counters against the values last accepted for the
// drive, kept in "<serial>.nvme-values" (one "name value" line each) in the state folder.
#include <charconv>
#include <filesystem>
#include <map>
#include <sstream>

#include "DriveHealth.h"
#include "DriveText.h"
#include "FileOutput.h"
#include "NvmeCommands.h"
#include "DriveState.h"

namespace ovix::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "ovixsmart-nvme-values 1";
// The header and six lines of a name and at most 39 digits; a larger file is refused unread.
constexpr std::size_t kMaxValuesFileBytes = 4096;

// The values tracked: those that say something about wear and failure when they move. Data units,
// commands and hours move all the time and are left to metrics.
struct TrackedValue {
  std::string_view Name;  // as smartctl's health-log keys
  std::string (*Of)(const nvme::NvmeHealthInfo&);
};

constexpr TrackedValue kTracked[] = {
    {"critical_warning", [](const nvme::NvmeHealthInfo& h) { return std::to_string(h.CriticalWarning); }},
    {"available_spare", [](const nvme::NvmeHealthInfo& h) { return std::to_string(h.AvailableSpare); }},
    {"percentage_used", [](const nvme::NvmeHealthInfo& h) { return std::to_string(h.PercentageUsed); }},
    {"media_errors", [](const nvme::NvmeHealthInfo& h) { return h.MediaErrors.Decimal(); }},
    {"num_err_log_entries", [](const nvme::NvmeHealthInfo& h) { return h.ErrorLogEntries.Decimal(); }},
    {"unsafe_shutdowns", [](const nvme::NvmeHealthInfo& h) { return h.UnsafeShutdowns.Decimal(); }},
};

using Values = std::map<std::string, std::string, std::less<>>;

std::string Format(const nvme::NvmeHealthInfo& health) {
  std::string text = std::string(kHeader) + "\n";
  for (const TrackedValue& value : kTracked) text += std::string(value.Name) + " " + value.Of(health) + "\n";
  return text;
}

// The file's values; a line that is not "name digits" makes the whole file unusable.
std::optional<Values> Parse(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != kHeader) return std::nullopt;
  Values values;
  while (std::getline(lines, line)) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const std::string digits = line.substr(blank + 1);
    if (digits.empty() || digits.size() > 39 || digits.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    values[line.substr(0, blank)] = digits;
  }
  return values;
}

}  // namespace

int RunTrackNvme(CommandContext& context, const nvme::NvmeDrive& drive) {
  const NvmeSnapshot snapshot = ReadNvme(context.drives.Set(), drive);
  if (snapshot.Identity.Serial.empty()) {
    throw CliError(kExitNoDrive, drive.Name + " reports no serial number, so it cannot be tracked");
  }
  const fs::path folder = context.options.StateFolder.empty() ? fs::path(".") : fs::path(context.options.StateFolder);
  std::error_code error;
  fs::create_directories(folder, error);
  // The watch state's file-name rule keeps every serial inside the folder; the extension is ours.
  std::string name = StateFileName(snapshot.Identity.Serial);
  name = name.substr(0, name.size() - std::string_view(".state").size()) + ".nvme-values";
  const std::string path = (folder / name).string();
  const std::string current = Format(snapshot.Health);

  if (!fs::exists(path, error)) {
    ReplaceFileAtomically(path, current);
    context.out << "Started tracking " << drive.Name << ": created " << ForDisplay(name)
                << " from the current values.\n";
  }
  const std::optional<Values> accepted = Parse(ReadBoundedFile(path, kMaxValuesFileBytes, "NVMe values file"));
  const std::optional<Values> now = Parse(current);
  if (!accepted) throw CliError(kExitFile, path + " is not a file of accepted NVMe values");
  std::vector<std::string> changes;
  for (const TrackedValue& value : kTracked) {
    const auto before = accepted->find(value.Name);
    const std::string& after = now->at(std::string(value.Name));
    if (before == accepted->end() || before->second == after) continue;
    changes.push_back(std::string(value.Name) + ": " + before->second + " -> " + after);
  }
  PrintTrackChanges(context.out, changes);
  if (context.options.Accept) {
    ReplaceFileAtomically(path, current);
    context.out << "Accepted the current values.\n";
  }
  return ExitCodeFor(snapshot.Verdict.Level);
}

}  // namespace ovix::cli

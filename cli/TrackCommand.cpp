// track: compares the drive with the values last accepted for it (the component's last-values
// file, one per serial number) and prints each change; --accept takes the current values over.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "Commands.h"
#include "DriveText.h"

namespace ovix::cli {

namespace fs = std::filesystem;

namespace {

// The component keeps its last-values files in the current directory.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& folder) {
    std::error_code error;
    previous_ = fs::current_path(error);
    fs::create_directories(folder, error);
    if (chdir(folder.c_str()) != 0) {
      throw CliError(kExitFile, "cannot use the state folder " + folder + ": " + std::strerror(errno));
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

struct Change {
  int Slot = -1;
  OvixSmartValue Last{};
  OvixSmartValue Current{};
};

int SlotOf(OvixSmart& smart, const OvixSmartValue* entry) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (smart.GetSmartValue(slot) == entry) return slot;
  }
  return -1;
}

void PrintChange(OvixSmart& smart, const Change& change, std::ostream& out) {
  const std::string name = change.Slot >= 0 ? ForDisplay(smart.GetSmartValueInfo(change.Slot)->Name) : "";
  const std::string current = std::to_string(change.Current.Id) + (name.empty() ? "" : " " + name);
  if (change.Last.Id != change.Current.Id) {
    out << "slot " << change.Slot << ": attribute " << int{change.Last.Id} << " replaced by " << current << '\n';
    return;
  }
  out << current << ": value " << int{change.Last.Value} << " -> " << int{change.Current.Value} << '\n';
}

}  // namespace

int RunTrack(CommandContext& context) {
  DriveSession& session = context.session;
  const int drive = session.SelectDrive(context.options.Drive);
  const Evaluation evaluation = session.Evaluate();
  OvixSmart& smart = session.Smart();
  // The component names the file after the serial and keeps nothing for a drive without one.
  if (smart.GetSerial().empty()) {
    throw CliError(kExitNoDrive, "drive " + std::to_string(drive) + " reports no serial number, so it cannot be tracked");
  }
  WorkingDirectory state(context.options.StateFolder.empty() ? "." : context.options.StateFolder);

  const std::set<std::string> before = FilesHere();
  smart.SetLogFile(true);
  for (const std::string& name : FilesHere()) {
    if (before.count(name) == 0) {
      context.out << "Started tracking drive " << drive << ": created " << ForDisplayOsText(name)
                  << " from the current values.\n";
    }
  }

  std::vector<Change> changes;
  bool compared = true;
  smart.SetOnSmartChange([&](TObject*, OvixSmartValue* last, OvixSmartValue* current) {
    if (last == nullptr || current == nullptr) {
      compared = false;
      return;
    }
    changes.push_back({SlotOf(smart, current), *last, *current});
  });
  smart.CompareToLast();
  smart.SetOnSmartChange(nullptr);

  const int remembered = smart.GetLastValues().GetCount();
  if (!compared && remembered == 0) {
    context.out << "No accepted values to compare with.\n";
  } else if (!compared) {
    context.out << remembered << " accepted values are more than the drive's 30 slots; nothing compared.\n";
  } else if (changes.empty()) {
    context.out << "No change since the values were last accepted.\n";
  } else {
    for (const Change& change : changes) PrintChange(smart, change, context.out);
    context.out << changes.size() << (changes.size() == 1 ? " change" : " changes")
                << " since the values were last accepted.\n";
  }

  if (context.options.Accept) {
    smart.CopyToLast();
    smart.SaveLastValues();
    context.out << "Accepted the current values.\n";
  }
  return evaluation.HealthStatus();
}

}  // namespace ovix::cli

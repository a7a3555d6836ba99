// The NVMe part of the VM checks: each controller's health log as ovixsmart show --json gives it,
// against smartctl -j -a on the same controller (matched by serial); the verdict against
// smartctl -H; two admin commands per read; and the message without root.
#include "NvmeVmChecks.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace ovix::vmtest {
namespace {

using json = nlohmann::json;

// A missing file throws with its path, so an absent result cannot be taken for an empty one.
std::string SlurpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing result file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// stoi stops at the newline after the number, but throws when the file holds no number.
int ExitCodeIn(const std::string& path) { return std::stoi(SlurpFile(path)); }

// Only the parse error is reworded, to add the path. The exception for a missing file passes
// through unchanged.
json ParseFile(const std::string& path) {
  try {
    return json::parse(SlurpFile(path));
  } catch (const json::parse_error& e) {
    throw std::runtime_error(path + " is not JSON: " + e.what());
  }
}

// The health-log keys both tools name alike.
constexpr const char* kLogKeys[] = {
    "critical_warning", "temperature",  "available_spare", "available_spare_threshold", "percentage_used",
    "data_units_read",  "data_units_written", "host_reads", "host_writes", "controller_busy_time",
    "power_cycles",     "power_on_hours", "unsafe_shutdowns", "media_errors", "num_err_log_entries",
    "warning_temp_time", "critical_comp_time",
};

// What run-vm-test set up: "SERIAL|level SERIAL|level".
std::map<std::string, std::string> ExpectedLevels() {
  // "S1|good S2|bad" gives S1 the level good and S2 the level bad. Words without a bar are
  // ignored, and an unset variable gives an empty map, with which CheckNvme returns without
  // checking anything.
  std::map<std::string, std::string> levels;
  const char* text = std::getenv("OVIX_VM_NVME");
  std::istringstream words(text ? text : "");
  for (std::string word; words >> word;) {
    const std::size_t bar = word.find('|');
    if (bar != std::string::npos) levels[word.substr(0, bar)] = word.substr(bar + 1);
  }
  return levels;
}

// Counts matching lines, not matches: a line that fits the pattern twice adds one.
int CountMatches(const std::string& text, const std::regex& pattern) {
  std::istringstream in(text);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += std::regex_search(line, pattern) ? 1 : 0;
  return count;
}

}  // namespace

void CheckNvme(const std::string& dir, const CheckFn& report) {
  // Lets a check leave out the detail, while report still receives all three arguments.
  const auto check = [&](bool ok, const std::string& what, const std::string& detail = {}) { report(ok, what, detail); };
  const std::map<std::string, std::string> expected = ExpectedLevels();
  if (expected.empty()) return;

  // smartctl's view of each controller, by serial.
  std::map<std::string, std::pair<std::string, json>> smartctl;  // serial -> (kernel name, document)
  std::istringstream blocks(SlurpFile(dir + "/nvme-controllers.txt"));
  for (std::string name; blocks >> name;) {
    json document = ParseFile(dir + "/smartctl-" + name + ".json");
    smartctl[document.value("serial_number", std::string())] = {name, document};
  }
  check(smartctl.size() == expected.size(), "smartctl reads every NVMe controller",
        std::to_string(smartctl.size()) + " controllers");

  const json listed = ParseFile(dir + "/ovix-list.json");
  std::vector<json> nvmeListed;
  for (const json& entry : listed) {
    if (entry.value("kind", std::string()) == "nvme") nvmeListed.push_back(entry);
  }
  check(nvmeListed.size() == expected.size(), "ovixsmart list names every NVMe controller after the ATA disks",
        std::to_string(nvmeListed.size()) + " listed");
  for (std::size_t i = 0; i < nvmeListed.size(); ++i) {
    const json& entry = nvmeListed[i];
    // The name follows from the position among the NVMe entries alone, so the third of them must
    // be called nvme2. It also selects the ovix result files for this controller.
    const std::string name = "nvme" + std::to_string(i);
    const std::string serial = entry.value("serial", std::string());
    const std::string label = name + " (" + serial + ")";
    check(entry.value("drive", std::string()) == name, label + ": named in controller order");
    const auto theirs = smartctl.find(serial);
    check(theirs != smartctl.end(), label + ": a controller smartctl reads");
    // Without a counterpart there is nothing to compare, and the iterator must not be
    // dereferenced. The failed check above has already reported it.
    if (theirs == smartctl.end()) continue;
    const json& st = theirs->second.second;
    check(entry.value("model", "") == st.value("model_name", "") &&
              entry.value("firmware", "") == st.value("firmware_version", ""),
          label + ": list identification matches smartctl",
          entry.dump() + " vs " + st.value("model_name", "") + "/" + st.value("firmware_version", ""));

    const int showExit = ExitCodeIn(dir + "/ovix-show-" + name + ".rc");
    const json show = ParseFile(dir + "/ovix-show-" + name + ".json");
    // at() throws when the log is absent, which ends the NVMe checks here instead of reporting
    // every key as missing.
    const json& ours = show.at("nvme_smart_health_information_log");
    const json& log = st.at("nvme_smart_health_information_log");
    for (const char* key : kLogKeys) {
      // Both contains() tests come first because at() on a missing key would throw. A key that
      // either tool lacks is a failed check, and the detail says which side lacks it.
      check(ours.contains(key) && log.contains(key) && ours.at(key) == log.at(key),
            label + ": " + key + " matches smartctl",
            (ours.contains(key) ? ours.at(key).dump() : "missing") + " vs smartctl " +
                (log.contains(key) ? log.at(key).dump() : "missing"));
    }
    // Kelvin less 273 gives 343 - 273 = 70 and 373 - 273 = 100. The default of 0 makes a missing
    // key fail.
    check(show.value("warning_temperature_celsius", 0) == 70 && show.value("critical_temperature_celsius", 0) == 100,
          label + ": thresholds from Identify (343 K and 373 K)", show.dump());

    // The verdict against smartctl -H: FAILED! with bit 3 of its status on the failing controller.
    const std::string level = expected.at(serial);
    const int smartctlH = ExitCodeIn(dir + "/smartctl-H-" + theirs->second.first + ".rc");
    const std::string smartctlText = SlurpFile(dir + "/smartctl-H-" + theirs->second.first + ".txt");
    // smartctl's exit status is a set of bits, so bit 3 is tested by itself: a status of 12 still
    // counts, since 12 & 8 is 8. The text must say FAILED! as well.
    const bool smartctlFailed = (smartctlH & 8) != 0 && smartctlText.find("FAILED!") != std::string::npos;
    check(show.at("health").at("level") == level, label + ": level " + level, show.at("health").dump());
    // Only the level "bad" ends with 4. Any other level set up for a controller must still end
    // with 0.
    check(showExit == (level == "bad" ? 4 : 0), label + ": show ends with " + (level == "bad" ? "4" : "0"),
          "exit " + std::to_string(showExit));
    // The comparison works both ways: a smartctl failure on a controller that should not be bad is
    // an error too.
    check(smartctlFailed == (level == "bad"), label + ": smartctl -H agrees (" + (level == "bad" ? "FAILED!" : "PASSED") + ")",
          "smartctl -H exit " + std::to_string(smartctlH) + ": " + smartctlText);

    // The anchored pattern counts the trace lines that begin with an admin command, so this relies
    // on the trace giving each command one line of its own.
    const int commands = CountMatches(SlurpFile(dir + "/ovix-trace-" + name + ".txt"), std::regex("^trace: \\S+ admin "));
    check(commands == 2, label + ": a read is 2 admin commands", std::to_string(commands));
    // The times are printed for information and have no limit, but their files must exist and hold
    // a number, or the reading throws.
    std::cout << "measure " << label << ": ovixsmart show " << std::stoi(SlurpFile(dir + "/ovix-ms-" + name + ".txt"))
              << " ms, " << commands << " admin commands; smartctl -a "
              << std::stoi(SlurpFile(dir + "/smartctl-ms-" + theirs->second.first + ".txt")) << " ms\n";
  }

  // Without root: the controller does not open; readable, its health log is refused.
  for (const char* run : {"ovix-nobody-nvme", "ovix-nobody-readable-nvme"}) {
    const std::string output = SlurpFile(dir + "/" + run + ".txt");
    // The two runs are stopped at different points, yet both must end with 2 and give the same
    // advice.
    check(ExitCodeIn(dir + "/" + run + ".rc") == 2 &&
              output.find("access denied; reading the NVMe health log needs root or CAP_SYS_ADMIN") != std::string::npos,
          std::string(run) + ": show without root says the health log needs CAP_SYS_ADMIN", output);
  }
  // Readable, the controller takes the commands to the driver, which refuses the health log
  // (EACCES). Whether it lets Identify through depends on the kernel: 6.1 refuses it too.
  const std::string readable = SlurpFile(dir + "/ovix-nobody-readable-nvme.txt");
  // The numbers in the expected text fit together: the low byte of cdw10, 02h, selects the health
  // log, and 007Fh is the count of 4-byte words less one, so 128 x 4 = 512 bytes. The match is
  // exact, so a change to the trace's wording has to be made here as well.
  check(readable.find("Get Log Page SMART/Health (opcode 02h, nsid FFFFFFFF, cdw10 007F0002, 512 bytes) -> failed "
                      "(access denied)") != std::string::npos,
        "ovix-nobody-readable-nvme: the driver refuses the health log without CAP_SYS_ADMIN (EACCES)", readable);
  // Identify returns 4096 bytes, and that size picks out its line in the trace. The outcome is
  // printed and not checked.
  std::cout << "info without CAP_SYS_ADMIN, Identify Controller: "
            << (readable.find("4096 bytes) -> ok") != std::string::npos ? "passes" : "refused too") << '\n';
}

}  // namespace ovix::vmtest

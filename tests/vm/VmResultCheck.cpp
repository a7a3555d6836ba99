// vm_result_check: compares what ovixsmart, smartctl and the backend probe reported inside the test
// VM, and prints the time and the ATA commands that ovixsmart report and smartctl -a took.
// Usage: vm_result_check RESULTS_DIR ATA_DISK_COUNT "MODEL|SERIAL|FIRMWARE"...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandTraceChecks.h"
#include "NvmeVmChecks.h"
#include "SelfTestLogVmChecks.h"
#include "VmResults.h"

namespace ovix::vmtest {
namespace {

// Both tallies change only in Check. Run prints them last and returns 1 when failed is not 0.
int passed = 0;
int failed = 0;

// Prints one line per check and counts it, without stopping the run on a failure. The detail is
// printed only for a failed check, so callers can pass whole outputs as detail.
void Check(bool ok, const std::string& what, const std::string& detail = {}) {
  std::cout << (ok ? "ok   " : "FAIL ") << what << (detail.empty() || ok ? "" : ": " + detail) << '\n';
  ++(ok ? passed : failed);
}

// Throws when the file cannot be opened, while an empty file gives an empty string. Inside
// CheckDrive the exception costs only the rest of that drive's checks; elsewhere in Run it ends
// the program.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("missing result file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// std::stoi ignores what follows the digits, so a newline after the code does no harm. A file
// without a number throws.
int ExitCode(const std::string& path) { return std::stoi(Slurp(path)); }

// Counts the lines that match, not the matches. Each line is searched by itself, so ^ in a pattern
// means the start of a line.
int CountLines(const std::string& text, const std::regex& pattern) {
  std::istringstream in(text);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += std::regex_search(line, pattern) ? 1 : 0;
  return count;
}

// Attribute 5 with value 100, worst 99, threshold 36 and raw 0 becomes "5:100/99/36/0 ".
std::string Describe(const std::vector<Attribute>& attributes) {
  std::string text;
  for (const Attribute& a : attributes) {
    text += std::to_string(a.id) + ":" + std::to_string(a.value) + "/" + std::to_string(a.worst) + "/" +
            std::to_string(a.threshold) + "/" + std::to_string(a.raw) + " ";
  }
  return text;
}

// The vectors are compared in order, so the same attributes in another order fail. An empty
// smartctl table fails too, or two tools that read nothing would count as equal. `ours` is a copy
// because the IDs may be filled in below.
void CompareAttributes(const std::string& what, std::vector<Attribute> ours, const std::vector<Attribute>& theirs,
                       bool withoutIds) {
  // The CSV summary has no IDs; its lines follow the same slots as smartctl's table.
  if (withoutIds && ours.size() == theirs.size()) {
    // With different sizes this is skipped: the IDs stay 0 and the comparison below fails anyway.
    for (std::size_t i = 0; i < ours.size(); ++i) ours[i].id = theirs[i].id;
  }
  Check(!theirs.empty() && ours == theirs, what + " matches smartctl -A (id:value/worst/threshold/raw)",
        "ours " + Describe(ours) + "| smartctl " + Describe(theirs));
}

std::string Describe(const std::vector<AttributeText>& texts) {
  std::string text;
  for (const AttributeText& t : texts) text += std::to_string(t.id) + ":" + t.name + "=" + t.raw + " ";
  return text;
}

// The pointer to member lets one loop in CheckDrive read the same field from the report's facts
// and from smartctl's.
struct ByteField {
  const char* name;
  std::optional<int> DriveFacts::*field;
};

// A field listed here must be filled by both ReadOvixReport and ReadSmartctl, since CheckDrive
// fails a field that the report lacks.
const ByteField kReportFields[] = {
    {"off-line collection status", &DriveFacts::offlineStatus},
    {"self-test execution status", &DriveFacts::selfTestStatus},
    {"off-line collection time", &DriveFacts::offlineSeconds},
    {"off-line capabilities", &DriveFacts::offlineCapability},
    {"SMART capabilities", &DriveFacts::smartCapability},
    {"error logging capability", &DriveFacts::errorLogCapability},
    {"short self-test polling time", &DriveFacts::shortPollMinutes},
    {"extended self-test polling time", &DriveFacts::extendedPollMinutes},
    {"error log version", &DriveFacts::errorLogVersion},
    {"error count", &DriveFacts::errorCount},
};

std::string Show(const std::optional<int>& value) { return value ? std::to_string(*value) : "missing"; }

// Codes 3 and 4 tell of the disk's state, not of a failed run, so CheckDrive goes on to read the
// output for them as for 0.
bool HealthExit(int code) { return code == 0 || code == 3 || code == 4; }  // ok, warning, failing

// The name is the kernel's, such as sda, and is part of the names of smartctl's result files.
struct SmartctlDisk {
  std::string name;
  DriveFacts facts;
};

// The ovixsmart files are found by drive number and the smartctl files by disk name. The caller
// has already paired the two by serial. A missing or unreadable file throws and skips all later
// steps for this drive, so Run must catch it.
void CheckDrive(const std::string& dir, const ListedDrive& drive, const SmartctlDisk& disk) {
  const std::string n = std::to_string(drive.number);
  const std::string label = "drive " + n + " (" + drive.serial + ", " + disk.name + ")";
  const DriveFacts& theirs = disk.facts;
  // The serial is not compared here because it is what paired `drive` with `disk`.
  Check(drive.model == theirs.model && drive.firmware == theirs.firmware, label + ": list identification",
        drive.model + "/" + drive.firmware + " vs " + theirs.model + "/" + theirs.firmware);

  const int showExit = ExitCode(dir + "/ovix-show-" + n + ".rc");
  Check(HealthExit(showExit), label + ": show --json runs", "exit " + std::to_string(showExit));
  if (HealthExit(showExit)) {
    const DriveFacts show = ReadOvixShow(Slurp(dir + "/ovix-show-" + n + ".json"));
    CompareAttributes(label + ": show", show.attributes, theirs.attributes, false);
    // Both read the same drivedb.h: the same entry, so the same names and raw-value formats.
    Check(!theirs.texts.empty() && show.texts == theirs.texts,
          label + ": show names and printed raw values match smartctl -A (drive database)",
          "ours " + Describe(show.texts) + "| smartctl " + Describe(theirs.texts));
    // ReadSmartctl throws when it finds no count, so a null count from show cannot pass as two
    // empty values.
    Check(show.errorCount == theirs.errorCount, label + ": show error count",
          Show(show.errorCount) + " vs " + Show(theirs.errorCount));
  }
  const int csvExit = ExitCode(dir + "/ovix-csv-" + n + ".rc");
  Check(HealthExit(csvExit), label + ": csv runs", "exit " + std::to_string(csvExit));
  if (HealthExit(csvExit)) {
    CompareAttributes(label + ": csv", ReadOvixCsv(Slurp(dir + "/ovix-csv-" + n + ".txt")).attributes,
                      theirs.attributes, true);
  }
  const int reportExit = ExitCode(dir + "/ovix-report-" + n + ".rc");
  Check(HealthExit(reportExit), label + ": report runs", "exit " + std::to_string(reportExit));
  if (HealthExit(reportExit)) {
    const DriveFacts report = ReadOvixReport(Slurp(dir + "/ovix-report-" + n + ".txt"));
    Check(report.model == theirs.model && report.serial == theirs.serial && report.firmware == theirs.firmware,
          label + ": report identification");
    CompareAttributes(label + ": report", report.attributes, theirs.attributes, false);
    for (const ByteField& f : kReportFields) {
      // The first operand asks whether the report has the field, not whether it is nonzero: a
      // value of 0 passes when smartctl also has 0, but a field missing from both fails.
      Check(report.*f.field && report.*f.field == theirs.*f.field, label + ": report " + f.name,
            Show(report.*f.field) + " vs smartctl " + Show(theirs.*f.field));
    }
  }
  const int startExit = ExitCode(dir + "/ovix-selftest-" + n + ".rc");
  Check(startExit == 0, label + ": selftest short accepted", Slurp(dir + "/ovix-selftest-" + n + ".txt"));
  const std::string status = Slurp(dir + "/ovix-selftest-status-" + n + ".txt");
  // Both are needed: the exit code shows that the command ran, the text that the test ended
  // without an error.
  Check(ExitCode(dir + "/ovix-selftest-status-" + n + ".rc") == 0 && status.find("OK: No error") != std::string::npos,
        label + ": selftest-status reports completion", status);
  // The lambda sends the results of the other checkers into the same tallies and output as those
  // made here.
  CheckSelfTestLog(dir, drive.number, label,
                   [](bool ok, const std::string& what, const std::string& detail) { Check(ok, what, detail); });

  // Measurements: the same disk, read whole by each tool.
  const int ourCommands = CountLines(Slurp(dir + "/ovix-trace-" + n + ".txt"), std::regex("^trace: "));
  // smartctl -r ioctl prints each ATA command twice: when sent, and with what it "returned".
  const int theirCommands = CountLines(Slurp(dir + "/smartctl-ioctl-" + disk.name + ".txt"),
                                       std::regex(R"(^REPORT-IOCTL: .*Command=((?!returned).)*$)"));
  // The times are only printed, so a slow run does not change the exit code. A time file that is
  // missing or holds no number still throws and fails the drive.
  const int reportMs = std::stoi(Slurp(dir + "/ovix-ms-" + n + ".txt"));
  const int showMs = std::stoi(Slurp(dir + "/ovix-show-ms-" + n + ".txt"));
  const int smartctlMs = std::stoi(Slurp(dir + "/smartctl-ms-" + disk.name + ".txt"));
  // Times as parts of smartctl's (the goal is under 0.35 for both).
  const auto ratio = [smartctlMs](int ms) {
    char text[32];
    // 30 ms against smartctl's 120 ms prints 0.25x. A smartctl time of 0 prints 0.00x instead of
    // dividing by zero.
    std::snprintf(text, sizeof text, "%.2fx", smartctlMs > 0 ? static_cast<double>(ms) / smartctlMs : 0.0);
    return std::string(text);
  };
  std::cout << "measure " << label << ": ovixsmart report " << reportMs << " ms (" << ratio(reportMs)
            << " smartctl's), " << ourCommands << " ATA commands; show " << showMs << " ms (" << ratio(showMs)
            << "); smartctl -a " << smartctlMs << " ms, " << theirCommands << " ATA commands\n";
}

// Returns 2 for too few arguments, 1 when a check failed and 0 otherwise. The smartctl results are
// read first, because each listed drive is then looked up among them by serial.
int Run(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: vm_result_check RESULTS_DIR ATA_DISK_COUNT \"MODEL|SERIAL|FIRMWARE\"...\n";
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t expectedCount = std::stoul(argv[2]);

  // Pairing by serial does not rely on drive numbers and device names having the same order. Two
  // disks with one serial would share an entry, and the count check below would then fail.
  std::map<std::string, SmartctlDisk> bySerial;
  bool virtioPresent = false;
  std::istringstream blocks(Slurp(dir + "/block-devices.txt"));
  for (std::string name; blocks >> name;) {
    // rfind with position 0 tests for a prefix: vda sets the flag, sda does not.
    virtioPresent = virtioPresent || name.rfind("vd", 0) == 0;
    if (name.rfind("sd", 0) != 0) continue;
    // This read is outside the try block used for each drive below, so one unreadable smartctl
    // file ends the whole run.
    DriveFacts facts = ReadSmartctl(Slurp(dir + "/smartctl-" + name + ".json"), Slurp(dir + "/smartctl-" + name + ".txt"));
    bySerial[facts.serial] = {name, facts};
  }
  Check(virtioPresent, "the virtio disk is present in the VM");
  Check(bySerial.size() == expectedCount, "smartctl sees every ATA disk", std::to_string(bySerial.size()) + " disks");

  Check(ExitCode(dir + "/ovix-list.rc") == 0, "ovixsmart list runs", Slurp(dir + "/ovix-list.err"));
  const std::vector<ListedDrive> listed = ReadOvixList(Slurp(dir + "/ovix-list.json"));
  Check(listed.size() == expectedCount, "ovixsmart list numbers the ATA disks and not the virtio disk",
        std::to_string(listed.size()) + " drives listed");
  // "M|S|F" is split into model M, serial S and firmware F. A part left out stays empty and then
  // matches only an empty field.
  for (int i = 3; i < argc; ++i) {
    std::istringstream fields(argv[i]);
    std::string model, serial, firmware;
    std::getline(fields, model, '|');
    std::getline(fields, serial, '|');
    std::getline(fields, firmware, '|');
    bool found = false;
    // One drive must match in all three fields; matches spread over several drives do not count.
    for (const ListedDrive& d : listed) found = found || (d.model == model && d.serial == serial && d.firmware == firmware);
    Check(found, "ovixsmart list shows " + model + " / " + serial + " / " + firmware);
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const ListedDrive& drive = listed[i];
    // The list's order is checked too: the drive at position 2 must have number 2.
    Check(drive.number == static_cast<int>(i), "drive numbers run from 0 without a gap");
    const auto disk = bySerial.find(drive.serial);
    Check(disk != bySerial.end(), "drive " + std::to_string(drive.number) + " serial " + drive.serial + " is a disk smartctl reads");
    // Without smartctl's facts there is nothing to compare, and the failure is already counted.
    if (disk == bySerial.end()) continue;
    Check(drive.osDevice == "/dev/" + disk->second.name,
          "drive " + std::to_string(drive.number) + " is named by the disk that carries its serial",
          drive.osDevice + ", smartctl: /dev/" + disk->second.name);
    for (const char* way : {"path", "link", "serial"}) {
      const std::string chosen = Slurp(dir + "/ovix-show-" + way + "-" + std::to_string(drive.number) + ".json");
      // The comma after the number keeps drive 1 from matching "drive":10. The search also expects
      // JSON without a space after the colon.
      Check(chosen.find("\"drive\":" + std::to_string(drive.number) + ",") != std::string::npos,
            "drive " + std::to_string(drive.number) + " chosen by its " + way, chosen.substr(0, 300));
    }
    // A missing or malformed file becomes one failed check for this drive, and the next drives are
    // still compared.
    try {
      CheckDrive(dir, drive, disk->second);
    } catch (const std::exception& e) {
      Check(false, "drive " + std::to_string(drive.number) + " results readable", e.what());
    }
  }

  // Hosts must tell a user without the privilege why no drive shows.
  for (const char* run : {"ovix-nobody", "ovix-nobody-readable"}) {
    const std::string output = Slurp(dir + "/" + run + ".txt");
    Check(ExitCode(dir + "/" + run + ".rc") == 2 && output.find("access denied") != std::string::npos,
          std::string(run) + ": ovixsmart list without root says access is denied", output);
  }

  CheckNvme(dir, [](bool ok, const std::string& what, const std::string& detail) { Check(ok, what, detail); });
  CheckCommandTrace(dir, [](bool ok, const std::string& what, const std::string& detail) { Check(ok, what, detail); });

  const std::string probe = Slurp(dir + "/sgprobe.txt");
  // At least one CHECK line is required, since an empty probe output would hold no FAIL line and
  // look like a pass.
  const int probeChecks = CountLines(probe, std::regex("^CHECK "));
  Check(ExitCode(dir + "/sgprobe.rc") == 0 && probeChecks > 0 && CountLines(probe, std::regex("^CHECK .* FAIL")) == 0,
        "backend probe: " + std::to_string(probeChecks) + " checks on the disks", probe);

  std::cout << "vm checks: " << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace ovix::vmtest

// An exception that gets here ends the run with exit code 1 and without the line of totals.
int main(int argc, char** argv) {
  try {
    return ovix::vmtest::Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "vm_result_check: " << e.what() << '\n';
    return 1;
  }
}

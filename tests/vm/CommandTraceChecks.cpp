// Splits QEMU's command trace at the marks the guest sent (IDENTIFY PACKET DEVICE, which an ATA
// disk refuses) and counts what each disk received in each phase.
#include "CommandTraceChecks.h"

#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

namespace ovix::vmtest {
namespace {

constexpr int kMark = 0xA1;
constexpr int kCheckPowerMode = 0xE5;
constexpr int kMostForOneShow = 5;

// A file that cannot be opened gives an empty string instead of an exception, so a lost result
// shows up as a failed check further on.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Command {
  std::string state;  // the emulated drive, by the address of its state in QEMU
  int opcode = 0;
};

// Commands stay in log order, which matters because the phases are later cut out as index ranges.
// Lines that do not match are passed over. The opcode is read as hex, so "cmd 0xec" becomes 236.
// The "(nil)" form covers a null state pointer.
std::vector<Command> TraceOf(const std::string& text) {
  std::vector<Command> commands;
  const std::regex line("state (0x[0-9a-f]+|\\(nil\\)); cmd 0x([0-9a-f]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
    commands.push_back({(*it)[1].str(), std::stoi((*it)[2].str(), nullptr, 16)});
  }
  return commands;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Two upper-case digits at least: 0xE5 gives "E5" and 8 gives "08".
std::string Hex(int opcode) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", opcode);
  return text;
}

}  // namespace

void CheckCommandTrace(const std::string& dir, const CheckFn& check) {
  const std::vector<Command> trace = TraceOf(Slurp(dir + "/qemu-trace.log"));
  const std::vector<std::string> disks = Words(Slurp(dir + "/trace-disks.txt"));
  std::string drive1 = Slurp(dir + "/trace-drive1.txt");
  // Only the first line counts. Without a newline, find returns npos and substr keeps the whole
  // text.
  drive1 = drive1.substr(0, drive1.find('\n'));
  check(!trace.empty() && !disks.empty(), "QEMU's trace of ATA commands was kept",
        std::to_string(trace.size()) + " commands, disks: " + std::to_string(disks.size()));
  // The phase arithmetic below uses disks.size() - 1, which would wrap around with no disks.
  if (trace.empty() || disks.empty()) return;

  // The marks, in order: one to each disk (naming its state), then the ends of the three phases.
  // The kernel sends the command too when it probes the disks at boot: the guest's are the last.
  std::vector<std::size_t> marks;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].opcode == kMark) marks.push_back(i);
  }
  const std::size_t phases = 3;
  check(marks.size() >= disks.size() + phases, "every mark reached the trace",
        std::to_string(marks.size()) + " marks");
  if (marks.size() < disks.size() + phases) return;
  // Only the last marks are the guest's. With two disks, 2 + 3 = 5 are needed, so of 7 marks found
  // the first 2 are dropped.
  marks.erase(marks.begin(), marks.end() - static_cast<std::ptrdiff_t>(disks.size() + phases));
  std::map<std::string, std::string> diskOf;
  // The guest must mark the disks in the order trace-disks.txt lists them, because position is all
  // that ties a state address to a disk name.
  for (std::size_t d = 0; d < disks.size(); ++d) diskOf[trace[marks[d]].state] = disks[d];
  // Collects the commands strictly between two neighbouring marks. With two disks the kept marks
  // are 0 to 4: phase 0 lies between marks 1 and 2, phase 1 between 2 and 3, phase 2 between 3 and
  // 4. A state no mark named is kept under its address, so it counts as a further disk. A disk
  // that received nothing has no entry.
  const auto phase = [&](std::size_t n) {
    std::map<std::string, std::vector<int>> received;  // by disk
    for (std::size_t i = marks[disks.size() - 1 + n] + 1; i < marks[disks.size() + n]; ++i) {
      received[diskOf.count(trace[i].state) ? diskOf[trace[i].state] : trace[i].state].push_back(trace[i].opcode);
    }
    return received;
  };
  const auto describe = [](const std::map<std::string, std::vector<int>>& received) {
    std::string text;
    for (const auto& [disk, opcodes] : received) {
      text += disk + ":";
      for (const int opcode : opcodes) text += " " + Hex(opcode);
      text += "; ";
    }
    return text.empty() ? std::string("nothing") : text;
  };

  const auto discovery = phase(0);
  bool onlyPowerChecks = true;
  for (const auto& [disk, opcodes] : discovery) {
    for (const int opcode : opcodes) onlyPowerChecks &= opcode == kCheckPowerMode;
  }
  check(onlyPowerChecks, "list: discovery sends the disks nothing but CHECK POWER MODE", describe(discovery));

  const auto show = phase(1);
  // "/dev/sda" loses its first 5 characters and becomes "sda", the form the disk list has to use
  // for the names to match.
  const std::string shown = drive1.starts_with("/dev/") ? drive1.substr(5) : drive1;
  std::size_t total = 0;
  for (const auto& [disk, opcodes] : show) total += opcodes.size();
  // The map holds just the disks that received something, so a size of 1 means no other disk was
  // touched.
  check(show.size() == 1 && show.count(shown) == 1 && total <= kMostForOneShow,
        "show -d 1 sends at most 5 commands, all to drive 1 (" + shown + ")", describe(show));

  const auto metrics = phase(2);
  // A disk without commands is missing from the map, so the sizes must agree before the first
  // commands are worth comparing.
  bool checkedFirst = metrics.size() == disks.size();
  for (const auto& [disk, opcodes] : metrics) checkedFirst &= !opcodes.empty() && opcodes.front() == kCheckPowerMode;
  check(checkedFirst, "metrics: CHECK POWER MODE is the first command every disk gets", describe(metrics));
  std::cout << "measure commands per disk: list " << describe(discovery) << "show -d 1 " << describe(show)
            << "metrics " << describe(metrics) << '\n';

  for (const std::string& disk : disks) {
    const std::string shownJson = Slurp(dir + "/power-" + disk + ".json");
    const std::string traced = Slurp(dir + "/power-" + disk + ".trace");
    // The answer and the trace must both agree. A dot in the regex does not match a line end, so
    // "-> ok" has to stand on the same line as the command.
    check(shownJson.find("\"power_mode\":\"active\"") != std::string::npos &&
              std::regex_search(traced, std::regex("CHECK POWER MODE .* -> ok")),
          disk + ": CHECK POWER MODE through SG_IO answers active (count register FFh)", shownJson.substr(0, 200) + traced);
    // From here on the loop prints what happened around STANDBY IMMEDIATE as information and
    // checks nothing.
    const std::string standby = Slurp(dir + "/standby-" + disk + ".txt");
    std::cout << "info " << disk << " STANDBY IMMEDIATE: ";
    std::istringstream lines(standby);
    for (std::string line; std::getline(lines, line);) std::cout << line << " | ";
    const std::string after = Slurp(dir + "/power-after-" + disk + ".json");
    const std::size_t mode = after.find("\"power_mode\":");
    // The key and its colon take 13 of the 24 characters, which leaves 11 for the value, enough
    // for "standby" in quotes.
    std::cout << "ovixsmart then: " << (mode == std::string::npos ? after.substr(0, 80) : after.substr(mode, 24)) << '\n';
  }
}

}  // namespace ovix::vmtest

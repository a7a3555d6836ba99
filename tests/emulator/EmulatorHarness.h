// A machine of emulated disks for a test: a temporary sysfs tree naming them, the command log,
// and programs (our tool, smartctl) run with the emulator loaded.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ovix::emulator {

// One emulated profile as the fixtures describe it.
struct EmulatedProfile {
  std::string name;     // the recipe's file name without .json
  std::string path;     // the generated profile
  std::string bridge;   // sat16, sat12 or a bridge of bridges/
  // "vvvv:pppp:bbbb": the disk sits behind a USB device with these ids (sysfs as usb-storage lays
  // it out, no copy of IDENTIFY); empty: a disk of libata's.
  std::string usbIds;
};

// Every recipe in the fixtures, in name order.
std::vector<EmulatedProfile> EmulatedProfiles();

struct ProgramRun {
  int exitStatus = -1;
  std::string out;
  std::string err;
};

class EmulatedMachine {
 public:
  // Disk i is /dev/ovixemu<i>, listed in the sysfs tree as sd<a + i> (also its alias under /dev).
  explicit EmulatedMachine(const std::vector<EmulatedProfile>& disks);
  ~EmulatedMachine();
  EmulatedMachine(const EmulatedMachine&) = delete;
  EmulatedMachine& operator=(const EmulatedMachine&) = delete;

  // Runs `program` with `arguments` and the emulator loaded; waits for it.
  ProgramRun Run(const std::string& program, const std::vector<std::string>& arguments) const;
  // The command log's lines since the last call.
  std::vector<std::string> TakeLog();

  static std::string Device(std::size_t disk) { return "/dev/ovixemu" + std::to_string(disk); }

 private:
  std::filesystem::path root_;
  std::string devices_;
};

// The ATA commands of a log, without the device name and the outcome: "cmd=B0 feat=D5 …".
std::vector<std::string> AtaCommands(const std::vector<std::string>& log);

}  // namespace ovix::emulator

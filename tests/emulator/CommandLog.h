// The file every emulated command is appended to, one line each, so that tests can count what a
// program sent: "<device> ata cmd=B0 feat=D5 count=01 lba_low=06 proto=pio-in result=ok".
#pragma once

#include <string>

#include "DeviceBackend.h"

namespace ovix::emulator {

// What became of a command, as the log line's result word says it.
enum class Outcome { Ok, Aborted, NotReady, Refused };

struct LoggedCommand {
  const platform::AtaCommand* ata = nullptr;  // null for a SCSI command the emulator answered itself
  std::uint8_t scsiOperation = 0;
  Outcome outcome = Outcome::Ok;
  bool wokeUp = false;  // the command spun the disk up from standby or sleep
};

std::string CommandLine(const std::string& device, const LoggedCommand& command);

// Appends lines to `path`; an empty path logs nothing. Each line is one write on a file opened for
// appending, so that the processes of one test can share a log.
class CommandLog {
 public:
  explicit CommandLog(std::string path) : path_(std::move(path)) {}
  void Append(const std::string& line) const;

 private:
  std::string path_;
};

}  // namespace ovix::emulator

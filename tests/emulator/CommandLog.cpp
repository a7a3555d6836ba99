// Formats and appends the emulator's command lines.
#include "CommandLog.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace ovix::emulator {
namespace {

// Turns a handled command into one text line and appends it to the log file. CommandLine picks the
// ATA or the SCSI form by whether an ATA command is attached, then adds the result word and, if
// the disk spun up, a wake-up mark. Append is separate and works on the finished line, newline
// included.
struct ProtocolWord {
  platform::AtaProtocol protocol;
  std::string_view word;
};
constexpr ProtocolWord kProtocolWords[] = {
    {platform::AtaProtocol::NonData, "non-data"},   {platform::AtaProtocol::PioDataIn, "pio-in"},
    {platform::AtaProtocol::PioDataOut, "pio-out"}, {platform::AtaProtocol::DmaDataIn, "dma-in"},
    {platform::AtaProtocol::DmaDataOut, "dma-out"},
};

// Indexed by the numeric value of Outcome, so the order must follow the enum: NotReady is 2 and
// gives "not-ready". A new outcome needs its word at the same place.
constexpr std::string_view kOutcomeWords[] = {"ok", "aborted", "not-ready", "refused"};

std::string_view ProtocolName(platform::AtaProtocol protocol) {
  for (const ProtocolWord& entry : kProtocolWords) {
    if (entry.protocol == protocol) return entry.word;
  }
  return "?";
}

}  // namespace

std::string CommandLine(const std::string& device, const LoggedCommand& command) {
  char fields[128];
  if (command.ata != nullptr) {
    const platform::AtaCommand& ata = *command.ata;
    std::snprintf(fields, sizeof fields, " ata cmd=%02X feat=%02X count=%02X lba_low=%02X proto=%s", ata.registers.command,
                  ata.registers.features, ata.registers.count, ata.registers.lbaLow,
                  std::string(ProtocolName(ata.protocol)).c_str());
  } else {
    // A TEST UNIT READY on a device named sda becomes "sda scsi op=00 result=ok".
    std::snprintf(fields, sizeof fields, " scsi op=%02X", command.scsiOperation);
  }
  std::string line = device + fields + " result=" + std::string(kOutcomeWords[static_cast<int>(command.outcome)]);
  if (command.wokeUp) line += " wake-up";
  return line + "\n";
}

// Straight to the kernel: the library's own open and close are the ones it stands in for.
void CommandLog::Append(const std::string& line) const {
  if (path_.empty()) return;
  const long fd = ::syscall(SYS_openat, AT_FDCWD, path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // A log that cannot be opened drops the line silently, and the emulated command carries on
  // unaffected.
  if (fd < 0) return;
  [[maybe_unused]] const long written = ::syscall(SYS_write, fd, line.data(), line.size());
  ::syscall(SYS_close, fd);
}

}  // namespace ovix::emulator

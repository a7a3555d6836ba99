// The lines of --trace, from the drive set's observers.
#include "RequestTrace.h"

#include <cstdio>

#include "AtaCommands.h"
#include "NvmeAdminCommands.h"

namespace ovix::cli {

namespace {

using platform::DeviceError;

// Turns each command and its reply into one trace line and writes it to the stream given to
// RequestTrace. Watch installs two observers on the drive set, one for ATA and one for NVMe; each
// calls its formatter, then flushes. Outcome supplies the ending shared by both formatters, while
// refusals, NVMe aborts and the temperature threshold result get endings of their own.
struct ErrorWord {
  DeviceError Error;
  const char* Word;
};

constexpr ErrorWord kErrorWords[] = {
    {DeviceError::NotFound, "no such device"},        {DeviceError::AccessDenied, "access denied"},
    {DeviceError::NotReady, "not ready"},             {DeviceError::InvalidFunction, "not sent: not a command we send"},
    {DeviceError::NotSupported, "not supported"},     {DeviceError::InvalidParameter, "invalid request"},
    {DeviceError::DriveAborted, "aborted by the drive"}, {DeviceError::IoDevice, "I/O error"},
    {DeviceError::NotEnoughMemory, "out of memory"},  {DeviceError::GeneralFailure, "device failure"},
};

// The error register is printed for an aborted command only; for other errors the argument is
// ignored.
std::string Outcome(DeviceError error, std::uint8_t errorRegister) {
  if (error == DeviceError::None) return " -> ok";
  // Stands for an error that has no entry in the table, so a new DeviceError value still yields a
  // readable line.
  std::string word = "device failure";
  for (const ErrorWord& entry : kErrorWords) {
    if (entry.Error == error) word = entry.Word;
  }
  if (error == DeviceError::DriveAborted) {
    char text[24];
    std::snprintf(text, sizeof text, ", error register %02X", errorRegister);
    word += text;
  }
  return " -> failed (" + word + ")";
}

// The admin command with the words it carries: the namespace and dwords 11-13 only where they are set.
std::string NvmeCommandText(const platform::NvmeAdminRequest& request) {
  // The words are derived from the request, so the trace shows opcode and dwords rather than the
  // request's own fields.
  const platform::NvmeCommandWords words = platform::NvmeCommandWordsOf(request);
  char text[160];
  // The copy into a string gives %s a terminated text; the temporary lives until snprintf has
  // returned.
  int used = std::snprintf(text, sizeof text, "%s (opcode %02Xh", std::string(platform::NvmeShapeOf(request.kind).name).c_str(),
                           static_cast<unsigned>(words.opcode));
  const auto append = [&](const char* format, std::uint32_t value) {
    // snprintf returns the length it wanted to write, not what fitted, so the text must stay
    // within the 160 bytes for the next offset and remaining size to hold. Enlarge the buffer when
    // adding words here.
    used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), format, static_cast<unsigned>(value));
  };
  if (words.nsid != 0) append(", nsid %08X", words.nsid);
  // Printed even when zero, unlike its neighbours, so each line shows at least the opcode and this
  // dword.
  append(", cdw10 %08X", words.cdw10);
  if (words.cdw11 != 0) append(", cdw11 %08X", words.cdw11);
  if (words.cdw12 != 0) append(", cdw12 %08X", words.cdw12);
  if (words.dataLength != 0) append(", %u bytes", words.dataLength);
  return std::string(text) + ")";
}

}  // namespace

std::string FormatAtaCommand(const std::string& id, const drives::AtaCommand& command, const drives::AtaReply& reply) {
  const platform::AtaTaskFile& r = command.registers;
  char registers[128];
  std::snprintf(registers, sizeof registers,
                "features=%02X count=%02X lba_low=%02X lba_mid=%02X lba_high=%02X device=%02X command=%02X", r.features,
                r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.command);
  const std::string name(platform::AtaRequestName(platform::ClassifyAtaCommand(r)));
  std::string line = "trace: " + id + " " + name + " " + registers;
  // Only an extended command carries a second set of register bytes, so other lines end at the
  // command byte.
  if (command.extended) {
    const platform::AtaHighBytes& h = command.high;
    char high[96];
    std::snprintf(high, sizeof high, " high: features=%02X count=%02X lba_low=%02X lba_mid=%02X lba_high=%02X",
                  h.features, h.count, h.lbaLow, h.lbaMid, h.lbaHigh);
    line += high;
  }
  // The drive set says why it did not send a command.
  if (!reply.refusal.empty()) return line + " -> failed (not sent: " + reply.refusal + ")";
  // Reached only without a refusal text, which would have replaced the error's own wording.
  return line + Outcome(reply.error, reply.registers.error);
}

std::string FormatNvmeCommand(const std::string& id, platform::NvmeAdminRequest request,
                              const platform::NvmeReply& reply) {
  std::string line = "trace: " + id + " admin " + NvmeCommandText(request);
  // Here the answer comes back in the completion's dword 0 rather than in a data buffer, so a
  // plain ok would hide it.
  if (reply.error == DeviceError::None && request.kind == platform::NvmeAdminKind::TemperatureThreshold) {
    char result[40];
    std::snprintf(result, sizeof result, " -> ok (dword 0 %08X)", static_cast<unsigned>(reply.result));
    return line + result;
  }
  if (reply.error == DeviceError::None) return line + " -> ok";
  // An abort is explained by the NVMe status, so it must be handled before Outcome, which would
  // print an ATA error register instead.
  if (reply.error == DeviceError::DriveAborted) {
    char status[40];
    std::snprintf(status, sizeof status, " -> failed (status %04X)", static_cast<unsigned>(reply.status));
    return line + status;
  }
  return line + Outcome(reply.error, 0);
}

drives::CommandObserver RequestTrace::AtaObserver() {
  // The lambda captures the stream, not this object, so an observer may outlive the RequestTrace
  // but not the stream.
  std::ostream& out = out_;
  return [&out](const std::string& id, const drives::AtaCommand& command, const drives::AtaReply& reply) {
    out << FormatAtaCommand(id, command, reply) << '\n';
    out.flush();
  };
}

drives::NvmeCommandObserver RequestTrace::NvmeObserver() {
  std::ostream& out = out_;
  return [&out](const std::string& id, platform::NvmeAdminRequest request, const platform::NvmeReply& reply) {
    out << FormatNvmeCommand(id, request, reply) << '\n';
    out.flush();
  };
}

void RequestTrace::Watch(drives::DriveSet& set) {
  // With tracing off the set's observers are left as they were.
  if (!enabled_) return;
  set.SetObserver(AtaObserver());
  set.SetNvmeObserver(NvmeObserver());
}

}  // namespace ovix::cli

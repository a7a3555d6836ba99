// Builds the ATA pass-through record for a command, with its data buffer, and reads the drive's
// registers and data back from the driver's reply, trusting them only from a whole record of a
// drive that finished.
#include "windows/AtaPassThroughRecords.h"

#include <cstring>

namespace ovix::platform::windows {
namespace {

void WriteTaskFile(std::uint8_t* file, std::uint8_t features, std::uint8_t count, std::uint8_t lbaLow,
                   std::uint8_t lbaMid, std::uint8_t lbaHigh) {
  file[kTaskFeaturesOrError] = features;
  file[kTaskCount] = count;
  file[kTaskLbaLow] = lbaLow;
  file[kTaskLbaMid] = lbaMid;
  file[kTaskLbaHigh] = lbaHigh;
}

std::uint16_t FlagsOf(const AtaCommand& command) {
  std::uint16_t flags = kAtaFlagDrdyRequired;
  if (MovesDataIn(command.protocol)) flags |= kAtaFlagDataIn;
  if (MovesDataOut(command.protocol)) flags |= kAtaFlagDataOut;
  if (UsesDma(command.protocol)) flags |= kAtaFlagUseDma;
  if (command.extended) flags |= kAtaFlag48BitCommand;
  return flags;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeAtaPassThrough(const AtaCommand& command) {
  const bool moves = MovesDataIn(command.protocol) || MovesDataOut(command.protocol);
  const std::size_t length = moves ? std::size_t{command.sectors} * kAtaSectorSize : 0;
  if (moves && length == 0) return std::nullopt;
  if (MovesDataOut(command.protocol) ? command.data.size() != length : !command.data.empty()) return std::nullopt;

  AtaPassThroughRecord record;
  std::memset(&record, 0, sizeof record);
  record.Length = sizeof record;
  record.AtaFlags = FlagsOf(command);
  record.DataTransferLength = static_cast<std::uint32_t>(length);
  record.TimeOutValue = moves ? kAtaPassThroughDataTimeoutSeconds : kAtaPassThroughTimeoutSeconds;
  // The data lies just behind the record; without data the offset points there too, where a
  // driver that checks it against the buffer finds it inside.
  record.DataBufferOffset = sizeof record;
  const AtaTaskFile& r = command.registers;
  WriteTaskFile(record.CurrentTaskFile, r.features, r.count, r.lbaLow, r.lbaMid, r.lbaHigh);
  record.CurrentTaskFile[kTaskDevice] = r.device;
  record.CurrentTaskFile[kTaskCommandOrStatus] = r.command;
  if (command.extended) {
    const AtaHighBytes& h = command.high;
    WriteTaskFile(record.PreviousTaskFile, h.features, h.count, h.lbaLow, h.lbaMid, h.lbaHigh);
  }
  std::vector<std::uint8_t> buffer(sizeof record + length, 0);
  std::memcpy(buffer.data(), &record, sizeof record);
  if (!command.data.empty()) std::memcpy(buffer.data() + sizeof record, command.data.data(), length);
  return buffer;
}

AtaPassThroughAnswer ReadAtaPassThroughReply(std::span<const std::uint8_t> reply, std::uint32_t bytesReturned,
                                             const AtaCommand& command) {
  // A buffered control copies back only the bytes the driver returned: fewer than the record, and
  // what lies in the buffer is not the drive's answer.
  if (reply.size() < sizeof(AtaPassThroughRecord) || bytesReturned < sizeof(AtaPassThroughRecord)) {
    return {DeviceError::IoDevice, {}, {}, {}};
  }
  AtaPassThroughRecord record;
  std::memcpy(&record, reply.data(), sizeof record);
  if (record.Length != sizeof record) return {DeviceError::IoDevice, {}, {}, {}};
  const std::uint8_t* file = record.CurrentTaskFile;
  const AtaRegisters registers{file[kTaskFeaturesOrError], file[kTaskCount],  file[kTaskLbaLow],
                               file[kTaskLbaMid],          file[kTaskLbaHigh], file[kTaskDevice],
                               file[kTaskCommandOrStatus]};
  // A drive that finished a command is ready and no longer busy. A record that still holds the
  // command byte where the status belongs fails this too (CHECK POWER MODE, 0xE5, has the busy bit),
  // and so does one a driver left zeroed: neither is read as an answer.
  if ((registers.status & kAtaStatusBusy) != 0 || (registers.status & kAtaStatusReady) == 0) {
    return {DeviceError::NotReady, {}, {}, {}};
  }
  if ((registers.status & kAtaStatusError) != 0) return {DeviceError::DriveAborted, registers, {}, {}};
  AtaPassThroughAnswer answer{DeviceError::None, registers, {}, {}};
  if (command.extended) {
    const std::uint8_t* previous = record.PreviousTaskFile;
    answer.high = AtaHighBytes{previous[kTaskFeaturesOrError], previous[kTaskCount], previous[kTaskLbaLow],
                               previous[kTaskLbaMid], previous[kTaskLbaHigh]};
  }
  if (MovesDataIn(command.protocol)) {
    // The data sits where the request put it; a reply that does not reach its end did not bring it.
    const std::size_t length = std::size_t{command.sectors} * kAtaSectorSize;
    const std::size_t offset = sizeof record;
    if (record.DataBufferOffset != offset || record.DataTransferLength < length || reply.size() < offset + length ||
        bytesReturned < offset + length) {
      return {DeviceError::IoDevice, {}, {}, {}};
    }
    answer.data.assign(reply.begin() + static_cast<std::ptrdiff_t>(offset),
                       reply.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  return answer;
}

}  // namespace ovix::platform::windows

// Builds the ATA pass-through record for a non-data command and reads the drive's registers back
// from the driver's reply, trusting them only from a whole record of a drive that finished.
#include "windows/AtaPassThroughRecords.h"

#include <cstring>

namespace ovix::platform::windows {

std::optional<std::vector<std::uint8_t>> EncodeAtaPassThrough(const AtaCommand& command) {
  if (command.extended || command.transfer != AtaTransfer::None || !command.wantsRegisters) return std::nullopt;
  AtaPassThroughRecord record;
  std::memset(&record, 0, sizeof record);
  record.Length = sizeof record;
  record.AtaFlags = kAtaFlagDrdyRequired;
  record.TimeOutValue = kAtaPassThroughTimeoutSeconds;
  // No data moves; the offset points just behind the record, where a driver that checks it
  // against the buffer finds it inside.
  record.DataBufferOffset = sizeof record;
  const AtaTaskFile& r = command.registers;
  record.CurrentTaskFile[kTaskFeaturesOrError] = r.features;
  record.CurrentTaskFile[kTaskCount] = r.count;
  record.CurrentTaskFile[kTaskLbaLow] = r.lbaLow;
  record.CurrentTaskFile[kTaskLbaMid] = r.lbaMid;
  record.CurrentTaskFile[kTaskLbaHigh] = r.lbaHigh;
  record.CurrentTaskFile[kTaskDevice] = r.device;
  record.CurrentTaskFile[kTaskCommandOrStatus] = r.command;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
  return std::vector<std::uint8_t>(bytes, bytes + sizeof record);
}

AtaPassThroughAnswer ReadAtaPassThroughReply(std::span<const std::uint8_t> reply, std::uint32_t bytesReturned) {
  // A buffered control copies back only the bytes the driver returned: fewer than the record, and
  // what lies in the buffer is not the drive's answer.
  if (reply.size() < sizeof(AtaPassThroughRecord) || bytesReturned < sizeof(AtaPassThroughRecord)) {
    return {DeviceError::IoDevice, {}};
  }
  AtaPassThroughRecord record;
  std::memcpy(&record, reply.data(), sizeof record);
  if (record.Length != sizeof record) return {DeviceError::IoDevice, {}};
  const std::uint8_t* file = record.CurrentTaskFile;
  const AtaRegisters registers{file[kTaskFeaturesOrError], file[kTaskCount],  file[kTaskLbaLow],
                               file[kTaskLbaMid],          file[kTaskLbaHigh], file[kTaskDevice],
                               file[kTaskCommandOrStatus]};
  // A drive that finished a command is ready and no longer busy. A record that still holds the
  // command byte where the status belongs fails this too (CHECK POWER MODE, 0xE5, has the busy bit),
  // and so does one a driver left zeroed: neither is read as an answer.
  if ((registers.status & kAtaStatusBusy) != 0 || (registers.status & kAtaStatusReady) == 0) {
    return {DeviceError::NotReady, {}};
  }
  if ((registers.status & kAtaStatusError) != 0) return {DeviceError::DriveAborted, registers};
  return {DeviceError::None, registers};
}

}  // namespace ovix::platform::windows

// Discovery and reads of ATA drives by id, each read one open of the drive.
#include "DriveReader.h"

#include "AtaCommands.h"
#include "AtaSectors.h"
#include "LogReader.h"

namespace ovix::drives {
namespace {

using platform::AtaSector;
using platform::DeviceError;

// A sector read that came back without its sector is a failure on the way.
std::optional<AtaSector> SectorOf(const AtaReply& reply, DeviceError& error) {
  // Overwritten on every call, with None on success too, so a caller that shares one variable
  // between steps sees only the latest step's result.
  error = reply.error;
  std::optional<AtaSector> sector = reply.Sector();
  if (error == DeviceError::None && !sector) error = DeviceError::IoDevice;
  // A sector that arrives together with an error is dropped.
  return error == DeviceError::None ? sector : std::nullopt;
}

bool LogsErrors(const AtaSector& data) {
  return (platform::FromSector<platform::SmartDataSector>(data).ErrorLogCapability & 0x01) != 0;
}

}  // namespace

std::vector<DriveEntry> DiscoverAtaDrives(DriveSet& set) {
  std::vector<DriveEntry> entries = set.ListAta();
  for (DriveEntry& entry : entries) {
    // Entries the listing has already identified are not opened here.
    if (entry.IdentityKnown) continue;
    OpenDrive drive(set, entry.Id);
    if (!drive.IsOpen()) {
      // A failure stays with its own entry and the loop goes on, so one bad drive does not hide
      // the others.
      entry.DiscoveryError = drive.Error();
      continue;
    }
    const AtaReply reply = drive.Execute(platform::IdentifyCommand());
    const std::optional<AtaSector> sector = reply.Sector();
    if (reply.error != DeviceError::None || !sector) {
      // A reply without an error but also without a sector is recorded as an I/O error, so
      // DiscoveryError is not left at None.
      entry.DiscoveryError = reply.error == DeviceError::None ? DeviceError::IoDevice : reply.error;
      continue;
    }
    const platform::IdentityTexts identity = platform::IdentityOf(*sector);
    entry.IdentityKnown = true;
    entry.Model = identity.model;
    entry.Serial = identity.serial;
    entry.Firmware = identity.firmware;
  }
  return entries;
}

PowerMode PowerModeOf(const AtaReply& reply) {
  // Tested before the general error case, which would otherwise turn a sleeping drive into
  // Unknown.
  if (reply.error == DeviceError::NotReady) return PowerMode::Sleep;
  if (reply.error != DeviceError::None) return PowerMode::Unknown;
  // The drive answers CHECK POWER MODE in the count register; no sector comes back.
  switch (reply.registers.count) {
    case platform::kPowerModeStandby:
    case platform::kPowerModeNvCacheSpunDown:
      return PowerMode::Standby;
    case platform::kPowerModeIdle: return PowerMode::Idle;
    case platform::kPowerModeActiveOrIdle:
    case platform::kPowerModeNvCacheSpunUp:
      return PowerMode::Active;
    default: return PowerMode::Unknown;
  }
}

AtaReading ReadAtaDrive(DriveSet& set, const DriveEntry& entry, PowerPolicy policy, std::span<const LogRequest> logs,
                        const FurtherReads& further) {
  AtaReading reading;
  reading.Id = entry.Id;
  reading.OsDevice = entry.OsDevice;
  reading.ReadAt = std::chrono::system_clock::now();
  // A disk the system has put to rest wakes when it is opened: asked of the system, not the disk.
  if (policy != PowerPolicy::Never && set.RuntimeSuspended(entry.Id)) {
    reading.Power = PowerMode::RuntimeSuspended;
    reading.Skipped = true;
    return reading;
  }
  OpenDrive drive(set, entry.Id);
  if (!drive.IsOpen()) {
    reading.Failure = FailureOf(AtaRequest::OpenDevice, drive.Error());
    return reading;
  }
  // Under Never the drive is not asked, and Power keeps its initial value.
  if (policy != PowerPolicy::Never) {
    // Has to come before the other commands, because reading SMART data can spin up a drive in
    // standby.
    reading.Power = PowerModeOf(drive.Execute(platform::CheckPowerModeCommand()));
    // A check that fails otherwise gives Unknown, which no policy leaves alone, so the read goes
    // on.
    if (LeavesAlone(policy, reading.Power)) {
      reading.Skipped = true;
      return reading;
    }
  }
  DeviceError error = DeviceError::None;
  const AtaReply identify = drive.Execute(platform::IdentifyCommand());
  const std::optional<AtaSector> identifySector = SectorOf(identify, error);
  if (!identifySector) {
    reading.Failure = FailureOf(AtaRequest::Identify, error, identify.registers.error);
    return reading;
  }
  const platform::IdentityTexts identity = platform::IdentityOf(*identifySector);
  // Compared before the identity is stored, so a different drive's serial appears only in the
  // failure. An entry that discovery could not identify has no serial to compare and accepts the
  // drive found.
  if (entry.IdentityKnown && identity.serial != entry.Serial) {
    reading.Failure = ReadFailure{AtaRequest::Identify, FailureKind::DriveChanged, DeviceError::None, 0, identity.serial, {}};
    return reading;
  }
  reading.Identify = identifySector;
  reading.Model = identity.model;
  reading.Serial = identity.serial;
  reading.Firmware = identity.firmware;

  AtaReply status = drive.Execute(platform::SmartStatusCommand());
  // A failed status does not end the read: if enabling or the second try fails too, StatusAnswer
  // stays unset and the data is still requested.
  if (status.error != DeviceError::None) {
    // SMART may be switched off: switch it on, as the component's enable sequence does, and ask again.
    const AtaReply enable = drive.Execute(platform::SmartEnableCommand());
    reading.SmartSwitchedOn = enable.error == DeviceError::None;
    if (reading.SmartSwitchedOn) status = drive.Execute(platform::SmartStatusCommand());
  }
  // The health verdict is in the returned registers, so these are kept whole instead of a sector.
  if (status.error == DeviceError::None) reading.StatusAnswer = status.registers;

  const AtaReply data = drive.Execute(platform::SmartReadDataCommand());
  reading.Data = SectorOf(data, error);
  // The data sector is required: without it the read ends here, with the identity and any status
  // answer already filled in. The error log test below relies on this when it dereferences Data.
  if (!reading.Data) {
    reading.Failure = FailureOf(AtaRequest::SmartReadData, error, data.registers.error);
    return reading;
  }
  // Thresholds and the error log are optional. When one fails its field stays empty, and the error
  // is left in the local variable without setting Failure.
  reading.Thresholds = SectorOf(drive.Execute(platform::SmartReadThresholdsCommand()), error);
  if (LogsErrors(*reading.Data)) {
    reading.ErrorLog = SectorOf(drive.Execute(platform::SmartReadLogCommand(platform::kSummaryErrorLogAddress)), error);
  }
  if (!logs.empty() || further) {
    LogReader reader(drive, *identifySector);
    for (const LogRequest& log : logs) reading.Logs.push_back(reader.Read(log.Address, log.FirstPage, log.Pages));
    // Runs last, so the callback sees the finished reading, including the logs requested above,
    // while the drive is still open.
    if (further) further(reader, drive, reading);
  }
  return reading;
}

}  // namespace ovix::drives

// The tool's drives: discovery in the run's drive set, the drive -d names, and reads with the
// warning and limit tests.
#include "ToolDrives.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "AtaCommands.h"
#include "DriveDiagnosis.h"
#include "DriveHealth.h"
#include "DriveSources.h"
#include "OvixSmartCore.h"
#include "UsbBridgeFacts.h"

namespace ovix::cli {

namespace {

constexpr std::size_t kNumberedDrives = 256;
constexpr std::string_view kSerialPrefix = "serial:";

// A device path as the system resolves it: links (/dev/disk/by-id/...) followed on POSIX
// systems; Windows paths compare without regard to case.
std::string Resolved(const std::string& path) {
#ifdef _WIN32
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower;
#else
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
#endif
}

}  // namespace

ToolDrives::ToolDrives(const Options& options, std::ostream* notes, RequestTrace* trace)
    : folder_(DriveFolderOf(options)), warningLimit_(options.WarningLimit), notes_(notes) {
  set_ = OpenDriveSet(folder_);
  if (trace != nullptr) trace->Watch(*set_);
  leftOut_ = DriveFilesLeftOut(folder_);
  policy_ = PolicyFor(options);
  Discover();
  ResolveRequest(options);
}

void ToolDrives::ResolveRequest(const Options& options) {
  requestedAta_ = options.Drive;
  requestedNvme_ = options.NvmeDrive;
  if (options.DriveName) ResolveDriveName(*options.DriveName);
}

ToolDrives::ToolDrives(std::shared_ptr<drives::DriveSet> set, std::string folder, std::optional<int> warningLimit,
                       std::ostream* notes)
    : set_(std::move(set)), folder_(std::move(folder)), warningLimit_(warningLimit), notes_(notes),
      leftOut_(DriveFilesLeftOut(folder_)) {
  Discover();
}

void ToolDrives::Discover() {
  ata_ = drives::DiscoverAtaDrives(*set_);
  // A disk that takes no SMART request (a USB disk, a virtual one) is no ATA drive to read; one
  // refused to us stays, so that the run can say why (AtaAccessDenied).
  // A disk behind a USB bridge stays whatever its bridge passes, so that list names the bridge and
  // a read says what it passes.
  std::erase_if(ata_, [this](const drives::DriveEntry& entry) {
    return entry.DiscoveryError != platform::DeviceError::None &&
           entry.DiscoveryError != platform::DeviceError::AccessDenied && !set_->Backend().Transport(entry.Id).usb;
  });
  // Drive numbers have always run from 0 to 255.
  if (ata_.size() > kNumberedDrives) ata_.resize(kNumberedDrives);
  nvme_ = nvme::DiscoverNvmeDrives(*set_);
  // NVMe profiles take no ATA drive number, so none of them is left out.
  leftOut_ = std::max(0, leftOut_ - static_cast<int>(nvme_.size()));
}

void ToolDrives::ResolveDriveName(const std::string& name) {
  if (name.starts_with(kSerialPrefix)) {
    const std::string serial = name.substr(kSerialPrefix.size());
    for (std::size_t i = 0; i < ata_.size(); ++i) {
      if (ata_[i].IdentityKnown && ata_[i].Serial == serial) {
        requestedAta_ = static_cast<int>(i);
        return;
      }
    }
    for (const nvme::NvmeDrive& drive : nvme_) {
      if (drive.Serial == serial) {
        requestedNvme_ = drive.Index;
        return;
      }
    }
    throw CliError(kExitNoDrive, "no drive has serial number \"" + serial + "\"");
  }
  const std::string wanted = Resolved(name);
  for (std::size_t i = 0; i < ata_.size(); ++i) {
    if (!ata_[i].OsDevice.empty() && Resolved(ata_[i].OsDevice) == wanted) {
      requestedAta_ = static_cast<int>(i);
      return;
    }
  }
  for (const nvme::NvmeDrive& drive : nvme_) {
    if (!drive.OsName.empty() && Resolved(drive.OsName) == wanted) {
      requestedNvme_ = drive.Index;
      return;
    }
  }
  // A device path the user names is opened as the field's tools do, once it proves to be a device.
  if (folder_.empty() && name.starts_with('/')) {
    const std::string refusal = set_->Backend().AdoptDevice(name);
    if (refusal.empty()) {
      Discover();
      for (std::size_t i = 0; i < ata_.size(); ++i) {
        if (Resolved(ata_[i].OsDevice) == wanted) {
          requestedAta_ = static_cast<int>(i);
          return;
        }
      }
    }
  }
  throw CliError(kExitNoDrive, name + " is none of the drives found" +
                                   (folder_.empty() ? std::string() : " in " + folder_) +
                                   " (ovixsmart list shows them)");
}

bool ToolDrives::AtaAccessDenied() {
  if (accessDenied_) return *accessDenied_;
  accessDenied_ = false;
  if (ata_.empty()) return false;
  const drives::DriveEntry& first = ata_.front();
  if (first.DiscoveryError == platform::DeviceError::AccessDenied) {
    accessDenied_ = true;
  } else if (first.DiscoveryError == platform::DeviceError::None && folder_.empty()) {
    // The system named the drive without a command: ask it the one command that does not wake it.
    drives::OpenDrive drive(*set_, first.Id);
    const platform::DeviceError error =
        drive.IsOpen() ? drive.Execute(platform::CheckPowerModeCommand()).error : drive.Error();
    accessDenied_ = error == platform::DeviceError::AccessDenied;
  }
  // Drives refused to us are no drives to read: as before, none is listed.
  if (*accessDenied_) ata_.clear();
  return *accessDenied_;
}

void ToolDrives::RequireDrives() {
  // Drives found are read, and a read refused to us says so itself: a command about one drive
  // sends nothing to another.
  if (DriveCount() > 0) return;
  if (!nvme_.empty()) {
    RequireAtaAccess();
    throw CliError(kExitNoDrive, "no ATA drive found" + (folder_.empty() ? std::string() : " in " + folder_) +
                                     "; only NVMe drives (" + nvme_.front().Name +
                                     (nvme_.size() > 1 ? " to " + nvme_.back().Name : std::string()) +
                                     "), which list, show, metrics, track, watch and selftest read");
  }
  throw CliError(kExitNoDrive, DescribeNoDrive());
}

std::string ToolDrives::DescribeNoDrive() { return DescribeNoDriveFound(folder_, AtaAccessDenied()); }

void ToolDrives::RequireAtaAccess() {
  if (!AtaAccessDenied()) return;
  // "no drive found: access denied; ..." names ATA drives only when NVMe drives were found.
  std::string text = DescribeNoDriveFound(folder_, true);
  if (!nvme_.empty()) text.insert(3, "ATA ");
  throw CliError(kExitNoDrive, text);
}

int ToolDrives::ChooseDrive(std::optional<int> requested) {
  RequireDrives();
  const int count = DriveCount();
  if (requested) {
    if (*requested >= count) {
      throw CliError(kExitNoDrive, "drive " + std::to_string(*requested) + " out of range: " +
                                       std::to_string(count) + (count == 1 ? " drive" : " drives") +
                                       " found (0.." + std::to_string(count - 1) + ")");
    }
    return *requested;
  }
  for (int number = 0; number < count; ++number) {
    if (!ata_[number].Model.empty()) return number;
  }
  throw CliError(kExitNoDrive, "no drive reports a model; choose one with -d");
}

AtaDriveRead ToolDrives::Read(int number, bool anyMode, std::span<const drives::LogRequest> logs,
                              const drives::FurtherReads& further) {
  AtaDriveRead read;
  read.Number = number;
  read.Reading = drives::ReadAtaDrive(*set_, Entry(number), anyMode ? drives::PowerPolicy::Never : policy_, logs, further);
  const drives::AtaReading& reading = read.Reading;
  if (reading.SmartSwitchedOn && notes_ != nullptr && switchedOn_.insert(reading.Id).second) {
    *notes_ << "ovixsmart: SMART was switched off on drive " << number << "; reading it switched SMART on\n";
  }
  if (!reading.Succeeded()) return read;

  const SmartRecords records = RecordsOf(reading);
  const TStringList& names = ovix::core::AttributeNameTable();
  const bool fullRange = ovix::core::FullRange(records.Data);
  Evaluation& tests = read.Tests.emplace();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const ovix::core::SlotTests slotTests =
        ovix::core::TestSlot(ovix::core::ValueInfo(records.Data, records.Limits, names, slot), fullRange, warningLimit_.value_or(0));
    // Without a limit of the user's no attribute is marked below it.
    tests.Slots[slot].BelowWarning = warningLimit_.has_value() && slotTests.BelowWarning;
    tests.Slots[slot].BelowLimit = slotTests.BelowThreshold;
  }
  return read;
}

AtaDriveRead ToolDrives::ReadOrFail(int number) {
  AtaDriveRead read = Read(number);
  if (read.Reading.Skipped) throw CliError(kExitNoDrive, DescribeSkip(number, read.Reading, policy_));
  if (!read.Tests) throw CliError(kExitNoDrive, DescribeReadFailure(read));
  return read;
}

std::optional<drives::ReadFailure> ToolDrives::StartSelfTest(int number, std::uint8_t subCommand) {
  const auto kindOf = [](platform::DeviceError error) {
    return error == platform::DeviceError::AccessDenied ? drives::FailureKind::AccessDenied : drives::FailureKind::Failed;
  };
  drives::OpenDrive drive(*set_, Entry(number).Id);
  if (!drive.IsOpen()) return drives::ReadFailure{drives::AtaRequest::OpenDevice, kindOf(drive.Error()), drive.Error(), 0, {}, {}};
  const drives::AtaReply reply = drive.Execute(platform::SmartExecuteOfflineCommand(subCommand));
  if (reply.error == platform::DeviceError::None) return std::nullopt;
  return drives::ReadFailure{drives::AtaRequest::SmartExecuteOffline, kindOf(reply.error), reply.error, reply.registers.error, {}, reply.refusal};
}

std::string ToolDrives::DescribeReadFailure(const AtaDriveRead& read) const {
  const drives::DriveEntry& entry = Entry(read.Number);
  if (std::optional<std::string> bridge = DescribeBridgeFailure(read.Number, entry, set_->Backend().Transport(entry.Id))) {
    return *bridge;
  }
  return DescribeUnreadableDrive(read.Number, read.Reading.Failure.value_or(drives::ReadFailure{}));
}

std::string SkipReason(const drives::AtaReading& reading, drives::PowerPolicy policy) {
  constexpr std::string_view kPolicyNames[] = {"never", "sleep", "standby", "idle"};
  const std::string mode(drives::PowerModeName(reading.Power));
  const std::string state = reading.Power == drives::PowerMode::Sleep              ? std::string("asleep")
                            : reading.Power == drives::PowerMode::RuntimeSuspended ? mode
                                                                                   : "in " + mode;
  return "it is " + state + ", which --power-mode " +
         std::string(kPolicyNames[static_cast<int>(policy)]) + " leaves alone";
}

std::string DescribeSkip(int number, const drives::AtaReading& reading, drives::PowerPolicy policy) {
  return "drive " + std::to_string(number) + " not read: " + SkipReason(reading, policy);
}

drives::PowerPolicy PolicyFor(const Options& options) {
  if (options.PowerPolicy) return *options.PowerPolicy;
  const bool scheduled = options.Command == "watch" || options.Command == "metrics" || options.Command == "record";
  return scheduled ? drives::PowerPolicy::Standby : drives::PowerPolicy::Never;
}

std::string ToolDrives::DescribeRefusal(int number, const drives::ReadFailure& failure, const std::string& what) const {
  return DescribeRefusedCommand(number, failure, what);
}

}  // namespace ovix::cli

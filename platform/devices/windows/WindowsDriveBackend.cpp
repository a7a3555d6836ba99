// Carries typed ATA commands and NVMe admin commands to the machine's disks through the real
// DeviceIoControl.
#include "windows/WindowsDriveBackend.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "windows/AtaPassThroughRecords.h"
#include "windows/SmartIoctlRecords.h"
#include "windows/WindowsNvmeDisks.h"

namespace ovix::platform::windows {
namespace {

constexpr char kSmartVsdPath[] = "\\\\.\\SMARTVSD";

// What a device was opened as, and so which commands it takes.
enum class OpenedAs : std::uint8_t {
  AtaDisk,
  NvmeController,  // opened through OpenNvme, for the admin commands
};

struct OpenedDisk {
  std::uintptr_t handle = 0;
  std::uint8_t driveNumber = 0;  // goes into every request record
  OpenedAs as = OpenedAs::AtaDisk;
  bool throughSmartvsd = false;  // the 9x family's driver, which takes the SMART controls only
};

class WindowsDriveBackend final : public DeviceBackend {
 public:
  explicit WindowsDriveBackend(KernelDeviceCalls calls) : calls_(std::move(calls)) {}

  ~WindowsDriveBackend() override {
    for (const auto& [id, disk] : disks_) calls_.Close(disk.handle);
  }

  // ATA drive N is the N-th disk that is not on the NVMe bus: an NVMe disk is offered as an NVMe
  // drive only (even where its driver would take SMART controls too), and one that comes first,
  // as a boot disk usually does, does not end the ATA drives behind it. On a machine without NVMe
  // disks, drive N is disk N. The 9x family has one device for all drives.
  DeviceOpenResult Open(std::size_t drive) override {
    // The request record has one byte for the drive number.
    if (drive > kLastPhysicalDrive) return {DeviceError::NotFound, 0};
    const bool legacy = calls_.LegacyFamily();
    std::size_t disk = drive;
    if (!legacy) {
      const std::optional<std::size_t> found = AtaDiskNumber(calls_, drive);
      if (!found) return {DeviceError::NotFound, 0};
      disk = *found;
    }
    const std::string path = legacy ? std::string(kSmartVsdPath) : PhysicalDrivePath(disk);
    std::uintptr_t handle = 0;
    if (const std::uint32_t error =
            calls_.Open(path, legacy ? DeviceAccess::SmartvsdDriver : DeviceAccess::SmartControls, handle);
        error != 0) {
      return {DeviceErrorOf(error), 0};
    }
    return Remember(OpenedDisk{handle, static_cast<std::uint8_t>(disk), OpenedAs::AtaDisk, legacy});
  }

  // The disks not on the NVMe bus, by the path that opens them.
  std::vector<AtaDriveEntry> ListAtaDrives() override {
    std::vector<AtaDriveEntry> entries;
    if (calls_.LegacyFamily()) return entries;
    for (const std::size_t disk : ListAtaDiskNumbers(calls_)) {
      const std::string path = PhysicalDrivePath(disk);
      entries.push_back(AtaDriveEntry{path, path, false, {}, {}, {}});
    }
    return entries;
  }

  // Only a disk the listing shows now is opened, by its own path.
  DeviceOpenResult OpenAta(const std::string& id) override {
    if (calls_.LegacyFamily()) return {DeviceError::NotFound, 0};
    for (const std::size_t disk : ListAtaDiskNumbers(calls_)) {
      if (PhysicalDrivePath(disk) != id) continue;
      std::uintptr_t handle = 0;
      if (const std::uint32_t error = calls_.Open(id, DeviceAccess::SmartControls, handle); error != 0) {
        return {DeviceErrorOf(error), 0};
      }
      return Remember(OpenedDisk{handle, static_cast<std::uint8_t>(disk), OpenedAs::AtaDisk});
    }
    return {DeviceError::NotFound, 0};
  }

  // A command goes as the SMART control that carries it; one those cannot carry through ATA
  // pass-through (NT family only); SMARTVSD refuses any other unsent.
  AtaReply Execute(std::uint64_t device, const AtaCommand& command) override {
    const std::optional<OpenedDisk> disk = Find(device);
    if (!disk || disk->as == OpenedAs::NvmeController) return Failed(DeviceError::InvalidParameter);
    const std::optional<SmartControl> control = EncodeSmartControl(command, disk->driveNumber);
    if (!control) {
      if (disk->throughSmartvsd) return Failed(DeviceError::InvalidFunction);
      return PassThrough(*disk, command);
    }
    std::vector<std::uint8_t> out(control->outLength, 0);
    std::uint32_t returned = 0;  // drivers differ in what they count; the records say what came back
    const std::uint32_t error = calls_.Control(disk->handle, control->controlCode, control->in.data(),
                                               static_cast<std::uint32_t>(control->in.size()), out.data(),
                                               static_cast<std::uint32_t>(out.size()), returned);
    // The header is read even after a failed call: some drivers fail the call and say in it that
    // the drive refused the command. The buffer started zeroed.
    SmartResult result = ReadSmartResult(command, out);
    if (result.driveRefused) return AtaReply{DeviceError::DriveAborted, result.registers, {}, {}, {}};
    if (error != 0) return Failed(DeviceErrorOf(error));
    AtaReply reply{DeviceError::None, result.registers, {}, {}, {}};
    if (result.sector) reply.SetSector(*result.sector);
    return reply;
  }

  // The SMART controls and ATA pass-through together carry every command; SMARTVSD, the SMART
  // controls alone.
  AtaCarriage Carriage(std::uint64_t device) override {
    const std::optional<OpenedDisk> disk = Find(device);
    return disk && disk->throughSmartvsd ? kCarriesSmartControlsOnly : kCarriesEverything;
  }

  // The NVMe disks in disk-number order; their numbers are kept for OpenNvme.
  std::vector<NvmeControllerInfo> ListNvmeControllers() override {
    if (calls_.LegacyFamily()) return {};
    const std::vector<NvmeDisk> disks = FindNvmeDisks(calls_);
    std::vector<NvmeControllerInfo> controllers;
    std::vector<std::size_t> numbers;
    for (const NvmeDisk& disk : disks) {
      controllers.push_back({PhysicalDrivePath(disk.physicalDrive), disk.description.model, disk.description.serial,
                             disk.description.firmware});
      numbers.push_back(disk.physicalDrive);
    }
    std::lock_guard lock(mutex_);
    nvmeDrives_ = std::move(numbers);
    return controllers;
  }

  // The query needs no access rights of the handle; the driver decides whether the caller may ask.
  DeviceOpenResult OpenNvme(std::size_t controller) override {
    std::optional<std::vector<std::size_t>> numbers = NvmeDriveNumbers();
    if (!numbers) {
      ListNvmeControllers();
      numbers = NvmeDriveNumbers();
    }
    if (!numbers || controller >= numbers->size()) return {DeviceError::NotFound, 0};
    const std::size_t drive = (*numbers)[controller];
    std::uintptr_t handle = 0;
    if (const std::uint32_t error = calls_.Open(PhysicalDrivePath(drive), DeviceAccess::QueryOnly, handle);
        error != 0) {
      return {DeviceErrorOf(error), 0};
    }
    return Remember(OpenedDisk{handle, static_cast<std::uint8_t>(drive), OpenedAs::NvmeController});
  }

  NvmeReply ExecuteNvme(std::uint64_t device, NvmeAdminRequest request) override {
    const std::optional<OpenedDisk> disk = Find(device);
    if (!disk || disk->as != OpenedAs::NvmeController) return NvmeReply{DeviceError::InvalidParameter, 0, {}};
    return SendNvmeQuery(calls_, disk->handle, request);
  }

  void Close(std::uint64_t device) override {
    std::uintptr_t handle = 0;
    {
      std::lock_guard lock(mutex_);
      const auto found = disks_.find(device);
      if (found == disks_.end()) return;
      handle = found->second.handle;
      disks_.erase(found);
    }
    calls_.Close(handle);
  }

 private:
  static AtaReply Failed(DeviceError error) { return AtaReply{error, {}, {}, {}, {}}; }

  // The pass-through record and its data go in and come back over the same length. A failed call
  // is an error of its own (a driver without pass-through, a handle without the rights), never a
  // reply.
  AtaReply PassThrough(const OpenedDisk& disk, const AtaCommand& command) {
    const std::optional<std::vector<std::uint8_t>> record = EncodeAtaPassThrough(command);
    if (!record) return Failed(DeviceError::InvalidFunction);
    std::vector<std::uint8_t> out(record->size(), 0);
    std::uint32_t returned = 0;
    const std::uint32_t error =
        calls_.Control(disk.handle, kIoctlAtaPassThrough, record->data(), static_cast<std::uint32_t>(record->size()),
                       out.data(), static_cast<std::uint32_t>(out.size()), returned);
    if (error != 0) return Failed(DeviceErrorOf(error));
    AtaPassThroughAnswer answer = ReadAtaPassThroughReply(out, returned, command);
    return AtaReply{answer.error, answer.registers, std::move(answer.data), answer.high, {}};
  }

  // The lock covers the map only, never a call into the system: a request may take as long as a
  // sleeping disk needs to spin up.
  DeviceOpenResult Remember(const OpenedDisk& disk) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++lastId_;
    disks_.emplace(id, disk);
    return {DeviceError::None, id};
  }

  std::optional<std::vector<std::size_t>> NvmeDriveNumbers() {
    std::lock_guard lock(mutex_);
    return nvmeDrives_;
  }

  std::optional<OpenedDisk> Find(std::uint64_t device) {
    std::lock_guard lock(mutex_);
    const auto found = disks_.find(device);
    if (found == disks_.end()) return std::nullopt;
    return found->second;
  }

  KernelDeviceCalls calls_;
  std::mutex mutex_;
  std::unordered_map<std::uint64_t, OpenedDisk> disks_;
  std::uint64_t lastId_ = 0;
  std::optional<std::vector<std::size_t>> nvmeDrives_;  // disk numbers of the last NVMe listing
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeWindowsDriveBackend(KernelDeviceCalls calls) {
  return std::make_unique<WindowsDriveBackend>(std::move(calls));
}

}  // namespace ovix::platform::windows

namespace ovix::platform {

std::unique_ptr<DeviceBackend> MakeSystemDriveBackend() {
  return windows::MakeWindowsDriveBackend(windows::RealKernelDeviceCalls());
}

}  // namespace ovix::platform

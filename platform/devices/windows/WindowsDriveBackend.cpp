// Carries typed ATA commands to the machine's disks through the real DeviceIoControl.
#include "windows/WindowsDriveBackend.h"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "windows/SmartIoctlRecords.h"

namespace ovix::platform::windows {
namespace {

constexpr char kPhysicalDrivePrefix[] = "\\\\.\\PhysicalDrive";
constexpr char kSmartVsdPath[] = "\\\\.\\SMARTVSD";

struct OpenedDisk {
  std::uintptr_t handle = 0;
  std::uint8_t driveNumber = 0;  // goes into every request record
};

class WindowsDriveBackend final : public DeviceBackend {
 public:
  explicit WindowsDriveBackend(KernelDeviceCalls calls) : calls_(std::move(calls)) {}

  ~WindowsDriveBackend() override {
    for (const auto& [id, disk] : disks_) calls_.Close(disk.handle);
  }

  DeviceOpenResult Open(std::size_t drive) override {
    // The request record has one byte for the drive number.
    if (drive > 0xFF) return {DeviceError::NotFound, 0};
    const bool legacy = calls_.LegacyFamily();
    const std::string path = legacy ? std::string(kSmartVsdPath) : kPhysicalDrivePrefix + std::to_string(drive);
    std::uintptr_t handle = 0;
    if (const std::uint32_t error = calls_.Open(path, legacy, handle); error != 0) {
      return {DeviceErrorOf(error), 0};
    }
    std::lock_guard lock(mutex_);
    const std::uint64_t id = ++lastId_;
    disks_.emplace(id, OpenedDisk{handle, static_cast<std::uint8_t>(drive)});
    return {DeviceError::None, id};
  }

  AtaReply Execute(std::uint64_t device, const AtaCommand& command) override {
    const std::optional<OpenedDisk> disk = Find(device);
    if (!disk) return AtaReply{DeviceError::InvalidParameter, {}, {}};
    const std::optional<SmartControl> control = EncodeSmartControl(command, disk->driveNumber);
    // Only the commands the channel sends reach the disk; it would abort any other.
    if (!control) return AtaReply{DeviceError::DriveAborted, AtaRegisters{kAtaErrorAbort}, {}};
    std::vector<std::uint8_t> out(control->outLength, 0);
    std::uint32_t returned = 0;  // drivers differ in what they count; the records say what came back
    const std::uint32_t error = calls_.Control(disk->handle, control->controlCode, control->in.data(),
                                               static_cast<std::uint32_t>(control->in.size()), out.data(),
                                               static_cast<std::uint32_t>(out.size()), returned);
    // The header is read even after a failed call: some drivers fail the call and say in it that
    // the drive refused the command. The buffer started zeroed.
    SmartResult result = ReadSmartResult(command, out);
    if (result.driveRefused) return AtaReply{DeviceError::DriveAborted, result.registers, {}};
    if (error != 0) return AtaReply{DeviceErrorOf(error), {}, {}};
    return AtaReply{DeviceError::None, result.registers, std::move(result.sector)};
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
  // The lock covers the map only, never a call into the system: a request may take as long as a
  // sleeping disk needs to spin up.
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

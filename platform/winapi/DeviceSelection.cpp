// Which backend the device paths reach: the machine's drives or a simulated drive set.
#include <memory>
#include <mutex>

#include "DeviceSelection.h"
#include "OvixPlatform.h"

namespace ovix::platform {
namespace {

std::mutex& SelectionMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<DeviceBackend>& SelectedBackend() {
  static std::shared_ptr<DeviceBackend> backend;
  return backend;
}

}  // namespace

std::shared_ptr<DeviceBackend> ActiveDeviceBackend() {
  std::lock_guard lock(SelectionMutex());
  auto& backend = SelectedBackend();
  // Made on first use, so a host that only ever simulates never touches the machine's disks.
  if (!backend) backend = MakeSystemDriveBackend();
  return backend;
}

void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend) {
  std::lock_guard lock(SelectionMutex());
  SelectedBackend() = std::move(backend);
}

std::string DeviceName(int drive) {
  if (drive < 0) return {};
  return ActiveDeviceBackend()->DeviceName(static_cast<std::size_t>(drive));
}

void UseSystemDrives() { InstallDeviceBackend(MakeSystemDriveBackend()); }

void UseSimulatedDrives(const std::string& directory) {
  // Everything is read before the switch, so a bad file leaves the previous set in place.
  InstallDeviceBackend(MakeSimulatedDriveBackend(directory));
}

}  // namespace ovix::platform

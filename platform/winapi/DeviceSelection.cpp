// Which drive set the device paths reach: the machine's drives or a simulated drive set.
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

std::shared_ptr<drives::DriveSet>& SelectedSet() {
  static std::shared_ptr<drives::DriveSet> set;
  return set;
}

}  // namespace

std::shared_ptr<drives::DriveSet> ActiveDriveSet() {
  std::lock_guard lock(SelectionMutex());
  auto& set = SelectedSet();
  // Made on first use, so a host that only ever simulates never touches the machine's disks.
  if (!set) set = drives::DriveSet::System();
  return set;
}

void InstallDriveSet(std::shared_ptr<drives::DriveSet> set) {
  std::lock_guard lock(SelectionMutex());
  SelectedSet() = std::move(set);
}

void InstallDeviceBackend(std::shared_ptr<DeviceBackend> backend) {
  InstallDriveSet(std::make_shared<drives::DriveSet>(std::move(backend)));
}

std::string DeviceName(int drive) {
  if (drive < 0) return {};
  return ActiveDriveSet()->DeviceName(static_cast<std::size_t>(drive));
}

void UseSystemDrives() { InstallDriveSet(drives::DriveSet::System()); }

void UseDriveSet(std::shared_ptr<drives::DriveSet> set) { InstallDriveSet(std::move(set)); }

void UseSimulatedDrives(const std::string& directory) {
  // Everything is read before the switch, so a bad file leaves the previous set in place.
  InstallDriveSet(drives::DriveSet::Simulated(directory));
}

}  // namespace ovix::platform

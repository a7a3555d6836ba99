// Where drive sets come from: the machine's drives and folders of simulated drives.
#include "DriveSet.h"

namespace ovix::drives {

std::shared_ptr<DriveSet> DriveSet::System() {
  return std::make_shared<DriveSet>(std::shared_ptr<platform::DeviceBackend>(platform::MakeSystemDriveBackend()));
}

std::shared_ptr<DriveSet> DriveSet::Simulated(const std::string& folder) {
  return std::make_shared<DriveSet>(
      std::shared_ptr<platform::DeviceBackend>(platform::MakeSimulatedDriveBackend(folder)), folder);
}

}  // namespace ovix::drives

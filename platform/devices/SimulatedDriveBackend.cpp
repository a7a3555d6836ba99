// The simulated drive set: drive N is the N-th drive file of the folder.
#include <memory>
#include <mutex>
#include <vector>

#include "DeviceBackend.h"
#include "DriveFolder.h"
#include "SimulatedDrive.h"

namespace ovix::platform {
namespace {

class SimulatedDriveBackend final : public DeviceBackend {
 public:
  explicit SimulatedDriveBackend(const std::vector<DriveImage>& images) : drives_(images.begin(), images.end()) {}

  // A drive's device is its number: a drive keeps its state across opens, as a real one does.
  DeviceOpenResult Open(std::size_t drive) override {
    std::lock_guard lock(mutex_);
    if (drive >= drives_.size()) return {DeviceError::NotFound, 0};
    if (drives_[drive].OpenFails()) return {DeviceError::NotReady, 0};
    return {DeviceError::None, drive};
  }

  AtaReply Execute(std::uint64_t device, const AtaCommand& command) override {
    std::lock_guard lock(mutex_);
    if (device >= drives_.size()) return AtaReply{DeviceError::InvalidParameter, {}, {}};
    return drives_[device].Serve(command);
  }

  void Close(std::uint64_t) override {}

 private:
  std::mutex mutex_;
  std::vector<SimulatedDrive> drives_;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeSimulatedDriveBackend(const std::string& directory) {
  return std::make_unique<SimulatedDriveBackend>(LoadDriveFolder(directory));
}

}  // namespace ovix::platform

// The simulated drive set: drive N is the N-th ATA drive file of the folder, NVMe controller N the
// N-th NVMe profile.
#include <memory>
#include <mutex>
#include <vector>

#include "AtaSectors.h"
#include "DeviceBackend.h"
#include "DriveFolder.h"
#include "SimulatedDrive.h"
#include "SimulatedNvme.h"

namespace ovix::platform {
namespace {

// Devices of NVMe controllers are numbered from here, so that one Close serves both kinds.
constexpr std::uint64_t kFirstNvmeDevice = std::uint64_t{1} << 32;

class SimulatedDriveBackend final : public DeviceBackend {
 public:
  explicit SimulatedDriveBackend(const DriveFolderContents& drives)
      : drives_(drives.ata.begin(), drives.ata.end()),
        controllers_(drives.nvme.begin(), drives.nvme.end()) {
    for (std::size_t i = 0; i < drives.ata.size(); ++i) {
      const IdentityTexts identity = IdentityOf(drives.ata[i].identify);
      listing_.push_back(AtaDriveEntry{drives.ataNames.at(i), {}, true, identity.model, identity.serial,
                                       identity.firmware});
    }
  }

  // A drive's device is its number: a drive keeps its state across opens, as a real one does.
  DeviceOpenResult Open(std::size_t drive) override {
    std::lock_guard lock(mutex_);
    if (drive >= drives_.size()) return {DeviceError::NotFound, 0};
    if (drives_[drive].OpenFails()) return {DeviceError::NotReady, 0};
    return {DeviceError::None, drive};
  }

  // The folder was read once: the listing is the files it held then, and a drive's file name is its id.
  std::vector<AtaDriveEntry> ListAtaDrives() override { return listing_; }

  DeviceOpenResult OpenAta(const std::string& id) override {
    for (std::size_t drive = 0; drive < listing_.size(); ++drive) {
      if (listing_[drive].id == id) return Open(drive);
    }
    return {DeviceError::NotFound, 0};
  }

  AtaReply Execute(std::uint64_t device, const AtaCommand& command) override {
    std::lock_guard lock(mutex_);
    if (device >= drives_.size()) return AtaReply{DeviceError::InvalidParameter, {}, {}, {}, {}};
    return drives_[device].Serve(command);
  }

  void Close(std::uint64_t device) override {
    std::lock_guard lock(mutex_);
    if (device < drives_.size()) drives_[device].Closed();
  }

  std::vector<NvmeControllerInfo> ListNvmeControllers() override {
    std::lock_guard lock(mutex_);
    std::vector<NvmeControllerInfo> list;
    for (const SimulatedNvme& controller : controllers_) list.push_back(controller.Info());
    return list;
  }

  DeviceOpenResult OpenNvme(std::size_t controller) override {
    std::lock_guard lock(mutex_);
    if (controller >= controllers_.size()) return {DeviceError::NotFound, 0};
    if (controllers_[controller].OpenFails()) return {DeviceError::NotReady, 0};
    return {DeviceError::None, kFirstNvmeDevice + controller};
  }

  NvmeReply ExecuteNvme(std::uint64_t device, NvmeAdminRequest request) override {
    std::lock_guard lock(mutex_);
    if (device < kFirstNvmeDevice || device - kFirstNvmeDevice >= controllers_.size()) {
      return NvmeReply{DeviceError::InvalidParameter, 0, {}};
    }
    return controllers_[device - kFirstNvmeDevice].Serve(request);
  }

 private:
  std::mutex mutex_;
  std::vector<SimulatedDrive> drives_;
  std::vector<AtaDriveEntry> listing_;
  std::vector<SimulatedNvme> controllers_;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeSimulatedDriveBackend(const std::string& directory) {
  return std::make_unique<SimulatedDriveBackend>(LoadDriveFolder(directory));
}

}  // namespace ovix::platform

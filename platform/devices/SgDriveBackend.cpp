// Carries out ATA commands on the machine's ATA disks through SG_IO.
#include "SgDriveBackend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "AtaSectors.h"
#include "SgBridgeCommands.h"
#include "SysfsDiskList.h"
#include "SysfsNvmeList.h"
#include "SysfsUsbBridge.h"
#include "UsbBridgeType.h"

namespace ovix::platform {
namespace {

// An open disk, and the way its commands go: SAT as the settings say for a disk of the system's
// ATA layer, or its bridge's type for a USB disk. Closed when the last request still using it is
// done, so that closing a device never pulls the file from under a request on another thread.
class DiskFile {
 public:
  DiskFile(int fd, std::optional<BridgeType> bridge) : fd_(fd), bridge_(std::move(bridge)) {}
  ~DiskFile() { ::close(fd_); }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  int Fd() const { return fd_; }
  const std::optional<BridgeType>& Bridge() const { return bridge_; }

 private:
  int fd_;
  std::optional<BridgeType> bridge_;
};

AtaReply Failed(DeviceError error) {
  AtaReply reply;
  reply.error = error;
  return reply;
}

// The kernel name behind a device path of ours ("/dev/sdb" -> "sdb").
std::string KernelName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What is known of one USB disk's bridge in this process.
struct BridgeRoute {
  UsbBridgeLookup lookup;
  std::optional<BridgeType> type;  // absent until decided or probed
  std::string origin;
};

class SgDriveBackend final : public DeviceBackend {
 public:
  explicit SgDriveBackend(SgDriveSettings settings) : settings_(std::move(settings)) {}

  // Read-only and non-blocking: a disk opened for writing spins up when it is closed, and SG_IO
  // needs no more than read access once CAP_SYS_RAWIO is held.
  DeviceOpenResult Open(std::size_t drive) override {
    const std::vector<std::string> disks = Disks();
    if (drive >= disks.size()) return {DeviceError::NotFound, 0};
    return OpenDisk(disks[drive]);
  }

  std::vector<AtaDriveEntry> ListAtaDrives() override {
    std::vector<AtaDriveEntry> entries;
    for (const std::string& device : Disks()) {
      AtaDriveEntry entry{device, device, false, {}, {}, {}};
      // What the kernel read from the disk at probe time names it without waking it.
      const std::string disk = KernelName(device);
      if (const std::optional<AtaSector> identify = ReadKernelIdentify(settings_.sysfsRoot, disk)) {
        const IdentityTexts identity = IdentityOf(*identify);
        entry = AtaDriveEntry{device, device, true, identity.model, identity.serial, identity.firmware};
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  // Read from sysfs alone: the disk is neither opened nor asked.
  bool RuntimeSuspended(const std::string& id) override {
    for (const std::string& device : Disks()) {
      if (device == id) return IsRuntimeSuspended(settings_.sysfsRoot, KernelName(device));
    }
    return false;
  }

  // Only a disk the listing shows now, or one the user named, is opened: an id is never a path of
  // a program's choosing.
  DeviceOpenResult OpenAta(const std::string& id) override {
    for (const std::string& device : Disks()) {
      if (device == id) return OpenDisk(id);
    }
    return {DeviceError::NotFound, 0};
  }

  DriveTransport Transport(const std::string& id) override {
    DriveTransport transport;
    std::lock_guard lock(routeMutex_);
    const BridgeRoute* route = RouteOf(KernelName(id), false);
    if (route == nullptr) return transport;
    transport.usb = true;
    transport.ids = route->lookup.ids;
    transport.idsProblem = route->lookup.problem;
    if (route->type) transport.type = BridgeTypeName(*route->type);
    transport.typeOrigin = route->origin;
    return transport;
  }

  void SetBridgeTypePolicy(BridgeTypePolicy policy) override {
    std::lock_guard lock(routeMutex_);
    bridgePolicy_ = std::move(policy);
  }

  std::string AdoptDevice(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return path + " cannot be opened: " + std::strerror(errno);
    if (!S_ISBLK(info.st_mode) && !S_ISCHR(info.st_mode)) return path + " is no disk device";
    std::error_code error;
    const std::string canonical = std::filesystem::canonical(path, error).string();
    std::lock_guard lock(routeMutex_);
    const std::string adopted = error ? path : canonical;
    if (std::find(adopted_.begin(), adopted_.end(), adopted) == adopted_.end()) adopted_.push_back(adopted);
    return {};
  }

  // Only the lookup holds the lock: an SG_IO call may take a minute on a disk that spins up, and
  // requests to other disks must not wait for it.
  AtaReply Execute(std::uint64_t device, const AtaCommand& command) override {
    const std::shared_ptr<DiskFile> disk = Find(device);
    if (!disk) return Failed(DeviceError::InvalidParameter);
    if (disk->Bridge()) return ExecuteThroughBridge(settings_.sgIo, disk->Fd(), command, *disk->Bridge());
    return ExecuteThroughSat(settings_.sgIo, disk->Fd(), command, settings_.passThrough);
  }

  // PASS-THROUGH (16) carries every command; (12) the 28-bit ones; a bridge what its type does.
  AtaCarriage Carriage(std::uint64_t device) override {
    const std::shared_ptr<DiskFile> disk = Find(device);
    if (disk && disk->Bridge()) return CarriageOf(*disk->Bridge());
    return settings_.passThrough == PassThroughSize::Sixteen ? kCarriesEverything : kCarries28BitOnly;
  }

  // Named by their device, as the ATA disks are.
  std::vector<NvmeControllerInfo> ListNvmeControllers() override {
    std::vector<NvmeControllerInfo> controllers = ListNvmeControllersInSysfs(settings_.sysfsRoot);
    for (NvmeControllerInfo& controller : controllers) controller.osName = settings_.devRoot + "/" + controller.osName;
    return controllers;
  }

  // Read-only: the admin commands of a health read need no write access; the health log needs
  // CAP_SYS_ADMIN, without which the ioctl fails with EACCES.
  DeviceOpenResult OpenNvme(std::size_t controller) override {
    const std::vector<NvmeControllerInfo> controllers = ListNvmeControllersInSysfs(settings_.sysfsRoot);
    if (controller >= controllers.size()) return {DeviceError::NotFound, 0};
    return OpenPath(settings_.devRoot + "/" + controllers[controller].osName, O_RDONLY | O_CLOEXEC, std::nullopt);
  }

  NvmeReply ExecuteNvme(std::uint64_t device, NvmeAdminRequest request) override {
    const std::shared_ptr<DiskFile> file = Find(device);
    if (!file || !settings_.nvmeAdmin) return NvmeReply{DeviceError::InvalidParameter, 0, {}};
    std::vector<std::uint8_t> page(NvmeTransferLength(request), 0);
    LinuxNvmeAdminCommand command = BuildNvmeAdminCommand(request, page.data());
    const int outcome = settings_.nvmeAdmin(file->Fd(), command);
    if (outcome < 0) return NvmeReply{ErrorFromErrno(-outcome), 0, {}};
    if (outcome > 0) return NvmeReply{DeviceError::DriveAborted, static_cast<std::uint16_t>(outcome), {}};
    return NvmeReply{DeviceError::None, 0, std::move(page), command.result};
  }

  void Close(std::uint64_t device) override {
    std::shared_ptr<DiskFile> disk;
    std::lock_guard lock(mutex_);
    const auto found = disks_.find(device);
    if (found == disks_.end()) return;
    disk = std::move(found->second);
    disks_.erase(found);
  }

 private:
  // The listed disks' device paths: the system's ATA disks (and its USB disks once a bridge policy
  // is set, so that hosts that set none see the drives they always saw), then the devices the
  // user named.
  std::vector<std::string> Disks() {
    bool withUsb = false;
    std::vector<std::string> adopted;
    {
      std::lock_guard lock(routeMutex_);
      withUsb = bridgePolicy_.has_value();
      adopted = adopted_;
    }
    std::vector<std::string> devices;
    for (const std::string& disk : ListAtaDisks(settings_.sysfsRoot, withUsb)) {
      devices.push_back(settings_.devRoot + "/" + disk);
    }
    for (const std::string& path : adopted) {
      if (std::find(devices.begin(), devices.end(), path) == devices.end()) devices.push_back(path);
    }
    return devices;
  }

  // The route of a USB disk (nothing for any other), decided by the policy where it can be without
  // a command. Called with routeMutex_ held.
  BridgeRoute* RouteOf(const std::string& disk, bool decide) {
    if (!bridgePolicy_) return nullptr;
    auto found = routes_.find(disk);
    if (found == routes_.end()) {
      BridgeRoute route;
      route.lookup = FindUsbBridge(settings_.sysfsRoot, disk);
      if (!route.lookup.usb && route.lookup.problem.empty()) return nullptr;
      found = routes_.emplace(disk, std::move(route)).first;
    }
    BridgeRoute& route = found->second;
    if (decide && !route.type) {
      if (!route.lookup.ids) {
        route.type = NoBridgeType();
      } else if (bridgePolicy_->decide) {
        const BridgeTypeDecision decision = bridgePolicy_->decide(*route.lookup.ids);
        const BridgeTypeParse parsed = ParseBridgeType(decision.type);
        if (!decision.type.empty()) {
          route.type = parsed.type.value_or(NoBridgeType());
          route.origin = decision.origin;
        }
      }
    }
    return &route;
  }

  DeviceOpenResult OpenDisk(const std::string& path) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    std::optional<BridgeType> bridge;
    std::optional<UsbBridgeIds> probeIds;
    {
      std::lock_guard lock(routeMutex_);
      if (BridgeRoute* route = RouteOf(KernelName(path), true)) {
        bridge = route->type;
        if (!bridge) probeIds = route->lookup.ids;
      }
    }
    if (!bridge && !probeIds) return OpenPath(path, flags, std::nullopt);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return {ErrorFromErrno(errno), 0};
    if (probeIds) bridge = Probe(KernelName(path), fd, *probeIds);
    if (bridge->family == BridgeFamily::Jmicron && !bridge->jmicronPort) {
      // Asked once per disk: the answer holds while the disk stays where it is.
      bridge->jmicronPort = AskJmicronPort(settings_.sgIo, fd, *bridge);
      std::lock_guard lock(routeMutex_);
      if (bridge->jmicronPort) routes_[KernelName(path)].type = bridge;
    }
    return Remember(std::make_shared<DiskFile>(fd, bridge));
  }

  // Asks an unknown bridge which ATA PASS-THROUGH it takes; a settled answer is kept (and told to
  // the policy, which remembers it), an unsettled one leaves the disk unread this time.
  BridgeType Probe(const std::string& disk, int fd, const UsbBridgeIds& ids) {
    const std::optional<std::string> found = ProbeBridge(settings_.sgIo, fd);
    const BridgeType type = found ? *ParseBridgeType(*found).type : NoBridgeType();
    if (!found) return type;
    BridgeTypePolicy policy;
    {
      std::lock_guard lock(routeMutex_);
      BridgeRoute& route = routes_[disk];
      route.type = type;
      route.origin = "probe";
      if (bridgePolicy_) policy = *bridgePolicy_;
    }
    if (policy.probed) policy.probed(ids, *found);
    return type;
  }

  DeviceOpenResult OpenPath(const std::string& path, int flags, std::optional<BridgeType> bridge) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return {ErrorFromErrno(errno), 0};
    return Remember(std::make_shared<DiskFile>(fd, std::move(bridge)));
  }

  DeviceOpenResult Remember(std::shared_ptr<DiskFile> file) {
    std::lock_guard lock(mutex_);
    const std::uint64_t id = nextDevice_++;
    disks_.emplace(id, std::move(file));
    return {DeviceError::None, id};
  }

  std::shared_ptr<DiskFile> Find(std::uint64_t device) {
    std::lock_guard lock(mutex_);
    const auto found = disks_.find(device);
    return found == disks_.end() ? nullptr : found->second;
  }

  SgDriveSettings settings_;
  std::mutex mutex_;  // guards disks_ and nextDevice_ only
  std::map<std::uint64_t, std::shared_ptr<DiskFile>> disks_;
  std::uint64_t nextDevice_ = 1;
  std::mutex routeMutex_;  // guards the three members below
  std::optional<BridgeTypePolicy> bridgePolicy_;
  std::map<std::string, BridgeRoute> routes_;  // by kernel name
  std::vector<std::string> adopted_;           // device paths the user named
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeSgDriveBackend(SgDriveSettings settings) {
  return std::make_unique<SgDriveBackend>(std::move(settings));
}

}  // namespace ovix::platform

// Carries out ATA commands on the machine's ATA disks through SG_IO.
#include "SgDriveBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>

#include "AtaSectors.h"
#include "SgAtaCommand.h"
#include "SgCompletion.h"
#include "SysfsDiskList.h"
#include "SysfsNvmeList.h"

namespace ovix::platform {
namespace {

constexpr std::size_t kSenseCapacity = 64;

// An open disk; closed when the last request still using it is done, so that closing a device
// never pulls the file from under a request in flight on another thread.
class DiskFile {
 public:
  explicit DiskFile(int fd) : fd_(fd) {}
  ~DiskFile() { ::close(fd_); }
  DiskFile(const DiskFile&) = delete;
  DiskFile& operator=(const DiskFile&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

AtaReply Failed(DeviceError error) {
  AtaReply reply;
  reply.error = error;
  return reply;
}

class SgDriveBackend final : public DeviceBackend {
 public:
  explicit SgDriveBackend(SgDriveSettings settings) : settings_(std::move(settings)) {}

  // Read-only and non-blocking: a disk opened for writing spins up when it is closed, and SG_IO
  // needs no more than read access once CAP_SYS_RAWIO is held.
  DeviceOpenResult Open(std::size_t drive) override {
    const std::vector<std::string> disks = ListAtaDisks(settings_.sysfsRoot);
    if (drive >= disks.size()) return {DeviceError::NotFound, 0};
    return OpenDisk(settings_.devRoot + "/" + disks[drive]);
  }

  std::vector<AtaDriveEntry> ListAtaDrives() override {
    std::vector<AtaDriveEntry> entries;
    for (const std::string& disk : ListAtaDisks(settings_.sysfsRoot)) {
      const std::string device = settings_.devRoot + "/" + disk;
      AtaDriveEntry entry{device, device, false, {}, {}, {}};
      // What the kernel read from the disk at probe time names it without waking it.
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
    for (const std::string& disk : ListAtaDisks(settings_.sysfsRoot)) {
      if (settings_.devRoot + "/" + disk == id) return IsRuntimeSuspended(settings_.sysfsRoot, disk);
    }
    return false;
  }

  // Only a disk the listing shows now is opened: an id is never a path of the caller's choosing.
  DeviceOpenResult OpenAta(const std::string& id) override {
    for (const std::string& disk : ListAtaDisks(settings_.sysfsRoot)) {
      if (settings_.devRoot + "/" + disk == id) return OpenDisk(id);
    }
    return {DeviceError::NotFound, 0};
  }

  // Only the lookup holds the lock: an SG_IO call may take a minute on a disk that spins up, and
  // requests to other disks must not wait for it.
  AtaReply Execute(std::uint64_t device, const AtaCommand& command) override {
    const std::shared_ptr<DiskFile> disk = Find(device);
    if (!disk) return Failed(DeviceError::InvalidParameter);
    const std::optional<PassThroughCommand> passThrough = BuildPassThroughCommand(command, settings_.passThrough);
    if (!passThrough) return Failed(DeviceError::InvalidFunction);
    return Send(disk->Fd(), *passThrough, command.data);
  }

  // PASS-THROUGH (16) carries every command; (12) the 28-bit ones.
  AtaCarriage Carriage(std::uint64_t /*device*/) override {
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
    return OpenPath(settings_.devRoot + "/" + controllers[controller].osName, O_RDONLY | O_CLOEXEC);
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
  DeviceOpenResult OpenDisk(const std::string& path) { return OpenPath(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }

  DeviceOpenResult OpenPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return {ErrorFromErrno(errno), 0};
    auto file = std::make_shared<DiskFile>(fd);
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

  AtaReply Send(int fd, const PassThroughCommand& command, const std::vector<std::uint8_t>& dataOut) const {
    std::vector<std::uint8_t> data(command.dataInLength, 0);
    std::vector<std::uint8_t> outgoing(dataOut.begin(), dataOut.end());  // SG_IO takes a mutable pointer
    std::array<std::uint8_t, kSenseCapacity> sense{};
    std::array<std::uint8_t, kAtaPassThroughCdbLength> cdb = command.cdb;

    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = static_cast<unsigned char>(command.cdbLength);
    io.cmdp = cdb.data();
    io.mx_sb_len = static_cast<unsigned char>(sense.size());
    io.sbp = sense.data();
    io.timeout = kSgRequestTimeoutMs;
    if (command.dataInLength > 0) {
      io.dxfer_direction = SG_DXFER_FROM_DEV;
      io.dxfer_len = command.dataInLength;
      io.dxferp = data.data();
    } else if (command.dataOutLength > 0) {
      io.dxfer_direction = SG_DXFER_TO_DEV;
      io.dxfer_len = command.dataOutLength;
      io.dxferp = outgoing.data();
    } else {
      io.dxfer_direction = SG_DXFER_NONE;
    }
    if (const int failure = settings_.sgIo(fd, io); failure != 0) return Failed(ErrorFromErrno(failure));

    const std::size_t senseLength = std::min<std::size_t>(io.sb_len_wr, sense.size());
    const AtaOutcome outcome = JudgeCompletion(
        {io.status, io.host_status, io.driver_status, std::span(sense.data(), senseLength)}, command.returnsRegisters);
    AtaReply reply;
    reply.error = outcome.error;
    if (outcome.error == DeviceError::DriveAborted) {
      reply.registers.error = outcome.errorRegister;
    } else if (outcome.error == DeviceError::None) {
      // A short transfer leaves the rest of the sectors zero.
      if (command.dataInLength > 0) reply.data = std::move(data);
      if (command.returnsRegisters) {
        reply.registers = *outcome.registers;
        reply.high = outcome.high;
      }
    }
    return reply;
  }

  SgDriveSettings settings_;
  std::mutex mutex_;  // guards disks_ and nextDevice_ only
  std::map<std::uint64_t, std::shared_ptr<DiskFile>> disks_;
  std::uint64_t nextDevice_ = 1;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeSgDriveBackend(SgDriveSettings settings) {
  return std::make_unique<SgDriveBackend>(std::move(settings));
}

}  // namespace ovix::platform

// A drive set: the drives one host reads, passed to whoever reads them — the machine's drives, a
// folder of simulated drives, or a test's own backend. Drives are named by stable ids; every
// command goes through one gate (only the commands AtaCommands.h names reach a drive, and only
// where the backend carries them) and past one observer (for traces). Several drive sets live side
// by side in one process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "AtaCommands.h"
#include "DeviceBackend.h"

namespace ovix::drives {

using platform::AtaCommand;
using platform::AtaReply;
using platform::DeviceError;
using platform::DeviceOpenResult;

enum class DriveKind : std::uint8_t { Ata, Nvme };

// A drive as discovery knows it: its id and what is known of it without a command, or after the
// one IDENTIFY discovery sends where the system holds nothing.
struct DriveEntry {
  std::string Id;        // "/dev/sdb", "\\.\PhysicalDrive1", or a simulated drive's file name
  DriveKind Kind = DriveKind::Ata;
  std::string OsDevice;  // empty for a simulated drive
  bool IdentityKnown = false;
  std::string Model;
  std::string Serial;
  std::string Firmware;
  // Why discovery could not learn the identity: the open or IDENTIFY failed (None otherwise).
  DeviceError DiscoveryError = DeviceError::None;
};

// Sees every command a drive set sends, with the id of the drive it went to and the reply.
using CommandObserver = std::function<void(const std::string& id, const AtaCommand& command, const AtaReply& reply)>;
// The same for the admin commands sent to NVMe controllers.
using NvmeCommandObserver =
    std::function<void(const std::string& id, platform::NvmeAdminRequest request, const platform::NvmeReply& reply)>;

// An NVMe controller as discovery knows it, without a command: its id is its device
// ("/dev/nvme0", "\\.\PhysicalDrive1"), or "nvmeN" for a simulated one.
struct NvmeEntry {
  std::string Id;
  std::size_t Index = 0;  // N of "nvmeN"
  platform::NvmeControllerInfo Info;
};

class DriveSet {
 public:
  // `folder`: the simulated drives' folder, for messages; empty for the machine's drives.
  explicit DriveSet(std::shared_ptr<platform::DeviceBackend> backend, std::string folder = {});
  DriveSet(const DriveSet&) = delete;
  DriveSet& operator=(const DriveSet&) = delete;

  // The machine's drives.
  static std::shared_ptr<DriveSet> System();
  // The drives of a folder of *.json / *.skdump files, each in its initial state. Throws
  // std::runtime_error naming the file and the fault.
  static std::shared_ptr<DriveSet> Simulated(const std::string& folder);

  const std::string& Folder() const { return folder_; }

  // The ATA drives in drive-number order, from the listing alone (no command is sent).
  std::vector<DriveEntry> ListAta();

  // Opens a drive by id; NotFound when the set has no drive with that id (any more).
  DeviceOpenResult Open(const std::string& id);
  // Opens drive number N of the listing as it is now (the device paths "\\.\PhysicalDriveN").
  DeviceOpenResult OpenNumber(std::size_t number);
  // Sends one command. A command the system does not name, not in its named shape, or one the
  // backend does not carry to this device, is not sent: the reply is InvalidFunction, as from a
  // driver that does not carry it, and says why in `refusal`.
  AtaReply Execute(std::uint64_t device, const AtaCommand& command);
  // Why Execute would not send `command` to the open device; nothing when it would.
  std::optional<std::string> Refusal(std::uint64_t device, const AtaCommand& command);
  void Close(std::uint64_t device);
  // True when the system holds the drive runtime-suspended (see DeviceBackend::RuntimeSuspended).
  bool RuntimeSuspended(const std::string& id) { return backend_->RuntimeSuspended(id); }

  // The NVMe controllers in controller order, from the listing alone.
  std::vector<NvmeEntry> ListNvme();
  // Opens controller `index` of the listing; closed with Close.
  DeviceOpenResult OpenNvme(std::size_t index);
  platform::NvmeReply ExecuteNvme(std::uint64_t device, platform::NvmeAdminRequest request);

  // The OS's name of drive number N; empty for simulated drives and numbers without a drive.
  std::string DeviceName(std::size_t number);

  // Replaces the observer (none: nothing is observed). Called from the thread that reads.
  void SetObserver(CommandObserver observer);
  void SetNvmeObserver(NvmeCommandObserver observer);

  // The backend, for the OS-call layer that runs over this set.
  platform::DeviceBackend& Backend() { return *backend_; }

 private:
  DeviceOpenResult Remember(DeviceOpenResult opened, std::string id);
  // Whether `observer` (one of the two below) is set.
  template <typename Observer>
  bool Observed(const Observer& observer) {
    std::lock_guard lock(mutex_);
    return static_cast<bool>(observer);
  }

  std::shared_ptr<platform::DeviceBackend> backend_;
  std::string folder_;
  std::mutex mutex_;  // guards the two members below
  std::map<std::uint64_t, std::string> openIds_;
  CommandObserver observer_;
  NvmeCommandObserver nvmeObserver_;
};

// An open drive of a set, closed when it goes out of scope.
class OpenDrive {
 public:
  OpenDrive(DriveSet& set, const std::string& id);
  ~OpenDrive();
  OpenDrive(const OpenDrive&) = delete;
  OpenDrive& operator=(const OpenDrive&) = delete;
  DeviceError Error() const { return opened_.error; }
  bool IsOpen() const { return opened_.error == DeviceError::None; }
  AtaReply Execute(const AtaCommand& command) { return set_.Execute(opened_.device, command); }
  std::optional<std::string> Refusal(const AtaCommand& command) { return set_.Refusal(opened_.device, command); }

 private:
  DriveSet& set_;
  DeviceOpenResult opened_;
};

}  // namespace ovix::drives

// The drive set: listing by id, the command gate and the observer over one backend.
#include "DriveSet.h"

namespace ovix::drives {

DriveSet::DriveSet(std::shared_ptr<platform::DeviceBackend> backend, std::string folder)
    : backend_(std::move(backend)), folder_(std::move(folder)) {}

std::vector<DriveEntry> DriveSet::ListAta() {
  std::vector<DriveEntry> entries;
  for (const platform::AtaDriveEntry& drive : backend_->ListAtaDrives()) {
    entries.push_back(DriveEntry{drive.id, DriveKind::Ata, drive.osDevice, drive.identityKnown, drive.model,
                                 drive.serial, drive.firmware});
  }
  return entries;
}

// A failed open passes through unrecorded. On success the device number is mapped to the id, which
// is how Execute and ExecuteNvme can later name the drive to an observer.
DeviceOpenResult DriveSet::Remember(DeviceOpenResult opened, std::string id) {
  if (opened.error != DeviceError::None) return opened;
  std::lock_guard lock(mutex_);
  openIds_[opened.device] = std::move(id);
  return opened;
}

DeviceOpenResult DriveSet::Open(const std::string& id) { return Remember(backend_->OpenAta(id), id); }

DeviceOpenResult DriveSet::OpenNumber(std::size_t number) {
  const DeviceOpenResult opened = backend_->Open(number);
  if (opened.error != DeviceError::None) return opened;
  // Only an observer needs the id; the listing is not asked for without one.
  std::string id;
  // The id is settled here, at open time: an observer set later sees an empty id for this device
  // until it is opened again.
  if (Observed(observer_)) {
    const std::vector<platform::AtaDriveEntry> drives = backend_->ListAtaDrives();
    // The listing is taken after the open and may have shrunk, hence the bound: with two drives
    // listed, number 2 leaves the id empty.
    if (number < drives.size()) id = drives[number].id;
  }
  return Remember(opened, std::move(id));
}

// A refused command never reaches the backend, but the observer still sees it, with the
// InvalidFunction reply built here.
AtaReply DriveSet::Execute(std::uint64_t device, const AtaCommand& command) {
  AtaReply reply;
  if (std::optional<std::string> refusal = Refusal(device, command)) {
    reply.error = DeviceError::InvalidFunction;
    reply.refusal = std::move(*refusal);
  } else {
    reply = backend_->Execute(device, command);
  }
  // Observer and id are copied under the lock and used after it is released, so an observer may
  // itself call SetObserver or Close without deadlocking on the non-recursive mutex.
  CommandObserver observer;
  std::string id;
  {
    std::lock_guard lock(mutex_);
    observer = observer_;
    if (const auto found = openIds_.find(device); found != openIds_.end()) id = found->second;
  }
  if (observer) observer(id, command, reply);
  return reply;
}

std::optional<std::string> DriveSet::Refusal(std::uint64_t device, const AtaCommand& command) {
  return platform::Refusal(command, backend_->Carriage(device));
}

void DriveSet::Close(std::uint64_t device) {
  {
    // The id is dropped before the backend closes the device; erasing afterwards could remove the
    // entry of a new open that was given the same number.
    std::lock_guard lock(mutex_);
    openIds_.erase(device);
  }
  backend_->Close(device);
}

namespace {

constexpr const char* kSimulatedControllerPrefix = "nvme";

}  // namespace

std::vector<NvmeEntry> DriveSet::ListNvme() {
  std::vector<NvmeEntry> entries;
  const std::vector<platform::NvmeControllerInfo> controllers = backend_->ListNvmeControllers();
  for (std::size_t i = 0; i < controllers.size(); ++i) {
    const platform::NvmeControllerInfo& info = controllers[i];
    // A controller without an OS name is named by its position, so the second one listed becomes
    // "nvme1".
    entries.push_back(
        NvmeEntry{info.osName.empty() ? kSimulatedControllerPrefix + std::to_string(i) : info.osName, i, info});
  }
  return entries;
}

DeviceOpenResult DriveSet::OpenNvme(std::size_t index) {
  const DeviceOpenResult opened = backend_->OpenNvme(index);
  if (opened.error != DeviceError::None) return opened;
  std::string id;
  if (Observed(nvmeObserver_)) {
    // Going through ListNvme gives the observer the same id the listing shows, made-up names
    // included.
    const std::vector<NvmeEntry> entries = ListNvme();
    if (index < entries.size()) id = entries[index].Id;
  }
  return Remember(opened, std::move(id));
}

platform::NvmeReply DriveSet::ExecuteNvme(std::uint64_t device, platform::NvmeAdminRequest request) {
  platform::NvmeReply reply = backend_->ExecuteNvme(device, request);
  NvmeCommandObserver observer;
  std::string id;
  {
    std::lock_guard lock(mutex_);
    observer = nvmeObserver_;
    // ATA and NVMe devices share this one map, so Close needs no kind.
    if (const auto found = openIds_.find(device); found != openIds_.end()) id = found->second;
  }
  if (observer) observer(id, request, reply);
  return reply;
}

std::string DriveSet::DeviceName(std::size_t number) { return backend_->DeviceName(number); }

void DriveSet::SetObserver(CommandObserver observer) {
  // A command that has already copied the old observer still reports to it.
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

void DriveSet::SetNvmeObserver(NvmeCommandObserver observer) {
  std::lock_guard lock(mutex_);
  nvmeObserver_ = std::move(observer);
}

// A failed open does not throw, so check IsOpen before sending commands. The set is held by
// reference and must outlive this object.
OpenDrive::OpenDrive(DriveSet& set, const std::string& id) : set_(set), opened_(set.Open(id)) {}

OpenDrive::~OpenDrive() {
  if (IsOpen()) set_.Close(opened_.device);
}

}  // namespace ovix::drives

// NVMe controllers of the active drive set: discovery, one open per read with an admin command per
// page, and the log of those commands.
#include <deque>
#include <mutex>

#include "DeviceSelection.h"
#include "OvixPlatform.h"
#include "SmartRecordCodec.h"

namespace ovix::platform {
namespace {

constexpr std::size_t kNvmeLogCapacity = 4096;

struct NvmeRecords {
  std::mutex mutex;
  std::deque<NvmeRequest> requests;
};

NvmeRecords& Records() {
  static NvmeRecords records;
  return records;
}

// Makes room before adding, so the log holds at most kNvmeLogCapacity entries and loses the oldest
// first.
void Record(const NvmeRequest& request) {
  NvmeRecords& records = Records();
  std::lock_guard lock(records.mutex);
  if (records.requests.size() == kNvmeLogCapacity) records.requests.pop_front();
  records.requests.push_back(request);
}

// Any page other than IdentifyController counts as the health log, both here and in PageSize, so a
// new NvmePage value needs a case in both.
NvmeAdminRequest RequestFor(NvmePage page) {
  return page == NvmePage::IdentifyController ? NvmeAdminRequest::IdentifyController : NvmeAdminRequest::HealthLog;
}

std::size_t PageSize(NvmePage page) { return page == NvmePage::IdentifyController ? 4096 : 512; }

// A controller that failed the command (its status in the reply) reads as a failed device command.
DWORD ErrorOf(const NvmeReply& reply) {
  return reply.error == DeviceError::DriveAborted ? ERROR_IO_DEVICE : ErrorCodeOf(reply.error);
}

}  // namespace

std::vector<NvmeControllerEntry> NvmeControllers() {
  std::vector<NvmeControllerEntry> entries;
  for (const NvmeControllerInfo& info : ActiveDriveSet()->Backend().ListNvmeControllers()) {
    entries.push_back({info.osName, info.model, info.serial, info.firmware});
  }
  return entries;
}

NvmeRead ReadNvmePages(std::size_t controller, std::span<const NvmePage> pages) {
  // Holding the shared pointer for the whole read keeps this set alive even if another thread
  // installs a different one meanwhile.
  const std::shared_ptr<drives::DriveSet> set = ActiveDriveSet();
  return ReadNvmePages(*set, controller, pages);
}

NvmeRead ReadNvmePages(drives::DriveSet& set, std::size_t controller, std::span<const NvmePage> pages) {
  NvmeRead read;
  const DeviceOpenResult opened = set.OpenNvme(controller);
  // After a failed open there is nothing to close; Pages stays empty and no command is logged.
  if (opened.error != DeviceError::None) {
    read.OpenError = ErrorCodeOf(opened.error);
    return read;
  }
  for (const NvmePage page : pages) {
    NvmeReply reply = set.ExecuteNvme(opened.device, RequestFor(page));
    NvmePageRead answer;
    // Has to run before answer.Error is derived: an otherwise successful IdentifyController reply
    // of 512 bytes instead of 4096 then ends up as ERROR_IO_DEVICE.
    if (reply.error == DeviceError::None && reply.data.size() != PageSize(page)) reply.error = DeviceError::IoDevice;
    answer.Error = reply.error == DeviceError::None ? ERROR_SUCCESS : ErrorOf(reply);
    answer.Status = reply.status;
    // A failed page keeps Data empty, even if the backend returned some bytes.
    if (answer.Error == ERROR_SUCCESS) answer.Data = std::move(reply.data);
    // Failures are logged too, and the loop goes on to the next page, so Pages[i] always answers
    // pages[i].
    Record({controller, page, answer.Error == ERROR_SUCCESS, answer.Error});
    read.Pages.push_back(std::move(answer));
  }
  // Pairs with OpenNvme above; an early return added to the loop would skip it.
  set.Close(opened.device);
  return read;
}

std::vector<NvmeRequest> NvmeRequestLog() {
  NvmeRecords& records = Records();
  std::lock_guard lock(records.mutex);
  return {records.requests.begin(), records.requests.end()};
}

void ClearNvmeRequestLog() {
  NvmeRecords& records = Records();
  std::lock_guard lock(records.mutex);
  records.requests.clear();
}

}  // namespace ovix::platform

// The DeviceIoControl log, bounded so that a long-running host does not grow, and the count of
// device opens attempted.
#include "DeviceRequestLog.h"

#include <deque>
#include <mutex>

namespace ovix::platform {
namespace {

struct RequestRecords {
  std::mutex mutex;
  std::deque<DeviceRequest> requests;
  int openAttempts = 0;
};

RequestRecords& Records() {
  static RequestRecords records;
  return records;
}

}  // namespace

void RecordDeviceRequest(DeviceRequest request) {
  RequestRecords& records = Records();
  std::lock_guard lock(records.mutex);
  if (records.requests.size() == kRequestLogCapacity) records.requests.pop_front();
  records.requests.push_back(std::move(request));
}

void CountOpenAttempt() {
  RequestRecords& records = Records();
  std::lock_guard lock(records.mutex);
  ++records.openAttempts;
}

std::vector<DeviceRequest> RequestLog() {
  RequestRecords& records = Records();
  std::lock_guard lock(records.mutex);
  return {records.requests.begin(), records.requests.end()};
}

void ClearRequestLog() {
  RequestRecords& records = Records();
  std::lock_guard lock(records.mutex);
  records.requests.clear();
  records.openAttempts = 0;
}

int OpenAttempts() {
  RequestRecords& records = Records();
  std::lock_guard lock(records.mutex);
  return records.openAttempts;
}

}  // namespace ovix::platform

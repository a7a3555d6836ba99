// The DeviceIoControl log, bounded so that a long-running host does not grow, and the count of
// device opens attempted.
#include "DeviceRequestLog.h"

#include <deque>
#include <mutex>

namespace ovix::platform {
namespace {

// One mutex guards both the log and the counter, so each function below locks it before touching
// either.
struct RequestRecords {
  std::mutex mutex;
  std::deque<DeviceRequest> requests;
  int openAttempts = 0;
};

// Built on the first call, which C++ makes thread-safe, so callers need no set-up step.
RequestRecords& Records() {
  static RequestRecords records;
  return records;
}

}  // namespace

// Succeeded and Error are not filled here and keep their defaults, false and 0. Without a record
// the register fields, DriveNumber and BufferSize stay 0 as well.
DeviceRequest DescribeRequest(const std::string& path, DWORD controlCode, const std::optional<SENDCMDINPARAMS>& record,
                              DWORD inLength, DWORD outLength) {
  DeviceRequest request;
  request.Path = path;
  request.ControlCode = controlCode;
  request.InLength = inLength;
  request.OutLength = outLength;
  if (record) {
    const IDEREGS& registers = record->irDriveRegs;
    request.Features = registers.bFeaturesReg;
    request.SectorCount = registers.bSectorCountReg;
    request.SectorNumber = registers.bSectorNumberReg;
    request.CylLow = registers.bCylLowReg;
    request.CylHigh = registers.bCylHighReg;
    request.DriveHead = registers.bDriveHeadReg;
    request.Command = registers.bCommandReg;
    request.DriveNumber = record->bDriveNumber;
    request.BufferSize = record->cBufferSize;
  }
  return request;
}

void RecordDeviceRequest(DeviceRequest request) {
  RequestRecords& records = Records();
  std::lock_guard lock(records.mutex);
  // Dropping the oldest entry before the push keeps the size from passing the capacity: request
  // 4097 pushes out request 1.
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
  // The copy is built while the lock is still held, oldest request first, so later calls do not
  // change what the caller got.
  return {records.requests.begin(), records.requests.end()};
}

// Restarts the open count together with the log.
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

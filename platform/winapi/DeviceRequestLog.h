// What the device calls record for hosts and tests to inspect: the DeviceIoControl log and the
// count of device opens attempted since it was last cleared.
#pragma once

#include <optional>
#include <string>

#include "OvixPlatform.h"
#include "SmartIoctl.h"

namespace ovix::platform {

// The log keeps this many of the most recent requests.
constexpr std::size_t kRequestLogCapacity = 4096;

// The log entry of one call: the registers and drive number come from the request record, when the
// input holds one.
DeviceRequest DescribeRequest(const std::string& path, DWORD controlCode, const std::optional<SENDCMDINPARAMS>& record,
                              DWORD inLength, DWORD outLength);
void RecordDeviceRequest(DeviceRequest request);
void CountOpenAttempt();

}  // namespace ovix::platform

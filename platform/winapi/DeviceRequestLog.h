// What the device calls record for hosts and tests to inspect: the DeviceIoControl log and the
// count of device opens attempted since it was last cleared.
#pragma once

#include "OvixPlatform.h"

namespace ovix::platform {

// The log keeps this many of the most recent requests.
constexpr std::size_t kRequestLogCapacity = 4096;

void RecordDeviceRequest(DeviceRequest request);
void CountOpenAttempt();

}  // namespace ovix::platform

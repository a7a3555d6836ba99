// --trace: every device request the component made, and every NVMe admin command, one line each on
// standard error.
#pragma once

#include <ostream>
#include <string>

#include "OvixPlatform.h"

namespace ovix::cli {

// "trace: <path> <control> features=.. ... -> ok" (register bytes in hexadecimal).
std::string FormatRequest(const ovix::platform::DeviceRequest& request);
// "trace: nvme0 admin Identify Controller (...) -> ok"
std::string FormatNvmeRequest(const ovix::platform::NvmeRequest& request);

// Prints and forgets the requests logged so far. Flushing often keeps long waits from running
// past the platform's bounded log.
class RequestTrace {
 public:
  RequestTrace(bool enabled, std::ostream& out) : enabled_(enabled), out_(out) {}
  void Flush();

 private:
  bool enabled_;
  std::ostream& out_;
};

}  // namespace ovix::cli

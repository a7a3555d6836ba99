// Helpers for the component's own tests: drive profiles in a few words, and the request log read
// as the names of the requests the drive saw.
#pragma once

#include <string>
#include <vector>

#include "OvixPlatform.h"
#include "SmartIoctl.h"

namespace ovix::testing {

// One attribute slot of a drive profile.
inline std::string Attribute(int id, int value, int threshold = 0, long long raw = 0, int worst = -1, int flags = 0) {
  return "{\"id\": " + std::to_string(id) + ", \"flags\": " + std::to_string(flags) +
         ", \"value\": " + std::to_string(value) + ", \"worst\": " + std::to_string(worst < 0 ? value : worst) +
         ", \"raw\": " + std::to_string(raw) + ", \"threshold\": " + std::to_string(threshold) + "}";
}

// A drive profile: identification, attribute slots, then further keys as written
// (each with its leading comma, e.g. ", \"fail\": [\"read_data\"]").
inline std::string DriveProfile(const std::string& model, const std::string& serial,
                                const std::vector<std::string>& attributes = {}, const std::string& more = "") {
  std::string list;
  for (const std::string& attribute : attributes) list += (list.empty() ? "" : ", ") + attribute;
  return "{\"model\": \"" + model + "\", \"serial\": \"" + serial + "\", \"firmware\": \"FW" + serial +
         "\", \"attributes\": [" + list + "]" + more + "}";
}

// The name of a logged request, by its command and SMART sub-command.
inline std::string RequestName(const platform::DeviceRequest& request) {
  if (request.Command == ATA_IDENTIFY_DEVICE) return "IDENTIFY";
  if (request.Command != ATA_SMART_COMMAND) return "OTHER";
  switch (request.Features) {
    case SMART_RETURN_STATUS: return "STATUS";
    case SMART_ENABLE_OPERATIONS: return "ENABLE";
    case SMART_READ_DATA: return "READ DATA";
    case SMART_READ_THRESHOLDS: return "READ THRESHOLDS";
    case SMART_READ_LOG: return "READ LOG";
    case SMART_EXECUTE_OFFLINE_IMMEDIATE: return "SELF TEST";
    default: return "SMART ?";
  }
}

inline std::vector<std::string> RequestNames() {
  std::vector<std::string> names;
  for (const platform::DeviceRequest& request : platform::RequestLog()) names.push_back(RequestName(request));
  return names;
}

inline int CountRequests(const std::string& name) {
  int count = 0;
  for (const std::string& logged : RequestNames()) count += logged == name ? 1 : 0;
  return count;
}

// Resets what the last test may have changed of the platform's global state.
class PlatformDefaults {
 public:
  PlatformDefaults() { Reset(); }
  ~PlatformDefaults() { Reset(); }

 private:
  static void Reset() {
    platform::SetOsFamily(platform::OsFamily::NT);
    platform::FailVirtualAllocAfter(-1);
  }
};

}  // namespace ovix::testing

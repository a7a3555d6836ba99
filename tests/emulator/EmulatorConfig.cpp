// Reads the emulated device list.
#include "EmulatorConfig.h"

#include <algorithm>

namespace ovix::emulator {
namespace {

// Turns the text of a device list into DeviceConfig records and later finds the record a path
// belongs to. ParseDeviceList cuts the text at ';' and each entry's names at ',', both with Split,
// and stops at the first entry it cannot use. DeviceOfPath returns a position in that vector, so
// the order must not change while positions are held.
constexpr std::string_view kDevPrefix = "/dev/";

// Returns one part more than there are separators: "a," gives "a" and "", and empty text gives one
// empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool IsDeviceName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

// After an error, entries before the bad one are still in `devices`, so `error` has to be checked
// first.
ConfigResult ParseDeviceList(std::string_view text) {
  ConfigResult result;
  for (std::string_view entry : Split(text, ';')) {
    if (entry.empty()) continue;
    // The first '=' splits the entry, so a profile path may itself contain '='.
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      result.error = "entry \"" + std::string(entry) + "\" has no '=' between the device names and the profile";
      return result;
    }
    DeviceConfig device;
    for (std::string_view name : Split(entry.substr(0, equals), ',')) {
      if (!IsDeviceName(name)) {
        result.error = "\"" + std::string(name) + "\" is not a file name under /dev";
        return result;
      }
      device.names.emplace_back(name);
    }
    std::string_view profile = entry.substr(equals + 1);
    device.bridge = &DefaultBridgeType();
    // The last '#' counts: "/a#b.json#sat12" means the path "/a#b.json", but "/a#b.json" alone
    // asks for a bridge called "b.json".
    if (const std::size_t hash = profile.rfind('#'); hash != std::string_view::npos) {
      const std::string_view bridge = profile.substr(hash + 1);
      device.bridge = FindBridgeType(bridge);
      if (device.bridge == nullptr) {
        result.error = "bridge type \"" + std::string(bridge) + "\" is none of " + BridgeTypeNames();
        return result;
      }
      profile = profile.substr(0, hash);
    }
    if (profile.empty()) {
      result.error = "entry \"" + std::string(entry) + "\" names no profile";
      return result;
    }
    device.profile = profile;
    result.devices.push_back(std::move(device));
  }
  return result;
}

// The rest of the path must equal a name in full; if two devices share a name, the earlier one
// wins.
std::optional<std::size_t> DeviceOfPath(const std::vector<DeviceConfig>& devices, std::string_view path) {
  if (!path.starts_with(kDevPrefix)) return std::nullopt;
  const std::string_view name = path.substr(kDevPrefix.size());
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (std::find(devices[i].names.begin(), devices[i].names.end(), name) != devices[i].names.end()) return i;
  }
  return std::nullopt;
}

}  // namespace ovix::emulator

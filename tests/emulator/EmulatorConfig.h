// The emulated devices an environment variable names: "NAME[,ALIAS...]=PROFILE[#BRIDGE]" entries
// separated by ';' (see EmulatorPreload.cpp for the variables).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BridgeTypes.h"

namespace ovix::emulator {

struct DeviceConfig {
  std::vector<std::string> names;  // file names under /dev; the first is the device's own
  std::string profile;             // the drive profile's path
  const BridgeType* bridge = nullptr;
};

struct ConfigResult {
  std::vector<DeviceConfig> devices;
  std::string error;  // empty when the whole text was understood
};

ConfigResult ParseDeviceList(std::string_view text);

// The device `path` names ("/dev/NAME"), by index into `devices`.
std::optional<std::size_t> DeviceOfPath(const std::vector<DeviceConfig>& devices, std::string_view path);

}  // namespace ovix::emulator

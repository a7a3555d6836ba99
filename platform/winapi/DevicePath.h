// The device paths the OS calls open: "\\.\PhysicalDriveN" names drive N, "\\.\SMARTVSD" the
// driver that reaches every drive by the request's drive number (9x family only).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ovix::platform {

constexpr std::string_view kDevicePathPrefix = "\\\\.\\";

struct DevicePath {
  enum class Kind { PhysicalDrive, SmartVsd };
  Kind kind = Kind::PhysicalDrive;
  std::size_t drive = 0;  // for a physical drive
};

// What `path` names, or nothing: N is written in plain decimal (no sign, no leading zero, no
// trailing text).
std::optional<DevicePath> ParseDevicePath(std::string_view path);

}  // namespace ovix::platform

// Where a path under /sys is read from when a test has built a sysfs tree of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovix::emulator {

// `root` + the rest of `path` for "/sys" and any absolute path below it; nothing for other paths
// (relative ones included: they resolve against a directory the caller already holds).
std::optional<std::string> RedirectedSysfsPath(std::string_view path, std::string_view root);

}  // namespace ovix::emulator

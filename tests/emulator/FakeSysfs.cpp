// Maps /sys paths into a test's tree.
#include "FakeSysfs.h"

namespace ovix::emulator {

std::optional<std::string> RedirectedSysfsPath(std::string_view path, std::string_view root) {
  constexpr std::string_view kSys = "/sys";
  if (root.empty() || !path.starts_with(kSys)) return std::nullopt;
  const std::string_view rest = path.substr(kSys.size());
  if (!rest.empty() && rest.front() != '/') return std::nullopt;  // "/system" is not under /sys
  return std::string(root) + std::string(rest);
}

}  // namespace ovix::emulator

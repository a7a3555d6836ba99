// Enumerates /sys/class/nvme/nvme<N> in controller order and reads their identification.
#include "SysfsNvmeList.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "SysfsDiskList.h"

namespace ovix::platform {
namespace {

constexpr std::string_view kControllerPrefix = "nvme";

// N of "nvme<N>"; nothing for other names (nvme-subsystem links, nvme0n1, stray files).
std::optional<unsigned> ControllerNumber(std::string_view name) {
  if (!name.starts_with(kControllerPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kControllerPrefix.size());
  // Nine digits reach at most 999999999, which fits a 32-bit unsigned.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars stops at the first non-digit, so "0n1" parses as 0 with `end` on the "n". Demanding
  // that the whole text was used turns away namespace names such as nvme0n1.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// An unreadable attribute becomes an empty string, so its controller stays in the list.
std::string Attribute(const std::filesystem::path& controller, const char* name) {
  const std::optional<std::string> value = ReadSysfsAttribute(controller / name);
  return value ? std::string(TrimTrailingBlanks(*value)) : std::string();
}

}  // namespace

std::vector<NvmeControllerInfo> ListNvmeControllersInSysfs(const std::string& sysfsRoot) {
  const std::filesystem::path classDir = std::filesystem::path(sysfsRoot) / "class" / "nvme";
  std::vector<std::pair<unsigned, std::string>> found;
  std::error_code error;
  // The error_code overloads do not throw for a missing folder: the loop is skipped and the list
  // is empty. An error midway ends the loop and keeps the names found so far.
  for (std::filesystem::directory_iterator it(classDir, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (const std::optional<unsigned> number = ControllerNumber(name)) found.emplace_back(*number, std::move(name));
  }
  // Pairs compare by number first, so nvme2 comes before nvme10, which sorting by name would
  // reverse.
  std::sort(found.begin(), found.end());
  std::vector<NvmeControllerInfo> controllers;
  for (const auto& [number, name] : found) {
    const std::filesystem::path dir = classDir / name;
    controllers.push_back({name, Attribute(dir, "model"), Attribute(dir, "serial"), Attribute(dir, "firmware_rev")});
  }
  return controllers;
}

}  // namespace ovix::platform

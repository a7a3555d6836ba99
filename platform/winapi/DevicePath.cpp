// Parses the device paths the OS calls open.
#include "DevicePath.h"

#include <charconv>

namespace ovix::platform {
namespace {

constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";
constexpr std::string_view kSmartVsdPath = "\\\\.\\SMARTVSD";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<DevicePath> ParseDevicePath(std::string_view path) {
  if (path == kSmartVsdPath) return DevicePath{DevicePath::Kind::SmartVsd, 0};
  if (!path.starts_with(kPhysicalDrivePrefix)) return std::nullopt;
  const std::string_view digits = path.substr(kPhysicalDrivePrefix.size());
  // Leading zeros are refused here because from_chars would read "007" as 7; "0" passes, being a
  // single digit. The empty test has to come first, as digits[0] needs a character.
  if (digits.empty() || !IsDigit(digits[0]) || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // A number too large for size_t sets error, and "1x" leaves end on the x.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return DevicePath{DevicePath::Kind::PhysicalDrive, number};
}

}  // namespace ovix::platform

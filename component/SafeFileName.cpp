// Keeps a serial number from turning a generated file name into a path elsewhere, or on Windows
// into a device or a name the file system refuses.
#include "SafeFileName.h"

#include <string_view>

namespace {

constexpr std::string_view kWindowsReservedCharacters = "<>:\"/\\|?*";
constexpr std::string_view kWindowsDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
constexpr std::string_view kWindowsNumberedDevices[] = {"COM", "LPT"};
// Windows also takes the superscript digits ¹ ² ³ (bytes B9, B2, B3 of the ANSI code page) as
// device numbers.
constexpr std::string_view kWindowsDeviceDigits = "0123456789\xB9\xB2\xB3";

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (AsciiUpper(text[i]) != upper[i]) return false;
  }
  return true;
}

// The name up to its first dot, trailing spaces dropped: what Windows compares with its devices.
bool IsWindowsDeviceName(std::string_view text) {
  std::string_view stem = text.substr(0, text.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  for (const std::string_view device : kWindowsDeviceNames) {
    if (SameLetters(stem, device)) return true;
  }
  if (stem.size() != 4 || kWindowsDeviceDigits.find(stem[3]) == std::string_view::npos) return false;
  for (const std::string_view device : kWindowsNumberedDevices) {
    if (SameLetters(stem.substr(0, 3), device)) return true;
  }
  return false;
}

}  // namespace

std::string SafeFileNameComponent(const std::string& text) {
  if (text == "." || text == "..") return std::string(text.size(), '_');
  std::string safe = text;
  for (char& c : safe) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || code < 0x20 || code == 0x7F) c = '_';
  }
#ifdef _WIN32
  return WindowsSafeFileNameComponent(safe);
#else
  return safe;
#endif
}

std::string WindowsSafeFileNameComponent(const std::string& text) {
  std::string safe = text;
  for (char& c : safe) {
    if (kWindowsReservedCharacters.find(c) != std::string_view::npos) c = '_';
  }
  for (auto c = safe.rbegin(); c != safe.rend() && (*c == '.' || *c == ' '); ++c) *c = '_';
  if (IsWindowsDeviceName(safe)) safe.insert(0, 1, '_');
  return safe;
}

// Keeps a serial number from turning a generated file name into a path elsewhere, into a device
// or a name the file system refuses, or into the name of another serial's file.
#include "SafeFileName.h"

#include <string_view>

namespace {

constexpr char kEscape = '%';
constexpr std::string_view kRefusedEverywhere = "%/\\";
constexpr std::string_view kRefusedOnWindows = "<>:\"|?*";
constexpr std::string_view kWindowsDeviceNames[] = {"CON", "PRN", "AUX", "NUL"};
constexpr std::string_view kWindowsNumberedDevices[] = {"COM", "LPT"};
// Windows also takes the superscript digits ¹ ² ³ (bytes B9, B2, B3 of the ANSI code page) as
// device numbers.
constexpr std::string_view kWindowsDeviceDigits = "0123456789\xB9\xB2\xB3";
constexpr char kHexDigits[] = "0123456789ABCDEF";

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

bool IsOrdinaryByte(unsigned char byte, FileNameRules rules) {
  if (byte < 0x20 || byte > 0x7E) return false;
  if (kRefusedEverywhere.find(static_cast<char>(byte)) != std::string_view::npos) return false;
  return rules != FileNameRules::Windows || kRefusedOnWindows.find(static_cast<char>(byte)) == std::string_view::npos;
}

// Bytes an encoded name keeps as they are: none of them is special to either system.
bool IsPlainByte(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_';
}

void AppendEncoded(std::string& name, unsigned char byte) {
  name += kEscape;
  name += kHexDigits[byte >> 4];
  name += kHexDigits[byte & 15];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool IsOrdinaryFileNameText(const std::string& text, FileNameRules rules) {
  if (text == "." || text == "..") return false;
  for (const char c : text) {
    if (!IsOrdinaryByte(static_cast<unsigned char>(c), rules)) return false;
  }
  if (rules == FileNameRules::Windows && !text.empty()) {
    if (text.back() == '.' || text.back() == ' ') return false;
    if (IsWindowsDeviceName(text)) return false;
  }
  return true;
}

std::string SafeFileNameComponent(const std::string& text, FileNameRules rules) {
  if (IsOrdinaryFileNameText(text, rules)) return text;
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsPlainByte(byte)) {
      name += c;
    } else {
      AppendEncoded(name, byte);
    }
  }
  if (name.find(kEscape) == std::string::npos && !text.empty()) {
    name.erase(0, 1);
    std::string first;
    AppendEncoded(first, static_cast<unsigned char>(text.front()));
    name.insert(0, first);
  }
  return name;
}

std::optional<std::string> TextOfSafeFileNameComponent(const std::string& name) {
  std::string text;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != kEscape) {
      text += name[i];
      continue;
    }
    const int high = i + 1 < name.size() ? HexValue(name[i + 1]) : -1;
    const int low = i + 2 < name.size() ? HexValue(name[i + 2]) : -1;
    if (high < 0 || low < 0) return std::nullopt;
    text += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return text;
}

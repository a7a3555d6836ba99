// Number conversion, the file-existence test and name comparison of the framework stand-in.
#include "SysUtils.h"

#include <sys/stat.h>

#include <cstdint>
#include <limits>

int StrToIntDef(const std::string& text, int Default) {
  // Only what the component itself writes is a number: blanks, hexadecimal notation or a
  // sign on its own fall back to Default like any other malformed field.
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  if (pos == text.size()) return Default;
  // Accumulate as a magnitude; the bound is one more on the negative side.
  const std::int64_t limit = negative ? std::int64_t{std::numeric_limits<int>::max()} + 1
                                      : std::int64_t{std::numeric_limits<int>::max()};
  std::int64_t magnitude = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return Default;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return Default;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

bool FileExists(const std::string& fileName) {
  struct stat info {};
  if (fileName.empty() || stat(fileName.c_str(), &info) != 0) return false;
  return !S_ISDIR(info.st_mode);
}

std::string IntToStr(long long value) { return std::to_string(value); }

std::string IntToHex(unsigned long long value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string reversed;
  do {
    reversed += kDigits[value & 15];
    value >>= 4;
  } while (value != 0);
  while (static_cast<int>(reversed.size()) < digits) reversed += '0';
  return {reversed.rbegin(), reversed.rend()};
}

namespace {
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

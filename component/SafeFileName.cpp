// Keeps a serial number from turning a generated file name into a path elsewhere.
#include "SafeFileName.h"

std::string SafeFileNameComponent(const std::string& text) {
  if (text == "." || text == "..") return std::string(text.size(), '_');
  std::string safe = text;
  for (char& c : safe) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || code < 0x20 || code == 0x7F) c = '_';
  }
  return safe;
}

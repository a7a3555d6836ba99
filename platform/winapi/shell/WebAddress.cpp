// Checks that an address is an http or https one that is safe to hand to the desktop's opener.
#include "WebAddress.h"

#include <cstring>

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const std::size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool ovix::platform::IsWebAddress(const std::string& address) {
  std::size_t schemeLength = 0;
  if (StartsWithNoCase(address, "https://")) {
    schemeLength = 8;
  } else if (StartsWithNoCase(address, "http://")) {
    schemeLength = 7;
  } else {
    return false;
  }
  if (address.size() == schemeLength) return false;
  for (unsigned char c : address) {
    if (c <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Safe forms of drive strings for terminals, JSON and Prometheus label values.
#include "DriveText.h"

namespace ovix::cli {

namespace {

void AppendLatin1(std::string& out, unsigned char byte) {
  if (byte < 0x80) {
    out += static_cast<char>(byte);
    return;
  }
  out += static_cast<char>(0xC0 | (byte >> 6));
  out += static_cast<char>(0x80 | (byte & 0x3F));
}

bool IsControl(unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte < 0xA0); }

}  // namespace

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) AppendLatin1(out, static_cast<unsigned char>(c));
  return out;
}

std::string ForDisplay(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      out += '?';
    } else {
      AppendLatin1(out, byte);
    }
  }
  return out;
}

std::string EscapeLabelValue(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : Latin1ToUtf8(text)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace ovix::cli

// Safe forms of drive strings for terminals, JSON and Prometheus label values.
#include "DriveText.h"

#include <cstdint>

namespace ovix::cli {

namespace {

struct LeadByte {
  unsigned char First;
  unsigned char Last;
  std::size_t Length;
  unsigned char PayloadMask;
  std::uint32_t Minimum;  // smaller code points would be overlong forms
};

constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

// Length of the well-formed UTF-8 sequence at `i` (no overlong forms, no surrogates, at most
// U+10FFFF), or 0.
std::size_t SequenceLength(const std::string& text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  if (byte(i) < 0x80) return 1;
  for (const LeadByte& lead : kLeadBytes) {
    if (byte(i) < lead.First || byte(i) > lead.Last) continue;
    if (i + lead.Length > text.size()) return 0;
    std::uint32_t code = byte(i) & lead.PayloadMask;
    for (std::size_t k = 1; k < lead.Length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return 0;
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return (code < lead.Minimum || code > 0x10FFFF || surrogate) ? 0 : lead.Length;
  }
  return 0;
}

bool IsValidUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// C0 controls, DEL, and the C1 controls U+0080..U+009F (encoded C2 80..C2 9F).
bool IsControlAt(const std::string& utf8, std::size_t i) {
  const auto lead = static_cast<unsigned char>(utf8[i]);
  if (lead < 0x20 || lead == 0x7F) return true;
  return lead == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
}

}  // namespace

std::string ToUtf8(const std::string& text) {
  if (IsValidUtf8(text)) return text;
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::string ForDisplay(const std::string& text) {
  const std::string utf8 = ToUtf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = SequenceLength(utf8, i);
    if (IsControlAt(utf8, i)) {
      out += '?';
    } else {
      out.append(utf8, i, length);
    }
    i += length;
  }
  return out;
}

std::string EscapeLabelValue(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : ToUtf8(text)) {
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

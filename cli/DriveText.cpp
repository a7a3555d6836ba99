// The safe-text rule: decoding of drive and OS text, and the visible escapes for terminals,
// JSON-free label values and the report shown on a terminal.
#include "DriveText.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "OvixSmartHost.h"

namespace ovix::cli {

namespace {

struct CodeRange {
  char32_t First;
  char32_t Last;
};

// Invisible characters that change how the text around them is shown: the soft hyphen, the
// bidi marks, embeddings, overrides and isolates, zero-width characters, the line and paragraph
// separators, the byte-order mark, the interlinear annotation marks and the tag characters.
constexpr CodeRange kFormatCharacters[] = {
    {0x00AD, 0x00AD}, {0x061C, 0x061C}, {0x180E, 0x180E}, {0x200B, 0x200F}, {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE007F},
};

struct LeadByte {
  unsigned char First;
  unsigned char Last;
  std::size_t Length;
  unsigned char PayloadMask;
  char32_t Minimum;  // smaller code points would be overlong forms
};

constexpr LeadByte kLeadBytes[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80},
    {0xE0, 0xEF, 3, 0x0F, 0x800},
    {0xF0, 0xF4, 4, 0x07, 0x10000},
};

struct Decoded {
  char32_t Code = 0;
  std::size_t Length = 0;  // 0: the byte at the position starts no well-formed sequence
};

// The well-formed UTF-8 sequence at `i` (no overlong forms, no surrogates, at most U+10FFFF).
Decoded DecodeUtf8At(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  if (byte(i) < 0x80) return {byte(i), 1};
  for (const LeadByte& lead : kLeadBytes) {
    if (byte(i) < lead.First || byte(i) > lead.Last) continue;
    if (i + lead.Length > text.size()) return {};
    char32_t code = byte(i) & lead.PayloadMask;
    for (std::size_t k = 1; k < lead.Length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return {};
      code = (code << 6) | (byte(i + k) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (code < lead.Minimum || code > 0x10FFFF || surrogate) return {};
    return {code, lead.Length};
  }
  return {};
}

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendEscape(const char* format, unsigned value, std::string& out) {
  char escape[16];
  std::snprintf(escape, sizeof escape, format, value);
  out += escape;
}

bool IsControl(char32_t code) { return code < 0x20 || (code >= 0x7F && code <= 0x9F); }

bool IsFormatCharacter(char32_t code) {
  for (const CodeRange& range : kFormatCharacters) {
    if (code >= range.First && code <= range.Last) return true;
  }
  return false;
}

// Characters a caller's own layout uses and that are therefore written as they are.
struct Kept {
  bool Newline = false;
  bool Tab = false;
};

void AppendVisible(char32_t code, Kept kept, std::string& out) {
  if ((code == '\n' && kept.Newline) || (code == '\t' && kept.Tab)) {
    out += static_cast<char>(code);
  } else if (code == '\\') {
    out += "\\\\";
  } else if (IsControl(code)) {
    AppendEscape("\\x%02X", static_cast<unsigned>(code), out);
  } else if (IsFormatCharacter(code)) {
    AppendEscape(code > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(code), out);
  } else {
    AppendUtf8(code, out);
  }
}

std::string DriveTextForDisplay(std::string_view driveText, Kept kept) {
  std::string out;
  out.reserve(driveText.size());
  for (const char c : driveText) AppendVisible(static_cast<unsigned char>(c), kept, out);
  return out;
}

}  // namespace

std::string ToUtf8(const std::string& driveText) {
  std::string out;
  out.reserve(driveText.size());
  for (const char c : driveText) AppendUtf8(static_cast<unsigned char>(c), out);
  return out;
}

std::string ForDisplay(const std::string& driveText) { return DriveTextForDisplay(driveText, Kept{}); }

std::string ForDisplayOsText(const std::string& bytes, bool keepNewlines) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded decoded = DecodeUtf8At(bytes, i);
    if (decoded.Length == 0) {
      AppendEscape("\\x%02X", static_cast<unsigned char>(bytes[i]), out);
      ++i;
      continue;
    }
    AppendVisible(decoded.Code, Kept{keepNewlines, false}, out);
    i += decoded.Length;
  }
  return out;
}

std::string EscapeLabelValue(const std::string& driveText) {
  std::string out;
  for (const char c : ForDisplay(driveText)) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string ReportForDisplay(const std::string& report) {
  static const std::vector<std::string> kFieldLabels = OvixReportDriveFieldLabels();
  constexpr std::string_view kLineEnd = "\r\n";
  std::string out;
  std::string_view rest = report;
  while (!rest.empty()) {
    const std::size_t end = rest.find(kLineEnd);
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + kLineEnd.size());
    // The identification lines end in the drive's own bytes, tabs included.
    for (const std::string& label : kFieldLabels) {
      if (line.starts_with(label)) {
        out += label;
        line.remove_prefix(label.size());
        out += DriveTextForDisplay(line, Kept{});
        line = {};
      }
    }
    out += DriveTextForDisplay(line, Kept{false, true});
    if (end != std::string_view::npos) out += kLineEnd;
  }
  return out;
}

}  // namespace ovix::cli

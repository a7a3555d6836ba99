// Writes and reads the lines of the last-values file.
#include "LastValuesFormat.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "Classes.h"
#include "SysUtils.h"

namespace {

constexpr int kFieldCount = 4;
constexpr int kUnconvertible = -1;

std::uint32_t LowRawBytes(const OvixSmartValue& value) {
  std::uint32_t raw = 0;
  // Raw bytes 12 34 00 00 (hex) give 0x3412, written as 13330.
  std::memcpy(&raw, value.Raw, sizeof raw);  // little-endian on disk and in memory
  return raw;
}

// Touches only the first four raw bytes; the rest keep the zeros ParseLastValueLine starts from.
void SetLowRawBytes(OvixSmartValue& value, std::uint32_t raw) { std::memcpy(value.Raw, &raw, sizeof raw); }

// Raw counters are written unsigned, so values of 2^31 and above must read back as written
// rather than as the signed conversion's failure value.
bool ParseUnsigned32(const std::string& text, std::uint32_t& result) {
  std::size_t pos = (!text.empty() && text[0] == '+') ? 1 : 0;
  // Refuses empty text and a lone '+'.
  if (pos == text.size()) return false;
  std::uint64_t number = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps the 64-bit number from overflowing however long the text is:
    // 4294967295 passes, 4294967296 stops here. The result is left untouched on failure.
    if (number > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  result = static_cast<std::uint32_t>(number);
  return true;
}

// A plain decimal number up to `maximum`, an optional '+' before it.
bool IsNumberUpTo(const std::string& text, std::uint32_t maximum) {
  std::uint32_t number = 0;
  return ParseUnsigned32(text, number) && number <= maximum;
}

// Lenient, unlike IsLastValueLine: the conversion is cut to its low byte, so unreadable text (-1)
// gives 255 and "300" gives 44.
std::uint8_t ByteField(const std::string& text) {
  return static_cast<std::uint8_t>(StrToIntDef(text, kUnconvertible));
}

std::uint32_t RawField(const std::string& text) {
  std::uint32_t raw = 0;
  if (ParseUnsigned32(text, raw)) return raw;
  // Reached for text that is not a plain unsigned 32-bit number; what the signed conversion cannot
  // read either becomes 4294967295.
  return static_cast<std::uint32_t>(StrToIntDef(text, kUnconvertible));
}

}  // namespace

std::string FormatLastValueLine(const OvixSmartValue& value) {
  // to_string sees the byte fields as int, so they come out as digits, not characters:
  // "5,100,90,7".
  return std::to_string(value.Id) + "," + std::to_string(value.Value) + "," + std::to_string(value.Worst) +
         "," + std::to_string(LowRawBytes(value));
}

OvixSmartValue ParseLastValueLine(const std::string& line) {
  OvixSmartValue value{};
  TStringList fields;
  fields.SetCommaText(line);
  // The empty line that SaveLastValues writes for a gap leaves here with ID 0, which DetectChanges
  // skips.
  if (fields.GetCount() != kFieldCount) return value;
  value.Id = ByteField(fields.Get(0));
  value.Value = ByteField(fields.Get(1));
  value.Worst = ByteField(fields.Get(2));
  SetLowRawBytes(value, RawField(fields.Get(3)));
  return value;
}

bool IsLastValueLine(const std::string& line) {
  TStringList fields;
  fields.SetCommaText(line);
  if (fields.GetCount() != kFieldCount) return false;
  constexpr std::uint32_t kByteMaximum = 255;
  // The ID is converted only after the range test has passed, so the zero test refuses "0", "+0"
  // and "000" alike.
  return IsNumberUpTo(fields.Get(0), kByteMaximum) && StrToIntDef(fields.Get(0), 0) != 0 &&
         IsNumberUpTo(fields.Get(1), kByteMaximum) && IsNumberUpTo(fields.Get(2), kByteMaximum) &&
         IsNumberUpTo(fields.Get(3), std::numeric_limits<std::uint32_t>::max());
}

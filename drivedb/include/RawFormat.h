// How a drive keeps an attribute's raw bytes: the raw formats of the field's drive database
// (drivedb.h `-v ID,FORMAT[:BYTEORDER]`), and what each one prints and means as a number.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovix::drivedb {

enum class RawFormat {
  Raw8, Raw16, Raw48, Raw56, Raw64, Hex48, Hex56, Hex64,
  Raw16Raw16,   // raw16(raw16): a 16-bit count, two optional 16-bit words
  Raw16Avg16,   // raw16(avg16): spin-up time and its average
  Raw24Raw8,    // raw24(raw8): a 24-bit value, three optional bytes
  Raw24Raw24,   // raw24/raw24: load and unload cycles
  Raw24Raw32,   // raw24/raw32: errors out of a 32-bit total
  Sec2Hour, Min2Hour, HalfMin2Hour, Msec24Hour32,
  TempMinMax, Temp10x,
};

// The format's name as the database writes it ("raw16(raw16)"); absent for a name it does not use.
std::string_view RawFormatName(RawFormat format);
std::optional<RawFormat> RawFormatFromName(std::string_view name);

// A format with the order of the bytes it reads, most significant first: '0'..'5' the raw bytes,
// 'r' the reserved byte, 'v' the normalised value, 'w' the worst value, 'z' a zero byte. Empty:
// the format's own order ("543210"; "r543210" for raw56, hex56, raw24/raw32 and msec24hour32;
// "543210wv" for raw64 and hex64).
struct FormatSpec {
  RawFormat Format = RawFormat::Raw48;
  std::string ByteOrder;

  friend bool operator==(const FormatSpec&, const FormatSpec&) = default;
};

// A byte order is 1 to 8 characters of "012345rvwz".
bool IsValidByteOrder(std::string_view order);

// The bytes of one attribute entry that a format may read.
struct AttributeBytes {
  std::array<std::uint8_t, 6> Raw{};  // least significant first, as the drive sends them
  std::uint8_t Reserved = 0;
  std::uint8_t Value = 0;
  std::uint8_t Worst = 0;
};

// The bytes read in the preset's order, as one number.
std::uint64_t OrderedValue(const FormatSpec& preset, const AttributeBytes& bytes);

// The raw value as the format prints it: "2262h+44m", "28 (Min/Max 18/41)", "1 (Average 2)".
std::string FormatRawValue(const FormatSpec& preset, const AttributeBytes& bytes);

// The number the format counts in its first field (a count, a time, a temperature in tenths for
// temp10x): the 16-bit count of raw16(raw16), the 24-bit value of raw24(raw8), the raw time of the
// time formats, the whole value of the plain ones.
std::uint64_t PrimaryNumber(const FormatSpec& preset, const AttributeBytes& bytes);

// Hours for the time formats (min2hour, sec2hour, halfmin2hour, msec24hour32) and for the counts
// that a drive keeps in hours (raw24(raw8), raw48, raw16(raw16) …: their primary number).
std::uint64_t HoursOf(const FormatSpec& preset, const AttributeBytes& bytes);

// A temperature in whole degrees Celsius, with the minimum and maximum a tempminmax value packs.
struct Temperature {
  int Celsius = 0;
  std::optional<int> Min;
  std::optional<int> Max;
};
// For tempminmax and temp10x; for other formats the low byte, as drives keep a plain temperature.
Temperature TemperatureOf(const FormatSpec& preset, const AttributeBytes& bytes);

}  // namespace ovix::drivedb

// The raw formats: what each prints and the number it stands for, byte orders included.
#include <gtest/gtest.h>

#include "RawFormat.h"

namespace ovix::drivedb {
namespace {

// Checks how seven attribute bytes, plus Value and Worst for the 64-bit formats, become printed
// text, a primary number, hours or a temperature. Bytes lays a 48-bit number out with its lowest
// byte in Raw[0], and Preset turns a written format into a FormatSpec; the conversion tests pass
// both to the function they check. The case table covers text and primary number together, and the
// later tests cover what its columns can't express: Value and Worst, time units, temperature
// ranges and name parsing.
AttributeBytes Bytes(std::uint64_t raw48, std::uint8_t reserved = 0, std::uint8_t value = 0, std::uint8_t worst = 0) {
  AttributeBytes bytes;
  for (int i = 0; i < 6; ++i) bytes.Raw[i] = static_cast<std::uint8_t>(raw48 >> (8 * i));
  bytes.Reserved = reserved;
  bytes.Value = value;
  bytes.Worst = worst;
  return bytes;
}

struct Case {
  const char* Format;  // as the database writes it, byte order included
  std::uint64_t Raw;
  // Sits above the six raw bytes: raw56 with Raw 1 and Reserved 1 is 2^48 + 1 = 281474976710657.
  std::uint8_t Reserved;
  const char* Printed;
  // Not always the whole raw value: raw16(raw16) on 0x000200010045 counts only the low word, 0x45
  // = 69.
  std::uint64_t Primary;
};

// In msec24hour32 the low 32 bits are hours and the upper 16, topped by Reserved, are
// milliseconds: 0x0EA600 = 960000 ms = 16 minutes. A byte order lists the most significant byte
// first, so 210zr54 on 0x030201 with Reserved 9 reads 03 02 01 = 197121, then 00 09 00 00 =
// 589824.
const Case kCases[] = {
    {"raw48", 135764, 0, "135764", 135764},
    {"raw8", 0x0102030405FF, 0, "1 2 3 4 5 255", 0x0102030405FF},
    {"raw16", 0x000100020003, 0, "1 2 3", 0x000100020003},
    {"raw56", 1, 1, "281474976710657", 281474976710657ull},
    {"hex48", 0xABCDEF, 0, "0x000000abcdef", 0xABCDEF},
    {"hex56", 0xABCDEF, 0x12, "0x12000000abcdef", 0x12000000ABCDEFull},
    {"raw16(raw16)", 1422, 0, "1422", 1422},
    {"raw16(raw16)", 0x000200010045, 0, "69 (2 1)", 69},
    {"raw16(avg16)", 0x3836000601B6, 0, "438 (Average 6)", 438},
    {"raw16(avg16)", 0x01B6, 0, "438", 438},
    {"raw24(raw8)", 0x050000001234, 0, "4660 (5 0 0)", 0x1234},
    {"raw24(raw8)", 0x1234, 0, "4660", 0x1234},
    {"raw24/raw24", 0x000010000020, 0, "16/32", 16},
    {"raw24/raw32", 0x000700000064, 0, "7/100", 7},
    {"raw24/raw32", 0x000000000064, 1, "65536/100", 65536},
    {"min2hour", 135764, 0, "2262h+44m", 135764},
    {"sec2hour", 3725, 0, "1h+02m+05s", 3725},
    {"halfmin2hour", 241, 0, "2h+00m", 241},
    {"msec24hour32", 0xA60000000064, 0x0E, "100h+16m+00.000s", 100},
    {"msec24hour32", 0x03E800000001, 0, "1h+00m+01.000s", 1},
    {"tempminmax", 40, 0, "40", 40},
    {"tempminmax", 0x0000290D001C, 0, "28 (Min/Max 13/41)", 28},        // 00 00 HH LL xx TT
    {"tempminmax", 0x000000291228, 0, "40 (Min/Max 18/41)", 40},        // 00 00 00 HH LL TT
    {"tempminmax", 0x003200140026, 0, "38 (Min/Max 20/50)", 38},        // xx HH xx LL xx TT
    {"tempminmax", 0x0005321400FF, 0, "-1 (0 5 50 20 0)", 0xFF},        // nothing plausible
    {"temp10x", 355, 0, "35.5", 355},
    {"raw48:012345", 0x010000000000, 0, "1", 1},
    {"raw24/raw32:210zr54", 0x000000030201, 9, "197121/589824", 197121},
};

// The name before the colon must be a known format, because the lookup result is dereferenced
// unchecked.
FormatSpec Preset(const std::string& written) {
  FormatSpec preset;
  const std::size_t colon = written.find(':');
  // Without a colon, find gives npos and substr(0, npos) takes the whole string.
  preset.Format = *RawFormatFromName(written.substr(0, colon));
  if (colon != std::string::npos) preset.ByteOrder = written.substr(colon + 1);
  return preset;
}

TEST(RawFormat, PrintsAndCountsAsTheFormatSays) {
  for (const Case& c : kCases) {
    // Names the row in a failure, since the EXPECT checks let the loop run on.
    SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Raw));
    const FormatSpec preset = Preset(c.Format);
    const AttributeBytes bytes = Bytes(c.Raw, c.Reserved);
    EXPECT_EQ(FormatRawValue(preset, bytes), c.Printed);
    EXPECT_EQ(PrimaryNumber(preset, bytes), c.Primary);
  }
}

TEST(RawFormat, SixtyFourBitFormatsTakeValueAndWorst) {
  // Value is the lowest byte, Worst the next, and the raw bytes start at bit 16: 02, 03 and 1 give
  // 0x010302.
  const AttributeBytes bytes = Bytes(0x000000000001, 0, 0x02, 0x03);
  EXPECT_EQ(FormatRawValue(Preset("raw64"), bytes), std::to_string(0x0000000000010302ull));
  EXPECT_EQ(FormatRawValue(Preset("hex64"), bytes), "0x0000000000010302");
}

TEST(RawFormat, HoursFollowTheTimeUnit) {
  // Part hours are dropped: 135764 / 60 is 2262.7.
  EXPECT_EQ(HoursOf(Preset("min2hour"), Bytes(135764)), 2262u);
  EXPECT_EQ(HoursOf(Preset("sec2hour"), Bytes(7200)), 2u);
  EXPECT_EQ(HoursOf(Preset("halfmin2hour"), Bytes(240)), 2u);
  EXPECT_EQ(HoursOf(Preset("msec24hour32"), Bytes(0xA60000000064, 0x0E)), 100u);
  // A format without a time unit is taken as hours already, and the high byte 5 stays out of the
  // count.
  EXPECT_EQ(HoursOf(Preset("raw24(raw8)"), Bytes(0x050000001234)), 0x1234u);
}

TEST(RawFormat, TemperaturesWithTheirRange) {
  const Temperature packed = TemperatureOf(Preset("tempminmax"), Bytes(0x0000290D001C));
  EXPECT_EQ(packed.Celsius, 28);
  EXPECT_EQ(packed.Min, 13);
  EXPECT_EQ(packed.Max, 41);
  // With only the lowest byte set there is no range to report, so Min stays empty instead of
  // becoming 0.
  const Temperature plain = TemperatureOf(Preset("tempminmax"), Bytes(43));
  EXPECT_EQ(plain.Celsius, 43);
  EXPECT_FALSE(plain.Min.has_value());
  // Tenths are cut off here, while the printed form of the same 355 keeps them as 35.5.
  EXPECT_EQ(TemperatureOf(Preset("temp10x"), Bytes(355)).Celsius, 35);
}

TEST(RawFormat, NamesRoundTripAndByteOrdersAreChecked) {
  for (const char* name : {"raw8", "raw16", "raw48", "raw56", "raw64", "hex48", "hex56", "hex64", "raw16(raw16)",
                           "raw16(avg16)", "raw24(raw8)", "raw24/raw24", "raw24/raw32", "sec2hour", "min2hour",
                           "halfmin2hour", "msec24hour32", "tempminmax", "temp10x"}) {
    const std::optional<RawFormat> format = RawFormatFromName(name);
    ASSERT_TRUE(format.has_value()) << name;
    EXPECT_EQ(RawFormatName(*format), name);
  }
  EXPECT_FALSE(RawFormatFromName("raw47").has_value());
  // Eight letters are accepted, with w and v naming Worst and Value in the same places raw64 gives
  // them.
  EXPECT_TRUE(IsValidByteOrder("543210wv"));
  EXPECT_FALSE(IsValidByteOrder(""));
  EXPECT_FALSE(IsValidByteOrder("5432106wv"));
  EXPECT_FALSE(IsValidByteOrder("54x"));
}

}  // namespace
}  // namespace ovix::drivedb

// Fixed-column lines of the report: attribute rows, and the command, register and timestamp
// columns of the error log.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "AttributeNames.h"
#include "Classes.h"
#include "ReportLines.h"

namespace {

using ovix::report::AttributeLine;
using ovix::report::DeviceStateText;
using ovix::report::LogCommandLine;
using ovix::report::LogRegisterLine;
using ovix::report::LogTimestampText;

// Padding given as a count shows the arithmetic of a row: "Raw Read Error Rate" has 19 characters,
// so Spaces(24) completes its 43-column name field.
std::string Spaces(std::size_t count) { return std::string(count, ' '); }

// The last four parameters share one type, so swapped arguments still compile. Their order is
// value, worst, limit, raw, which is also the order of the printed columns, with the type text
// between limit and raw.
OvixSmartValueInfo Info(std::uint32_t id, std::string name, bool preFail, std::uint32_t value,
                        std::uint32_t worst, std::uint32_t limit, std::uint32_t raw) {
  OvixSmartValueInfo info;
  info.Id = id;
  info.Name = std::move(name);
  info.PreFail = preFail;
  info.Value = value;
  info.Worst = worst;
  info.Limit = limit;
  info.Raw = raw;
  return info;
}

// An empty name still fills its 43 columns. The raw value ends the row without padding, so ten
// digits such as 4294967295 lengthen the line but shift no column.
TEST(ReportAttributeLine, HandWrittenRowsLineUpWithTheHeader) {
  const struct {
    OvixSmartValueInfo Info;
    std::string Expected;
  } kCases[] = {
      {Info(1, "Raw Read Error Rate", true, 100, 100, 51, 0),
       "  1 Raw Read Error Rate" + Spaces(24) + "   100   100     51 Pre-fail 0"},
      {Info(9, "Power On Hours", false, 98, 98, 0, 11203),
       "  9 Power On Hours" + Spaces(29) + "    98    98      0 Old age  11203"},
      {Info(194, "Temperature Centigrade", false, 253, 253, 0, 36),
       "194 Temperature Centigrade" + Spaces(21) + "   253   253      0 Old age  36"},
      {Info(14, "", false, 7, 5, 1, 4294967295u),
       " 14 " + Spaces(43) + "     7     5      1 Old age  4294967295"},
      {Info(240, "Head Flying Hours (Hitachi)", true, 1, 255, 10, 65536),
       "240 Head Flying Hours (Hitachi)" + Spaces(16) + "     1   255     10 Pre-fail 65536"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(AttributeLine(c.Info), c.Expected);
  }
}

// The width must not be less than the number of digits: the subtraction is unsigned, so a longer
// number would wrap to an enormous count of spaces. For example, 42 in a width of 6 gets four
// spaces in front.
std::string RightAligned(std::uint32_t number, std::size_t width) {
  std::string text = std::to_string(number);
  return Spaces(width - text.size()) + text;
}

// Every name length of the name table, with one-, two- and three-digit numbers in every column.
TEST(ReportAttributeLine, ColumnsHoldForEveryNameLengthAndNumberWidth) {
  TStringList names;
  AppendAttributeNames(names);
  ASSERT_EQ(names.GetCount(), 256);
  // Since emplace keeps the entry already present for a key, the lowest ID stands for each name
  // length, and the loop below runs once per length instead of once per ID.
  std::map<std::size_t, int> idByLength;
  for (int id = 0; id < 256; ++id) idByLength.emplace(names.Get(id).size(), id);
  // Without this floor, a table whose names had only a few lengths would let the loop below pass
  // while checking very little.
  ASSERT_GE(idByLength.size(), 10u);

  // The first three rows rotate 7, 42 and 100, so value, worst and limit each appear with one, two
  // and three digits beside neighbours of other widths.
  const std::uint32_t kNumbers[][3] = {{7, 42, 100}, {42, 100, 7}, {100, 7, 42}, {255, 255, 255}, {0, 0, 0}};
  for (const auto& [length, id] : idByLength) {
    const std::string& name = names.Get(id);
    // Besides bounding the table, this keeps the unsigned 43 - length below from wrapping; at 27
    // characters, 16 spaces of padding remain.
    ASSERT_LE(length, 27u) << name;
    for (const auto& n : kNumbers) {
      // The parity of the name length picks the type, and the expected row repeats the same rule,
      // so the two must change together.
      const std::string line = AttributeLine(Info(id, name, length % 2 == 0, n[0], n[1], n[2], 12345));
      const std::string expected = RightAligned(id, 3) + " " + name + Spaces(43 - length) +
                                   RightAligned(n[0], 6) + RightAligned(n[1], 6) +
                                   RightAligned(n[2], 7) + " " +
                                   (length % 2 == 0 ? "Pre-fail " : "Old age  ") + "12345";
      EXPECT_EQ(line, expected) << "name " << name;
    }
  }
}

// Below one second no digit stands before the point, so 7 gives ".007" after nine spaces. The
// largest 32-bit count, 4294967295, needs 11 characters and still leaves two spaces of the 13
// columns.
TEST(ReportErrorLogColumns, TimestampsAreSecondsWithThreeDecimalsInThirteenColumns) {
  const struct {
    std::uint32_t Milliseconds;
    std::string Expected;
  } kCases[] = {
      {0, "         .000"},        {7, "         .007"},        {70, "         .070"},
      {123, "         .123"},      {999, "         .999"},      {1000, "        1.000"},
      {1234, "        1.234"},     {1234567, "     1234.567"}, {4294967295u, "  4294967.295"},
  };
  for (const auto& c : kCases) EXPECT_EQ(LogTimestampText(c.Milliseconds), c.Expected);
}

// The registers print in the order in which the initializers give them, as two upper-case hex
// digits each, and the ninth member is the millisecond count.
TEST(ReportErrorLogColumns, CommandLineIsEightRegistersThenTheTimestamp) {
  const struct {
    OvixSmartLogCommand Command;
    std::string Expected;
  } kCases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, "00 00 00 00 00 00 00 00          .000"},
      {{0x00, 0x00, 0x08, 0x3F, 0x4A, 0x1B, 0xE0, 0xC8, 1234567}, "00 00 08 3F 4A 1B E0 C8      1234.567"},
      {{0x08, 0xD5, 0x01, 0x06, 0x4F, 0xC2, 0xA0, 0xB0, 7}, "08 D5 01 06 4F C2 A0 B0          .007"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 4294967295u}, "FF FF FF FF FF FF FF FF   4294967.295"},
  };
  for (const auto& c : kCases) {
    const std::string line = LogCommandLine(c.Command);
    EXPECT_EQ(line, c.Expected);
    // Eight pairs of digits with seven separators make 23 characters; one space and the 13
    // timestamp columns bring the line to 37.
    EXPECT_EQ(line.size(), 37u);
  }
}

TEST(ReportErrorLogColumns, RegisterLineSkipsTheReservedByte) {
  OvixSmartLogError error{};
  // No other field here holds 0xAA, so a reserved byte that slipped into the line would be noticed
  // at once. The same goes for State, whose 03 must not appear either.
  error.Reserved = 0xAA;
  error.Error = 0x40;
  error.SectorCount = 0x08;
  error.LbaLow = 0x3F;
  error.LbaMid = 0x4A;
  error.LbaHigh = 0x1B;
  error.Device = 0xE0;
  error.Status = 0x51;
  error.State = 0x03;
  EXPECT_EQ(LogRegisterLine(error), "40 08 3F 4A 1B E0 51");
  EXPECT_EQ(LogRegisterLine(OvixSmartLogError{}), "00 00 00 00 00 00 00");
}

// The upper four bits are dropped before the choice: 0x13 reads as 3, 0xF4 as 4 and 0x10 as 0. The
// values 5 and 15 check both ends of the reserved range.
TEST(ReportErrorLogColumns, DeviceStateUsesTheLowNibbleOnly) {
  const struct {
    std::uint8_t State;
    std::string Expected;
  } kCases[] = {
      {0x00, "in an unknown state."},
      {0x01, "in sleep state."},
      {0x02, "in standby state."},
      {0x03, "in an Active/Idle with BSY cleared to zero state."},
      {0x04, "executing SMART off-line or self-test."},
      {0x05, "in a reserved state."},
      {0x0F, "in a reserved state."},
      {0x13, "in an Active/Idle with BSY cleared to zero state."},
      {0xF4, "executing SMART off-line or self-test."},
      {0x10, "in an unknown state."},
  };
  // The cast makes a failure message show the state as a number, because a uint8_t would be
  // streamed as a character.
  for (const auto& c : kCases) EXPECT_EQ(DeviceStateText(c.State), c.Expected) << int(c.State);
}

}  // namespace

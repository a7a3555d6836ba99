// The report's error-log section: which entries it prints, in which order and under which
// numbers, and the full block of one logged error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvixSmartU.h"
#include "report_test_support.h"

namespace {

using ovix::testing::LinesOf;
using Lines = std::vector<std::string>;

// These twelve lines stand between the count line and the first error block. The section test
// finds them by position, so adding or removing one also changes the 14 used there.
const Lines kLegend = {
    "DC = Device Command Register [HEX]",
    "FR = Features Register [HEX]",
    "SC = Sector Count Register [HEX]",
    "LL = LBA Low / Sector Number Register [HEX]",
    "LM = LBA Mid / Cylinder Low Register [HEX]",
    "LH = LBA High / Cylinder High Register [HEX]",
    "DH = Device/Head Register [HEX]",
    "DC = Device Command Register [HEX]",
    "ER = Error register [HEX]",
    "ST = Status register [HEX]",
    "Timestamp = decimal seconds since the previous disk power-on.",
    "\tNote: timestamp wraps after 2^32 msec = 49.710 days.",
};

// Entry k happened at hour 1000 + k, so the printed hours tell which entry a block shows.
OvixSmartLog NumberedLog(std::uint8_t version, std::uint16_t count) {
  OvixSmartLog log{};
  log.Version = version;
  log.DeviceErrorCount = count;
  // Five entries are filled whatever the count says, so an entry printed beyond the count would
  // show up as an extra heading with a recognisable hour.
  for (int k = 0; k < 5; ++k) {
    log.Entries[k].Error.LifeTimestamp = static_cast<std::uint16_t>(1000 + k);
    log.Entries[k].Error.State = 0x01;
  }
  return log;
}

// The component has read no drive and the list starts empty, so the result reflects the log passed
// in, and line indexes count from the start of the section.
Lines Section(const OvixSmartLog& log) {
  OvixSmart smart(nullptr);
  TStringList lines;
  smart.AddErrorLogSection(&lines, &log);
  return LinesOf(lines);
}

Lines BlockHeads(const Lines& lines) {
  Lines heads;
  for (const std::string& line : lines) {
    // Asking rfind to search at position 0 only makes this a prefix test. "ATA Error Count" and
    // the legend's "ER = Error register" contain the word further along and are therefore not
    // taken for headings.
    if (line.rfind("Error ", 0) == 0) heads.push_back(line);
  }
  return heads;
}

std::string Head(unsigned number, unsigned hours) {
  return "Error " + std::to_string(number) + " occurred at disk power-on lifetime: " +
         std::to_string(hours) + " hours";
}

// A count of zero suppresses the entries even though NumberedLog has filled them. Version 255
// shows that the byte is printed as an unsigned number.
TEST(ReportErrorLogSection, NoErrorsGivesTwoLinesWhateverTheEntriesHold) {
  EXPECT_EQ(Section(OvixSmartLog{}), (Lines{"SMART Error Log Version: 0", "No Errors Logged"}));
  EXPECT_EQ(Section(NumberedLog(1, 0)), (Lines{"SMART Error Log Version: 1", "No Errors Logged"}));
  EXPECT_EQ(Section(NumberedLog(255, 0)), (Lines{"SMART Error Log Version: 255", "No Errors Logged"}));
}

// A count of n prints the first min(n, 5) entries from the highest slot down, and the first
// heading carries n itself. With 7, slots 4 to 0 appear as errors 7 to 3. The counts 300 and 65535
// show that the numbering uses the full 16 bits.
TEST(ReportErrorLogSection, EntriesArePrintedNewestFirstNumberedDownFromTheCount) {
  const struct {
    std::uint16_t Count;
    std::uint8_t Index;
    Lines Heads;
  } kCases[] = {
      {1, 1, {Head(1, 1000)}},
      {3, 3, {Head(3, 1002), Head(2, 1001), Head(1, 1000)}},
      {5, 5, {Head(5, 1004), Head(4, 1003), Head(3, 1002), Head(2, 1001), Head(1, 1000)}},
      // Index is not consulted: the count alone decides.
      {3, 1, {Head(3, 1002), Head(2, 1001), Head(1, 1000)}},
      {7, 2, {Head(7, 1004), Head(6, 1003), Head(5, 1002), Head(4, 1001), Head(3, 1000)}},
      {300, 0, {Head(300, 1004), Head(299, 1003), Head(298, 1002), Head(297, 1001), Head(296, 1000)}},
      {65535, 5,
       {Head(65535, 1004), Head(65534, 1003), Head(65533, 1002), Head(65532, 1001), Head(65531, 1000)}},
  };
  for (const auto& c : kCases) {
    OvixSmartLog log = NumberedLog(1, c.Count);
    log.Index = c.Index;
    const Lines lines = Section(log);
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[1], "ATA Error Count: " + std::to_string(c.Count) +
                            " (device log contains only the most recent five errors)");
    EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 14), kLegend);
    EXPECT_EQ(BlockHeads(lines), c.Heads) << "count " << c.Count;
    // The version line, the count line and the legend make 14 lines, and each block adds 15,
    // including its closing blank line. A count of 3 therefore gives 59.
    EXPECT_EQ(lines.size(), 14 + 15 * c.Heads.size()) << "count " << c.Count;
  }
}

TEST(ReportErrorLogSection, OneErrorGivesTheWholeBlock) {
  OvixSmartLog log{};
  log.Version = 1;
  log.Index = 1;
  log.DeviceErrorCount = 1;
  OvixSmartLogEntry& entry = log.Entries[0];
  entry.Commands[0] = {0x00, 0x00, 0x08, 0x3F, 0x4A, 0x1B, 0xE0, 0xC8, 1234567};
  entry.Commands[1] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0xEC, 7};
  entry.Commands[2] = {0x08, 0xD0, 0x01, 0x00, 0x4F, 0xC2, 0xA0, 0xB0, 1234};
  // An all-zero command is still printed as a row of its own; blocks have five command rows
  // whether or not a slot was used.
  entry.Commands[3] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0};
  entry.Commands[4] = {0x00, 0xFF, 0x80, 0x10, 0x20, 0x30, 0x4F, 0x25, 4294967295u};
  entry.Error.Error = 0x40;
  entry.Error.SectorCount = 0x08;
  entry.Error.LbaLow = 0x3F;
  entry.Error.LbaMid = 0x4A;
  entry.Error.LbaHigh = 0x1B;
  entry.Error.Device = 0xE0;
  entry.Error.Status = 0x51;
  // Only the low four bits, 3, choose the state text in the expected block.
  entry.Error.State = 0x13;
  // The largest 16-bit hour must print as 65535, not as a negative number.
  entry.Error.LifeTimestamp = 0xFFFF;
  log.Entries[1] = entry;  // not printed: only one error is counted

  Lines expected = {"SMART Error Log Version: 1",
                    "ATA Error Count: 1 (device log contains only the most recent five errors)"};
  expected.insert(expected.end(), kLegend.begin(), kLegend.end());
  // The two string pieces after "When the command" have no comma between them on purpose: they
  // join into one line. A comma there would add an element and break the comparison.
  const Lines block = {
      "Error 1 occurred at disk power-on lifetime: 65535 hours",
      "When the command that caused the error occurred, the device was in an Active/Idle with BSY "
      "cleared to zero state.",
      "Commands leading to the command that caused the error were:",
      "DC FR SC LL LM LH DR CR     Timestamp",
      "-- -- -- -- -- -- -- --   -----------",
      "00 00 08 3F 4A 1B E0 C8      1234.567",
      "00 00 01 00 00 00 A0 EC          .007",
      "08 D0 01 00 4F C2 A0 B0         1.234",
      "00 00 00 00 00 00 00 00          .000",
      "00 FF 80 10 20 30 4F 25   4294967.295",
      "After command completion occurred, registers were:",
      "ER SC LL LM LH DR SR",
      "-- -- -- -- -- -- --",
      "40 08 3F 4A 1B E0 51",
      "",
  };
  expected.insert(expected.end(), block.begin(), block.end());
  EXPECT_EQ(Section(log), expected);
}

// The section must leave earlier lines alone, since a caller can pass a list that already holds
// other text.
TEST(ReportErrorLogSection, AppendsAfterWhatTheListHolds) {
  OvixSmart smart(nullptr);
  TStringList lines;
  lines.Add("before");
  const OvixSmartLog log{};
  smart.AddErrorLogSection(&lines, &log);
  EXPECT_EQ(LinesOf(lines), (Lines{"before", "SMART Error Log Version: 0", "No Errors Logged"}));
}

}  // namespace

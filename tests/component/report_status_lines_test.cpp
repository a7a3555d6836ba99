// The explanation lines of the report's status and capability bytes, case by case.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ReportLines.h"
#include "report_test_support.h"

namespace {

using ovix::report::AddOfflineCapabilityLines;
using ovix::report::AddSelfTestStatusLines;
using ovix::report::AddSmartCapabilityLines;
using ovix::report::OfflineStatusText;
using ovix::testing::LinesOf;
using Lines = std::vector<std::string>;

// Walks all 256 byte values, so a code missing from the map is checked as strictly as a listed
// one: 0x01 and 0x83 are not in it and must give the reserved line.
TEST(ReportOfflineStatus, EveryCodeGivesItsLineAndTheRestAreReserved) {
  // The texts are compared byte for byte, including the leading tab and the spelling: code 0x00
  // says "Offline" where the others say "Off-line". A set top bit adds the auto-off-line sentence,
  // so 0x82 is the line of 0x02 with that sentence after it, while 0x80 also changes the spelling
  // used for 0x00.
  const std::map<int, std::string> kListed = {
      {0x00, "\tOffline data collection activity was never started."},
      {0x02, "\tOff-line data collection activity was completed without error."},
      {0x04, "\tOff-line data collection activity was suspended by an interrupting command from host."},
      {0x05, "\tOff-line data collection activity was aborted by an interrupting command from host."},
      {0x06, "\tOff-line data collection activity was aborted by the device with a fatal error."},
      {0x80, "\tOff-line data collection activity was never started. The auto-off-line feature is enabled."},
      {0x82, "\tOff-line data collection activity was completed without error. The auto-off-line feature is enabled."},
      {0x84, "\tOff-line data collection activity was suspended by an interrupting command from host. The auto-off-line feature is enabled."},
      {0x85, "\tOff-line data collection activity was aborted by an interrupting command from host. The auto-off-line feature is enabled."},
      {0x86, "\tOff-line data collection activity was aborted by the device with a fatal error. The auto-off-line feature is enabled."},
  };
  // The counter is an int because a byte would wrap from 0xFF to 0 and the loop would not end.
  for (int code = 0; code <= 0xFF; ++code) {
    const auto listed = kListed.find(code);
    const std::string expected =
        listed != kListed.end() ? listed->second : std::string("\tReserved or Vendor specific.");
    EXPECT_EQ(OfflineStatusText(static_cast<std::uint8_t>(code)), expected) << "status " << code;
  }
}

// One status byte and the complete list of lines it must give, in order; a missing, extra or
// swapped line fails the case.
struct SelfTestCase {
  std::uint8_t Status;
  Lines Expected;
};

// Must stay above the table: objects at namespace scope in one file are initialised in the order
// of their definitions, and the table's rows are built by appending to this text.
const std::string kRemaining = "\tTime remaining for current selftest: ";

// The high nibble picks the text and the low nibble gives the tens of the remaining percentage:
// 0x49 gives "90%" from 9 and the unknown-element failure from 4. Only the whole byte 0x00 has no
// remaining line, and its text is split over two lines; 0x05 has the same high nibble but gives
// the remaining line and the text in one piece.
const SelfTestCase kSelfTestCases[] = {
    {0x00, {"\tThe previous self-test routine completed without error", "\tor no self-test has ever been run."}},
    {0x05, {kRemaining + "50%", "\tThe previous self-test routine completed without error or no self-test has ever been run."}},
    {0x10, {kRemaining + "00%", "\tThe self-test routine was aborted by the host."}},
    {0x21, {kRemaining + "10%", "\tThe self-test routine was interrupted by the host with a hardware or software reset."}},
    {0x30, {kRemaining + "00%", "\tA fatal error or unknown test error occurred while the device was executing its self-test routine and the device was unable to complete the self-test routine."}},
    {0x49, {kRemaining + "90%", "\tThe previous self-test completed having a test element that failed and the test element that failed is not known."}},
    {0x50, {kRemaining + "00%", "\tThe previous self-test completed having the electrical element of the test failed."}},
    {0x62, {kRemaining + "20%", "\tThe previous self-test completed having the servo (and/or seek) test element of the test failed."}},
    {0x70, {kRemaining + "00%", "\tThe previous self-test completed having the read element of the test failed."}},
    {0x84, {kRemaining + "40%", "\tThe previous self-test completed having a test element that failed and the device is suspected of having handling damage."}},
    {0x90, {kRemaining + "00%", "\tReserved."}},
    {0xA6, {kRemaining + "60%", "\tReserved."}},
    {0xE0, {kRemaining + "00%", "\tReserved."}},
    {0xF3, {kRemaining + "30%", "\tSelf-test routine in progress."}},
    // Low nibbles above 9 give the characters after '9' in the code table.
    {0xFA, {kRemaining + ":0%", "\tSelf-test routine in progress."}},
    {0x1F, {kRemaining + "?0%", "\tThe self-test routine was aborted by the host."}},
    {0x0C, {kRemaining + "<0%", "\tThe previous self-test routine completed without error or no self-test has ever been run."}},
};

// Each case starts with an empty list, since lines left from an earlier case would show up in the
// comparison.
TEST(ReportSelfTestStatus, LinesFollowTheHighNibbleAndTheRemainingPart) {
  for (const SelfTestCase& c : kSelfTestCases) {
    TStringList lines;
    AddSelfTestStatusLines(lines, c.Status);
    // The cast to int makes a failure show the status as a number; a std::uint8_t would be
    // streamed as a character.
    EXPECT_EQ(LinesOf(lines), c.Expected) << "status " << int(c.Status);
  }
}

struct CapabilityCase {
  std::uint8_t Capability;
  Lines Expected;
};

// Bits 0, 1, 3, 4, 5 and 6 each add a line when set, and bit 7 adds none. Bit 2 chooses between
// two lines, Abort when set and Suspend when clear, so even 0x00 gives one line. That line stands
// after those of bits 0 and 1: 0x5B is 0x40 + 0x10 + 0x08 + 0x02 + 0x01, which makes five lines
// plus Suspend in third place.
const CapabilityCase kOfflineCapabilityCases[] = {
    {0x00, {"\tSuspend Offline collection upon new command."}},
    {0x80, {"\tSuspend Offline collection upon new command."}},
    {0x01, {"\tSMART execute Offline immediate.", "\tSuspend Offline collection upon new command."}},
    {0x02, {"\tAutomatic timer ON/OFF support.", "\tSuspend Offline collection upon new command."}},
    {0x04, {"\tAbort Offline collection upon new command."}},
    {0x08, {"\tSuspend Offline collection upon new command.", "\tOffline surface scan supported."}},
    {0x10, {"\tSuspend Offline collection upon new command.", "\tSelf-test supported."}},
    {0x20, {"\tSuspend Offline collection upon new command.", "\tConveyance self-test supported."}},
    {0x40, {"\tSuspend Offline collection upon new command.", "\tSelective self-test supported."}},
    {0x5B,
     {"\tSMART execute Offline immediate.", "\tAutomatic timer ON/OFF support.",
      "\tSuspend Offline collection upon new command.", "\tOffline surface scan supported.",
      "\tSelf-test supported.", "\tSelective self-test supported."}},
    {0xFF,
     {"\tSMART execute Offline immediate.", "\tAutomatic timer ON/OFF support.",
      "\tAbort Offline collection upon new command.", "\tOffline surface scan supported.",
      "\tSelf-test supported.", "\tConveyance self-test supported.", "\tSelective self-test supported."}},
};

TEST(ReportOfflineCapability, EachBitGivesItsLineInOrderAndBitTwoAlwaysOne) {
  for (const CapabilityCase& c : kOfflineCapabilityCases) {
    TStringList lines;
    AddOfflineCapabilityLines(lines, c.Capability);
    EXPECT_EQ(LinesOf(lines), c.Expected) << "capability " << int(c.Capability);
  }
}

// The higher bits must stay silent both alone and beside a low bit: 0xFFFC has every bit but the
// lowest two and gives an empty list, and 0x8001 gives just the line of bit 0.
TEST(ReportSmartCapability, OnlyTheTwoLowBitsGiveLines) {
  const std::string kSaves = "\tSaves SMART data before entering power-saving mode.";
  const std::string kTimer = "\tSupports SMART auto save timer.";
  // A separate case type, because this capability is a 16-bit word and the byte of CapabilityCase
  // would cut 0x8001 down to 0x01.
  const struct {
    std::uint16_t Word;
    Lines Expected;
  } kCases[] = {
      {0x0000, {}}, {0x0001, {kSaves}}, {0x0002, {kTimer}}, {0x0003, {kSaves, kTimer}},
      {0xFFFC, {}}, {0x8001, {kSaves}},
  };
  for (const auto& c : kCases) {
    TStringList lines;
    AddSmartCapabilityLines(lines, c.Word);
    EXPECT_EQ(LinesOf(lines), c.Expected) << "word " << c.Word;
  }
}

}  // namespace

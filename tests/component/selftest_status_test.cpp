// Self-test status as a code with the percentage remaining and as a text, from a freshly read
// data sector, including a simulated test followed from start to result.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OvixPlatform.h"
#include "OvixSmartU.h"
#include "SmartIoctl.h"
#include "TestDrives.h"
#include "tracking_profiles.h"

namespace {

using ovix::testing::DriveProfile;
using ovix::testing::SimulatedDriveSet;

// Put into the percentage before a call to show whether the call wrote to it. No status can
// produce this value, as a low nibble gives at most 15 * 10 = 150.
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

// Capability 16 is bit 0x10, which SelfTest needs before it starts a short test on this drive. The
// extra text follows after a comma and must be complete fields.
std::string DriveWithStatus(int statusByte, const std::string& extra = "") {
  std::string fields = "\"self_test_status\": " + std::to_string(statusByte) + ", \"offline_capability\": 16";
  if (!extra.empty()) fields += ", " + extra;
  // Attribute below its threshold, so a refresh with checks would raise events.
  return DriveProfile("S1", {{5, 10, 10, 0, 0, 36}}, fields);
}

struct StatusCase {
  int statusByte;
  std::uint8_t code;
  std::uint32_t percentage;
  const char* text;
};

// The code is the high nibble and the percentage is ten times the low one: 0x25 gives code 2 and
// 50. The percentage is reported for finished tests as well, as 0x79 shows with 90, but only the
// in-progress text contains it. It is not capped at 100: 0xFF gives 150.
const StatusCase kStatusCases[] = {
    {0x00, 0, 0, "OK: No error or never run"},
    {0x10, 1, 0, "Error: Aborted by host"},
    {0x25, 2, 50, "Error: Aborted by reset"},
    {0x30, 3, 0, "Error: Fatal error"},
    {0x41, 4, 10, "Error: Unknown failure"},
    {0x50, 5, 0, "Error: Electrical failure"},
    {0x60, 6, 0, "Error: Servo failure"},
    {0x79, 7, 90, "Error: Read failure"},
    {0x80, 8, 0, "Error: Handling damage"},
    {0xF0, 15, 0, "In Progress: 0"},
    {0xF1, 15, 10, "In Progress: 10"},
    {0xF3, 15, 30, "In Progress: 30"},
    {0xFF, 15, 150, "In Progress: 150"},
};

// Asks the same drive twice, once for code and percentage and once for the text, so both forms
// must agree on one status byte.
void ExpectStatus(const StatusCase& c) {
  SCOPED_TRACE(::testing::Message() << "status byte 0x" << std::hex << c.statusByte);
  SimulatedDriveSet drives;
  drives.Add("0.json", DriveWithStatus(c.statusByte));
  drives.Use();
  OvixSmart smart(nullptr);
  int events = 0;
  // The drive's attribute is below its threshold, so a status query that ran the checks would be
  // counted by these handlers.
  smart.SetOnSmartWarning([&](TObject*, OvixSmartValueInfo*) { ++events; });
  smart.SetOnSmartLimit([&](TObject*, OvixSmartValueInfo*) { ++events; });

  std::uint32_t percentage = kUntouched;
  EXPECT_EQ(smart.GetSmartSelftestStatus(&percentage), c.code);
  EXPECT_EQ(percentage, c.percentage);
  EXPECT_EQ(smart.GetSmartSelftestStatus(), c.text);
  EXPECT_EQ(events, 0);  // status queries read without checks
  EXPECT_EQ(ovix::platform::OpenDeviceCount(), 0);
}

TEST(SelfTestStatus, DecodesStatusByte) {
  for (const StatusCase& c : kStatusCases) ExpectStatus(c);
}

// Covers codes 9 to 14 with every low nibble. The code is passed on as it is and the percentage is
// still worked out, so 0x9C gives code 9 and 120, while the text is the same for all of them.
TEST(SelfTestStatus, ReservedCodesAreNoFailure) {
  for (int statusByte = 0x90; statusByte <= 0xEF; ++statusByte)
    ExpectStatus({statusByte, static_cast<std::uint8_t>(statusByte >> 4),
                  static_cast<std::uint32_t>((statusByte & 0x0F) * 10), "Error: Reserved code"});
}

// The status comes from a fresh read, not from what an earlier read left in the buffer.
TEST(SelfTestStatus, ReadsTheDriveAnew) {
  // The two sets differ only in the status byte. An answer from the held sector would be code 0
  // with 0 percent; 0x72 read anew gives 7 and 20.
  SimulatedDriveSet first;
  first.Add("0.json", DriveWithStatus(0x00));
  first.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  SimulatedDriveSet second;
  second.Add("0.json", DriveWithStatus(0x72));
  second.Use();
  std::uint32_t percentage = 0;
  EXPECT_EQ(smart.GetSmartSelftestStatus(&percentage), 7);
  EXPECT_EQ(percentage, 20u);
  // The query also replaces the held sector, so later users of the data see the new status.
  EXPECT_EQ(smart.GetSmartData().SelfTestStatus, 0x72);
}

// 16 lies just beyond what a nibble can hold, so a failed read cannot be mistaken for a status
// reported by a drive.
TEST(SelfTestStatus, FailedReadGivesCode16AndLeavesPercentage) {
  struct Case {
    const char* name;
    std::string profile;  // empty: no drive at all
  };
  // The drives hold 0xF3 so that decoding it despite the failure would show as code 15 and 30
  // percent.
  const Case cases[] = {
      {"data read fails", DriveWithStatus(0xF3, "\"fail\": [\"read_data\"]")},
      {"device does not open", DriveWithStatus(0xF3, "\"fail\": [\"open\"]")},
      {"no drive selected", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedDriveSet drives;
    if (!c.profile.empty()) drives.Add("0.json", c.profile);
    drives.Use();
    OvixSmart smart(nullptr);
    std::uint32_t percentage = kUntouched;
    EXPECT_EQ(smart.GetSmartSelftestStatus(&percentage), 16);
    EXPECT_EQ(percentage, kUntouched);
    EXPECT_EQ(smart.GetSmartSelftestStatus(), "Error: Could not get Smart info");
    EXPECT_EQ(ovix::platform::OpenDeviceCount(), 0);
  }
}

// A failed read after a good one must not bring back the earlier status as current.
TEST(SelfTestStatus, FailedReadAfterGoodOneStillReportsFailure) {
  // Leaves 0xF3 in the held sector, which would give 15 and 30 again if the failed read were
  // ignored.
  SimulatedDriveSet healthy;
  healthy.Add("0.json", DriveWithStatus(0xF3));
  healthy.Use();
  OvixSmart smart(nullptr);
  std::uint32_t percentage = 0;
  ASSERT_EQ(smart.GetSmartSelftestStatus(&percentage), 15);
  SimulatedDriveSet failing;
  failing.Add("0.json", DriveWithStatus(0xF3, "\"fail\": [\"read_data\"]"));
  failing.Use();
  // Set again because the good read has written 30 into it.
  percentage = kUntouched;
  EXPECT_EQ(smart.GetSmartSelftestStatus(&percentage), 16);
  EXPECT_EQ(percentage, kUntouched);
}

// The simulated test stays in progress for three reads and then shows its result, so the loop must
// see three falling percentages and the final text on the fourth poll.
TEST(SelfTestStatus, FollowsASimulatedTestToItsResult) {
  struct Case {
    int result;
    const char* finalText;
  };
  const Case cases[] = {{0, "OK: No error or never run"}, {7, "Error: Read failure"}, {1, "Error: Aborted by host"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finalText);
    SimulatedDriveSet drives;
    drives.Add("0.json", DriveWithStatus(0x00, "\"self_test\": {\"reads\": 3, \"result\": " + std::to_string(c.result) + "}"));
    drives.Use();
    OvixSmart smart(nullptr);
    // Besides checking the idle state, this query reads the data sector, and SelfTest needs the
    // capability in it to accept the short test.
    ASSERT_EQ(smart.GetSmartSelftestStatus(), "OK: No error or never run");
    ASSERT_TRUE(smart.SelfTest(stShort));

    std::vector<std::uint32_t> remaining;
    std::string text;
    // The limit of ten polls lets a test that does not finish fail at the count below instead of
    // looping forever.
    for (int poll = 0; poll < 10; ++poll) {
      text = smart.GetSmartSelftestStatus();
      if (text.rfind("In Progress: ", 0) != 0) break;
      // 13 is the length of "In Progress: ". std::stoul stops at the first character that is not a
      // digit, so the next line rebuilds the whole text to catch anything after the number.
      remaining.push_back(static_cast<std::uint32_t>(std::stoul(text.substr(13))));
      EXPECT_EQ(text, "In Progress: " + std::to_string(remaining.back()));
    }
    ASSERT_EQ(remaining.size(), 3u);
    EXPECT_GT(remaining[0], remaining[1]);
    EXPECT_GT(remaining[1], remaining[2]);
    EXPECT_EQ(text, c.finalText);
    std::uint32_t percentage = kUntouched;
    // A finished test leaves its result in the high nibble and 0 in the low one, so result 7 reads
    // as code 7 with 0 percent.
    EXPECT_EQ(smart.GetSmartSelftestStatus(&percentage), c.result);
    EXPECT_EQ(percentage, 0u);
  }
}

// A caller that wants only the code may pass null; the drive reports 30 percent here, so there is
// a value that has to be dropped.
TEST(SelfTestStatus, NullPercentageIsAllowed) {
  SimulatedDriveSet drives;
  drives.Add("0.json", DriveWithStatus(0xF3));
  drives.Use();
  OvixSmart smart(nullptr);
  EXPECT_EQ(smart.GetSmartSelftestStatus(nullptr), 15);
}

}  // namespace

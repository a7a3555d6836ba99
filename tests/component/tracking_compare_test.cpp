// Change detection: which positions CompareToLast reports, what it returns, and how CopyToLast
// keeps positions so that an unchanged drive compares clean.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OvixPlatform.h"
#include "OvixSmartU.h"
#include "SmartIoctl.h"
#include "TestDrives.h"
#include "tracking_profiles.h"

namespace {

using ovix::testing::ChangeEvent;
using ovix::testing::ChangeRecorder;
using ovix::testing::DriveProfile;
using ovix::testing::ProfileAttribute;
using ovix::testing::ReadFileBytes;
using ovix::testing::TrackingWorkspace;
using ovix::testing::WriteFileBytes;

constexpr const char* kSerial = "S1";
constexpr const char* kFile = "S1.txt";

// A component on one simulated drive whose remembered values were loaded from `lastValues`.
class CompareFixture {
 public:
  CompareFixture(const std::vector<ProfileAttribute>& current, const std::string& lastValues) {
    ws_.drives.Add("0.json", DriveProfile(kSerial, current));
    ws_.drives.Use();
    WriteFileBytes(kFile, lastValues);
    smart_ = std::make_unique<OvixSmart>(nullptr);
    smart_->SetAutoRead(true);
    EXPECT_TRUE(smart_->LoadLastValues());
  }
  OvixSmart& Smart() { return *smart_; }

 private:
  TrackingWorkspace ws_;
  std::unique_ptr<OvixSmart> smart_;
};

struct CompareCase {
  const char* name;
  std::vector<ProfileAttribute> current;
  std::string lastValues;
  std::vector<ChangeEvent> events;
  bool unchanged;
  friend void PrintTo(const CompareCase& c, std::ostream* out) { *out << c.name; }
};

const CompareCase kCompareCases[] = {
    {"nothing changed", {{194, 100, 100, 35}, {9, 98, 98, 1200}}, "194,100,100,35\r\n9,98,98,1200\r\n", {}, true},
    {"value changed", {{194, 99, 99, 35}}, "194,100,100,35\r\n", {{0, 0}}, false},
    {"id changed with equal value", {{5, 100, 100, 0}}, "194,100,100,35\r\n", {{0, 0}}, false},
    {"worst and raw alone do not count", {{194, 100, 50, 99}}, "194,100,100,35\r\n", {}, true},
    {"remembered empty slot skipped", {{7, 1, 1, 0}, {9, 50, 50, 0}}, "\r\n9,98,98,0\r\n", {{1, 1}}, false},
    {"current empty slot skipped", {{0}, {9, 98, 98, 0}}, "7,100,100,0\r\n9,98,98,0\r\n", {}, true},
    {"extra current attributes not compared", {{1, 100, 100, 0}, {2, 1, 1, 0}, {3, 1, 1, 0}}, "1,100,100,0\r\n", {}, true},
    {"every change reported in order", {{1, 90, 90, 0}, {2, 100, 100, 0}, {4, 70, 70, 0}},
     "1,100,100,0\r\n2,100,100,0\r\n3,70,70,0\r\n", {{0, 0}, {2, 2}}, false},
    {"unparsable line is an empty slot", {{1, 10, 10, 0}, {2, 20, 20, 0}}, "garbage\r\n2,21,21,0\r\n", {{1, 1}}, false},
};

class CompareToLastCases : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareToLastCases, ReportsChangedPositions) {
  const CompareCase& c = GetParam();
  CompareFixture fixture(c.current, c.lastValues);
  ChangeRecorder recorder(fixture.Smart());
  EXPECT_EQ(fixture.Smart().CompareToLast(), c.unchanged);
  EXPECT_EQ(recorder.Events(), c.events);
  EXPECT_TRUE(recorder.SenderWasComponent());
}

INSTANTIATE_TEST_SUITE_P(Tracking, CompareToLastCases, ::testing::ValuesIn(kCompareCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

TEST(CompareToLast, EmptyListRaisesOneNullEventAndFails) {
  TrackingWorkspace ws;
  ws.drives.Add("0.json", DriveProfile(kSerial, {{194, 100, 100, 35}}));
  ws.drives.Use();
  OvixSmart smart(nullptr);
  ChangeRecorder recorder(smart);
  EXPECT_FALSE(smart.CompareToLast());
  EXPECT_EQ(recorder.Events(), (std::vector<ChangeEvent>{{-1, -1}}));
}

TEST(CompareToLast, RecordCountBoundary) {
  struct Case {
    int records;
    std::vector<ChangeEvent> events;
    bool unchanged;
  };
  // Every remembered record differs from slot 0's value; only up to 30 records are compared.
  const Case cases[] = {
      {30, {{0, 0}}, false},
      {31, {{-1, -1}}, true},
      {45, {{-1, -1}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records);
    CompareFixture fixture({{1, 100, 100, 0}}, Lines(c.records, "1,50,50,0"));
    ASSERT_EQ(fixture.Smart().GetLastValues().GetCount(), c.records);
    ChangeRecorder recorder(fixture.Smart());
    EXPECT_EQ(fixture.Smart().CompareToLast(), c.unchanged);
    EXPECT_EQ(recorder.Events(), c.events);
  }
}

TEST(CompareToLast, RefreshesFirstAndLeavesListAndFileAlone) {
  CompareFixture fixture({{194, 99, 99, 35}}, "194,100,100,35\r\n");
  ovix::platform::ClearRequestLog();
  const std::string fileBefore = ReadFileBytes(kFile);
  EXPECT_FALSE(fixture.Smart().CompareToLast());

  int dataReads = 0;
  for (const auto& request : ovix::platform::RequestLog())
    if (request.Features == SMART_READ_DATA) ++dataReads;
  EXPECT_EQ(dataReads, 1);
  EXPECT_EQ(fixture.Smart().GetLastValues().GetCount(), 1);
  EXPECT_EQ(fixture.Smart().GetLastValues().GetValue(0)->Value, 100);
  EXPECT_EQ(ReadFileBytes(kFile), fileBefore);
}

TEST(CopyToLast, CopiesEntriesByteForByte) {
  TrackingWorkspace ws;
  ws.drives.Add("0.json", DriveProfile(kSerial, {{1, 100, 90, 0x060504030201ull, 0x33}, {194, 40, 30, 28, 0x22}}));
  ws.drives.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  smart.CopyToLast();
  const OvixSmartValueList& last = smart.GetLastValues();
  ASSERT_EQ(last.GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(last.GetValue(i), &smart.GetSmartData().Values[i]);
    EXPECT_EQ(std::memcmp(last.GetValue(i), &smart.GetSmartData().Values[i], sizeof(OvixSmartValue)), 0);
  }
}

// An empty slot before a used one must not shift later entries: otherwise the next comparison
// pairs them with the wrong slots and reports changes on an unchanged drive.
TEST(CopyToLast, KeepsPositionsAcrossEmptySlots) {
  TrackingWorkspace ws;
  ws.drives.Add("0.json", DriveProfile(kSerial, {{1, 100, 100, 0}, {0}, {9, 98, 98, 5}, {0}, {0}}));
  ws.drives.Use();
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  smart.CopyToLast();

  const OvixSmartValueList& last = smart.GetLastValues();
  ASSERT_EQ(last.GetCount(), 3);  // trailing empty slots are left out
  const OvixSmartValue zero{};
  EXPECT_EQ(std::memcmp(last.GetValue(1), &zero, sizeof zero), 0);
  EXPECT_EQ(last.GetValue(2)->Id, 9);

  ChangeRecorder recorder(smart);
  EXPECT_TRUE(smart.CompareToLast());
  EXPECT_TRUE(recorder.Events().empty());

  smart.SaveLastValues();
  EXPECT_EQ(ReadFileBytes(kFile), "1,100,100,0\r\n\r\n9,98,98,5\r\n");
  ASSERT_TRUE(smart.LoadLastValues());
  EXPECT_TRUE(smart.CompareToLast());
  EXPECT_TRUE(recorder.Events().empty());
}

TEST(CopyToLast, TableWithoutAttributesGivesEmptyListAndFile) {
  TrackingWorkspace ws;
  ws.drives.Add("0.json", DriveProfile(kSerial, {}));
  ws.drives.Use();
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  WriteFileBytes(kFile, "1,2,3,4\r\n");
  ASSERT_TRUE(smart.LoadLastValues());
  ASSERT_EQ(smart.GetLastValues().GetCount(), 1);
  smart.CopyToLast();
  EXPECT_EQ(smart.GetLastValues().GetCount(), 0);
  smart.SaveLastValues();
  EXPECT_EQ(ReadFileBytes(kFile), "");
}

// Without any successful read the buffer is all zeros: nothing to remember.
TEST(CopyToLast, UnreadComponentRemembersNothing) {
  TrackingWorkspace ws;
  ws.drives.Add("0.json", DriveProfile(kSerial, {{1, 100, 100, 0}}));
  ws.drives.Use();
  OvixSmart smart(nullptr);
  ovix::platform::ClearRequestLog();  // discovery's own opens do not count
  smart.CopyToLast();
  EXPECT_EQ(smart.GetLastValues().GetCount(), 0);
  EXPECT_EQ(ovix::platform::OpenAttempts(), 0);
}

}  // namespace

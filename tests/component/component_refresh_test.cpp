// The refresh cycle: the requests it sends on both OS families, what a failure leaves behind,
// and the warning and limit events it raises.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "OvixSmartU.h"
#include "TestDrives.h"
#include "smart_test_support.h"

namespace ovix::testing {
namespace {

using Names = std::vector<std::string>;

// The members are constructed in the order of declaration and destroyed in reverse, so defaults_
// is in place before drives_ and outlives it.
class RefreshCycle : public ::testing::Test {
 protected:
  PlatformDefaults defaults_;
  SimulatedDriveSet drives_;
};

// The two families differ after an unanswered STATUS. NT sends ENABLE and goes on to the data read
// whatever the outcome, while 9x asks for STATUS a second time and gives up if that fails too. On
// both, READ LOG is sent just for drives that report error logging.
TEST_F(RefreshCycle, SendsTheEnableSequenceAndReadsOnBothFamilies) {
  struct Case {
    const char* Name;
    platform::OsFamily Family;
    std::string More;
    bool Result;
    Names Requests;
  };
  const auto NT = platform::OsFamily::NT;
  const auto W9x = platform::OsFamily::Win9x;
  // The request lists show where a cycle ends. A failed READ DATA is the last request, because
  // thresholds and log are not read without data. A status of failing is still an answer, so it
  // needs no ENABLE and the refresh succeeds.
  const Case kCases[] = {
      {"answering", NT, "", true, {"STATUS", "READ DATA", "READ THRESHOLDS"}},
      {"error logging", NT, ", \"error_log_capability\": 1", true,
       {"STATUS", "READ DATA", "READ THRESHOLDS", "READ LOG"}},
      {"crossed threshold still answers", NT, ", \"status\": \"failing\"", true,
       {"STATUS", "READ DATA", "READ THRESHOLDS"}},
      {"disabled, NT enables once", NT, ", \"smart_enabled\": false", true,
       {"STATUS", "ENABLE", "READ DATA", "READ THRESHOLDS"}},
      {"status never answers, NT goes on", NT, ", \"fail\": [\"status\", \"enable\"]", true,
       {"STATUS", "ENABLE", "READ DATA", "READ THRESHOLDS"}},
      {"data read fails", NT, ", \"fail\": [\"read_data\"]", false, {"STATUS", "READ DATA"}},
      {"9x answering", W9x, "", true, {"STATUS", "READ DATA", "READ THRESHOLDS"}},
      {"9x disabled, enables and asks again", W9x, ", \"smart_enabled\": false", true,
       {"STATUS", "ENABLE", "STATUS", "READ DATA", "READ THRESHOLDS"}},
      {"9x status never answers", W9x, ", \"fail\": [\"status\"]", false, {"STATUS", "ENABLE", "STATUS"}},
      {"drive does not open", NT, ", \"fail\": [\"open\"]", false, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    SimulatedDriveSet drives;
    drives.Add("0.json", DriveProfile("M", "S", {Attribute(1, 100)}, c.More));
    // The second drive makes a wrong target possible, so the check for drive number 0 below has
    // something to rule out.
    drives.Add("1.json", DriveProfile("OTHER", "O"));
    drives.Use();
    // The family has to be set before the component is constructed, because the drive search in
    // the constructor already depends on it.
    platform::SetOsFamily(c.Family);
    OvixSmart smart(nullptr);
    smart.SetCurrentDrive(0);
    platform::ClearRequestLog();
    EXPECT_EQ(smart.Refresh(true), c.Result);
    EXPECT_EQ(RequestNames(), c.Requests);
    for (const auto& request : platform::RequestLog()) {
      // On 9x one driver path serves all drives and the request carries the drive number. On NT
      // the number is part of the path.
      EXPECT_EQ(request.Path, c.Family == W9x ? "\\\\.\\SMARTVSD" : "\\\\.\\PhysicalDrive0");
      EXPECT_EQ(request.DriveNumber, 0);
    }
    // The component has never held data before this refresh, so DataValid matches the result.
    // After an earlier good read a failure would leave it true.
    EXPECT_EQ(smart.GetDataValid(), c.Result);
    EXPECT_EQ(platform::OpenDeviceCount(), 0);
    // The failing rows pass through here too: a refresh that stops early must still close the
    // device and free its memory blocks.
    EXPECT_EQ(platform::AllocatedBlockCount(), 0);
  }
}

// The index -1 is not rejected beforehand. Refresh tries to open a device, the open fails, and no
// request is sent.
TEST_F(RefreshCycle, WithNoCurrentDriveTheNtFamilyFailsAtTheOpen) {
  drives_.Add("0.json", DriveProfile("M", "S"));
  drives_.Use();
  OvixSmart smart(nullptr);
  smart.SetCurrentDrive(-1);
  platform::ClearRequestLog();
  EXPECT_FALSE(smart.Refresh(true));
  EXPECT_EQ(platform::OpenAttempts(), 1);
  EXPECT_TRUE(platform::RequestLog().empty());
}

// Drive 0 fills every part of the held state: data, thresholds, log, full range and error logging.
// Drive 1 then fails at READ DATA, and none of it may change, not even in part.
TEST_F(RefreshCycle, AFailedDataReadKeepsWhatTheLastGoodReadLeft) {
  drives_.Add("0.json", DriveProfile("FULL", "F", {Attribute(1, 253, 0, 7), Attribute(5, 80, 100)},
                                     ", \"error_log_capability\": 1, \"revision\": 16"));
  drives_.Add("1.json", DriveProfile("BROKEN", "B", {Attribute(9, 50)}, ", \"fail\": [\"read_data\"]"));
  drives_.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  // These are copies on purpose. The getters give access to the component's own sectors, so a
  // reference would compare the memory with itself later on.
  const OvixSmartReport data = smart.GetSmartData();
  const OvixSmartLimits limits = smart.GetSmartLimitsSector();
  const OvixSmartLog log = smart.GetSmartLogSector();
  ASSERT_TRUE(smart.GetFullRange());
  ASSERT_TRUE(smart.GetErrorLoggingCapability());

  smart.SetCurrentDrive(1);
  EXPECT_FALSE(smart.Refresh(true));
  EXPECT_EQ(std::memcmp(&smart.GetSmartData(), &data, sizeof(data)), 0);
  EXPECT_EQ(std::memcmp(&smart.GetSmartLimitsSector(), &limits, sizeof(limits)), 0);
  EXPECT_EQ(std::memcmp(&smart.GetSmartLogSector(), &log, sizeof(log)), 0);
  EXPECT_TRUE(smart.GetDataValid());
  EXPECT_TRUE(smart.GetFullRange());
  EXPECT_TRUE(smart.GetErrorLoggingCapability());
  EXPECT_EQ(smart.GetRevision(), 16);

  // The earlier data is still what the checks judge: attribute 5 scales to 31 against 39.
  std::vector<std::uint32_t> limited;
  // The value 253 of attribute 1 makes the data full range, and the scaled figures fit value * 100
  // / 253 with the fraction dropped: 80 gives 31 and 100 gives 39. As 31 is below 39, attribute 5
  // is reported.
  smart.SetOnSmartLimit([&](TObject*, OvixSmartValueInfo* info) { limited.push_back(info->Id); });
  smart.CheckLimits();
  EXPECT_EQ(limited, std::vector<std::uint32_t>{5});
}

TEST_F(RefreshCycle, KeepsTheLastStatusAnswerForHosts) {
  struct Case {
    const char* Name;
    std::string More;
    bool Answered;
    std::uint8_t LbaMid;
    std::uint8_t LbaHigh;
  };
  // In the ATA standard 4F and C2 in these two registers mean that no threshold is exceeded, and
  // F4 and 2C that one is. A failing drive has therefore still answered. Without an answer both
  // bytes go back to 0.
  const Case kCases[] = {
      {"passed", "", true, 0x4F, 0xC2},
      {"threshold exceeded", ", \"status\": \"failing\"", true, 0xF4, 0x2C},
      {"status not answered", ", \"fail\": [\"status\"]", false, 0, 0},
      {"drive does not open", ", \"fail\": [\"open\"]", false, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    SimulatedDriveSet drives;
    drives.Add("0.json", DriveProfile("GOOD", "G", {Attribute(1, 100)}));
    drives.Add("1.json", DriveProfile("M", "S", {Attribute(1, 100)}, c.More));
    drives.Use();
    OvixSmart smart(nullptr);
    EXPECT_FALSE(smart.GetLastSmartStatus().Answered);
    ASSERT_TRUE(smart.Refresh(false));  // drive 0 answers: an earlier answer must not linger
    smart.SetCurrentDrive(1);
    // The result is ignored because it differs between the rows: what matters is the status answer
    // left behind, also after a refresh that fails.
    smart.Refresh(false);
    const OvixSmartStatusAnswer& answer = smart.GetLastSmartStatus();
    EXPECT_EQ(answer.Answered, c.Answered);
    EXPECT_EQ(answer.LbaMid, c.LbaMid);
    EXPECT_EQ(answer.LbaHigh, c.LbaHigh);
  }
}

// The boundary is a value of 253: 252 does not count as full range, and the slot does not matter,
// as drive 1 has it in the second. Returning to drive 0 shows that the flag is worked out anew and
// can be cleared again.
TEST_F(RefreshCycle, FullRangeFollowsEachGoodRead) {
  drives_.Add("0.json", DriveProfile("A", "A", {Attribute(1, 252), Attribute(2, 100)}));
  drives_.Add("1.json", DriveProfile("B", "B", {Attribute(1, 100), Attribute(2, 253)}));
  drives_.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  EXPECT_FALSE(smart.GetFullRange());
  smart.SetCurrentDrive(1);
  ASSERT_TRUE(smart.Refresh(false));
  EXPECT_TRUE(smart.GetFullRange());
  smart.SetCurrentDrive(0);
  ASSERT_TRUE(smart.Refresh(false));
  EXPECT_FALSE(smart.GetFullRange());
}

// Drive 1 has the value 50 and the held threshold is still 120 from drive 0. A limit check would
// fire on that mismatch, so it has to be skipped when the thresholds were not read. The warning
// check needs no threshold and reports 50 against 90, and the refresh as a whole succeeds.
TEST_F(RefreshCycle, WithoutThresholdsNoLimitEventFiresAndTheOldThresholdsStay) {
  drives_.Add("0.json", DriveProfile("A", "A", {Attribute(5, 100, 120)}));
  drives_.Add("1.json", DriveProfile("B", "B", {Attribute(5, 50, 0)}, ", \"fail\": [\"read_thresholds\"]"));
  drives_.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  smart.SetCurrentDrive(1);
  Names events;
  smart.SetOnSmartWarning([&](TObject*, OvixSmartValueInfo* info) { events.push_back("W" + std::to_string(info->Id)); });
  smart.SetOnSmartLimit([&](TObject*, OvixSmartValueInfo* info) { events.push_back("L" + std::to_string(info->Id)); });
  EXPECT_TRUE(smart.Refresh(true));
  EXPECT_EQ(events, Names{"W5"});
  EXPECT_EQ(smart.GetSmartLimit(0)->Threshold, 120);
}

// The log comes last and is optional for the result: when READ LOG fails, Refresh still returns
// true and the count of 7 from the other drive remains.
TEST_F(RefreshCycle, AFailedLogReadKeepsTheOldLog) {
  drives_.Add("0.json", DriveProfile("A", "A", {}, ", \"error_log_capability\": 1, \"error_log\": {\"version\": 1, "
                                                   "\"error_count\": 7, \"entries\": []}"));
  drives_.Add("1.json", DriveProfile("B", "B", {}, ", \"error_log_capability\": 1, \"fail\": [\"read_log\"]"));
  drives_.Use();
  OvixSmart smart(nullptr);
  ASSERT_TRUE(smart.Refresh(false));
  ASSERT_EQ(smart.GetSmartLogSector().DeviceErrorCount, 7);
  smart.SetCurrentDrive(1);
  EXPECT_TRUE(smart.Refresh(false));
  EXPECT_EQ(smart.GetSmartLogSector().DeviceErrorCount, 7);
}

// The component is a member of the derived fixture, so it is destroyed before the simulated drives
// held by the base class.
class RefreshEvents : public RefreshCycle {
 protected:
  // Slot 0 below the warning limit only, slot 1 below both, slot 2 below its threshold only,
  // slot 3 empty, slot 4 healthy.
  void SetUp() override {
    // With the default limit of 90, 80 and 60 warn but 95 does not, and 60 and 95 lie below their
    // thresholds of 70 and 100. Slot 3 has the value 1 against 50 and would raise both events if a
    // slot with Id 0 were not skipped.
    drives_.Add("0.json", DriveProfile("EVENTS", "E",
                                       {Attribute(1, 80, 10), Attribute(3, 60, 70), Attribute(5, 95, 100),
                                        Attribute(0, 1, 50), Attribute(9, 100, 50)},
                                       ", \"error_log_capability\": 1"));
    drives_.Use();
    smart_ = std::make_unique<OvixSmart>(nullptr);
    smart_->SetOnSmartWarning([this](TObject* sender, OvixSmartValueInfo* info) { Record("W", sender, info); });
    smart_->SetOnSmartLimit([this](TObject* sender, OvixSmartValueInfo* info) { Record("L", sender, info); });
  }

  // Runs inside the event, so it captures the state at that moment: how many devices are open and
  // whether the log has been read. The three lists grow together, one entry for each event.
  void Record(const std::string& kind, TObject* sender, OvixSmartValueInfo* info) {
    EXPECT_EQ(sender, smart_.get());
    events_.push_back(kind + std::to_string(info->Id));
    openDevices_.push_back(platform::OpenDeviceCount());
    logReads_.push_back(CountRequests("READ LOG"));
  }

  std::unique_ptr<OvixSmart> smart_;
  Names events_;
  std::vector<int> openDevices_;
  std::vector<int> logReads_;
};

TEST_F(RefreshEvents, AllWarningsComeBeforeAllLimitsInSlotOrder) {
  platform::ClearRequestLog();
  ASSERT_TRUE(smart_->Refresh(true));
  EXPECT_EQ(events_, (Names{"W1", "W3", "L3", "L5"}));
  // Handlers run with the drive open and before the error log is read.
  EXPECT_EQ(openDevices_, std::vector<int>(4, 1));
  // The parentheses matter: this is four elements of 0, one for each event, whereas braces would
  // make a list of the two numbers 4 and 0.
  EXPECT_EQ(logReads_, std::vector<int>(4, 0));
  EXPECT_EQ(CountRequests("READ LOG"), 1);
}

TEST_F(RefreshEvents, RefreshWithoutChecksFiresNothing) {
  ASSERT_TRUE(smart_->Refresh(false));
  EXPECT_TRUE(events_.empty());
}

TEST_F(RefreshEvents, TheWarningLimitDecidesWhichValuesWarn) {
  struct Case {
    int WarningLimit;
    Names Warnings;
  };
  // Limit 61 catches just the value 60, and 96 catches 80, 60 and 95. A limit of -1 acts like the
  // highest possible one: even 100 warns, while the empty slot stays silent.
  const Case kCases[] = {{0, {}}, {61, {"W3"}}, {96, {"W1", "W3", "W5"}}, {-1, {"W1", "W3", "W5", "W9"}}};
  for (const Case& c : kCases) {
    smart_->SetWarningLimit(c.WarningLimit);
    events_.clear();
    platform::ClearRequestLog();
    ASSERT_TRUE(smart_->Refresh(false));
    smart_->CheckWarnings();
    EXPECT_EQ(events_, c.Warnings) << c.WarningLimit;
  }
}

TEST_F(RefreshEvents, ChecksDoNothingUntilDataIsValid) {
  smart_->CheckWarnings();
  smart_->CheckLimits();
  EXPECT_TRUE(events_.empty());

  // Valid data that a failed Loaded refresh declares invalid is no longer judged.
  ASSERT_TRUE(smart_->Refresh(false));
  // Dropping the drive first makes the refreshes of SetAutoRead fail. They leave the data valid,
  // and it is the failed refresh in Loaded that finally marks it invalid.
  smart_->SetCurrentDrive(-1);
  smart_->SetAutoRead(true);
  events_.clear();
  smart_->Loaded();
  ASSERT_FALSE(smart_->GetDataValid());
  smart_->CheckWarnings();
  smart_->CheckLimits();
  EXPECT_TRUE(events_.empty());
}

TEST_F(RefreshEvents, NoHandlerAssignedIsNoError) {
  smart_->SetOnSmartWarning(nullptr);
  smart_->SetOnSmartLimit(nullptr);
  EXPECT_TRUE(smart_->Refresh(true));
  smart_->EventSmartChange(nullptr, nullptr);
}

// The exception passes through Refresh to the caller while the drive is open, so device and memory
// blocks must be released as the stack unwinds.
TEST_F(RefreshEvents, AHandlerThatThrowsStillLeavesTheDriveClosed) {
  smart_->SetOnSmartWarning([](TObject*, OvixSmartValueInfo*) { throw std::runtime_error("host failure"); });
  EXPECT_THROW(smart_->Refresh(true), std::runtime_error);
  EXPECT_EQ(platform::OpenDeviceCount(), 0);
  EXPECT_EQ(platform::AllocatedBlockCount(), 0);
}

TEST_F(RefreshEvents, AHandlerMayEmptyOrReplaceItsOwnEventWhileItRuns) {
  // Handlers that own captured state and change their event before they are done with it: a
  // one-shot warning handler, and a limit handler that hands over to another after one call.
  const std::string tag = "captured by the first handler";
  // The lambda uses its captured text after it has emptied the event that holds it. This works
  // only if the component keeps the running handler alive for the length of the call, otherwise
  // tag would be destroyed too early.
  smart_->SetOnSmartWarning([this, tag](TObject*, OvixSmartValueInfo* info) {
    smart_->SetOnSmartWarning(nullptr);
    events_.push_back(tag + " W" + std::to_string(info->Id));
  });
  smart_->SetOnSmartLimit([this, tag](TObject*, OvixSmartValueInfo* info) {
    smart_->SetOnSmartLimit(
        [this](TObject*, OvixSmartValueInfo* next) { events_.push_back("next L" + std::to_string(next->Id)); });
    events_.push_back(tag + " L" + std::to_string(info->Id));
  });
  ASSERT_TRUE(smart_->Refresh(true));
  // A change takes effect within the same pass: after W1 the emptied event raises no W3, and the
  // limit handler assigned during L3 already receives L5.
  EXPECT_EQ(events_, (Names{tag + " W1", tag + " L3", "next L5"}));

  int changes = 0;
  smart_->SetOnSmartChange([this, tag, &changes](TObject*, OvixSmartValue*, OvixSmartValue*) {
    smart_->SetOnSmartChange(nullptr);
    changes += static_cast<int>(tag.size());
  });
  smart_->EventSmartChange(nullptr, nullptr);
  smart_->EventSmartChange(nullptr, nullptr);
  // The handler removes itself on the first call, so the second call adds nothing and the sum is
  // the length of tag once, not twice.
  EXPECT_EQ(changes, static_cast<int>(tag.size()));
}

// The addresses are compared, not the contents: both records must arrive as the caller's own
// objects and in the order they were passed.
TEST_F(RefreshEvents, ChangeEventPassesBothRecordsWithTheComponentAsSender) {
  OvixSmartValue last{}, current{};
  int calls = 0;
  smart_->SetOnSmartChange([&](TObject* sender, OvixSmartValue* a, OvixSmartValue* b) {
    ++calls;
    EXPECT_EQ(sender, smart_.get());
    EXPECT_EQ(a, &last);
    EXPECT_EQ(b, &current);
  });
  smart_->EventSmartChange(&last, &current);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ovix::testing

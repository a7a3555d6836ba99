// Reading the NVMe logs through a drive set: the commands each read sends (a long error log in
// parts at their offsets), the simulated controller's logs and self-test, and a log that fails or
// lies costing that log alone.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DeviceBackend.h"
#include "DriveSet.h"
#include "NvmeAdminCommands.h"
#include "NvmeLogs.h"
#include "TestDrives.h"

namespace {

using namespace ovix::nvme;
using ovix::drives::DriveSet;
using ovix::testing::TempDir;
namespace platform = ovix::platform;
using platform::NvmeAdminKind;
using platform::NvmeAdminRequest;

// A simulated drive set over one profile, with every admin command it sends written down.
class ProfileSet {
 public:
  // The profile has to be in the directory before the backend is made over it. The observer
  // captures this, so a ProfileSet must stay where it was built as long as its drive set can send
  // commands.
  explicit ProfileSet(const std::string& profile) {
    ovix::testing::WriteFileBytes(dir_.File("0.json"), profile);
    set_ = std::make_unique<DriveSet>(platform::MakeSimulatedDriveBackend(dir_.Path()));
    // Each command adds its request and its reply together, in the order of sending, which lets
    // the tests check both which commands went out and in what order.
    set_->SetNvmeObserver([this](const std::string&, NvmeAdminRequest request, const platform::NvmeReply& reply) {
      sent_.push_back(request);
      replies_.push_back(reply);
    });
  }
  DriveSet& Set() { return *set_; }
  std::vector<NvmeAdminRequest>& Sent() { return sent_; }
  std::vector<platform::NvmeReply>& Replies() { return replies_; }
  // Gets the capabilities the log reads need, then forgets the requests sent so far, so that
  // Sent()[0] is the first command of the read under test. Call it before that read, not after.
  // replies_ is not cleared, so from here on the indexes of the two lists need not match.
  NvmeCapabilities Capabilities() {
    const NvmeIdentifyRead read = ReadNvmeIdentify(*set_, 0);
    EXPECT_TRUE(read.Identity) << read.Failure;
    sent_.clear();
    return read.Capabilities;
  }

 private:
  // Declared before set_ and therefore destroyed after it, so the directory outlives the drive set
  // that was made over it.
  TempDir dir_;
  std::unique_ptr<DriveSet> set_;
  std::vector<NvmeAdminRequest> sent_;
  std::vector<platform::NvmeReply> replies_;
};

TEST(NvmeLogReads, IdentifySaysHowManyErrorEntriesAndWhetherThereIsASelfTest) {
  struct Case {
    const char* profile;
    std::uint32_t entries;
    bool selfTest;
  };
  // A profile that gives no capacity gets 4 entries, and an empty self_test object is enough to
  // switch the self-test on. Identify stores the entry count less one in a byte, so 256 is the
  // largest; kept in 8 bits it would become 0.
  const Case kCases[] = {
      {R"({"kind": "nvme"})", 4, false},
      {R"({"kind": "nvme", "error_log_capacity": 1, "self_test": {}})", 1, true},
      {R"({"kind": "nvme", "error_log_capacity": 256})", 256, false},
  };
  for (const Case& c : kCases) {
    ProfileSet drive(c.profile);
    const NvmeCapabilities capabilities = drive.Capabilities();
    EXPECT_EQ(capabilities.ErrorLogEntries, c.entries) << c.profile;
    EXPECT_EQ(capabilities.DeviceSelfTest, c.selfTest) << c.profile;
  }
}

// 100 entries are 6,400 bytes: one transfer of 4,096 at offset 0 and the rest at offset 4,096,
// and an entry of the second part reaches the decoded log.
TEST(NvmeLogReads, AnErrorLogLongerThanOneTransferIsReadInPartsAtTheirOffsets) {
  std::string entries;
  // Error counts run down from 500 to 401, newest first, while the LBAs run up from 0. The counts
  // have to differ because the decoder leaves out an entry whose count it has already seen.
  for (int i = 0; i < 100; ++i) {
    entries += (i ? ", " : "") + std::string(R"({"error_count": )") + std::to_string(500 - i) + R"(, "lba": )" +
               std::to_string(i) + "}";
  }
  ProfileSet drive(R"({"kind": "nvme", "error_log_capacity": 100, "error_log": [)" + entries + "]}");
  const NvmeLogs logs = ReadNvmeLogs(drive.Set(), 0, drive.Capabilities());
  ASSERT_EQ(logs.ErrorLog.State, NvmeLogState::Read) << logs.ErrorLog.Reason;
  ASSERT_EQ(logs.ErrorLog.Value->Entries.size(), 100u);
  EXPECT_EQ(logs.ErrorLog.Value->Entries[0].ErrorCount, 500u);
  // Entry 99 starts at byte 99 * 64 = 6336, which is byte 2240 of the second part, so it is right
  // only if the parts were joined in order.
  EXPECT_EQ(logs.ErrorLog.Value->Entries[99].ErrorCount, 401u);
  EXPECT_EQ(logs.ErrorLog.Value->Entries[99].Lba, 99u);
  ASSERT_GE(drive.Sent().size(), 2u);
  EXPECT_EQ(drive.Sent()[0], platform::NvmeLogRequest(NvmeAdminKind::ErrorLog, 0, 4096));
  // The second request asks for what is left, 6400 - 4096 = 2304 bytes, and not for another full
  // transfer.
  EXPECT_EQ(drive.Sent()[1], platform::NvmeLogRequest(NvmeAdminKind::ErrorLog, 4096, 2304));
  const platform::NvmeCommandWords second = platform::NvmeCommandWordsOf(drive.Sent()[1]);
  EXPECT_EQ(second.cdw10, (575u << 16) | 0x01);  // 576 dwords less one, log 01h
  EXPECT_EQ(second.cdw12, 4096u);
}

// The whole read on a controller without the self-test: the error log, then the two thresholds;
// the self-test log is not asked for.
TEST(NvmeLogReads, ALogTheControllerDoesNotKeepCostsNoCommand) {
  // Status 641 is 0x281, type 2 and code 81h, which NvmeStatus names below. The profile has no
  // self_test object, and that is what makes the self-test log one the controller does not keep.
  ProfileSet drive(R"({"kind": "nvme", "warning_temperature_kelvin": 350,
                       "error_log": [{"error_count": 2, "status": 641}]})");
  const NvmeLogs logs = ReadNvmeLogs(drive.Set(), 0, drive.Capabilities());
  // NotKept is decided from the capabilities without asking the controller, which sets it apart
  // from Failed, where a command was sent and not answered.
  EXPECT_EQ(logs.SelfTestLog.State, NvmeLogState::NotKept);
  EXPECT_EQ(logs.SelfTestLog.Reason, "the controller has no device self-test, and keeps no self-test log");
  ASSERT_EQ(logs.ErrorLog.State, NvmeLogState::Read);
  ASSERT_EQ(logs.ErrorLog.Value->Entries.size(), 1u);
  EXPECT_EQ(logs.ErrorLog.Value->Entries[0].Status.Text(), "Unrecovered Read Error");
  ASSERT_EQ(logs.Thresholds.State, NvmeLogState::Read);
  EXPECT_EQ(logs.Thresholds.Value->OverKelvin, 350);  // the warning temperature, as controllers default it
  EXPECT_EQ(logs.Thresholds.Value->UnderKelvin, 0);
  // The exact count shows that nothing was sent for the self-test log; the order of the three is
  // checked too.
  ASSERT_EQ(drive.Sent().size(), 3u);
  EXPECT_EQ(drive.Sent()[0].kind, NvmeAdminKind::ErrorLog);
  EXPECT_EQ(drive.Sent()[1], platform::NvmeTemperatureThresholdRequest(platform::kNvmeOverTemperatureSelect));
  EXPECT_EQ(drive.Sent()[2], platform::NvmeTemperatureThresholdRequest(platform::kNvmeUnderTemperatureSelect));
  // The under threshold is chosen by bit 20 of cdw11; the over threshold leaves that word 0.
  EXPECT_EQ(platform::NvmeCommandWordsOf(drive.Sent()[2]).cdw11, 0x00100000u);
}

TEST(NvmeLogReads, AFailingLogCostsThatLogAloneAndSaysTheStatus) {
  struct Case {
    const char* fail;
    NvmeLogState errorLog, selfTestLog, thresholds;
    const char* reason;
  };
  const Case kCases[] = {
      {"error_log", NvmeLogState::Failed, NvmeLogState::Read, NvmeLogState::Read,
       "the controller did not answer Get Log Page Error Information (status 0x0002: Invalid Field in Command)"},
      {"self_test_log", NvmeLogState::Read, NvmeLogState::Failed, NvmeLogState::Read,
       "the controller did not answer Get Log Page Device Self-test (status 0x0002: Invalid Field in Command)"},
      {"features", NvmeLogState::Read, NvmeLogState::Read, NvmeLogState::Failed,
       "the controller did not answer Get Features Temperature Threshold (status 0x0002: Invalid Field in Command)"},
  };
  for (const Case& c : kCases) {
    // The self-test is switched on in every case. Without it the self-test log would be NotKept,
    // and its reason would be added to the text compared below.
    ProfileSet drive(std::string(R"({"kind": "nvme", "self_test": {}, "fail": [")") + c.fail + "\"]}");
    const NvmeLogs logs = ReadNvmeLogs(drive.Set(), 0, drive.Capabilities());
    EXPECT_EQ(logs.ErrorLog.State, c.errorLog) << c.fail;
    EXPECT_EQ(logs.SelfTestLog.State, c.selfTestLog) << c.fail;
    EXPECT_EQ(logs.Thresholds.State, c.thresholds) << c.fail;
    // Joining the three reasons checks two things at once: the failed log gives the expected text,
    // and the two that were read give none. The thresholds take two commands but count as one log,
    // so their failure is told once.
    const std::string reason = logs.ErrorLog.Reason + logs.SelfTestLog.Reason + logs.Thresholds.Reason;
    EXPECT_EQ(reason, c.reason) << c.fail;
  }
}

// A backend whose controller answers every log with fewer bytes than asked for.
class ShortAnswers final : public platform::DeviceBackend {
 public:
  platform::DeviceOpenResult Open(std::size_t) override { return {platform::DeviceError::NotFound, 0}; }
  std::vector<platform::AtaDriveEntry> ListAtaDrives() override { return {}; }
  platform::DeviceOpenResult OpenAta(const std::string&) override { return {platform::DeviceError::NotFound, 0}; }
  platform::AtaReply Execute(std::uint64_t, const platform::AtaCommand&) override { return {}; }
  void Close(std::uint64_t) override {}
  // The inner braces are one default entry, so there is one controller, which the test reads as
  // drive 0.
  std::vector<platform::NvmeControllerInfo> ListNvmeControllers() override { return {{}}; }
  // Opening succeeds, so the reads get as far as ExecuteNvme; the ATA side of this backend finds
  // nothing.
  platform::DeviceOpenResult OpenNvme(std::size_t) override { return {platform::DeviceError::None, 7}; }
  platform::NvmeReply ExecuteNvme(std::uint64_t, NvmeAdminRequest request) override {
    platform::NvmeReply reply;
    // Half of what each request transfers: 64 of 128 bytes for the error log and 282 of 564 for
    // the self-test log. A threshold request transfers no data, so half of it is still the whole
    // answer.
    reply.data.assign(platform::NvmeTransferLength(request) / 2, 0);
    // The thresholds come back in this result and not in the data, which is why they can still be
    // read.
    reply.result = 300;
    return reply;
  }
};

TEST(NvmeLogReads, ALogShorterThanAskedIsRefusedAndTheRestStillShows) {
  DriveSet set(std::make_shared<ShortAnswers>());
  // The capabilities are given directly, without an Identify: a self-test, and 2 error entries of
  // 64 bytes, hence the 128 bytes asked for.
  const NvmeLogs logs = ReadNvmeLogs(set, 0, NvmeCapabilities{true, 2});
  // Refused means that an answer came but could not be accepted; Failed is for a controller that
  // reports an error status.
  EXPECT_EQ(logs.ErrorLog.State, NvmeLogState::Refused);
  EXPECT_EQ(logs.ErrorLog.Reason, "the controller returned 64 bytes of the 128 asked for at offset 0");
  EXPECT_EQ(logs.SelfTestLog.State, NvmeLogState::Refused);
  EXPECT_EQ(logs.SelfTestLog.Reason, "the controller returned 282 bytes of the 564 asked for at offset 0");
  ASSERT_EQ(logs.Thresholds.State, NvmeLogState::Read);
  EXPECT_EQ(logs.Thresholds.Value->OverKelvin, 300);
}

// Each call is one read of the log, and the simulated test moves on with each read, so an extra
// call changes what the next one sees. After a failed read it returns an empty log, so the
// caller's checks go on without touching a missing value.
NvmeSelfTestLog SelfTestLogNow(ProfileSet& drive) {
  const NvmeLogRead<NvmeSelfTestLog> read = ReadNvmeSelfTestLog(drive.Set(), 0);
  EXPECT_EQ(read.State, NvmeLogState::Read) << read.Reason;
  return read.Value.value_or(NvmeSelfTestLog{});
}

// The simulated controller runs a started test for the script's reads of the log, then puts its
// result at the head of the log with the health log's hours, pushing the older results down.
TEST(NvmeSelfTest, ASimulatedTestRunsForItsReadsThenLeavesItsResultFirst) {
  ProfileSet drive(R"({"kind": "nvme", "health": {"power_on_hours": 812}, "self_test": {"reads": 2, "result": 7},
                       "self_test_log": [{"code": 1, "result": 0, "power_on_hours": 700}]})");
  const NvmeCapabilities capabilities = drive.Capabilities();
  ASSERT_EQ(SendNvmeSelfTest(drive.Set(), 0, capabilities, platform::kNvmeSelfTestExtended).Outcome,
            NvmeSelfTestOutcome::Sent);
  EXPECT_EQ(platform::NvmeCommandWordsOf(drive.Sent().back()).cdw10, 2u);
  EXPECT_EQ(platform::NvmeCommandWordsOf(drive.Sent().back()).nsid, 0xFFFFFFFFu);
  std::vector<int> completion;
  // With "reads" at 2, the two reads show the test running at 0 and 50 percent, and the third
  // finds it finished.
  for (int i = 0; i < 2; ++i) {
    const NvmeSelfTestLog log = SelfTestLogNow(drive);
    EXPECT_EQ(log.CurrentOperation, 2);
    completion.push_back(log.CurrentCompletion);
  }
  EXPECT_EQ(completion, (std::vector<int>{0, 50}));
  const NvmeSelfTestLog done = SelfTestLogNow(drive);
  EXPECT_EQ(done.CurrentOperation, 0);
  ASSERT_EQ(done.Results.size(), 2u);
  // The code is that of the test started, the result 7 is the script's, and 812 comes from the
  // health log; the result with 700 hours has moved to second place.
  EXPECT_EQ(done.Results[0].Code, 2);
  EXPECT_EQ(done.Results[0].Result, 7);
  EXPECT_EQ(done.Results[0].PowerOnHours, 812u);
  EXPECT_EQ(done.Results[1].PowerOnHours, 700u);
}

TEST(NvmeSelfTest, AbortEndsTheRunningTestAndASecondStartIsRefusedWhileOneRuns) {
  // Five reads are more than this test makes, so the test cannot finish by itself and only the
  // abort can end it.
  ProfileSet drive(R"({"kind": "nvme", "self_test": {"reads": 5}})");
  const NvmeCapabilities capabilities = drive.Capabilities();
  ASSERT_EQ(SendNvmeSelfTest(drive.Set(), 0, capabilities, platform::kNvmeSelfTestShort).Outcome,
            NvmeSelfTestOutcome::Sent);
  // The capabilities allow a self-test, so this second start does reach the controller, and its
  // status 0x011D, type 1 and code 1Dh, comes back as Failed and not as NotSupported.
  const NvmeSelfTestStart again = SendNvmeSelfTest(drive.Set(), 0, capabilities, platform::kNvmeSelfTestShort);
  EXPECT_EQ(again.Outcome, NvmeSelfTestOutcome::Failed);
  EXPECT_EQ(again.Reason, "the controller did not answer Device Self-test (status 0x011D: Device Self-test in Progress)");
  ASSERT_EQ(SendNvmeSelfTest(drive.Set(), 0, capabilities, platform::kNvmeSelfTestAbort).Outcome,
            NvmeSelfTestOutcome::Sent);
  const NvmeSelfTestLog log = SelfTestLogNow(drive);
  EXPECT_EQ(log.CurrentOperation, 0);
  ASSERT_EQ(log.Results.size(), 1u);
  EXPECT_EQ(log.Results[0].Code, 1);
  EXPECT_EQ(log.Results[0].Result, 1);  // aborted by a Device Self-test command
  // An abort with nothing running is accepted and changes nothing.
  ASSERT_EQ(SendNvmeSelfTest(drive.Set(), 0, capabilities, platform::kNvmeSelfTestAbort).Outcome,
            NvmeSelfTestOutcome::Sent);
  // Still one result: the second abort added none.
  EXPECT_EQ(SelfTestLogNow(drive).Results.size(), 1u);
}

TEST(NvmeSelfTest, WithoutTheSelfTestNothingIsSent) {
  ProfileSet drive(R"({"kind": "nvme"})");
  // Capabilities() is an argument, so it has run and cleared the list before SendNvmeSelfTest
  // starts; an empty list therefore speaks for the self-test alone.
  const NvmeSelfTestStart start = SendNvmeSelfTest(drive.Set(), 0, drive.Capabilities(), platform::kNvmeSelfTestShort);
  EXPECT_EQ(start.Outcome, NvmeSelfTestOutcome::NotSupported);
  EXPECT_TRUE(drive.Sent().empty());
}

}  // namespace

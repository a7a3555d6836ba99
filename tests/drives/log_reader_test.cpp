// The gate's refusals and their reasons, and log reads by address: READ LOG EXT or SMART READ LOG,
// the directory read once, pages asked and pages listed, logs the drive does not hold.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AtaCommands.h"
#include "DeviceBackend.h"
#include "DriveReader.h"
#include "DriveSet.h"
#include "LogReader.h"
#include "TestDrives.h"

namespace ovix::drives {
namespace {

using platform::AtaCarriage;
using platform::DeviceError;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// A simulated drive set's backend behind a narrower pass-through, counting what reaches it.
class NarrowBackend : public platform::DeviceBackend {
 public:
  NarrowBackend(std::unique_ptr<platform::DeviceBackend> inner, AtaCarriage carriage)
      : inner_(std::move(inner)), carriage_(carriage) {}
  platform::DeviceOpenResult Open(std::size_t drive) override { return inner_->Open(drive); }
  std::vector<platform::AtaDriveEntry> ListAtaDrives() override { return inner_->ListAtaDrives(); }
  platform::DeviceOpenResult OpenAta(const std::string& id) override { return inner_->OpenAta(id); }
  AtaReply Execute(std::uint64_t device, const AtaCommand& command) override {
    received.push_back(command);
    return inner_->Execute(device, command);
  }
  AtaCarriage Carriage(std::uint64_t) override { return carriage_; }
  void Close(std::uint64_t device) override { inner_->Close(device); }

  std::vector<AtaCommand> received;

 private:
  std::unique_ptr<platform::DeviceBackend> inner_;
  AtaCarriage carriage_;
};

std::string Pages(std::size_t count, char first = 'a') {
  std::string hex;
  for (std::size_t page = 0; page < count; ++page) hex += std::string(1024, static_cast<char>(first + page));
  return hex;
}

// One drive holding the extended self-test log (two pages) and a host log of three.
const std::string kLoggingDrive =
    R"({"model": "M", "serial": "S", "logs": {"07": ")" + Pages(2) + R"(", "80": ")" + Pages(3, 'c') + R"("}})";

struct Fixture {
  explicit Fixture(const std::string& profile, AtaCarriage carriage = platform::kCarriesEverything) {
    WriteFileBytes(folder.File("0.json"), profile);
    auto narrow = std::make_shared<NarrowBackend>(platform::MakeSimulatedDriveBackend(folder.Path()), carriage);
    backend = narrow.get();
    set = std::make_shared<DriveSet>(narrow);
  }
  std::vector<AtaRequest> Sent() const {
    std::vector<AtaRequest> sent;
    for (const AtaCommand& command : backend->received) sent.push_back(platform::ClassifyAtaCommand(command.registers));
    return sent;
  }
  TempDir folder;
  NarrowBackend* backend = nullptr;
  std::shared_ptr<DriveSet> set;
};

platform::AtaSector IdentifyOf(OpenDrive& drive) {
  const AtaReply reply = drive.Execute(platform::IdentifyCommand());
  EXPECT_EQ(reply.error, DeviceError::None);
  return reply.Sector().value_or(platform::AtaSector{});
}

TEST(Gate, RefusesWhatTheDeviceDoesNotCarryWithTheReasonAndSendsNothing) {
  platform::AtaCommand write;
  write.registers = {0xD6, 1, 0xE0, 0x4F, 0xC2, 0xA0, 0xB0};
  write.protocol = platform::AtaProtocol::PioDataOut;
  write.sectors = 1;
  write.data.assign(512, 0);
  struct Case {
    const char* what;
    AtaCommand command;
    AtaCarriage carriage;
    std::string reason;  // empty: sent
  };
  const Case kCases[] = {
      {"48-bit on 28-bit", platform::ReadLogExtCommand(0x07, 0, 1), platform::kCarries28BitOnly,
       "READ LOG EXT needs a 48-bit pass-through; this device carries 28-bit commands only"},
      {"48-bit on a full pass-through", platform::ReadLogExtCommand(0x07, 0, 1), platform::kCarriesEverything, ""},
      {"not IDENTIFY or SMART on the SMART controls", platform::CheckPowerModeCommand(),
       platform::kCarriesSmartControlsOnly,
       "CHECK POWER MODE needs ATA pass-through; this device carries IDENTIFY DEVICE and SMART commands only"},
      {"two pages on one-sector controls", platform::SmartReadLogCommand(0x80, 2), platform::kCarriesSmartControlsOnly,
       "SMART READ LOG of 2 sectors needs a multi-sector pass-through; this device carries one sector per command"},
      {"one page on one-sector controls", platform::SmartReadLogCommand(0x06, 1), platform::kCarriesSmartControlsOnly,
       ""},
      {"a write to the drive", write, platform::kCarriesEverything, "SMART WRITE LOG is sent in its own shape only"},
      {"another command", AtaCommand{{0, 1, 0, 0, 0, 0xE0, 0x30}, false, {}, platform::AtaProtocol::NonData, 0, {}, false},
       platform::kCarriesEverything, "command 30h is not one this system sends"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::Refusal(c.command, c.carriage).value_or(""), c.reason);
  }

  Fixture fixture(kLoggingDrive, platform::kCarries28BitOnly);
  std::vector<std::string> observed;
  fixture.set->SetObserver([&](const std::string&, const AtaCommand&, const AtaReply& reply) {
    observed.push_back(reply.refusal);
  });
  OpenDrive drive(*fixture.set, "0.json");
  ASSERT_TRUE(drive.IsOpen());
  const AtaReply refused = drive.Execute(platform::ReadLogExtCommand(0x07, 0, 1));
  EXPECT_EQ(refused.error, DeviceError::InvalidFunction);
  EXPECT_EQ(refused.refusal, "READ LOG EXT needs a 48-bit pass-through; this device carries 28-bit commands only");
  EXPECT_TRUE(fixture.backend->received.empty());
  EXPECT_EQ(observed, std::vector<std::string>{refused.refusal});  // traces see the refusal too
}

// A drive with General Purpose logging on a device that carries 48-bit commands: READ LOG EXT,
// the directory once, every listed page in one command.
TEST(LogReader, ReadsThroughReadLogExtAndTheDirectoryOnce) {
  Fixture fixture(kLoggingDrive);
  OpenDrive drive(*fixture.set, "0.json");
  LogReader reader(drive, IdentifyOf(drive));
  fixture.backend->received.clear();

  const LogRead all = reader.Read(0x07, 0, 0);
  ASSERT_TRUE(all.Succeeded());
  EXPECT_EQ(all.Via, AtaRequest::ReadLogExt);
  ASSERT_EQ(all.Pages.size(), 1024u);
  EXPECT_EQ(all.Pages[0], 0xAA);
  EXPECT_EQ(all.Pages[512], 0xBB);
  const LogRead third = reader.Read(0x80, 2, 1);
  ASSERT_TRUE(third.Succeeded());
  EXPECT_EQ(third.Pages, std::vector<std::uint8_t>(512, 0xEE));
  EXPECT_EQ(fixture.Sent(), (std::vector<AtaRequest>{AtaRequest::ReadLogExt, AtaRequest::ReadLogExt,
                                                     AtaRequest::ReadLogExt}));
  EXPECT_EQ(fixture.backend->received[2], platform::ReadLogExtCommand(0x80, 2, 1));

  // What the directory does not list is not asked for; pages past its end are not either.
  const LogRead absent = reader.Read(0x11);
  EXPECT_FALSE(absent.Listed);
  EXPECT_FALSE(absent.Succeeded());
  const LogRead past = reader.Read(0x80, 2, 2);
  ASSERT_TRUE(past.Failure);
  EXPECT_EQ(DescribeFailure(*past.Failure), "log 80h holds 3 pages");
  EXPECT_EQ(fixture.backend->received.size(), 3u);
  // The SMART self-test log is SMART READ LOG's alone; this drive does not hold it and aborts.
  const LogRead smartOnly = reader.Read(0x06);
  EXPECT_EQ(smartOnly.Via, AtaRequest::SmartReadLog);
  EXPECT_FALSE(smartOnly.Listed);  // the SMART directory (read now, once) does not list it
}

// The same drive behind a 28-bit pass-through: READ LOG EXT is refused before it is sent, with the
// reason, and the log is read through SMART READ LOG (which starts at page 0).
TEST(LogReader, A28BitDeviceReadsThroughSmartReadLogAndSaysWhy) {
  Fixture fixture(kLoggingDrive, platform::kCarries28BitOnly);
  OpenDrive drive(*fixture.set, "0.json");
  LogReader reader(drive, IdentifyOf(drive));
  fixture.backend->received.clear();

  const LogRead log = reader.Read(0x07, 0, 0);
  ASSERT_TRUE(log.Succeeded());
  EXPECT_EQ(log.Via, AtaRequest::SmartReadLog);
  EXPECT_EQ(log.ExtendedRefused, "READ LOG EXT needs a 48-bit pass-through; this device carries 28-bit commands only");
  EXPECT_EQ(log.Pages.size(), 1024u);
  const LogRead second = reader.Read(0x80, 1, 1);
  ASSERT_TRUE(second.Succeeded());
  EXPECT_EQ(second.Pages, std::vector<std::uint8_t>(512, 0xDD));
  for (const AtaCommand& sent : fixture.backend->received) EXPECT_FALSE(sent.extended);
  EXPECT_EQ(fixture.backend->received,
            (std::vector<AtaCommand>{platform::SmartReadLogCommand(0x00, 1), platform::SmartReadLogCommand(0x07, 2),
                                     platform::SmartReadLogCommand(0x80, 2)}));
}

// A drive of an older profile (no logs, no General Purpose logging): no directory, so the log is
// asked for and the drive aborts it; a log of READ LOG EXT's alone is not asked for at all.
TEST(LogReader, ADriveWithoutLogsAbortsAndExtendedOnlyLogsAreNotAsked) {
  Fixture fixture(R"({"model": "M", "serial": "S"})");
  OpenDrive drive(*fixture.set, "0.json");
  LogReader reader(drive, IdentifyOf(drive));
  fixture.backend->received.clear();
  const LogRead selfTest = reader.Read(0x06);
  ASSERT_TRUE(selfTest.Failure);
  EXPECT_EQ(selfTest.Failure->Kind, FailureKind::Aborted);
  EXPECT_EQ(selfTest.Failure->Step, AtaRequest::SmartReadLog);
  const LogRead extended = reader.Read(0x07, 0, 0);
  EXPECT_FALSE(extended.Listed);
  EXPECT_EQ(fixture.Sent(), (std::vector<AtaRequest>{AtaRequest::SmartReadLog, AtaRequest::SmartReadLog}));
  // The summary error log still answers as it always has.
  EXPECT_TRUE(reader.Read(0x01).Succeeded());
}

// A read asked for logs brings them after the SMART sectors, in the order asked.
TEST(LogReader, AReadBringsTheLogsItIsAskedFor) {
  Fixture fixture(kLoggingDrive);
  const LogRequest logs[] = {{0x07, 0, 0}, {0x06, 0, 1}};
  const AtaReading reading = ReadAtaDrive(*fixture.set, fixture.set->ListAta().at(0), PowerPolicy::Never, logs);
  ASSERT_TRUE(reading.Succeeded());
  ASSERT_EQ(reading.Logs.size(), 2u);
  EXPECT_TRUE(reading.Logs[0].Succeeded());
  EXPECT_EQ(reading.Logs[0].Address, 0x07);
  EXPECT_FALSE(reading.Logs[1].Listed);
  const AtaReading plain = ReadAtaDrive(*fixture.set, fixture.set->ListAta().at(0));
  EXPECT_TRUE(plain.Logs.empty());
}

}  // namespace
}  // namespace ovix::drives

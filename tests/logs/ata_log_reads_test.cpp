// show --all's reads on simulated drives: every log decoded on a drive that keeps them, a log that
// lies refused alone while the rest still shows, logs a 28-bit path cannot carry named so, and
// nothing sent for what the drive does not keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AtaCommands.h"
#include "AtaLogReads.h"
#include "AtaLogSet.h"
#include "DriveReader.h"
#include "DriveSet.h"
#include "LogPages.h"
#include "TestDrives.h"

namespace ovix::logs {
namespace {

using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;
using platform::AtaCarriage;
using platform::AtaReply;

// A simulated drive set's backend behind a chosen pass-through, keeping what reaches the drive.
class NarrowBackend : public platform::DeviceBackend {
 public:
  NarrowBackend(std::unique_ptr<platform::DeviceBackend> inner, AtaCarriage carriage)
      : inner_(std::move(inner)), carriage_(carriage) {}
  platform::DeviceOpenResult Open(std::size_t drive) override { return inner_->Open(drive); }
  std::vector<platform::AtaDriveEntry> ListAtaDrives() override { return inner_->ListAtaDrives(); }
  platform::DeviceOpenResult OpenAta(const std::string& id) override { return inner_->OpenAta(id); }
  AtaReply Execute(std::uint64_t device, const platform::AtaCommand& command) override {
    received.push_back(command);
    return inner_->Execute(device, command);
  }
  AtaCarriage Carriage(std::uint64_t) override { return carriage_; }
  void Close(std::uint64_t device) override { inner_->Close(device); }
  std::vector<platform::AtaCommand> received;

 private:
  std::unique_ptr<platform::DeviceBackend> inner_;
  AtaCarriage carriage_;
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const std::uint8_t b : bytes) hex += {kDigits[b >> 4], kDigits[b & 0x0F]};
  return hex;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Read {
  explicit Read(const std::string& profile, AtaCarriage carriage = platform::kCarriesEverything) {
    WriteFileBytes(folder.File("0.json"), profile);
    auto narrow = std::make_unique<NarrowBackend>(platform::MakeSimulatedDriveBackend(folder.Path()), carriage);
    backend = narrow.get();
    set = std::make_shared<drives::DriveSet>(std::shared_ptr<platform::DeviceBackend>(std::move(narrow)));
    const std::vector<drives::DriveEntry> entries = drives::DiscoverAtaDrives(*set);
    backend->received.clear();
    reading = drives::ReadAtaDrive(*set, entries.at(0), drives::PowerPolicy::Never, {}, AllAtaLogReads());
    logs = DecodeAtaLogs(reading);
  }
  bool Sent(std::uint8_t command, std::uint8_t address) const {
    for (const platform::AtaCommand& c : backend->received) {
      if (c.registers.command == command && c.registers.lbaLow == address) return true;
    }
    return false;
  }
  TempDir folder;
  NarrowBackend* backend = nullptr;
  std::shared_ptr<drives::DriveSet> set;  // keeps the backend
  drives::AtaReading reading;
  AtaLogSet logs;
};

const std::string kFailingSample = std::string(OVIX_SAMPLE_DRIVES) + "/2-terramede-failing.json";

TEST(AtaLogReads, DecodesEveryLogTheFailingSampleKeeps) {
  const Read read(ReadFile(kFailingSample));
  ASSERT_TRUE(read.reading.Succeeded());
  const AtaLogSet& logs = read.logs;
  EXPECT_EQ(logs.GeneralPurposeDirectory.State, LogState::Shown);
  ASSERT_EQ(logs.ExtendedErrors.State, LogState::Shown) << logs.ExtendedErrors.Why;
  EXPECT_EQ(logs.ExtendedErrors.Value->ErrorCount, 47u);
  EXPECT_EQ(logs.ExtendedErrors.Value->Entries.size(), 3u);
  ASSERT_EQ(logs.Sct.State, LogState::Shown) << logs.Sct.Why;
  EXPECT_EQ(logs.Sct.Value->Current, 43);
  ASSERT_EQ(logs.TemperatureHistory.State, LogState::Shown) << logs.TemperatureHistory.Why;
  EXPECT_EQ(logs.TemperatureHistory.Value->Samples.size(), 128u);
  ASSERT_EQ(logs.Erc.State, LogState::Shown) << logs.Erc.Why;
  ASSERT_EQ(logs.Statistics.State, LogState::Shown) << logs.Statistics.Why;
  EXPECT_EQ(StatisticValue(logs.Statistics.Value->Pages, 3, 0x20), 1422);
  EXPECT_TRUE(logs.Statistics.Value->PageRefusals.empty());
  ASSERT_EQ(logs.PhyEvents.State, LogState::Shown) << logs.PhyEvents.Why;
  EXPECT_EQ(logs.Selective.State, LogState::NotKept);
  EXPECT_FALSE(read.Sent(platform::kAtaSmart, 0x09));  // the SMART data says no selective self-test
}

// On a path of 28-bit commands the logs of READ LOG EXT alone are not carried; the rest is read by
// SMART READ LOG and shows.
TEST(AtaLogReads, APathOfTwentyEightBitCommandsSaysWhatItCannotCarry) {
  const Read read(ReadFile(kFailingSample), platform::kCarries28BitOnly);
  for (const platform::AtaCommand& c : read.backend->received) EXPECT_FALSE(c.extended);
  EXPECT_EQ(read.logs.ExtendedErrors.State, LogState::NotCarried);
  EXPECT_NE(read.logs.ExtendedErrors.Why.find("READ LOG EXT needs a 48-bit pass-through"), std::string::npos)
      << read.logs.ExtendedErrors.Why;
  EXPECT_EQ(read.logs.PhyEvents.State, LogState::NotCarried);
  EXPECT_EQ(read.logs.GeneralPurposeDirectory.State, LogState::NotCarried);
  EXPECT_EQ(read.logs.Sct.State, LogState::Shown);
  ASSERT_EQ(read.logs.Statistics.State, LogState::Shown) << read.logs.Statistics.Why;
  EXPECT_EQ(StatisticValue(read.logs.Statistics.Value->Pages, 1, 0x40), 331);
}

// A directory claiming 65,535 pages of the extended self-test log and a statistics page that names
// another: each refused alone, with its reason, the log never read; the other logs show.
TEST(AtaLogReads, ALogThatLiesIsRefusedAloneAndUnread) {
  test::LogPages directory;
  directory.Set(0, 1, 2).Set(2 * 0x04, 3, 2).Set(2 * 0x07, 0xFFFF, 2).Set(2 * 0x11, 1, 2);
  test::LogPages statistics(3);
  statistics.Set(8, 3).Set(9, 0).Set(10, 1).Set(11, 2);
  statistics.Set(512 + 2, 1).Set(512 + 8, 77, 4).Set(512 + 15, 0xC0);
  statistics.Set(1024 + 2, 4);  // page 2 says it is page 4
  test::LogPages phy;
  phy.Set(4, 0x1001, 2).Set(6, 5, 2);
  const std::string profile = R"({"model": "M", "serial": "S", "logs": {"00": ")" + Hex(directory.Bytes()) +
                              R"(", "04": ")" + Hex(statistics.Bytes()) + R"(", "07": ")" +
                              Hex(test::LogPages().Bytes()) + R"(", "11": ")" + Hex(phy.Bytes()) + R"("}})";
  const Read read(profile);
  const auto selfTest = std::find_if(read.reading.Logs.begin(), read.reading.Logs.end(),
                                     [](const drives::LogRead& r) { return r.Address == 0x07; });
  ASSERT_NE(selfTest, read.reading.Logs.end());
  ASSERT_TRUE(selfTest->Failure.has_value());
  EXPECT_EQ(selfTest->Failure->Refusal, "the directory lists 65535 pages for log 07h, which holds at most 255");
  EXPECT_FALSE(read.Sent(platform::kAtaReadLogExt, 0x07));
  ASSERT_EQ(read.logs.Statistics.State, LogState::Shown);
  EXPECT_EQ(StatisticValue(read.logs.Statistics.Value->Pages, 1, 0x08), 77);
  EXPECT_EQ(read.logs.Statistics.Value->PageRefusals, std::vector<std::string>{"page 02h says it is page 04h"});
  ASSERT_EQ(read.logs.PhyEvents.State, LogState::Shown);
  EXPECT_EQ(read.logs.PhyEvents.Value->Counters.at(0).Value, 5u);
}

// A drive without SCT gets no SCT request; a drive without the history table gets no table request.
TEST(AtaLogReads, NothingIsSentForWhatTheDriveDoesNotKeep) {
  const Read plain(R"({"model": "M", "serial": "S", "logs": {"06": ")" + Hex(test::LogPages().Bytes()) + R"("}})");
  EXPECT_EQ(plain.logs.Sct.State, LogState::NotKept);
  EXPECT_EQ(plain.logs.ExtendedErrors.State, LogState::NotKept);
  EXPECT_EQ(plain.logs.PhyEvents.State, LogState::NotKept);
  for (const platform::AtaCommand& c : plain.backend->received) {
    EXPECT_NE(c.registers.features, platform::kSmartWriteLog);
    EXPECT_NE(c.registers.lbaLow, 0x11);
    EXPECT_NE(c.registers.lbaLow, 0x03);
  }
}

}  // namespace
}  // namespace ovix::logs

// The emulated disk as a whole: what reaches the simulated drive, what its bridge refuses, how
// power states and a drive without General Purpose logging answer, and what the log says.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

#include "AtaCommands.h"
#include "DriveProfile.h"
#include "EmulatedDisk.h"
#include "SgAtaCommand.h"

namespace ovix::emulator {
namespace {

// Drives EmulatedDisk directly through Handle, with no program or SG_IO header in between. Each
// disk is made from a parsed profile, a bridge type and a command log; Send builds the
// PASS-THROUGH block, while the INQUIRY test also fills in requests by hand. Results are read from
// the answer's status, sense and data and from the log file. One log file serves a whole test, so
// its lines follow the order of every command sent so far.
constexpr char kProfile[] = R"({"model": "EMU TEST DISK 1", "serial": "E1", "firmware": "FW234567",
  "power_mode": "standby", "logs": {"06": ")";

platform::DriveImage ImageOf(const std::string& text) {
  // std::get throws if the text did not parse into an image, so a broken profile fails the test
  // here.
  return std::get<platform::DriveImage>(platform::ParseProfile(text));
}

std::string ProfileWithSelfTestLog(const std::string& extra = "") {
  // kProfile ends inside the open string of log 06. The 1024 hex digits make 512 zero bytes, one
  // sector, and the quote and brace close the string and the logs object. Text in extra follows
  // directly, so it has to begin with a comma.
  return std::string(kProfile) + std::string(1024, '0') + "\"}" + extra + "}";
}

class EmulatedDiskTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's log. Tests
    // within one process share the name, which is why TearDown removes the file.
    log_ = std::filesystem::temp_directory_path() / ("ovixemu-disk-test-" + std::to_string(::getpid()) + ".log");
  }
  void TearDown() override { std::filesystem::remove(log_); }

  // Sends `command` as the SG_IO backend would, in a block of `size`.
  ScsiAnswer Send(EmulatedDisk& disk, const platform::AtaCommand& command,
                  platform::PassThroughSize size = platform::PassThroughSize::Sixteen) {
    const auto block = platform::BuildPassThroughCommand(command, size);
    EXPECT_TRUE(block);
    // Only the size of this buffer is used, as the host's length; returned data arrives in the
    // ScsiAnswer.
    buffer_.assign(block->dataInLength + block->dataOutLength, 0);
    ScsiRequest request;
    request.cdb = std::span(block->cdb.data(), block->cdbLength);
    request.dataIn = block->dataInLength > 0;
    request.dataLength = static_cast<std::uint32_t>(buffer_.size());
    // Borrows the command's bytes, so the command must live until Handle returns.
    request.dataOut = command.data;
    return disk.Handle(request);
  }

  std::vector<std::string> LogLines() const {
    std::ifstream file(log_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path log_;
  std::vector<std::uint8_t> buffer_;
};

TEST_F(EmulatedDiskTest, StandbyDiskAnswersPowerCheckAsleepAndWakesForTheRest) {
  EmulatedDisk disk("ovixemu0", ImageOf(ProfileWithSelfTestLog()), *FindBridgeType("sat16"), CommandLog(log_));
  const ScsiAnswer power = Send(disk, platform::CheckPowerModeCommand());
  // The command went well, as the log's result=ok shows, yet the status is CHECK CONDITION because
  // the registers can only come back in the sense.
  ASSERT_EQ(power.status, kScsiCheckCondition);
  // Descriptor sense has an 8-byte header; byte 5 of the first descriptor is therefore index 13.
  EXPECT_EQ(power.sense[8 + 5], platform::kPowerModeStandby);  // the count register
  EXPECT_EQ(Send(disk, platform::SmartReadLogCommand(0x06)).status, kScsiGood);
  EXPECT_EQ(Send(disk, platform::IdentifyCommand()).status, kScsiGood);
  // The wake-up mark appears once, on the first command that needs the disk awake; IDENTIFY then
  // finds it running.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "ovixemu0 ata cmd=E5 feat=00 count=00 lba_low=00 proto=non-data result=ok",
                            "ovixemu0 ata cmd=B0 feat=D5 count=01 lba_low=06 proto=pio-in result=ok wake-up",
                            "ovixemu0 ata cmd=EC feat=00 count=01 lba_low=00 proto=pio-in result=ok",
                        }));
}

TEST_F(EmulatedDiskTest, LogsTheDriveDoesNotHoldAreAbortedAndGeneralPurposeOnesNeedTheFeature) {
  platform::DriveImage image = ImageOf(ProfileWithSelfTestLog());
  EmulatedDisk withLogging("ovixemu0", image, *FindBridgeType("sat16"), CommandLog(log_));
  EXPECT_EQ(Send(withLogging, platform::ReadLogExtCommand(0x06, 0, 1)).status, kScsiGood);
  const ScsiAnswer absent = Send(withLogging, platform::ReadLogExtCommand(0x03, 0, 1));
  ASSERT_EQ(absent.status, kScsiCheckCondition);
  // In descriptor sense the key is byte 1 and the additional code byte 2.
  EXPECT_EQ(absent.sense[1], kSenseKeyAborted);

  // IDENTIFY words 84 and 87 without bit 5: READ LOG EXT is aborted even for a log the drive has.
  image.identify[84 * 2] &= static_cast<std::uint8_t>(~0x20);
  image.identify[87 * 2] &= static_cast<std::uint8_t>(~0x20);
  EmulatedDisk withoutLogging("ovixemu1", image, *FindBridgeType("sat16"), CommandLog(log_));
  EXPECT_EQ(Send(withoutLogging, platform::ReadLogExtCommand(0x06, 0, 1)).sense[1], kSenseKeyAborted);
  // The same log is still readable through SMART, so only the General Purpose path is closed.
  EXPECT_EQ(Send(withoutLogging, platform::SmartReadLogCommand(0x06)).status, kScsiGood);
}

TEST_F(EmulatedDiskTest, ScsiCommandsBeyondInquiryAreRefusedAsADiskRefusesThem) {
  EmulatedDisk disk("ovixemu0", ImageOf(ProfileWithSelfTestLog()), *FindBridgeType("sat12"), CommandLog(log_));
  const std::uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
  ScsiRequest request;
  request.cdb = inquiry;
  request.dataIn = true;
  request.dataLength = 96;
  const ScsiAnswer answer = disk.Handle(request);
  ASSERT_EQ(answer.status, kScsiGood);
  ASSERT_EQ(answer.data.size(), 36u);
  // Vendor takes 8 characters, product 16 and revision 4. The 15-character model is padded with
  // one space, and the revision is the last four characters of FW234567.
  EXPECT_EQ(std::string(answer.data.begin() + 8, answer.data.begin() + 36), "ATA     EMU TEST DISK 1 4567");

  // Bit 0 of byte 1 asks for a vital product data page, here 89h, instead of the standard answer.
  const std::uint8_t vpd[6] = {0x12, 1, 0x89, 0, 96, 0};
  request.cdb = vpd;
  EXPECT_EQ(disk.Handle(request).sense[1], kSenseKeyIllegalRequest);

  // The 12-byte bridge: PASS-THROUGH (16) is an opcode it does not know, (12) goes through.
  const ScsiAnswer sixteen = Send(disk, platform::IdentifyCommand());
  ASSERT_EQ(sixteen.status, kScsiCheckCondition);
  EXPECT_EQ(sixteen.sense[1], kSenseKeyIllegalRequest);
  EXPECT_EQ(sixteen.sense[2], kAscInvalidOpcode);
  EXPECT_EQ(Send(disk, platform::IdentifyCommand(), platform::PassThroughSize::Twelve).status, kScsiGood);
  const std::vector<std::string> lines = LogLines();
  // Two INQUIRY commands, the refused 16-byte block and the accepted 12-byte one; the refusal is
  // therefore index 2.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "ovixemu0 scsi op=85 result=refused");
}

TEST(EmulatedDiskProfile, UnreadableProfilesNameTheFileAndTheProblem) {
  EXPECT_THROW(
      {
        try {
          LoadAtaProfile("/nonexistent/emu.json");
        } catch (const std::runtime_error& error) {
          EXPECT_NE(std::string(error.what()).find("/nonexistent/emu.json"), std::string::npos);
          // Rethrown so that the outer EXPECT_THROW still sees the exception after its message was
          // checked.
          throw;
        }
      },
      std::runtime_error);
  const std::filesystem::path nvme = std::filesystem::temp_directory_path() / "ovixemu-nvme-profile.json";
  // The temporary stream closes at the end of this statement, so the text is in the file before it
  // is loaded.
  std::ofstream(nvme) << R"({"kind": "nvme"})";
  EXPECT_THROW(LoadAtaProfile(nvme.string()), std::runtime_error);
  std::filesystem::remove(nvme);
}

}  // namespace
}  // namespace ovix::emulator

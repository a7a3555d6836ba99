// The ATA PASS-THROUGH (16) command blocks sent for each request of the SMART channel.
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "AtaCommands.h"
#include "SgAtaCommand.h"

namespace ovix::platform {
namespace {

using Cdb = std::array<std::uint8_t, kAtaPassThroughCdbLength>;

struct Case {
  const char* name;
  AtaRequest request;
  AtaTaskFile registers;  // as the channel fills them for drive 0
  Cdb cdb;
  std::uint32_t dataInLength;
  bool returnsRegisters;
};

// Byte 1: protocol (3 non-data, 4 PIO data-in); byte 2: CK_COND 0x20, T_DIR 0x08, BYT_BLOK 0x04,
// T_LENGTH in the count field 0x02; then features, count, LBA low/mid/high (low bytes at the even
// places), device, command.
const Case kChannelRequests[] = {
    {"identify", AtaRequest::Identify, {0x00, 1, 1, 0x00, 0x00, 0xA0, 0xEC},
     {0x85, 0x08, 0x0E, 0, 0x00, 0, 1, 0, 1, 0, 0x00, 0, 0x00, 0xA0, 0xEC, 0}, 512, false},
    {"enable", AtaRequest::SmartEnable, {0xD8, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0},
     {0x85, 0x06, 0x00, 0, 0xD8, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}, 0, false},
    {"return status", AtaRequest::SmartStatus, {0xDA, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0},
     {0x85, 0x06, 0x20, 0, 0xDA, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}, 0, true},
    // READ DATA and READ THRESHOLDS leave the count register 0; the block still asks for one sector.
    {"read data", AtaRequest::SmartReadData, {0xD0, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0},
     {0x85, 0x08, 0x0E, 0, 0xD0, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}, 512, false},
    {"read thresholds", AtaRequest::SmartReadThresholds, {0xD1, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0},
     {0x85, 0x08, 0x0E, 0, 0xD1, 0, 1, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}, 512, false},
    {"read log 1", AtaRequest::SmartReadLog, {0xD5, 1, 1, 0x4F, 0xC2, 0xA0, 0xB0},
     {0x85, 0x08, 0x0E, 0, 0xD5, 0, 1, 0, 1, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}, 512, false},
    {"short self-test", AtaRequest::SmartExecuteOffline, {0xD4, 1, 1, 0x4F, 0xC2, 0xA0, 0xB0},
     {0x85, 0x06, 0x00, 0, 0xD4, 0, 1, 0, 1, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}, 0, false},
    {"extended self-test", AtaRequest::SmartExecuteOffline, {0xD4, 1, 2, 0x4F, 0xC2, 0xA0, 0xB0},
     {0x85, 0x06, 0x00, 0, 0xD4, 0, 1, 0, 2, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0}, 0, false},
    // The answer is in the count register, so the registers come back as for RETURN STATUS.
    {"check power mode", AtaRequest::CheckPowerMode, {0x00, 0, 0, 0, 0, 0xA0, 0xE5},
     {0x85, 0x06, 0x20, 0, 0x00, 0, 0, 0, 0, 0, 0x00, 0, 0x00, 0xA0, 0xE5, 0}, 0, true},
};

class ChannelRequest : public ::testing::TestWithParam<Case> {};

AtaCommand Descriptor(AtaRequest request, const AtaTaskFile& registers) {
  const std::optional<AtaCommand> command = DescriptorFor(request, registers);
  EXPECT_TRUE(command.has_value());
  return command.value_or(AtaCommand{});
}

TEST_P(ChannelRequest, BuildsTheExactCommandBlock) {
  const Case& c = GetParam();
  const std::optional<PassThroughCommand> command = BuildPassThroughCommand(Descriptor(c.request, c.registers));
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->cdb, c.cdb);
  EXPECT_EQ(command->dataInLength, c.dataInLength);
  EXPECT_EQ(command->returnsRegisters, c.returnsRegisters);
}

// An odd drive number sets the master/slave bit (0xB0); the device file already names the disk,
// so the block is the same as for an even one.
TEST_P(ChannelRequest, OddDriveNumberSendsTheSameBlock) {
  const Case& c = GetParam();
  AtaTaskFile odd = c.registers;
  odd.device = 0xB0;
  const std::optional<PassThroughCommand> command = BuildPassThroughCommand(Descriptor(c.request, odd));
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->cdb, c.cdb);
}

INSTANTIATE_TEST_SUITE_P(AllOfTheChannel, ChannelRequest, ::testing::ValuesIn(kChannelRequests),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (ch == ' ' || ch == '-') ch = '_';
                           }
                           return name;
                         });

// A log read of several pages asks for all of them in one block; one of none is not sent.
TEST(PassThroughCommand, ALogReadAsksForEveryPageAndNoneIsNotSent) {
  EXPECT_FALSE(BuildPassThroughCommand(Descriptor(AtaRequest::SmartReadLog, {0xD5, 0, 1, 0x4F, 0xC2, 0xA0, 0xB0})));
  for (const std::uint8_t count : {2, 255}) {
    const std::optional<PassThroughCommand> block =
        BuildPassThroughCommand(Descriptor(AtaRequest::SmartReadLog, {0xD5, count, 6, 0x4F, 0xC2, 0xA0, 0xB0}));
    ASSERT_TRUE(block.has_value()) << int(count);
    EXPECT_EQ(block->cdb[6], count);
    EXPECT_EQ(block->dataInLength, count * 512u);
  }
}

// READ LOG EXT: 48-bit, the page number in LBA 15:8 and 39:32, a 16-bit page count.
TEST(PassThroughCommand, ReadLogExtCarriesItsHighBytesInSixteenBytesOnly) {
  const AtaCommand command = ReadLogExtCommand(0x07, 0x0102, 0x0203);
  const std::optional<PassThroughCommand> block = BuildPassThroughCommand(command);
  ASSERT_TRUE(block.has_value());
  const Cdb expected{0x85, 0x09, 0x0E, 0, 0x00, 0x02, 0x03, 0, 0x07, 0x01, 0x02, 0, 0x00, 0xA0, 0x2F, 0};
  EXPECT_EQ(block->cdb, expected);
  EXPECT_EQ(block->dataInLength, 0x203u * 512u);
  EXPECT_EQ(block->cdbLength, 16u);
  EXPECT_FALSE(BuildPassThroughCommand(command, PassThroughSize::Twelve).has_value());
}

// PASS-THROUGH (12): the 28-bit registers at their own places, twelve bytes sent.
TEST(PassThroughCommand, TwelveByteBlocksCarry28BitCommands) {
  const std::optional<PassThroughCommand> read =
      BuildPassThroughCommand(SmartReadLogCommand(0x06, 1), PassThroughSize::Twelve);
  ASSERT_TRUE(read.has_value());
  const Cdb readBlock{0xA1, 0x08, 0x0E, 0xD5, 0x01, 0x06, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(read->cdb, readBlock);
  EXPECT_EQ(read->cdbLength, 12u);
  EXPECT_EQ(read->dataInLength, 512u);
  const std::optional<PassThroughCommand> status = BuildPassThroughCommand(SmartStatusCommand(), PassThroughSize::Twelve);
  ASSERT_TRUE(status.has_value());
  const Cdb statusBlock{0xA1, 0x06, 0x20, 0xDA, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(status->cdb, statusBlock);
  EXPECT_TRUE(status->returnsRegisters);
}

// Data going to the drive: PIO data-out (5) or DMA (6), T_DIR clear, the data exactly its sectors.
TEST(PassThroughCommand, DataOutAndDmaBlocks) {
  AtaCommand write;
  write.registers = {0xD6, 1, 0xE0, 0x4F, 0xC2, 0xA0, 0xB0};  // SMART WRITE LOG E0h, one page
  write.protocol = AtaProtocol::PioDataOut;
  write.sectors = 1;
  write.data.assign(512, 0x5A);
  const std::optional<PassThroughCommand> block = BuildPassThroughCommand(write);
  ASSERT_TRUE(block.has_value());
  const Cdb expected{0x85, 0x0A, 0x06, 0, 0xD6, 0, 1, 0, 0xE0, 0, 0x4F, 0, 0xC2, 0xA0, 0xB0, 0};
  EXPECT_EQ(block->cdb, expected);
  EXPECT_EQ(block->dataOutLength, 512u);
  EXPECT_EQ(block->dataInLength, 0u);
  write.data.resize(511);
  EXPECT_FALSE(BuildPassThroughCommand(write).has_value());  // data short of its sector

  AtaCommand dmaRead = ReadLogExtCommand(0x04, 0, 1);
  dmaRead.protocol = AtaProtocol::DmaDataIn;
  ASSERT_TRUE(BuildPassThroughCommand(dmaRead).has_value());
  EXPECT_EQ(BuildPassThroughCommand(dmaRead)->cdb[1], 0x0D);  // DMA, EXTEND
}

// The block is built from the descriptor alone: a command the table does not name goes out as its
// fields say (the drive set, not the backend, decides what may be sent).
TEST(PassThroughCommand, TranslatesAnyDescriptorFieldByField) {
  AtaCommand command;
  command.registers = {0x11, 0x22, 0x33, 0x44, 0x55, 0xE0, 0x2F};
  command.extended = true;
  command.high = {0x66, 0x77, 0x88, 0x99, 0xAA};
  command.protocol = AtaProtocol::PioDataIn;
  command.sectors = 1;
  const std::optional<PassThroughCommand> block = BuildPassThroughCommand(command);
  ASSERT_TRUE(block.has_value());
  // EXTEND set in byte 1; the count field carries the transfer length (one block), its high byte 0.
  const Cdb expected{0x85, 0x09, 0x0E, 0x66, 0x11, 0x00, 0x01, 0x88, 0x33, 0x99, 0x44, 0xAA, 0x55, 0xE0, 0x2F, 0};
  EXPECT_EQ(block->cdb, expected);
  EXPECT_EQ(block->dataInLength, 512u);
  EXPECT_FALSE(block->returnsRegisters);

  command.protocol = AtaProtocol::NonData;
  command.sectors = 0;
  command.wantsRegisters = true;
  const Cdb nonData{0x85, 0x07, 0x20, 0x66, 0x11, 0x77, 0x22, 0x88, 0x33, 0x99, 0x44, 0xAA, 0x55, 0xE0, 0x2F, 0};
  ASSERT_TRUE(BuildPassThroughCommand(command).has_value());
  EXPECT_EQ(BuildPassThroughCommand(command)->cdb, nonData);
}

}  // namespace
}  // namespace ovix::platform

// The ATA PASS-THROUGH (16) command blocks sent for each request of the SMART channel.
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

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
};

class ChannelRequest : public ::testing::TestWithParam<Case> {};

TEST_P(ChannelRequest, BuildsTheExactCommandBlock) {
  const Case& c = GetParam();
  const std::optional<PassThroughCommand> command = BuildPassThroughCommand({c.request, c.registers});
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
  const std::optional<PassThroughCommand> command = BuildPassThroughCommand({c.request, odd});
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

TEST(PassThroughCommand, RequestsOutsideTheChannelGetNoCommandBlock) {
  const AtaTaskFile smart{0xD9, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0};
  EXPECT_FALSE(BuildPassThroughCommand({AtaRequest::UnknownSmart, smart}));
  EXPECT_FALSE(BuildPassThroughCommand({AtaRequest::UnknownCommand, {0, 0, 0, 0, 0, 0xA0, 0xEF}}));
  // The result record holds one sector: a log read of none or of two is not sent.
  for (const std::uint8_t count : {0, 2, 255}) {
    EXPECT_FALSE(BuildPassThroughCommand({AtaRequest::SmartReadLog, {0xD5, count, 1, 0x4F, 0xC2, 0xA0, 0xB0}}))
        << int(count);
  }
}

}  // namespace
}  // namespace ovix::platform

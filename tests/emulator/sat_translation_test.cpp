// The emulator's SAT layer against the project's own SG_IO backend: every command block the
// backend builds reads back as the command it came from, and every answer the emulator writes is
// judged by the backend as a real SAT layer's would be.
#include <gtest/gtest.h>

#include <vector>

#include "AtaCommands.h"
#include "BridgeTypes.h"
#include "SatTranslation.h"
#include "SgAtaCommand.h"
#include "SgCompletion.h"

namespace ovix::emulator {
namespace {

using platform::AtaCommand;
using platform::PassThroughSize;

// Restates a block the backend built as the request a host would send with it. The cdb is handed
// over as a span into the block's own array, cut to cdbLength, so the block has to stay alive
// while the request is used.
ScsiRequest RequestFor(const platform::PassThroughCommand& block, const AtaCommand& command) {
  ScsiRequest request;
  request.cdb = std::span<const std::uint8_t>(block.cdb.data(), block.cdbLength);
  request.dataIn = block.dataInLength > 0;
  // One length serves both directions; the sum is right as long as one of the two lengths is zero,
  // and dataIn says which way the bytes go.
  request.dataLength = block.dataInLength + block.dataOutLength;
  request.dataOut = command.data;
  return request;
}

// SMART (B0h) with subcommand D6h and the 4Fh/C2h signature that SMART commands carry in LBA Mid
// and High. It is the one round-trip case that sends data to the drive: 512 bytes, matching its
// single sector.
AtaCommand SmartWriteLog(std::uint8_t address) {
  AtaCommand command;
  command.registers = platform::AtaTaskFile{0xD6, 1, address, 0x4F, 0xC2, 0xA0, 0xB0};
  command.protocol = platform::AtaProtocol::PioDataOut;
  command.sectors = 1;
  command.data.assign(512, 0x5A);
  return command;
}

// A 48-bit read whose count needs both halves: 2Ch in the count register and 01h in its high byte
// make 0x012C, or 300 sectors. All six LBA bytes differ from each other, so a decoder that swaps
// two of them fails the comparison.
AtaCommand LongDmaRead() {
  AtaCommand command;
  command.registers = platform::AtaTaskFile{0, 0x2C, 0x10, 0x20, 0x30, 0x40, 0x25};
  command.extended = true;
  command.high = platform::AtaHighBytes{0, 0x01, 0x01, 0x02, 0x03};
  command.protocol = platform::AtaProtocol::DmaDataIn;
  command.sectors = 0x012C;
  return command;
}

struct RoundTrip {
  const char* name;
  AtaCommand command;
};

// Builds each command in both block sizes, decodes the bytes again and compares the whole command,
// so a field lost or moved on either side shows up as a difference.
TEST(SatTranslation, EveryBlockTheBackendBuildsDecodesToItsCommand) {
  const std::vector<RoundTrip> cases = {
      {"IDENTIFY", platform::IdentifyCommand()},
      {"SMART RETURN STATUS", platform::SmartStatusCommand()},
      {"SMART READ LOG 06h", platform::SmartReadLogCommand(0x06)},
      {"SMART READ LOG 09h, 3 pages", platform::SmartReadLogCommand(0x09, 3)},
      {"READ LOG EXT 04h page 7", platform::ReadLogExtCommand(0x04, 7, 1)},
      {"READ LOG EXT 03h page 258, 300 pages", platform::ReadLogExtCommand(0x03, 258, 300)},
      {"CHECK POWER MODE", platform::CheckPowerModeCommand()},
      {"SMART WRITE LOG E0h", SmartWriteLog(0xE0)},
      {"READ DMA EXT", LongDmaRead()},
  };
  for (const RoundTrip& test : cases) {
    for (const PassThroughSize size : {PassThroughSize::Sixteen, PassThroughSize::Twelve}) {
      const auto block = platform::BuildPassThroughCommand(test.command, size);
      if (!block) continue;  // a 48-bit command has no 12-byte block
      SCOPED_TRACE(std::string(test.name) + (size == PassThroughSize::Sixteen ? " (16)" : " (12)"));
      const Decoded decoded = DecodeAtaPassThrough(std::span(block->cdb.data(), block->cdbLength),
                                                   RequestFor(*block, test.command));
      // Has to stop the test here, since the lines below dereference the decoded command.
      ASSERT_TRUE(decoded.command) << decoded.refusal;
      // The comparison works on a copy because the command as written need not hold its sector
      // count in the registers, while the decoded one does.
      AtaCommand expected = test.command;
      // The block carries a data command's sector count in the count registers.
      if (expected.sectors > 0) {
        // For 300 pages (0x012C) the low byte 2Ch goes to count and, for a 48-bit command, 01h to
        // the high count. A command without the extend flag keeps the low byte only.
        expected.registers.count = static_cast<std::uint8_t>(expected.sectors & 0xFF);
        if (expected.extended) expected.high.count = static_cast<std::uint8_t>(expected.sectors >> 8);
      }
      EXPECT_EQ(decoded.command->command, expected);
      // A command that wants its registers back must have asked for them in the block with
      // CK_COND, and one that does not must have left the bit clear.
      EXPECT_EQ(decoded.command->checkCondition, test.command.wantsRegisters);
    }
  }
}

// Starts from a valid one-sector SMART log read and spoils one thing at a time, so each refusal
// can be put down to that one change.
TEST(SatTranslation, BlocksThatDoNotAgreeWithTheHostAreRefused) {
  const AtaCommand read = platform::SmartReadLogCommand(0x06);
  const auto block = platform::BuildPassThroughCommand(read);
  ASSERT_TRUE(block);
  const std::span cdb(block->cdb.data(), block->cdbLength);

  ScsiRequest shortBuffer = RequestFor(*block, read);
  // The block announces one sector of 512 bytes, but the host's buffer holds half of it.
  shortBuffer.dataLength = 256;
  EXPECT_FALSE(DecodeAtaPassThrough(cdb, shortBuffer).command);

  ScsiRequest wrongDirection = RequestFor(*block, read);
  // The block still describes a read while the request no longer says that data comes in.
  wrongDirection.dataIn = false;
  EXPECT_FALSE(DecodeAtaPassThrough(cdb, wrongDirection).command);

  // Changes a copy, so the block that RequestFor describes stays intact. Byte 1 holds the
  // protocol; the operation code in byte 0 is untouched, so the refusal comes from the protocol
  // and not from an unknown operation.
  auto resetProtocol = block->cdb;
  resetProtocol[1] = 0;  // hard reset
  EXPECT_FALSE(DecodeAtaPassThrough(std::span(resetProtocol.data(), block->cdbLength), RequestFor(*block, read)).command);

  // 25h is READ CAPACITY (10), a SCSI command of its own. unknownOperation tells "not a
  // pass-through block at all" from a pass-through block with bad contents.
  const std::uint8_t readCapacity[10] = {0x25};
  const Decoded notPassThrough = DecodeAtaPassThrough(readCapacity, ScsiRequest{});
  EXPECT_FALSE(notPassThrough.command);
  EXPECT_TRUE(notPassThrough.unknownOperation);
}

// The same IDENTIFY goes to the bridge in both sizes. The 16-byte block is refused as an unknown
// operation, as if the bridge had never heard of it, while the 12-byte one decodes, so the refusal
// is about the block and not the ATA command.
TEST(SatTranslation, Sat12BridgeKnowsNoSixteenByteBlock) {
  const BridgeType* sat12 = FindBridgeType("sat12");
  ASSERT_NE(sat12, nullptr);
  const AtaCommand identify = platform::IdentifyCommand();
  const auto sixteen = platform::BuildPassThroughCommand(identify, PassThroughSize::Sixteen);
  const auto twelve = platform::BuildPassThroughCommand(identify, PassThroughSize::Twelve);
  const Decoded refused = sat12->decode(std::span(sixteen->cdb.data(), 16), RequestFor(*sixteen, identify));
  EXPECT_FALSE(refused.command);
  EXPECT_TRUE(refused.unknownOperation);
  EXPECT_TRUE(sat12->decode(std::span(twelve->cdb.data(), 12), RequestFor(*twelve, identify)).command);
  // A name that is not in the list gives a null pointer, so a caller has to check before it uses
  // the bridge, as this test does above.
  EXPECT_EQ(FindBridgeType("jmicron-someday"), nullptr);
}

// What the backend makes of an answer: the outcome and the registers it hands on.
platform::AtaOutcome Judge(const ScsiAnswer& answer, bool registersWanted) {
  platform::SgCompletion completion;
  completion.scsiStatus = answer.status;
  // 08h is the SG driver's flag for "sense data is present". It is set only when the answer
  // carries sense, so the backend sees the same pairing that it would get from the kernel.
  completion.driverStatus = answer.sense.empty() ? 0 : 0x08;
  completion.sense = answer.sense;
  return platform::JudgeCompletion(completion, registersWanted);
}

TEST(SatTranslation, AnswersReadAsTheBackendExpectsFromSat) {
  // The second field is the CK_COND request: true for SMART RETURN STATUS, whose answer lies in
  // the registers, and false for IDENTIFY below, whose answer is its data.
  TunnelledCommand status{platform::SmartStatusCommand(), true, 0};
  platform::AtaReply passed;
  // LBA Mid and High of 4Fh/C2h are the drive's "no threshold exceeded" answer, and 50h is a
  // status byte without the error bit.
  passed.registers = platform::AtaRegisters{0, 0, 0, 0x4F, 0xC2, 0xA0, 0x50};

  // A command without CK_COND that went well: GOOD, no sense at all.
  TunnelledCommand identify{platform::IdentifyCommand(), false, 512};
  platform::AtaReply data;
  data.data.assign(512, 0x11);
  const ScsiAnswer good = EncodeSatAnswer(identify, data);
  EXPECT_EQ(good.status, kScsiGood);
  EXPECT_TRUE(good.sense.empty());
  EXPECT_EQ(good.data, data.data);

  // CK_COND: registers back in the ATA Status Return descriptor, RECOVERED ERROR 00h/1Dh.
  const ScsiAnswer withRegisters = EncodeSatAnswer(status, passed);
  // The sense bytes are indexed next. In the descriptor format, response code 72h, byte 1 is the
  // sense key and bytes 2 and 3 are the additional code and its qualifier.
  ASSERT_EQ(withRegisters.status, kScsiCheckCondition);
  EXPECT_EQ(withRegisters.sense[0], 0x72);
  EXPECT_EQ(withRegisters.sense[1], kSenseKeyRecovered);
  EXPECT_EQ(withRegisters.sense[3], 0x1D);
  // CHECK CONDITION looks like a failure, but with this sense it only delivers the registers, so
  // the judged error has to be None.
  const platform::AtaOutcome judged = Judge(withRegisters, true);
  EXPECT_EQ(judged.error, platform::DeviceError::None);
  ASSERT_TRUE(judged.registers);
  EXPECT_EQ(judged.registers->lbaMid, 0x4F);
  EXPECT_EQ(judged.registers->lbaHigh, 0xC2);

  // A 48-bit command's high bytes come back with the extend bit.
  TunnelledCommand extended{platform::ReadLogExtCommand(0x04, 0, 1), true, 512};
  platform::AtaReply high;
  high.high = platform::AtaHighBytes{0, 0x12, 0x34, 0x56, 0x78};
  // The backend is told that no registers are wanted and still hands on the high bytes it finds in
  // the sense.
  const platform::AtaOutcome judgedHigh = Judge(EncodeSatAnswer(extended, high), false);
  EXPECT_EQ(judgedHigh.high, high.high);

  // An abort: ABORTED COMMAND with status 51h and error 04h.
  platform::AtaReply aborted;
  aborted.error = platform::DeviceError::DriveAborted;
  aborted.registers.error = platform::kAtaErrorAbort;
  // The identify command did not ask for its registers, yet a failed command brings sense and
  // registers back all the same; without them the backend could not tell an abort from other
  // errors.
  const ScsiAnswer abortAnswer = EncodeSatAnswer(identify, aborted);
  EXPECT_EQ(abortAnswer.sense[1], kSenseKeyAborted);
  const platform::AtaOutcome judgedAbort = Judge(abortAnswer, false);
  EXPECT_EQ(judgedAbort.error, platform::DeviceError::DriveAborted);
  EXPECT_EQ(judgedAbort.errorRegister, platform::kAtaErrorAbort);
  ASSERT_TRUE(judgedAbort.registers);
  // 51h is 50h with bit 0, the error bit, set; it goes with the abort bit in the error register.
  EXPECT_EQ(judgedAbort.registers->status, 0x51);

  // A sleeping drive that does not answer: NOT READY.
  platform::AtaReply asleep;
  asleep.error = platform::DeviceError::NotReady;
  // This outcome must stay apart from DriveAborted: there the drive answered and refused, here it
  // did not answer.
  EXPECT_EQ(Judge(EncodeSatAnswer(status, asleep), true).error, platform::DeviceError::NotReady);
}

}  // namespace
}  // namespace ovix::emulator

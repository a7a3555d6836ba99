// The SCT requests, the only writes the gate lets out: exactly the temperature history table read
// and the ERC get, judged by the sector they write; and log reads that never reset a counter. A
// simulated drive answers them as its profile says.
#include <gtest/gtest.h>

#include <cstring>

#include "AtaCommands.h"
#include "DriveProfile.h"
#include "OvixAtaLogRecords.h"
#include "SimulatedDrive.h"

namespace ovix::platform {
namespace {

// Tests Refusal, which judges a command's registers, shape and sector and gives a reason when it
// may not go out, and SimulatedDrive, which answers by what its JSON profile holds. The gate cases
// start from an allowed command and change one aspect of it, mostly the sector through WithSector,
// so a refusal can be traced to that change. The simulated drive keeps state between commands: the
// temperature history request has to be served before the data transfer log can be read.
AtaCommand WithSector(AtaCommand command, std::uint16_t action, std::uint16_t function, std::uint16_t selection,
                      std::uint16_t value = 0, std::size_t strayByte = 0) {
  OvixSctCommand sct{};
  sct.Action = action;
  sct.Function = function;
  sct.Selection = selection;
  sct.Value = value;
  // strayByte is an index into Reserved with 0 meaning none, so Reserved[0] cannot be marked this
  // way.
  if (strayByte != 0) sct.Reserved[strayByte] = 1;
  // Replaces the start of the sector only; the registers stay those of the command passed in. Its
  // data must already hold at least sizeof sct bytes.
  std::memcpy(command.data.data(), &sct, sizeof sct);
  return command;
}

TEST(SctRequests, TheGateLetsOutTheNamedRequestsOnlyJudgingTheSector) {
  const AtaCommand history = SctTemperatureHistoryRequestCommand();
  AtaCommand otherLog = history;
  otherLog.registers.lbaLow = 0x09;  // the selective self-test log: a write would start a test's spans
  // Count, sector total and payload grow together, so the refusal is about the second sector and
  // not about a mismatch between them.
  AtaCommand twoSectors = history;
  twoSectors.registers.count = 2;
  twoSectors.sectors = 2;
  twoSectors.data.resize(1024);
  AtaCommand noRegisters = history;
  noRegisters.wantsRegisters = false;
  struct Case {
    const char* what;
    AtaCommand command;
    std::string reasonPart;  // empty: sent
  };
  // The WithSector rows keep the history command's registers, so the sector alone decides. A get
  // with a value of 70 behind it is refused as well, because the rest of the sector must be zero.
  const Case cases[] = {
      {"history table read", history, ""},
      {"ERC get, read timer", SctErcGetCommand(false), ""},
      {"ERC get, write timer", SctErcGetCommand(true), ""},
      {"Write Same", WithSector(history, 2, 1, 0), "SCT action 2, function 1, selection 0 is not a request"},
      {"ERC set", WithSector(history, 3, 1, 1, 70), "SCT action 3, function 1, selection 1 is not a request"},
      {"ERC restore default", WithSector(history, 3, 5, 0), "SCT action 3, function 5"},
      {"another data table", WithSector(history, 5, 1, 3), "SCT action 5, function 1, selection 3"},
      {"data table write", WithSector(history, 5, 2, 2), "SCT action 5, function 2"},
      {"feature control", WithSector(history, 4, 1, 1), "SCT action 4"},
      {"a stray byte after the request", WithSector(history, 5, 1, 2, 0, 100), "with further bytes"},
      {"a value after the request", WithSector(history, 3, 2, 1, 70), "with further bytes"},
      {"another log", otherLog, "SMART WRITE LOG to log 09h would change the drive"},
      {"two sectors", twoSectors, "carries one sector"},
      {"shape without registers", noRegisters, "is sent in its own shape only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> why = Refusal(c.command, kCarriesEverything);
    if (c.reasonPart.empty()) {
      // The message is evaluated only when the expectation fails, which is when why holds a value.
      EXPECT_FALSE(why.has_value()) << *why;
    } else {
      ASSERT_TRUE(why.has_value());
      EXPECT_NE(why->find(c.reasonPart), std::string::npos) << *why;
    }
  }
  // A device that carries nothing out gets no request either.
  EXPECT_EQ(Refusal(history, kCarriesSmartControlsOnly).value_or(""),
            "SMART WRITE LOG writes to the drive; this device carries no data to the drive");
}

TEST(SctRequests, LogReadsGoOutWithoutFeaturesSoNoCounterIsReset) {
  const AtaCommand read = ReadLogExtCommand(kOvixPhyEventCountersAddress, 0, 1);
  EXPECT_EQ(read.registers.features, 0);
  // A 48-bit command has two features bytes, so both halves have to be zero.
  EXPECT_EQ(read.high.features, 0);
  EXPECT_FALSE(Refusal(read, kCarriesEverything).has_value());
  AtaCommand reset = read;
  reset.registers.features = 0x01;
  const std::optional<std::string> why = Refusal(reset, kCarriesEverything);
  ASSERT_TRUE(why.has_value());
  EXPECT_NE(why->find("resets the Phy event counters"), std::string::npos) << *why;
}

// Pads hex text to 1024 digits, which is one 512-byte sector. start must not be longer than that,
// since the unsigned subtraction would wrap.
std::string PageHex(const std::string& start) { return start + std::string(1024 - start.size(), '0'); }

DriveImage SctImage(bool withErc) {
  const std::string profile = std::string("{") + (withErc ? R"("erc": {"read": 70, "write": 300}, )" : "") +
                              R"("logs": {"E0": ")" + PageHex("0300") + R"(", "E1": ")" + PageHex("02000100") + R"("}})";
  // ParseProfile returns a variant; std::get throws if the profile did not yield a DriveImage,
  // which ends the test at once.
  return std::get<DriveImage>(ParseProfile(profile));
}

TEST(SctRequests, ASimulatedDriveMakesTheTableReadableOnlyAfterTheRequest) {
  SimulatedDrive drive(SctImage(true));
  EXPECT_EQ(drive.Serve(SmartReadLogCommand(kOvixSctDataTransferAddress)).error, DeviceError::DriveAborted);
  EXPECT_EQ(drive.Serve(SctTemperatureHistoryRequestCommand()).error, DeviceError::None);
  const AtaReply table = drive.Serve(SmartReadLogCommand(kOvixSctDataTransferAddress));
  ASSERT_EQ(table.error, DeviceError::None);
  EXPECT_EQ(table.data.at(0), 0x02);
  EXPECT_EQ(table.data.at(2), 0x01);
  // SCT status now names the request as the last SCT command.
  const AtaReply status = drive.Serve(SmartReadLogCommand(kOvixSctCommandStatusAddress));
  ASSERT_EQ(status.error, DeviceError::None);
  // The history request is action 5, function 1; their low bytes stand at offsets 16 and 18.
  EXPECT_EQ(status.data.at(16), 5);
  EXPECT_EQ(status.data.at(18), 1);

  const AtaReply read = drive.Serve(SctErcGetCommand(false));
  ASSERT_EQ(read.error, DeviceError::None);
  EXPECT_EQ(read.registers.count | read.registers.lbaLow << 8, 70);
  const AtaReply write = drive.Serve(SctErcGetCommand(true));
  // The timer is split over two registers, low byte in count and high byte in lbaLow: 300 is
  // 0x012C, so 0x2C and 0x01. The read timer's 70 fits in count alone.
  EXPECT_EQ(write.registers.count | write.registers.lbaLow << 8, 300);
}

TEST(SctRequests, ASimulatedDriveAbortsWhatItsProfileLacks) {
  // Both SCT logs are present here, so the abort comes from the missing timers alone.
  SimulatedDrive noErc(SctImage(false));
  EXPECT_EQ(noErc.Serve(SctErcGetCommand(false)).error, DeviceError::DriveAborted);
  SimulatedDrive noSct(std::get<DriveImage>(ParseProfile("{}")));
  EXPECT_EQ(noSct.Serve(SctTemperatureHistoryRequestCommand()).error, DeviceError::DriveAborted);
  EXPECT_EQ(noSct.Serve(SmartReadLogCommand(kOvixSctCommandStatusAddress)).error, DeviceError::DriveAborted);
}

TEST(SctRequests, TheProfileSaysWhatIdentifyOffers) {
  const DriveImage image = SctImage(true);
  // Bytes 412 and 413 are IDENTIFY word 206, stored low byte first.
  const std::uint16_t sct = static_cast<std::uint16_t>(image.identify[412] | image.identify[413] << 8);
  EXPECT_EQ(sct & 0x0029, 0x0029);  // SCT, ERC, data tables
  const DriveImage plain = std::get<DriveImage>(ParseProfile("{}"));
  EXPECT_EQ(plain.identify[412] | plain.identify[413] << 8, 0);
}

}  // namespace
}  // namespace ovix::platform

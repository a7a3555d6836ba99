// USB bridge types: the strings people and the drive database name them by, what each carries, the
// bridge ids sysfs reports, and the tunnels' command blocks byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtaCommands.h"
#include "UsbBridgeType.h"
#include "UsbTunnelCommand.h"

namespace ovix::platform {
namespace {

// Options keep their order and spelling, while a default or an alias folds away: "sat,16" becomes
// "sat" because 16 is what plain "sat" means, and "usbjmicron,p,x,1" loses just its "usb".
TEST(BridgeTypeStrings, EachAcceptedSpellingHasOneCanonicalName) {
  const struct {
    const char* text;
    const char* canonical;
  } cases[] = {
      {"sat", "sat"},           {"sat,16", "sat"},        {"sat,12", "sat,12"},
      {"jmicron", "jmicron"},   {"usbjmicron,x", "jmicron,x"}, {"usbjmicron,p,x,1", "jmicron,p,x,1"},
      {"jmicron,0", "jmicron,0"}, {"cypress", "cypress"},  {"usbcypress,0x25", "cypress,0x25"},
      {"usbsunplus", "sunplus"}, {"prolific", "prolific"}, {"none", "none"},
  };
  for (const auto& c : cases) {
    const BridgeTypeParse parsed = ParseBridgeType(c.text);
    // ASSERT rather than EXPECT, because the next line reads the optional; a refused spelling ends
    // the test here with the parser's own reason.
    ASSERT_TRUE(parsed.type) << c.text << ": " << parsed.error;
    EXPECT_EQ(BridgeTypeName(*parsed.type), c.canonical) << c.text;
  }
}

// A refusal leaves the type empty and puts the reason in the error. The near misses matter most:
// "usb" is a prefix with no type behind it, "jmicron,0,1" names two ports, and the bare comma in
// "none," already counts as an option.
TEST(BridgeTypeStrings, MalformedOnesAreRefusedWithTheReason) {
  const struct {
    // A std::string rather than a C string, because one case holds a NUL: its seven bytes are
    // "sat", NUL and ",12". Passed as a C string it would end after "sat" and be accepted.
    std::string text;
    const char* reason;
  } cases[] = {
      {"", "it is empty"},
      {"scsi", "the types are sat"},
      {"usb", "the types are sat"},
      {"sat,13", "sat takes 12 or 16"},
      {"sat,12,12", "sat takes 12 or 16"},
      {"jmicron,2", "jmicron takes p, x and a port"},
      {"jmicron,x,x", "jmicron takes p, x and a port"},
      {"jmicron,0,1", "jmicron takes p, x and a port"},
      {"cypress,0x2", "cypress takes an operation code"},
      {"cypress,0xzz", "cypress takes an operation code"},
      {"sunplus,1", "sunplus takes no options"},
      {"none,", "none takes no options"},
      {std::string(4096, 'a'), "it is too long"},
      {std::string("sat\0,12", 7), "the types are sat"},
  };
  for (const auto& c : cases) {
    const BridgeTypeParse parsed = ParseBridgeType(c.text);
    EXPECT_FALSE(parsed.type) << c.text;
    // The reason is looked for as a part of the error, so the wording around it may change without
    // touching the table.
    EXPECT_NE(parsed.error.find(c.reason), std::string::npos) << parsed.error;
    EXPECT_LT(parsed.error.size(), 200u) << "hostile text is cut short in the error";
  }
}

// The two 28-bit causes differ: "sat,12" is limited by its command block, while "jmicron,0" gains
// 48-bit commands once ",x" is added. Sunplus is the reverse of "sat,12": it takes 48-bit commands
// but a single sector at a time.
TEST(BridgeTypeCarriage, EachTypeDeclaresWhatItLoses) {
  const struct {
    const char* type;
    bool extended;
    bool multiSector;
    RegisterReturn registers;
    bool anyCommand;
  } cases[] = {
      {"sat", true, true, RegisterReturn::All, true},
      {"sat,12", false, true, RegisterReturn::All, true},
      {"jmicron,0", false, false, RegisterReturn::SmartStatusOnly, true},
      {"jmicron,x,0", true, false, RegisterReturn::SmartStatusOnly, true},
      {"cypress", false, false, RegisterReturn::All, true},
      {"sunplus", true, false, RegisterReturn::All, true},
      {"prolific", false, false, RegisterReturn::All, true},
      {"none", false, false, RegisterReturn::None, false},
  };
  for (const auto& c : cases) {
    // The optional is read unchecked, so a type added to the table must be one that
    // ParseBridgeType accepts.
    const AtaCarriage carriage = CarriageOf(*ParseBridgeType(c.type).type);
    EXPECT_EQ(carriage.extended, c.extended) << c.type;
    EXPECT_EQ(carriage.multiSector, c.multiSector) << c.type;
    EXPECT_EQ(carriage.registers, c.registers) << c.type;
    EXPECT_EQ(carriage.anyCommand, c.anyCommand) << c.type;
  }
}

// Refusal gives nullopt when the command may go and the text for the user otherwise. With
// SmartStatusOnly, SMART RETURN STATUS passes but CHECK POWER MODE does not, although both answer
// in registers.
TEST(BridgeTypeCarriage, TheGateRefusesRegisterAnswersABridgeCannotReturn) {
  const AtaCarriage jmicron = CarriageOf(*ParseBridgeType("jmicron,0").type);
  EXPECT_EQ(Refusal(SmartStatusCommand(), jmicron), std::nullopt);
  EXPECT_EQ(Refusal(CheckPowerModeCommand(), jmicron), "CHECK POWER MODE answers in the registers; this device returns none");
  EXPECT_EQ(Refusal(ReadLogExtCommand(0x07, 0, 1), CarriageOf(*ParseBridgeType("sat,12").type)),
            "READ LOG EXT needs a 48-bit pass-through; this device carries 28-bit commands only");
}

// One closing newline is accepted, as sysfs attributes end with one, and either letter case gives
// the same number. A second newline is refused like a fifth digit.
TEST(UsbIds, OnlyFourHexDigitsAreAnId) {
  EXPECT_EQ(ParseUsbId("idVendor", "152d\n").value, 0x152d);
  EXPECT_EQ(ParseUsbId("idVendor", "152D").value, 0x152d);
  const struct {
    std::string text;
    const char* shown;
  } refused[] = {
      {"", "\"\""}, {"\n", "\"?\""}, {"152", "\"152\""}, {"152d0", "\"152d0\""}, {"15 d", "\"15 d\""},
      {"zzzz", "\"zzzz\""}, {"0x15", "\"0x15\""}, {"152d\n\n", "\"152d??\""}, {std::string(4096, '1'), "..."},
  };
  for (const auto& c : refused) {
    const UsbIdParse parsed = ParseUsbId("idVendor", c.text);
    EXPECT_FALSE(parsed.value) << c.text;
    EXPECT_NE(parsed.error.find("idVendor is not four hex digits: "), std::string::npos);
    EXPECT_NE(parsed.error.find(c.shown), std::string::npos) << parsed.error;
  }
  // The text form leaves the release out; the key adds it when the bridge reports one. Numbers are
  // padded to four digits, so 0x0001 gives "0001".
  EXPECT_EQ(UsbIdsText({0x152d, 0x0578, 0x0100}), "152d:0578");
  EXPECT_EQ(UsbIdsKey({0x152d, 0x0578, 0x0100}), "152d:0578:0100");
  EXPECT_EQ(UsbIdsKey({0x46f4, 0x0001, std::nullopt}), "46f4:0001");
}

// Takes just the first cdbLength bytes of the command block, so comparing the result checks the
// block's length as well as its bytes.
std::vector<std::uint8_t> Bytes(const ScsiCommand& command) {
  return {command.cdb.begin(), command.cdb.begin() + static_cast<std::ptrdiff_t>(command.cdbLength)};
}

using B = std::vector<std::uint8_t>;

// The port goes into the device byte: IDENTIFY through "jmicron,0" has 0xA0 in byte 10, SMART READ
// DATA through "jmicron,1" has 0xB0. The option in "cypress,0x25" replaces byte 0 and leaves the
// 0x24 in byte 1. With ",p" the JMicron block grows from 12 to 14 bytes.
TEST(TunnelBlocks, EachFamilyLaysOutTheRegistersWhereItsBridgesReadThem) {
  const struct {
    const char* type;
    AtaCommand command;
    B block;
    ScsiDirection direction;
    // Bytes of data the command moves. JMicron repeats it in bytes 3 and 4, high byte first: 512
    // is 0x02, 0x00, and the single byte of RETURN STATUS is 0, 1. Prolific has the same 0x02, 0
    // in bytes 8 and 9.
    std::uint32_t length;
  } cases[] = {
      {"jmicron,0", IdentifyCommand(), B{0xDF, 0x10, 0, 0x02, 0x00, 0, 1, 0, 0, 0, 0xA0, 0xEC}, ScsiDirection::In, 512},
      {"jmicron,1", SmartReadDataCommand(),
       B{0xDF, 0x10, 0, 0x02, 0x00, 0xD0, 1, 0, 0x4F, 0xC2, 0xB0, 0xB0}, ScsiDirection::In, 512},
      {"jmicron,p,0", SmartEnableCommand(),
       B{0xDF, 0x10, 0, 0, 0, 0xD8, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0x06, 0x7B}, ScsiDirection::None, 0},
      // RETURN STATUS goes as one byte of data in, whatever the command's own protocol.
      {"jmicron,0", SmartStatusCommand(), B{0xDF, 0x10, 0, 0, 1, 0xDA, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0},
       ScsiDirection::In, 1},
      {"jmicron,x,0", ReadLogExtCommand(0x07, 0, 1), B{0xDF, 0x10, 0, 0x02, 0, 0, 1, 0x07, 0, 0, 0xA0, 0x2F},
       ScsiDirection::In, 512},
      {"cypress", IdentifyCommand(), B{0x24, 0x24, 0x80, 0xBE, 1, 0, 0, 1, 0, 0, 0, 0xA0, 0xEC, 0, 0, 0},
       ScsiDirection::In, 512},
      {"cypress,0x25", SmartStatusCommand(), B{0x25, 0x24, 0, 0xBE, 1, 0, 0xDA, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0, 0},
       ScsiDirection::None, 0},
      {"sunplus", SmartReadThresholdsCommand(), B{0xF8, 0, 0x22, 0x10, 1, 0xD1, 1, 0, 0x4F, 0xC2, 0xA0, 0xB0},
       ScsiDirection::In, 512},
      {"sunplus", CheckPowerModeCommand(), B{0xF8, 0, 0x22, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0xE5}, ScsiDirection::None, 0},
      {"prolific", SmartReadLogCommand(0x06), B{0xD8, 0x15, 0, 0xD5, 0x06, 0x7B, 0, 0, 0x02, 0, 1, 0x06, 0x4F, 0xC2, 0xA0, 0xB0},
       ScsiDirection::In, 512},
  };
  for (const auto& c : cases) {
    const std::optional<TunnelPlan> plan = BuildTunnelPlan(c.command, *ParseBridgeType(c.type).type);
    ASSERT_TRUE(plan) << c.type;
    // Several cases share a type, so the message names the command too.
    EXPECT_EQ(Bytes(plan->command), c.block) << c.type << " " << AtaRequestName(ClassifyAtaCommand(c.command.registers));
    EXPECT_EQ(plan->command.direction, c.direction) << c.type;
    EXPECT_EQ(plan->command.length, c.length) << c.type;
  }
}

// The status of RETURN STATUS lies in the registers, which these tunnels fetch with a second
// command. Cypress repeats the original block with byte 2 changed from 0 to 0x01; Sunplus and
// Prolific use a block of their own that names no ATA command.
TEST(TunnelBlocks, RegisterAnswersAreReadBackWithTheFamilysOwnBlock) {
  const struct {
    const char* type;
    B readBack;
  } cases[] = {
      {"cypress", B{0x24, 0x24, 0x01, 0xBE, 1, 0, 0xDA, 0, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0, 0, 0}},
      {"sunplus", B{0xF8, 0, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"prolific", B{0xD7, 0, 0, 0, 0x06, 0x7B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const std::optional<TunnelPlan> plan = BuildTunnelPlan(SmartStatusCommand(), *ParseBridgeType(c.type).type);
    ASSERT_TRUE(plan && plan->readBack) << c.type;
    EXPECT_EQ(Bytes(*plan->readBack), c.readBack) << c.type;
    // The read-back fetches data even though RETURN STATUS itself moves none on these families.
    EXPECT_EQ(plan->readBack->direction, ScsiDirection::In);
    // A command that answers in data asks for no registers.
    EXPECT_FALSE(BuildTunnelPlan(IdentifyCommand(), *ParseBridgeType(c.type).type)->readBack) << c.type;
  }
  // JMicron needs no second command: its one byte of data in already is the status, which
  // statusAsData tells the caller.
  const std::optional<TunnelPlan> jmicron = BuildTunnelPlan(SmartStatusCommand(), *ParseBridgeType("jmicron,0").type);
  EXPECT_TRUE(jmicron->statusAsData);
  EXPECT_FALSE(jmicron->readBack);
}

// The block has one byte for each register, so page 0x0102 is split: the preset carries 0x01 in
// byte 8, and the command that follows carries 0x02 in the same byte. A 28-bit command has no high
// bytes and gets no preset.
TEST(TunnelBlocks, SunplusPresetsTheHighBytesOfA48BitCommandFirst) {
  const std::optional<TunnelPlan> plan = BuildTunnelPlan(ReadLogExtCommand(0x04, 0x0102, 1), *ParseBridgeType("sunplus").type);
  ASSERT_TRUE(plan && plan->preset);
  EXPECT_EQ(Bytes(*plan->preset), (B{0xF8, 0, 0x23, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}));
  EXPECT_EQ(Bytes(plan->command), (B{0xF8, 0, 0x22, 0x10, 1, 0, 1, 0x04, 0x02, 0, 0xA0, 0x2F}));
  EXPECT_FALSE(BuildTunnelPlan(IdentifyCommand(), *ParseBridgeType("sunplus").type)->preset);
}

TEST(TunnelBlocks, CommandsATunnelCannotSayAreNotBuilt) {
  // IDENTIFY with nothing but its protocol changed. Sunplus builds the plain IDENTIFY, so the
  // refusal can come from DMA alone.
  AtaCommand dma = IdentifyCommand();
  dma.protocol = AtaProtocol::DmaDataIn;
  // Each refusal is an empty plan, so nothing is sent in a shortened form. "jmicron,x,0" shows the
  // boundary: log page 0 is built, page 0x100 is not, as its high byte would be lost.
  const struct {
    const char* type;
    AtaCommand command;
    const char* why;
  } cases[] = {
      {"cypress", ReadLogExtCommand(0x07, 0, 1), "48-bit on a 28-bit tunnel"},
      {"prolific", ReadLogExtCommand(0x07, 0x100, 1), "a high byte Prolific cannot carry"},
      {"jmicron,0", ReadLogExtCommand(0x07, 0, 1), "48-bit without ,x"},
      {"jmicron,x,0", ReadLogExtCommand(0x07, 0x100, 1), "a high byte JMicron cannot carry"},
      {"jmicron", IdentifyCommand(), "no port known"},
      {"jmicron,0", CheckPowerModeCommand(), "registers JMicron does not return"},
      {"sunplus", SmartReadLogCommand(0x01, 2), "two sectors"},
      {"sunplus", dma, "DMA"},
      {"sat", IdentifyCommand(), "no tunnel"},
      {"none", IdentifyCommand(), "no tunnel"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(BuildTunnelPlan(c.command, *ParseBridgeType(c.type).type)) << c.type << ": " << c.why;
  }
}

TEST(TunnelAnswers, RegistersComeFromEachFamilysLayout) {
  // Byte 0 holds no register here; bytes 1 to 7 are taken in order, ending with the status 0x50.
  const B eight{0x00, 0x04, 0xFF, 0x11, 0x4F, 0xC2, 0xA0, 0x50};
  EXPECT_EQ(RegistersFromReadBack(BridgeFamily::Cypress, eight), (AtaRegisters{0x04, 0xFF, 0x11, 0x4F, 0xC2, 0xA0, 0x50}));
  EXPECT_EQ(RegistersFromReadBack(BridgeFamily::Sunplus, eight), (AtaRegisters{0x04, 0xFF, 0x11, 0x4F, 0xC2, 0xA0, 0x50}));
  // Prolific puts the status first and spreads the LBA and device registers over even offsets:
  // 0x11 at 4, 0xF4 at 6, 0x2C at 8 and 0xA0 at 10. The status 0x50 from byte 0 therefore moves to
  // the end of the result.
  const B sixteen{0x50, 0x04, 0xFF, 0, 0x11, 0, 0xF4, 0, 0x2C, 0, 0xA0, 0, 0, 0, 0, 0};
  EXPECT_EQ(RegistersFromReadBack(BridgeFamily::Prolific, sixteen), (AtaRegisters{0x04, 0xFF, 0x11, 0xF4, 0x2C, 0xA0, 0x50}));
  EXPECT_FALSE(RegistersFromReadBack(BridgeFamily::Prolific, eight)) << "a short answer holds no registers";
  EXPECT_FALSE(RegistersFromReadBack(BridgeFamily::Jmicron, sixteen));

  // The byte is the LBA high value of RETURN STATUS: C2h means passed and 2Ch means a threshold
  // was exceeded. The matching LBA mid value is filled in, so SmartStatusPassed can judge both as
  // it does for real registers.
  EXPECT_EQ(SmartStatusPassed(JmicronStatusFromByte(0xC2)->lbaMid, JmicronStatusFromByte(0xC2)->lbaHigh), true);
  EXPECT_EQ(SmartStatusPassed(JmicronStatusFromByte(0x2C)->lbaMid, JmicronStatusFromByte(0x2C)->lbaHigh), false);
  // Any other byte must give no answer, since taking it for either verdict would invent a drive
  // status.
  EXPECT_FALSE(JmicronStatusFromByte(0x01)) << "JM20336 answers 01h whatever the status";
}

// The query is built from a type without a port, as the port is what it asks for. It reads one
// byte, hence 0, 1 in bytes 3 and 4. In the answer 0x04 alone means port 0 and 0x40 alone port 1;
// 0x44 has both bits set.
TEST(TunnelAnswers, JmicronPortComesFromTheBridgesPortStateByte) {
  EXPECT_EQ(Bytes(JmicronPortQuery(*ParseBridgeType("jmicron").type)),
            (B{0xDF, 0x10, 0, 0, 1, 0, 0x72, 0x0F, 0, 0, 0, 0xFD}));
  EXPECT_EQ(JmicronPortFromAnswer(0x04), 0);
  EXPECT_EQ(JmicronPortFromAnswer(0x40), 1);
  EXPECT_EQ(JmicronPortFromAnswer(0x44), std::nullopt) << "both ports: the user must choose";
  EXPECT_EQ(JmicronPortFromAnswer(0x00), std::nullopt) << "no drive";
}

}  // namespace
}  // namespace ovix::platform

// Parsing drivedb.h text (invented entries in its syntax), refusing malformed entries by line, and
// looking drives up.
#include <gtest/gtest.h>

#include "DriveDatabase.h"
#include "DriveDatabaseFile.h"

namespace ovix::drivedb {
namespace {

const char* const kText = R"db(/* a comment { "not", "an", "entry", "", "" } */
  { "VERSION: 9.9 invented",
    "-", "-", "Version information", ""
  },
  { "DEFAULT", "-", "-", "Default settings",
    "-v 5,raw16(raw16),Realloc "  // a comment between strings
    "-v 9,raw24(raw8),Hours "
    "-v 12,raw48,Only_Disks,HDD "
    "-v 13,raw48,Only_Flash,SSD"
  },
  { "Zephyr Z1", "ZEPHYR Z1-[0-9]+", "", "Check \"this\".\nTwice.",
    "-v 9,minutes -v 5,raw48:012345 -F xerrorlba"
  },
  { "Zephyr Z2 broken", "ZEPHYR Z2(", "", "", "" },
  { "Zephyr Z3 bad preset", "ZEPHYR Z3", "", "", "-v 300,raw48,Too_High" },
  { "Zephyr Z4 four fields", "ZEPHYR Z4", "", "" },
  { "Zephyr Z5", "ZEPHYR Z5.*", "FW(1|2)", "", "-v 194,temp10x" },
  { "Zephyr any", "ZEPHYR .*", "", "", "" },
  { "USB: Box; Bridge", "0x1234:0x5678", "", "", "-d sat" },
  { "$Switched off", "ZEPHYR Z6", "", "", "" },
)db";

// The ten entries are sorted by kind: the version, DEFAULT with its four presets, three drives,
// one USB bridge and three refusals. The "$" entry appears in none of these lists. A refusal does
// not end the parse, as Z5 and the entries after it are still read.
TEST(DriveDatabase, ParsesEntriesAndRefusesMalformedOnesByLine) {
  const DriveDatabase database = ParseDriveDatabase(kText, "test");
  EXPECT_EQ(database.Version, "9.9 invented");
  ASSERT_EQ(database.Defaults.size(), 4u);
  EXPECT_EQ(database.Defaults[0].Format.Format, RawFormat::Raw16Raw16);
  ASSERT_EQ(database.Drives.size(), 3u);
  EXPECT_EQ(database.Drives[0].Family, "Zephyr Z1");
  // An entry's line is the one with its opening brace, even when its fields run over several
  // lines.
  EXPECT_EQ(database.Drives[0].Line, 11);
  EXPECT_EQ(database.Drives[0].Warning, "Check \"this\".\nTwice.");
  EXPECT_EQ(database.Drives[0].FirmwareBugs, std::vector<std::string>{"xerrorlba"});
  ASSERT_EQ(database.UsbBridges.size(), 1u);
  EXPECT_EQ(database.UsbBridges[0].Presets, "-d sat");
  ASSERT_EQ(database.Refused.size(), 3u);
  EXPECT_EQ(database.Refused[0].Line, 14);
  EXPECT_NE(database.Refused[0].Reason.find("model pattern"), std::string::npos);
  EXPECT_EQ(database.Refused[1].Line, 15);
  EXPECT_NE(database.Refused[1].Reason.find("1 to 255"), std::string::npos);
  EXPECT_EQ(database.Refused[2].Line, 16);
  EXPECT_NE(database.Refused[2].Reason.find("5 fields"), std::string::npos);
}

// Entries are tried in file order, and "ZEPHYR .*" comes last among the drives, so it catches
// models that the narrower entries turn down. With firmware FW22, "FW(1|2)" covers just the first
// three characters, so Z5 fails and the lookup goes on to "Zephyr any".
TEST(DriveDatabase, MatchesWholeStringsFirstEntryFirst) {
  const DriveDatabase database = ParseDriveDatabase(kText, "test");
  struct Case {
    const char* Model;
    const char* Firmware;
    const char* Family;  // "": no entry
  };
  const Case cases[] = {
      {"ZEPHYR Z1-100", "A", "Zephyr Z1"},
      {"ZEPHYR Z1-100X", "A", "Zephyr any"},  // the pattern must match the whole model
      {"XZEPHYR Z1-100", "A", ""},
      {"ZEPHYR Z5 plus", "FW2", "Zephyr Z5"},
      {"ZEPHYR Z5 plus", "FW3", "Zephyr any"},  // the firmware pattern narrows too
      {"ZEPHYR Z5 plus", "FW22", "Zephyr any"},
      {"ZEPHYR Z6", "", "Zephyr any"},  // "$" entries are switched off
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Model);
    EXPECT_EQ(LookUpDrive(database, c.Model, c.Firmware).Family(), c.Family);
  }
}

// Name and format are merged separately. For Z1, "9,minutes" brings its own name and replaces
// Hours, while "5,raw48:012345" changes the format alone and leaves Realloc in place.
TEST(DriveDatabase, PresetsOfTheEntryWinOverDefault) {
  const DriveDatabase database = ParseDriveDatabase(kText, "test");
  const DriveKnowledge z1 = LookUpDrive(database, "ZEPHYR Z1-7", "");
  EXPECT_EQ(z1.NameOf(9), "Power_On_Minutes");
  EXPECT_EQ(z1.FormatOf(9).Format, RawFormat::Min2Hour);
  EXPECT_EQ(z1.NameOf(5), "Realloc");  // the preset without a name keeps DEFAULT's
  EXPECT_EQ(z1.FormatOf(5), (FormatSpec{RawFormat::Raw48, "012345"}));
  // No preset mentions 200, so its name is empty and its format falls back to Raw48.
  EXPECT_EQ(z1.NameOf(200), "");
  EXPECT_EQ(z1.FormatOf(200).Format, RawFormat::Raw48);
  EXPECT_EQ(LookUpDrive(database, "ZEPHYR Z5", "FW1").FormatOf(194).Format, RawFormat::Temp10x);
  // Presets meant for the other kind of drive are left out when the kind is known.
  EXPECT_EQ(LookUpDrive(database, "ZEPHYR Z1-7", "", DriveKind::Ssd).NameOf(12), "");
  // Preset 12 is marked HDD and 13 SSD. For an SSD, 12 loses its name and 13 keeps its own; with
  // no kind given, the HDD preset applies as well.
  EXPECT_EQ(LookUpDrive(database, "ZEPHYR Z1-7", "", DriveKind::Ssd).NameOf(13), "Only_Flash");
  EXPECT_EQ(LookUpDrive(database, "ZEPHYR Z1-7", "").NameOf(12), "Only_Disks");
}

// Even the empty text must give a refusal, so a caller can tell that nothing was read. The refusal
// also needs a line of at least 1.
TEST(DriveDatabase, MalformedTextGivesRefusalsNotACrash) {
  const char* const cases[] = {"", "garbage", "{ \"a\", \"b\"", "{ \"unterminated }", "/* open", "{ \"a\" \"b\" x }",
                               "{ \"\\q\", \"\", \"\", \"\", \"\" }", "}}}{{{", "{ , }"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const DriveDatabase database = ParseDriveDatabase(text, "test");
    EXPECT_TRUE(database.Drives.empty());
    // Stops this test before Refused[0] is read from an empty list.
    ASSERT_FALSE(database.Refused.empty());
    EXPECT_GE(database.Refused[0].Line, 1);
  }
}

// The text sets 9 and nothing else, so the format of 5 can come just from the built-in table,
// while the entry's own preset still decides 9.
TEST(DriveDatabase, WithoutDefaultTheBuiltInTableStandsUnder) {
  const DriveDatabase database = ParseDriveDatabase(R"({ "Only", "ONLY", "", "", "-v 9,seconds" })", "test");
  const DriveKnowledge knowledge = LookUpDrive(database, "ONLY", "");
  EXPECT_EQ(knowledge.FormatOf(5).Format, RawFormat::Raw16Raw16);
  EXPECT_EQ(knowledge.FormatOf(9).Format, RawFormat::Sec2Hour);
  EXPECT_EQ(knowledge.NameOf(9), "Power_On_Seconds");
  EXPECT_EQ(BuiltinFormatOf(196).Format, RawFormat::Raw16Raw16);
  EXPECT_EQ(BuiltinFormatOf(197).Format, RawFormat::Raw48);
}

// The failed load names the path in its error and still hands back the built-in table. The second
// load shows the same call succeeding; its version and count of seven drives follow the fixture
// file and must change with it.
TEST(DriveDatabase, ANamedFileThatCannotBeReadIsAnError) {
  const LoadedDatabase loaded = LoadDriveDatabase(std::string("/nonexistent/drivedb.h"), "");
  EXPECT_NE(loaded.Error.find("/nonexistent/drivedb.h"), std::string::npos);
  EXPECT_TRUE(loaded.Database.BuiltIn);
  const LoadedDatabase fixture = LoadDriveDatabase(std::string(OVIX_TEST_FIXTURES) + "/drivedb/test-drivedb.h", "");
  EXPECT_TRUE(fixture.Error.empty());
  EXPECT_EQ(fixture.Database.Version, "test 1");
  EXPECT_EQ(fixture.Database.Drives.size(), 7u);
}

}  // namespace
}  // namespace ovix::drivedb

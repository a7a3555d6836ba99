// The drive database as the tool uses it: --drivedb, the family and warning lines of show, names
// and decoded raw values, power-on hours and packed temperatures in JSON and metrics, the entries
// a file's parser left out and files that are no database, and the real Maxtor dump whose
// attribute 9 counts minutes (with the installed drivedb.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "DriveDbRequirement.h"
#include "TestDrives.h"
#include "ToolDriveDatabase.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

// Invented drives of the tests' own database (tests/fixtures/drivedb/test-drivedb.h).
const char* const kQuillonQ7 = R"({"model": "QUILLON Q7123", "serial": "Q7-1", "firmware": "1.0",
  "attributes": [
    {"id": 5, "flags": 51, "value": 100, "worst": 100, "raw": 8589934592000, "threshold": 10},
    {"id": 9, "flags": 50, "value": 90, "worst": 90, "raw": 135764},
    {"id": 194, "flags": 34, "value": 28, "worst": 41, "raw": 688717852}]})";
// Firmware BAD1 is the one the database entry warns about, and the 3 in attribute 5 is a plain
// count that lowers the verdict to caution.
const char* const kQuillonQ8 = R"({"model": "QUILLON Q8 X", "serial": "Q8-1", "firmware": "BAD1",
  "attributes": [{"id": 5, "flags": 51, "value": 100, "worst": 100, "raw": 3, "threshold": 10}]})";

// Gives each test a folder with two drives, 0.json as drive 0 and 1.json as drive 1. Tests may
// overwrite these files or put databases beside them; each run of the tool reads the folder again.
class DriveDatabaseTool : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.File("0.json"), kQuillonQ7);
    WriteFileBytes(dir_.File("1.json"), kQuillonQ8);
  }
  TempDir dir_;
};

// Attribute 5's raw value 8589934592000 is 2000 times 2^32: its third 16-bit word is 2000 and the
// two below are 0. The format takes the lowest word as the count, 0, and prints the others in
// parentheses. Read as one number it would be a huge count of bad sectors and the health could not
// be good.
TEST_F(DriveDatabaseTool, ShowPrintsFamilyNamesAndDecodedRawValues) {
  const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Model family:   Quillon Q7 family\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("(test 1)\n"), std::string::npos);
  // The raw value 688717852 is 0x290D001C: the low byte 0x1C is the current 28, the third byte
  // 0x0D the minimum 13, and the top byte 0x29 the maximum 41.
  EXPECT_NE(run.Out.find("Temperature:    28 °C (min 13, max 41)\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Power_On_Minutes"), std::string::npos);
  EXPECT_NE(run.Out.find(" 135764 "), std::string::npos) << run.Out;
  // 135764 minutes are 2262 full hours (135720 minutes) and 44 minutes. The line above checks that
  // the undecoded number is printed as well.
  EXPECT_NE(run.Out.find(" 2262h+44m"), std::string::npos) << run.Out;
  // 5 read as raw16(raw16): the packed words are no reallocated sectors.
  EXPECT_NE(run.Out.find(" 0 (2000 0)"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Health: good"), std::string::npos);
}

TEST_F(DriveDatabaseTool, JsonCarriesTheDatabaseAndTheFormats) {
  const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show", "--json"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json drive = nlohmann::json::parse(run.Out);
  EXPECT_EQ(drive["json_format_version"], 1);
  EXPECT_EQ(drive["model_family"], "Quillon Q7 family");
  EXPECT_EQ(drive["drive_database"]["version"], "test 1");
  EXPECT_TRUE(drive["drive_database"]["warning"].is_null());
  // Whole hours: the 44 minutes beyond 2262 hours appear in raw_string but are dropped here.
  EXPECT_EQ(drive["power_on_hours"], 2262);
  EXPECT_EQ(drive["temperature_celsius"], 28);
  EXPECT_EQ(drive["temperature_min_celsius"], 13);
  EXPECT_EQ(drive["temperature_max_celsius"], 41);
  // Attributes keep the order of the drive file, so index 1 is attribute 9.
  const nlohmann::json& hours = drive["attributes"][1];
  EXPECT_EQ(hours["id"], 9);
  EXPECT_EQ(hours["name"], "Power On Hours");  // the component's, as before
  EXPECT_EQ(hours["database_name"], "Power_On_Minutes");
  EXPECT_EQ(hours["raw_string"], "2262h+44m");
  EXPECT_EQ(hours["raw_format"], "min2hour");
}

TEST_F(DriveDatabaseTool, TheEntrysWarningAndPresetsAreShown) {
  const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "-d", "1", "show"});
  // The warning spans two lines in the output, and each one must be indented under the heading.
  EXPECT_NE(run.Out.find("Database warning:\n  Firmware BAD1 loses data.\n  Update it.\n"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Retired_Blocks"), std::string::npos);
  // A preset's format wins for the verdict too: raw48 here, a count of 3.
  EXPECT_NE(run.Out.find("Health: caution"), std::string::npos);
}

TEST_F(DriveDatabaseTool, MetricsCarryPowerOnHoursAndTheFamily) {
  const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "metrics"});
  // The status is 0 even though drive 1 is at caution; metrics reports on the drives rather than
  // failing for their health.
  ASSERT_EQ(run.Status, 0) << run.Err;
  // Seconds come from the whole hours: 2262 times 3600 is 8143200, so the 44 odd minutes are
  // missing here too.
  EXPECT_NE(run.Out.find("ovixsmart_power_on_seconds_total{device=\"0\",serial=\"Q7-1\"} 8143200\n"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("model_family=\"Quillon Q7 family\""), std::string::npos);
}

TEST_F(DriveDatabaseTool, ANamedDatabaseThatCannotBeReadEndsTheRun) {
  const ToolRun run = RunOvixSmart({"--drivedb", dir_.File("missing.h"), "--drives", dir_.Path(), "show"});
  // A database the user named is not replaced by another one when it is missing; the run stops
  // before anything is printed for the drives.
  EXPECT_EQ(run.Status, 5);
  EXPECT_NE(run.Err.find("missing.h"), std::string::npos) << run.Err;
  EXPECT_TRUE(run.Out.empty());
}

TEST_F(DriveDatabaseTool, AnEntryWithoutAFamilyStillMatches) {
  WriteFileBytes(dir_.File("0.json"), R"({"model": "QUILLON Q10", "serial": "Q10-1", "firmware": "1.0",
    "attributes": [{"id": 9, "flags": 50, "value": 90, "worst": 90, "raw": 7200}]})");
  const ToolRun text = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show"});
  EXPECT_EQ(text.Status, 0) << text.Err;
  // A match and a family name are separate facts. The text says so in words; the JSON below has a
  // null model_family beside matched true.
  EXPECT_NE(text.Out.find("Model family:   none named (the drive is in the drive database)\n"), std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("Power_On_Half_Minutes"), std::string::npos);  // its presets apply
  const ToolRun json = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show", "--json"});
  const nlohmann::json drive = nlohmann::json::parse(json.Out);
  EXPECT_TRUE(drive["model_family"].is_null());
  EXPECT_EQ(drive["drive_database"]["matched"], true);
  EXPECT_EQ(drive["power_on_hours"], 60);  // 7200 half minutes
  const ToolRun other = RunOvixSmart({"--drives", dir_.Path(), "-d", "1", "show", "--json"});
  EXPECT_EQ(nlohmann::json::parse(other.Out)["drive_database"]["matched"], true);
  // The counterpart: a model that no entry covers also lacks a family, and matched is what tells
  // the two situations apart.
  WriteFileBytes(dir_.File("0.json"), R"({"model": "UNKNOWN MAKER 1", "serial": "U-1", "firmware": "1.0"})");
  const ToolRun unknown = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show", "--json"});
  EXPECT_EQ(nlohmann::json::parse(unknown.Out)["drive_database"]["matched"], false);
}

// A file with `bad` malformed entries among good ones.
std::string DatabaseWithRefusals(int bad) {
  std::string text = "{ \"VERSION: refusals\", \"-\", \"-\", \"\", \"\" },\n"
                     "{ \"Quillon Q7 family\", \"QUILLON Q7[0-9]{3}\", \"\", \"\", \"-v 9,minutes\" },\n";
  for (int i = 0; i < bad; ++i) {
    // Even entries have a model pattern with an unclosed parenthesis, odd ones a raw format that
    // does not exist, so both reasons for leaving out an entry occur from two entries up.
    text += i % 2 == 0 ? "{ \"Broken\", \"QUILLON (\", \"\", \"\", \"\" },\n"
                       : "{ \"Bad format\", \"QUILLON Q8\", \"\", \"\", \"-v 5,raw99\" },\n";
  }
  return text;
}

TEST_F(DriveDatabaseTool, EntriesLeftOutAreNamedOnceByFileAndLine) {
  WriteFileBytes(dir_.File("two.h"), DatabaseWithRefusals(2));
  const ToolRun run = RunOvixSmart({"--drivedb", dir_.File("two.h"), "--drives", dir_.Path(), "-d", "0", "show"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The path as the user gave it, escaped for the terminal (Windows paths show their backslashes
  // doubled), then the line and the reason.
  EXPECT_EQ(run.Err.rfind("ovixsmart: note: ", 0), 0u) << run.Err;
  // One line for each entry left out and nothing else: with two malformed entries there are
  // exactly two line ends.
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 2) << run.Err;
  // This check stops before the reason, so the wording of the pattern error is left open. The next
  // one runs to the end of its line.
  EXPECT_NE(run.Err.find("two.h, line 3: entry left out: model pattern \"QUILLON (\": "), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("two.h, line 4: entry left out: \"-v 5,raw99\": unknown format \"raw99\"\n"), std::string::npos)
      << run.Err;
  EXPECT_NE(run.Out.find("Model family:   Quillon Q7 family\n"), std::string::npos);  // the good entries stand
  EXPECT_NE(run.Out.find(", 2 entries left out as malformed\n"), std::string::npos) << run.Out;
  const ToolRun json =
      RunOvixSmart({"--drivedb", dir_.File("two.h"), "--drives", dir_.Path(), "-d", "0", "show", "--json"});
  // JSON output carries the count as a number, as the text output does in its database line.
  EXPECT_EQ(nlohmann::json::parse(json.Out)["drive_database"]["refused"], 2);
  // metrics reads every drive, and the file once: the notes come once.
  const ToolRun metrics = RunOvixSmart({"--drivedb", dir_.File("two.h"), "--drives", dir_.Path(), "metrics"});
  EXPECT_EQ(std::count(metrics.Err.begin(), metrics.Err.end(), '\n'), 2) << metrics.Err;
}

// A drive whose entry makes 190 a warning count and 9 a proprietary hex value has no temperature
// and no power-on time in show, JSON or metrics; the same attributes under the defaults give both.
TEST(DerivedValues, FollowTheDatabase) {
  TempDir dir;
  // The DEFAULT entry applies to both drives; the second entry matches ZEPHYR R1 alone and
  // overrides both attributes. ZEPHYR D1 is therefore the control, with the same raw values under
  // the default formats.
  WriteFileBytes(dir.File("db.h"),
                 "{ \"DEFAULT\", \"-\", \"-\", \"\", \"-v 9,raw24(raw8),Power_On_Hours "
                 "-v 190,tempminmax,Airflow_Temperature_Cel\" },\n"
                 "{ \"Redefined\", \"ZEPHYR R1\", \"\", \"\", \"-v 9,hex64,Proprietary_9 -v 190,raw48,Warning_Count\" },\n");
  // The text ends with the brace that closes the drive object, so each file needs just the opening
  // part with its model in front.
  const char* const kAttributes = R"("attributes": [
    {"id": 9, "flags": 50, "value": 90, "worst": 90, "raw": 1234},
    {"id": 190, "flags": 34, "value": 69, "worst": 55, "raw": 31}]})";
  WriteFileBytes(dir.File("0.json"), std::string(R"({"model": "ZEPHYR R1", "serial": "R1", "firmware": "1", )") + kAttributes);
  WriteFileBytes(dir.File("1.json"), std::string(R"({"model": "ZEPHYR D1", "serial": "D1", "firmware": "1", )") + kAttributes);
  const std::vector<std::string> db = {"--drivedb", dir.File("db.h"), "--drives", dir.Path()};
  const auto run = [&](std::vector<std::string> arguments) {
    // The shared options go in front of the command, where the tool expects --drivedb and
    // --drives.
    arguments.insert(arguments.begin(), db.begin(), db.end());
    return RunOvixSmart(arguments);
  };
  const ToolRun redefined = run({"-d", "0", "show"});
  EXPECT_NE(redefined.Out.find("Temperature:    not reported\n"), std::string::npos) << redefined.Out;
  const nlohmann::json json = nlohmann::json::parse(run({"-d", "0", "show", "--json"}).Out);
  // The raw 31 would pass for a believable temperature, and 1234 for hours; null shows that the
  // entry's format and name decide, not the attribute id.
  EXPECT_TRUE(json["temperature_celsius"].is_null()) << json.dump();
  EXPECT_TRUE(json["power_on_hours"].is_null()) << json.dump();
  const nlohmann::json defaults = nlohmann::json::parse(run({"-d", "1", "show", "--json"}).Out);
  // With tempminmax the low byte of 31 is the temperature, and raw24(raw8) gives 1234 as hours
  // unchanged.
  EXPECT_EQ(defaults["temperature_celsius"], 31);
  EXPECT_EQ(defaults["power_on_hours"], 1234);
  const ToolRun metrics = run({"metrics"});
  // Absence is checked for drive 0 and presence for drive 1 with the same metric names, so a
  // misspelt or renamed metric cannot make the test pass.
  EXPECT_EQ(metrics.Out.find("ovixsmart_temperature_celsius{device=\"0\""), std::string::npos) << metrics.Out;
  EXPECT_EQ(metrics.Out.find("ovixsmart_power_on_seconds_total{device=\"0\""), std::string::npos) << metrics.Out;
  EXPECT_NE(metrics.Out.find("ovixsmart_temperature_celsius{device=\"1\""), std::string::npos) << metrics.Out;
  EXPECT_NE(metrics.Out.find("ovixsmart_power_on_seconds_total{device=\"1\""), std::string::npos) << metrics.Out;
}

TEST_F(DriveDatabaseTool, ManyEntriesLeftOutAreCountedAfterTheFirstTen) {
  WriteFileBytes(dir_.File("many.h"), DatabaseWithRefusals(25));
  const ToolRun run = RunOvixSmart({"--drivedb", dir_.File("many.h"), "--drives", dir_.Path(), "-d", "0", "show"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 11) << run.Err;
  EXPECT_NE(run.Err.find(", line 12: entry left out"), std::string::npos) << run.Err;
  EXPECT_EQ(run.Err.find(", line 13: entry left out"), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("many.h: 15 more entries left out\n"), std::string::npos) << run.Err;
}

TEST_F(DriveDatabaseTool, ANamedFileThatIsNoDatabaseEndsTheRun) {
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one.
  const char kNoise[] = "\x7f" "ELF\x02\x01\x01\x00 {{ random \xff\xfe bytes";
  // The length is passed explicitly because the bytes contain a zero, at which a plain C string
  // would end; the final minus one drops the literal's own terminator.
  const std::string noise(kNoise, sizeof kNoise - 1);
  WriteFileBytes(dir_.File("noise.h"), noise);
  const ToolRun run = RunOvixSmart({"--drivedb", dir_.File("noise.h"), "--drives", dir_.Path(), "show"});
  EXPECT_EQ(run.Status, 5);
  EXPECT_NE(run.Err.find("noise.h: not a drive database"), std::string::npos)
      << run.Err;
  EXPECT_TRUE(run.Out.empty());
  const ToolRun json = RunOvixSmart({"--drivedb", dir_.File("noise.h"), "--drives", dir_.Path(), "show", "--json"});
  EXPECT_EQ(json.Status, 5);
  // With --json the failure still yields a JSON document, whose exit_status must agree with the
  // status of the process.
  EXPECT_EQ(nlohmann::json::parse(json.Out)["exit_status"], 5);
}

// An IDENTIFY sector naming the model, with `rotationRate` in word 217.
std::string IdentifyHex(const std::string& model, std::uint16_t rotationRate) {
  std::array<std::uint8_t, 512> sector{};
  std::string padded = model;
  // The model field is 40 bytes, filled up with spaces. The even length also keeps padded[i + 1]
  // in range for a model with an odd number of characters.
  padded.resize(40, ' ');
  for (std::size_t i = 0; i < padded.size(); i += 2) {  // words 27-46, first character in the high byte
    // Word 27 starts at byte 54 and words are stored low byte first, so each pair of characters is
    // swapped: "QU" becomes U at byte 54 and Q at byte 55.
    sector[54 + i] = static_cast<std::uint8_t>(padded[i + 1]);
    sector[54 + i + 1] = static_cast<std::uint8_t>(padded[i]);
  }
  // Word 217 is at byte 434, low byte first: 7200 is 0x1C20 and is stored as 0x20, 0x1C.
  sector[434] = static_cast<std::uint8_t>(rotationRate);
  sector[435] = static_cast<std::uint8_t>(rotationRate >> 8);
  return HexSector(sector.data());
}

TEST(DriveKind, ComesFromTheRotationRateWord) {
  struct Case {
    std::optional<std::uint16_t> Rate;  // absent: no IDENTIFY data
    drivedb::DriveKind Kind;
  };
  // The values sit on both sides of each limit. 1 means no rotating medium, 0x0401 to 0xFFFE are
  // speeds in revolutions per minute, and whatever lies outside gives Any, which is also the
  // answer without IDENTIFY data.
  const Case cases[] = {
      {std::nullopt, drivedb::DriveKind::Any}, {0x0000, drivedb::DriveKind::Any},
      {0x0001, drivedb::DriveKind::Ssd},       {0x0002, drivedb::DriveKind::Any},   // reserved
      {0x0400, drivedb::DriveKind::Any},       {0x0401, drivedb::DriveKind::Hdd},
      {7200, drivedb::DriveKind::Hdd},         {0xFFFE, drivedb::DriveKind::Hdd},
      {0xFFFF, drivedb::DriveKind::Any},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rate ? std::to_string(*c.Rate) : "none");
    std::optional<platform::AtaSector> identify;
    // A missing rate leaves identify empty. That is a different input from a rate of 0, which
    // gives a sector whose word 217 is zero, though both must end as Any.
    if (c.Rate) {
      identify.emplace();
      (*identify)[434] = static_cast<std::uint8_t>(*c.Rate);
      (*identify)[435] = static_cast<std::uint8_t>(*c.Rate >> 8);
    }
    EXPECT_EQ(cli::DriveKindOf(identify), c.Kind);
  }
}

TEST_F(DriveDatabaseTool, PresetsForOneKindOfDriveApplyToThatKindOnly) {
  struct Case {
    std::uint16_t Rate;
    const char* Name;
  };
  // Without a kind both presets apply, the later one last: as before the kind was read.
  const Case cases[] = {{1, "Wear_Leveling_Count"}, {7200, "Head_Parking_Count"}, {0, "Wear_Leveling_Count"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rate);
    // The drive file has no model field; the name used to find the database entry comes from the
    // sector, so the model check below also confirms the byte order written by IdentifyHex.
    WriteFileBytes(dir_.File("0.json"), R"({"identify_sector": ")" + IdentifyHex("QUILLON Q14", c.Rate) +
                                            R"(", "attributes": [{"id": 173, "flags": 50, "value": 90, "worst": 90, "raw": 12}]})");
    const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show", "--json"});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const nlohmann::json drive = nlohmann::json::parse(run.Out);
    EXPECT_EQ(drive["model"], "QUILLON Q14");
    EXPECT_EQ(drive["attributes"][0]["database_name"], c.Name);
  }
}

TEST(DriveDatabaseNotes, NameFilesPassedOverAndEscapeWhatTheFileSaid) {
  // The struct is filled by hand, so the notes can be compared in full without any file on disk.
  drivedb::LoadedDatabase loaded;
  loaded.PassedOver = {"/var/lib/updated/drivedb.h"};
  loaded.Database.Source = "/usr/share/drivedb.h";
  // The pattern holds an escape character that begins a terminal's clear-screen sequence. It must
  // come out as the visible text \x1B, or a database file could control the user's terminal.
  loaded.Database.Refused = {{7, "model pattern \"\x1b[2J\": Unmatched [ or ["}};
  std::ostringstream notes;
  cli::WriteDatabaseNotes(loaded, notes);
  EXPECT_EQ(notes.str(),
            "ovixsmart: note: /var/lib/updated/drivedb.h is not a drive database (no entry could be read); using "
            "/usr/share/drivedb.h\n"
            "ovixsmart: note: /usr/share/drivedb.h, line 7: entry left out: model pattern \"\\x1B[2J\": Unmatched [ or [\n");
  // Replacing the database also drops its refused entry, while PassedOver stays in loaded. So one
  // note is left, and it names the built-in table instead of a path.
  loaded.Database = drivedb::BuiltinDriveDatabase();
  std::ostringstream builtIn;
  cli::WriteDatabaseNotes(loaded, builtIn);
  EXPECT_EQ(builtIn.str(),
            "ovixsmart: note: /var/lib/updated/drivedb.h is not a drive database (no entry could be read); using the "
            "built-in table\n");
}

#ifndef _WIN32
// The index the tool keeps in its cache folder: the second run, which reads it, says and prints
// what the first said and printed; a changed file is read anew; a damaged index or a cache folder
// that cannot be written changes nothing the tool prints.
TEST_F(DriveDatabaseTool, TheCachedIndexChangesNothingPrintedAndFollowsTheFile) {
  const std::string cache = dir_.File("cache");
  // Cleared so that a value inherited from the environment cannot compete with the XDG_CACHE_HOME
  // set next; the index is expected below that folder.
  unsetenv("CACHE_DIRECTORY");
  ASSERT_EQ(setenv("XDG_CACHE_HOME", cache.c_str(), 1), 0);
  const std::string index = cache + "/ovixsmart/drivedb-named.index";
  WriteFileBytes(dir_.File("two.h"), DatabaseWithRefusals(2));
  const std::vector<std::string> show = {"--drivedb", dir_.File("two.h"), "--drives", dir_.Path(), "show"};
  const ToolRun first = RunOvixSmart(show);
  ASSERT_EQ(first.Status, 0) << first.Err;
  // Must hold before the second run, or that run would have no index to read and the comparison
  // would prove nothing about the cache.
  ASSERT_TRUE(std::filesystem::exists(index));
  const ToolRun second = RunOvixSmart(show);
  EXPECT_EQ(second.Out, first.Out);
  EXPECT_EQ(second.Err, first.Err);
  EXPECT_NE(first.Err.find("two.h, line 3: entry left out"), std::string::npos) << first.Err;

  std::string text = DatabaseWithRefusals(2);
  text.replace(text.find("Quillon Q7 family"), 17, "Quillon Q7 family, revised");
  WriteFileBytes(dir_.File("two.h"), text);
  const ToolRun changed = RunOvixSmart(show);
  EXPECT_NE(changed.Out.find("Model family:   Quillon Q7 family, revised\n"), std::string::npos) << changed.Out;
  EXPECT_EQ(changed.Err, first.Err);

  // The first line is that of a good index, so the damage lies in what follows and a look at the
  // heading alone would not find it.
  WriteFileBytes(index, "OVIXSMART drivedb index 1\n damaged");
  const ToolRun damaged = RunOvixSmart(show);
  EXPECT_EQ(damaged.Out, changed.Out);
  EXPECT_EQ(damaged.Err, changed.Err);
  EXPECT_EQ(ReadFileBytes(index).rfind("OVIXSMART drivedb index 1\n", 0), 0u);
  // The heading check above would hold for the damaged file as well. That file has 34 bytes, so a
  // size above 100 shows that the index was replaced.
  EXPECT_GT(ReadFileBytes(index).size(), 100u);  // written anew

  // A cache "folder" that is a file.
  WriteFileBytes(dir_.File("not-a-folder"), "x");
  // No folder can be created beneath a plain file, so writing the index fails even for root, whom
  // folder permissions would not stop.
  ASSERT_EQ(setenv("XDG_CACHE_HOME", dir_.File("not-a-folder").c_str(), 1), 0);
  const ToolRun unwritable = RunOvixSmart(show);
  EXPECT_EQ(unwritable.Status, 0);
  EXPECT_EQ(unwritable.Out, changed.Out);
  EXPECT_EQ(unwritable.Err, changed.Err);
  // The environment belongs to the whole test process, so the setting is removed before later
  // tests run the tool.
  unsetenv("XDG_CACHE_HOME");
}
#endif

TEST(DriveDatabaseInstalled, MaxtorCountsMinutes) {
  const std::string installed = "/usr/share/smartmontools/drivedb.h";
  // The expectations below depend on the real database, so the test does not run where
  // smartmontools is not installed.
  if (!std::filesystem::exists(installed)) OVIX_SKIP_WITHOUT_DRIVEDB(installed << " is missing: install smartmontools");
  TempDir dir;
  WriteFileBytes(dir.File("maxtor.skdump"), ReadFileBytes(FixturePath("skdump/Maxtor_96147H8--BAC51KJ0.skdump")));
  // No -d is needed: the folder holds a single drive.
  const ToolRun run = RunOvixSmart({"--drivedb", installed, "--drives", dir.Path(), "show", "--json"});
  ASSERT_EQ(run.Status, 3) << run.Err;  // caution: reallocated and pending sectors
  const nlohmann::json drive = nlohmann::json::parse(run.Out);
  EXPECT_EQ(drive["model_family"], "Maxtor DiamondMax 60 ATA 100");
  // 7 and 24 are positions in the attribute list, not attribute ids.
  EXPECT_EQ(drive["attributes"][7]["database_name"], "Power_On_Minutes");
  EXPECT_EQ(drive["attributes"][7]["raw"], 121017);
  // 2016 hours are 120960 minutes, which leaves 57 of the 121017. Taken as hours, the raw value
  // would be nearly fourteen years.
  EXPECT_EQ(drive["attributes"][7]["raw_string"], "2016h+57m");
  EXPECT_EQ(drive["power_on_hours"], 2016);
  EXPECT_EQ(drive["attributes"][24]["database_name"], "Unknown_Attribute");
  // Debian's file has no malformed entry: nothing is said about it.
  EXPECT_EQ(drive["drive_database"]["refused"], 0);
  EXPECT_TRUE(run.Err.empty()) << run.Err;
}

}  // namespace
}  // namespace ovix::testing

// The drive database as the tool uses it: --drivedb, the family and warning lines of show, names
// and decoded raw values, power-on hours and packed temperatures in JSON and metrics, and the real
// Maxtor dump whose attribute 9 counts minutes (with the installed drivedb.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

// Invented drives of the tests' own database (tests/fixtures/drivedb/test-drivedb.h).
const char* const kQuillonQ7 = R"({"model": "QUILLON Q7123", "serial": "Q7-1", "firmware": "1.0",
  "attributes": [
    {"id": 5, "flags": 51, "value": 100, "worst": 100, "raw": 8589934592000, "threshold": 10},
    {"id": 9, "flags": 50, "value": 90, "worst": 90, "raw": 135764},
    {"id": 194, "flags": 34, "value": 28, "worst": 41, "raw": 688717852}]})";
const char* const kQuillonQ8 = R"({"model": "QUILLON Q8 X", "serial": "Q8-1", "firmware": "BAD1",
  "attributes": [{"id": 5, "flags": 51, "value": 100, "worst": 100, "raw": 3, "threshold": 10}]})";

class DriveDatabaseTool : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.File("0.json"), kQuillonQ7);
    WriteFileBytes(dir_.File("1.json"), kQuillonQ8);
  }
  TempDir dir_;
};

TEST_F(DriveDatabaseTool, ShowPrintsFamilyNamesAndDecodedRawValues) {
  const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "-d", "0", "show"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("Model family:   Quillon Q7 family\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("(test 1)\n"), std::string::npos);
  EXPECT_NE(run.Out.find("Temperature:    28 °C (min 13, max 41)\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Power_On_Minutes"), std::string::npos);
  EXPECT_NE(run.Out.find(" 135764 "), std::string::npos) << run.Out;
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
  EXPECT_EQ(drive["power_on_hours"], 2262);
  EXPECT_EQ(drive["temperature_celsius"], 28);
  EXPECT_EQ(drive["temperature_min_celsius"], 13);
  EXPECT_EQ(drive["temperature_max_celsius"], 41);
  const nlohmann::json& hours = drive["attributes"][1];
  EXPECT_EQ(hours["id"], 9);
  EXPECT_EQ(hours["name"], "Power On Hours");  // the component's, as before
  EXPECT_EQ(hours["database_name"], "Power_On_Minutes");
  EXPECT_EQ(hours["raw_string"], "2262h+44m");
  EXPECT_EQ(hours["raw_format"], "min2hour");
}

TEST_F(DriveDatabaseTool, TheEntrysWarningAndPresetsAreShown) {
  const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "-d", "1", "show"});
  EXPECT_NE(run.Out.find("Database warning:\n  Firmware BAD1 loses data.\n  Update it.\n"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("Retired_Blocks"), std::string::npos);
  // A preset's format wins for the verdict too: raw48 here, a count of 3.
  EXPECT_NE(run.Out.find("Health: caution"), std::string::npos);
}

TEST_F(DriveDatabaseTool, MetricsCarryPowerOnHoursAndTheFamily) {
  const ToolRun run = RunOvixSmart({"--drives", dir_.Path(), "metrics"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("ovixsmart_power_on_seconds_total{device=\"0\",serial=\"Q7-1\"} 8143200\n"), std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("model_family=\"Quillon Q7 family\""), std::string::npos);
}

TEST_F(DriveDatabaseTool, ANamedDatabaseThatCannotBeReadEndsTheRun) {
  const ToolRun run = RunOvixSmart({"--drivedb", dir_.File("missing.h"), "--drives", dir_.Path(), "show"});
  EXPECT_EQ(run.Status, 5);
  EXPECT_NE(run.Err.find("missing.h"), std::string::npos) << run.Err;
  EXPECT_TRUE(run.Out.empty());
}

TEST(DriveDatabaseInstalled, MaxtorCountsMinutes) {
  const std::string installed = "/usr/share/smartmontools/drivedb.h";
  if (!std::filesystem::exists(installed)) GTEST_SKIP() << installed << " is missing: install smartmontools";
  TempDir dir;
  WriteFileBytes(dir.File("maxtor.skdump"), ReadFileBytes(FixturePath("skdump/Maxtor_96147H8--BAC51KJ0.skdump")));
  const ToolRun run = RunOvixSmart({"--drivedb", installed, "--drives", dir.Path(), "show", "--json"});
  ASSERT_EQ(run.Status, 3) << run.Err;  // caution: reallocated and pending sectors
  const nlohmann::json drive = nlohmann::json::parse(run.Out);
  EXPECT_EQ(drive["model_family"], "Maxtor DiamondMax 60 ATA 100");
  EXPECT_EQ(drive["attributes"][7]["database_name"], "Power_On_Minutes");
  EXPECT_EQ(drive["attributes"][7]["raw"], 121017);
  EXPECT_EQ(drive["attributes"][7]["raw_string"], "2016h+57m");
  EXPECT_EQ(drive["power_on_hours"], 2016);
  EXPECT_EQ(drive["attributes"][24]["database_name"], "Unknown_Attribute");
}

}  // namespace
}  // namespace ovix::testing

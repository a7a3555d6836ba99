// The health verdict on real drives' dumps through ovixsmart --drives: the shared skdump corpus
// and QEMU's emulated disk, each with its expected level, reasons and exit status. libatasmart's
// skdump agrees on every dump but ST9100821AS (see docs/health.md).
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

struct Expected {
  const char* level;
  std::vector<std::string> reasons;  // "rule:attribute id", worst first
  int status;
};

// By model; skdump's "Overall Status" in the comment.
const std::map<std::string, Expected> kDumps = {
    {"FUJITSU MHY2120BH", {"good", {}, 0}},     // GOOD (5 and 196 raw values are vendor-packed)
    {"FUJITSU MHY2250BH", {"good", {}, 0}},     // GOOD (the same, and 197, 198)
    {"FUJITSU MHZ2160BH G1", {"good", {}, 0}},  // GOOD
    {"INTEL SSDSA2CW120G3", {"good", {}, 0}},   // GOOD
    {"MCCOE64GEMPP", {"good", {}, 0}},          // GOOD (5 raw is vendor-packed)
    {"Maxtor 96147H8", {"caution", {"failure_counter:5", "failure_counter:197"}, 3}},  // BAD_SECTOR
    {"SAMSUNG HD501LJ",
     {"caution", {"failure_counter:5", "failure_counter:196", "failure_counter:197"}, 3}},  // BAD_SECTOR
    {"SAMSUNG MP0804H", {"good", {}, 0}},  // GOOD
    {"ST320410A", {"caution", {"prefail_failed_in_the_past:10", "failure_counter:5"}, 3}},  // BAD_SECTOR
    {"ST9100821AS", {"caution", {"old_age_at_threshold:4"}, 3}},  // GOOD: start/stop count worn past its rating
    {"ST9160821AS", {"caution", {"failure_counter:197", "failure_counter:198"}, 3}},  // BAD_SECTOR
    {"WDC WD2500JS-75NCB3", {"good", {}, 0}},  // GOOD (airflow temperature too hot only in the past)
    {"WDC WD5000AAKS-00TMA0",
     {"caution", {"failure_counter:5", "failure_counter:196", "failure_counter:197"}, 3}},  // BAD_SECTOR
    {"QEMU HARDDISK", {"good", {}, 0}},
};

std::vector<std::string> Reasons(const nlohmann::json& health) {
  std::vector<std::string> out;
  for (const auto& reason : health["reasons"]) {
    out.push_back(reason["rule"].get<std::string>() + ":" +
                  std::to_string(reason.contains("attribute") ? reason["attribute"]["id"].get<int>() : 0));
  }
  return out;
}

void ExpectVerdicts(const std::string& folder, int drives) {
  for (int drive = 0; drive < drives; ++drive) {
    const ToolRun run = RunOvixSmart({"--drives", folder, "-d", std::to_string(drive), "show", "--json"});
    const auto json = nlohmann::json::parse(run.Out);
    const std::string model = json["model"];
    SCOPED_TRACE(model);
    const auto expected = kDumps.find(model);
    ASSERT_NE(expected, kDumps.end());
    EXPECT_EQ(json["health"]["level"], expected->second.level);
    EXPECT_EQ(Reasons(json["health"]), expected->second.reasons);
    EXPECT_EQ(run.Status, expected->second.status);
    EXPECT_EQ(json["smart_status"]["passed"], true);
  }
}

TEST(HealthOnRealDrives, SharedSkdumpCorpus) { ExpectVerdicts(FixturePath("skdump"), 13); }

TEST(HealthOnRealDrives, QemuHarddiskIsGoodDespiteItsAirflowTemperature) {
  SimulatedDriveSet drives;
  const auto sector = [](const std::string& name) { return HexSector(ReadFileBytes(FixturePath("qemu-harddisk/" + name)).data()); };
  drives.Add("0.json", "{\"identify_sector\": \"" + sector("identify_device.bin") + "\", \"data_sector\": \"" +
                           sector("smart_read_data.bin") + "\", \"threshold_sector\": \"" +
                           sector("smart_read_thresholds.bin") + "\"}");
  ExpectVerdicts(drives.Path(), 1);
}

}  // namespace
}  // namespace ovix::testing

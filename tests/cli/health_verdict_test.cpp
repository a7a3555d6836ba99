// The health verdict end to end through ovixsmart: one small drive profile per rule with the
// exit status and the reasons show prints, the JSON and metrics forms of it, the opt-in warning
// limit, and raw-counter changes in track.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

constexpr int kPreFail = 3;  // flags: pre-fail, updated online
// With bit 0 clear the attribute is old-age. Bit 1, updated online, is set in both constants, so
// cases that swap one for the other change nothing but the rule that applies.
constexpr int kOldAge = 2;

// Writes one attribute of a drive profile as JSON text. raw is a long long because cases pass
// values beyond 32 bits, such as 5000000000 and 0x07D000000000.
std::string A(int id, int flags, int value, int worst, int threshold, long long raw = 0) {
  return "{\"id\": " + std::to_string(id) + ", \"flags\": " + std::to_string(flags) + ", \"value\": " +
         std::to_string(value) + ", \"worst\": " + std::to_string(worst) + ", \"threshold\": " +
         std::to_string(threshold) + ", \"raw\": " + std::to_string(raw) + "}";
}

// A healthy drive's attributes; cases append theirs. Its airflow temperature (190) of 69 and
// its low seek error rate (7) once made the default warning limit mark every such drive.
std::string Profile(const std::vector<std::string>& attributes, const std::string& more = "") {
  // Value and worst lie above the threshold in all four, so a profile with nothing appended is
  // good: 7 has 60 against 30, and 190 has a worst of 55 against 45. 194 holds the temperature
  // itself as its value, which is why its worst, 45, is the higher number. Cases append other IDs;
  // adding 1, 7, 190 or 194 again would list an attribute twice.
  std::string list = A(1, kPreFail, 100, 100, 6) + ", " + A(7, kPreFail, 60, 60, 30) + ", " +
                     A(190, kOldAge, 69, 55, 45, 31) + ", " + A(194, kOldAge, 31, 45, 0, 31);
  for (const std::string& attribute : attributes) list += ", " + attribute;
  // more goes in right after the closing bracket of the attributes, so it must be empty or begin
  // with a comma, as in , "status": "failing". Profiles built here all share the serial P1.
  return R"({"model": "PROFILE", "serial": "P1", "firmware": "F", "attributes": [)" + list + "]" + more + "}";
}

// The "Health:" line of show and everything after it.
std::string HealthBlock(const std::string& show) {
  // Adding 1 drops the line feed that ties the match to the start of a line. When there is no
  // Health line the whole output comes back, so the failed comparison prints what show did say.
  const std::size_t at = show.find("\nHealth: ");
  return at == std::string::npos ? show : show.substr(at + 1);
}

// One profile and what show has to make of it. health is compared for equality with the text from
// the Health line to the end of the output, so a reason too many fails just as one too few does.
// status is the exit status: 0 for good, 3 for caution, 4 for bad.
struct Case {
  const char* what;
  std::string profile;
  int status;
  std::string health;
};

TEST(HealthVerdict, EachRuleThroughShow) {
  // The cases sit on the edges of the rules. A pre-fail attribute with value 21 at threshold 21 is
  // bad; at value 22 with worst 21 it is a caution about the past. An old-age attribute at its
  // threshold is a caution, yet a worst of 40 under threshold 45 with the value back at 100 gives
  // no reason. The upper four bits of the self-test status hold the result: 112 is 0x70, result 7,
  // a read failure, while 16 is 0x10, result 1, aborted by the host.
  const Case kCases[] = {
      {"healthy, temperatures and rates low by nature", Profile({A(5, kPreFail, 100, 100, 36)}), 0,
       "Health: good\n"},
      {"the drive's status says a threshold is exceeded", Profile({}, R"(, "status": "failing")"), 4,
       "Health: bad\n  bad: the drive's own status says a threshold is exceeded (SMART RETURN STATUS LBA Mid/High "
       "0xF4/0x2C)\n"},
      {"no status answer decides nothing", Profile({}, R"(, "fail": ["status"])"), 0, "Health: good\n"},
      {"pre-fail at its threshold", Profile({A(3, kPreFail, 21, 21, 21, 4000)}), 4,
       "Health: bad\n  bad: 3 Spin Up Time: pre-fail attribute at or below its threshold (value 21, worst 21, "
       "threshold 21, raw 4000)\n"},
      {"pre-fail one above its threshold", Profile({A(3, kPreFail, 22, 21, 21)}), 3,
       "Health: caution\n  caution: 3 Spin Up Time: pre-fail attribute was at or below its threshold in the past "
       "(value 22, worst 21, threshold 21, raw 0)\n"},
      {"old-age at its threshold", Profile({A(4, kOldAge, 1, 1, 20, 252391)}), 3,
       "Health: caution\n  caution: 4 Start Stop Count: old-age attribute at or below its threshold (value 1, worst "
       "1, threshold 20, raw 252391)\n"},
      {"old-age past its threshold only in the past", Profile({A(189, kOldAge, 100, 40, 45)}), 0, "Health: good\n"},
      {"counters that predict failure, values still 100",
       Profile({A(5, kPreFail, 100, 100, 36, 500), A(197, kOldAge, 100, 100, 0, 64),
                A(198, kOldAge, 100, 100, 0, 64)}),
       3,
       "Health: caution\n"
       "  caution: 5 Reallocated Sector Count: reallocated sectors 500 (value 100, worst 100, threshold 36, raw 500)\n"
       "  caution: 197 Current Pending Sector: pending sectors 64 (value 100, worst 100, threshold 0, raw 64)\n"
       "  caution: 198 Offline Uncorrectable: offline uncorrectable sectors 64 (value 100, worst 100, threshold 0, raw "
       "64)\n"},
      {"reported uncorrectable and reallocation events",
       Profile({A(187, kOldAge, 100, 100, 0, 2), A(196, kOldAge, 100, 100, 0, 1)}), 3,
       "Health: caution\n"
       "  caution: 187 Reported Uncorrectable Errors: reported uncorrectable errors 2 (value 100, worst 100, "
       "threshold 0, raw 2)\n"
       "  caution: 196 Reallocated Event Count: reallocation events 1 (value 100, worst 100, threshold 0, raw 1)\n"},
      {"a counter's raw value packed with vendor data", Profile({A(5, kPreFail, 100, 100, 24, 0x07D000000000)}), 0,
       "Health: good\n"},
      {"last self-test failed", Profile({}, R"(, "self_test_status": 112)"), 4,
       "Health: bad\n  bad: the last self-test ended in a read failure (self-test status 0x70)\n"},
      {"last self-test aborted by the host", Profile({}, R"(, "self_test_status": 16)"), 0, "Health: good\n"},
      {"bad outranks caution",
       Profile({A(5, kPreFail, 30, 30, 36, 1422)}, R"(, "status": "failing")"), 4,
       "Health: bad\n"
       "  bad: the drive's own status says a threshold is exceeded (SMART RETURN STATUS LBA Mid/High 0xF4/0x2C)\n"
       "  bad: 5 Reallocated Sector Count: pre-fail attribute at or below its threshold (value 30, worst 30, "
       "threshold 36, raw 1422)\n"
       "  caution: 5 Reallocated Sector Count: reallocated sectors 1422 (value 30, worst 30, threshold 36, raw "
       "1422)\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case keeps the drive of one case out of the next, and lets show run
    // without -d because there is a single drive.
    SimulatedDriveSet drives;
    drives.Add("0.json", c.profile);
    const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "show"});
    EXPECT_EQ(run.Status, c.status) << run.Err;
    EXPECT_EQ(HealthBlock(run.Out), c.health);
    // csv and report end with the same status.
    EXPECT_EQ(RunOvixSmart({"--drives", drives.Path(), "csv"}).Status, c.status);
    EXPECT_EQ(RunOvixSmart({"--drives", drives.Path(), "report", "-o", "-"}).Status, c.status);
  }
}

// The raw value 5000000000 is above 4294967295, so a raw value cut to 32 bits anywhere on the way
// would print as 705032704.
TEST(HealthVerdict, FullRawValuesAndTheStatusAnswerInShow) {
  SimulatedDriveSet drives;
  drives.Add("0.json", Profile({A(9, kOldAge, 90, 90, 0, 5000000000)}, R"(, "status": "failing")"));
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "show"});
  EXPECT_NE(run.Out.find("SMART status:   threshold exceeded (LBA Mid/High 0xF4/0x2C)\n"), std::string::npos) << run.Out;
  // The leading space makes the match start at the first digit of the number.
  EXPECT_NE(run.Out.find(" 5000000000"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Warning limit:  none\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("190  Airflow Temperature"), std::string::npos) << run.Out;
  // The search is case sensitive, so the "Warning limit:" line above does not match. What must not
  // appear is a mark on an attribute, such as 190 with its value of 69.
  EXPECT_EQ(run.Out.find("warning"), std::string::npos) << run.Out;
}

TEST(HealthVerdict, JsonCarriesLevelReasonsStatusAndFullRaw) {
  SimulatedDriveSet drives;
  // Two failure counters, one of which must stay out of the verdict: 5 has a raw value too large
  // to be a count, while 197 has a plausible 8. With the failing status that makes two reasons,
  // the bad one before the caution.
  drives.Add("0.json", Profile({A(5, kPreFail, 100, 100, 36, 5000000000), A(197, kOldAge, 100, 100, 0, 8)},
                               R"(, "status": "failing")"));
  drives.Add("1.json", Profile({}, R"(, "fail": ["status"])"));
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show", "--json"});
  EXPECT_EQ(run.Status, 4);
  // The first line feed has to be the last character, which means the document takes a single
  // line.
  ASSERT_EQ(run.Out.find('\n'), run.Out.size() - 1) << "one compact line when piped";
  const auto json = nlohmann::json::parse(run.Out);
  EXPECT_EQ(json["json_format_version"], 1);
  EXPECT_EQ(json["health"]["level"], "bad");
  const auto& reasons = json["health"]["reasons"];
  // This has to be an ASSERT, because the lines below index the array and must not run on a
  // shorter one.
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[0]["rule"], "smart_status_failed");
  EXPECT_EQ(reasons[0]["smart_status"], (nlohmann::json{{"lba_mid", 0xF4}, {"lba_high", 0x2C}}));
  EXPECT_EQ(reasons[1]["rule"], "failure_counter");
  EXPECT_EQ(reasons[1]["level"], "caution");
  EXPECT_EQ(reasons[1]["attribute"]["id"], 197);
  EXPECT_EQ(reasons[1]["attribute"]["raw"], 8);
  EXPECT_EQ(json["smart_status"]["passed"], false);
  EXPECT_EQ(json["smart_status"]["registers"]["lba_mid"], 0xF4);
  EXPECT_EQ(json["smart_status"]["registers"]["lba_high"], 0x2C);
  EXPECT_EQ(json["temperature_celsius"], 31);
  EXPECT_EQ(json["temperature_source"], "temperature");
  EXPECT_EQ(json["warning_limit"], nullptr);
  // Without this flag the loop would pass when attribute 5 is absent from the list, since none of
  // its expectations would run.
  bool seen = false;
  for (const auto& attribute : json["attributes"]) {
    if (attribute["id"] != 5) continue;
    seen = true;
    EXPECT_EQ(attribute["raw"], 5000000000u);  // packed above a credible count: no reason for it
    EXPECT_EQ(attribute["below_warning"], false);
  }
  EXPECT_TRUE(seen);

  // Drive 1 fails the status command. passed is then null and not false: no answer is a third
  // state, and the verdict stays good instead of counting it as a failure.
  const auto unanswered = nlohmann::json::parse(RunOvixSmart({"--drives", drives.Path(), "-d", "1", "show", "--json"}).Out);
  EXPECT_EQ(unanswered["smart_status"], (nlohmann::json{{"passed", nullptr}, {"registers", nullptr}}));
  EXPECT_EQ(unanswered["health"], (nlohmann::json{{"level", "good"}, {"reasons", nlohmann::json::array()}}));

#ifndef _WIN32  // a pseudo-terminal; the tests start Windows programs on pipes only
  // The same command on the same drive, with a terminal in place of a pipe as its output. The
  // layout is what differs, so one indented line is enough to check.
  const ToolRun terminal =
      RunOvixSmart({"--drives", drives.Path(), "-d", "1", "show", "--json"}, "", StandardOutput::Terminal);
  EXPECT_NE(terminal.Out.find("\n  \"json_format_version\": 1,"), std::string::npos) << "indented on a terminal";
#endif
}

TEST(HealthVerdict, AirflowTemperatureStandsInForAMissingTemperature) {
  SimulatedDriveSet drives;
  // Written out by hand because Profile always adds attribute 194, which would supply the
  // temperature and keep 190 from being asked.
  drives.Add("0.json", R"({"model": "M", "serial": "S", "attributes": [)" + A(190, kOldAge, 62, 44, 45, 0x4E2826250026) +
                           "]}");
  drives.Add("1.json", R"({"model": "M", "serial": "T", "attributes": [)" + A(190, kOldAge, 100, 100, 0, 0) + "]}");
  const auto json = nlohmann::json::parse(RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show", "--json"}).Out);
  // The raw value 0x4E2826250026 ends in 0026, and 0x26 is 38 degrees. The two bytes before that,
  // 26 and 25, are the highest and lowest temperatures, 38 and 37, checked below.
  EXPECT_EQ(json["temperature_celsius"], 0x26);
  EXPECT_EQ(json["temperature_source"], "airflow_temperature");
  const ToolRun text = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show"});
  // Its raw value packs the range (and an over-temperature count) around the temperature.
  EXPECT_EQ(json["temperature_min_celsius"], 37);
  EXPECT_EQ(json["temperature_max_celsius"], 38);
  EXPECT_NE(text.Out.find("Temperature:    38 °C (min 37, max 38) (airflow temperature, attribute 190)\n"),
            std::string::npos);
  // A zero raw value is a sensor the drive does not fill.
  const auto none = nlohmann::json::parse(RunOvixSmart({"--drives", drives.Path(), "-d", "1", "show", "--json"}).Out);
  // The source is null together with the temperature, so a reader never gets a source name without
  // a reading, nor 0 degrees for a sensor that reports nothing.
  EXPECT_EQ(none["temperature_celsius"], nullptr);
  EXPECT_EQ(none["temperature_source"], nullptr);
}

// With the limit at 65, two of the four base attributes fall below it: 7 at 60 and 194 at 31. 190
// at 69 and 1 at 100 do not. The same profile exits with 0 when no limit is given.
TEST(HealthVerdict, WarningLimitIsOptInAndCountsAsCaution) {
  SimulatedDriveSet drives;
  drives.Add("0.json", Profile({}));
  const ToolRun without = RunOvixSmart({"--drives", drives.Path(), "show"});
  EXPECT_EQ(without.Status, 0);
  const ToolRun with = RunOvixSmart({"--drives", drives.Path(), "--warning-limit", "65", "show"});
  EXPECT_EQ(with.Status, 3);
  EXPECT_NE(with.Out.find("Warning limit:  65\n"), std::string::npos);
  EXPECT_EQ(HealthBlock(with.Out),
            "Health: caution\n"
            "  caution: 7 Seek Error Rate: below the warning limit 65 (value 60, worst 60, threshold 30, raw 0)\n"
            "  caution: 194 Temperature Centigrade: below the warning limit 65 (value 31, worst 45, threshold 0, raw "
            "31)\n");
  // A value has to be below the limit to count, and none can be below 0, so a limit of 0 marks
  // nothing and the drive is good again.
  EXPECT_EQ(RunOvixSmart({"--drives", drives.Path(), "--warning-limit", "0", "show"}).Status, 0);

  const ToolRun metrics = RunOvixSmart({"--drives", drives.Path(), "metrics"});
  EXPECT_EQ(metrics.Out.find("below_warning_limit"), std::string::npos) << "nothing marked without the option";
  const ToolRun marked = RunOvixSmart({"--drives", drives.Path(), "--warning-limit", "65", "metrics"});
  EXPECT_NE(marked.Out.find("ovixsmart_attribute_below_warning_limit{device=\"0\",serial=\"P1\",attribute_id=\"7\","
                            "attribute_name=\"Seek Error Rate\"} 1\n"),
            std::string::npos)
      << marked.Out;
  // The health series is a number: 0 good, 1 caution. The metrics test further down also has 2 for
  // bad and 3 for a drive whose data could not be read.
  EXPECT_NE(marked.Out.find("ovixsmart_health{device=\"0\",serial=\"P1\"} 1\n"), std::string::npos) << marked.Out;
}

TEST(HealthVerdict, WarningLimitOutsideOneByteIsAUsageError) {
  // The first two are whole numbers just outside 0..255 or below it, the other two are not whole
  // numbers. Each must be refused before show prints anything, hence the empty output.
  for (const char* limit : {"-5", "256", "abc", "90.5"}) {
    SCOPED_TRACE(limit);
    const ToolRun run = RunOvixSmart({"--sample", "--warning-limit", limit, "show"});
    EXPECT_EQ(run.Status, 1);
    EXPECT_NE(run.Err.find("--warning-limit"), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
  }
  // 255 is the highest limit accepted. The exit status 3 shows that it was also applied: an
  // attribute below 255 makes the first sample drive a caution.
  EXPECT_EQ(RunOvixSmart({"--sample", "--warning-limit", "255", "-d", "0", "show"}).Status, 3);
}

TEST(HealthVerdict, MetricsCarryHealthStatusAndFullRaw) {
  // Each drive stands for one path: 0 is good with a large raw value, 1 is bad by its status, 2
  // cannot be read, 3 gives no status answer but has a pending sector, and 4 has no serial number.
  SimulatedDriveSet drives;
  drives.Add("0.json", Profile({A(9, kOldAge, 90, 90, 0, 5000000000)}));
  drives.Add("1.json", Profile({A(5, kPreFail, 100, 100, 36, 3)}, R"(, "status": "failing")"));
  drives.Add("2.json", Profile({}, R"(, "fail": ["read_data"])"));
  drives.Add("3.json", Profile({A(197, kOldAge, 100, 100, 0, 1)}, R"(, "fail": ["status"])"));
  // Series are told apart by serial number; a drive without one gets a name no real serial has.
  drives.Add("4.json", R"({"model": "NO SERIAL", "serial": "", "attributes": []})");
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "metrics"});
  // metrics exits with 0 although drive 1 is bad and drive 2 failed to read. The verdict travels
  // in the series, unlike with show, csv and report.
  EXPECT_EQ(run.Status, 0);
  // Each expected line ends in its line feed, so the number has to match as a whole: "} 1" cannot
  // be satisfied by a value such as 10.
  for (const char* line : {
           "ovixsmart_health{device=\"0\",serial=\"P1\"} 0\n", "ovixsmart_health{device=\"1\",serial=\"P1\"} 2\n",
           "ovixsmart_health{device=\"2\",serial=\"P1\"} 3\n", "ovixsmart_health{device=\"3\",serial=\"P1\"} 1\n",
           "ovixsmart_smart_status_passed{device=\"0\",serial=\"P1\"} 1\n", "ovixsmart_smart_status_passed{device=\"1\",serial=\"P1\"} 0\n",
           "ovixsmart_attribute_raw{device=\"0\",serial=\"P1\",attribute_id=\"9\",attribute_name=\"Power On Hours\"} 5000000000\n",
           "ovixsmart_temperature_celsius{device=\"0\",serial=\"P1\"} 31\n",
           "ovixsmart_health{device=\"4\",serial=\"no-serial-4\"} 0\n",
           "ovixsmart_drive_info{device=\"4\",model=\"NO SERIAL\",serial=\"no-serial-4\",firmware=\"\"} 1\n"}) {
    EXPECT_NE(run.Out.find(line), std::string::npos) << line;
  }
  // Without a status answer the series is left out. Writing 0 would claim that the drive had
  // reported a failure.
  EXPECT_EQ(run.Out.find("ovixsmart_smart_status_passed{device=\"2\",serial=\"P1\"}"), std::string::npos);
  EXPECT_EQ(run.Out.find("ovixsmart_smart_status_passed{device=\"3\",serial=\"P1\"}"), std::string::npos);
}

// Standard output stays a valid JSON document for a program that parses it; that there was no
// drive is told by status 2 and the message on standard error.
TEST(HealthVerdict, ListJsonWithNoDrivesIsAnEmptyList) {
  TempDir empty;
  const ToolRun run = RunOvixSmart({"--drives", empty.Path(), "list", "--json"});
  EXPECT_EQ(run.Out, "[]\n");
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Err, "ovixsmart: no drive found in " + empty.Path() + "\n");
}

TEST(HealthVerdict, TrackReportsRawChangesOfFailureCounters) {
  SimulatedDriveSet drives;
  TempDir state;
  drives.Add("0.json", Profile({A(5, kPreFail, 100, 100, 36, 0), A(9, kOldAge, 90, 90, 0, 100),
                                A(197, kOldAge, 100, 100, 0, 0)}));
  // The state folder belongs to this test, so the first run finds no earlier values and takes the
  // ones it reads as the baseline, with status 0.
  const std::vector<std::string> track = {"--drives", drives.Path(), "track", "--state-dir", state.Path()};
  ASSERT_EQ(RunOvixSmart(track).Status, 0);

  drives.Add("0.json", Profile({A(5, kPreFail, 100, 100, 36, 24), A(9, kOldAge, 89, 89, 0, 200),
                                A(197, kOldAge, 100, 100, 0, 0)}));
  const ToolRun grown = RunOvixSmart(track);
  EXPECT_EQ(grown.Status, 3);
  // The raw value of 9 went from 100 to 200 and is not listed, because hours grow on any running
  // drive. Its value, 90 to 89, is. Attribute 5 is a failure counter, so its raw change counts
  // although its value stayed at 100.
  EXPECT_EQ(grown.Out,
            "5 Reallocated Sector Count: raw 0 -> 24\n"
            "9 Power On Hours: value 90 -> 89\n"
            "2 changes since the values were last accepted.\n");

  std::vector<std::string> accept = track;
  accept.push_back("--accept");
  // Accepting still reports the changes and ends with 3, but it moves the baseline. The next run
  // therefore says 24 -> 500 and not 0 -> 500, and 9, now unchanged at 89, drops out of the list.
  ASSERT_EQ(RunOvixSmart(accept).Status, 3);
  drives.Add("0.json", Profile({A(5, kPreFail, 100, 100, 36, 500), A(9, kOldAge, 89, 89, 0, 200),
                                A(197, kOldAge, 100, 100, 0, 0)}));
  EXPECT_EQ(RunOvixSmart(track).Out,
            "5 Reallocated Sector Count: raw 24 -> 500\n"
            "1 change since the values were last accepted.\n");
}

}  // namespace
}  // namespace ovix::testing

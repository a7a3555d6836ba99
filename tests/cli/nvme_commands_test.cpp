// The tool on NVMe drives: choosing one, show and its JSON, the verdict's exit status, list and
// metrics beside ATA drives, the ATA-only commands refusing them, unreadable controllers, and the
// two admin commands of a read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

// The tests write drive profiles as JSON files into a simulated folder, run the tool on it through
// RunOvixSmart with --drives, and compare the exit status, standard output and standard error. The
// fixture's folder holds one ATA drive and two NVMe drives, one good and one bad, so a single run
// can show how the kinds and the verdicts mix. Tests that need other contents build their own
// folder. The track and watch tests run the tool several times: they replace a profile between
// runs, while a state directory carries what was remembered from one run to the next.
const char* const kAta = R"({"model": "ATA DISK", "serial": "ATA-1", "attributes": [{"id": 9, "value": 100, "worst": 100}]})";

// The health argument lands inside the braces of "health", so it is a list of members without a
// leading comma. The serial is pasted in unescaped: a quote or backslash in it would break the
// JSON. The two limits, 343 K and 373 K, are the 70 and 100 °C that the JSON and metrics tests
// expect.
std::string Nvme(const std::string& serial, const std::string& health, const std::string& extra = "") {
  return R"({"kind": "nvme", "model": "NV DISK", "serial": ")" + serial +
         R"(", "firmware": "F1", "warning_temperature_kelvin": 343, "critical_temperature_kelvin": 373)" + extra +
         R"(, "health": {)" + health + "}}";
}

class NvmeCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests rely on the numbering that follows from these files: the ATA drive is 0, and the
    // NVMe drives count separately from nvme0 (NV-A) to nvme1 (NV-B).
    folder_.Add("0-ata.json", kAta);
    // 323 K is 50 °C, below the 343 K warning limit, so this drive's verdict stays good.
    folder_.Add("1-nvme.json", Nvme("NV-A", R"("temperature_kelvin": 323, "data_units_read": 7)"));
    // The temperature is the same as the other drive's, so the critical warning alone makes this
    // one bad.
    folder_.Add("2-nvme.json", Nvme("NV-B", R"("critical_warning": 4, "temperature_kelvin": 323)"));
  }
  // The list is taken by value, so adding to it leaves the caller's copy alone. The folder option
  // goes in front, which keeps the command and its own options together at the end.
  ToolRun Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--drives", folder_.Path()});
    return RunOvixSmart(arguments);
  }
  SimulatedDriveSet folder_;
};

TEST_F(NvmeCommands, ListShowsNvmeDrivesAfterTheAtaOnes) {
  const ToolRun run = Run({"list"});
  EXPECT_EQ(run.Status, 0);
  // The whole table is compared, spacing included. The ATA profile names no firmware, so its row
  // ends right after the serial, without padding.
  EXPECT_EQ(run.Out,
            "Drive  Model     Serial  Firmware\n"
            "    0  ATA DISK  ATA-1\n"
            "nvme0  NV DISK   NV-A    F1\n"
            "nvme1  NV DISK   NV-B    F1\n");
  const auto json = nlohmann::json::parse(Run({"list", "--json"}).Out);
  // The size must hold before the elements are read: json is const, and nlohmann's const
  // operator[] does not check an index past the end.
  ASSERT_EQ(json.size(), 3u);
  // An ATA drive is identified by a JSON number and an NVMe drive by a string, so a reader of this
  // output has to accept both types under "drive".
  EXPECT_EQ(json[0]["drive"], 0);
  EXPECT_EQ(json[2]["drive"], "nvme1");
  EXPECT_EQ(json[2]["kind"], "nvme");
  EXPECT_EQ(json[2]["serial"], "NV-B");
}

TEST_F(NvmeCommands, ShowEndsWithTheVerdictsStatus) {
  // The exit status carries the verdict: 0 for good here, 4 for the bad drive below. A caution
  // gives 3, as the test with an NVMe-only folder shows.
  const ToolRun good = Run({"-d", "nvme0", "show"});
  EXPECT_EQ(good.Status, 0) << good.Err;
  EXPECT_NE(good.Out.find("Drive:                 nvme0\n"), std::string::npos) << good.Out;
  // Kelvin becomes whole degrees Celsius by subtracting 273: 323 - 273 = 50.
  EXPECT_NE(good.Out.find("Temperature:           50 °C (323 K)\n"), std::string::npos) << good.Out;
  EXPECT_NE(good.Out.find("Health: good\n"), std::string::npos);

  const ToolRun bad = Run({"-d", "nvme1", "show"});
  EXPECT_EQ(bad.Status, 4);
  // The reason line gives the raw byte in hex and then the meaning of the bit that is set: 4 is
  // 0x04, bit 2.
  EXPECT_NE(bad.Out.find("Health: bad\n  bad: the controller's critical warning is set: 0x04 (reliability degraded by "
                         "media or internal errors)\n"),
            std::string::npos)
      << bad.Out;
  // Without -d the ATA drive is still the one shown.
  EXPECT_NE(Run({"show"}).Out.find("Model:          ATA DISK"), std::string::npos);
}

TEST_F(NvmeCommands, ShowJsonNamesTheHealthLogAsSmartctlDoes) {
  const ToolRun run = Run({"-d", "nvme1", "show", "--json"});
  // Asking for JSON does not change the exit status; a bad drive still ends with 4.
  EXPECT_EQ(run.Status, 4);
  const auto json = nlohmann::json::parse(run.Out);
  EXPECT_EQ(json["drive"], "nvme1");
  EXPECT_EQ(json["kind"], "nvme");
  EXPECT_EQ(json["temperature_celsius"], 50);
  // Both limits come from the profile's Kelvin values: 343 - 273 = 70 and 373 - 273 = 100.
  EXPECT_EQ(json["warning_temperature_celsius"], 70);
  EXPECT_EQ(json["critical_temperature_celsius"], 100);
  const auto& log = json["nvme_smart_health_information_log"];
  EXPECT_EQ(log["critical_warning"], 4);
  // Inside the log object the temperature is in Celsius too, although the profile states 323 K.
  EXPECT_EQ(log["temperature"], 50);
  // The profile of nvme1 sets just the critical warning and the temperature. The other keys must
  // be present all the same, so a script can read them without first testing whether they exist.
  for (const char* key : {"available_spare", "available_spare_threshold", "percentage_used", "data_units_read",
                          "data_units_written", "host_reads", "host_writes", "controller_busy_time", "power_cycles",
                          "power_on_hours", "unsafe_shutdowns", "media_errors", "num_err_log_entries",
                          "warning_temp_time", "critical_comp_time", "temperature_sensors"}) {
    EXPECT_TRUE(log.contains(key)) << key;
  }
  EXPECT_EQ(json["health"]["level"], "bad");
  // The rule is an identifier that scripts can match without parsing the message; the "nvme"
  // object beside it names the field and the raw value that triggered the rule.
  EXPECT_EQ(json["health"]["reasons"][0]["rule"], "nvme_critical_warning");
  EXPECT_EQ(json["health"]["reasons"][0]["nvme"]["field"], "critical_warning");
  EXPECT_EQ(json["health"]["reasons"][0]["nvme"]["value"], 4);
}

TEST(NvmeCommandsCounters, CountersBeyond64BitsStayWhole) {
  // The log is given as raw bytes because the value under test does not fit a 64-bit integer. The
  // zero fill leaves the other fields at 0.
  std::array<std::uint8_t, 512> log{};
  // Each of these counters is 16 bytes, little-endian. Byte 32 is the lowest of the first one, and
  // byte 40, eight places up, counts units of 2^64. The next counter begins at 48.
  log[32] = 0x05;  // data units read: 2^64 + 5
  log[40] = 0x01;
  log[48] = 0x09;  // data units written: 9
  SimulatedDriveSet folder;
  // "health_log" supplies the whole page as hex, in place of the named "health" members that the
  // other profiles use.
  folder.Add("0.json", R"({"kind": "nvme", "serial": "BIG", "health_log": ")" + HexSector(log.data()) + "\"}");
  const ToolRun show = RunOvixSmart({"--drives", folder.Path(), "show", "--json"});
  const auto json = nlohmann::json::parse(show.Out);
  // 2^64 + 5 is 18446744073709551621. A counter too big for 64 bits is written as a string so that
  // no digit is lost, while the small one below stays a plain number; the type under such a key
  // therefore depends on the value.
  EXPECT_EQ(json["nvme_smart_health_information_log"]["data_units_read"], "18446744073709551621");
  EXPECT_EQ(json["nvme_smart_health_information_log"]["data_units_written"], 9);
  const ToolRun metrics = RunOvixSmart({"--drives", folder.Path(), "metrics"});
  // The metric has to show the same digits in full: passing through a double would round off the
  // final 5.
  EXPECT_NE(metrics.Out.find("ovixsmart_nvme_data_units_read_total{device=\"nvme0\",serial=\"BIG\"} "
                             "18446744073709551621\n"),
            std::string::npos)
      << metrics.Out;
}

TEST_F(NvmeCommands, MetricsCoverNvmeDrivesLabelledBySerial) {
  const ToolRun run = Run({"metrics"});
  // Metrics ends with 0 although nvme1 is bad: here the verdict is a sample in the output, not the
  // exit status.
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Each expected line includes its newline, so the value has to match to its end: "7\n" would not
  // be found in a line ending in 70. The drive count takes in the ATA drive, and health is coded
  // as 0 for good and 2 for bad. The data-units counter is the raw 7 from the profile, not
  // converted to bytes.
  for (const char* line : {
           "ovixsmart_drives 3\n",
           "ovixsmart_drive_info{device=\"nvme1\",model=\"NV DISK\",serial=\"NV-B\",firmware=\"F1\"} 1\n",
           "ovixsmart_health{device=\"nvme0\",serial=\"NV-A\"} 0\n",
           "ovixsmart_health{device=\"nvme1\",serial=\"NV-B\"} 2\n",
           "ovixsmart_temperature_celsius{device=\"nvme0\",serial=\"NV-A\"} 50\n",
           "ovixsmart_nvme_critical_warning{device=\"nvme1\",serial=\"NV-B\"} 4\n",
           "ovixsmart_nvme_data_units_read_total{device=\"nvme0\",serial=\"NV-A\"} 7\n",
           "ovixsmart_nvme_warning_temperature_celsius{device=\"nvme0\",serial=\"NV-A\"} 70\n",
       }) {
    EXPECT_NE(run.Out.find(line), std::string::npos) << line;
  }
}

TEST_F(NvmeCommands, AtaOnlyCommandsSayPlainlyTheyAreForAtaDrives) {
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"report"}, {"csv"}}) {
    // The drive option comes before the command, so the refusal is about an NVMe drive the user
    // named explicitly.
    std::vector<std::string> arguments = {"-d", "nvme0"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const ToolRun run = Run(arguments);
    // Naming an NVMe drive for these commands gives status 1, as a malformed drive name does.
    // Finding no ATA drive at all gives 2, which the next test checks.
    EXPECT_EQ(run.Status, 1) << command[0];
    EXPECT_EQ(run.Err, "ovixsmart: " + command[0] +
                           " is for ATA drives; nvme0 is an NVMe drive (show, show --json, metrics, track, watch "
                           "and selftest read it)\n");
  }
}

TEST(NvmeCommandsOnly, AFolderOfNvmeDrivesOnly) {
  SimulatedDriveSet folder;
  // Both values are cautions. Together they still give status 3, so two cautions do not add up to
  // a bad verdict, and both reasons must be printed.
  folder.Add("0.json", Nvme("ONLY", R"("percentage_used": 100, "media_errors": 2)"));
  const ToolRun show = RunOvixSmart({"--drives", folder.Path(), "show"});
  EXPECT_EQ(show.Status, 3);  // nvme0 is chosen: there is no ATA drive
  EXPECT_NE(show.Out.find("Drive:                 nvme0\n"), std::string::npos) << show.Out;
  EXPECT_NE(show.Out.find("caution: percentage used 100%"), std::string::npos);
  EXPECT_NE(show.Out.find("caution: media and data integrity errors 2"), std::string::npos);
  // Listing ends with 0 whatever the health of the drives it lists.
  EXPECT_EQ(RunOvixSmart({"--drives", folder.Path(), "list"}).Status, 0);
  // No drive is named here, so report has nothing to refuse by name. It says that no ATA drive was
  // found and points to the NVMe drive that is there.
  const ToolRun report = RunOvixSmart({"--drives", folder.Path(), "report"});
  EXPECT_EQ(report.Status, 2);
  EXPECT_EQ(report.Err, "ovixsmart: no ATA drive found in " + folder.Path() +
                            "; only NVMe drives (nvme0), which list, show, metrics, track, watch and selftest read\n");
}

TEST_F(NvmeCommands, DriveNamesAndFailures) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;  // the start of standard error
  };
  // The first name is well formed but past the last controller, which is a failure to find a drive
  // (2). The others are not drive names at all, which is a usage error (1). "nvme01" is among
  // them: a leading zero is not accepted as another spelling of nvme1.
  const Case kCases[] = {
      {{"-d", "nvme2", "show"}, 2, "ovixsmart: nvme2 out of range: 2 NVMe drives found (nvme0..nvme1)\n"},
      {{"-d", "nvme01", "show"}, 1, "--drive: not a drive number, NVMe drive name (nvme0, nvme1, ...), device path or serial:TEXT: nvme01"},
      {{"-d", "sda", "show"}, 1, "--drive: not a drive number, NVMe drive name (nvme0, nvme1, ...), device path or serial:TEXT: sda"},
      {{"-d", "1.5", "show"}, 1, "--drive: not a drive number"},
  };
  for (const Case& c : kCases) {
    const ToolRun run = Run(c.arguments);
    EXPECT_EQ(run.Status, c.status) << c.arguments[1];
    // If standard error is shorter than the expected start, substr returns what there is and the
    // comparison fails instead of throwing.
    EXPECT_EQ(run.Err.substr(0, c.err.size()), c.err) << c.arguments[1];
  }
}

TEST(NvmeCommandsUnreadable, AControllerThatFailsIsNamedWithTheStep) {
  SimulatedDriveSet folder;
  folder.Add("0.json", R"({"kind": "nvme", "serial": "OK"})");
  // Just the health log command fails. The controller still gets listed with its serial, which is
  // why the metrics below can label it.
  folder.Add("1.json", R"({"kind": "nvme", "serial": "FAILS", "fail": ["health_log"]})");
  const ToolRun show = RunOvixSmart({"--drives", folder.Path(), "-d", "nvme1", "show"});
  // The message names the drive, the step that failed and the controller's status code; exit
  // status 2 keeps this apart from the verdicts 3 and 4.
  EXPECT_EQ(show.Status, 2);
  EXPECT_EQ(show.Err, "ovixsmart: nvme1 did not answer the health log command (status 0x0002)\n");
  const ToolRun metrics = RunOvixSmart({"--drives", folder.Path(), "metrics"});
  // One unreadable drive does not fail the whole metrics run: the same message goes to standard
  // error and the run ends with 0.
  EXPECT_EQ(metrics.Status, 0);
  EXPECT_EQ(metrics.Err, show.Err);
  // The unreadable drive keeps its place in the output, with readable 0 and health 3, a value
  // distinct from good (0) and bad (2), so an alert can tell it from a drive that has disappeared.
  EXPECT_NE(metrics.Out.find("ovixsmart_drive_readable{device=\"nvme1\",serial=\"FAILS\"} 0\n"), std::string::npos);
  EXPECT_NE(metrics.Out.find("ovixsmart_health{device=\"nvme1\",serial=\"FAILS\"} 3\n"), std::string::npos);
}

TEST(NvmeCommandsTrack, CountersAgainstTheAcceptedValues) {
  SimulatedDriveSet folder;
  TempDir state;
  folder.Add("0.json", Nvme("TRACK/1", R"("media_errors": 0, "unsafe_shutdowns": 4)"));
  // The same arguments serve each run, so all of them share the folder and the state directory;
  // the accepted values in that directory are what links one run to the next.
  const std::vector<std::string> track = {"--drives", folder.Path(), "-d", "nvme0", "track", "--state-dir", state.Path()};
  const ToolRun first = RunOvixSmart(track);
  EXPECT_EQ(first.Status, 0) << first.Err;
  // The serial's '/' cannot leave the folder.
  EXPECT_EQ(first.Out,
            "Started tracking nvme0: created TRACK%2F1.nvme-values from the current values.\n"
            "No change since the values were last accepted.\n");

  // Adding under the same file name replaces the profile. The power-on hours now differ too, but
  // they are not among the changes: the total has to be 2.
  folder.Add("0.json", Nvme("TRACK/1", R"("media_errors": 3, "unsafe_shutdowns": 5, "power_on_hours": 9)"));
  const ToolRun changed = RunOvixSmart(track);
  EXPECT_EQ(changed.Status, 3);  // media errors are caution
  EXPECT_EQ(changed.Out,
            "media_errors: 0 -> 3\n"
            "unsafe_shutdowns: 4 -> 5\n"
            "2 changes since the values were last accepted.\n");

  // The option goes on a copy, so the later runs with track compare without accepting.
  std::vector<std::string> accept = track;
  accept.push_back("--accept");
  EXPECT_NE(RunOvixSmart(accept).Out.find("Accepted the current values.\n"), std::string::npos);
  // The comparison is now against 3 and 5, which shows that the accepting run stored the new
  // values. The changed run before it had not been asked to.
  EXPECT_EQ(RunOvixSmart(track).Out, "No change since the values were last accepted.\n");

  // The first line is valid but the counter is negative, so the damage lies in a value and not in
  // the header. The run must refuse the file with status 5 instead of comparing against a wrong
  // baseline.
  WriteFileBytes(state.File("TRACK%2F1.nvme-values"), "ovixsmart-nvme-values 1\nmedia_errors -1\n");
  const ToolRun damaged = RunOvixSmart(track);
  EXPECT_EQ(damaged.Status, 5);
  EXPECT_NE(damaged.Err.find("is not a file of accepted NVMe values"), std::string::npos) << damaged.Err;
}

TEST(NvmeCommandsWatch, TransitionsOfAnNvmeDrive) {
  SimulatedDriveSet folder;
  TempDir state;
  folder.Add("0.json", Nvme("W1", R"("media_errors": 0)"));
  // With --once the tool makes a single round and exits, so each run is one round, and the state
  // directory is its only memory of the rounds before.
  const std::vector<std::string> once = {"--drives", folder.Path(), "watch", "--once", "--state-dir", state.Path()};
  const ToolRun first = RunOvixSmart(once);
  EXPECT_EQ(first.Status, 0) << first.Err;
  // The number in angle brackets is a syslog priority: 6 is informational, 4 a warning and 3 an
  // error. A first sighting in good health is no cause for alarm.
  EXPECT_NE(first.Err.find("<6>nvme0 (NV DISK, serial W1): first seen, good\n"), std::string::npos) << first.Err;

  folder.Add("0.json", Nvme("W1", R"("media_errors": 3, "num_err_log_entries": 1)"));
  const ToolRun grown = RunOvixSmart(once);
  EXPECT_EQ(grown.Status, 3);
  // The change of level and the growth of both counters are joined in one line for the drive. The
  // error-log count was absent from the first profile and counts as 0 there.
  EXPECT_NE(grown.Err.find("<4>nvme0 (NV DISK, serial W1): level good -> caution: media and data integrity errors 3: "
                           "the controller found data it could not recover; media errors grew 0 -> 3; "
                           "error-log entries grew 0 -> 1\n"),
            std::string::npos)
      << grown.Err;

  // The counters are as in the round before, so what is new is the critical warning, which moves
  // the level from caution to bad and the priority from 4 to 3.
  folder.Add("0.json", Nvme("W1", R"("media_errors": 3, "num_err_log_entries": 1, "critical_warning": 4)"));
  const ToolRun bad = RunOvixSmart(once);
  EXPECT_EQ(bad.Status, 4);
  EXPECT_NE(bad.Err.find("<3>nvme0 (NV DISK, serial W1): level caution -> bad"), std::string::npos) << bad.Err;

  folder.Add("0.json", kAta);  // the NVMe drive is gone
  // The model and serial in this message can come just from the saved state, because the folder no
  // longer describes the NVMe drive.
  const ToolRun gone = RunOvixSmart(once);
  EXPECT_NE(gone.Err.find("<4>nvme0 (NV DISK, serial W1): gone: discovery no longer finds it\n"), std::string::npos)
      << gone.Err;
}

TEST_F(NvmeCommands, AReadIsTwoAdminCommands) {
  const ToolRun run = Run({"-d", "nvme1", "--trace", "show"});
  // The ATA drive's IDENTIFY of discovery comes first.
  const std::size_t nvmeLines = run.Err.find("trace: nvme");
  // Without this stop, substr below would throw std::out_of_range when no NVMe line was traced.
  ASSERT_NE(nvmeLines, std::string::npos) << run.Err;
  // Everything from the first NVMe line to the end is compared, so a third command, or one sent to
  // nvme0, would fail the test. In cdw10 007F0002 the low byte 02 selects the log and 7F is the
  // length in dwords less one: 128 * 4 = 512 bytes.
  EXPECT_EQ(run.Err.substr(nvmeLines),
            "trace: nvme1 admin Identify Controller (opcode 06h, cdw10 00000001, 4096 bytes) -> ok\n"
            "trace: nvme1 admin Get Log Page SMART/Health (opcode 02h, nsid FFFFFFFF, cdw10 007F0002, 512 bytes) "
            "-> ok\n");
}

}  // namespace
}  // namespace ovix::testing

// Every value `ovixsmart show --all --json` decodes from an emulated disk equals what
// `smartctl -x -j` prints for the same disk: both programs read it through SG_IO, the emulator
// answering. Fails on the first difference, naming the path and both values.
#include <gtest/gtest.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "EmulatorHarness.h"
#include "JsonPairs.h"

namespace ovix::emulator {
namespace {

using nlohmann::json;

// smartctl's path and ours; smartctl leaves some values out when they are zero (the remaining
// percent of a finished test, the error counts of an empty log).
struct PathPair {
  // A bracketed part such as [id] or [#] stands for many rows, so one pair can compare many
  // values. Pick returns each value with the keys of its row, and rows are matched by equal keys,
  // so both paths need brackets that yield the same keys.
  const char* theirs;
  const char* ours;
  // Left null, a value that smartctl does not print is a failure. Otherwise the text is parsed as
  // JSON, so a string value would need its own quotes inside the literal.
  const char* absentMeans = nullptr;  // the JSON value smartctl's silence stands for
};

// Our output drives the comparison: a value we decode is checked only if it has a row here, and a
// path that a disk's document lacks adds nothing. The rows are walked in this order, which also
// decides which difference is reported first. Give a row a third entry only where smartctl leaves
// the value out on purpose, since it turns a missing value into an expected one.
constexpr PathPair kPathPairs[] = {
    {"model_name", "model"},
    {"serial_number", "serial"},
    {"firmware_version", "firmware"},
    {"smart_status.passed", "smart_status.passed"},
    {"power_on_time.hours", "power_on_hours"},
    {"temperature.current", "temperature_celsius"},
    {"ata_smart_data.self_test.status.value", "self_test_status"},
    {"ata_smart_data.capabilities.self_tests_supported", "selftest_support.short_extended"},
    {"ata_smart_data.capabilities.conveyance_self_test_supported", "selftest_support.conveyance"},
    {"ata_smart_data.capabilities.selective_self_test_supported", "selftest_support.selective"},
    {"ata_smart_error_log.summary.count", "error_count"},
    {"ata_smart_attributes.revision", "revision"},
    {"ata_smart_attributes.table[id].value", "attributes[id].value"},
    {"ata_smart_attributes.table[id].worst", "attributes[id].worst"},
    {"ata_smart_attributes.table[id].thresh", "attributes[id].threshold"},
    {"ata_smart_attributes.table[id].raw.value", "attributes[id].raw"},
    {"ata_smart_attributes.table[id].flags.prefailure", "attributes[id].pre_fail"},
    {"ata_smart_self_test_log.standard.revision", "ata_smart_self_test_log.standard.revision"},
    {"ata_smart_self_test_log.standard.count", "ata_smart_self_test_log.standard.count"},
    {"ata_smart_self_test_log.standard.error_count_total", "ata_smart_self_test_log.standard.error_count_total", "0"},
    {"ata_smart_self_test_log.standard.error_count_outdated", "ata_smart_self_test_log.standard.error_count_outdated", "0"},
    {"ata_smart_self_test_log.standard.table[#].type.value", "ata_smart_self_test_log.standard.table[#].type.value"},
    {"ata_smart_self_test_log.standard.table[#].status.value", "ata_smart_self_test_log.standard.table[#].status.value"},
    {"ata_smart_self_test_log.standard.table[#].status.remaining_percent",
     "ata_smart_self_test_log.standard.table[#].status.remaining_percent", "0"},
    {"ata_smart_self_test_log.standard.table[#].status.passed", "ata_smart_self_test_log.standard.table[#].status.passed"},
    {"ata_smart_self_test_log.standard.table[#].lifetime_hours", "ata_smart_self_test_log.standard.table[#].lifetime_hours"},
    {"ata_smart_self_test_log.standard.table[#].lba", "ata_smart_self_test_log.standard.table[#].lba"},
    {"ata_smart_self_test_log.extended.revision", "ata_smart_self_test_log.extended.revision"},
    {"ata_smart_self_test_log.extended.sectors", "ata_smart_self_test_log.extended.sectors"},
    {"ata_smart_self_test_log.extended.count", "ata_smart_self_test_log.extended.count"},
    {"ata_smart_self_test_log.extended.error_count_total", "ata_smart_self_test_log.extended.error_count_total", "0"},
    {"ata_smart_self_test_log.extended.error_count_outdated", "ata_smart_self_test_log.extended.error_count_outdated", "0"},
    {"ata_smart_self_test_log.extended.table[#].type.value", "ata_smart_self_test_log.extended.table[#].type.value"},
    {"ata_smart_self_test_log.extended.table[#].status.value", "ata_smart_self_test_log.extended.table[#].status.value"},
    {"ata_smart_self_test_log.extended.table[#].status.remaining_percent",
     "ata_smart_self_test_log.extended.table[#].status.remaining_percent", "0"},
    {"ata_smart_self_test_log.extended.table[#].status.passed", "ata_smart_self_test_log.extended.table[#].status.passed"},
    {"ata_smart_self_test_log.extended.table[#].lifetime_hours", "ata_smart_self_test_log.extended.table[#].lifetime_hours"},
    {"ata_smart_self_test_log.extended.table[#].lba", "ata_smart_self_test_log.extended.table[#].lba"},    // The drive's own logs, named as smartctl -j names them.
    {"ata_log_directory.gp_dir_version", "ata_log_directory.gp_dir_version"},
    {"ata_log_directory.smart_dir_version", "ata_log_directory.smart_dir_version"},
    {"ata_log_directory.table[address].gp_sectors", "ata_log_directory.table[address].gp_sectors"},
    {"ata_log_directory.table[address].smart_sectors", "ata_log_directory.table[address].smart_sectors"},
    {"ata_smart_error_log.extended.revision", "ata_smart_error_log.extended.revision"},
    {"ata_smart_error_log.extended.sectors", "ata_smart_error_log.extended.sectors"},
    {"ata_smart_error_log.extended.count", "ata_smart_error_log.extended.count"},
    {"ata_smart_error_log.extended.table[#].error_number", "ata_smart_error_log.extended.table[#].error_number"},
    {"ata_smart_error_log.extended.table[#].lifetime_hours", "ata_smart_error_log.extended.table[#].lifetime_hours"},
    {"ata_smart_error_log.extended.table[#].device_state.value", "ata_smart_error_log.extended.table[#].device_state.value"},
    {"ata_smart_error_log.extended.table[#].completion_registers.error", "ata_smart_error_log.extended.table[#].completion_registers.error"},
    {"ata_smart_error_log.extended.table[#].completion_registers.status", "ata_smart_error_log.extended.table[#].completion_registers.status"},
    {"ata_smart_error_log.extended.table[#].completion_registers.count", "ata_smart_error_log.extended.table[#].completion_registers.count"},
    {"ata_smart_error_log.extended.table[#].completion_registers.lba", "ata_smart_error_log.extended.table[#].completion_registers.lba"},
    {"ata_smart_error_log.extended.table[#].completion_registers.device", "ata_smart_error_log.extended.table[#].completion_registers.device"},
    {"ata_smart_error_log.extended.table[#].completion_registers.device_control", "ata_smart_error_log.extended.table[#].completion_registers.device_control"},
    {"ata_smart_error_log.extended.table[#].previous_commands[#].registers.command", "ata_smart_error_log.extended.table[#].previous_commands[#].registers.command"},
    {"ata_smart_error_log.extended.table[#].previous_commands[#].registers.features", "ata_smart_error_log.extended.table[#].previous_commands[#].registers.features"},
    {"ata_smart_error_log.extended.table[#].previous_commands[#].registers.count", "ata_smart_error_log.extended.table[#].previous_commands[#].registers.count"},
    {"ata_smart_error_log.extended.table[#].previous_commands[#].registers.lba", "ata_smart_error_log.extended.table[#].previous_commands[#].registers.lba"},
    {"ata_smart_error_log.extended.table[#].previous_commands[#].registers.device", "ata_smart_error_log.extended.table[#].previous_commands[#].registers.device"},
    {"ata_smart_error_log.extended.table[#].previous_commands[#].registers.device_control", "ata_smart_error_log.extended.table[#].previous_commands[#].registers.device_control"},
    {"ata_smart_error_log.extended.table[#].previous_commands[#].powerup_milliseconds", "ata_smart_error_log.extended.table[#].previous_commands[#].powerup_milliseconds"},
    {"ata_smart_selective_self_test_log.revision", "ata_smart_selective_self_test_log.revision"},
    {"ata_smart_selective_self_test_log.table[#].lba_min", "ata_smart_selective_self_test_log.table[#].lba_min"},
    {"ata_smart_selective_self_test_log.table[#].lba_max", "ata_smart_selective_self_test_log.table[#].lba_max"},
    {"ata_smart_selective_self_test_log.table[#].status.value", "ata_smart_selective_self_test_log.table[#].status.value"},
    {"ata_smart_selective_self_test_log.flags.value", "ata_smart_selective_self_test_log.flags.value"},
    {"ata_smart_selective_self_test_log.flags.remainder_scan_enabled", "ata_smart_selective_self_test_log.flags.remainder_scan_enabled"},
    {"ata_smart_selective_self_test_log.power_up_scan_resume_minutes", "ata_smart_selective_self_test_log.power_up_scan_resume_minutes"},
    {"ata_device_statistics.pages[number].revision", "ata_device_statistics.pages[number].revision"},
    {"ata_device_statistics.pages[number].table[offset].size", "ata_device_statistics.pages[number].table[offset].size"},
    {"ata_device_statistics.pages[number].table[offset].value", "ata_device_statistics.pages[number].table[offset].value"},
    {"ata_device_statistics.pages[number].table[offset].flags.value", "ata_device_statistics.pages[number].table[offset].flags.value"},
    {"ata_sct_status.format_version", "ata_sct_status.format_version"},
    {"ata_sct_status.sct_version", "ata_sct_status.sct_version"},
    {"ata_sct_status.device_state.value", "ata_sct_status.device_state.value"},
    {"ata_sct_status.temperature.current", "ata_sct_status.temperature.current"},
    {"ata_sct_status.temperature.power_cycle_min", "ata_sct_status.temperature.power_cycle_min"},
    {"ata_sct_status.temperature.power_cycle_max", "ata_sct_status.temperature.power_cycle_max"},
    {"ata_sct_status.temperature.lifetime_min", "ata_sct_status.temperature.lifetime_min"},
    {"ata_sct_status.temperature.lifetime_max", "ata_sct_status.temperature.lifetime_max"},
    {"ata_sct_status.temperature.op_limit_max", "ata_sct_status.temperature.op_limit_max"},
    {"ata_sct_status.temperature.under_limit_count", "ata_sct_status.temperature.under_limit_count"},
    {"ata_sct_status.temperature.over_limit_count", "ata_sct_status.temperature.over_limit_count"},
    {"ata_sct_temperature_history.version", "ata_sct_temperature_history.version"},
    {"ata_sct_temperature_history.sampling_period_minutes", "ata_sct_temperature_history.sampling_period_minutes"},
    {"ata_sct_temperature_history.logging_interval_minutes", "ata_sct_temperature_history.logging_interval_minutes"},
    {"ata_sct_temperature_history.temperature.op_limit_min", "ata_sct_temperature_history.temperature.op_limit_min"},
    {"ata_sct_temperature_history.temperature.op_limit_max", "ata_sct_temperature_history.temperature.op_limit_max"},
    {"ata_sct_temperature_history.temperature.limit_min", "ata_sct_temperature_history.temperature.limit_min"},
    {"ata_sct_temperature_history.temperature.limit_max", "ata_sct_temperature_history.temperature.limit_max"},
    {"ata_sct_temperature_history.size", "ata_sct_temperature_history.size"},
    {"ata_sct_temperature_history.index", "ata_sct_temperature_history.index"},
    {"ata_sct_temperature_history.table[#]", "ata_sct_temperature_history.table[#]"},
    {"ata_sct_erc.read.enabled", "ata_sct_erc.read.enabled"},
    {"ata_sct_erc.read.deciseconds", "ata_sct_erc.read.deciseconds"},
    {"ata_sct_erc.write.enabled", "ata_sct_erc.write.enabled"},
    {"ata_sct_erc.write.deciseconds", "ata_sct_erc.write.deciseconds"},
    {"sata_phy_event_counters.table[id].size", "sata_phy_event_counters.table[id].size"},
    {"sata_phy_event_counters.table[id].value", "sata_phy_event_counters.table[id].value"},
    {"sata_phy_event_counters.table[id].overflow", "sata_phy_event_counters.table[id].overflow"},
};

// Numbers compare as numbers (smartctl and we may print one as unsigned, the other as signed).
bool SameValue(const json& a, const json& b) {
  // is_number_integer holds for signed and unsigned numbers alike, so both kinds take this path
  // and are compared as 64-bit signed values.
  if (a.is_number_integer() && b.is_number_integer()) return a.get<std::int64_t>() == b.get<std::int64_t>();
  // Strings, booleans and floating-point numbers use the library's own comparison, in which a
  // boolean never equals a number: true printed by one program and 1 by the other is a difference.
  return a == b;
}

// Compares what we decode with smartctl's counterparts; the count of values compared, or a
// failure naming the first difference.
testing::AssertionResult CompareDocuments(const json& theirs, const json& ours, std::size_t& compared) {
  for (const PathPair& pair : kPathPairs) {
    const Picked ourValues = Pick(ours, pair.ours);
    const Picked theirValues = Pick(theirs, pair.theirs);
    for (const auto& [keys, value] : ourValues) {
      // Matches on the row's keys and not on position, so the two programs may list their rows in
      // a different order wherever the keys are ids, addresses or offsets.
      const auto match = std::find_if(theirValues.begin(), theirValues.end(), [&](const auto& v) { return v.first == keys; });
      // A missing counterpart gets its own message, because "smartctl has no such value" leads to
      // another cause, such as a misspelt path or a row that smartctl skips, than two values that
      // differ.
      if (match == theirValues.end() && pair.absentMeans == nullptr) {
        return testing::AssertionFailure() << pair.ours << keys << " = " << value.dump() << " has no counterpart at "
                                           << pair.theirs << keys << " in smartctl's output";
      }
      // A pair without a default has already returned above, so absentMeans is not null when it is
      // parsed. With a default of "0", our remaining_percent of 0 matches smartctl's silence,
      // while 40 is reported as a difference from 0.
      const json their = match != theirValues.end() ? match->second : json::parse(pair.absentMeans);
      if (!SameValue(their, value)) {
        return testing::AssertionFailure() << pair.ours << keys << " = " << value.dump() << ", smartctl's "
                                           << pair.theirs << keys << " = " << their.dump();
      }
      // Counts a value only after it proved equal. A value matched through its default counts as
      // well.
      ++compared;
    }
  }
  return testing::AssertionSuccess();
}

// Sum over all disks, added to by each comparison that succeeds and printed once at the end by
// TotalPrinter. It lives in one process: if a test runner starts every disk's test separately,
// each process prints its own sum.
std::size_t totalCompared = 0;

// The fixture holds no state. Each disk's test builds its own machine from its parameter, so
// nothing one disk's run changes can reach another's.
class SmartctlComparison : public testing::TestWithParam<EmulatedProfile> {};

TEST_P(SmartctlComparison, EveryDecodedValueEqualsSmartctls) {
  const EmulatedProfile& profile = GetParam();
  // One machine with a single disk serves both programs, so they read the same emulated drive; it
  // has to outlive both runs. The disk is the only one in the list, hence index 0 for its device
  // path.
  EmulatedMachine machine({profile});
  const std::string device = EmulatedMachine::Device(0);
  // -x reads the extended logs in place of the summary error log and the SMART self-test log where
  // the drive has them; both are asked for as well, since we show them.
  const ProgramRun smartctl = machine.Run(OVIX_SMARTCTL, {"-d", "sat", "-x", "-l", "error", "-l", "selftest", "-j", device});
  // Bits 0 and 1 of smartctl's status: the command line or the device open failed.
  ASSERT_EQ(smartctl.exitStatus & 3, 0) << smartctl.out << smartctl.err;
  // The parser throws on text that is not JSON, which GoogleTest reports as a failure of this
  // disk's test.
  const json theirs = json::parse(smartctl.out);
  // Makes sure that smartctl really read the SMART data. Without this check, a document holding
  // little more than an error message would surface later as a puzzling missing counterpart.
  ASSERT_TRUE(theirs.contains("ata_smart_attributes")) << smartctl.out;

  const ProgramRun tool = machine.Run(OVIX_CLI_TOOL, {"-d", device, "show", "--all", "--json"});
  const json ours = json::parse(tool.out);
  // Once the tool has put messages into its document, the test stops with the full output before
  // any value is compared.
  ASSERT_FALSE(ours.contains("messages")) << tool.out << tool.err;

  // Starts at zero for each disk, since CompareDocuments only adds to it.
  std::size_t compared = 0;
  // CompareDocuments returns an AssertionResult, so the path and both values show up in the
  // failure text. ASSERT leaves the test here, and the values of a disk that differs do not enter
  // the total.
  ASSERT_TRUE(CompareDocuments(theirs, ours, compared));
  // Identity and the attribute table at least: a document of other keys would compare nothing.
  EXPECT_GT(compared, 3u);
  // Reached only when every compared value was equal, so the printed total never includes a disk
  // with a difference.
  totalCompared += compared;
  std::printf("%s: %zu values equal smartctl's\n", profile.name.c_str(), compared);
}

// The disks our tool reads today: a bridge that takes the 12-byte block only is not one of them
// (the tool sends PASS-THROUGH (16) and lists no disk that refuses it).
std::vector<EmulatedProfile> ProfilesTheToolReads() {
  std::vector<EmulatedProfile> profiles = EmulatedProfiles();
  std::erase_if(profiles, [](const EmulatedProfile& p) { return p.bridge != "sat16"; });
  return profiles;
}

// The list is turned into one test per disk before the first test runs, with the profile's name as
// the last part of the test's name.
INSTANTIATE_TEST_SUITE_P(EmulatedProfiles, SmartctlComparison, testing::ValuesIn(ProfilesTheToolReads()),
                         [](const testing::TestParamInfo<EmulatedProfile>& info) {
                           std::string name = info.param.name;
                           // GoogleTest allows only letters, digits and '_' in a test name, so '-'
                           // is replaced. Names must still differ afterwards: "disk-a" and
                           // "disk_a" would both become "disk_a", and duplicate names are refused.
                           // Any other special character in a profile name would need its own
                           // replacement.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A global environment is torn down after the last test, the first moment at which the sum is
// complete; a fixture's TearDown would run after every single disk.
class TotalPrinter : public testing::Environment {
 public:
  void TearDown() override { std::printf("values compared with smartctl: %zu\n", totalCompared); }
};
// The variable exists only so that its initializer runs before main, because an environment has to
// be registered before the tests start. GoogleTest takes ownership of the object and deletes it,
// so it must not be freed here or made a static object.
const auto* const kTotalPrinter = testing::AddGlobalTestEnvironment(new TotalPrinter);

}  // namespace
}  // namespace ovix::emulator

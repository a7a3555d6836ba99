// show: identification, state, the attribute table (the slots that hold an attribute) and the health
// verdict of one drive, as text or JSON; with --all every log the drive keeps.
#include <cstdio>
#include <sstream>
#include <nlohmann/json.hpp>

#include "AtaLogJson.h"
#include "AtaLogReads.h"
#include "AtaLogText.h"
#include "Commands.h"
#include "DriveDatabaseText.h"
#include "DriveHealth.h"
#include "DriveSnapshot.h"
#include "DriveText.h"
#include "HealthJson.h"
#include "JsonOutput.h"
#include "NvmeCommands.h"
#include "TextTable.h"
#include "UsbBridgeFacts.h"
#ifdef OVIX_WITH_HISTORY
#include <ctime>

#include "Acknowledgements.h"
#include "HistoryAccess.h"
#include "HistoryGrowth.h"
#endif

namespace ovix::cli {

namespace {

using Json = nlohmann::ordered_json;

const char* YesNo(bool value) { return value ? "yes" : "no"; }

// The buffer holds exactly "0x", two digits and the terminator. A byte never needs more than two
// hex digits, so nothing is cut: 79 gives "0x4F".
std::string Hex(std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Joins two separate judgments on one attribute: the slot's own warning flag and the level the
// health verdict gives its ID. Either may be missing, so the cell reads "", "warning", "BAD" or,
// with both, "warning, BAD".
std::string Mark(const DriveSnapshot& s, int slot) {
  std::string mark = s.Slots[slot].Verdict.BelowWarning ? "warning" : "";
  // The level is looked up by attribute ID, not by slot, so the two halves of the mark come from
  // different keys.
  const std::optional<health::HealthLevel> level = AttributeLevel(s, s.Slots[slot].Info.Id);
  if (!level) return mark;
  const std::string word = *level == health::HealthLevel::Bad ? "BAD" : std::string(health::LevelName(*level));
  return mark.empty() ? word : mark + ", " + word;
}

// The range is added only when both ends are known; a lone minimum or maximum is dropped here,
// while the JSON document gives each on its own. A reading of 38 with 20 and 45 becomes "38 °C
// (min 20, max 45)".
std::string TemperatureText(const DriveSnapshot& s) {
  if (!s.Temperature) return "not reported";
  std::string degrees = std::to_string(*s.Temperature) + " °C";
  if (s.TemperatureMin && s.TemperatureMax) {
    degrees += " (min " + std::to_string(*s.TemperatureMin) + ", max " + std::to_string(*s.TemperatureMax) + ")";
  }
  return s.TemperatureFrom == TemperatureSource::AirflowTemperature ? degrees + " (airflow temperature, attribute 190)"
                                                                    : degrees;
}

// The missing answer is dealt with first because the register text below dereferences
// StatusAnswer. The two bytes follow each verdict, so that an unknown answer still shows what the
// drive sent: LbaMid 4Fh and LbaHigh C2h with a Passed verdict give "passed (LBA Mid/High
// 0x4F/0xC2)".
std::string StatusText(const DriveSnapshot& s) {
  if (!s.StatusAnswer) return "no answer";
  const std::string registers = "(LBA Mid/High " + Hex(s.StatusAnswer->LbaMid) + "/" +
                                Hex(s.StatusAnswer->LbaHigh) + ")";
  switch (s.Status) {
    case health::StatusVerdict::Passed: return "passed " + registers;
    case health::StatusVerdict::ThresholdExceeded: return "threshold exceeded " + registers;
    default: return "unknown answer " + registers;
  }
}

// Number, device and identification: what is known of a drive without reading it.
void AddIdentity(TextTable& facts, int number, const std::string& osDevice, const std::string& model,
                 const std::string& serial, const std::string& firmware, drives::PowerMode power) {
  // TextTable prints cells as they come, so text from the system and from the drive is made
  // displayable here, before it enters the table.
  facts.AddRow({"Drive:", std::to_string(number) + (osDevice.empty() ? "" : " (" + ForDisplayOsText(osDevice) + ")")});
  facts.AddRow({"Model:", ForDisplay(model)});
  facts.AddRow({"Serial:", ForDisplay(serial)});
  facts.AddRow({"Firmware:", ForDisplay(firmware)});
  // An unknown power mode leaves the row out, whereas IdentityJson writes its power_mode key in
  // every case.
  if (power != drives::PowerMode::Unknown) facts.AddRow({"Power mode:", std::string(drives::PowerModeName(power))});
}

// Tests for 06h alone and titles everything else as the extended log, which holds only while a
// view can be one of these two logs.
std::string LogTitle(const SelfTestLogView& log) {
  return log.Address == kOvixSelfTestLogAddress ? "SMART self-test log (log 06h)" : "Extended self-test log (log 07h)";
}

// Each self-test log the read was asked for: its entries newest first, or why there are none.
void PrintSelfTestLogs(const DriveSnapshot& s, std::ostream& out) {
  using Align = TextTable::Align;
  // Without --all the list is empty and nothing is printed, not even a heading.
  for (const SelfTestLogView& log : s.SelfTestLogs) {
    out << '\n' << LogTitle(log);
    // The reason completes the title line already begun. The loop then goes on, because one log
    // may be missing while the other was read.
    if (!log.Read) {
      out << ": " << ForDisplay(log.NotRead) << '\n';
      continue;
    }
    out << ", revision " << log.Revision << ":\n";
    // A log that was read but has no entries gets its own sentence, so that it is not mistaken for
    // one the drive did not give.
    if (log.Entries.empty()) {
      out << "  No self-tests have been logged.\n";
      continue;
    }
    TextTable table({Align::Right, Align::Left, Align::Left, Align::Right, Align::Right, Align::Right});
    table.AddRow({"Num", "Type", "Status", "Remaining", "Hours", "First failing LBA"});
    // Num is the place in the newest-first list, counted from 1, so test 1 is the latest one and
    // numbers shift as new tests are logged.
    for (std::size_t i = 0; i < log.Entries.size(); ++i) {
      const SelfTestEntry& e = log.Entries[i];
      table.AddRow({std::to_string(i + 1), SelfTestTypeText(e.Type), SelfTestStatusText(e.Status),
                    std::to_string(e.RemainingPercent) + "%", std::to_string(e.LifetimeHours),
                    e.FailingLba ? std::to_string(*e.FailingLba) : "-"});
    }
    // TextTable has no indent of its own, so the table is laid out into a string and copied line
    // by line behind two spaces.
    std::ostringstream lines;
    table.Print(lines);
    std::istringstream rows(lines.str());
    for (std::string line; std::getline(rows, line);) out << "  " << line << '\n';
  }
}

// What the stored history says of the failure counters' growth; empty without a store that knows
// the drive, and then show prints exactly what it prints without history.
struct Growth {
  std::vector<std::string> Lines;
  // Filled in step with Lines, one element per counter. The JSON printer relies on this when it
  // tests Lines to decide whether to write Document.
  Json Document = Json::array();
  std::optional<std::int64_t> Acknowledged;  // when the caution was acknowledged, if that holds now
  std::string AcknowledgedText;
};

// A build without the history returns the empty Growth, so both printers and RunShow work from the
// same fields and need no conditional code themselves.
Growth GrowthOf(const Options& options, const DriveSnapshot& s) {
  Growth growth;
#ifdef OVIX_WITH_HISTORY
  for (const CounterGrowth& counter : StoredGrowth(options, s, static_cast<std::int64_t>(std::time(nullptr)))) {
    growth.Lines.push_back(ForDisplay(GrowthText(counter)));
    growth.Document.push_back({{"id", counter.Id},
                               {"name", ToUtf8(counter.Name)},
                               {"value", counter.Value},
                               {"change", counter.Change},
                               {"days", counter.Days}});
  }
  // Asked for apart from the counters, so an acknowledgement can be present with no growth lines.
  // RunShow also bases the exit code on it.
  growth.Acknowledged = AcknowledgedAt(options, s);
  if (growth.Acknowledged) growth.AcknowledgedText = UtcText(*growth.Acknowledged) + " UTC";
#else
  // The casts mark the parameters as used, which keeps a build without history free of
  // unused-parameter warnings.
  static_cast<void>(options);
  static_cast<void>(s);
#endif
  return growth;
}

// Prints from the general to the particular: facts, attribute table, verdict with its reasons,
// stored growth, then the logs. The facts and the attributes are two tables, so the widths of one
// do not stretch the other.
void PrintText(const DriveSnapshot& s, std::ostream& out, const Growth& growth, const std::optional<BridgeFacts>& bridge) {
  using Align = TextTable::Align;
  TextTable facts({Align::Left, Align::Left});
  AddIdentity(facts, s.Number, s.OsDevice, s.Model, s.Serial, s.Firmware, s.Power);
  AddDriveDatabaseFacts(s, facts);
  facts.AddRow({"Temperature:", TemperatureText(s)});
  facts.AddRow({"Revision:", std::to_string(s.Revision)});
  facts.AddRow({"Full range:", s.FullRange ? "yes (values scaled from 1..253 to 0..100 for the tests)" : "no"});
  facts.AddRow({"Error count:", s.ErrorCount ? std::to_string(*s.ErrorCount) : "no error logging"});
  facts.AddRow({"Self-tests:", std::string("short/extended ") + YesNo(s.SelfTestShortExtended) + ", conveyance " +
                                   YesNo(s.SelfTestConveyance) + ", selective " + YesNo(s.SelfTestSelective)});
  facts.AddRow({"SMART status:", StatusText(s)});
  facts.AddRow({"Warning limit:", s.WarningLimit ? std::to_string(*s.WarningLimit) : "none"});
  facts.Print(out);
  PrintBridgeFacts(bridge, out);
  PrintDatabaseWarning(s, out);
  out << '\n';

  // These ten alignments match the ten headings below by position. AddRow cuts a row to this
  // count, so a column added only to the headings and cells would vanish without an error.
  TextTable table({Align::Right, Align::Right, Align::Left, Align::Right, Align::Right, Align::Right, Align::Left,
                   Align::Right, Align::Right, Align::Left});
  table.AddRow({"Slot", "ID", "Name", "Value", "Worst", "Limit", "Type", "Raw", "Raw decoded", "Mark"});
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const AttributeRow& row = s.Slots[slot];
    const OvixSmartValueInfo& info = row.Info;
    // An empty slot says nothing on a terminal; the report and csv keep the fixed 30 slots.
    if (info.Id == 0) continue;
    // The slot number is the fixed index, not a running count, so skipped empty slots show as
    // gaps: 0, 1, 3 when slot 2 is empty.
    table.AddRow({std::to_string(slot), std::to_string(info.Id), ForDisplay(ShownName(row)),
                  std::to_string(info.Value), std::to_string(info.Worst), std::to_string(info.Limit),
                  info.PreFail ? "Pre-fail" : "Old age", std::to_string(row.Raw), row.RawString, Mark(s, slot)});
  }
  table.Print(out);
  // An acknowledgement adds its date but leaves the level and the reasons below as they are; it is
  // the exit code that changes.
  out << '\n' << "Health: " << health::LevelName(s.Health.Level);
  if (growth.Acknowledged) out << ", acknowledged on " << growth.AcknowledgedText;
  out << '\n';
  for (const health::HealthReason& reason : s.Health.Reasons) {
    out << "  " << health::LevelName(reason.Level) << ": " << ForDisplay(reason.Text) << '\n';
  }
  if (!growth.Lines.empty()) {
    out << "Growth in the stored history:\n";
    for (const std::string& line : growth.Lines) out << "  " << line << '\n';
  }
  // The self-test logs are handed over as a callback, which lets PrintAtaLogs decide where they
  // stand among the other logs.
  PrintAtaLogs(s.Logs, out, [&] { PrintSelfTestLogs(s, out); });
}

// "passed" has three values: true, false, and null for any verdict that is neither. Null registers
// mean there was no answer, so an unknown answer is told apart by having its registers filled in
// beside a null "passed".
Json StatusJson(const DriveSnapshot& s) {
  Json passed = nullptr;
  if (s.Status == health::StatusVerdict::Passed) passed = true;
  if (s.Status == health::StatusVerdict::ThresholdExceeded) passed = false;
  Json registers = nullptr;
  if (s.StatusAnswer) {
    const OvixSmartStatusAnswer& r = *s.StatusAnswer;
    registers = {{"error", r.Error},     {"sector_count", r.SectorCount}, {"lba_low", r.LbaLow},
                 {"lba_mid", r.LbaMid},  {"lba_high", r.LbaHigh},         {"device", r.Device},
                 {"status", r.Status}};
  }
  return {{"passed", passed}, {"registers", registers}};
}

Json TemperatureSourceJson(TemperatureSource source) {
  switch (source) {
    case TemperatureSource::Temperature: return "temperature";
    case TemperatureSource::AirflowTemperature: return "airflow_temperature";
    default: return nullptr;
  }
}

// A log as smartctl -j shows it: "standard" (06h) or "extended" (07h), each a table newest first.
Json SelfTestLogJson(const std::vector<SelfTestLogView>& logs) {
  // A log that was not read is left out, without its reason. A missing key therefore differs from
  // an empty table with count 0, which is a log that was read and holds no tests.
  Json json = Json::object();
  for (const SelfTestLogView& log : logs) {
    if (!log.Read) continue;
    Json table = Json::array();
    for (const SelfTestEntry& e : log.Entries) {
      Json status = {{"value", e.Status}, {"string", SelfTestStatusText(e.Status)}, {"remaining_percent", e.RemainingPercent}};
      // The key is written only for a clear outcome. Status 79h has result 7, a failure, and gives
      // false; an aborted or running test has no "passed" key, so readers must not take its
      // absence for a failure.
      if (const std::optional<bool> passed = SelfTestPassed(e.Status)) status["passed"] = *passed;
      Json entry = {{"type", {{"value", e.Type}, {"string", SelfTestTypeText(e.Type)}}},
                    {"status", status},
                    {"lifetime_hours", e.LifetimeHours}};
      if (e.FailingLba) entry["lba"] = *e.FailingLba;
      table.push_back(std::move(entry));
    }
    const bool extended = log.Address == kOvixExtSelfTestLogAddress;
    Json body = {{"revision", log.Revision}};
    if (extended) body["sectors"] = log.Pages;
    // Added after the fact because ordered_json keeps insertion order: this puts the revision, and
    // for the extended log the sectors, ahead of the table.
    body.update(Json{{"table", table},
                     {"count", log.Entries.size()},
                     {"error_count_total", log.ErrorCountTotal},
                     {"error_count_outdated", log.ErrorCountOutdated}});
    json[extended ? "extended" : "standard"] = std::move(body);
  }
  return json;
}

// Keeps the key in the document with null for a missing value, so that an error count of 0 stays
// distinct from a drive without error logging.
template <typename T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// The head of every ATA document: number, device, identification and power mode.
Json IdentityJson(int number, const std::string& osDevice, const std::string& model, const std::string& serial,
                  const std::string& firmware, drives::PowerMode power, bool skipped) {
  Json drive = {{"json_format_version", kJsonFormatVersion}, {"drive", number}};
  if (!osDevice.empty()) drive["os_device"] = osDevice;
  // A drive's strings can hold any bytes, and nlohmann's dump by default throws on invalid UTF-8,
  // so they are converted before they are stored.
  drive.update(Json{{"model", ToUtf8(model)},
                    {"serial", ToUtf8(serial)},
                    {"firmware", ToUtf8(firmware)},
                    {"power_mode", std::string(drives::PowerModeName(power))},
                    {"read_skipped", skipped}});
  return drive;
}

// `asked`: show --all, which adds the self-test logs.
void PrintJsonDocument(const DriveSnapshot& s, std::ostream& out, bool outIsTerminal, bool asked,
                       const Growth& growth, const std::optional<BridgeFacts>& bridge) {
  Json attributes = Json::array();
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const AttributeRow& row = s.Slots[slot];
    if (row.Info.Id == 0) continue;
    // The drive's row name and the database's name get separate keys, where the text table shows
    // the single name ShownName picks. The slot is stored because empty slots are skipped and the
    // array position does not give it.
    attributes.push_back({{"slot", slot},
                          {"id", row.Info.Id},
                          {"name", ToUtf8(row.Name)},
                          {"value", row.Info.Value},
                          {"worst", row.Info.Worst},
                          {"threshold", row.Info.Limit},
                          {"raw", row.Raw},
                          {"database_name", NameOrNull(row.DatabaseName)},
                          {"raw_string", row.RawString},
                          {"raw_format", RawFormatText(row.Format)},
                          {"pre_fail", row.Info.PreFail},
                          {"below_warning", row.Verdict.BelowWarning},
                          {"below_threshold", row.Verdict.BelowLimit}});
  }
  // Always false here: a skipped drive has no snapshot and gets its document from PrintSkipped.
  Json drive = IdentityJson(s.Number, s.OsDevice, s.Model, s.Serial, s.Firmware, s.Power, false);
  drive.update(Json{
      {"model_family", NameOrNull(s.ModelFamily)},
      {"drive_database", DriveDatabaseJson(s)},
      {"temperature_celsius", OrNull(s.Temperature)},
      {"temperature_min_celsius", OrNull(s.TemperatureMin)},
      {"temperature_max_celsius", OrNull(s.TemperatureMax)},
      {"temperature_source", TemperatureSourceJson(s.TemperatureFrom)},
      {"power_on_hours", OrNull(s.PowerOnHours)},
      {"revision", s.Revision},
      {"full_range", s.FullRange},
      {"error_count", OrNull(s.ErrorCount)},
      {"selftest_support",
       {{"short_extended", s.SelfTestShortExtended},
        {"conveyance", s.SelfTestConveyance},
        {"selective", s.SelfTestSelective}}},
      {"self_test_status", s.SelfTestStatus},
      {"smart_status", StatusJson(s)},
      {"warning_limit", OrNull(s.WarningLimit)},
      {"health", HealthJson(s.Health)},
      {"attributes", attributes},
  });
  if (bridge) drive["usb_bridge"] = BridgeJson(*bridge);
  // Depends on the request, not on what was found, so with --all the self-test key is present even
  // as an empty object.
  if (asked) {
    drive["ata_smart_self_test_log"] = SelfTestLogJson(s.SelfTestLogs);
    AddAtaLogsJson(s.Logs, drive);
  }
  // The optional keys are left out rather than set to null, so a document without history has no
  // trace of it.
  if (!growth.Lines.empty()) drive["growth"] = growth.Document;
  if (growth.Acknowledged) drive["acknowledged"] = {{"time", *growth.Acknowledged}};
  PrintJson(drive, out, outIsTerminal);
}

// A drive the power policy left asleep: what is known of it, and why it was not read.
void PrintSkipped(CommandContext& context, const AtaDriveRead& read) {
  // Nothing was read, so the identification comes from the drive list's entry; only the power mode
  // comes from the attempted read.
  const drives::DriveEntry& entry = context.drives.Entry(read.Number);
  // The JSON is the same head as a full document with read_skipped true, which is what a script
  // should test before it looks for attributes.
  if (context.options.Json) {
    PrintJson(IdentityJson(read.Number, entry.OsDevice, entry.Model, entry.Serial, entry.Firmware,
                           read.Reading.Power, true),
              context.out, context.outIsTerminal);
    return;
  }
  TextTable facts({TextTable::Align::Left, TextTable::Align::Left});
  AddIdentity(facts, read.Number, entry.OsDevice, entry.Model, entry.Serial, entry.Firmware, read.Reading.Power);
  facts.Print(context.out);
  context.out << "Not read: " << SkipReason(read.Reading, context.drives.Policy()) << ".\n";
}

}  // namespace

// Settles the cases that end early first: an NVMe drive goes to its own command, a sleeping one is
// reported with success, and a failed read throws. What follows can count on a finished read, and
// the snapshot is taken once and shared by both output forms.
int RunShow(CommandContext& context) {
  if (const std::optional<nvme::NvmeDrive> drive = ChosenNvmeDrive(context)) return RunShowNvme(context, *drive);
  ToolDrives& drives = context.drives;
  // --all reads every log the drive keeps; plain show sends what it always sent.
  const drives::FurtherReads further = context.options.All ? logs::AllAtaLogReads() : drives::FurtherReads();
  const AtaDriveRead read = drives.Read(drives.ChooseDrive(drives.RequestedAta()), false, {}, further);
  // A drive left asleep is not a failed drive.
  if (read.Reading.Skipped) {
    PrintSkipped(context, read);
    return kExitOk;
  }
  // Has to come after the skip test, or a drive left asleep without test results would be reported
  // as a read failure.
  if (!read.Tests) throw CliError(kExitNoDrive, drives.DescribeReadFailure(read));
  const DriveSnapshot snapshot = TakeSnapshot(drives, read);
  const Growth growth = GrowthOf(context.options, snapshot);
  const std::optional<BridgeFacts> bridge = BridgeFactsOf(drives.Set(), drives.Entry(read.Number).Id);
  if (context.options.Json) {
    PrintJsonDocument(snapshot, context.out, context.outIsTerminal, context.options.All, growth, bridge);
  } else {
    PrintText(snapshot, context.out, growth, bridge);
  }
  // An acknowledged caution is known: all is well until a counter grows.
  return growth.Acknowledged ? kExitOk : ExitCodeFor(snapshot.Health.Level);
}

}  // namespace ovix::cli

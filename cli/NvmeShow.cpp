// show for an NVMe drive: identification, the health log and the health verdict, as text or JSON
// (the health log's keys named as smartctl's nvme_smart_health_information_log); --all adds the
// controller's logs before the verdict.
#include <cstdio>
#include <nlohmann/json.hpp>

#include "DriveHealth.h"
#include "DriveText.h"
#include "HealthJson.h"
#include "JsonOutput.h"
#include "NvmeCommands.h"
#include "NvmeLogsShow.h"
#include "TextTable.h"

namespace ovix::cli {

namespace {

using Json = nlohmann::ordered_json;
using nvme::Counter128;

// Takes one NvmeSnapshot, prints it as text or JSON and turns its verdict into the exit status.
// RunShowNvme is the entry and does the only drive access; PrintText and PrintJsonDocument work
// from the same snapshot, so their values agree. Temperatures go through Celsius, where 0 K means
// not reported: text says so in words and JSON gives null. The 128-bit counters are printed as
// full decimals in text and pass through CounterJson in JSON.
std::string DegreesText(std::uint16_t kelvin) {
  const std::optional<int> celsius = Celsius(kelvin);
  if (!celsius) return "not reported";
  return std::to_string(*celsius) + " °C (" + std::to_string(kelvin) + " K)";
}

// Five bytes are exactly 0x, two digits and the terminator; 4 gives 0x04.
std::string HexByte(std::uint8_t byte) {
  char text[5];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// A counter as JSON: a number, or its decimal digits as a string when it does not fit in 64 bits
// (JSON readers keep at most 64-bit integers).
Json CounterJson(const Counter128& counter) {
  // 18446744073709551615 is still a number, and one more becomes the string
  // "18446744073709551616". Readers of these keys must accept both types.
  return counter.FitsIn64() ? Json(counter.Low) : Json(counter.Decimal());
}

// Gives null so that the key stays in the document when the drive reports no temperature.
Json CelsiusJson(std::uint16_t kelvin) {
  const std::optional<int> celsius = Celsius(kelvin);
  return celsius ? Json(*celsius) : Json(nullptr);
}

void PrintText(const NvmeSnapshot& s, std::ostream& out) {
  const nvme::NvmeHealthInfo& h = s.Health;
  using Align = TextTable::Align;
  TextTable facts({Align::Left, Align::Left});
  facts.AddRow({"Drive:", s.Name});
  // The row is left out when there is no device name, as for a simulated drive.
  if (!s.OsName.empty()) facts.AddRow({"Device:", ForDisplay(s.OsName)});
  facts.AddRow({"Model:", ForDisplay(s.Identity.Model)});
  facts.AddRow({"Serial:", ForDisplay(s.Identity.Serial)});
  facts.AddRow({"Firmware:", ForDisplay(s.Identity.Firmware)});
  facts.AddRow({"Temperature:", DegreesText(h.TemperatureKelvin)});
  facts.AddRow({"Warning temperature:", DegreesText(s.Identity.WarningTemperatureKelvin)});
  facts.AddRow({"Critical temperature:", DegreesText(s.Identity.CriticalTemperatureKelvin)});
  facts.AddRow({"Critical warning:", HexByte(h.CriticalWarning)});
  facts.AddRow({"Available spare:", std::to_string(h.AvailableSpare) + "% (threshold " +
                                        std::to_string(h.AvailableSpareThreshold) + "%)"});
  facts.AddRow({"Percentage used:", std::to_string(h.PercentageUsed) + "%"});
  // The raw count of units is shown, not bytes: 2,000,000 units are 1,024,000,000,000 bytes, about
  // 1.02 TB.
  facts.AddRow({"Data units read:", h.DataUnitsRead.Decimal() + " (of 512,000 bytes)"});
  facts.AddRow({"Data units written:", h.DataUnitsWritten.Decimal() + " (of 512,000 bytes)"});
  facts.AddRow({"Host reads:", h.HostReads.Decimal()});
  facts.AddRow({"Host writes:", h.HostWrites.Decimal()});
  facts.AddRow({"Controller busy:", h.ControllerBusyMinutes.Decimal() + " minutes"});
  facts.AddRow({"Power cycles:", h.PowerCycles.Decimal()});
  facts.AddRow({"Power-on hours:", h.PowerOnHours.Decimal()});
  facts.AddRow({"Unsafe shutdowns:", h.UnsafeShutdowns.Decimal()});
  facts.AddRow({"Media errors:", h.MediaErrors.Decimal()});
  facts.AddRow({"Error log entries:", h.ErrorLogEntries.Decimal()});
  facts.AddRow({"Warning temp. time:", std::to_string(h.WarningTemperatureMinutes) + " minutes"});
  facts.AddRow({"Critical temp. time:", std::to_string(h.CriticalTemperatureMinutes) + " minutes"});
  for (std::size_t i = 0; i < h.SensorsKelvin.size(); ++i) {
    // Sensors that report 0 are skipped but keep their number: readings of 310, 0 and 305 K print
    // as Sensor 1 and Sensor 3.
    if (h.SensorsKelvin[i] == 0) continue;
    facts.AddRow({"Sensor " + std::to_string(i + 1) + ":", DegreesText(h.SensorsKelvin[i])});
  }
  facts.Print(out);
  if (s.Logs) PrintNvmeLogsText(*s.Logs, out);
  out << '\n' << "Health: " << health::LevelName(s.Verdict.Level) << '\n';
  // Each reason carries its own level, which is printed beside it and can differ from the overall
  // level above.
  for (const health::HealthReason& reason : s.Verdict.Reasons) {
    out << "  " << health::LevelName(reason.Level) << ": " << ForDisplay(reason.Text) << '\n';
  }
}

Json HealthLogJson(const nvme::NvmeHealthInfo& h) {
  Json sensors = Json::array();
  for (std::uint16_t kelvin : h.SensorsKelvin) {
    // The test for 0 is what makes the dereference valid, since Celsius returns nothing for 0
    // alone. The array is packed, so a position is not a sensor number as it is in the text: 310,
    // 0 and 305 K give two elements.
    if (kelvin != 0) sensors.push_back(*Celsius(kelvin));
  }
  // Units differ from field to field: temperatures are in Celsius, controller_busy_time and the
  // two temperature times in minutes, data units in units of 512,000 bytes. critical_warning is a
  // plain number here, where the text shows hex.
  return {
      {"critical_warning", h.CriticalWarning},
      {"temperature", CelsiusJson(h.TemperatureKelvin)},
      {"available_spare", h.AvailableSpare},
      {"available_spare_threshold", h.AvailableSpareThreshold},
      {"percentage_used", h.PercentageUsed},
      {"data_units_read", CounterJson(h.DataUnitsRead)},
      {"data_units_written", CounterJson(h.DataUnitsWritten)},
      {"host_reads", CounterJson(h.HostReads)},
      {"host_writes", CounterJson(h.HostWrites)},
      {"controller_busy_time", CounterJson(h.ControllerBusyMinutes)},
      {"power_cycles", CounterJson(h.PowerCycles)},
      {"power_on_hours", CounterJson(h.PowerOnHours)},
      {"unsafe_shutdowns", CounterJson(h.UnsafeShutdowns)},
      {"media_errors", CounterJson(h.MediaErrors)},
      {"num_err_log_entries", CounterJson(h.ErrorLogEntries)},
      {"warning_temp_time", h.WarningTemperatureMinutes},
      {"critical_comp_time", h.CriticalTemperatureMinutes},
      {"temperature_sensors", sensors},
  };
}

void PrintJsonDocument(const NvmeSnapshot& s, std::ostream& out, bool outIsTerminal) {
  Json drive = {
      {"json_format_version", kJsonFormatVersion},
      {"drive", s.Name},
      {"kind", "nvme"},
  };
  // Added between the two groups of keys because ordered_json keeps insertion order; this puts
  // os_device after kind and before model.
  if (!s.OsName.empty()) drive["os_device"] = ToUtf8(s.OsName);
  // The drive's strings go through ToUtf8 because nlohmann's dump by default throws on text that
  // is not valid UTF-8.
  drive.update(Json{
      {"model", ToUtf8(s.Identity.Model)},
      {"serial", ToUtf8(s.Identity.Serial)},
      {"firmware", ToUtf8(s.Identity.Firmware)},
      {"temperature_celsius", CelsiusJson(s.Health.TemperatureKelvin)},
      {"warning_temperature_celsius", CelsiusJson(s.Identity.WarningTemperatureKelvin)},
      {"critical_temperature_celsius", CelsiusJson(s.Identity.CriticalTemperatureKelvin)},
      {"nvme_smart_health_information_log", HealthLogJson(s.Health)},
  });
  // Comes before health is set, so the verdict stays the last key with or without the logs.
  if (s.Logs) AddNvmeLogsJson(*s.Logs, drive);
  drive["health"] = HealthJson(s.Verdict);
  PrintJson(drive, out, outIsTerminal);
}

}  // namespace

int RunShowNvme(CommandContext& context, const nvme::NvmeDrive& drive) {
  // Without --all the choice is empty and no log is read, which leaves snapshot.Logs empty and
  // both printers without a log section. A drive that cannot be read throws here, before anything
  // is printed.
  const NvmeSnapshot snapshot = ReadNvme(context.drives.Set(), drive,
                                           context.options.All ? std::optional(nvme::NvmeLogChoice{}) : std::nullopt);
  if (context.options.Json) {
    PrintJsonDocument(snapshot, context.out, context.outIsTerminal);
  } else {
    PrintText(snapshot, context.out);
  }
  // The status follows the verdict in both formats, so a script can test it without parsing the
  // output.
  return ExitCodeFor(snapshot.Verdict.Level);
}

}  // namespace ovix::cli

// Formats the NVMe logs of show --all; the logs come decoded, this only lays them out.
#include "NvmeLogsShow.h"

#include <cstdio>
#include <string>

#include "NvmeSnapshot.h"
#include "TextTable.h"

namespace ovix::cli {

namespace {

using Json = nlohmann::ordered_json;
using Align = TextTable::Align;

// Each log arrives as an NvmeLogRead, holding either a Value or a State with a Reason, and both
// outputs test Value first. PrintNvmeLogsText writes three sections in a fixed order and puts a
// missing log's one line where its section would be. AddNvmeLogsJson leaves out the key of a
// missing log and lists the log under nvme_logs_not_read instead. Both take test and result names
// from the same nvme functions, so text and JSON use the same words. No state is kept between
// calls.
constexpr std::uint16_t kNoParameter = 0xFFFF;

// `digits` is a minimum width filled with zeros, so Hex(0x1F, 4) gives 0x001F. At the width of 4
// used here, even a 32-bit value needs only 0x, eight digits and the terminator, which fit in the
// 16 bytes.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// A threshold of 0 K has no Celsius value and reads "not set"; any other value shows both units,
// so the raw kelvin stays visible.
std::string DegreesText(std::uint16_t kelvin) {
  const std::optional<int> celsius = Celsius(kelvin);
  if (!celsius) return "not set";
  return std::to_string(*celsius) + " °C (" + std::to_string(kelvin) + " K)";
}

template <typename Log>
void PrintMissing(const char* title, const nvme::NvmeLogRead<Log>& read, std::ostream& out) {
  // Returns void like its callers, which lets them leave early with `return PrintMissing(...)`
  // before they dereference Value.
  out << title << ": " << nvme::NvmeLogStateName(read.State) << " (" << read.Reason << ")\n";
}

void PrintThresholds(const nvme::NvmeLogRead<nvme::NvmeTemperatureThresholds>& read, std::ostream& out) {
  if (!read.Value) return PrintMissing("Temperature thresholds", read, out);
  out << "Temperature thresholds (composite): over " << DegreesText(read.Value->OverKelvin) << ", under "
      << DegreesText(read.Value->UnderKelvin) << '\n';
}

void PrintErrorLog(const nvme::NvmeLogRead<nvme::NvmeErrorLog>& read, std::ostream& out) {
  if (!read.Value) return PrintMissing("Error information log", read, out);
  const nvme::NvmeErrorLog& log = *read.Value;
  // EntriesRead counts the entries read, Entries holds just those with an error: 64 read and 2 in
  // error gives "2 of 64 entries hold an error". The plural follows EntriesRead, not the number of
  // errors.
  out << "Error information log: " << log.Entries.size() << " of " << log.EntriesRead
      << (log.EntriesRead == 1 ? " entry" : " entries") << " hold an error" << (log.Entries.empty() ? "" : ", newest first")
      << '\n';
  // Without this return an empty log would print a table of headings alone.
  if (log.Entries.empty()) return;
  TextTable table({Align::Right, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right, Align::Right,
                   Align::Left});
  table.AddRow({"Count", "SQ", "Command", "Status", "Parameter", "LBA", "NSID", "Meaning"});
  for (const nvme::NvmeErrorEntry& e : log.Entries) {
    // A parameter location of 0xFFFF stands for none and shows as "-"; ErrorLogJson drops the key
    // for the same value.
    table.AddRow({std::to_string(e.ErrorCount), std::to_string(e.SubmissionQueueId), Hex(e.CommandId, 4),
                  Hex(e.Status.Field, 4),
                  e.ParameterErrorLocation == kNoParameter ? "-" : Hex(e.ParameterErrorLocation, 4),
                  std::to_string(e.Lba), std::to_string(e.Nsid), e.Status.Text()});
  }
  table.Print(out);
}

// Absence is "-" and not 0, because 0 is a valid LBA and must stay distinguishable from no LBA.
std::string OptionalNumber(const std::optional<std::uint64_t>& value) {
  return value ? std::to_string(*value) : std::string("-");
}

void PrintSelfTestLog(const nvme::NvmeLogRead<nvme::NvmeSelfTestLog>& read, std::ostream& out) {
  if (!read.Value) return PrintMissing("Self-test log", read, out);
  const nvme::NvmeSelfTestLog& log = *read.Value;
  out << "Self-test log: ";
  // Operation 0 means idle, and CurrentCompletion is used only for the other codes.
  if (log.CurrentOperation == 0) {
    out << "no self-test in progress";
  } else {
    out << nvme::SelfTestCodeName(log.CurrentOperation) << " self-test in progress, " << int{log.CurrentCompletion}
        << "% done";
  }
  out << "; " << log.Results.size() << (log.Results.size() == 1 ? " result" : " results")
      << (log.Results.empty() ? "" : ", newest first") << '\n';
  if (log.Results.empty()) return;
  TextTable table({Align::Right, Align::Left, Align::Left, Align::Right, Align::Right, Align::Right, Align::Right});
  table.AddRow({"Num", "Test", "Result", "Hours", "Segment", "LBA", "NSID"});
  for (std::size_t i = 0; i < log.Results.size(); ++i) {
    const nvme::NvmeSelfTestResult& r = log.Results[i];
    // Num is the position in the log counted from 1, so 1 is the newest result. Segment 0 means
    // that no segment was recorded. The two optional fields are rewrapped as 64-bit optionals so
    // that OptionalNumber can take either.
    table.AddRow({std::to_string(i + 1), std::string(nvme::SelfTestCodeName(r.Code)),
                  std::string(nvme::SelfTestResultText(r.Result)), std::to_string(r.PowerOnHours),
                  r.Segment == 0 ? "-" : std::to_string(r.Segment),
                  OptionalNumber(r.FailingLba ? std::optional<std::uint64_t>(*r.FailingLba) : std::nullopt),
                  OptionalNumber(r.Nsid ? std::optional<std::uint64_t>(*r.Nsid) : std::nullopt)});
  }
  table.Print(out);
}

// The celsius key is present even for an unset threshold: 0 K gives kelvin 0 and celsius null.
Json ThresholdJson(std::uint16_t kelvin) {
  const std::optional<int> celsius = Celsius(kelvin);
  return {{"kelvin", kelvin}, {"celsius", celsius ? Json(*celsius) : Json(nullptr)}};
}

// size and read are both the number of entries read, which leaves unread at 0. The table may be
// shorter than either: 64 entries with 2 errors give size 64 and a table of 2.
Json ErrorLogJson(const nvme::NvmeErrorLog& log) {
  Json table = Json::array();
  for (const nvme::NvmeErrorEntry& e : log.Entries) {
    Json entry = {
        {"error_count", e.ErrorCount},
        {"submission_queue_id", e.SubmissionQueueId},
        {"command_id", e.CommandId},
        {"status_field",
         {{"value", e.Status.Field},
          {"do_not_retry", e.Status.DoNotRetry()},
          {"status_code_type", e.Status.Type()},
          {"status_code", e.Status.Code()},
          {"string", e.Status.Text()}}},
        {"phase_tag", e.PhaseTag},
    };
    if (e.ParameterErrorLocation != kNoParameter) entry["parm_error_location"] = e.ParameterErrorLocation;
    // The double braces make an object with one key; single braces would make the array ["value",
    // n].
    entry["lba"] = {{"value", e.Lba}};
    entry["nsid"] = e.Nsid;
    table.push_back(std::move(entry));
  }
  return {{"size", log.EntriesRead}, {"read", log.EntriesRead}, {"unread", 0}, {"table", std::move(table)}};
}

Json SelfTestLogJson(const nvme::NvmeSelfTestLog& log) {
  Json json;
  json["current_self_test_operation"] = {
      {"value", log.CurrentOperation},
      {"string", log.CurrentOperation == 0 ? std::string("No self-test in progress")
                                           : std::string(nvme::SelfTestCodeName(log.CurrentOperation)) +
                                                 " self-test in progress"}};
  // The key exists only while a test runs, so a reader must not expect a percentage from an idle
  // drive.
  if (log.CurrentOperation != 0) json["current_self_test_completion_percent"] = log.CurrentCompletion;
  Json table = Json::array();
  for (const nvme::NvmeSelfTestResult& r : log.Results) {
    Json entry = {
        {"self_test_code", {{"value", r.Code}, {"string", nvme::SelfTestCodeName(r.Code)}}},
        {"self_test_result", {{"value", r.Result}, {"string", nvme::SelfTestResultText(r.Result)}}},
    };
    // From here on a key is added only when the log gave a value, except power_on_hours, which is
    // in each entry. Segment 0 counts as no value, as in the text table.
    if (r.Segment != 0) entry["segment"] = r.Segment;
    entry["power_on_hours"] = r.PowerOnHours;
    if (r.Nsid) entry["nsid"] = *r.Nsid;
    if (r.FailingLba) entry["lba"] = {{"value", *r.FailingLba}};
    if (r.StatusCodeType) entry["status_code_type"] = *r.StatusCodeType;
    if (r.StatusCode) entry["status_code"] = *r.StatusCode;
    table.push_back(std::move(entry));
  }
  json["table"] = std::move(table);
  return json;
}

template <typename Log>
void NoteMissing(const char* key, const nvme::NvmeLogRead<Log>& read, Json& missing) {
  // Does nothing for a log that was read, so the caller can pass all three without testing them.
  if (read.Value) return;
  missing.push_back({{"log", key}, {"state", nvme::NvmeLogStateName(read.State)}, {"reason", read.Reason}});
}

}  // namespace

void PrintNvmeLogsText(const nvme::NvmeLogs& logs, std::ostream& out) {
  out << '\n';
  PrintThresholds(logs.Thresholds, out);
  out << '\n';
  PrintErrorLog(logs.ErrorLog, out);
  out << '\n';
  PrintSelfTestLog(logs.SelfTestLog, out);
}

// Adds keys to the caller's object and leaves the existing ones in place; ordered_json keeps
// insertion order, so the place of this call decides where the logs appear.
void AddNvmeLogsJson(const nvme::NvmeLogs& logs, Json& drive) {
  if (logs.Thresholds.Value) {
    drive["nvme_temperature_thresholds"] = {{"over", ThresholdJson(logs.Thresholds.Value->OverKelvin)},
                                            {"under", ThresholdJson(logs.Thresholds.Value->UnderKelvin)}};
  }
  if (logs.ErrorLog.Value) drive["nvme_error_information_log"] = ErrorLogJson(*logs.ErrorLog.Value);
  if (logs.SelfTestLog.Value) drive["nvme_self_test_log"] = SelfTestLogJson(*logs.SelfTestLog.Value);
  Json missing = Json::array();
  NoteMissing("nvme_temperature_thresholds", logs.Thresholds, missing);
  NoteMissing("nvme_error_information_log", logs.ErrorLog, missing);
  NoteMissing("nvme_self_test_log", logs.SelfTestLog, missing);
  // When all three logs were read the key is absent, not an empty array.
  if (!missing.empty()) drive["nvme_logs_not_read"] = std::move(missing);
}

}  // namespace ovix::cli

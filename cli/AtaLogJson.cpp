// Builds the logs' JSON members from the decoded logs.
#include "AtaLogJson.h"

namespace ovix::cli {
namespace {

using Json = nlohmann::ordered_json;

// Keeps a missing reading apart from a real zero: no value becomes null, while 0 stays 0.
Json OrNull(const std::optional<int>& value) { return value ? Json(*value) : Json(nullptr); }

// Merges the two directories into one table by log address. A directory's Value is read only when
// its state is Shown; the caller makes sure that at least one of them is.
Json DirectoryJson(const logs::AtaLogSet& set) {
  const bool smart = set.SmartDirectory.State == logs::LogState::Shown;
  const bool gp = set.GeneralPurposeDirectory.State == logs::LogState::Shown;
  Json json = Json::object();
  if (gp) json["gp_dir_version"] = set.GeneralPurposeDirectory.Value->Version;
  if (smart) json["smart_dir_version"] = set.SmartDirectory.Value->Version;
  Json table = Json::array();
  // An int counter, because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int address = 0; address < 256; ++address) {
    const auto a = static_cast<std::uint8_t>(address);
    const std::uint16_t gpPages = gp ? set.GeneralPurposeDirectory.Value->PagesOf(a) : 0;
    const std::uint16_t smartPages = smart ? set.SmartDirectory.Value->PagesOf(a) : 0;
    // Zero pages means the directory doesn't list the log. An address found only in the SMART
    // directory with 1 page gets smart_sectors 1 and no gp_sectors; one found in neither gets no
    // entry.
    if (gpPages == 0 && smartPages == 0) continue;
    Json entry = {{"address", address}, {"name", logs::LogName(a)}};
    if (gpPages != 0) entry["gp_sectors"] = gpPages;
    if (smartPages != 0) entry["smart_sectors"] = smartPages;
    table.push_back(std::move(entry));
  }
  json["table"] = std::move(table);
  return json;
}

// Here count is the log's own error counter, not the length of the table, so readers shouldn't
// expect the two to match.
Json ExtendedErrorsJson(const logs::ExtendedErrorLog& log) {
  Json table = Json::array();
  for (const logs::ErrorEntry& e : log.Entries) {
    Json commands = Json::array();
    for (const logs::ErrorCommand& c : e.Commands) {
      // The JSON library turns a braced list of pairs that start with a string into an object, so
      // these nested braces become objects and not arrays. A pair whose first item isn't a string
      // would change that.
      commands.push_back({{"registers",
                           {{"command", c.Command},
                            {"features", c.Features},
                            {"count", c.Count},
                            {"lba", c.Lba},
                            {"device", c.Device},
                            {"device_control", c.DeviceControl}}},
                          {"powerup_milliseconds", c.Timestamp}});
    }
    // The command list is new for each error, so it can be moved into the entry instead of copied.
    table.push_back({{"error_number", e.Number},
                     {"lifetime_hours", e.LifetimeHours},
                     {"completion_registers",
                      {{"error", e.Error}, {"status", e.Status}, {"count", e.Count}, {"lba", e.Lba}, {"device", e.Device}}},
                     {"state", {{"value", e.State}, {"string", logs::ErrorStateText(e.State)}}},
                     {"previous_commands", std::move(commands)}});
  }
  return {{"revision", log.Version}, {"sectors", log.Pages}, {"count", log.ErrorCount}, {"table", std::move(table)}};
}

// Spans are listed without filtering, so a span's place in the table is its place in the log. The
// flags are given both as the raw value and as decoded booleans.
Json SelectiveJson(const logs::SelectiveSelfTestLog& log) {
  Json table = Json::array();
  for (const logs::SelectiveSpan& span : log.Spans) table.push_back({{"lba_min", span.FirstLba}, {"lba_max", span.LastLba}});
  return {{"revision", log.Revision},
          {"table", std::move(table)},
          {"current_read_scan", {{"lba_min", log.CurrentLba}, {"span", log.CurrentSpan}}},
          {"flags",
           {{"value", log.Flags},
            {"remainder_scan_enabled", log.ScanRest()},
            {"power_up_scan_pending", log.ScanPendingAtPowerUp()},
            {"scan_active", log.ScanActive()}}},
          {"power_up_scan_resume_minutes", log.PendingMinutes}};
}

// Each temperature can be missing by itself and is then null, so the keys are the same for every
// drive. The two counts are plain numbers.
Json SctStatusJson(const logs::SctStatus& s) {
  Json temperature = {{"current", OrNull(s.Current)},
                      {"power_cycle_min", OrNull(s.PowerCycleMin)},
                      {"power_cycle_max", OrNull(s.PowerCycleMax)},
                      {"lifetime_min", OrNull(s.LifetimeMin)},
                      {"lifetime_max", OrNull(s.LifetimeMax)},
                      {"op_limit_max", OrNull(s.SpecifiedMax)},
                      {"under_limit_count", s.UnderLimitCount},
                      {"over_limit_count", s.OverLimitCount}};
  return {{"format_version", s.FormatVersion},
          {"sct_version", s.SctVersion},
          {"device_state", {{"value", s.DeviceState}, {"string", logs::SctDeviceStateText(s.DeviceState)}}},
          {"temperature", std::move(temperature)}};
}

Json HistoryJson(const logs::SctTemperatureHistory& h) {
  Json table = Json::array();
  // Missing samples are kept as null rather than dropped, which keeps the later ones at their
  // positions in the history.
  for (const std::optional<int>& sample : h.Samples) table.push_back(OrNull(sample));
  return {{"version", h.FormatVersion},
          {"sampling_period_minutes", h.SamplingPeriodMinutes},
          {"logging_interval_minutes", h.IntervalMinutes},
          {"temperature",
           {{"op_limit_min", h.MinOperating},
            {"op_limit_max", h.MaxOperating},
            {"limit_min", h.UnderLimit},
            {"limit_max", h.OverLimit}}},
          {"size", h.Size},
          {"index", h.Index},
          {"table", std::move(table)}};
}

Json ErcJson(const logs::ErcTimers& erc) {
  // The timers count tenths of a second, and 0 means switched off: 70 gives enabled true and 7
  // seconds, 0 gives enabled false.
  const auto timer = [](std::uint16_t tenths) { return Json{{"enabled", tenths != 0}, {"deciseconds", tenths}}; };
  return {{"read", timer(erc.Read)}, {"write", timer(erc.Write)}};
}

Json StatisticsJson(const logs::DeviceStatisticsLog& log) {
  Json pages = Json::array();
  for (const logs::StatisticsPage& page : log.Pages) {
    Json table = Json::array();
    for (const logs::DeviceStatistic& s : page.Statistics) {
      Json entry = {{"offset", s.Offset}, {"name", s.Name}, {"size", s.Size}};
      // A statistic that isn't valid keeps its entry and flags but has no value key, so its number
      // can't be mistaken for a reading.
      if (s.Valid()) entry["value"] = s.Value;
      entry["flags"] = {{"value", s.Flags},
                        {"valid", s.Valid()},
                        {"normalized", s.Normalized()},
                        {"supports_dsn", s.NotificationSupported()},
                        {"monitored_condition_met", s.ConditionMet()}};
      table.push_back(std::move(entry));
    }
    pages.push_back({{"number", page.Number}, {"name", page.Name}, {"revision", page.Revision}, {"table", std::move(table)}});
  }
  Json json = {{"pages", std::move(pages)}};
  // Present only when some page was refused; the pages that were read are still listed above.
  if (!log.PageRefusals.empty()) json["pages_not_shown"] = log.PageRefusals;
  return json;
}

Json PhyJson(const logs::PhyEventCounters& log) {
  Json table = Json::array();
  for (const logs::PhyEventCounter& c : log.Counters) {
    table.push_back({{"id", c.Id}, {"name", c.Name}, {"size", c.Size}, {"value", c.Value}, {"overflow", c.Overflow}});
  }
  // The reset member is a constant here and isn't taken from the log.
  return {{"table", std::move(table)}, {"reset", false}};
}

// Fixed identifiers for use by programs; the readable reason is added separately by Shown. That
// function doesn't call this for the Shown and NotAsked states, so the empty string doesn't reach
// its output.
const char* StateName(logs::LogState state) {
  switch (state) {
    case logs::LogState::NotKept: return "not_kept";
    case logs::LogState::NotCarried: return "not_carried";
    case logs::LogState::Failed: return "failed";
    case logs::LogState::Refused: return "refused";
    default: break;
  }
  return "";
}

// True when the part is shown; else notes why not, if it was asked for.
template <typename Log>
bool Shown(const logs::LogPart<Log>& part, const char* name, Json& notShown) {
  if (part.State == logs::LogState::Shown) return true;
  // A log nobody asked for leaves no trace, so the list holds only requests that gave no data.
  if (part.State != logs::LogState::NotAsked) {
    notShown.push_back({{"log", name}, {"state", StateName(part.State)}, {"reason", logs::NotShownText(part.State, part.Why)}});
  }
  return false;
}

// Sets the key only when the log is shown; otherwise the key is left out, not set to null, and
// Shown records the reason. A part in the Shown state must hold a Value, since it is dereferenced
// without another check. The name goes into the not-shown list and may differ from the key, as it
// does for the extended error log.
template <typename Log, typename Build>
void Add(const logs::LogPart<Log>& part, const char* name, Json& target, const char* key, Json& notShown, Build build) {
  if (Shown(part, name, notShown)) target[key] = build(*part.Value);
}

}  // namespace

// Adds one member per shown log and gathers the reasons for the others on the way. The JSON type
// keeps insertion order, so the order of these calls is the order of new keys in the output.
void AddAtaLogsJson(const logs::AtaLogSet& set, Json& drive) {
  Json notShown = Json::array();
  // Both directories are checked in statements of their own. Calling Shown inside the condition
  // below would skip the second check when the first succeeds, and its reason would be lost.
  const bool smart = Shown(set.SmartDirectory, "smart_log_directory", notShown);
  const bool gp = Shown(set.GeneralPurposeDirectory, "gp_log_directory", notShown);
  if (smart || gp) drive["ata_log_directory"] = DirectoryJson(set);
  // Built apart from the drive so that the outer key appears only if the extended log was added;
  // otherwise the output would hold an empty object.
  Json errorLog = Json::object();
  Add(set.ExtendedErrors, "ata_smart_error_log.extended", errorLog, "extended", notShown, ExtendedErrorsJson);
  if (!errorLog.empty()) drive["ata_smart_error_log"] = std::move(errorLog);
  Add(set.Selective, "ata_smart_selective_self_test_log", drive, "ata_smart_selective_self_test_log", notShown, SelectiveJson);
  Add(set.Sct, "ata_sct_status", drive, "ata_sct_status", notShown, SctStatusJson);
  Add(set.TemperatureHistory, "ata_sct_temperature_history", drive, "ata_sct_temperature_history", notShown, HistoryJson);
  Add(set.Erc, "ata_sct_erc", drive, "ata_sct_erc", notShown, ErcJson);
  Add(set.Statistics, "ata_device_statistics", drive, "ata_device_statistics", notShown, StatisticsJson);
  Add(set.PhyEvents, "sata_phy_event_counters", drive, "sata_phy_event_counters", notShown, PhyJson);
  // Written even when empty, so an empty array says that no requested log is missing. With one log
  // failed and another not asked for, it holds one entry.
  drive["logs_not_shown"] = std::move(notShown);
}

}  // namespace ovix::cli

// history: what a drive's stored readings say over a period, as a table of the fields that changed
// (first, last, least, greatest, change), as CSV or JSON, or drawn (--plot); or --import-smartd.
#include <ctime>
#include <stdexcept>

#include "Commands.h"
#include "DriveText.h"
#include "FileOutput.h"
#include "HistoryAccess.h"
#include "HistoryCommands.h"
#include "HistoryPlot.h"
#include "HistoryQuery.h"
#include "JsonOutput.h"
#include "TextTable.h"

namespace ovix::cli {

namespace {

// Shows one drive's stored readings over a period in the form the options ask for. RunHistory
// finds the serial, opens the store for reading and has LoadHistoryView build a view: the period,
// the loaded history and one summary row per field to show. The plot, JSON, CSV and table writers
// all work from that same view, so they agree on which fields and values appear. Bad period or
// attribute texts are turned into usage errors before anything is loaded.
constexpr history::Seconds kDefaultPeriod = 30 * 86400;

struct Period {
  history::Seconds Since = 0;
  history::Seconds Until = 0;
};

Period PeriodOf(const Options& options, history::Seconds now) {
  Period period;
  try {
    period.Until = options.Until.empty() ? now : history::ParseTimeSpec(options.Until, now);
    // Without --since the period reaches back 30 days (2592000 seconds) from its end, not from
    // now: an --until of ten days ago starts it 40 days ago. A given --since is read against now.
    period.Since = options.Since.empty() ? period.Until - kDefaultPeriod : history::ParseTimeSpec(options.Since, now);
  } catch (const std::invalid_argument& error) {
    throw CliError(kExitUsage, error.what());
  }
  // Equal ends are allowed and make a period of a single moment.
  if (period.Since > period.Until) {
    throw CliError(kExitUsage, "--since " + UtcText(period.Since) + " is after --until " + UtcText(period.Until));
  }
  return period;
}

std::vector<int> FieldsOf(const Options& options) {
  // An empty list means that no field was named; LoadHistoryView then loads without a choice of
  // fields and keeps the rows that changed.
  if (options.Attributes.empty()) return {};
  try {
    return history::ParseAttributeList(options.Attributes);
  } catch (const std::invalid_argument& error) {
    throw CliError(kExitUsage, std::string("--attr: ") + error.what());
  }
}

// Adapts ShownValue to the plain function and context pointer that SummariseFields takes. The
// context must be the address of a StoredDrive, because the cast cannot check it.
std::uint64_t Decode(int field, std::uint64_t raw, const void* context) {
  return ShownValue(*static_cast<const history::StoredDrive*>(context), field, raw);
}

// The values are unsigned, so the smaller is taken from the larger and the sign written by hand: 8
// to 11 gives "+3", 11 to 8 gives "-3", and no change gives "+0".
std::string Change(const history::FieldSummary& summary) {
  if (summary.Last >= summary.First) return "+" + std::to_string(summary.Last - summary.First);
  return "-" + std::to_string(summary.First - summary.Last);
}

std::string DriveText(const history::StoredDrive& drive) {
  return (drive.Identity.Model.empty() ? std::string("no model") : ForDisplay(drive.Identity.Model)) + ", serial " +
         ForDisplay(drive.Identity.Serial);
}

void PrintTable(std::ostream& out, const HistoryView& view) {
  out << "History of " << DriveText(view.History.Drive) << ", " << UtcText(view.Since) << " to " << UtcText(view.Until)
      << " UTC: " << view.History.Readings << (view.History.Readings == 1 ? " reading" : " readings");
  if (view.History.Skipped > 0) out << " (" << view.History.Skipped << " skipped)";
  out << '\n';
  if (view.Rows.empty()) {
    // Rows can be empty although readings exist, when none of the fields moved, so the count of
    // readings picks the message.
    out << (view.History.Readings == 0 ? "No reading in this period.\n" : "Nothing changed in this period.\n");
  } else {
    TextTable table({TextTable::Align::Right, TextTable::Align::Left, TextTable::Align::Right, TextTable::Align::Right,
                     TextTable::Align::Right, TextTable::Align::Right, TextTable::Align::Right});
    table.AddRow({"ID", "NAME", "FIRST", "LAST", "MIN", "MAX", "CHANGE"});
    for (const history::FieldSummary& row : view.Rows) {
      // Fields above 255 are the store's own and have no attribute ID. The table shows a dash for
      // them, CSV an empty cell, and JSON leaves the key out.
      const std::string id = row.Field <= 255 ? std::to_string(row.Field) : "-";
      table.AddRow({id, ForDisplay(FieldLabel(view.History.Drive, row.Field)), std::to_string(row.First),
                    std::to_string(row.Last), std::to_string(row.Min), std::to_string(row.Max), Change(row)});
    }
    table.Print(out);
  }
  if (!view.History.Verdicts.empty()) {
    out << "Verdict:";
    for (std::size_t i = 0; i < view.History.Verdicts.size(); ++i) {
      out << (i == 0 ? " " : ", ") << view.History.Verdicts[i].Verdict << " from "
          << UtcText(view.History.Verdicts[i].Time);
    }
    out << '\n';
  }
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, quotes doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // For example, the text a,"b" comes out as "a,""b""".
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void PrintCsv(std::ostream& out, const HistoryView& view) {
  out << "id,name,first,last,min,max,change,first_time,last_time\n";
  for (const history::FieldSummary& row : view.Rows) {
    // The comma is written even when the ID is empty, so the later columns stay in place.
    out << (row.Field <= 255 ? std::to_string(row.Field) : std::string()) << ','
        << CsvField(ForDisplay(FieldLabel(view.History.Drive, row.Field))) << ',' << row.First << ',' << row.Last << ','
        << row.Min << ',' << row.Max << ',' << Change(row) << ',' << row.FirstTime << ',' << row.LastTime << '\n';
  }
}

void PrintHistoryJson(std::ostream& out, const HistoryView& view, bool terminal) {
  const history::StoredDrive& drive = view.History.Drive;
  // The ordered type keeps keys in the order they are added, so the document's layout follows the
  // code below.
  nlohmann::ordered_json document;
  document["json_format_version"] = kJsonFormatVersion;
  // JSON text has to be UTF-8, so the drive's strings go through ToUtf8 here and not through
  // ForDisplay as in the table.
  document["drive"] = {{"model", ToUtf8(drive.Identity.Model)},
                       {"serial", ToUtf8(drive.Identity.Serial)},
                       {"wwn", ToUtf8(drive.Identity.Wwn)},
                       {"firmware", ToUtf8(drive.Identity.Firmware)},
                       {"kind", drive.Identity.Kind}};
  document["since"] = view.Since;
  document["until"] = view.Until;
  document["readings"] = view.History.Readings;
  document["skipped"] = view.History.Skipped;
  nlohmann::ordered_json fields = nlohmann::ordered_json::array();
  for (const history::FieldSummary& row : view.Rows) {
    nlohmann::ordered_json field;
    if (row.Field <= 255) field["id"] = row.Field;
    field["name"] = ToUtf8(FieldLabel(drive, row.Field));
    field["first"] = row.First;
    field["last"] = row.Last;
    field["min"] = row.Min;
    field["max"] = row.Max;
    // Both sides are made signed before subtracting, so 11 to 8 gives -3 and not a value wrapped
    // round near 2^64.
    field["change"] = static_cast<std::int64_t>(row.Last) - static_cast<std::int64_t>(row.First);
    field["first_time"] = row.FirstTime;
    field["last_time"] = row.LastTime;
    fields.push_back(field);
  }
  document["fields"] = fields;
  nlohmann::ordered_json verdicts = nlohmann::ordered_json::array();
  for (const history::VerdictMark& mark : view.History.Verdicts) verdicts.push_back({{"time", mark.Time}, {"verdict", mark.Verdict}});
  document["verdicts"] = verdicts;
  PrintJson(document, out, terminal);
}

}  // namespace

// Builds the view the writers share. The caller passes now, so that default and relative times are
// all measured from one moment. Both option parsers run before the load and throw CliError on bad
// text.
HistoryView LoadHistoryView(const history::HistoryStore& store, const history::StoredDrive& drive, const Options& options,
                            history::Seconds now) {
  const Period period = PeriodOf(options, now);
  const std::vector<int> fields = FieldsOf(options);
  HistoryView view;
  view.Since = period.Since;
  view.Until = period.Until;
  view.History = store.Load(drive, period.Since, period.Until, fields);
  // Named fields are shown even when they stood still; otherwise only what changed.
  for (const history::FieldSummary& row : history::SummariseFields(view.History, Decode, &view.History.Drive)) {
    if (!fields.empty() || row.Changed()) view.Rows.push_back(row);
  }
  return view;
}

int RunHistory(CommandContext& context) {
  const Options& options = context.options;
  // An import branches off before this function looks for a drive or opens a store.
  if (!options.ImportSmartd.empty()) return RunImportSmartd(context);
  const std::string serial = RequestedSerial(context);
  const std::unique_ptr<history::HistoryStore> store = OpenHistory(options, history::OpenMode::Read);
  const history::StoredDrive drive = StoredDriveFor(*store, serial);
  const HistoryView view = LoadHistoryView(*store, drive, options, static_cast<history::Seconds>(std::time(nullptr)));
  // A plot wins over the text forms, and below it JSON wins over CSV, when several are asked for.
  if (!options.PlotFile.empty()) {
    // Both functions hold drive by reference, which is sound as long as they are used only during
    // this call.
    const std::string svg = DrawHistory(view, [&drive](int field) { return FieldLabel(drive, field); },
                                        [&drive](int field, std::uint64_t raw) { return ShownValue(drive, field, raw); });
    if (options.PlotFile == "-") {
      context.out << svg;
    } else {
      // The whole drawing is in memory before the file is replaced, so a failure while drawing
      // leaves an earlier plot as it was.
      ReplaceFileAtomically(options.PlotFile, svg);
    }
    return kExitOk;
  }
  if (options.Json) {
    PrintHistoryJson(context.out, view, context.outIsTerminal);
  } else if (options.Csv) {
    PrintCsv(context.out, view);
  } else {
    PrintTable(context.out, view);
  }
  return kExitOk;
}

}  // namespace ovix::cli

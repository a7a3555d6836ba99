// Formats the decoded logs as text tables, indented under a title line each.
#include "AtaLogText.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "DriveText.h"
#include "TextTable.h"

namespace ovix::cli {
namespace {

using Align = TextTable::Align;

// Pads with zeros to at least `digits` and never cuts a longer value short: 0x5 with 2 digits
// gives "0x05", 0x123 with 2 gives "0x123". The buffer holds the longest 64-bit value, "0x" and 16
// digits, with room to spare. The cast is there because %llX needs an unsigned long long, which
// std::uint64_t is not on every platform.
std::string Hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string AddressText(std::uint8_t address) { return logs::LogAddressText(address); }

// TextTable prints to a stream with no indent of its own, so the table is caught in a string and
// copied line by line with two spaces in front.
void PrintIndented(const TextTable& table, std::ostream& out) {
  std::ostringstream lines;
  table.Print(lines);
  std::istringstream rows(lines.str());
  for (std::string line; std::getline(rows, line);) out << "  " << line << '\n';
}

// The title and, for a log not shown, its one line; true when the log is to be printed.
template <typename Log>
bool Title(const logs::LogPart<Log>& part, const std::string& title, std::ostream& out) {
  // A log nobody asked for leaves no trace, not even the blank line and the title.
  if (part.State == logs::LogState::NotAsked) return false;
  // The title's line stays open: a caller that gets true goes on with ", version ..." or ":" and
  // has to end the line itself. Callers also read part.Value without a check after true, so a part
  // in state Shown must hold a value.
  out << '\n' << title;
  if (part.State != logs::LogState::Shown) {
    out << ": " << ForDisplay(logs::NotShownText(part.State, part.Why)) << '\n';
    return false;
  }
  return true;
}

// The test is on the optional and not on the number, so a reading of 0 prints as "0 °C" and only a
// missing one as "-".
std::string Celsius(const std::optional<int>& value) { return value ? std::to_string(*value) + " °C" : "-"; }

// Merges both directories into one table by log address. One of them is enough for the table; with
// neither, only the title lines that Title printed remain.
void PrintDirectories(const logs::AtaLogSet& set, std::ostream& out) {
  const bool smart = Title(set.SmartDirectory, "SMART log directory (log 00h)", out);
  if (smart) out << ": version " << set.SmartDirectory.Value->Version << '\n';
  const bool gp = Title(set.GeneralPurposeDirectory, "General Purpose log directory (log 00h)", out);
  if (gp) out << ": version " << set.GeneralPurposeDirectory.Value->Version << '\n';
  if (!smart && !gp) return;
  TextTable table({Align::Left, Align::Right, Align::Right, Align::Left});
  table.AddRow({"Address", "GP pages", "SMART pages", "Name"});
  // The counter is an int since a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int address = 0; address < 256; ++address) {
    const auto a = static_cast<std::uint8_t>(address);
    const std::uint16_t gpPages = gp ? set.GeneralPurposeDirectory.Value->PagesOf(a) : 0;
    const std::uint16_t smartPages = smart ? set.SmartDirectory.Value->PagesOf(a) : 0;
    // A directory that is not shown counts as 0 pages here, so an address gets a row when at least
    // one shown directory lists pages for it.
    if (gpPages == 0 && smartPages == 0) continue;
    // "-" means that the directory itself is not shown, "0" that it is shown but gives this log no
    // pages. With the SMART directory alone, a log of 1 page reads "-" and "1".
    table.AddRow({AddressText(a), gp ? std::to_string(gpPages) : "-", smart ? std::to_string(smartPages) : "-",
                  logs::LogName(a)});
  }
  out << "Logs the directories list:\n";
  PrintIndented(table, out);
}

void PrintExtendedErrors(const logs::LogPart<logs::ExtendedErrorLog>& part, std::ostream& out) {
  if (!Title(part, "Extended comprehensive error log (log 03h)", out)) return;
  const logs::ExtendedErrorLog& log = *part.Value;
  out << ", version " << log.Version << ", " << log.Pages << (log.Pages == 1 ? " page" : " pages") << ", "
      << log.ErrorCount << (log.ErrorCount == 1 ? " error" : " errors") << " logged:\n";
  if (log.Entries.empty()) {
    out << "  No errors logged.\n";
    return;
  }
  // Each error gets its own line and below it a table of its own, built anew in every turn, with
  // the commands recorded for that error.
  for (const logs::ErrorEntry& e : log.Entries) {
    out << "  Error " << e.Number << " at " << e.LifetimeHours << " hours, drive " << logs::ErrorStateText(e.State)
        << ": error " << Hex(e.Error, 2) << ", status " << Hex(e.Status, 2) << ", count " << e.Count << ", LBA "
        << e.Lba << '\n';
    TextTable table({Align::Left, Align::Left, Align::Right, Align::Right, Align::Left, Align::Left, Align::Right});
    table.AddRow({"Command", "Features", "Count", "LBA", "Device", "Control", "Time (ms)"});
    for (const logs::ErrorCommand& c : e.Commands) {
      table.AddRow({Hex(c.Command, 2), Hex(c.Features, 4), std::to_string(c.Count), std::to_string(c.Lba),
                    Hex(c.Device, 2), Hex(c.DeviceControl, 2), std::to_string(c.Timestamp)});
    }
    // The table is indented twice, once by PrintIndented into this string and once by the loop
    // below, so the commands stand four columns in, under an error line that stands two in.
    std::ostringstream lines;
    PrintIndented(table, lines);
    std::istringstream rows(lines.str());
    for (std::string line; std::getline(rows, line);) out << "  " << line << '\n';
  }
}

void PrintSelective(const logs::LogPart<logs::SelectiveSelfTestLog>& part, std::ostream& out) {
  if (!Title(part, "Selective self-test log (log 09h)", out)) return;
  const logs::SelectiveSelfTestLog& log = *part.Value;
  out << ", revision " << log.Revision << ":\n";
  TextTable table({Align::Right, Align::Right, Align::Right});
  table.AddRow({"Span", "First LBA", "Last LBA"});
  // The index counts from 0 and the printed span from 1. No span is left out, so one with both
  // addresses 0 still gets its row.
  for (std::size_t i = 0; i < log.Spans.size(); ++i) {
    table.AddRow({std::to_string(i + 1), std::to_string(log.Spans[i].FirstLba), std::to_string(log.Spans[i].LastLba)});
  }
  PrintIndented(table, out);
  out << "  Current span " << log.CurrentSpan << ", LBA " << log.CurrentLba << "; after the spans: "
      << (log.ScanRest() ? "scan the rest of the disk" : "stop") << "; scan pending at power-up: "
      << (log.ScanPendingAtPowerUp() ? "yes" : "no") << ", after " << log.PendingMinutes << " minutes\n";
}

// The three parts have a state each and are handled independently: a status that is not shown does
// not keep the history or the recovery timers from being printed.
void PrintSct(const logs::AtaLogSet& set, std::ostream& out) {
  if (Title(set.Sct, "SCT status (log E0h)", out)) {
    const logs::SctStatus& s = *set.Sct.Value;
    out << ", format " << s.FormatVersion << ", SCT version " << s.SctVersion << ", state "
        << logs::SctDeviceStateText(s.DeviceState) << ":\n";
    out << "  Current temperature:      " << Celsius(s.Current) << '\n';
    out << "  This power cycle min/max: " << Celsius(s.PowerCycleMin) << " / " << Celsius(s.PowerCycleMax) << '\n';
    out << "  Lifetime min/max:         " << Celsius(s.LifetimeMin) << " / " << Celsius(s.LifetimeMax) << '\n';
    out << "  Specified maximum:        " << Celsius(s.SpecifiedMax) << '\n';
    out << "  Intervals over/under limit: " << s.OverLimitCount << " / " << s.UnderLimitCount << '\n';
  }
  if (Title(set.TemperatureHistory, "SCT temperature history (log E1h)", out)) {
    const logs::SctTemperatureHistory& h = *set.TemperatureHistory.Value;
    out << ", version " << h.FormatVersion << ", a sample every " << h.IntervalMinutes << " minutes (sampled every "
        << h.SamplingPeriodMinutes << "), operating limits " << h.MinOperating << ".." << h.MaxOperating
        << " °C, recommended " << h.UnderLimit << ".." << h.OverLimit << " °C:\n";
    if (h.Samples.empty()) out << "  The temperature history is empty.\n";
    constexpr std::size_t kPerLine = 16;
    for (std::size_t first = 0; first < h.Samples.size(); first += kPerLine) {
      // The age of the row's first sample, the last sample being the newest at 0 minutes. With 40
      // samples one minute apart the rows start at 0, 16 and 32 and read 39, 23 and 7 min ago. The
      // subtraction cannot wrap, as `first` is below the size.
      const long long minutesAgo = static_cast<long long>(h.Samples.size() - 1 - first) * h.IntervalMinutes;
      std::string line = "  " + std::to_string(minutesAgo) + " min ago:";
      for (std::size_t i = first; i < std::min(first + kPerLine, h.Samples.size()); ++i) {
        // A missing sample still takes its place as "-", so that the samples after it keep their
        // distance in time from the row's start.
        line += ' ' + (h.Samples[i] ? std::to_string(*h.Samples[i]) : std::string("-"));
      }
      out << line << '\n';
    }
  }
  if (Title(set.Erc, "SCT Error Recovery Control", out)) {
    // The timers count tenths of a second: 70 gives "7.0 seconds", 65 gives "6.5 seconds", and 0
    // means no limit is set.
    const auto timer = [](std::uint16_t tenths) {
      if (tenths == 0) return std::string("disabled");
      return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " seconds";
    };
    out << ": read " << timer(set.Erc.Value->Read) << ", write " << timer(set.Erc.Value->Write) << '\n';
  }
}

// Every flag has a fixed place, with "-" where it is not set: a valid statistic that supports
// notification and has no other flag reads "V-D-".
std::string FlagsText(const logs::DeviceStatistic& s) {
  return std::string(s.Valid() ? "V" : "-") + (s.Normalized() ? "N" : "-") + (s.NotificationSupported() ? "D" : "-") +
         (s.ConditionMet() ? "C" : "-");
}

void PrintStatistics(const logs::LogPart<logs::DeviceStatisticsLog>& part, std::ostream& out) {
  if (!Title(part, "Device statistics (log 04h)", out)) return;
  out << ":\n";
  TextTable table({Align::Left, Align::Left, Align::Right, Align::Right, Align::Left, Align::Left});
  table.AddRow({"Page", "Offset", "Size", "Value", "Flags", "Name"});
  for (const logs::StatisticsPage& page : part.Value->Pages) {
    // A page opens with a row of its own that carries its name and revision; the dashes fill the
    // columns that only statistics have.
    table.AddRow({AddressText(page.Number), "-", "-", "-", "-", page.Name + " (revision " + std::to_string(page.Revision) + ")"});
    for (const logs::DeviceStatistic& s : page.Statistics) {
      // A statistic without the valid flag keeps its row, but its number is withheld as "-" so
      // that it is not taken for a reading.
      table.AddRow({AddressText(page.Number), Hex(s.Offset, 3), std::to_string(s.Size),
                    s.Valid() ? std::to_string(s.Value) : "-", FlagsText(s), s.Name});
    }
  }
  PrintIndented(table, out);
  // A refused page does not hide the others: the table shows the pages that were read, and the
  // reasons for the rest follow it.
  for (const std::string& refusal : part.Value->PageRefusals) out << "  Not shown: " << ForDisplay(refusal) << '\n';
}

void PrintPhyEvents(const logs::LogPart<logs::PhyEventCounters>& part, std::ostream& out) {
  if (!Title(part, "SATA Phy event counters (log 11h)", out)) return;
  out << ":\n";
  TextTable table({Align::Left, Align::Right, Align::Right, Align::Left});
  table.AddRow({"ID", "Size", "Value", "Name"});
  for (const logs::PhyEventCounter& c : part.Value->Counters) {
    // A "+" after the number marks a counter that has overflowed, so "65535+" reads as that many
    // or more.
    table.AddRow({Hex(c.Id, 4), std::to_string(c.Size), std::to_string(c.Value) + (c.Overflow ? "+" : ""), c.Name});
  }
  PrintIndented(table, out);
}

}  // namespace

// Each part decides through Title whether it prints anything, so the calls need no conditions
// here. `printSelfTests` is called whatever the state of the other logs and must hold a function,
// since calling an empty std::function throws.
void PrintAtaLogs(const logs::AtaLogSet& logs, std::ostream& out, const std::function<void()>& printSelfTests) {
  PrintDirectories(logs, out);
  PrintExtendedErrors(logs.ExtendedErrors, out);
  printSelfTests();
  PrintSelective(logs.Selective, out);
  PrintSct(logs, out);
  PrintStatistics(logs.Statistics, out);
  PrintPhyEvents(logs.PhyEvents, out);
}

}  // namespace ovix::cli

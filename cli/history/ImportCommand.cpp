// history --import-smartd FILE: smartd's attribute log (-A) into the store, one reading per line,
// so that a drive's older history comes along when its owner switches.
#include <ctime>
#include <fstream>
#include <sstream>

#include "Commands.h"
#include "DriveText.h"
#include "HistoryAccess.h"
#include "HistoryCommands.h"
#include "SmartdAttributeLog.h"

namespace ovix::cli {

namespace {

// Reads a smartd attribute log into memory, parses it and imports one reading per parsed line into
// the history store. The drive's identity is settled before parsing, since the log's lines are all
// stored under that one drive. The store is opened only after parsing, so a file that cannot be
// opened or a missing serial number ends the command with the store untouched.
constexpr std::size_t kMaxImportBytes = 512u * 1024 * 1024;

// The C library counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. With
// tm_isdst at -1, mktime decides itself whether summer time applied.
history::Seconds LocalSeconds(const history::CivilTime& civil) {
  std::tm parts{};
  parts.tm_year = civil.Year - 1900;
  parts.tm_mon = civil.Month - 1;
  parts.tm_mday = civil.Day;
  parts.tm_hour = civil.Hour;
  parts.tm_min = civil.Minute;
  parts.tm_sec = civil.Second;
  parts.tm_isdst = -1;  // smartd writes the machine's local time
  return static_cast<history::Seconds>(std::mktime(&parts));
}

}  // namespace

int RunImportSmartd(CommandContext& context) {
  const Options& options = context.options;
  const std::string& file = options.ImportSmartd;
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CliError(kExitFile, "cannot open " + ForDisplayOsText(file));
  std::ostringstream text;
  text << in.rdbuf();
  // The limit is 536870912 bytes; a file of exactly that size is still accepted.
  if (text.str().size() > kMaxImportBytes) throw CliError(kExitFile, "refusing " + ForDisplayOsText(file) + ": larger than 512 MiB");

  // The drive: serial:TEXT if given, else the serial in smartd's file name.
  const std::string serial =
      options.DriveName && options.DriveName->starts_with("serial:") ? options.DriveName->substr(7) : std::string();
  history::DriveIdentity identity = history::IdentityFromSmartdFileName(file, serial);
  // A serial number given with -d wins over whatever the file name yields.
  if (!serial.empty()) identity.Serial = serial;
  if (identity.Serial.empty()) {
    throw CliError(kExitUsage, "cannot tell the drive's serial number from the file name " + ForDisplayOsText(file) +
                                   "; name it with -d serial:TEXT");
  }

  const history::SmartdLog log = history::ParseSmartdAttributeLog(text.str());
  // Malformed lines are reported and counted but do not stop the import of the others.
  for (const std::string& problem : log.Problems) context.err << "ovixsmart: " << ForDisplayOsText(file) << ": " << problem << '\n';
  std::vector<history::Reading> readings;
  for (const history::SmartdLine& line : log.Lines) {
    history::Reading reading;
    reading.Drive = identity;
    reading.Time = LocalSeconds(line.Time);
    reading.Power = "unknown";
    reading.Verdict = "unknown";  // smartd's log holds no verdict
    for (const history::SmartdAttribute& attribute : line.Attributes) {
      // Worst and threshold stay empty, as only the normalized and raw values are taken from the
      // log.
      reading.Values.push_back({attribute.Id, attribute.Value, {}, {}, attribute.Raw});
    }
    readings.push_back(std::move(reading));
  }
  const std::unique_ptr<history::HistoryStore> store = OpenHistory(options, history::OpenMode::Write);
  try {
    store->Import(readings);
  } catch (const history::HistoryError& error) {
    throw CliError(kExitFile, error.what());
  }
  context.out << "imported " << readings.size() << (readings.size() == 1 ? " reading" : " readings") << " of serial "
              << ForDisplay(identity.Serial) << " into " << ForDisplayOsText(store->Path());
  if (!log.Problems.empty()) context.out << "; " << log.Problems.size() << " malformed lines skipped";
  context.out << '\n';
  return kExitOk;
}

}  // namespace ovix::cli

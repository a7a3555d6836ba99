// The store, the drive and the fields' names for the history commands.
#include "HistoryAccess.h"

#include <ctime>
#include <filesystem>

#include "DriveText.h"
#include "HistoryQuery.h"
#include "HistoryRecorder.h"
#include "OvixSmartAttributeNames.h"
#include "OvixSmartHealth.h"
#include "OvixSmartCore.h"
#include "ToolDriveDatabase.h"

namespace ovix::cli {

// Gives the history commands their shared ground: the store's path and opening, the serial that
// selects a drive, and the names and values shown for its fields. Errors from opening the store
// become CliError here, so callers need not know the store's own exception. Labels and decoded
// values both draw on KnowledgeFor, which keeps the last drive's database entry per thread.
std::string HistoryFileFor(const Options& options) {
  return options.HistoryFile.empty() ? DefaultHistoryFile(options.StateFolder) : options.HistoryFile;
}

std::unique_ptr<history::HistoryStore> OpenHistory(const Options& options, history::OpenMode mode) {
  const std::string file = HistoryFileFor(options);
  // Only the default store's folder is made; the folder of a file named with --history is left
  // alone.
  if (mode == history::OpenMode::Write && options.HistoryFile.empty()) {
    std::error_code ignored;  // a folder that cannot be made fails the open, with its reason
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  }
  try {
    return std::make_unique<history::HistoryStore>(file, mode);
  } catch (const history::HistoryError& error) {
    throw CliError(kExitFile, error.what());
  }
}

std::string RequestedSerial(CommandContext& context) {
  const Options& options = context.options;
  // The prefix is 7 characters, so "serial:ABC" gives "ABC" with no discovery, which a drive that
  // is gone could not pass.
  if (options.DriveName && options.DriveName->starts_with("serial:")) return options.DriveName->substr(7);
  ToolDrives& drives = context.drives;
  if (const std::optional<std::size_t> nvme = drives.RequestedNvme()) {
    return drives.NvmeDrives().at(*nvme).Serial;
  }
  drives.RequireDrives();
  const int number = drives.ChooseDrive(drives.RequestedAta());
  const std::string& serial = drives.Entry(number).Serial;
  if (serial.empty()) {
    throw CliError(kExitNoDrive, "drive " + std::to_string(number) + " has no serial number, and history is kept by it");
  }
  return serial;
}

history::StoredDrive StoredDriveFor(const history::HistoryStore& store, const std::string& serial) {
  std::optional<history::StoredDrive> drive = store.FindDrive(serial);
  if (!drive) {
    throw CliError(kExitNoDrive, "the history store " + store.Path() + " holds nothing of the drive with serial " +
                                     ForDisplay(serial));
  }
  return *drive;
}

namespace {

// What the database knows of the drive, looked up once per drive and database: a period's values
// are decoded one by one, and matching a model against the database is the slow part.
const drivedb::DriveKnowledge& KnowledgeFor(const history::StoredDrive& drive) {
  // One entry per thread needs no lock, but the next call for another drive overwrites what the
  // returned reference shows.
  static thread_local std::string key;
  static thread_local drivedb::DriveKnowledge knowledge;
  const drivedb::DriveDatabase& database = ToolDatabaseHeader();
  // The NUL separators keep model "AB" with firmware "C" apart from "A" with "BC". The address
  // tells apart two database objects that have the same source.
  std::string wanted = drive.Identity.Model + '\0' + drive.Identity.Firmware + '\0' + database.Source + '\0' +
                       std::to_string(reinterpret_cast<std::uintptr_t>(&database));
  if (wanted != key) {
    knowledge = KnowledgeOf(drive.Identity.Model, drive.Identity.Firmware);
    // Set after the lookup, so if KnowledgeOf throws, the old key still matches the old knowledge.
    key = std::move(wanted);
  }
  return knowledge;
}

}  // namespace

std::string FieldLabel(const history::StoredDrive& drive, int field) {
  // Fields 1 to 255 are attribute IDs; the store names the others.
  if (field >= 1 && field <= 255) {
    const auto id = static_cast<std::uint8_t>(field);
    if (!ToolDatabaseHeader().BuiltIn) {
      const std::string name = KnowledgeFor(drive).NameOf(id);
      if (!name.empty()) return name;
    }
    const std::string name = health::ReadableAttributeName(id, core::AttributeNameTable().Get(field));
    // An ID without a name, say 77, reads "Attribute 77".
    return name.empty() ? "Attribute " + std::to_string(field) : name;
  }
  return std::string(history::FieldName(field));
}

std::uint64_t ShownValue(const history::StoredDrive& drive, int field, std::uint64_t raw) {
  // 310 K is shown as 37. Below 273 the unsigned subtraction would wrap round, so 0 is shown.
  if (field == history::kNvmeTemperatureKelvin) return raw >= 273 ? raw - 273 : 0;
  if (field >= 1 && field <= 255 && health::IsFailureCounter(static_cast<std::uint8_t>(field))) {
    // Read through the drive's format, as show and the verdict count them.
    health::AttributeReading attribute;
    attribute.Id = static_cast<std::uint8_t>(field);
    attribute.Raw = raw;
    attribute.Format = KnowledgeFor(drive).FormatOf(static_cast<std::uint8_t>(field));
    // When the format yields no count, the raw value is shown unchanged.
    return health::CounterCount(attribute).value_or(raw);
  }
  if (field != 190 && field != 194) return raw;
  drivedb::AttributeBytes bytes;
  // Lowest byte first: a raw value of 0x0125 puts 0x25 in byte 0 and 0x01 in byte 1.
  for (std::size_t i = 0; i < bytes.Raw.size(); ++i) bytes.Raw[i] = static_cast<std::uint8_t>(raw >> (8 * i));
  const drivedb::FormatSpec format = KnowledgeFor(drive).FormatOf(static_cast<std::uint8_t>(field));
  // The result is unsigned, so a temperature below zero is shown as 0 rather than as a huge
  // number.
  return static_cast<std::uint64_t>(std::max(0, drivedb::TemperatureOf(format, bytes).Celsius));
}

std::string UtcText(history::Seconds time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm parts{};
  // gmtime_r fills the caller's own struct, so threads do not share a buffer as they would with
  // gmtime.
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
  return text;
}

}  // namespace ovix::cli

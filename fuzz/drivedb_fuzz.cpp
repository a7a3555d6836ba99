// Fuzzes the drive database parser and the lookup: any bytes give a database (entries, refusals),
// never a crash; every kept entry's presets decode a raw value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DriveDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ovix::drivedb::DriveDatabase database = ovix::drivedb::ParseDriveDatabase(text, "fuzz");
  const ovix::drivedb::DriveKnowledge knowledge = ovix::drivedb::LookUpDrive(database, text.substr(0, 40), "1.0");
  ovix::drivedb::AttributeBytes bytes;
  for (std::size_t i = 0; i < bytes.Raw.size() && i < size; ++i) bytes.Raw[i] = data[i];
  for (int id = 1; id < 256; ++id) {
    const ovix::drivedb::FormatSpec format = knowledge.FormatOf(static_cast<std::uint8_t>(id));
    ovix::drivedb::FormatRawValue(format, bytes);
    ovix::drivedb::HoursOf(format, bytes);
    ovix::drivedb::TemperatureOf(format, bytes);
  }
  return 0;
}

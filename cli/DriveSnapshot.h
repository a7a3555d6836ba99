// Everything the tool prints about one drive, from one evaluated read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OvixSmartU.h"
#include "ToolDrives.h"
#include "OvixSmartHealth.h"
#include "AttributeMeaning.h"
#include "RawFormat.h"
#include "AtaLogSet.h"
#include "SelfTestLog.h"

namespace ovix::cli {

struct AttributeRow {
  OvixSmartValueInfo Info;  // Id 0: an empty slot
  std::string Name;         // the component's name, else the tool's own (see OvixSmartAttributeNames.h)
  std::uint64_t Raw = 0;    // all 48 bits
  SlotVerdict Verdict;
  drivedb::AttributeBytes Bytes;  // what the raw formats read
  std::string DatabaseName;       // the drive database's name; empty when it has none
  drivedb::FormatSpec Format;     // the drive database's format
  std::string RawString;          // the raw value as the format prints it
  // Whether the temperature or the power-on time may be read from it (by its format and name).
  drivedb::AttributeMeaning Meaning = drivedb::AttributeMeaning::Other;
};

// Where the temperature comes from: attribute 194, else 190, whichever carries a temperature format.
enum class TemperatureSource { None, Temperature, AirflowTemperature };

struct DriveSnapshot {
  int Number = -1;
  std::string OsDevice;  // "/dev/sda"; empty for simulated drives
  std::string Model;
  std::string Serial;
  std::string Firmware;
  drives::PowerMode Power = drives::PowerMode::Unknown;  // unknown unless the power mode was asked
  std::optional<int> Temperature;  // absent when the drive reports none
  TemperatureSource TemperatureFrom = TemperatureSource::None;
  std::optional<int> TemperatureMin;  // the range a tempminmax raw value packs, when it does
  std::optional<int> TemperatureMax;
  std::optional<std::uint64_t> PowerOnHours;  // attribute 9 read through its format, when that counts time
  std::string ModelFamily;      // the drive database's family; empty when no entry matched or it names none
  bool InDatabase = false;      // an entry of the drive database matched (its family may be empty)
  std::string DatabaseWarning;  // the matched entry's warning
  std::string DatabaseFile;     // the file read; empty: our built-in table
  std::string DatabaseVersion;
  std::size_t DatabaseRefused = 0;  // entries of the file its parser left out
  std::optional<std::uint32_t> ErrorCount;  // absent without error logging
  int Revision = 0;
  bool FullRange = false;
  bool SelfTestShortExtended = false;
  bool SelfTestConveyance = false;
  bool SelfTestSelective = false;
  std::uint8_t SelfTestStatus = 0;
  std::optional<int> WarningLimit;       // absent: the user chose none, nothing is marked
  std::optional<OvixSmartStatusAnswer> StatusAnswer;  // the drive's RETURN STATUS answer
  health::StatusVerdict Status = health::StatusVerdict::Unknown;
  std::array<AttributeRow, kSlotCount> Slots{};
  health::HealthAssessment Health;
  std::vector<SelfTestLogView> SelfTestLogs;  // the self-test logs, when the read was asked for them
  logs::AtaLogSet Logs;  // the drive's further logs, when the read was asked for them
};

// What a successful read gave, decoded and judged; reads nothing.
DriveSnapshot TakeSnapshot(const ToolDrives& drives, const AtaDriveRead& read);

// The worst level among the health rules' reasons about attribute `id`, if any names it (the
// warning limit's reasons aside).
std::optional<health::HealthLevel> AttributeLevel(const DriveSnapshot& snapshot, std::uint32_t id);

}  // namespace ovix::cli

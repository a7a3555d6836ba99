// What the history commands share: which store (--history, else history.db in the state folder),
// which drive (-d as the other commands, or serial:TEXT for a drive that is gone), and how a
// field is named and shown.
#pragma once

#include <string>

#include "Commands.h"
#include "HistoryStore.h"

namespace ovix::cli {

std::string HistoryFileFor(const Options& options);

// Opens the store; a store that cannot be opened fails with status 5 and the reason.
std::unique_ptr<history::HistoryStore> OpenHistory(const Options& options, history::OpenMode mode);

// The serial number -d names (serial:TEXT as given; a drive number or nvmeN through discovery).
std::string RequestedSerial(CommandContext& context);

// The drive of that serial in the store; fails (status 2) when the store holds none.
history::StoredDrive StoredDriveFor(const history::HistoryStore& store, const std::string& serial);

// "Reallocated_Sector_Ct", "Temperature_Celsius", "media_errors": the drive database's name for
// an attribute of this drive, else the tool's; the store's own name for its other fields.
std::string FieldLabel(const history::StoredDrive& drive, int field);

// A field's value as shown: a temperature attribute decoded (degrees Celsius), a failure counter
// read through the drive's raw format, an NVMe temperature from Kelvin, any other raw value as it is.
std::uint64_t ShownValue(const history::StoredDrive& drive, int field, std::uint64_t raw);

// "2026-01-31 06:30" (UTC).
std::string UtcText(history::Seconds time);

}  // namespace ovix::cli

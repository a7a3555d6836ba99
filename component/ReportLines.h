// Builders of the report's individual lines and line groups, shared by the report writer, its
// error-log section and their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Classes.h"
#include "OvixSmartRecords.h"
#include "OvixSmartU.h"

namespace ovix::report {

// Upper-case hexadecimal of at least two and four digits.
std::string Hex2(unsigned value);
std::string Hex4(unsigned value);

// Inserts spaces before the 1-based column until the line is `length` long; a line already that
// long or longer stays as it is.
void InsertSpacesAt(std::string& line, std::size_t column, std::size_t length);

// The general S.M.A.R.T. values of the data sector, from "General SMART Values:" to the extended
// polling time.
void AddGeneralValues(TStringList& lines, const OvixSmartReport& data);
std::string_view OfflineStatusText(std::uint8_t status);
void AddSelfTestStatusLines(TStringList& lines, std::uint8_t status);
void AddOfflineCapabilityLines(TStringList& lines, std::uint8_t capability);
void AddSmartCapabilityLines(TStringList& lines, std::uint16_t capability);

// One row of the attribute table, in the columns of its header.
std::string AttributeLine(const OvixSmartValueInfo& info);

// Error-log lines.
std::string LogTimestampText(std::uint32_t milliseconds);
std::string LogCommandLine(const OvixSmartLogCommand& command);
std::string LogRegisterLine(const OvixSmartLogError& error);
std::string_view DeviceStateText(std::uint8_t state);

}  // namespace ovix::report

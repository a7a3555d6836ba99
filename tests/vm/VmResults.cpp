// Parsers of smartctl's JSON and text and of ovixsmart's JSON, report and CSV outputs.
#include "VmResults.h"

#include <regex>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace ovix::vmtest {
namespace {

using nlohmann::json;

// Attribute keeps 32 bits of the raw value, so smartctl's longer values are cut to match:
// 0x100000005 becomes 5.
std::uint32_t Low32(std::uint64_t raw) { return static_cast<std::uint32_t>(raw & 0xFFFFFFFFu); }

// Drops a carriage return at the end of a line, which would otherwise defeat patterns ending in $
// and comparisons with a whole line. Empty lines are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Turns the library's exception into a std::runtime_error that names the output at fault.
json ParseJson(const std::string& text, const char* what) {
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string(what) + " is not JSON: " + e.what());
  }
}

// The first capture of `pattern` in any line, read in `base`.
std::optional<int> Field(const std::vector<std::string>& lines, const std::string& pattern, int base) {
  const std::regex re(pattern);
  std::smatch match;
  for (const std::string& line : lines) {
    // The first matching line decides. A captured "5b" read in base 16 gives 91.
    if (std::regex_search(line, match, re)) return static_cast<int>(std::stol(match[1].str(), nullptr, base));
  }
  // No match gives an empty value, so that a missing line stays distinct from a 0 that was read.
  return std::nullopt;
}

// The label must start the line, and the spaces after it are skipped. A missing label and a label
// without text both give an empty string.
std::string TextField(const std::vector<std::string>& lines, const std::string& label) {
  for (const std::string& line : lines) {
    if (line.rfind(label, 0) == 0) {
      const std::size_t start = line.find_first_not_of(' ', label.size());
      return start == std::string::npos ? "" : line.substr(start);
    }
  }
  return {};
}

}  // namespace

// Every field taken from the JSON is required: at() throws when one is missing, and the handler
// below rethrows that as a std::runtime_error. Only the error logging byte, read from the text,
// may stay empty.
DriveFacts ReadSmartctl(const std::string& jsonText, const std::string& text) {
  const json j = ParseJson(jsonText, "smartctl -j output");
  DriveFacts facts;
  try {
    facts.model = j.at("model_name");
    facts.serial = j.at("serial_number");
    facts.firmware = j.at("firmware_version");
    // The table's order is kept, because the comparisons go position by position.
    for (const json& a : j.at("ata_smart_attributes").at("table")) {
      facts.attributes.push_back({a.at("id"), a.at("value"), a.at("worst"), a.at("thresh"),
                                  Low32(a.at("raw").at("value").get<std::uint64_t>())});
      facts.texts.push_back({a.at("id"), a.at("name"), a.at("raw").at("string")});
    }
    const json& data = j.at("ata_smart_data");
    facts.offlineStatus = data.at("offline_data_collection").at("status").at("value");
    facts.offlineSeconds = data.at("offline_data_collection").at("completion_seconds");
    facts.selfTestStatus = data.at("self_test").at("status").at("value");
    facts.shortPollMinutes = data.at("self_test").at("polling_minutes").at("short");
    facts.extendedPollMinutes = data.at("self_test").at("polling_minutes").at("extended");
    // The JSON holds these as numbers while the report prints them in hex, so 91 here equals
    // (0x5b) there once ReadOvixReport has converted it.
    facts.offlineCapability = data.at("capabilities").at("values").at(0);
    facts.smartCapability = data.at("capabilities").at("values").at(1);
    facts.errorLogVersion = j.at("ata_smart_error_log").at("summary").at("revision");
    facts.errorCount = j.at("ata_smart_error_log").at("summary").at("count");
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("smartctl -j output lacks a field: ") + e.what());
  }
  // The JSON gives only a yes/no for error logging; the text shows the byte.
  facts.errorLogCapability = Field(Lines(text), R"(^Error logging capability:\s+\(0x([0-9A-Fa-f]+)\))", 16);
  return facts;
}

// A missing line does not throw but leaves its field empty, and CheckDrive then reports that field
// as a failed check of its own.
DriveFacts ReadOvixReport(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  DriveFacts facts;
  facts.model = TextField(lines, "Device Model:");
  facts.serial = TextField(lines, "Serial Number:");
  facts.firmware = TextField(lines, "Firmware Version:");
  facts.offlineStatus = Field(lines, R"(^Off-line data collection status:\s*\(0x([0-9A-Fa-f]+)\))", 16);
  facts.selfTestStatus = Field(lines, R"(^Self-test execution status:\s*\(0x([0-9A-Fa-f]+)\))", 16);
  facts.offlineSeconds = Field(lines, R"(^Total time to complete off-line data collection:\s*\((\d+)\))", 10);
  facts.offlineCapability = Field(lines, R"(^Offline data collection capabilities:\s*\(0x([0-9A-Fa-f]+)\))", 16);
  facts.smartCapability = Field(lines, R"(^SMART capabilities:\s*\(0x([0-9A-Fa-f]+)\))", 16);
  facts.errorLogCapability = Field(lines, R"(^Error logging capability:\s*\(0x([0-9A-Fa-f]+)\))", 16);
  facts.shortPollMinutes = Field(lines, R"(^Short self-test routine recommended polling time:\s*\((\d+)\))", 10);
  facts.extendedPollMinutes = Field(lines, R"(^Extended self-test routine recommended polling time:\s*\((\d+)\))", 10);
  facts.errorLogVersion = Field(lines, R"(^SMART Error Log Version:\s*(\d+))", 10);
  facts.errorCount = Field(lines, R"(^ATA Error Count:\s*(\d+))", 10);
  for (const std::string& line : lines) {
    // A report without errors can say so in words instead of a count. Without this the count would
    // stay empty and not equal smartctl's 0.
    if (line == "No Errors Logged") facts.errorCount = 0;
  }
  // The lazy middle part skips the name and whatever else stands before the three numbers. "9
  // Power On Hours 100 99 0 Old age 1234" gives ID 9, value 100, worst 99, threshold 0 and raw
  // 1234; group 5 is the type, so the raw value is group 6.
  const std::regex row(R"(^\s*(\d+)\s+.*?\s+(\d+)\s+(\d+)\s+(\d+)\s+(Pre-fail|Old age)\s+(\d+)\s*$)");
  bool inTable = false;
  for (const std::string& line : lines) {
    if (line.rfind("ID#", 0) == 0) {
      inTable = true;
      continue;
    }
    if (!inTable) continue;
    std::smatch m;
    // The first line after the heading that is not a row ends the table. A row in another form
    // therefore cuts the list short, which shows up as a mismatch with smartctl.
    if (!std::regex_match(line, m, row)) break;
    facts.attributes.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]),
                                static_cast<std::uint32_t>(std::stoul(m[6]))});
  }
  return facts;
}

// Fills only the identification, attributes, texts and error count; the other fields stay empty,
// and CheckDrive does not compare them for show.
DriveFacts ReadOvixShow(const std::string& jsonText) {
  const json j = ParseJson(jsonText, "ovixsmart show --json output");
  DriveFacts facts;
  try {
    facts.model = j.at("model");
    facts.serial = j.at("serial");
    facts.firmware = j.at("firmware");
    for (const json& a : j.at("attributes")) {
      // ID 0 marks an unused slot. smartctl's table has no row for those, so keeping them would
      // shift every later position.
      if (a.at("id").get<int>() == 0) continue;
      facts.attributes.push_back({a.at("id"), a.at("value"), a.at("worst"), a.at("threshold"), a.at("raw")});
      // A null name becomes an empty string, but the key itself must be present.
      const json& name = a.at("database_name");
      facts.texts.push_back({a.at("id"), name.is_null() ? std::string() : name.get<std::string>(), a.at("raw_string")});
    }
    // A null count leaves the field empty rather than 0, so an unread log is not taken for one
    // without errors.
    if (!j.at("error_count").is_null()) facts.errorCount = j.at("error_count");
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("ovixsmart show --json output lacks a field: ") + e.what());
  }
  return facts;
}

// Each line that is not empty must be an attribute row; a heading line would throw. For
// 5,"a,b",100,99,36,0 the pattern takes 100, 99, 36 and 0, since $ ties it to the end of the line.
DriveFacts ReadOvixCsv(const std::string& text) {
  DriveFacts facts;
  // Value, worst, limit and raw are the last four fields, whatever the quoted name holds.
  const std::regex row(R"(,(\d+),(\d+),(\d+),(\d+)$)");
  for (const std::string& line : Lines(text)) {
    if (line.empty()) continue;
    std::smatch m;
    if (!std::regex_search(line, m, row)) throw std::runtime_error("CSV line not understood: " + line);
    // The ID stays 0 until CompareAttributes copies in smartctl's by position.
    facts.attributes.push_back({0, std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]),
                                static_cast<std::uint32_t>(std::stoul(m[4]))});
  }
  return facts;
}

// Keeps the drives in the order of the JSON, which Run compares with their numbers.
std::vector<ListedDrive> ReadOvixList(const std::string& jsonText) {
  const json j = ParseJson(jsonText, "ovixsmart list --json output");
  std::vector<ListedDrive> drives;
  try {
    for (const json& d : j) {
      if (!d.at("drive").is_number()) continue;  // NVMe drives have names; CheckNvme reads them
      // Only os_device may be absent. It then becomes an empty string, which fails Run's check of
      // the device name instead of throwing here.
      drives.push_back({d.at("drive"), d.at("model"), d.at("serial"), d.at("firmware"), d.value("os_device", "")});
    }
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("ovixsmart list --json output lacks a field: ") + e.what());
  }
  return drives;
}

}  // namespace ovix::vmtest

// Reads what smartctl and ovixsmart wrote inside the test VM into one comparable form per drive.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovix::vmtest {

struct Attribute {
  int id = 0;  // 0 where the source does not name it (the CSV summary)
  int value = 0;
  int worst = 0;
  int threshold = 0;
  std::uint32_t raw = 0;  // the low 32 bits, as the component keeps them
  bool operator==(const Attribute&) const = default;
};

// An attribute's name and raw value as the drive database has a tool print them.
struct AttributeText {
  int id = 0;
  std::string name;
  std::string raw;
  bool operator==(const AttributeText&) const = default;
};

// What a tool said about one drive; a field a tool does not show stays empty.
struct DriveFacts {
  std::string model, serial, firmware;
  std::vector<Attribute> attributes;
  std::vector<AttributeText> texts;
  std::optional<int> offlineStatus, selfTestStatus, offlineSeconds, offlineCapability, smartCapability,
      errorLogCapability, shortPollMinutes, extendedPollMinutes, errorLogVersion, errorCount;
};

struct ListedDrive {
  int number = 0;
  std::string model, serial, firmware;
  std::string osDevice;  // "/dev/sda"
};

// Each throws std::runtime_error naming what it could not read.
DriveFacts ReadSmartctl(const std::string& jsonText, const std::string& text);
DriveFacts ReadOvixReport(const std::string& text);
DriveFacts ReadOvixShow(const std::string& jsonText);
DriveFacts ReadOvixCsv(const std::string& text);
std::vector<ListedDrive> ReadOvixList(const std::string& jsonText);

}  // namespace ovix::vmtest

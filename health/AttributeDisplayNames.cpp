// The table of readable names for attribute IDs the component does not name.
#include "OvixSmartAttributeNames.h"

namespace ovix::health {

namespace {

// Gives fallback names for attribute IDs from a fixed table. ReadableAttributeName keeps the
// caller's name when there is one and asks SupplementaryAttributeName only when it is empty. An ID
// unknown to both ends as an empty string, so callers need their own text for that case.
struct NameEntry {
  std::uint8_t Id;
  std::string_view Name;
};

// Keep one row per ID: the search stops at the first match, so a second row would never be
// reached.
constexpr NameEntry kNames[] = {
    {22, "Helium Level"},
    {170, "Available Reserved Space"},
    {171, "Program Fail Count"},
    {172, "Erase Fail Count"},
    {173, "Wear Leveling Count"},
    {174, "Unexpected Power Loss Count"},
    {175, "Power Loss Protection Failure"},
    {177, "Wear Range Delta"},
    {179, "Used Reserved Block Count Total"},
    {180, "Unused Reserved Block Count Total"},
    {181, "Program Fail Count Total"},
    {182, "Erase Fail Count Total"},
    {183, "Runtime Bad Block"},
    {184, "End-to-End Error"},
    {187, "Reported Uncorrectable Errors"},
    {188, "Command Timeout"},
    {189, "High Fly Writes"},
    {190, "Airflow Temperature"},
    {203, "Run Out Cancel"},
    {204, "Soft ECC Correction"},
    {205, "Thermal Asperity Rate"},
    {206, "Flying Height"},
    {207, "Spin High Current"},
    {208, "Spin Buzz"},
    {209, "Offline Seek Performance"},
    {232, "Available Reserved Space"},
    {233, "Media Wearout Indicator"},
    {241, "Total LBAs Written"},
    {242, "Total LBAs Read"},
    {254, "Free Fall Protection"},
};

}  // namespace

// The view points at string literals, so it outlives the call; for ID 5, which has no row, it is
// empty.
std::string_view SupplementaryAttributeName(std::uint8_t id) {
  for (const NameEntry& entry : kNames) {
    if (entry.Id == id) return entry.Name;
  }
  return {};
}

std::string ReadableAttributeName(std::uint8_t id, const std::string& componentName) {
  if (!componentName.empty()) return componentName;
  return std::string(SupplementaryAttributeName(id));
}

}  // namespace ovix::health

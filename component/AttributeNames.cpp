// The names the component gives to attribute IDs. The list is a plain table so that adding a name
// never means touching code.
#include "AttributeNames.h"

#include <array>

#include "Classes.h"

namespace {

// Ordered by ID. Some names repeat on purpose: makers reused them for different IDs.
constexpr AttributeName kAttributeNames[] = {
    {1, "Raw Read Error Rate"},
    {2, "Throughput Performance"},
    {3, "Spin Up Time"},
    {4, "Start Stop Count"},
    {5, "Reallocated Sector Count"},
    {6, "Read Channel Margin"},
    {7, "Seek Error Rate"},
    {8, "Seek Time Performance"},
    {9, "Power On Hours"},
    {10, "Spin Retry Count"},
    {11, "Calibration Retry Count"},
    {12, "Power Cycle Count"},
    {13, "Read Soft Error Rate"},
    {191, "G-Sense Error Rate"},
    {192, "Power-Off Retract Cycle"},
    {193, "Load/Unload Cycle Count"},
    {194, "Temperature Centigrade"},
    {195, "Hardware ECC Recovered"},
    {196, "Reallocated Event Count"},
    {197, "Current Pending Sector"},
    {198, "Offline Uncorrectable"},
    {199, "UDMA CRC Error Count"},
    {200, "Write Error Rate"},
    {201, "TA Counter Detected"},
    {202, "TA Counter Increased"},
    {220, "Disk Shift"},
    {221, "G-Sense Error Rate"},
    {222, "Loaded Hours"},
    {223, "Load/Unload Retry Count"},
    {224, "Load Friction"},
    {225, "Load/Unload Cycle Count"},
    {226, "Load-in Time"},
    {227, "Torque Amplification Count"},
    {228, "Power-Off Retract Count"},
    {229, "? (IBM DTTA)"},
    {230, "GMR Head Amplitude"},
    {231, "Temperature"},
    {240, "Head Flying Hours (Hitachi)"},
    {250, "Read Error Retry Rate"},
};

}  // namespace

void AppendAttributeNames(TStringList& names) {
  std::array<const char*, 256> byId{};
  for (const AttributeName& entry : kAttributeNames) byId[entry.Id] = entry.Name;
  for (const char* name : byId) names.Add(name != nullptr ? name : "");
}

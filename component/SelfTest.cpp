// Starting a drive's built-in self-tests: the capability check against the held data sector,
// then SMART EXECUTE OFF-LINE IMMEDIATE on the current drive.
#include <cstdint>

#include "OvixSmartU.h"
#include "SmartChannel.h"

namespace {

struct SelfTestCapability {
  OvixSmartSelfTest Kind;
  std::uint8_t OfflineCapabilityBit;
};

constexpr SelfTestCapability kSelfTestCapabilities[] = {
    {stShort, kOvixShortExtendedSelfTestSupported},
    {stExtended, kOvixShortExtendedSelfTestSupported},
    {stConveyance, kOvixConveyanceSelfTestSupported},
};

// Kinds without an entry are passed to the drive unchecked, which then decides on its own.
bool DriveOffers(OvixSmartSelfTest kind, std::uint8_t offlineCapability) {
  for (const SelfTestCapability& entry : kSelfTestCapabilities)
    if (entry.Kind == kind) return (offlineCapability & entry.OfflineCapabilityBit) != 0;
  return true;
}

}  // namespace

bool OvixSmart::StartSmartSelfTest(void* Device, unsigned char Drive, OvixSmartSelfTest Kind) {
  SmartRequest request = kSelfTestRequest;
  request.SectorNumber = Kind;
  return SendSmartRequest(Device, Drive, request, nullptr, 0);
}

bool OvixSmart::SelfTest(OvixSmartSelfTest Kind) {
  if (!DriveOffers(Kind, SmartData.OfflineCapability)) return false;
  const bool win9x = IsWin9xFamily();
  const ScopedDevice device(OpenDriveOfFamily(FCurrentDrive, win9x));
  if (!device.IsOpen()) return false;
  return EnableSmart(device.Get(), FCurrentDrive, win9x) &&
         StartSmartSelfTest(device.Get(), static_cast<unsigned char>(FCurrentDrive), Kind);
}

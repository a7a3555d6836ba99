// The monitoring component's life cycle and its properties: construction with discovery, the
// choice of the current drive, automatic reading, and what the getters report.
#include "OvixSmartU.h"

#include "AttributeNames.h"
#include "OvixSmartClass.h"
#include "Streaming.h"

namespace {

constexpr int kNoDrive = -1;
constexpr int kDefaultWarningLimit = 90;
constexpr std::uint8_t kTemperatureId = 194;
constexpr char kNoDriveSelected[] = "No drive selected";

// Form texts can create the component as soon as a host links it.
const struct OvixSmartClassRegistration {
  OvixSmartClassRegistration() { RegisterClass(OvixSmartClassInfo()); }
} kOvixSmartClassRegistration;

}  // namespace

OvixSmart::OvixSmart(TComponent* AOwner) : TComponent(AOwner) {
  FCurrentDrive = kNoDrive;
  FAutoRead = false;
  DataValid = false;
  FWarningLimit = kDefaultWarningLimit;
  FLogFile = false;
  // The sectors start zero-filled, so a component that has not read its drive reports no
  // attribute and no capability.
  Drives = std::make_unique<OvixDriveInfoList>();
  ReadDevices();
  AttributeNames = std::make_unique<TStringList>();
  AppendAttributeNames(*AttributeNames);

  // AutoRead is still off, so choosing the first drive with a model sends nothing.
  FCurrentDrive = kNoDrive;
  for (int i = 0; i < Drives->GetCount(); ++i) {
    if (!Drives->GetDrive(i)->NoModel) {
      SetCurrentDrive(i);
      break;
    }
  }
  LastValues = std::make_unique<OvixSmartValueList>();
}

OvixSmart::~OvixSmart() = default;

void OvixSmart::Loaded() {
  TComponent::Loaded();
  if (FAutoRead) DataValid = Refresh(true);
}

void OvixSmart::SetCurrentDrive(int Index) {
  FCurrentDrive = (Index < 0 || Index >= GetDriveCount()) ? kNoDrive : Index;
  if (!FAutoRead) return;
  Refresh(true);
  FErrorCount = FErrorLoggingCapability ? SmartLog.DeviceErrorCount : 0xFFFFFFFFu;
  FSerialNamesDrive = FCurrentDrive != kNoDrive;
  if (FCurrentDrive == kNoDrive) {
    FModel = FFirmware = FSerial = kNoDriveSelected;
  } else {
    const OvixDriveInfo* drive = Drives->GetDrive(FCurrentDrive);
    FModel = drive->Model;
    FFirmware = drive->Firmware;
    FSerial = drive->Serial;
  }
  if (FLogFile) LoadLastValues();
}

void OvixSmart::SetAutoRead(bool Value) {
  if (Value == FAutoRead) return;
  FAutoRead = Value;
  if (!Value) return;
  SetCurrentDrive(FCurrentDrive);
  Refresh(true);
}

int OvixSmart::GetTemperature() {
  if (!FAutoRead) return -1;
  if (!Refresh(true)) return -1;
  for (const OvixSmartValue& entry : SmartData.Values) {
    // Drives keep the current temperature in the lowest raw byte; the bytes above it hold the
    // lowest and highest temperatures seen, so reading more than one byte gives nonsense.
    if (entry.Id == kTemperatureId) return entry.Raw[0];
  }
  return -1;
}

int OvixSmart::GetRevision() const { return SmartData.Revision; }

bool OvixSmart::GetFullRange() const { return FFullRange; }

bool OvixSmart::GetSelftestSupportShortExtended() const {
  return (SmartData.OfflineCapability & kOvixShortExtendedSelfTestSupported) != 0;
}

bool OvixSmart::GetSelftestSupportConveyance() const {
  return (SmartData.OfflineCapability & kOvixConveyanceSelfTestSupported) != 0;
}

bool OvixSmart::GetSelftestSupportSelective() const {
  return (SmartData.OfflineCapability & kOvixSelectiveSelfTestSupported) != 0;
}

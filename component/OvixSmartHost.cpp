// The component's rules as hosts ask for them: one place for the report name, the device path
// and the per-slot verdicts, so that no host works them out again.
#include "OvixSmartHost.h"

#include "Classes.h"
#include "LastValuesFormat.h"
#include "ReportTables.h"
#include "SafeFileName.h"

// The stamp stops at minutes, so two reports for one serial within the same minute get the same
// name. Serial "S/1" at 14:07 on 5 March 2024 gives "20240305-1407 - S%2F1.txt".
std::string OvixReportFileName(const std::string& serial, TDateTime when) {
  return FormatDateTime("yyyymmdd-hhnn - ", when) + SafeFileNameComponent(serial) + ".txt";
}

std::string OvixLastValuesFileName(const std::string& serial) { return SafeFileNameComponent(serial) + ".txt"; }

std::size_t OvixMaxLastValuesFileBytes() { return kMaxLastValuesFileBytes; }

bool OvixHoldsLastValues(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  for (int i = 0; i < lines.GetCount(); ++i) {
    if (IsLastValueLine(lines.Get(i))) return true;
  }
  return false;
}

std::vector<std::string> OvixReportDriveFieldLabels() {
  using namespace ovix::report;
  return {std::string(kModelLabel), std::string(kSerialLabel), std::string(kFirmwareLabel)};
}

void OvixUseDriveSet(std::shared_ptr<ovix::drives::DriveSet> set) { ovix::platform::UseDriveSet(std::move(set)); }

// The cast keeps a minus sign out of the path: -1 yields "PhysicalDrive4294967295".
std::string OvixDevicePath(int drive) { return "\\\\.\\PhysicalDrive" + std::to_string(static_cast<unsigned>(drive)); }

// Verdicts stay from the last successful sector read; a refresh that fails earlier leaves them
// unchanged. An out-of-range slot answers false.
bool OvixSlotBelowWarning(const OvixSmart& smart, int slot) {
  return slot >= 0 && slot < kOvixSmartSlotCount && smart.SlotVerdicts[slot].BelowWarning;
}

// Also false when the thresholds could not be read, because Refresh clears all verdicts and then
// skips CheckLimits.
bool OvixSlotBelowThreshold(const OvixSmart& smart, int slot) {
  return slot >= 0 && slot < kOvixSmartSlotCount && smart.SlotVerdicts[slot].BelowThreshold;
}

OvixDriveAccess OvixProbeDriveAccess(int drive, const std::vector<ovix::platform::DeviceRequest>& requests) {
  OvixDriveAccess access;
  const std::string path = OvixDevicePath(drive);
  HANDLE device = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) {
    // Read at once, before another system call can replace the error code.
    access.OpenError = GetLastError();
  } else {
    access.Opened = true;
    CloseHandle(device);
  }
  for (const auto& request : requests) {
    // Paths must match exactly, and one denied request sets the flag even if a later one
    // succeeded.
    if (request.Path == path && !request.Succeeded && request.Error == ERROR_ACCESS_DENIED) access.RequestDenied = true;
  }
  return access;
}

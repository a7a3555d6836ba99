// What a host may ask of the component's own rules instead of working them out again: the name an
// unnamed report gets, the device path of a drive, and how the component judges each slot.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "OvixPlatform.h"
#include "OvixSmartRecords.h"
#include "OvixSmartU.h"
#include "SysUtils.h"
#include "WinApi.h"

// Attribute slots of a drive: kOvixSmartSlotCount (OvixSmartRecords.h).

// "yyyymmdd-hhnn - SERIAL.txt": the file SaveReport("") writes for a drive with this serial at
// `when`; the serial is made safe as one file-name component.
std::string OvixReportFileName(const std::string& serial, TDateTime when);

// "SERIAL.txt": the last-values file of a drive with this serial, in the current directory; the
// serial is made safe as one file-name component, as for the report.
std::string OvixLastValuesFileName(const std::string& serial);
// The largest file that can be a last-values file, in bytes; a host refuses a larger one unread.
std::size_t OvixMaxLastValuesFileBytes();
// True when `text`, the whole of a last-values file, holds at least one line of remembered values
// as the component writes them. A file of other lines reads as entries that are all empty.
bool OvixHoldsLastValues(const std::string& text);

// The starts of the report's identification lines (model, serial, firmware), each followed by the
// drive's own text up to the line end; a host that shows a report escapes that text.
std::vector<std::string> OvixReportDriveFieldLabels();

// Makes `set` the drive set that components read from now on: a host that reads drives itself
// through a drive set (DriveSet.h) passes the same one, so both see the same drives.
void OvixUseDriveSet(std::shared_ptr<ovix::drives::DriveSet> set);

// "\\.\PhysicalDriveN": the device path through which the NT family reaches drive N.
std::string OvixDevicePath(int drive);

// How the last evaluated read judged slot 0..kOvixSmartSlotCount-1 of the current drive: below the
// warning limit (OnSmartWarning) and below the drive's own threshold (OnSmartLimit). False for an
// empty slot, an index outside the table, and before any read.
bool OvixSlotBelowWarning(const OvixSmart& smart, int slot);
bool OvixSlotBelowThreshold(const OvixSmart& smart, int slot);

// Why drive N could not be read, from a second open of its device path and the requests made on
// it: no right to reach it (the fix is root or CAP_SYS_RAWIO), it cannot be opened (OpenError),
// or it was opened but did not answer.
struct OvixDriveAccess {
  bool Opened = false;
  DWORD OpenError = ERROR_SUCCESS;  // GetLastError after the open, when it failed
  bool RequestDenied = false;       // a request on its path failed with access denied
  bool AccessDenied() const { return RequestDenied || (!Opened && OpenError == ERROR_ACCESS_DENIED); }
};
// `requests`: the request log (ovix::platform::RequestLog()) or the part of it to look through.
OvixDriveAccess OvixProbeDriveAccess(int drive, const std::vector<ovix::platform::DeviceRequest>& requests);

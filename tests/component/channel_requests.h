// The requests of the command channel: each channel call, and the request record it puts on the
// wire. Shared by the tests that check what reaches a backend (simulated drives, the Windows
// kernel's DeviceIoControl).
#pragma once

#include <functional>

#include "OvixSmartU.h"
#include "SmartIoctl.h"

namespace ovix::testing {

// Calls one channel function on an open device; true when it reported success.
using ChannelCall = std::function<bool(OvixSmart&, HANDLE, int drive)>;

struct RequestCase {
  const char* Name;
  ChannelCall Call;
  DWORD ControlCode;
  BYTE Features;
  BYTE SectorCount;
  BYTE SectorNumber;
  BYTE CylLow;
  BYTE CylHigh;
  BYTE Command;
  DWORD BufferSize;
  DWORD OutLength;
};

// Where the sector reads of the table put their data.
inline OvixSmartReport report;
inline OvixSmartLimits limits;
inline OvixSmartLog smartLog;

// DriveHead is 0xA0 for an even drive number and 0xB0 for an odd one; every request record is
// 32 bytes long (the record without its data placeholder).
inline const RequestCase kChannelRequests[] = {
    {"SmartEnable", [](OvixSmart& s, HANDLE d, int n) { return s.SmartEnable(d, n); },
     SMART_SEND_DRIVE_COMMAND, 0xD8, 0, 0, 0x4F, 0xC2, 0xB0, 0, 16},
    {"GetSmartStatus", [](OvixSmart& s, HANDLE d, int n) { return s.GetSmartStatus(d, n) != 0; },
     SMART_SEND_DRIVE_COMMAND, 0xDA, 0, 0, 0x4F, 0xC2, 0xB0, 0, 24},
    {"GetSmartValues", [](OvixSmart& s, HANDLE d, int n) { return s.GetSmartValues(d, n, &report); },
     SMART_RCV_DRIVE_DATA, 0xD0, 0, 0, 0x4F, 0xC2, 0xB0, 512, 528},
    {"GetSmartLimits", [](OvixSmart& s, HANDLE d, int n) { return s.GetSmartLimits(d, n, &limits); },
     SMART_RCV_DRIVE_DATA, 0xD1, 0, 0, 0x4F, 0xC2, 0xB0, 512, 528},
    {"GetSmartLog", [](OvixSmart& s, HANDLE d, int n) { return s.GetSmartLog(d, n, &smartLog); },
     SMART_RCV_DRIVE_DATA, 0xD5, 1, 1, 0x4F, 0xC2, 0xB0, 512, 528},
    {"StartSmartSelfTest short", [](OvixSmart& s, HANDLE d, int n) { return s.StartSmartSelfTest(d, n, stShort); },
     SMART_SEND_DRIVE_COMMAND, 0xD4, 1, 1, 0x4F, 0xC2, 0xB0, 0, 16},
    {"StartSmartSelfTest unlisted kind",
     [](OvixSmart& s, HANDLE d, int n) { return s.StartSmartSelfTest(d, n, static_cast<OvixSmartSelfTest>(0x7F)); },
     SMART_SEND_DRIVE_COMMAND, 0xD4, 1, 0x7F, 0x4F, 0xC2, 0xB0, 0, 16},
    {"GetIdentify",
     [](OvixSmart& s, HANDLE d, int n) {
       OvixDriveInfo info;
       info.Number = n;
       return s.GetIdentify(d, &info);
     },
     SMART_RCV_DRIVE_DATA, 0, 1, 1, 0, 0, 0xEC, 512, 528},
};

}  // namespace ovix::testing

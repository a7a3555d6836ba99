// The platform contract: which drives the device paths reach, and what hosts and tests may observe
// of the calls that reach them (open handles, page blocks, the request log).
#pragma once

#include <string>
#include <vector>

#include "WinApi.h"

namespace ovix::platform {

enum class OsFamily { NT, Win9x };

// One DeviceIoControl call as the device saw it.
struct DeviceRequest {
  std::string Path;  // the path the handle was opened with
  DWORD ControlCode = 0;
  BYTE Features = 0;
  BYTE SectorCount = 0;
  BYTE SectorNumber = 0;
  BYTE CylLow = 0;
  BYTE CylHigh = 0;
  BYTE DriveHead = 0;
  BYTE Command = 0;
  BYTE DriveNumber = 0;
  DWORD BufferSize = 0;  // cBufferSize of the request record
  DWORD InLength = 0;
  DWORD OutLength = 0;
  bool Succeeded = false;
  DWORD Error = 0;  // GetLastError after a failed call, 0 after a successful one
};

// The machine's drives (the default).
void UseSystemDrives();
// Drive N is the N-th *.json or *.skdump file of the folder in byte-wise name order. Throws
// std::runtime_error naming the file and the fault; the previous drive set then stays in use.
// Calling it again resets every simulated drive's state.
void UseSimulatedDrives(const std::string& directory);
void SetOsFamily(OsFamily family);
OsFamily GetOsFamily();

// The operating system's name of drive N ("/dev/sda" on Linux), so that people can tell which disk
// a number stands for; empty for simulated drives and numbers that name no drive.
std::string DeviceName(int drive);

int OpenDeviceCount();
int AllocatedBlockCount();
int OpenAttempts();
std::vector<DeviceRequest> RequestLog();
void ClearRequestLog();

// Fault injection: the next `allocations` VirtualAlloc calls succeed, every later one fails.
// A negative count (the default) never fails.
void FailVirtualAllocAfter(int allocations);

}  // namespace ovix::platform

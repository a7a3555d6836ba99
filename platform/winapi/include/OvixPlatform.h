// The platform contract: which drives the device paths reach, and what hosts and tests may observe
// of the calls that reach them (open handles, page blocks, the request log).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "WinApi.h"

namespace ovix::drives {
class DriveSet;
}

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
// A drive set the host made itself (see DriveSet.h), so that the component reads the drives the
// host reads.
void UseDriveSet(std::shared_ptr<drives::DriveSet> set);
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

// NVMe controllers of the current drive set. They are reached beside the ATA drives, not through
// device paths, and are numbered on their own: controller N (in controller order) is "nvmeN".
struct NvmeControllerEntry {
  std::string OsName;  // the controller's device ("/dev/nvme0", "\\.\PhysicalDrive1"); empty for a simulated controller
  std::string Model;   // model, serial and firmware as discovery finds them, without a command
  std::string Serial;
  std::string Firmware;
};
std::vector<NvmeControllerEntry> NvmeControllers();

enum class NvmePage {
  HealthLog,           // SMART / Health Information log, 512 bytes
  IdentifyController,  // Identify Controller, 4096 bytes
};

struct NvmePageRead {
  DWORD Error = ERROR_SUCCESS;  // ERROR_ACCESS_DENIED without the right to send admin commands
  std::uint16_t Status = 0;     // the controller's status, when it failed the command (ERROR_IO_DEVICE)
  std::vector<std::uint8_t> Data;
};

struct NvmeRead {
  DWORD OpenError = ERROR_SUCCESS;   // the open failed: no page was asked for
  std::vector<NvmePageRead> Pages;   // one per page asked for, in order
};

// Opens controller `controller` once, sends one admin command per page, closes it.
NvmeRead ReadNvmePages(std::size_t controller, std::span<const NvmePage> pages);
// The same on a drive set of the caller's own (see DriveSet.h) instead of the current one.
NvmeRead ReadNvmePages(drives::DriveSet& set, std::size_t controller, std::span<const NvmePage> pages);

// Every NVMe admin command since the last clear, oldest first (the most recent 4,096).
struct NvmeRequest {
  std::size_t Controller = 0;
  NvmePage Page = NvmePage::HealthLog;
  bool Succeeded = false;
  DWORD Error = 0;
};
std::vector<NvmeRequest> NvmeRequestLog();
void ClearNvmeRequestLog();

// Fault injection: the next `allocations` VirtualAlloc calls succeed, every later one fails.
// A negative count (the default) never fails.
void FailVirtualAllocAfter(int allocations);

}  // namespace ovix::platform

// The NVMe reader beside the OvixSmart component: finds the NVMe controllers of the platform's
// drive set and reads their health log and identification with two admin commands. NVMe drives
// are numbered on their own ("nvme0", "nvme1", ... in controller order); ATA drive numbers are
// the component's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OvixPlatform.h"

namespace ovix::nvme {

// A 128-bit counter of the health log, kept whole.
struct Counter128 {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
  bool operator==(const Counter128&) const = default;
  bool FitsIn64() const { return High == 0; }
  // The value, or the largest 64-bit number when it does not fit.
  std::uint64_t Saturated() const { return High == 0 ? Low : ~std::uint64_t{0}; }
  std::string Decimal() const;
};

constexpr int kKelvinAtZeroCelsius = 273;
constexpr std::size_t kTemperatureSensors = 8;

// The SMART / Health Information log, decoded.
struct NvmeHealthInfo {
  std::uint8_t CriticalWarning = 0;
  std::uint16_t TemperatureKelvin = 0;  // composite temperature
  std::uint8_t AvailableSpare = 0;      // percent
  std::uint8_t AvailableSpareThreshold = 0;
  std::uint8_t PercentageUsed = 0;
  Counter128 DataUnitsRead;  // units of 512,000 bytes
  Counter128 DataUnitsWritten;
  Counter128 HostReads;
  Counter128 HostWrites;
  Counter128 ControllerBusyMinutes;
  Counter128 PowerCycles;
  Counter128 PowerOnHours;
  Counter128 UnsafeShutdowns;
  Counter128 MediaErrors;
  Counter128 ErrorLogEntries;
  std::uint32_t WarningTemperatureMinutes = 0;
  std::uint32_t CriticalTemperatureMinutes = 0;
  std::array<std::uint16_t, kTemperatureSensors> SensorsKelvin{};  // 0: no such sensor
};

// What Identify Controller says of the logs and the self-test.
struct NvmeCapabilities {
  bool DeviceSelfTest = false;        // OACS bit 4
  std::uint32_t ErrorLogEntries = 1;  // ELPE + 1
};

// What a health read takes from Identify Controller.
struct NvmeIdentity {
  std::string Model;  // trailing blanks removed
  std::string Serial;
  std::string Firmware;
  std::uint16_t WarningTemperatureKelvin = 0;  // WCTEMP; 0: not reported
  std::uint16_t CriticalTemperatureKelvin = 0;  // CCTEMP; 0: not reported
  NvmeCapabilities Capabilities;
};

using HealthLogBytes = std::array<std::uint8_t, 512>;
using IdentifyBytes = std::array<std::uint8_t, 4096>;

NvmeHealthInfo DecodeHealthLog(const HealthLogBytes& page);
NvmeIdentity DecodeIdentifyController(const IdentifyBytes& page);
NvmeCapabilities DecodeCapabilities(const IdentifyBytes& page);

// "nvme0" for controller 0; and back (nothing for any other text).
std::string NvmeDriveName(std::size_t index);
std::optional<std::size_t> ParseNvmeDriveName(std::string_view name);

struct NvmeDrive {
  std::size_t Index = 0;
  std::string Name;    // "nvme0"
  std::string OsName;  // the controller's device ("/dev/nvme0"), empty for a simulated controller
  std::string Model;
  std::string Serial;
  std::string Firmware;
};

// The controllers of the platform's current drive set; sends no command.
std::vector<NvmeDrive> DiscoverNvmeDrives();

// One health read: Identify Controller, then the health log.
struct NvmeDriveRead {
  std::optional<NvmeIdentity> Identity;
  std::optional<NvmeHealthInfo> Health;
  DWORD Error = ERROR_SUCCESS;  // of the step that failed
  std::string FailedStep;       // "open", "identify" or "health log"; empty when all went well
  std::uint16_t Status = 0;     // the controller's status, when it failed the command
  bool Readable() const { return Identity.has_value() && Health.has_value(); }
};

NvmeDriveRead ReadNvmeDrive(std::size_t index);

// The same on a drive set of the caller's own (see DriveSet.h): its controllers, and a read of one.
std::vector<NvmeDrive> DiscoverNvmeDrives(drives::DriveSet& set);
NvmeDriveRead ReadNvmeDrive(drives::DriveSet& set, std::size_t index);

}  // namespace ovix::nvme

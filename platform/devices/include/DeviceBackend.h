// The seam between the OS-call layer and the drive backends: a backend opens a drive by number,
// carries out typed ATA commands on it and closes it. It never sees device paths or request records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovix::platform {

constexpr std::size_t kAtaSectorSize = 512;
using AtaSector = std::array<std::uint8_t, kAtaSectorSize>;

// What a command's registers ask for, as far as the channel sends it.
enum class AtaRequest : std::uint8_t {
  Identify,
  SmartEnable,
  SmartStatus,
  SmartReadData,
  SmartReadThresholds,
  SmartReadLog,
  SmartExecuteOffline,
  UnknownSmart,    // the SMART command with a sub-command not served: the drive aborts it
  UnknownCommand,  // any other ATA command: the drive aborts it
};

// The task-file registers a command is sent with (28-bit form).
struct AtaTaskFile {
  std::uint8_t features = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  std::uint8_t device = 0;
  std::uint8_t command = 0;
  bool operator==(const AtaTaskFile&) const = default;
};

struct AtaCommand {
  AtaRequest request = AtaRequest::UnknownCommand;
  AtaTaskFile registers;
};

// The task-file registers after a command (low bytes only).
struct AtaRegisters {
  std::uint8_t error = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  std::uint8_t device = 0;
  std::uint8_t status = 0;
  bool operator==(const AtaRegisters&) const = default;
};

// Why an open or a command failed; the OS-call layer turns it into its own error code.
enum class DeviceError : std::uint8_t {
  None,
  NotFound,          // no drive with that number
  AccessDenied,      // the caller lacks the rights to reach the drive
  NotReady,          // the drive is there but does not answer
  InvalidFunction,   // the backend cannot send this command to this drive
  NotSupported,      // the drive's driver does not take SMART requests
  InvalidParameter,  // the command's registers are not acceptable
  DriveAborted,      // the drive refused the command; AtaReply::registers.error says how
  IoDevice,          // the command was lost on the way to or from the drive
  NotEnoughMemory,
  GeneralFailure,
};

constexpr std::uint8_t kAtaErrorAbort = 0x04;  // ABRT in the error register

struct AtaReply {
  DeviceError error = DeviceError::None;
  AtaRegisters registers;             // what the drive answered, when the command returns registers or fails in the drive
  std::optional<AtaSector> sector;    // the data of a sector read
};

// NVMe controllers are reached beside the ATA drives, with numbers of their own (controller N is
// "nvmeN" to users), and take the two admin commands a health read needs.
enum class NvmeAdminRequest : std::uint8_t {
  HealthLog,           // Get Log Page, SMART / Health Information (log 02h), controller-wide
  IdentifyController,  // Identify, CNS 01h
};

// What discovery knows of a controller without sending it a command.
struct NvmeControllerInfo {
  std::string osName;  // the controller's device ("/dev/nvme0", "\\.\PhysicalDrive1"); empty for a simulated one
  std::string model;
  std::string serial;
  std::string firmware;
};

struct NvmeReply {
  DeviceError error = DeviceError::None;
  std::uint16_t status = 0;         // the controller's status field, when it failed the command
  std::vector<std::uint8_t> data;   // the whole page: 512 bytes for the log, 4096 for Identify
};

struct DeviceOpenResult {
  DeviceError error = DeviceError::None;
  std::uint64_t device = 0;  // valid when error is None
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Opens drive `drive` (the N of "\\.\PhysicalDriveN").
  virtual DeviceOpenResult Open(std::size_t drive) = 0;
  // Carries out one command; may be called from several threads on different devices.
  virtual AtaReply Execute(std::uint64_t device, const AtaCommand& command) = 0;
  virtual void Close(std::uint64_t device) = 0;
  // The name the operating system gives drive `drive` ("/dev/sda"), for people to tell disks apart;
  // empty where there is none (simulated drives) or no such drive.
  virtual std::string DeviceName(std::size_t /*drive*/) { return {}; }

  // NVMe controllers, in controller order. A backend without any keeps these defaults.
  virtual std::vector<NvmeControllerInfo> ListNvmeControllers() { return {}; }
  // Opens controller `controller` (an index into ListNvmeControllers); closed with Close.
  virtual DeviceOpenResult OpenNvme(std::size_t /*controller*/) { return {DeviceError::NotFound, 0}; }
  virtual NvmeReply ExecuteNvme(std::uint64_t /*device*/, NvmeAdminRequest /*request*/) {
    return NvmeReply{DeviceError::InvalidFunction, 0, {}};
  }
};

// The machine's drives: the backend the build's platform provides.
std::unique_ptr<DeviceBackend> MakeSystemDriveBackend();

// The drives described by the *.json and *.skdump files of a folder, each in its initial state.
// Throws std::runtime_error naming the file and the problem.
std::unique_ptr<DeviceBackend> MakeSimulatedDriveBackend(const std::string& directory);

}  // namespace ovix::platform

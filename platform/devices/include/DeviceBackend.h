// The seam between the OS-call layer and the drive backends: a backend opens a drive by number,
// carries out typed ATA commands on it and closes it. It never sees device paths or request records.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovix::platform {

constexpr std::size_t kAtaSectorSize = 512;
using AtaSector = std::array<std::uint8_t, kAtaSectorSize>;

// The task-file registers a command is sent with (28-bit form; for a 48-bit command, the low bytes).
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

// The high bytes of a 48-bit command's registers.
struct AtaHighBytes {
  std::uint8_t features = 0;
  std::uint8_t count = 0;
  std::uint8_t lbaLow = 0;
  std::uint8_t lbaMid = 0;
  std::uint8_t lbaHigh = 0;
  bool operator==(const AtaHighBytes&) const = default;
};

// How a command moves its data: not at all, by PIO or by DMA, from the drive (in) or to it (out).
enum class AtaProtocol : std::uint8_t {
  NonData,
  PioDataIn,
  PioDataOut,
  DmaDataIn,
  DmaDataOut,
};
constexpr bool MovesDataIn(AtaProtocol p) { return p == AtaProtocol::PioDataIn || p == AtaProtocol::DmaDataIn; }
constexpr bool MovesDataOut(AtaProtocol p) { return p == AtaProtocol::PioDataOut || p == AtaProtocol::DmaDataOut; }
constexpr bool UsesDma(AtaProtocol p) { return p == AtaProtocol::DmaDataIn || p == AtaProtocol::DmaDataOut; }

// One ATA command as every backend takes it: what goes into the registers (28-bit, or 48-bit with
// the high bytes and a 16-bit count), how data flows and how much of it, the data that goes out,
// and whether the registers come back. Backends translate it field by field and know no command
// by name (AtaCommands.h names them).
struct AtaCommand {
  AtaTaskFile registers;
  bool extended = false;  // a 48-bit command: `high` holds the registers' high bytes
  AtaHighBytes high;
  AtaProtocol protocol = AtaProtocol::NonData;
  std::uint16_t sectors = 0;       // 512-byte sectors moved either way; 0 for a non-data command
  std::vector<std::uint8_t> data;  // what a data-out command writes: `sectors` sectors
  // The drive answers in its registers (RETURN STATUS, CHECK POWER MODE): the low bytes come back,
  // and for a 48-bit command the high bytes too.
  bool wantsRegisters = false;
  bool operator==(const AtaCommand&) const = default;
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
  AtaRegisters registers;  // what the drive answered, when the command returns registers or fails in the drive
  std::vector<std::uint8_t> data;  // every sector a data-in command read, in order (sectors x 512 bytes)
  AtaHighBytes high;               // the high bytes of a 48-bit command's registers, when they came back
  std::string refusal;             // why the command was not sent, when the drive set refused it

  // Sector `index` of the data, when the reply holds it.
  std::optional<AtaSector> Sector(std::size_t index = 0) const {
    if (data.size() < (index + 1) * kAtaSectorSize) return std::nullopt;
    AtaSector sector;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(index * kAtaSectorSize), kAtaSectorSize, sector.begin());
    return sector;
  }
  void SetSector(const AtaSector& sector) { data.assign(sector.begin(), sector.end()); }
};

// Which answers in the registers come back from a device (a USB bridge's tunnel may return none,
// or only the SMART status it reads back as data).
enum class RegisterReturn : std::uint8_t { All, SmartStatusOnly, None };

// What a backend can carry to an open device; the drive set sends only commands that fit.
struct AtaCarriage {
  bool anyCommand = true;    // false: IDENTIFY DEVICE and the SMART command only
  bool extended = true;      // 48-bit commands
  bool multiSector = true;   // more than one sector in one command
  bool dataOut = true;       // commands that write data to the drive
  bool dma = true;           // DMA protocols
  RegisterReturn registers = RegisterReturn::All;
  bool operator==(const AtaCarriage&) const = default;
};
constexpr AtaCarriage kCarriesEverything{};
constexpr AtaCarriage kCarries28BitOnly{true, false, true, true, true};
constexpr AtaCarriage kCarriesSmartControlsOnly{false, false, false, false, false};

// NVMe controllers are reached beside the ATA drives, with numbers of their own (controller N is
// "nvmeN" to users), and take the admin commands below; NvmeAdminCommands.h says how each is built.
enum class NvmeAdminKind : std::uint8_t {
  HealthLog,             // Get Log Page, SMART / Health Information (log 02h), controller-wide
  IdentifyController,    // Identify, CNS 01h
  ErrorLog,              // Get Log Page, error information (log 01h)
  SelfTestLog,           // Get Log Page, device self-test (log 06h)
  TemperatureThreshold,  // Get Features, temperature threshold (feature 04h): the value comes back in dword 0
  DeviceSelfTest,        // Device Self-test: starts or aborts a test, moves no data
};

struct NvmeAdminRequest {
  NvmeAdminKind kind = NvmeAdminKind::HealthLog;
  std::uint32_t offset = 0;    // Get Log Page: the first byte of the log to read
  std::uint32_t length = 0;    // Get Log Page: bytes to read; 0 = the page's own size
  std::uint32_t argument = 0;  // Get Features: the threshold select (cdw11); Device Self-test: the test code
  bool operator==(const NvmeAdminRequest&) const = default;

  static const NvmeAdminRequest HealthLog;
  static const NvmeAdminRequest IdentifyController;
};
inline constexpr NvmeAdminRequest NvmeAdminRequest::HealthLog{NvmeAdminKind::HealthLog};
inline constexpr NvmeAdminRequest NvmeAdminRequest::IdentifyController{NvmeAdminKind::IdentifyController};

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
  std::vector<std::uint8_t> data;   // the bytes the command read: the whole page, or the part asked for
  std::uint32_t result = 0;         // the completion's dword 0 (Get Features answers in it)
};

// An ATA drive as a listing finds it, before any command: its stable id (the operating system's
// device, "/dev/sdb" or "\\.\PhysicalDrive1", or a simulated drive's file name), and its
// identity where the system already holds it.
struct AtaDriveEntry {
  std::string id;
  std::string osDevice;  // empty for a simulated drive
  bool identityKnown = false;
  std::string model;
  std::string serial;
  std::string firmware;
};

// A disk reached through a USB bridge: the bridge's ids as the system reports them.
struct UsbBridgeIds {
  std::uint16_t vendor = 0;
  std::uint16_t product = 0;
  std::optional<std::uint16_t> bcdDevice;  // the bridge's release; not every system reports it
  bool operator==(const UsbBridgeIds&) const = default;
};

// How a listed drive is reached, from the system's listing alone.
struct DriveTransport {
  bool usb = false;                  // the disk sits behind a USB bridge
  std::optional<UsbBridgeIds> ids;   // its ids; absent when they could not be read
  std::string idsProblem;            // why they could not ("idVendor is not four hex digits")
  std::string type;                  // the bridge type commands go out with ("sat", "sat,12", "none")
  std::string typeOrigin;            // where the type came from ("drive database", "probe", ...)
};

// How a backend learns which type each USB bridge takes: asked when a USB disk is first opened,
// with the answer of a probe told back so that it can be remembered.
struct BridgeTypeDecision {
  std::string type;    // a type string ("sat", "jmicron,x,1", "none"); empty: probe the bridge
  std::string origin;  // where it came from, for people ("--device-type", "drive database")
};
struct BridgeTypePolicy {
  std::function<BridgeTypeDecision(const UsbBridgeIds& ids)> decide;
  std::function<void(const UsbBridgeIds& ids, const std::string& type)> probed;
};

struct DeviceOpenResult {
  DeviceError error = DeviceError::None;
  std::uint64_t device = 0;  // valid when error is None
};

class DeviceBackend {
 public:
  virtual ~DeviceBackend() = default;
  // Opens drive `drive` (the N of "\\.\PhysicalDriveN"): the N-th entry of the listing as it is now.
  virtual DeviceOpenResult Open(std::size_t drive) = 0;
  // The ATA drives in drive-number order, without sending a command.
  virtual std::vector<AtaDriveEntry> ListAtaDrives() = 0;
  // Opens the drive with this id; NotFound when no listed drive has it (any more).
  virtual DeviceOpenResult OpenAta(const std::string& id) = 0;
  // Carries out one command; may be called from several threads on different devices.
  virtual AtaReply Execute(std::uint64_t device, const AtaCommand& command) = 0;
  // What the backend carries to an open device. A backend that says nothing carries everything.
  virtual AtaCarriage Carriage(std::uint64_t /*device*/) { return kCarriesEverything; }
  virtual void Close(std::uint64_t device) = 0;
  // True when the system has put the drive with this id to rest itself (Linux runtime power
  // management: opening it or sending it a command would wake it). Asks nothing of the drive.
  virtual bool RuntimeSuspended(const std::string& /*id*/) { return false; }
  // How the drive with this id is reached; a backend without USB disks keeps this default.
  virtual DriveTransport Transport(const std::string& /*id*/) { return {}; }
  // Sets how USB bridges' types are chosen; a backend without USB disks ignores it.
  virtual void SetBridgeTypePolicy(BridgeTypePolicy /*policy*/) {}
  // Lets OpenAta open a device path the user named outside the listing (a disk discovery passes
  // over, /dev/sg2); the reason it cannot when it is no disk device. Empty: accepted.
  virtual std::string AdoptDevice(const std::string& path) { return path + " is not a device this system opens"; }
  // The name the operating system gives drive `drive` ("/dev/sda"), for people to tell disks apart;
  // empty where there is none (simulated drives) or no such drive.
  std::string DeviceName(std::size_t drive) {
    const std::vector<AtaDriveEntry> drives = ListAtaDrives();
    return drive < drives.size() ? drives[drive].osDevice : std::string();
  }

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

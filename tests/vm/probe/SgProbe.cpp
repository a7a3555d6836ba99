// sgprobe: runs inside the test VM. Checks the SG_IO backend on the VM's emulated disks (numbering,
// identification, status, an ATA abort, refused requests) and prints the sense data that the
// kernel returns for each kind of request, as the unit tests' sense fixtures are made from it.
// "sgprobe --as-nobody PROGRAM ARGS..." runs a program without root and its capabilities.
// "sgprobe --mark DEVICE" sends IDENTIFY PACKET DEVICE (A1h), which an ATA disk refuses: a mark in
// QEMU's command trace. "sgprobe --standby DEVICE" sends STANDBY IMMEDIATE (E0h) and prints what
// CHECK POWER MODE answers before and after it.
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtaCommands.h"
#include "DriveSet.h"
#include "SgAtaCommand.h"
#include "SgDriveBackend.h"
#include "SysfsDiskList.h"

namespace ovix::platform {
namespace {

int failures = 0;

void Check(const std::string& name, bool passed, const std::string& detail = {}) {
  std::printf("CHECK %s %s %s\n", name.c_str(), passed ? "ok" : "FAIL", detail.c_str());
  if (!passed) ++failures;
}

std::string Hex(const std::uint8_t* bytes, std::size_t length) {
  std::string text;
  char digits[3];
  for (std::size_t i = 0; i < length; ++i) {
    std::snprintf(digits, sizeof digits, "%02x", bytes[i]);
    text += digits;
  }
  return text.empty() ? "-" : text;
}

constexpr std::uint8_t kDisableOperations = 0xD9;

AtaTaskFile SmartRegisters(std::uint8_t features) {
  return AtaTaskFile{features, 0, 0, kSmartSignatureMid, kSmartSignatureHigh, 0xA0, kAtaSmart};
}

// A named command with the registers given (which may be ones the drive will refuse).
AtaCommand Named(AtaRequest request, const AtaTaskFile& registers) { return *DescriptorFor(request, registers); }

// SMART DISABLE OPERATIONS, which no drive set sends: built by hand, sent behind the backend's back.
AtaCommand DisableOperations() {
  AtaCommand command;
  command.registers = SmartRegisters(kDisableOperations);
  return command;
}

// A non-data command no drive set sends, built by hand.
AtaCommand RawNonData(std::uint8_t opcode) {
  AtaCommand command;
  command.registers = AtaTaskFile{0, 0, 0, 0, 0, 0xA0, opcode};
  return command;
}

constexpr std::uint8_t kIdentifyPacketDevice = 0xA1;
constexpr std::uint8_t kStandbyImmediate = 0xE0;

std::string ErrorText(DeviceError error) { return "error=" + std::to_string(static_cast<int>(error)); }

// One raw ATA PASS-THROUGH (16), its outcome printed as a SENSE line.
void Capture(int fd, const std::string& disk, const std::string& name, const AtaCommand& ata,
             bool forceCheckCondition) {
  std::optional<PassThroughCommand> command = BuildPassThroughCommand(ata);
  if (!command) return;
  if (forceCheckCondition) command->cdb[2] |= 0x20;
  std::uint8_t data[512] = {};
  std::uint8_t sense[64] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmd_len = 16;
  io.cmdp = command->cdb.data();
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.timeout = kSgRequestTimeoutMs;
  io.dxfer_direction = command->dataInLength ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
  io.dxfer_len = command->dataInLength;
  io.dxferp = command->dataInLength ? data : nullptr;
  const int result = ::ioctl(fd, SG_IO, &io);
  std::printf("SENSE %s %s errno=%d status=%02x host=%04x driver=%04x resid=%d sense=%s\n", disk.c_str(),
              name.c_str(), result == 0 ? 0 : errno, io.status, io.host_status, io.driver_status, io.resid,
              Hex(sense, io.sb_len_wr).c_str());
}

std::string IdentifyText(const AtaSector& sector, std::size_t offset, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; i += 2) {
    text += static_cast<char>(sector[offset + i + 1]);
    text += static_cast<char>(sector[offset + i]);
  }
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

void CheckDrive(DeviceBackend& backend, std::size_t number, const std::string& disk) {
  const DeviceOpenResult opened = backend.Open(number);
  Check("open-" + disk, opened.error == DeviceError::None, ErrorText(opened.error));
  if (opened.error != DeviceError::None) return;
  const AtaTaskFile identify{0, 1, 1, 0, 0, static_cast<std::uint8_t>(number % 2 ? 0xB0 : 0xA0), kAtaIdentifyDevice};
  const AtaReply sector = backend.Execute(opened.device, Named(AtaRequest::Identify, identify));
  const std::optional<AtaSector> identifySector = sector.Sector();
  Check("identify-" + disk, sector.error == DeviceError::None && identifySector.has_value(), ErrorText(sector.error));
  if (identifySector) {
    std::printf("DRIVE %zu %s model=%s serial=%s firmware=%s\n", number, disk.c_str(),
                IdentifyText(*identifySector, 54, 40).c_str(), IdentifyText(*identifySector, 20, 20).c_str(),
                IdentifyText(*identifySector, 46, 8).c_str());
  }
  const AtaReply status = backend.Execute(opened.device, SmartStatusCommand());
  Check("status-" + disk,
        status.error == DeviceError::None && status.registers.lbaMid == kSmartSignatureMid &&
            status.registers.lbaHigh == kSmartSignatureHigh,
        ErrorText(status.error) + " mid=" + std::to_string(status.registers.lbaMid) +
            " high=" + std::to_string(status.registers.lbaHigh));
  backend.Close(opened.device);
}

// Switches SMART off behind the backend's back, so that the drive aborts what the backend sends.
void CheckAbort(DeviceBackend& backend, int fd, const std::string& format) {
  Capture(fd, "drive0", "disable", DisableOperations(), false);
  const DeviceOpenResult opened = backend.Open(0);
  const AtaReply refused = backend.Execute(opened.device, SmartReadDataCommand());
  Check("abort-read-data-" + format, refused.error == DeviceError::DriveAborted && refused.registers.error == 0x04,
        ErrorText(refused.error) + " register=" + std::to_string(refused.registers.error));
  const AtaReply status = backend.Execute(opened.device, SmartStatusCommand());
  Check("abort-status-" + format, status.error == DeviceError::DriveAborted || status.error == DeviceError::IoDevice,
        ErrorText(status.error));
  const AtaReply enable = backend.Execute(opened.device, SmartEnableCommand());
  Check("enable-" + format, enable.error == DeviceError::None, ErrorText(enable.error));
  const AtaReply data = backend.Execute(opened.device, SmartReadDataCommand());
  Check("read-data-after-enable-" + format, data.error == DeviceError::None && data.Sector().has_value(),
        ErrorText(data.error));
  backend.Close(opened.device);
  // The drive set in front of the backend sends no command it does not name.
  drives::DriveSet set(std::shared_ptr<DeviceBackend>(&backend, [](DeviceBackend*) {}));
  const DeviceOpenResult gated = set.OpenNumber(0);
  const AtaReply other = set.Execute(gated.device, DisableOperations());
  Check("refuses-other-sub-command-" + format, other.error == DeviceError::InvalidFunction, ErrorText(other.error));
  const AtaReply stillOn = set.Execute(gated.device, SmartReadDataCommand());
  Check("still-enabled-" + format, stillOn.error == DeviceError::None, ErrorText(stillOn.error));
  set.Close(gated.device);
}

// Raw SCSI command with an optional data phase; returns the SCSI status (or -1).
int ScsiCommand(int fd, std::vector<std::uint8_t> cdb, std::uint8_t* data, unsigned length, int direction) {
  std::uint8_t sense[64] = {};
  sg_io_hdr_t io{};
  io.interface_id = 'S';
  io.cmd_len = static_cast<unsigned char>(cdb.size());
  io.cmdp = cdb.data();
  io.mx_sb_len = sizeof sense;
  io.sbp = sense;
  io.timeout = kSgRequestTimeoutMs;
  io.dxfer_direction = direction;
  io.dxfer_len = length;
  io.dxferp = data;
  if (::ioctl(fd, SG_IO, &io) != 0) return -1;
  return io.status;
}

// Turns on D_SENSE in the control mode page, so that the translation reports errors in
// descriptor format too (as a system configured that way would see them).
bool UseDescriptorSense(int fd) {
  constexpr std::uint8_t kModeSense10 = 0x5A, kModeSelect10 = 0x55, kControlPage = 0x0A, kDSense = 0x04;
  constexpr unsigned kHeader = 8;
  std::uint8_t buffer[64] = {};
  if (ScsiCommand(fd, {kModeSense10, 0x08, kControlPage, 0, 0, 0, 0, 0, sizeof buffer, 0}, buffer, sizeof buffer,
                  SG_DXFER_FROM_DEV) != 0) {
    return false;
  }
  const unsigned blockDescriptors = (buffer[6] << 8) | buffer[7];
  std::uint8_t* page = buffer + kHeader + blockDescriptors;
  const unsigned pageLength = 2u + page[1];
  std::vector<std::uint8_t> parameters(kHeader, 0);
  parameters.insert(parameters.end(), page, page + pageLength);
  parameters[kHeader] &= 0x7F;  // PS is reserved in MODE SELECT
  parameters[kHeader + 2] |= kDSense;
  return ScsiCommand(fd, {kModeSelect10, 0x10, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(parameters.size()), 0},
                     parameters.data(), static_cast<unsigned>(parameters.size()), SG_DXFER_TO_DEV) == 0;
}

void CaptureSense(const std::string& disk, const std::string& prefix = "") {
  const int fd = ::open(("/dev/" + disk).c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return;
  AtaTaskFile badKey = SmartRegisters(kSmartReturnStatus);
  badKey.lbaMid = badKey.lbaHigh = 0;
  const AtaTaskFile identify{0, 1, 1, 0, 0, 0xA0, kAtaIdentifyDevice};
  Capture(fd, disk, prefix + "status", SmartStatusCommand(), false);
  Capture(fd, disk, prefix + "identify", Named(AtaRequest::Identify, identify), false);
  Capture(fd, disk, prefix + "read-data-ck-cond", SmartReadDataCommand(), true);
  Capture(fd, disk, prefix + "status-bad-key", Named(AtaRequest::SmartStatus, badKey), false);
  badKey.features = kSmartEnableOperations;
  Capture(fd, disk, prefix + "enable-bad-key", Named(AtaRequest::SmartEnable, badKey), false);
  badKey.features = kSmartReadData;
  Capture(fd, disk, prefix + "read-data-bad-key", Named(AtaRequest::SmartReadData, badKey), false);
  ::close(fd);
}

constexpr uid_t kNobody = 65534;

bool DropToNobody() { return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

// Runs `test` in a child without root; true when it returned true there.
template <typename Test>
bool AsNobody(Test test) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(DropToNobody() && test() ? 0 : 1);
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Without CAP_SYS_RAWIO: a disk that cannot be opened, and one that can but refuses ATA pass-through.
void CheckUnprivileged(const std::string& disk, const SgDriveSettings& settings) {
  const std::string path = "/dev/" + disk;
  Check("unprivileged-open-denied", AsNobody([&] {
          return MakeSgDriveBackend(settings)->Open(0).error == DeviceError::AccessDenied;
        }));
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || ::chmod(path.c_str(), info.st_mode | S_IROTH) != 0) return;
  Check("unprivileged-request-denied", AsNobody([&] {
          const auto backend = MakeSgDriveBackend(settings);
          const DeviceOpenResult opened = backend->Open(0);
          const AtaReply status =
              backend->Execute(opened.device, SmartStatusCommand());
          return opened.error == DeviceError::None && status.error == DeviceError::AccessDenied;
        }));
  ::chmod(path.c_str(), info.st_mode);
}

int Run() {
  const std::vector<std::string> disks = ListAtaDisks("/sys");
  std::string names;
  for (const std::string& disk : disks) names += disk + " ";
  std::printf("DISKS %zu %s\n", disks.size(), names.c_str());

  SgDriveSettings settings;
  settings.sgIo = [](int fd, sg_io_hdr_t& io) { return ::ioctl(fd, SG_IO, &io) == 0 ? 0 : errno; };
  const auto backend = MakeSgDriveBackend(settings);
  for (std::size_t n = 0; n < disks.size(); ++n) CheckDrive(*backend, n, disks[n]);
  const DeviceOpenResult beyond = backend->Open(disks.size());
  Check("no-drive-beyond", beyond.error == DeviceError::NotFound, ErrorText(beyond.error));

  if (!disks.empty()) CheckUnprivileged(disks[0], settings);
  for (const std::string& disk : disks) CaptureSense(disk);
  if (!disks.empty()) {
    const int fd = ::open(("/dev/" + disks[0]).c_str(), O_RDONLY | O_NONBLOCK);
    CheckAbort(*backend, fd, "fixed");
    // The same with errors in descriptor format, which carries the error register.
    for (const std::string& disk : disks) {
      const int diskFd = ::open(("/dev/" + disk).c_str(), O_RDONLY | O_NONBLOCK);
      Check("descriptor-sense-" + disk, UseDescriptorSense(diskFd));
      ::close(diskFd);
      CaptureSense(disk, "dsense-");
    }
    CheckAbort(*backend, fd, "descriptor");
    ::close(fd);
  }
  std::printf("PROBE-END failures=%d\n", failures);
  return failures == 0 ? 0 : 1;
}

// Opens a disk by its device for the raw commands; -1 when it cannot be opened.
int OpenDisk(const char* device) {
  const int fd = ::open(device, O_RDWR | O_NONBLOCK);
  if (fd < 0) std::printf("OPEN %s errno=%d\n", device, errno);
  return fd;
}

int Mark(const char* device) {
  const int fd = OpenDisk(device);
  if (fd < 0) return 1;
  Capture(fd, device, "mark", RawNonData(kIdentifyPacketDevice), false);
  ::close(fd);
  return 0;
}

// CHECK POWER MODE through the drive core (as ovixsmart sends it), then STANDBY IMMEDIATE behind
// its back, then CHECK POWER MODE again: "POWER <device> <when> error=N count=XX".
int Standby(const char* device) {
  SgDriveSettings settings;
  settings.sgIo = [](int fd, sg_io_hdr_t& io) { return ::ioctl(fd, SG_IO, &io) == 0 ? 0 : errno; };
  const auto set = std::make_shared<drives::DriveSet>(std::shared_ptr<DeviceBackend>(MakeSgDriveBackend(settings)));
  const auto check = [&](const char* when) {
    drives::OpenDrive drive(*set, device);
    const AtaReply reply = drive.IsOpen() ? drive.Execute(CheckPowerModeCommand()) : AtaReply{drive.Error(), {}, {}, {}, {}};
    std::printf("POWER %s %s %s count=%02x\n", device, when, ErrorText(reply.error).c_str(), reply.registers.count);
  };
  check("before");
  const int fd = OpenDisk(device);
  if (fd < 0) return 1;
  Capture(fd, device, "standby-immediate", RawNonData(kStandbyImmediate), true);
  ::close(fd);
  check("after");
  return 0;
}

}  // namespace
}  // namespace ovix::platform

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--mark") return ovix::platform::Mark(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--standby") return ovix::platform::Standby(argv[2]);
  if (argc > 2 && std::string(argv[1]) == "--as-nobody") {
    if (!ovix::platform::DropToNobody()) return 126;
    ::execvp(argv[2], argv + 2);
    return 127;
  }
  return ovix::platform::Run();
}

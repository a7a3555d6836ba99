// Serves the SMART pass-through records on the machine's ATA disks through SG_IO.
#include "SgDriveBackend.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

#include "SgAtaCommand.h"
#include "SgCompletion.h"
#include "SmartRequest.h"
#include "SysfsDiskList.h"

namespace ovix::platform {
namespace {

constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";
constexpr std::string_view kSmartVsdPath = "\\\\.\\SMARTVSD";
constexpr std::size_t kSenseCapacity = 64;
constexpr int kNoDisk = -1;  // the SMARTVSD handle: each request opens the disk it names

// N of "\\.\PhysicalDriveN", written in plain decimal: no sign, no leading zero, no trailing text.
std::optional<std::size_t> PhysicalDriveNumber(std::string_view path) {
  if (!path.starts_with(kPhysicalDrivePrefix)) return std::nullopt;
  const std::string_view digits = path.substr(kPhysicalDrivePrefix.size());
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

struct OpenedDisk {
  int fd = kNoDisk;
  DWORD error = ERROR_SUCCESS;
};

// Closes a disk opened for one SMARTVSD request.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;

 private:
  int fd_;
};

class SgDriveBackend final : public DeviceBackend {
 public:
  explicit SgDriveBackend(SgDriveSettings settings) : settings_(std::move(settings)) {}

  ~SgDriveBackend() override {
    for (const auto& [id, fd] : handles_) {
      if (fd >= 0) ::close(fd);
    }
  }

  DeviceOpenResult Open(const std::string& path) override {
    std::lock_guard lock(mutex_);
    if (path == kSmartVsdPath) {
      if (settings_.osFamily() != OsFamily::Win9x) return {ERROR_FILE_NOT_FOUND, 0};
      return {ERROR_SUCCESS, AddHandle(kNoDisk)};
    }
    const std::optional<std::size_t> number = PhysicalDriveNumber(path);
    if (!number) return {ERROR_FILE_NOT_FOUND, 0};
    const OpenedDisk disk = OpenDisk(*number);
    if (disk.error != ERROR_SUCCESS) return {disk.error, 0};
    return {ERROR_SUCCESS, AddHandle(disk.fd)};
  }

  DWORD Control(std::uint64_t device, DWORD controlCode, const BYTE* in, DWORD inLength, BYTE* out,
                DWORD outLength, DWORD& bytesReturned) override {
    std::lock_guard lock(mutex_);
    bytesReturned = 0;
    const auto handle = handles_.find(device);
    if (handle == handles_.end()) return ERROR_INVALID_HANDLE;
    if (out == nullptr) return ERROR_INVALID_PARAMETER;

    SmartRequest request;
    if (const DWORD error = DecodeSmartRequest(controlCode, in, inLength, outLength, request); error != ERROR_SUCCESS) {
      return error;
    }
    const std::optional<PassThroughCommand> command = BuildPassThroughCommand(request.request, request.registers);
    if (!command) return ERROR_INVALID_FUNCTION;

    int fd = handle->second;
    std::optional<ScopedFd> requestDisk;
    if (fd == kNoDisk) {
      // Through SMARTVSD the device exists; a drive number without a disk is a bad request.
      const OpenedDisk disk = OpenDisk(request.driveNumber);
      if (disk.error == ERROR_FILE_NOT_FOUND) return ERROR_INVALID_PARAMETER;
      if (disk.error != ERROR_SUCCESS) return disk.error;
      fd = disk.fd;
      requestDisk.emplace(fd);
    }
    return Send(fd, *command, out, bytesReturned);
  }

  void Close(std::uint64_t device) override {
    std::lock_guard lock(mutex_);
    const auto handle = handles_.find(device);
    if (handle == handles_.end()) return;
    if (handle->second >= 0) ::close(handle->second);
    handles_.erase(handle);
  }

 private:
  std::uint64_t AddHandle(int fd) {
    const std::uint64_t id = nextHandle_++;
    handles_.emplace(id, fd);
    return id;
  }

  // Read-only and non-blocking: a disk opened for writing spins up when it is closed, and SG_IO
  // needs no more than read access once CAP_SYS_RAWIO is held.
  OpenedDisk OpenDisk(std::size_t number) const {
    const std::vector<std::string> disks = ListAtaDisks(settings_.sysfsRoot);
    if (number >= disks.size()) return {kNoDisk, ERROR_FILE_NOT_FOUND};
    const std::string path = settings_.devRoot + "/" + disks[number];
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {kNoDisk, ErrorFromErrno(errno)};
    return {fd, ERROR_SUCCESS};
  }

  DWORD Send(int fd, const PassThroughCommand& command, BYTE* out, DWORD& bytesReturned) const {
    std::array<std::uint8_t, kAtaSectorSize> sector{};
    std::array<std::uint8_t, kSenseCapacity> sense{};
    std::array<std::uint8_t, kAtaPassThroughCdbLength> cdb = command.cdb;

    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.cmd_len = static_cast<unsigned char>(cdb.size());
    io.cmdp = cdb.data();
    io.mx_sb_len = static_cast<unsigned char>(sense.size());
    io.sbp = sense.data();
    io.timeout = kSgRequestTimeoutMs;
    if (command.dataInLength > 0) {
      io.dxfer_direction = SG_DXFER_FROM_DEV;
      io.dxfer_len = command.dataInLength;
      io.dxferp = sector.data();
    } else {
      io.dxfer_direction = SG_DXFER_NONE;
    }
    if (const int failure = settings_.sgIo(fd, io); failure != 0) return ErrorFromErrno(failure);

    const std::size_t senseLength = std::min<std::size_t>(io.sb_len_wr, sense.size());
    const AtaOutcome outcome = JudgeCompletion(
        {io.status, io.host_status, io.driver_status, std::span(sense.data(), senseLength)}, command.returnsRegisters);
    if (outcome.error != ERROR_SUCCESS) {
      if (outcome.ataError) bytesReturned = AnswerAtaError(out, outcome.errorRegister);
      return outcome.error;
    }
    if (command.dataInLength > 0) {
      // A short transfer leaves the rest of the sector zero.
      bytesReturned = AnswerSector(out, sector);
    } else if (command.returnsRegisters) {
      const AtaRegisters& r = *outcome.registers;
      const IDEREGS answer{r.error, r.count, r.lbaLow, r.lbaMid, r.lbaHigh, r.device, r.status, 0};
      bytesReturned = AnswerRegisters(out, answer);
    } else {
      bytesReturned = AnswerNoData(out);
    }
    return ERROR_SUCCESS;
  }

  static DWORD AnswerAtaError(BYTE* out, std::uint8_t errorRegister) {
    SENDCMDOUTPARAMS header{};
    header.DriverStatus.bDriverError = SMART_IDE_ERROR;
    header.DriverStatus.bIDEError = errorRegister;
    std::memcpy(out, &header, SENDCMDOUTPARAMS_HEADER_LENGTH);
    return SENDCMDOUTPARAMS_HEADER_LENGTH;
  }

  SgDriveSettings settings_;
  std::mutex mutex_;
  std::map<std::uint64_t, int> handles_;  // device id -> open disk, or kNoDisk for SMARTVSD
  std::uint64_t nextHandle_ = 1;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeSgDriveBackend(SgDriveSettings settings) {
  return std::make_unique<SgDriveBackend>(std::move(settings));
}

}  // namespace ovix::platform

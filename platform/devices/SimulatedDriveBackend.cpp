// The simulated drive set behind the device paths: "\\.\PhysicalDriveN" reaches drive N, and on the
// 9x family "\\.\SMARTVSD" reaches every drive by the request's drive number.
#include <charconv>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "DeviceBackend.h"
#include "DriveFolder.h"
#include "OvixPlatform.h"
#include "SimulatedDrive.h"

namespace ovix::platform {
namespace {

constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";
constexpr std::string_view kSmartVsdPath = "\\\\.\\SMARTVSD";
// The one device id of SMARTVSD; physical drives use their drive number.
constexpr std::uint64_t kSmartVsdDevice = ~std::uint64_t{0};

// N of "\\.\PhysicalDriveN", written in plain decimal: no sign, no leading zero, no trailing text.
std::optional<std::size_t> PhysicalDriveNumber(std::string_view path) {
  if (!path.starts_with(kPhysicalDrivePrefix)) return std::nullopt;
  const std::string_view digits = path.substr(kPhysicalDrivePrefix.size());
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0') || digits[0] < '0' || digits[0] > '9') {
    return std::nullopt;
  }
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

class SimulatedDriveBackend final : public DeviceBackend {
 public:
  explicit SimulatedDriveBackend(const std::vector<DriveImage>& images) : drives_(images.begin(), images.end()) {}

  DeviceOpenResult Open(const std::string& path) override {
    std::lock_guard lock(mutex_);
    if (path == kSmartVsdPath) {
      if (GetOsFamily() != OsFamily::Win9x) return {ERROR_FILE_NOT_FOUND, 0};
      return {ERROR_SUCCESS, kSmartVsdDevice};
    }
    const std::optional<std::size_t> number = PhysicalDriveNumber(path);
    if (!number || *number >= drives_.size()) return {ERROR_FILE_NOT_FOUND, 0};
    if (drives_[*number].OpenFails()) return {ERROR_NOT_READY, 0};
    return {ERROR_SUCCESS, *number};
  }

  DWORD Control(std::uint64_t device, DWORD controlCode, const BYTE* in, DWORD inLength, BYTE* out, DWORD outLength,
                DWORD& bytesReturned) override {
    std::lock_guard lock(mutex_);
    bytesReturned = 0;
    SmartRequest request;
    if (const DWORD error = DecodeSmartRequest(controlCode, in, inLength, outLength, request); error != ERROR_SUCCESS) {
      return error;
    }
    const std::size_t drive = device == kSmartVsdDevice ? request.driveNumber : device;
    if (drive >= drives_.size()) return ERROR_INVALID_PARAMETER;
    // Through SMARTVSD a drive that refuses to open cannot be reached at all.
    if (device == kSmartVsdDevice && drives_[drive].OpenFails()) return ERROR_NOT_READY;
    return drives_[drive].Serve(request, out, bytesReturned);
  }

  void Close(std::uint64_t) override {}

 private:
  std::mutex mutex_;
  std::vector<SimulatedDrive> drives_;
};

}  // namespace

std::unique_ptr<DeviceBackend> MakeSimulatedDriveBackend(const std::string& directory) {
  return std::make_unique<SimulatedDriveBackend>(LoadDriveFolder(directory));
}

}  // namespace ovix::platform

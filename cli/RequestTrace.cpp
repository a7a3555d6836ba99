// Formats the platform's request log for --trace.
#include "RequestTrace.h"

#include <cstdio>
#include <string_view>

#include "SmartIoctl.h"

namespace ovix::cli {

namespace {

struct ControlName {
  DWORD Code;
  std::string_view Name;
};

constexpr ControlName kControlNames[] = {
    {SMART_GET_VERSION, "SMART_GET_VERSION"},
    {SMART_SEND_DRIVE_COMMAND, "SMART_SEND_DRIVE_COMMAND"},
    {SMART_RCV_DRIVE_DATA, "SMART_RCV_DRIVE_DATA"},
};

std::string ControlText(DWORD code) {
  for (const ControlName& entry : kControlNames) {
    if (entry.Code == code) return std::string(entry.Name);
  }
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

constexpr std::string_view kPhysicalDrivePrefix = "\\\\.\\PhysicalDrive";

// "/dev/sda" (Linux) or the disk's own path (Windows) for "\\.\PhysicalDrive0" on the machine's
// drives; empty otherwise.
std::string OsDeviceOf(const std::string& path) {
  if (!path.starts_with(kPhysicalDrivePrefix)) return {};
  const std::string digits = path.substr(kPhysicalDrivePrefix.size());
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return {};
  return ovix::platform::DeviceName(std::stoi(digits));
}

// The admin command behind each page an NVMe read asks for.
std::string NvmeCommandText(ovix::platform::NvmePage page) {
  return page == ovix::platform::NvmePage::IdentifyController
             ? "Identify Controller (opcode 06h, cdw10 00000001, 4096 bytes)"
             : "Get Log Page SMART/Health (opcode 02h, nsid FFFFFFFF, cdw10 007F0002, 512 bytes)";
}

}  // namespace

std::string FormatNvmeRequest(const ovix::platform::NvmeRequest& request) {
  std::string line = "trace: nvme" + std::to_string(request.Controller) + " admin " + NvmeCommandText(request.Page);
  line += request.Succeeded ? " -> ok" : " -> failed (error " + std::to_string(request.Error) + ")";
  return line;
}

std::string FormatRequest(const ovix::platform::DeviceRequest& request) {
  char registers[128];
  std::snprintf(registers, sizeof registers,
                "features=%02X count=%02X number=%02X cyl_low=%02X cyl_high=%02X drive_head=%02X command=%02X",
                request.Features, request.SectorCount, request.SectorNumber, request.CylLow, request.CylHigh,
                request.DriveHead, request.Command);
  std::string line = "trace: " + request.Path;
  // The system's name of the drive, where it says more than the path (on Windows the path itself,
  // unless an NVMe disk comes before the drive).
  if (const std::string os = OsDeviceOf(request.Path); !os.empty() && os != request.Path) line += " (" + os + ")";
  line += " " + ControlText(request.ControlCode) + " " + registers;
  line += " drive=" + std::to_string(request.DriveNumber) + " buffer=" + std::to_string(request.BufferSize) +
          " in=" + std::to_string(request.InLength) + " out=" + std::to_string(request.OutLength);
  line += request.Succeeded ? " -> ok" : " -> failed (error " + std::to_string(request.Error) + ")";
  return line;
}

void RequestTrace::Flush() {
  if (!enabled_) return;
  for (const auto& request : ovix::platform::RequestLog()) out_ << FormatRequest(request) << '\n';
  for (const auto& request : ovix::platform::NvmeRequestLog()) out_ << FormatNvmeRequest(request) << '\n';
  out_.flush();
  ovix::platform::ClearRequestLog();
  ovix::platform::ClearNvmeRequestLog();
}

}  // namespace ovix::cli

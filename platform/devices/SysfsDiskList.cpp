// Enumerates the ATA disks from sysfs and orders them by kernel name.
#include "SysfsDiskList.h"

#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <tuple>

#include "SysfsUsbBridge.h"

namespace ovix::platform {
namespace {

// Attributes are short; anything longer is not the value we look for.
constexpr std::size_t kMaxAttributeLength = 256;

struct DiskKind {
  std::string_view prefix;
  std::string_view attribute;  // relative to /sys/block/<name>
  std::string_view expected;   // its value, trailing blanks removed
};

// libata names every disk's SCSI vendor "ATA" (padded to eight); the legacy IDE driver tells disks
// from CD-ROMs and tapes by their media.
constexpr DiskKind kAtaDiskKinds[] = {
    {"hd", "device/media", "disk"},
    {"sd", "device/vendor", "ATA"},
};

const DiskKind* KindOf(std::string_view name) {
  for (const DiskKind& kind : kAtaDiskKinds) {
    if (!name.starts_with(kind.prefix)) continue;
    const std::string_view letters = name.substr(kind.prefix.size());
    const bool wholeDisk = !letters.empty() && std::all_of(letters.begin(), letters.end(),
                                                           [](char c) { return c >= 'a' && c <= 'z'; });
    return wholeDisk ? &kind : nullptr;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> ReadSysfsAttribute(const std::filesystem::path& path) {
  return ReadSysfsAttribute(path, kMaxAttributeLength);
}

std::optional<std::string> ReadSysfsAttribute(const std::filesystem::path& path, std::size_t maxLength) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> value;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // One byte more than allowed tells a long value from one that fits.
    std::string text(maxLength + 1, '\0');
    std::size_t length = 0;
    ssize_t got = 0;
    while (length < text.size() && (got = ::read(fd, text.data() + length, text.size() - length)) > 0) {
      length += static_cast<std::size_t>(got);
    }
    if (got >= 0 && length <= maxLength) {
      text.resize(length);
      value = std::move(text);
    }
  }
  ::close(fd);
  return value;
}

std::optional<AtaSector> ReadKernelIdentify(const std::string& sysfsRoot, const std::string& disk) {
  // ATA Information VPD page: a 4-byte header, the SAT layer's names, the device signature, then at
  // byte 60 the 512 bytes of IDENTIFY DEVICE (or IDENTIFY PACKET DEVICE) data.
  constexpr std::size_t kIdentifyOffset = 60;
  constexpr std::size_t kPageLength = kIdentifyOffset + kAtaSectorSize;
  constexpr std::uint8_t kAtaInformationPage = 0x89;
  constexpr std::size_t kCommandCodeOffset = 56;
  constexpr std::uint8_t kIdentifyDeviceCode = 0xEC;
  const std::optional<std::string> page =
      ReadSysfsAttribute(std::filesystem::path(sysfsRoot) / "block" / disk / "device" / "vpd_pg89", kPageLength + 64);
  if (!page || page->size() < kPageLength) return std::nullopt;
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>((*page)[at]); };
  if (byte(1) != kAtaInformationPage || byte(kCommandCodeOffset) != kIdentifyDeviceCode) return std::nullopt;
  AtaSector identify;
  std::memcpy(identify.data(), page->data() + kIdentifyOffset, kAtaSectorSize);
  return identify;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(" \t\n");
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

namespace {

bool AnswersAta(const std::filesystem::path& blockDir, const std::string& name) {
  const DiskKind* kind = KindOf(name);
  if (kind == nullptr) return false;
  const std::optional<std::string> value = ReadSysfsAttribute(blockDir / name / kind->attribute);
  return value && TrimTrailingBlanks(*value) == kind->expected;
}

bool BehindUsb(const std::string& sysfsRoot, const std::string& name) {
  if (!name.starts_with("sd") || KindOf(name) == nullptr) return false;
  const UsbBridgeLookup bridge = FindUsbBridge(sysfsRoot, name);
  return bridge.usb || !bridge.problem.empty();
}

// Where the disk letters begin; a name of no known kind is all prefix.
std::size_t LetterStart(std::string_view name) {
  const DiskKind* kind = KindOf(name);
  return kind == nullptr ? name.size() : kind->prefix.size();
}

}  // namespace

bool KernelDiskNameLess(std::string_view left, std::string_view right) {
  // Disk letters count in bijective base 26 (z, then aa), so a shorter run of letters comes first.
  const std::size_t leftStart = LetterStart(left);
  const std::size_t rightStart = LetterStart(right);
  const std::string_view leftPrefix = left.substr(0, leftStart);
  const std::string_view rightPrefix = right.substr(0, rightStart);
  const std::string_view leftLetters = left.substr(leftStart);
  const std::string_view rightLetters = right.substr(rightStart);
  return std::forward_as_tuple(leftPrefix, leftLetters.size(), leftLetters) <
         std::forward_as_tuple(rightPrefix, rightLetters.size(), rightLetters);
}

std::vector<std::string> ListAtaDisks(const std::string& sysfsRoot, bool withUsb) {
  const std::filesystem::path blockDir = std::filesystem::path(sysfsRoot) / "block";
  std::vector<std::string> disks;
  std::error_code error;
  for (std::filesystem::directory_iterator it(blockDir, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (AnswersAta(blockDir, name) || (withUsb && BehindUsb(sysfsRoot, name))) disks.push_back(std::move(name));
  }
  std::sort(disks.begin(), disks.end(), KernelDiskNameLess);
  return disks;
}

bool IsRuntimeSuspended(const std::string& sysfsRoot, const std::string& disk) {
  const std::optional<std::string> status =
      ReadSysfsAttribute(std::filesystem::path(sysfsRoot) / "block" / disk / "device" / "power" / "runtime_status");
  if (!status) return false;
  const std::string_view state = TrimTrailingBlanks(*status);
  return state == "suspended" || state == "suspending";
}

}  // namespace ovix::platform

// Walks up sysfs from a disk to its USB device and reads the bridge's ids, refusing values and
// links a sound kernel does not write.
#include "SysfsUsbBridge.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "SysfsDiskList.h"
#include "UsbBridgeType.h"

namespace ovix::platform {
namespace {

namespace fs = std::filesystem;

// The USB device sits a few folders above the SCSI device (interface, host, target, LUN); the
// limit keeps a hostile tree from sending the walk far.
constexpr int kMaxLevels = 9;
// An id is four hex digits and a newline; anything much longer is no id.
constexpr std::size_t kMaxIdLength = 16;

struct IdField {
  const char* name;
  bool required;
};
constexpr IdField kIdFields[] = {{"idVendor", true}, {"idProduct", true}, {"bcdDevice", false}};

bool Within(const fs::path& path, const fs::path& root) {
  auto rootPart = root.begin();
  auto part = path.begin();
  for (; rootPart != root.end(); ++rootPart, ++part) {
    if (part == path.end() || *part != *rootPart) return false;
  }
  return true;
}

UsbBridgeLookup ReadIds(const fs::path& folder) {
  UsbBridgeLookup found;
  found.usb = true;
  std::optional<std::uint16_t> values[3];
  for (std::size_t i = 0; i < std::size(kIdFields); ++i) {
    const IdField& field = kIdFields[i];
    const std::optional<std::string> text = ReadSysfsAttribute(folder / field.name, kMaxIdLength);
    if (!text) {
      if (!field.required && !fs::exists(folder / field.name)) continue;
      found.problem = std::string(field.name) + " is unreadable or longer than " + std::to_string(kMaxIdLength) +
                      " bytes";
      return found;
    }
    const UsbIdParse parsed = ParseUsbId(field.name, *text);
    if (!parsed.value) {
      found.problem = parsed.error;
      return found;
    }
    values[i] = parsed.value;
  }
  found.ids = UsbBridgeIds{*values[0], *values[1], values[2]};
  return found;
}

}  // namespace

UsbBridgeLookup FindUsbBridge(const std::string& sysfsRoot, const std::string& disk) {
  std::error_code error;
  const fs::path devices = fs::canonical(fs::path(sysfsRoot) / "devices", error);
  if (error) return {};
  // A SCSI generic node (sg2) has its device under its class; a disk under block.
  const bool generic = disk.starts_with("sg");
  const fs::path link = fs::path(sysfsRoot) / (generic ? "class/scsi_generic" : "block") / disk / "device";
  fs::path folder = fs::canonical(link, error);
  if (error) {
    UsbBridgeLookup refused;
    if (error.value() == ELOOP) refused.problem = link.lexically_relative(sysfsRoot).string() + " is a loop of links";
    return refused;
  }
  if (!Within(folder, devices)) {
    return UsbBridgeLookup{false, std::nullopt, link.lexically_relative(sysfsRoot).string() + " leads outside the devices folder"};
  }
  for (int level = 0; level <= kMaxLevels && folder != devices && Within(folder, devices); ++level) {
    if (fs::exists(folder / "idVendor", error)) return ReadIds(folder);
    folder = folder.parent_path();
  }
  return {};
}

}  // namespace ovix::platform

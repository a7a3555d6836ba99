// Which whole disks of the machine answer ATA commands through the kernel's SCSI/ATA translation,
// read from sysfs, in the order that numbers them as physical drives.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceBackend.h"

namespace ovix::platform {

// Kernel disk names ("sda") of the disks that take ATA PASS-THROUGH, in natural kernel name order:
// sd disks whose SCSI vendor is the "ATA" that libata reports, and legacy IDE disks (hdX) whose
// media is "disk". NVMe, virtio, loop, optical, and SCSI or USB disks without libata get no place.
// `sysfsRoot` is normally "/sys"; entries that cannot be read are passed over. `withUsb`: sd disks
// behind a USB bridge (or whose way to one cannot be read) take their place among them too.
std::vector<std::string> ListAtaDisks(const std::string& sysfsRoot, bool withUsb = false);

// A small regular file's contents; nothing for anything else (a FIFO or device planted in the tree
// must not block or be read) or for a value longer than an attribute can be.
std::optional<std::string> ReadSysfsAttribute(const std::filesystem::path& path);
std::optional<std::string> ReadSysfsAttribute(const std::filesystem::path& path, std::size_t maxLength);

// The IDENTIFY DEVICE data the kernel read from `disk` when it found it (the ATA Information VPD
// page), so that a disk is known without a command; nothing where the kernel keeps none.
std::optional<AtaSector> ReadKernelIdentify(const std::string& sysfsRoot, const std::string& disk);
std::string_view TrimTrailingBlanks(std::string_view text);

// True when the kernel's runtime power management holds `disk` suspended, or is suspending it
// (block/DISK/device/power/runtime_status); false for any other state or none.
bool IsRuntimeSuspended(const std::string& sysfsRoot, const std::string& disk);

// Natural kernel name order: by prefix, then sda < sdz < sdaa < sdzz < sdaaa.
bool KernelDiskNameLess(std::string_view left, std::string_view right);

}  // namespace ovix::platform

// Finds whether a disk sits behind a USB bridge, and the bridge's ids, from sysfs alone: up from
// the disk's SCSI device to the USB device that holds idVendor.
#pragma once

#include <optional>
#include <string>

#include "DeviceBackend.h"

namespace ovix::platform {

struct UsbBridgeLookup {
  bool usb = false;                 // a folder above the disk holds USB ids
  std::optional<UsbBridgeIds> ids;  // when they are sound
  std::string problem;              // why they are not, or why the walk stopped ("a loop of links ...")
};

// For `disk` ("sdb", or a SCSI generic node "sg2") under `sysfsRoot`: follows its device link and climbs at most a few
// folders, never above sysfsRoot/devices, to the first that holds idVendor.
UsbBridgeLookup FindUsbBridge(const std::string& sysfsRoot, const std::string& disk);

}  // namespace ovix::platform

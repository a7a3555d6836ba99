// NVMe disks among the machine's \\.\PhysicalDriveN, told apart by the bus type of their device
// descriptor, and the admin commands of a health read sent to them as storage property queries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DeviceBackend.h"
#include "windows/KernelDeviceCalls.h"
#include "windows/StorageQueryRecords.h"

namespace ovix::platform::windows {

// "\\.\PhysicalDrive<drive>".
std::string PhysicalDrivePath(std::size_t drive);
// Disk numbers go up to this one (the SMART request record has one byte for them).
constexpr std::size_t kLastPhysicalDrive = 255;

// What the device descriptor says of the disk behind `device`; nothing when the driver does not
// answer the query or answers with no descriptor.
std::optional<DiskDescription> DescribeDisk(const KernelDeviceCalls& calls, std::uintptr_t device);

struct NvmeDisk {
  std::size_t physicalDrive = 0;
  DiskDescription description;
};
// The disks whose bus is NVMe, by disk number. Each disk is opened for the query alone and closed
// again; numbers without a disk are passed over, since a disk taken away leaves a gap.
std::vector<NvmeDisk> FindNvmeDisks(const KernelDeviceCalls& calls);

// The disk number of ATA drive `drive`: the drive-th disk, counted from disk 0, that is not on the
// NVMe bus (a disk whose driver does not say its bus counts as an ATA one). The count ends at the
// first disk that does not open, as ATA discovery does: when the count has reached `drive` there,
// that disk is the answer, so that the open that follows fails with the system's own reason;
// before, nothing. Each disk asked is opened for the query alone and closed again.
std::optional<std::size_t> AtaDiskNumber(const KernelDeviceCalls& calls, std::size_t drive);
// The disk numbers of every ATA drive, in drive order: the disks before the first that does not
// open, leaving out those on the NVMe bus.
std::vector<std::size_t> ListAtaDiskNumbers(const KernelDeviceCalls& calls);

// One admin command as a protocol-specific query on an open disk.
NvmeReply SendNvmeQuery(const KernelDeviceCalls& calls, std::uintptr_t device, NvmeAdminRequest request);

}  // namespace ovix::platform::windows

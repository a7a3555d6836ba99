// Finds the NVMe disks and sends them the admin commands of a health read through
// IOCTL_STORAGE_QUERY_PROPERTY.
#include "windows/WindowsNvmeDisks.h"

#include "windows/SmartIoctlRecords.h"

namespace ovix::platform::windows {

std::string PhysicalDrivePath(std::size_t drive) { return "\\\\.\\PhysicalDrive" + std::to_string(drive); }

std::optional<DiskDescription> DescribeDisk(const KernelDeviceCalls& calls, std::uintptr_t device) {
  const std::vector<std::uint8_t> query = EncodeDeviceDescriptorQuery();
  std::vector<std::uint8_t> reply(kDeviceDescriptorReplySize, 0);
  std::uint32_t returned = 0;
  const std::uint32_t error =
      calls.Control(device, kIoctlStorageQueryProperty, query.data(), static_cast<std::uint32_t>(query.size()),
                    reply.data(), static_cast<std::uint32_t>(reply.size()), returned);
  if (error != 0) return std::nullopt;
  return ReadDeviceDescriptor(reply);
}

std::vector<NvmeDisk> FindNvmeDisks(const KernelDeviceCalls& calls) {
  std::vector<NvmeDisk> disks;
  for (std::size_t drive = 0; drive <= kLastPhysicalDrive; ++drive) {
    std::uintptr_t device = 0;
    if (calls.Open(PhysicalDrivePath(drive), DeviceAccess::QueryOnly, device) != 0) continue;
    const std::optional<DiskDescription> description = DescribeDisk(calls, device);
    calls.Close(device);
    if (description && description->busType == kBusTypeNvme) disks.push_back({drive, *description});
  }
  return disks;
}

std::optional<std::size_t> AtaDiskNumber(const KernelDeviceCalls& calls, std::size_t drive) {
  std::size_t ataDisks = 0;
  for (std::size_t disk = 0; disk <= kLastPhysicalDrive; ++disk) {
    std::uintptr_t device = 0;
    if (calls.Open(PhysicalDrivePath(disk), DeviceAccess::QueryOnly, device) != 0) {
      return ataDisks == drive ? std::optional<std::size_t>(disk) : std::nullopt;
    }
    const std::optional<DiskDescription> description = DescribeDisk(calls, device);
    calls.Close(device);
    if (description && description->busType == kBusTypeNvme) continue;
    if (ataDisks == drive) return disk;
    ++ataDisks;
  }
  return std::nullopt;
}

std::vector<std::size_t> ListAtaDiskNumbers(const KernelDeviceCalls& calls) {
  std::vector<std::size_t> disks;
  for (std::size_t disk = 0; disk <= kLastPhysicalDrive; ++disk) {
    std::uintptr_t device = 0;
    if (calls.Open(PhysicalDrivePath(disk), DeviceAccess::QueryOnly, device) != 0) break;
    const std::optional<DiskDescription> description = DescribeDisk(calls, device);
    calls.Close(device);
    if (!description || description->busType != kBusTypeNvme) disks.push_back(disk);
  }
  return disks;
}

NvmeReply SendNvmeQuery(const KernelDeviceCalls& calls, std::uintptr_t device, NvmeAdminRequest request) {
  // The storage query here carries the health read's two commands; the others are not sent.
  if (request != NvmeAdminRequest::HealthLog && request != NvmeAdminRequest::IdentifyController) {
    return NvmeReply{DeviceError::InvalidFunction, 0, {}};
  }
  const std::vector<std::uint8_t> query = EncodeNvmeQuery(request);
  // The reply goes to a buffer of its own, zeroed: a driver that writes nothing must not leave
  // the request record behind to be read as its answer.
  std::vector<std::uint8_t> reply(query.size(), 0);
  std::uint32_t returned = 0;  // drivers differ in what they count; the reply's record says what came back
  const std::uint32_t error =
      calls.Control(device, kIoctlStorageQueryProperty, query.data(), static_cast<std::uint32_t>(query.size()),
                    reply.data(), static_cast<std::uint32_t>(reply.size()), returned);
  if (error != 0) return NvmeReply{DeviceErrorOf(error), 0, {}};
  NvmeQueryAnswer answer = ReadNvmeQueryReply(request, reply);
  return NvmeReply{answer.error, 0, std::move(answer.page)};
}

}  // namespace ovix::platform::windows

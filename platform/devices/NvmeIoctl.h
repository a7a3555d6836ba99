// The Linux NVMe admin pass-through: the command record the nvme driver takes with its admin
// ioctl on /dev/nvmeN, and how each admin request of the seam fills it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "NvmeAdminCommands.h"

namespace ovix::platform {

#pragma pack(push, 1)
// One admin command as the driver reads it (and writes the completion's result back into).
struct LinuxNvmeAdminCommand {
  std::uint8_t opcode;             // 0
  std::uint8_t flags;              // 1
  std::uint16_t reserved;          // 2
  std::uint32_t nsid;              // 4
  std::uint32_t cdw2;              // 8
  std::uint32_t cdw3;              // 12
  std::uint64_t metadata;          // 16: address of a metadata buffer (unused)
  std::uint64_t addr;              // 24: address of the data buffer
  std::uint32_t metadataLength;    // 32
  std::uint32_t dataLength;        // 36
  std::uint32_t cdw10;             // 40
  std::uint32_t cdw11;             // 44
  std::uint32_t cdw12;             // 48
  std::uint32_t cdw13;             // 52
  std::uint32_t cdw14;             // 56
  std::uint32_t cdw15;             // 60
  std::uint32_t timeoutMs;         // 64: 0 = the driver's admin timeout
  std::uint32_t result;            // 68: the completion's dword 0
};
#pragma pack(pop)
static_assert(sizeof(LinuxNvmeAdminCommand) == 72);
static_assert(offsetof(LinuxNvmeAdminCommand, nsid) == 4);
static_assert(offsetof(LinuxNvmeAdminCommand, addr) == 24);
static_assert(offsetof(LinuxNvmeAdminCommand, dataLength) == 36);
static_assert(offsetof(LinuxNvmeAdminCommand, cdw10) == 40);
static_assert(offsetof(LinuxNvmeAdminCommand, result) == 68);

// The admin ioctl's number: read-write ('N', 0x41) with the record's size, in the generic
// encoding of ioctl numbers (direction in bits 30-31, size in 16-29, type in 8-15, number in 0-7).
constexpr unsigned long kIoctlReadWrite = 3;
constexpr unsigned long kNvmeIoctlAdminCommand =
    (kIoctlReadWrite << 30) | (sizeof(LinuxNvmeAdminCommand) << 16) | (static_cast<unsigned long>('N') << 8) | 0x41;
static_assert(kNvmeIoctlAdminCommand == 0xC0484E41ul);

// The record for `request`, reading into `buffer` (which must hold NvmeTransferLength(request) bytes).
LinuxNvmeAdminCommand BuildNvmeAdminCommand(const NvmeAdminRequest& request, std::uint8_t* buffer);

}  // namespace ovix::platform

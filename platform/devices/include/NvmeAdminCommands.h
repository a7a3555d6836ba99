// The admin commands the NVMe reader sends, in one table: each kind's opcode, namespace, the log,
// feature or CNS it names and the bytes it moves. Every backend builds its commands from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "DeviceBackend.h"

namespace ovix::platform {

constexpr std::uint8_t kNvmeOpcodeGetLogPage = 0x02;
constexpr std::uint8_t kNvmeOpcodeIdentify = 0x06;
constexpr std::uint8_t kNvmeOpcodeGetFeatures = 0x0A;
constexpr std::uint8_t kNvmeOpcodeDeviceSelfTest = 0x14;
constexpr std::uint32_t kNvmeAllNamespaces = 0xFFFFFFFF;

constexpr std::uint8_t kNvmeErrorLogId = 0x01;
constexpr std::uint8_t kNvmeHealthLogId = 0x02;
constexpr std::uint8_t kNvmeSelfTestLogId = 0x06;
constexpr std::uint8_t kNvmeTemperatureThresholdFeature = 0x04;

// Device self-test codes (STC, cdw10 bits 0-3).
constexpr std::uint8_t kNvmeSelfTestShort = 0x1;
constexpr std::uint8_t kNvmeSelfTestExtended = 0x2;
constexpr std::uint8_t kNvmeSelfTestAbort = 0xF;

// Get Features 04h's cdw11: the threshold type select (bits 20-21: 0 over, 1 under) of the
// composite temperature (sensor select 0, bits 16-19).
constexpr std::uint32_t kNvmeOverTemperatureSelect = 0u << 20;
constexpr std::uint32_t kNvmeUnderTemperatureSelect = 1u << 20;

// The most one Get Log Page asks for: a longer log is read in parts, each at its offset.
constexpr std::uint32_t kNvmeLogTransferLimit = 4096;

struct NvmeAdminShape {
  NvmeAdminKind kind;
  std::string_view name;   // as traces print it
  std::uint8_t opcode;
  std::uint32_t nsid;
  std::uint8_t id;         // the CNS, log or feature the command names; the test code comes from the request
  std::uint32_t pageSize;  // the page's whole size in bytes; 0: the command moves no data
};

const NvmeAdminShape& NvmeShapeOf(NvmeAdminKind kind);

// The bytes a request reads: its length, or the whole page when it names none.
std::uint32_t NvmeTransferLength(const NvmeAdminRequest& request);

// The command's words as the controller takes them.
struct NvmeCommandWords {
  std::uint8_t opcode = 0;
  std::uint32_t nsid = 0;
  std::uint32_t cdw10 = 0;
  std::uint32_t cdw11 = 0;
  std::uint32_t cdw12 = 0;
  std::uint32_t cdw13 = 0;
  std::uint32_t dataLength = 0;
};
NvmeCommandWords NvmeCommandWordsOf(const NvmeAdminRequest& request);

// Requests for the log parts, the thresholds and the tests.
NvmeAdminRequest NvmeLogRequest(NvmeAdminKind log, std::uint32_t offset, std::uint32_t length);
NvmeAdminRequest NvmeTemperatureThresholdRequest(std::uint32_t select);
NvmeAdminRequest NvmeSelfTestRequest(std::uint8_t code);

}  // namespace ovix::platform

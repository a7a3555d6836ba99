// Builds each admin command's words from the one table of NVMe admin commands.
#include "NvmeAdminCommands.h"

#include "NvmeRecords.h"

namespace ovix::platform {
namespace {

constexpr std::uint8_t kCnsController = 0x01;

constexpr NvmeAdminShape kShapes[] = {
    {NvmeAdminKind::HealthLog, "Get Log Page SMART/Health", kNvmeOpcodeGetLogPage, kNvmeAllNamespaces,
     kNvmeHealthLogId, kNvmeHealthLogSize},
    {NvmeAdminKind::IdentifyController, "Identify Controller", kNvmeOpcodeIdentify, 0, kCnsController,
     kNvmeIdentifySize},
    // The error log's size is the controller's (ELPE + 1 entries): requests always give a length.
    {NvmeAdminKind::ErrorLog, "Get Log Page Error Information", kNvmeOpcodeGetLogPage, kNvmeAllNamespaces,
     kNvmeErrorLogId, kNvmeErrorEntrySize},
    {NvmeAdminKind::SelfTestLog, "Get Log Page Device Self-test", kNvmeOpcodeGetLogPage, kNvmeAllNamespaces,
     kNvmeSelfTestLogId, kNvmeSelfTestLogSize},
    {NvmeAdminKind::TemperatureThreshold, "Get Features Temperature Threshold", kNvmeOpcodeGetFeatures, 0,
     kNvmeTemperatureThresholdFeature, 0},
    {NvmeAdminKind::DeviceSelfTest, "Device Self-test", kNvmeOpcodeDeviceSelfTest, kNvmeAllNamespaces, 0, 0},
};

}  // namespace

const NvmeAdminShape& NvmeShapeOf(NvmeAdminKind kind) {
  for (const NvmeAdminShape& shape : kShapes) {
    if (shape.kind == kind) return shape;
  }
  return kShapes[0];
}

std::uint32_t NvmeTransferLength(const NvmeAdminRequest& request) {
  const NvmeAdminShape& shape = NvmeShapeOf(request.kind);
  if (shape.pageSize == 0) return 0;
  return request.length != 0 ? request.length : shape.pageSize;
}

NvmeCommandWords NvmeCommandWordsOf(const NvmeAdminRequest& request) {
  const NvmeAdminShape& shape = NvmeShapeOf(request.kind);
  NvmeCommandWords words;
  words.opcode = shape.opcode;
  words.nsid = shape.nsid;
  words.dataLength = NvmeTransferLength(request);
  switch (shape.opcode) {
    case kNvmeOpcodeGetLogPage: {
      // Dwords less one: the low 16 bits in cdw10 beside the log's id, the high 16 in cdw11; the
      // offset in bytes in cdw12 (low) and cdw13 (high).
      const std::uint32_t dwords = words.dataLength / 4 - 1;
      words.cdw10 = ((dwords & 0xFFFF) << 16) | shape.id;
      words.cdw11 = dwords >> 16;
      words.cdw12 = request.offset;
      break;
    }
    case kNvmeOpcodeGetFeatures:
      words.cdw10 = shape.id;  // select 0: the current value
      words.cdw11 = request.argument;
      break;
    case kNvmeOpcodeDeviceSelfTest:
      words.cdw10 = request.argument & 0xF;
      break;
    default:
      words.cdw10 = shape.id;
      break;
  }
  return words;
}

NvmeAdminRequest NvmeLogRequest(NvmeAdminKind log, std::uint32_t offset, std::uint32_t length) {
  return {log, offset, length, 0};
}

NvmeAdminRequest NvmeTemperatureThresholdRequest(std::uint32_t select) {
  return {NvmeAdminKind::TemperatureThreshold, 0, 0, select};
}

NvmeAdminRequest NvmeSelfTestRequest(std::uint8_t code) { return {NvmeAdminKind::DeviceSelfTest, 0, 0, code}; }

}  // namespace ovix::platform

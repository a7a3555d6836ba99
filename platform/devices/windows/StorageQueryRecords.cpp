// Builds the storage property queries and reads the drivers' replies, trusting no offset or length
// a reply gives until it is seen to lie inside the buffer.
#include "windows/StorageQueryRecords.h"

#include <algorithm>
#include <cstring>

#include "NvmeRecords.h"

namespace ovix::platform::windows {
namespace {

// What each admin command of the seam is as a protocol-specific query.
struct NvmeQueryShape {
  NvmeAdminRequest request;
  std::uint32_t dataType;
  std::uint32_t requestValue;
  std::size_t pageSize;
};
constexpr NvmeQueryShape kNvmeQueryShapes[] = {
    {NvmeAdminRequest::HealthLog, kNvmeDataTypeLogPage, kNvmeHealthLogId, kNvmeHealthLogSize},
    {NvmeAdminRequest::IdentifyController, kNvmeDataTypeIdentify, kNvmeIdentifyCnsController, kNvmeIdentifySize},
};

const NvmeQueryShape& ShapeOf(NvmeAdminRequest request) {
  for (const NvmeQueryShape& shape : kNvmeQueryShapes) {
    if (shape.request == request) return shape;
  }
  return kNvmeQueryShapes[0];
}

template <typename Record>
void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, const Record& record) {
  std::memcpy(bytes.data() + offset, &record, sizeof record);
}

NvmeQueryAnswer Untrusted() { return {DeviceError::IoDevice, {}}; }

constexpr char kBlanks[] = " \t";

// The zero-ended text at `offset` inside `descriptor`; empty when there is none.
std::string DescriptorText(std::span<const std::uint8_t> descriptor, std::uint32_t offset) {
  if (offset < sizeof(StorageDeviceDescriptor) || offset >= descriptor.size()) return {};
  const auto begin = descriptor.begin() + offset;
  const auto end = std::find(begin, descriptor.end(), std::uint8_t{0});
  if (end == descriptor.end()) return {};  // not ended inside the descriptor
  std::string text(begin, end);
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::vector<std::uint8_t> EncodeNvmeQuery(NvmeAdminRequest request) {
  const NvmeQueryShape& shape = ShapeOf(request);
  std::vector<std::uint8_t> query(kNvmeQueryDataOffset + shape.pageSize, 0);
  Put(query, 0, StoragePropertyQueryHeader{kStorageDeviceProtocolSpecificProperty, kPropertyStandardQuery});
  StorageProtocolSpecificData data{};
  data.ProtocolType = kProtocolTypeNvme;
  data.DataType = shape.dataType;
  data.RequestValue = shape.requestValue;
  data.DataOffset = sizeof(StorageProtocolSpecificData);
  data.DataLength = static_cast<std::uint32_t>(shape.pageSize);
  Put(query, sizeof(StoragePropertyQueryHeader), data);
  return query;
}

NvmeQueryAnswer ReadNvmeQueryReply(NvmeAdminRequest request, std::span<const std::uint8_t> reply) {
  const std::size_t pageSize = ShapeOf(request).pageSize;
  StorageProtocolDataDescriptor descriptor;
  if (reply.size() < sizeof descriptor) return Untrusted();
  std::memcpy(&descriptor, reply.data(), sizeof descriptor);
  // A driver that wrote nothing leaves both zero.
  if (descriptor.Version != sizeof descriptor || descriptor.Size != sizeof descriptor) return Untrusted();
  const std::uint64_t offset = descriptor.ProtocolSpecific.DataOffset;
  const std::uint64_t length = descriptor.ProtocolSpecific.DataLength;
  if (offset < sizeof(StorageProtocolSpecificData) || length < pageSize) return Untrusted();
  const std::uint64_t start = offsetof(StorageProtocolDataDescriptor, ProtocolSpecific) + offset;
  if (start + length > reply.size()) return Untrusted();
  const auto page = reply.subspan(static_cast<std::size_t>(start), pageSize);
  return {DeviceError::None, std::vector<std::uint8_t>(page.begin(), page.end())};
}

std::vector<std::uint8_t> EncodeDeviceDescriptorQuery() {
  std::vector<std::uint8_t> query(kStoragePropertyQueryMinimum, 0);
  Put(query, 0, StoragePropertyQueryHeader{kStorageDeviceProperty, kPropertyStandardQuery});
  return query;
}

std::optional<DiskDescription> ReadDeviceDescriptor(std::span<const std::uint8_t> reply) {
  StorageDeviceDescriptor descriptor;
  if (reply.size() < sizeof descriptor) return std::nullopt;
  std::memcpy(&descriptor, reply.data(), sizeof descriptor);
  if (descriptor.Size < sizeof descriptor) return std::nullopt;
  // Only what the descriptor says is its own is read: past it the buffer holds nothing of it.
  const auto own = reply.first(std::min<std::size_t>(descriptor.Size, reply.size()));
  DiskDescription description;
  description.busType = descriptor.BusType;
  description.model = DescriptorText(own, descriptor.ProductIdOffset);
  description.serial = DescriptorText(own, descriptor.SerialNumberOffset);
  description.firmware = DescriptorText(own, descriptor.ProductRevisionOffset);
  return description;
}

}  // namespace ovix::platform::windows

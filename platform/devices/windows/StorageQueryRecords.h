// The storage property query the Windows disk drivers take (IOCTL_STORAGE_QUERY_PROPERTY), in
// records of our own: the NVMe admin commands of a health read sent as protocol-specific queries,
// and the device descriptor whose bus type tells an NVMe disk from the others. A driver's reply is
// outside input: every offset and length in it is checked against the buffer before it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DeviceBackend.h"

namespace ovix::platform::windows {

// A device control code: device type, required access, function and transfer method.
constexpr std::uint32_t DeviceControlCode(std::uint32_t deviceType, std::uint32_t function, std::uint32_t method,
                                          std::uint32_t access) {
  return (deviceType << 16) | (access << 14) | (function << 2) | method;
}
constexpr std::uint32_t kMassStorageDeviceType = 0x2D;
constexpr std::uint32_t kMethodBuffered = 0;
constexpr std::uint32_t kAnyAccess = 0;
// Any access: a handle opened without read or write rights may ask it.
constexpr std::uint32_t kIoctlStorageQueryProperty =
    DeviceControlCode(kMassStorageDeviceType, 0x500, kMethodBuffered, kAnyAccess);
static_assert(kIoctlStorageQueryProperty == 0x2D1400);

// Property ids, the query type, and what a protocol-specific query asks an NVMe controller.
constexpr std::uint32_t kStorageDeviceProperty = 0;
constexpr std::uint32_t kStorageDeviceProtocolSpecificProperty = 50;
constexpr std::uint32_t kPropertyStandardQuery = 0;
constexpr std::uint32_t kProtocolTypeNvme = 3;
constexpr std::uint32_t kNvmeDataTypeIdentify = 1;
constexpr std::uint32_t kNvmeDataTypeLogPage = 2;
constexpr std::uint32_t kNvmeIdentifyCnsController = 1;
constexpr std::uint32_t kNvmeHealthLogId = 2;
constexpr std::uint32_t kBusTypeNvme = 17;

#pragma pack(push, 1)

// What every property query starts with; the property's own parameters follow it.
struct StoragePropertyQueryHeader {
  std::uint32_t PropertyId;  // 0
  std::uint32_t QueryType;   // 4
};
static_assert(sizeof(StoragePropertyQueryHeader) == 8);
static_assert(offsetof(StoragePropertyQueryHeader, QueryType) == 4);
// Drivers refuse a query shorter than the header with its first parameter byte, padded.
constexpr std::size_t kStoragePropertyQueryMinimum = 12;

// A protocol-specific request, and the same record in the reply saying what came back. The data
// offset counts from the start of this record.
struct StorageProtocolSpecificData {
  std::uint32_t ProtocolType;             // 0
  std::uint32_t DataType;                 // 4
  std::uint32_t RequestValue;             // 8: log id, or the Identify CNS
  std::uint32_t RequestSubValue;          // 12: log offset (low half), or the namespace for Identify
  std::uint32_t DataOffset;               // 16
  std::uint32_t DataLength;               // 20
  std::uint32_t FixedProtocolReturnData;  // 24
  std::uint32_t RequestSubValue2;         // 28
  std::uint32_t RequestSubValue3;         // 32
  std::uint32_t RequestSubValue4;         // 36
};
static_assert(sizeof(StorageProtocolSpecificData) == 40);
static_assert(offsetof(StorageProtocolSpecificData, DataType) == 4);
static_assert(offsetof(StorageProtocolSpecificData, RequestValue) == 8);
static_assert(offsetof(StorageProtocolSpecificData, RequestSubValue) == 12);
static_assert(offsetof(StorageProtocolSpecificData, DataOffset) == 16);
static_assert(offsetof(StorageProtocolSpecificData, DataLength) == 20);
static_assert(offsetof(StorageProtocolSpecificData, FixedProtocolReturnData) == 24);
static_assert(offsetof(StorageProtocolSpecificData, RequestSubValue4) == 36);

// The reply to a protocol-specific query: version and size (both the record's size), then the
// request record as the driver filled it in.
struct StorageProtocolDataDescriptor {
  std::uint32_t Version;                         // 0
  std::uint32_t Size;                            // 4
  StorageProtocolSpecificData ProtocolSpecific;  // 8
};
static_assert(sizeof(StorageProtocolDataDescriptor) == 48);
static_assert(offsetof(StorageProtocolDataDescriptor, Size) == 4);
static_assert(offsetof(StorageProtocolDataDescriptor, ProtocolSpecific) == 8);

// The reply to a device-property query, up to where the raw bus properties start. The texts lie
// behind it, each at its offset from the record's start (0: none), ending with a zero byte.
struct StorageDeviceDescriptor {
  std::uint32_t Version;                // 0
  std::uint32_t Size;                   // 4: the whole descriptor, texts included
  std::uint8_t DeviceType;              // 8
  std::uint8_t DeviceTypeModifier;      // 9
  std::uint8_t RemovableMedia;          // 10
  std::uint8_t CommandQueueing;         // 11
  std::uint32_t VendorIdOffset;         // 12
  std::uint32_t ProductIdOffset;        // 16
  std::uint32_t ProductRevisionOffset;  // 20
  std::uint32_t SerialNumberOffset;     // 24
  std::uint32_t BusType;                // 28
  std::uint32_t RawPropertiesLength;    // 32
};
static_assert(sizeof(StorageDeviceDescriptor) == 36);
static_assert(offsetof(StorageDeviceDescriptor, DeviceType) == 8);
static_assert(offsetof(StorageDeviceDescriptor, VendorIdOffset) == 12);
static_assert(offsetof(StorageDeviceDescriptor, ProductIdOffset) == 16);
static_assert(offsetof(StorageDeviceDescriptor, ProductRevisionOffset) == 20);
static_assert(offsetof(StorageDeviceDescriptor, SerialNumberOffset) == 24);
static_assert(offsetof(StorageDeviceDescriptor, BusType) == 28);
static_assert(offsetof(StorageDeviceDescriptor, RawPropertiesLength) == 32);

#pragma pack(pop)

// Where an NVMe page starts in the query and in its reply: behind the header (8 bytes; the reply's
// version and size) and the protocol-specific record (40 bytes).
constexpr std::size_t kNvmeQueryDataOffset = sizeof(StoragePropertyQueryHeader) + sizeof(StorageProtocolSpecificData);
static_assert(kNvmeQueryDataOffset == offsetof(StorageProtocolDataDescriptor, ProtocolSpecific) +
                                          sizeof(StorageProtocolSpecificData));

// The query for an admin command: header, protocol-specific record, and room for the page
// (560 bytes for the health log, 4144 for Identify). The driver writes its reply over the same
// number of bytes.
std::vector<std::uint8_t> EncodeNvmeQuery(NvmeAdminRequest request);

// The page a reply to `request` carries, or why it cannot be trusted (IoDevice): a reply whose
// version or size is not the record's (nothing written), whose data lies outside the buffer or
// before the end of the record, or which is shorter than the page.
struct NvmeQueryAnswer {
  DeviceError error = DeviceError::None;
  std::vector<std::uint8_t> page;
};
NvmeQueryAnswer ReadNvmeQueryReply(NvmeAdminRequest request, std::span<const std::uint8_t> reply);

// The query for the device descriptor, and the room its reply is given.
std::vector<std::uint8_t> EncodeDeviceDescriptorQuery();
constexpr std::size_t kDeviceDescriptorReplySize = 1024;

// What a device descriptor says of a disk; its texts without surrounding blanks, empty where the
// descriptor has none or its offset leads outside the descriptor.
struct DiskDescription {
  std::uint32_t busType = 0;
  std::string model;
  std::string serial;
  std::string firmware;
};
// Nothing when the reply is no descriptor (shorter than the record, or a size that says so).
std::optional<DiskDescription> ReadDeviceDescriptor(std::span<const std::uint8_t> reply);

}  // namespace ovix::platform::windows

// The storage property query records: our own declarations against the system's (at compile time),
// the NVMe queries byte for byte, and the drivers' replies read only where they lie inside the
// buffer, hostile ones included.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <winioctl.h>
#include <nvme.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "NvmeRecords.h"
#include "windows/StorageQueryRecords.h"

namespace ovix::platform::windows {
namespace {

// Our records and values are the system's own.
static_assert(sizeof(StoragePropertyQueryHeader) == offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters));
static_assert(offsetof(StoragePropertyQueryHeader, QueryType) == offsetof(STORAGE_PROPERTY_QUERY, QueryType));
// This is 12 rather than the header's 8: the system's record ends in a one-byte
// AdditionalParameters array, and alignment pads that byte to four.
static_assert(kStoragePropertyQueryMinimum == sizeof(STORAGE_PROPERTY_QUERY));
// Ten 32-bit fields, 40 bytes. Equal size alone would not catch two swapped fields, so the offsets
// are compared as well.
static_assert(sizeof(StorageProtocolSpecificData) == sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA));
static_assert(offsetof(StorageProtocolSpecificData, DataType) == offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, DataType));
static_assert(offsetof(StorageProtocolSpecificData, RequestValue) ==
              offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataRequestValue));
static_assert(offsetof(StorageProtocolSpecificData, RequestSubValue) ==
              offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataRequestSubValue));
static_assert(offsetof(StorageProtocolSpecificData, DataOffset) ==
              offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataOffset));
static_assert(offsetof(StorageProtocolSpecificData, DataLength) ==
              offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataLength));
static_assert(offsetof(StorageProtocolSpecificData, FixedProtocolReturnData) ==
              offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, FixedProtocolReturnData));
static_assert(offsetof(StorageProtocolSpecificData, RequestSubValue2) ==
              offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataRequestSubValue2));
static_assert(offsetof(StorageProtocolSpecificData, RequestSubValue4) ==
              offsetof(STORAGE_PROTOCOL_SPECIFIC_DATA, ProtocolDataRequestSubValue4));
// A version and a size of 4 bytes each come before the 40-byte protocol record, which makes 48.
// The faked replies below use that number for both fields.
static_assert(sizeof(StorageProtocolDataDescriptor) == sizeof(STORAGE_PROTOCOL_DATA_DESCRIPTOR));
static_assert(offsetof(StorageProtocolDataDescriptor, ProtocolSpecific) ==
              offsetof(STORAGE_PROTOCOL_DATA_DESCRIPTOR, ProtocolSpecificData));
// Compared with the offset of RawDeviceProperties, 36, and not with sizeof, which would also count
// the trailing byte array and its padding and give 40.
static_assert(sizeof(StorageDeviceDescriptor) == offsetof(STORAGE_DEVICE_DESCRIPTOR, RawDeviceProperties));
static_assert(offsetof(StorageDeviceDescriptor, VendorIdOffset) == offsetof(STORAGE_DEVICE_DESCRIPTOR, VendorIdOffset));
static_assert(offsetof(StorageDeviceDescriptor, ProductIdOffset) == offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductIdOffset));
static_assert(offsetof(StorageDeviceDescriptor, ProductRevisionOffset) ==
              offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductRevisionOffset));
static_assert(offsetof(StorageDeviceDescriptor, SerialNumberOffset) ==
              offsetof(STORAGE_DEVICE_DESCRIPTOR, SerialNumberOffset));
static_assert(offsetof(StorageDeviceDescriptor, BusType) == offsetof(STORAGE_DEVICE_DESCRIPTOR, BusType));
static_assert(kIoctlStorageQueryProperty == IOCTL_STORAGE_QUERY_PROPERTY);
static_assert(kStorageDeviceProperty == StorageDeviceProperty);
static_assert(kStorageDeviceProtocolSpecificProperty == StorageDeviceProtocolSpecificProperty);
static_assert(kPropertyStandardQuery == PropertyStandardQuery);
static_assert(kProtocolTypeNvme == ProtocolTypeNvme);
static_assert(kNvmeDataTypeIdentify == NVMeDataTypeIdentify);
static_assert(kNvmeDataTypeLogPage == NVMeDataTypeLogPage);
static_assert(kBusTypeNvme == BusTypeNvme);
static_assert(kNvmeHealthLogId == NVME_LOG_PAGE_HEALTH_INFO);
static_assert(kNvmeIdentifyCnsController == NVME_IDENTIFY_CNS_CONTROLLER);
// The tests below write these page sizes as the literals 512 and 4096. A page constant that drifts
// from the system's record stops the build here, before any test runs.
static_assert(kNvmeHealthLogSize == sizeof(NVME_HEALTH_INFO_LOG));
static_assert(kNvmeIdentifySize == sizeof(NVME_IDENTIFY_CONTROLLER_DATA));

// Copies the bytes instead of casting the pointer, so the offset needs no alignment. The value is
// read in the machine's byte order, and nothing checks the range: the caller must make sure that
// offset + 4 lies within the vector.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The counterpart of U32At, with the same precondition: the four bytes must already exist, because
// the vector is never grown.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

struct QueryCase {
  const char* Name;
  NvmeAdminRequest Request;
  std::size_t Size;          // header 8 + record 40 + the page
  std::uint32_t DataType;    // at 12
  std::uint32_t RequestValue;  // at 16
  std::uint32_t PageSize;    // at 28
};
// Worked sizes: 8 + 40 + 512 = 560 for the health log and 8 + 40 + 4096 = 4144 for Identify. The
// numbers are literals, so a wrong constant in the encoder cannot change the expectation along
// with the result.
constexpr QueryCase kQueries[] = {
    {"health log", NvmeAdminRequest::HealthLog, 560, 2, 2, 512},
    {"Identify Controller", NvmeAdminRequest::IdentifyController, 4144, 1, 1, 4096},
};

TEST(NvmeStorageQuery, EachAdminCommandIsTheQueryLaidOutByteForByte) {
  for (const QueryCase& c : kQueries) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::uint8_t> query = EncodeNvmeQuery(c.Request);
    // Has to be an ASSERT: the U32At calls below do not check their range, and a query that came
    // out too short would be read past its end.
    ASSERT_EQ(query.size(), c.Size);
    EXPECT_EQ(U32At(query, 0), 50u);  // the protocol-specific property
    EXPECT_EQ(U32At(query, 4), 0u);   // standard query
    EXPECT_EQ(U32At(query, 8), 3u);   // NVMe
    EXPECT_EQ(U32At(query, 12), c.DataType);
    EXPECT_EQ(U32At(query, 16), c.RequestValue);
    EXPECT_EQ(U32At(query, 20), 0u);  // log offset / namespace
    // The offset counts from the start of the protocol record at byte 8, not from the start of the
    // buffer, so the page begins at 8 + 40 = 48.
    EXPECT_EQ(U32At(query, 24), 40u); // the page follows the record
    EXPECT_EQ(U32At(query, 28), c.PageSize);
    // Covers the rest of the protocol record (bytes 32 to 47) and the whole room for the page.
    // Stopping at the first wrong byte keeps a misplaced block from printing thousands of
    // failures.
    for (std::size_t i = 32; i < query.size(); ++i) ASSERT_EQ(query[i], 0) << "byte " << i;
  }
}

// The same request built from the system's records.
TEST(NvmeStorageQuery, TheHealthLogQueryEqualsTheSystemsRecords) {
  std::vector<std::uint8_t> expected(560, 0);
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceProtocolSpecificProperty;
  query.QueryType = PropertyStandardQuery;
  // Copies the 8 header bytes only. AdditionalParameters is where the protocol record goes, so the
  // query's own trailing byte and padding stay out of the comparison.
  std::memcpy(expected.data(), &query, offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters));
  STORAGE_PROTOCOL_SPECIFIC_DATA data{};
  data.ProtocolType = ProtocolTypeNvme;
  data.DataType = NVMeDataTypeLogPage;
  data.ProtocolDataRequestValue = NVME_LOG_PAGE_HEALTH_INFO;
  data.ProtocolDataOffset = sizeof(STORAGE_PROTOCOL_SPECIFIC_DATA);
  data.ProtocolDataLength = sizeof(NVME_HEALTH_INFO_LOG);
  // The record fills bytes 8 to 47. Bytes 48 to 559 keep the zeros the vector was made with, which
  // the encoder has to match too.
  std::memcpy(expected.data() + offsetof(STORAGE_PROPERTY_QUERY, AdditionalParameters), &data, sizeof data);
  EXPECT_EQ(EncodeNvmeQuery(NvmeAdminRequest::HealthLog), expected);
}

// A reply as a driver writes it: version and size, the record with the data's offset and length,
// and page bytes numbered from 1 at the offset (as far as the buffer goes).
std::vector<std::uint8_t> Reply(std::size_t bufferSize, std::uint32_t dataOffset, std::uint32_t dataLength,
                                std::uint32_t version = 48, std::uint32_t size = 48) {
  std::vector<std::uint8_t> reply(bufferSize, 0);
  // A buffer under 48 bytes cannot hold the version, size and protocol record, so it gets no
  // header fields and PutU32 is not called out of range.
  if (bufferSize >= 48) {
    PutU32(reply, 0, version);
    PutU32(reply, 4, size);
    PutU32(reply, 8, 3);
    PutU32(reply, 24, dataOffset);
    PutU32(reply, 28, dataLength);
  }
  // The offset is widened before 8 is added. With a 64-bit size_t, 0xFFFFFFF8 becomes 0x100000000
  // and the loop writes nothing, where a 32-bit sum would wrap to 0. The fill runs to the end of
  // the buffer whatever dataLength says, so a reply may claim more or less than it holds.
  for (std::size_t i = 8 + static_cast<std::size_t>(dataOffset), n = 1; i < reply.size(); ++i, ++n) {
    reply[i] = static_cast<std::uint8_t>(n);
  }
  return reply;
}

TEST(NvmeStorageQueryReply, ThePageIsReadWhereTheRecordSaysItStarts) {
  struct Case {
    const char* Name;
    NvmeAdminRequest Request;
    std::vector<std::uint8_t> Reply;
  };
  // The third reply starts its page at 8 + 64 = 72 and ends it at 584, inside 600 bytes. The
  // fourth announces 552 bytes, which end exactly at 8 + 40 + 552 = 600, yet only the 512 of the
  // page may come back.
  const Case kCases[] = {
      {"health log right behind the record", NvmeAdminRequest::HealthLog, Reply(560, 40, 512)},
      {"Identify right behind the record", NvmeAdminRequest::IdentifyController, Reply(4144, 40, 4096)},
      {"health log further in", NvmeAdminRequest::HealthLog, Reply(600, 64, 512)},
      {"more data than the page", NvmeAdminRequest::HealthLog, Reply(600, 40, 552)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const NvmeQueryAnswer answer = ReadNvmeQueryReply(c.Request, c.Reply);
    ASSERT_EQ(answer.error, DeviceError::None);
    const std::size_t pageSize = c.Request == NvmeAdminRequest::HealthLog ? 512 : 4096;
    ASSERT_EQ(answer.page.size(), pageSize);
    // The numbering wraps with the byte: index 254 holds 255, index 255 holds 0 and index 256
    // holds 1 again. A page read from one byte too early or too late already fails at index 0.
    for (std::size_t i = 0; i < pageSize; ++i) ASSERT_EQ(answer.page[i], static_cast<std::uint8_t>(i + 1)) << i;
  }
}

// A reply is outside input: none of these is read as a page.
TEST(NvmeStorageQueryReply, RepliesThatCannotBeTrustedAreFailedCommands) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Reply;
  };
  // A good reply ends exactly at 8 + 40 + 512 = 560, so offset 41 or length 513 reaches 561, one
  // byte too far. Length 0xFFFFFFFF plus 48 would wrap to 47 in 32 bits and seem to fit. The pair
  // 50 and 0 is what the query itself holds where a reply has its version and size, as when a
  // driver reports success without writing.
  const Case kCases[] = {
      {"nothing written", std::vector<std::uint8_t>(560, 0)},
      {"the request record left as it was", Reply(560, 40, 512, 50, 0)},
      {"a size of another record", Reply(560, 40, 512, 48, 40)},
      {"a version of another record", Reply(560, 40, 512, 1, 48)},
      {"shorter than the record", std::vector<std::uint8_t>(47, 0)},
      {"data inside the record", Reply(560, 8, 512)},
      {"data offset past the buffer", Reply(560, 41, 512)},
      {"data offset far past the buffer", Reply(560, 0xFFFFFFF8u, 512)},
      {"data length past the buffer", Reply(560, 40, 513)},
      {"data length that wraps around", Reply(560, 40, 0xFFFFFFFFu)},
      {"a short page", Reply(560, 40, 511)},
      {"no data", Reply(560, 40, 0)},
      {"a buffer shorter than the page", Reply(300, 40, 512)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const NvmeQueryAnswer answer = ReadNvmeQueryReply(NvmeAdminRequest::HealthLog, c.Reply);
    EXPECT_EQ(answer.error, DeviceError::IoDevice);
    // A refused reply hands out no partial page, so a caller cannot take leftover bytes for health
    // data.
    EXPECT_TRUE(answer.page.empty());
  }
  // A length of 512 is enough for the health log but not for Identify, which needs 4096. The
  // buffer is large enough here, so the announced length alone must cause the refusal.
  EXPECT_EQ(ReadNvmeQueryReply(NvmeAdminRequest::IdentifyController, Reply(4144, 40, 512)).error,
            DeviceError::IoDevice);
}

TEST(DeviceDescriptorQuery, AsksForTheDevicePropertyWithTheLengthDriversWant) {
  const std::vector<std::uint8_t> query = EncodeDeviceDescriptorQuery();
  ASSERT_EQ(query.size(), sizeof(STORAGE_PROPERTY_QUERY));
  EXPECT_EQ(query, std::vector<std::uint8_t>(12, 0));  // StorageDeviceProperty (0), standard query (0)
}

// A descriptor of `size` bytes (as its Size says), in a buffer of `bufferSize`, with texts put at
// the given offsets.
struct DescriptorText {
  // One of the field offsets named below (kProductId, kRevision, kSerial), not the place of the
  // text itself.
  std::size_t FieldOffset;  // where the text's offset is kept
  std::uint32_t Offset;
  std::string Text;         // written with its zero byte unless `Unended`
  // Fills everything behind the text with 'x' up to the end of the buffer, so a search for the
  // closing zero byte finds none.
  bool Unended = false;
};
// The announced size and the real buffer size are separate, so a test can make the descriptor
// claim more or less than is there. The buffer must hold at least 32 bytes, since the bus type is
// written at 28 without a check.
std::vector<std::uint8_t> Descriptor(std::uint32_t size, std::size_t bufferSize, std::uint32_t busType,
                                     const std::vector<DescriptorText>& texts) {
  std::vector<std::uint8_t> reply(bufferSize, 0);
  PutU32(reply, 0, size);
  PutU32(reply, 4, size);
  PutU32(reply, 28, busType);
  for (const DescriptorText& text : texts) {
    PutU32(reply, text.FieldOffset, text.Offset);
    // The field keeps its bad offset, but no text is written. Without this check the subtraction
    // below would wrap for an offset past the end, and the copy would write outside the buffer.
    if (text.Offset >= reply.size()) continue;
    const std::size_t room = reply.size() - text.Offset;
    // The closing zero byte comes from the zeroed buffer, not from this copy. A text too long for
    // the remaining room is cut at the end of the buffer.
    std::memcpy(reply.data() + text.Offset, text.Text.data(), std::min(room, text.Text.size()));
    if (text.Unended) std::fill(reply.begin() + text.Offset + std::min(room, text.Text.size()), reply.end(), 'x');
  }
  return reply;
}
constexpr std::size_t kProductId = 16, kRevision = 20, kSerial = 24;

TEST(DeviceDescriptorReply, BusTypeAndTrimmedTextsAreRead) {
  // The texts lie apart and inside the announced 120 bytes: the model takes 40 to 62, the firmware
  // 70 to 77 and the serial 90 to 104. Blanks are put on both sides of the model and behind the
  // serial to show the trimming.
  const auto reply = Descriptor(120, 1024, 17,
                                {{kProductId, 40, "  Samsung SSD 980 1TB  "}, {kRevision, 70, "1B4QFXO7"},
                                 {kSerial, 90, "S64ANS0T123456 "}});
  const std::optional<DiskDescription> description = ReadDeviceDescriptor(reply);
  ASSERT_TRUE(description);
  EXPECT_EQ(description->busType, 17u);
  EXPECT_EQ(description->model, "Samsung SSD 980 1TB");
  EXPECT_EQ(description->firmware, "1B4QFXO7");
  EXPECT_EQ(description->serial, "S64ANS0T123456");
}

TEST(DeviceDescriptorReply, TextsOutsideTheDescriptorAreLeftEmpty) {
  struct Case {
    const char* Name;
    std::vector<std::uint8_t> Reply;
  };
  // Each bound is met at its first bad value: offset 1024 in a buffer of 1024, and offset 60 in a
  // descriptor of 60, where the text is in the buffer but not in the descriptor. The second case
  // claims 4096 bytes in a buffer of 1024, so the announced size cannot be the only limit. Offset
  // 8 points into the 36-byte record itself. In the unended case the 'x' bytes run from 1005 to
  // 1023.
  const Case kCases[] = {
      {"no texts", Descriptor(40, 1024, 17, {})},
      {"offsets past the buffer", Descriptor(4096, 1024, 17, {{kProductId, 1024, "M"}, {kSerial, 0xFFFFFFFFu, "S"}})},
      {"texts past the descriptor's size", Descriptor(60, 1024, 17, {{kProductId, 60, "M"}, {kSerial, 80, "S"}})},
      {"offset into the record", Descriptor(120, 1024, 17, {{kProductId, 8, "M"}})},
      {"text without its end", Descriptor(1024, 1024, 17, {{kProductId, 1000, "MODEL", true}})},
      {"only blanks", Descriptor(120, 1024, 17, {{kProductId, 40, "    "}})},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::optional<DiskDescription> description = ReadDeviceDescriptor(c.Reply);
    // A bad text costs only that text: the description is still returned and its bus type still
    // holds.
    ASSERT_TRUE(description);
    EXPECT_EQ(description->busType, 17u);
    EXPECT_EQ(description->model, "");
    EXPECT_EQ(description->serial, "");
  }
}

// The limit is the 36-byte fixed record, tested from both sides with announced sizes 35 and 36. In
// the last case the 0xFF bytes announce a huge size, so only the real buffer length, 35, can lead
// to the refusal.
TEST(DeviceDescriptorReply, NoDescriptorWhenTheReplyIsNone) {
  EXPECT_FALSE(ReadDeviceDescriptor(std::vector<std::uint8_t>(1024, 0)));   // nothing written
  EXPECT_FALSE(ReadDeviceDescriptor(Descriptor(35, 1024, 17, {})));          // a size shorter than the record
  EXPECT_TRUE(ReadDeviceDescriptor(Descriptor(36, 1024, 17, {})));             // the record alone is one
  EXPECT_FALSE(ReadDeviceDescriptor(std::vector<std::uint8_t>(35, 0xFF)));  // a buffer shorter than the record
}

}  // namespace
}  // namespace ovix::platform::windows

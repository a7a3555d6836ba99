// Reads a skdump blob: records of a 4-byte tag, a 4-byte big-endian length and the payload.
#include "SkdumpBlob.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace ovix::platform {
namespace {

// Turns a blob into a DriveImage in one pass over its records. ParseSkdumpBlob checks each header
// and length against the bytes left, looks the tag up in kKnownTags, and stores the payload in the
// matching field; an unknown tag is skipped by its length. Malformed input throws a runtime_error,
// and so does a blob without the IDENTIFY record.
constexpr std::size_t kTagLength = 4;
constexpr std::size_t kRecordHeaderLength = 8;
constexpr std::size_t kStatusLength = 4;

enum class BlobRecord { Identify, Status, Data, Thresholds };

struct KnownTag {
  std::string_view tag;
  BlobRecord record;
  std::size_t length;
};

constexpr KnownTag kKnownTags[] = {
    {"IDFY", BlobRecord::Identify, kAtaSectorSize},
    {"SMST", BlobRecord::Status, kStatusLength},
    {"SMDT", BlobRecord::Data, kAtaSectorSize},
    {"SMTH", BlobRecord::Thresholds, kAtaSectorSize},
};

// Widening to 32 bits before the shift keeps a top byte of 0x80 or more from overflowing int.
// Bytes 00 00 02 00 give 512.
std::uint32_t BigEndian32(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// A tag for a message; bytes outside printable ASCII become '?' so a damaged blob cannot garble it.
std::string PrintableTag(std::string_view tag) {
  std::string printable(tag);
  for (char& c : printable) {
    if (c < 0x20 || c > 0x7E) c = '?';
  }
  return "\"" + printable + "\"";
}

[[noreturn]] void Reject(std::size_t offset, const std::string& problem) {
  throw std::runtime_error(problem + " at byte " + std::to_string(offset));
}

AtaSector CopySector(const unsigned char* payload) {
  AtaSector sector;
  std::memcpy(sector.data(), payload, kAtaSectorSize);
  return sector;
}

}  // namespace

DriveImage ParseSkdumpBlob(std::string_view bytes) {
  DriveImage image;
  // One flag per entry of kKnownTags, in the same order.
  bool seen[std::size(kKnownTags)] = {};
  const auto* blob = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t offset = 0;
  while (offset < bytes.size()) {
    if (bytes.size() - offset < kRecordHeaderLength) Reject(offset, "truncated record header");
    const std::string_view tag = bytes.substr(offset, kTagLength);
    const std::uint32_t length = BigEndian32(blob + offset + kTagLength);
    const std::size_t payload = offset + kRecordHeaderLength;
    // The header check ensures payload is within the blob, so the subtraction cannot wrap, and a
    // length near 4 GiB is refused without an addition that might overflow.
    if (bytes.size() - payload < length) {
      Reject(offset, "record " + PrintableTag(tag) + " of " + std::to_string(length) + " bytes is truncated");
    }
    const auto known =
        std::find_if(std::begin(kKnownTags), std::end(kKnownTags), [&](const KnownTag& k) { return k.tag == tag; });
    if (known != std::end(kKnownTags)) {
      if (length != known->length) {
        Reject(offset, "record " + PrintableTag(tag) + " has " + std::to_string(length) + " bytes, expected " +
                           std::to_string(known->length));
      }
      bool& repeated = seen[known - std::begin(kKnownTags)];
      if (repeated) Reject(offset, "record " + PrintableTag(tag) + " appears twice");
      repeated = true;
      switch (known->record) {
        case BlobRecord::Identify:
          image.identify = CopySector(blob + payload);
          break;
        case BlobRecord::Status:
          // Only a zero word means failing; without this record the image keeps its default.
          image.statusFailing = BigEndian32(blob + payload) == 0;
          break;
        case BlobRecord::Data:
          image.data = CopySector(blob + payload);
          break;
        case BlobRecord::Thresholds:
          image.thresholds = CopySector(blob + payload);
          break;
      }
    }
    // Even a record with no payload moves on by the 8 header bytes, so the loop ends.
    offset = payload + length;
  }
  constexpr std::size_t kIdentifyTag = 0;
  static_assert(kKnownTags[kIdentifyTag].record == BlobRecord::Identify);
  // An empty blob skips the loop and ends here too.
  if (!seen[kIdentifyTag]) throw std::runtime_error("no \"IDFY\" record (the IDENTIFY sector is required)");
  return image;
}

}  // namespace ovix::platform

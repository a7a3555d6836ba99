// The index file's bytes: a magic text, then length-prefixed little-endian fields, then an FNV-1a
// checksum of everything before it. Every count and length is bounded before anything is sized
// from it, so a damaged file costs no more than its own size.
#include <cstdint>
#include <cstring>

#include "DatabaseIndex.h"

namespace ovix::drivedb {

namespace {

// Turns a DatabaseIndex into one string of bytes and back. EncodeIndex appends the fields through
// a Writer and ends with the checksum; DecodeIndex checks the magic and checksum first, then lets
// ReadBody pull the fields through a Reader that moves forward and keeps its first failure. No
// field names or tags are stored, so the two sides agree only by order and width: a field added,
// dropped or moved on one side needs the same change on the other, and a new magic text to turn
// older files away.
constexpr std::string_view kMagic = "OVIXSMART drivedb index 1\n";
constexpr std::uint32_t kMostItems = 1u << 20;
constexpr std::uint32_t kLongestText = 1u << 20;

// XORs each byte in before multiplying, with the 64-bit product left to wrap. The result is stored
// in the file, so a change here makes existing indexes fail their check.
std::uint64_t Checksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, bytes from 0x80 up would be sign-extended where char is signed and hash
    // differently there.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

class Writer {
 public:
  void Number(std::uint64_t value) {
    // Shifts make the byte order independent of the machine: 258 becomes 02 01 and six zero bytes.
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void Text(std::string_view text) {
    Number(text.size());
    bytes_.append(text);
  }
  void Span(const TextSpan& span) {
    Number(span.Offset);
    Number(span.Length);
  }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Reads fields in sequence from bytes it does not own, which must outlive it. pos_ never passes
// the end, and that keeps bytes_.size() - pos_ from wrapping.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool Number(std::uint64_t& value) {
    if (bytes_.size() - pos_ < 8) return Fail("cut short");
    value = 0;
    for (int i = 0; i < 8; ++i) value |= std::uint64_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
    pos_ += 8;
    return true;
  }
  bool Signed(std::int64_t& value) {
    std::uint64_t raw = 0;
    if (!Number(raw)) return false;
    // Copies the bits, so a negative value that EncodeIndex cast to unsigned comes back unchanged.
    std::memcpy(&value, &raw, sizeof value);
    return true;
  }
  bool Line(int& line) {
    std::uint64_t value = 0;
    if (!Number(value)) return false;
    // The limit is 1048576 * 64 = 67108864, which fits an int. A negative line, cast to unsigned
    // when written, arrives as a huge number and is refused here.
    if (value > kMostItems * 64ull) return Fail("a line number out of range");
    line = static_cast<int>(value);
    return true;
  }
  bool Count(std::uint32_t& count) {
    std::uint64_t value = 0;
    if (!Number(value)) return false;
    // An item takes at least one byte, so a count above the bytes left cannot be true: with 40
    // left, 41 is refused before the caller resizes a list by it.
    if (value > kMostItems || value > bytes_.size() - pos_) return Fail("a count out of range");
    count = static_cast<std::uint32_t>(value);
    return true;
  }
  bool Text(std::string& text) {
    std::uint64_t length = 0;
    if (!Number(length)) return false;
    if (length > kLongestText || length > bytes_.size() - pos_) return Fail("a text longer than the file");
    text.assign(bytes_.data() + pos_, static_cast<std::size_t>(length));
    pos_ += static_cast<std::size_t>(length);
    return true;
  }
  bool Span(TextSpan& span) {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    if (!Number(offset) || !Number(length)) return false;
    // Subtracts rather than adding offset and length, whose sum could wrap and look small.
    if (offset > kLargestDatabaseFile || length > kLargestDatabaseFile - offset) return Fail("an entry out of range");
    span = TextSpan{static_cast<std::size_t>(offset), static_cast<std::size_t>(length)};
    return true;
  }
  bool AtEnd() const { return pos_ == bytes_.size(); }
  const std::string& Why() const { return why_; }

 private:
  bool Fail(const char* why) {
    if (why_.empty()) why_ = why;
    return false;
  }
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::string why_;
};

bool ReadIdentity(Reader& in, FileIdentity& identity) {
  std::uint64_t exists = 0;
  if (!in.Number(exists) || !in.Number(identity.Size) || !in.Signed(identity.Modified) ||
      !in.Signed(identity.Changed) || !in.Number(identity.Inode) || !in.Number(identity.Device)) {
    return false;
  }
  identity.Exists = exists != 0;
  return true;
}

// Reads in the order EncodeIndex writes. On false the index is left partly filled, and DecodeIndex
// drops it.
bool ReadBody(Reader& in, DatabaseIndex& index) {
  std::uint32_t count = 0;
  if (!in.Text(index.SearchKey) || !in.Count(count)) return false;
  index.Considered.resize(count);
  for (ConsideredFile& file : index.Considered) {
    if (!in.Text(file.Path) || !ReadIdentity(in, file.Identity)) return false;
  }
  if (!in.Count(count)) return false;
  index.PassedOver.resize(count);
  for (std::string& path : index.PassedOver) {
    if (!in.Text(path)) return false;
  }
  if (!in.Text(index.Source) || !in.Text(index.Version) || !in.Span(index.Default) || !in.Count(count)) return false;
  index.Refused.resize(count);
  for (RefusedEntry& refused : index.Refused) {
    if (!in.Line(refused.Line) || !in.Text(refused.Reason)) return false;
  }
  if (!in.Count(count)) return false;
  index.Entries.resize(count);
  for (IndexedEntry& entry : index.Entries) {
    std::uint32_t required = 0;
    if (!in.Line(entry.Line) || !in.Span(entry.Span) || !in.Count(required)) return false;
    entry.Required.resize(required);
    for (std::string& text : entry.Required) {
      if (!in.Text(text)) return false;
    }
  }
  return true;
}

}  // namespace

std::string EncodeIndex(const DatabaseIndex& index) {
  Writer out;
  out.Bytes().append(kMagic);
  out.Text(index.SearchKey);
  out.Number(index.Considered.size());
  for (const ConsideredFile& file : index.Considered) {
    out.Text(file.Path);
    const FileIdentity& identity = file.Identity;
    out.Number(identity.Exists ? 1 : 0);
    out.Number(identity.Size);
    out.Number(static_cast<std::uint64_t>(identity.Modified));
    out.Number(static_cast<std::uint64_t>(identity.Changed));
    out.Number(identity.Inode);
    out.Number(identity.Device);
  }
  out.Number(index.PassedOver.size());
  for (const std::string& path : index.PassedOver) out.Text(path);
  out.Text(index.Source);
  out.Text(index.Version);
  out.Span(index.Default);
  out.Number(index.Refused.size());
  for (const RefusedEntry& refused : index.Refused) {
    out.Number(static_cast<std::uint64_t>(refused.Line));
    out.Text(refused.Reason);
  }
  out.Number(index.Entries.size());
  for (const IndexedEntry& entry : index.Entries) {
    out.Number(static_cast<std::uint64_t>(entry.Line));
    out.Span(entry.Span);
    out.Number(entry.Required.size());
    for (const std::string& text : entry.Required) out.Text(text);
  }
  // The sum is worked out before Number appends it, so it covers the magic and the fields but not
  // itself.
  out.Number(Checksum(out.Bytes()));
  return std::move(out.Bytes());
}

std::optional<DatabaseIndex> DecodeIndex(std::string_view bytes, std::string& why) {
  if (bytes.substr(0, kMagic.size()) != kMagic) {
    why = "not an index of this format";
    return std::nullopt;
  }
  // The magic is 26 bytes, so anything under 34 has no room for a checksum, and the last 8 bytes
  // would overlap the magic.
  if (bytes.size() < kMagic.size() + 8) {
    why = "cut short";
    return std::nullopt;
  }
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader sum(bytes.substr(bytes.size() - 8));
  std::uint64_t stored = 0;
  sum.Number(stored);
  if (stored != Checksum(body)) {
    why = "checksum does not match";
    return std::nullopt;
  }
  DatabaseIndex index;
  Reader in(body.substr(kMagic.size()));
  if (!ReadBody(in, index)) {
    why = in.Why();
    return std::nullopt;
  }
  if (!in.AtEnd()) {
    why = "bytes after the end";
    return std::nullopt;
  }
  // IndexedDatabase compares the source with Considered.back(), which needs a list that is not
  // empty and ends in the source.
  if (index.Considered.empty() || index.Considered.back().Path != index.Source) {
    why = "the file used is not the last one considered";
    return std::nullopt;
  }
  return index;
}

}  // namespace ovix::drivedb

// What every log decoder gives: the decoded log, or the reason it was refused. A refusal is the
// log's alone; the rest of a drive's data stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace ovix::logs {

constexpr std::size_t kLogPageSize = 512;

template <typename Log>
struct Decoded {
  std::optional<Log> Value;
  std::string Refusal;  // why the pages were not taken, when Value is empty

  bool Ok() const { return Value.has_value(); }
  static Decoded Refused(std::string why) { return Decoded{std::nullopt, std::move(why)}; }
  static Decoded Of(Log log) { return Decoded{std::move(log), {}}; }
};

// The record at `offset` of `bytes`, when the bytes hold all of it.
template <typename Record>
std::optional<Record> RecordAt(std::span<const std::uint8_t> bytes, std::size_t offset = 0) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(Record)) return std::nullopt;
  Record record;
  std::memcpy(&record, bytes.data() + offset, sizeof record);
  return record;
}

// The little-endian integer of `size` bytes at `offset` (size at most 8).
inline std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[offset + i];
  return value;
}

// "03h": a log address as the logs' documentation writes it.
std::string LogAddressText(std::uint8_t address);

// The page count `bytes` holds, or the reason it is not a whole number of pages.
std::optional<std::string> WholePagesRefusal(std::span<const std::uint8_t> bytes, std::size_t atLeast = 1);

}  // namespace ovix::logs

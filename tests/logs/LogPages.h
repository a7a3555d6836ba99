// Builds synthetic log pages for the decoders' tests: zeroed 512-byte pages with little-endian
// fields set at their offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovix::logs::test {

class LogPages {
 public:
  explicit LogPages(std::size_t pages = 1) : bytes_(pages * 512, 0) {}
  // Sets `size` bytes at `offset` (of the whole buffer) to `value`, least significant first.
  LogPages& Set(std::size_t offset, std::uint64_t value, std::size_t size = 1) {
    for (std::size_t i = 0; i < size; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace ovix::logs::test

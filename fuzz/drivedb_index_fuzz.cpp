// Fuzzes the reader of the drive database's index file (the tool's cache): any bytes are an index
// or refused with a reason, never a crash; an index read back writes the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "DatabaseIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  const std::optional<ovix::drivedb::DatabaseIndex> index = ovix::drivedb::DecodeIndex(bytes, why);
  if (!index) {
    if (why.empty()) std::abort();
    return 0;
  }
  if (ovix::drivedb::EncodeIndex(*index) != bytes) std::abort();
  return 0;
}

// Fuzzes the parsers of history's --since/--until and --attr. A text is either refused with a
// message (std::invalid_argument) or read: a time within a thousand years of now, or a sorted list
// of distinct fields each of which is an attribute ID or a field the store names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "HistoryQuery.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovix::history;
  const std::string text(reinterpret_cast<const char*>(data), size);
  constexpr Seconds kNow = 1797552000;
  try {
    const Seconds time = ParseTimeSpec(text, kNow);
    // Ages reach back a thousand years at most; dates are years 0000..9999.
    if (time < -62167219200 - 86400 || time > 253402300800) std::abort();
  } catch (const std::invalid_argument& error) {
    if (std::string(error.what()).empty()) std::abort();
  }
  try {
    const std::vector<int> fields = ParseAttributeList(text);
    if (fields.empty()) std::abort();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const int field = fields[i];
      if (i > 0 && fields[i - 1] >= field) std::abort();
      if (!(field >= 1 && field <= 255) && FieldName(field).empty()) std::abort();
    }
  } catch (const std::invalid_argument& error) {
    if (std::string(error.what()).empty()) std::abort();
  }
  return 0;
}

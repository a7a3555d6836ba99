// Fuzzes the last-values file as the component reads it: split into lines, each line into an
// entry. A line that gives an entry must write back as a line that reads as the same entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes.h"
#include "LastValuesFormat.h"

namespace {

std::uint32_t Raw32(const OvixSmartValue& v) {
  return v.Raw[0] | v.Raw[1] << 8 | v.Raw[2] << 16 | static_cast<std::uint32_t>(v.Raw[3]) << 24;
}

bool ReadsBackAs(const OvixSmartValue& read, const OvixSmartValue& written) {
  return read.Id == written.Id && read.Value == written.Value && read.Worst == written.Worst &&
         Raw32(read) == Raw32(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TStringList lines;
  lines.SetText(std::string(reinterpret_cast<const char*>(data), size));
  for (int i = 0; i < lines.GetCount(); ++i) {
    const OvixSmartValue entry = ParseLastValueLine(lines.Get(i));
    if (entry.Id == 0) continue;
    if (!ReadsBackAs(ParseLastValueLine(FormatLastValueLine(entry)), entry)) std::abort();
  }
  return 0;
}

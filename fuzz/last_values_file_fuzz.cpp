// Fuzzes a whole last-values file as track judges it before the component reads it, and the
// bytes as a serial number made into a file name. A line taken as a value line must write back as
// one that reads the same; a file is said to hold values exactly when one of its lines is such a
// line; a serial's file name must read back as the serial and never be a path or a control byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes.h"
#include "LastValuesFormat.h"
#include "OvixSmartHost.h"
#include "SafeFileName.h"

namespace {

std::uint32_t Raw32(const OvixSmartValue& v) {
  return v.Raw[0] | v.Raw[1] << 8 | v.Raw[2] << 16 | static_cast<std::uint32_t>(v.Raw[3]) << 24;
}

bool SameEntry(const OvixSmartValue& a, const OvixSmartValue& b) {
  return a.Id == b.Id && a.Value == b.Value && a.Worst == b.Worst && Raw32(a) == Raw32(b);
}

void CheckFileName(const std::string& serial, FileNameRules rules) {
  const std::string name = SafeFileNameComponent(serial, rules);
  if (name == "." || name == "..") std::abort();
  for (const char c : name) {
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\') std::abort();
  }
  if (name == serial) {
    if (!IsOrdinaryFileNameText(serial, rules)) std::abort();
    return;
  }
  if (name.find('%') == std::string::npos || TextOfSafeFileNameComponent(name) != serial) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TStringList lines;
  lines.SetText(text);
  bool holdsValues = false;
  for (int i = 0; i < lines.GetCount(); ++i) {
    if (!IsLastValueLine(lines.Get(i))) continue;
    holdsValues = true;
    const OvixSmartValue entry = ParseLastValueLine(lines.Get(i));
    const std::string written = FormatLastValueLine(entry);
    if (entry.Id == 0 || !IsLastValueLine(written) || !SameEntry(ParseLastValueLine(written), entry)) std::abort();
  }
  if (OvixHoldsLastValues(text) != holdsValues) std::abort();

  CheckFileName(text, FileNameRules::Posix);
  CheckFileName(text, FileNameRules::Windows);
  return 0;
}

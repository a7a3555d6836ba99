// Fuzzes the string list's text and comma text: any text splits without fault, and a list's
// comma text reads back as the same list, except that a last empty field of several is lost, as
// the framework writes it (nothing after the last comma) and reads it (a last comma adds nothing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TStringList lines;
  lines.SetText(text);
  lines.GetText();

  TStringList fields;
  fields.SetCommaText(text);
  TStringList again;
  again.SetCommaText(fields.GetCommaText());
  int expected = fields.GetCount();
  if (expected > 1 && fields.Get(expected - 1).empty()) --expected;
  if (again.GetCount() != expected) std::abort();
  for (int i = 0; i < expected; ++i) {
    if (again.Get(i) != fields.Get(i)) std::abort();
  }
  return 0;
}

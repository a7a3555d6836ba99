// Fuzzes the reader of smartd's attribute log (history --import-smartd). Every line that is not
// blank is either read or named as skipped; what is read is in range, and reads back the same when
// written out again in smartd's format.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SmartdAttributeLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovix::history;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SmartdLog log = ParseSmartdAttributeLog(text);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Blank as the reader sees it: spaces and tabs, before one carriage return at the end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") != std::string::npos) ++lines;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  if (log.Lines.size() + log.Problems.size() != lines) std::abort();
  std::string again;
  for (const SmartdLine& line : log.Lines) {
    if (line.Attributes.empty()) std::abort();
    char time[32];
    std::snprintf(time, sizeof time, "%04d-%02d-%02d %02d:%02d:%02d;", line.Time.Year, line.Time.Month, line.Time.Day,
                  line.Time.Hour, line.Time.Minute, line.Time.Second);
    again += time;
    for (const SmartdAttribute& attribute : line.Attributes) {
      if (attribute.Id < 1 || attribute.Id > 255 || attribute.Value < 0 || attribute.Value > 255 ||
          attribute.Raw >= (std::uint64_t{1} << 48))
        std::abort();
      again += "\t" + std::to_string(attribute.Id) + ";" + std::to_string(attribute.Value) + ";" +
               std::to_string(attribute.Raw) + ";";
    }
    again += "\n";
  }
  const SmartdLog reread = ParseSmartdAttributeLog(again);
  if (!reread.Problems.empty() || reread.Lines.size() != log.Lines.size()) std::abort();
  for (std::size_t i = 0; i < log.Lines.size(); ++i) {
    if (reread.Lines[i].Attributes.size() != log.Lines[i].Attributes.size()) std::abort();
    for (std::size_t j = 0; j < log.Lines[i].Attributes.size(); ++j) {
      const SmartdAttribute& a = log.Lines[i].Attributes[j];
      const SmartdAttribute& b = reread.Lines[i].Attributes[j];
      if (a.Id != b.Id || a.Value != b.Value || a.Raw != b.Raw) std::abort();
    }
  }
  // The file name's reading never fails, whatever the name.
  static_cast<void>(IdentityFromSmartdFileName(text, text.substr(0, text.size() / 2)));
  return 0;
}

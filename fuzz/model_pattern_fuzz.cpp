// Fuzzes the reading of database patterns: the bytes before the first zero byte are a pattern, the
// rest a model string. A pattern within the limits reads without a crash; one read as understood
// is one regcomp accepts; and whatever regcomp matches, the required texts and ModelPattern match
// too (the filter never drops a match).
#include <regex.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ModelPattern.h"
#include "PatternAnalysis.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t zero = input.find('\0');
  const std::string pattern(input.substr(0, zero));
  const std::string text(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1, 64));
  const ovix::drivedb::PatternAnalysis analysis = ovix::drivedb::AnalyzePattern(pattern);
  const ovix::drivedb::ModelPattern model(pattern);
  if (!analysis.Refusal.empty()) {
    if (model.Valid()) std::abort();  // a refused pattern is never used
    return 0;
  }
  regex_t expression;
  const std::string anchored = "^(" + pattern + ")$";
  if (regcomp(&expression, anchored.c_str(), REG_EXTENDED | REG_NOSUB) != 0) {
    if (analysis.Understood || model.Valid()) std::abort();  // regcomp refuses what was read as valid
    return 0;
  }
  const bool matches = text.find('\0') == std::string::npos && regexec(&expression, text.c_str(), 0, nullptr, 0) == 0;
  regfree(&expression);
  if (matches && !analysis.CanMatch(text)) std::abort();  // the filter dropped a match
  if (model.Valid() && model.Matches(text) != matches) std::abort();
  return 0;
}

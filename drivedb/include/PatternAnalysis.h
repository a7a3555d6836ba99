// What a drive database pattern costs and what every string it matches must contain, read without
// compiling it: the cost refuses a pattern whose compilation would take seconds and gigabytes, the
// required texts let a lookup skip compiling the patterns that cannot match a model.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovix::drivedb {

// The most a pattern may cost. A pattern within them compiles in tens of milliseconds and a few
// megabytes at worst; the real database's patterns stay far below them.
struct PatternLimits {
  std::size_t Length = 8192;       // bytes of pattern text
  std::size_t Depth = 32;          // groups nested in groups
  std::size_t Positions = 16384;   // characters and brackets once every {m,n} is written out
  std::size_t Repetitions = 128;   // *, +, ? and optional copies once every {m,n} is written out
};

struct PatternAnalysis {
  // Set when the pattern exceeds a limit: what it exceeds, e.g. "groups nested 2000 deep (at most 32)".
  std::string Refusal;
  // True when every construct of the pattern is one this reader knows as the system's regular
  // expressions read it; otherwise the pattern is compiled at once and tried on every string.
  bool Understood = false;
  // Every string the pattern matches holds at least one of these (case counts); empty: no such text
  // is known. They point into the pattern text analysed, which must outlive them.
  std::vector<std::string_view> Required;

  // False only when `text` cannot match: it holds none of the required texts.
  bool CanMatch(std::string_view text) const;
};

PatternAnalysis AnalyzePattern(std::string_view pattern, const PatternLimits& limits = PatternLimits{});

}  // namespace ovix::drivedb

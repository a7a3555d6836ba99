// The C syntax of drivedb.h, split into entries: `{ "a" "b", "c", "d", "e", "f" }` with comments and
// adjacent string literals joined, each entry with its line, or the reason it cannot be read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovix::drivedb {

struct RawEntry {
  int Line = 0;
  std::vector<std::string> Fields;  // the joined string of each field; empty when malformed
  std::string Error;                // why the entry cannot be read; empty when it can
  std::size_t Offset = 0;  // where its '{' stands in the text
  std::size_t Length = 0;  // up to and with its '}' (to the end of the text when it never closes)
};

// Every brace-enclosed entry of `text`, in order. Text outside entries other than comments and
// commas becomes an entry with an error, so nothing is silently skipped.
std::vector<RawEntry> SplitEntries(std::string_view text);

}  // namespace ovix::drivedb

// Log lines of watch on standard error, each starting with its syslog priority
// (<3> error, <4> warning, <6> info, <7> debug) as journald reads them.
#pragma once

#include <ostream>
#include <string>

namespace ovix::cli {

class WatchLog {
 public:
  WatchLog(std::ostream &out, bool verbose) : out_(out), verbose_(verbose) {}
  // Debug lines only with --verbose. Control characters in `text` (from drive
  // strings) are replaced, so one call is always exactly one line.
  void Write(int priority, const std::string &text);

 private:
  std::ostream &out_;
  bool verbose_;
};

}  // namespace ovix::cli

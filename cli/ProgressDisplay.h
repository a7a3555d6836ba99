// Progress of a running self-test: a bar redrawn in place on a terminal, plain lines (only
// when the figure changes) in a pipe or a log.
#pragma once

#include <cstdint>
#include <ostream>

namespace ovix::cli {

class ProgressDisplay {
 public:
  ProgressDisplay(std::ostream& out, bool terminal) : out_(out), terminal_(terminal) {}
  // A wait that ends in an error leaves no bar line open either.
  ~ProgressDisplay() { Finish(); }
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;
  // Percentage of the test still to run, as the drive counts it (tens of percent, up to 150).
  void Show(std::uint32_t remaining);
  // Ends the bar's line, if one was drawn.
  void Finish();

 private:
  std::ostream& out_;
  bool terminal_;
  bool shown_ = false;
  std::uint32_t last_ = 0;
};

}  // namespace ovix::cli

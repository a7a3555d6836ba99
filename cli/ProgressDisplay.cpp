// Drawing of the self-test progress.
#include "ProgressDisplay.h"

#include <algorithm>
#include <string>

namespace ovix::cli {

namespace {

// Show remembers the last figure and that something was drawn; Finish uses that flag to end an
// open bar line, then clears it, so a second call prints nothing.
constexpr std::uint32_t kBarWidth = 20;

}  // namespace

void ProgressDisplay::Show(std::uint32_t remaining) {
  if (!terminal_) {
    if (!shown_ || remaining != last_) out_ << "In progress: " << remaining << "% remaining\n" << std::flush;
  } else {
    // Clamping keeps the unsigned subtraction from wrapping: 150 remaining gives 0 done and an
    // empty bar, 30 gives 70 done and 14 filled cells.
    const std::uint32_t done = 100 - std::min<std::uint32_t>(remaining, 100);
    const std::uint32_t filled = done * kBarWidth / 100;
    out_ << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << done
         << "% done, " << remaining << "% remaining " << std::flush;
  }
  shown_ = true;
  last_ = remaining;
}

void ProgressDisplay::Finish() {
  if (terminal_ && shown_) out_ << '\n';
  shown_ = false;
}

}  // namespace ovix::cli

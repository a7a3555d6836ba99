// The Ctrl-C flag, and a sleep that wakes for it in short steps. The platform files install the
// handler that sets the flag.
#include "InterruptWatch.h"

#include <algorithm>
#include <thread>

namespace ovix::cli {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;

// Short enough that Ctrl-C feels immediate, long enough not to cost the machine anything.
constexpr std::chrono::milliseconds kWakeStep{100};

}  // namespace

void NoteInterrupt() { gInterrupted = 1; }

void ForgetInterrupt() { gInterrupted = 0; }

bool InterruptWatch::Interrupted() const { return gInterrupted != 0; }

bool InterruptWatch::Sleep(std::chrono::duration<double> duration) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::nanoseconds>(duration);
  while (!Interrupted()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(until - now, kWakeStep));
  }
  return false;
}

}  // namespace ovix::cli

// Ctrl-C while the tool waits on a drive: the wait ends in an orderly way (the progress line
// closed, the user told what goes on) instead of the process dying mid-line.
#pragma once

#include <chrono>
#include <csignal>

namespace ovix::cli {

// Catches Ctrl-C (SIGINT; on Windows the console's Ctrl-C and Ctrl-Break) while it lives; the
// handler it replaced comes back afterwards. How it is caught is the platform's (InterruptWatchPosix.cpp,
// windows/InterruptWatch.cpp).
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Sleeps for `duration`; false as soon as Ctrl-C came (also when it came before).
  bool Sleep(std::chrono::duration<double> duration);
  bool Interrupted() const;
};

// Called by the platform's handler: async-signal-safe.
void NoteInterrupt();
// Called when a watch starts: forgets an earlier Ctrl-C.
void ForgetInterrupt();

}  // namespace ovix::cli

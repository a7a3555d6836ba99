// Ctrl-C while the tool waits on a drive: the wait ends in an orderly way (the progress line
// closed, the user told what goes on) instead of the process dying mid-line.
#pragma once

#include <chrono>
#include <csignal>

namespace ovix::cli {

// Catches SIGINT while it lives; the handler it replaced comes back afterwards.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // Sleeps for `duration`; false as soon as Ctrl-C came (also when it came before).
  bool Sleep(std::chrono::duration<double> duration);
  bool Interrupted() const;

 private:
  struct sigaction previous_ {};
};

}  // namespace ovix::cli

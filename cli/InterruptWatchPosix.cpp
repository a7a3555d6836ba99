// Ctrl-C on POSIX systems: SIGINT caught into the flag while an InterruptWatch lives.
#include <signal.h>

#include "InterruptWatch.h"

namespace ovix::cli {

namespace {

struct sigaction gPrevious {};

extern "C" void OnInterrupt(int) { NoteInterrupt(); }

}  // namespace

InterruptWatch::InterruptWatch() {
  ForgetInterrupt();
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &gPrevious);
}

InterruptWatch::~InterruptWatch() { sigaction(SIGINT, &gPrevious, nullptr); }

}  // namespace ovix::cli

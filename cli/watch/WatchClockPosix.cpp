// The self-pipe behind SystemWatchClock on POSIX systems: async-signal-safe
// handlers, a poll that sleeps.
#include "WatchClock.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <stdexcept>

namespace ovix::cli {

namespace {

constexpr int kCaught[] = {SIGTERM, SIGINT, SIGHUP};

int gPipe[2] = {-1, -1};
volatile sig_atomic_t gStop = 0;
volatile sig_atomic_t gHangup = 0;
struct sigaction gFormer[3];

extern "C" void OnSignal(int signal) {
  const int saved = errno;
  if (signal == SIGHUP) {
    gHangup = 1;
  } else {
    gStop = 1;
  }
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(gPipe[1], &byte, 1);
  errno = saved;
}

void Drain() {
  char buffer[64];
  while (read(gPipe[0], buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

SystemWatchClock::SystemWatchClock() {
  if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  gStop = 0;
  gHangup = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking call ends with EINTR and the stop is seen
  for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &action, &gFormer[i]);
}

SystemWatchClock::~SystemWatchClock() {
  for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &gFormer[i], nullptr);
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

EpochSeconds SystemWatchClock::Now() { return static_cast<EpochSeconds>(std::time(nullptr)); }

MonotonicTime SystemWatchClock::Monotonic() {
  timespec now{};
  // CLOCK_BOOTTIME goes on while the machine sleeps, so a round that fell due during a suspend
  // starts on resume rather than a whole interval later.
#ifdef CLOCK_BOOTTIME
  clock_gettime(CLOCK_BOOTTIME, &now);
#else
  clock_gettime(CLOCK_MONOTONIC, &now);
#endif
  return MonotonicTime(static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

WakeReason SystemWatchClock::SleepUntil(MonotonicTime deadline) {
  for (;;) {
    Drain();
    if (gStop) return WakeReason::Stop;
    if (gHangup) {
      gHangup = 0;
      return WakeReason::Hangup;
    }
    const long long left = (deadline - Monotonic()).count();
    if (left <= 0) return WakeReason::Timeout;
    // poll's timeout does not count a suspend; waking at least once a minute keeps a sleep that a
    // suspend interrupted from running on past its deadline.
    pollfd waiting{gPipe[0], POLLIN, 0};
    poll(&waiting, 1, static_cast<int>(left < 60000 ? left : 60000));
  }
}

bool SystemWatchClock::StopRequested() { return gStop != 0; }

}  // namespace ovix::cli

// SystemWatchClock on Windows: the console's stop events set a flag and an event object that the
// sleep waits on, so a stop is never lost between a check and the sleep. Kept apart from the rest
// of the tool because it needs the real <windows.h>, whose names clash with the component's own
// OS-call layer.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <stdexcept>

#include "WatchClock.h"

namespace ovix::cli {

namespace {

std::atomic<bool> gStop{false};
HANDLE gWake = nullptr;

// Runs on a thread of the console's. After a close or a shutdown the system ends the process
// soon anyway; the state files are saved whole or not at all.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      gStop = true;
      SetEvent(gWake);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

SystemWatchClock::SystemWatchClock() {
  gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (gWake == nullptr) throw std::runtime_error("cannot create the stop event");
  gStop = false;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

SystemWatchClock::~SystemWatchClock() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  CloseHandle(gWake);
  gWake = nullptr;
}

EpochSeconds SystemWatchClock::Now() { return static_cast<EpochSeconds>(std::time(nullptr)); }

MonotonicTime SystemWatchClock::Monotonic() {
  return std::chrono::duration_cast<MonotonicTime>(std::chrono::steady_clock::now().time_since_epoch());
}

WakeReason SystemWatchClock::SleepUntil(MonotonicTime deadline) {
  for (;;) {
    if (gStop) return WakeReason::Stop;
    const long long left = (deadline - Monotonic()).count();
    if (left <= 0) return WakeReason::Timeout;
    WaitForSingleObject(gWake, static_cast<DWORD>(left < 60000 ? left : 60000));
  }
}

bool SystemWatchClock::StopRequested() { return gStop; }

}  // namespace ovix::cli

// Ctrl-C on Windows: the console's Ctrl-C and Ctrl-Break caught into the flag while an
// InterruptWatch lives. Kept apart from the rest of the tool because it needs the real
// <windows.h>, whose names clash with the component's own OS-call layer.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "InterruptWatch.h"

namespace ovix::cli {

namespace {

// Runs on a thread of the console's; the other events (closing the window, logging off) keep
// their default handling.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  NoteInterrupt();
  return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch() {
  ForgetInterrupt();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

InterruptWatch::~InterruptWatch() { SetConsoleCtrlHandler(OnConsoleEvent, FALSE); }

}  // namespace ovix::cli

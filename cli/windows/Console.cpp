// Standard output on Windows. Kept apart from the rest of the tool because it needs the real
// <windows.h>, whose names clash with the component's own OS-call layer.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "Console.h"

namespace ovix::cli {

namespace {

UINT previousOutputCodePage = 0;

// The code page belongs to the console, which outlives the tool.
void RestoreOutputCodePage() { SetConsoleOutputCP(previousOutputCodePage); }

}  // namespace

bool PrepareStandardOutput() {
  // Binary mode: the C runtime would otherwise turn every LF into CR LF, and the CR LF lines of a
  // report into CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // _isatty is also true for NUL; only a console accepts a console mode.
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) return false;
  previousOutputCodePage = GetConsoleOutputCP();
  if (previousOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreOutputCodePage);
  return true;
}

}  // namespace ovix::cli

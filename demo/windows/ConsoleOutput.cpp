// Standard output on Windows. The demo is a windows program: started from a console it gets no
// console of its own, and its standard output and error lead nowhere unless the console's user
// led them to a file or a pipe. Those that lead nowhere are opened on the console of the program
// that started the demo (cmd.exe, PowerShell), so that --help and the messages are seen there.
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "ConsoleOutput.h"

namespace {

// A handle the demo was given: a file, a pipe, or a console of the parent's choosing.
bool LeadsSomewhere(DWORD stream) {
  HANDLE handle = GetStdHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  SetLastError(NO_ERROR);
  return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

void OpenOnConsole(std::FILE* file, DWORD stream) {
  if (std::freopen("CONOUT$", "w", file) == nullptr) return;
  // The system's view of the stream follows the C library's.
  const std::intptr_t handle = _get_osfhandle(_fileno(file));
  if (handle != -1 && handle != -2) SetStdHandle(stream, reinterpret_cast<HANDLE>(handle));
}

}  // namespace

void ovix::demo::ConnectConsoleOutput() {
  const bool outputLeads = LeadsSomewhere(STD_OUTPUT_HANDLE);
  const bool errorLeads = LeadsSomewhere(STD_ERROR_HANDLE);
  if (outputLeads && errorLeads) return;
  // Fails when the parent has no console (started from Explorer) or the demo has one already.
  if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
  if (!outputLeads) OpenOnConsole(stdout, STD_OUTPUT_HANDLE);
  if (!errorLeads) OpenOnConsole(stderr, STD_ERROR_HANDLE);
}

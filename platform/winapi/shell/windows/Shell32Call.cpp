// Calls shell32's ShellExecuteExA with a record built from the system headers' own definition.
#include "Shell32Call.h"

#include <windows.h>
#include <shellapi.h>

ovix::platform::Shell32Result ovix::platform::CallShellExecuteOpen(void* owner, const char* file, int show,
                                                                   std::uint32_t mask) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // The process handle is never handed back, so the shell need not keep one open for us.
  info.fMask = mask & ~static_cast<std::uint32_t>(SEE_MASK_NOCLOSEPROCESS);
  info.hwnd = static_cast<HWND>(owner);
  info.lpVerb = "open";
  info.lpFile = file;
  info.nShow = show;
  Shell32Result result;
  result.Opened = ::ShellExecuteExA(&info) != FALSE;
  result.LastError = GetLastError();
  result.InstApp = reinterpret_cast<std::intptr_t>(info.hInstApp);
  return result;
}

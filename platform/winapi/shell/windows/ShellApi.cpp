// ShellExecuteExA on Windows: checks the address, then hands it to the shell's own call.
#include "ShellApi.h"

#include <utility>

#include "Shell32Call.h"
#include "WebAddress.h"

namespace {

ovix::platform::ShellLauncher& InstalledLauncher() {
  static ovix::platform::ShellLauncher launcher;
  return launcher;
}

constexpr char kShellCall[] = "ShellExecuteExA";
constexpr std::intptr_t kShellSuccess = 42;  // any value above 32 means success

}  // namespace

void ovix::platform::SetShellLauncher(ShellLauncher launcher) { InstalledLauncher() = std::move(launcher); }

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo) {
  if (pExecInfo == nullptr || pExecInfo->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pExecInfo->hProcess = nullptr;
  const std::string verb = pExecInfo->lpVerb != nullptr ? pExecInfo->lpVerb : "open";
  const std::string file = pExecInfo->lpFile != nullptr ? pExecInfo->lpFile : "";
  if (verb != "open" || !ovix::platform::IsWebAddress(file)) {
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (const ovix::platform::ShellLauncher& launcher = InstalledLauncher()) {
    const bool started = launcher(*pExecInfo, {kShellCall, file});
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(started ? kShellSuccess : SE_ERR_NOASSOC);
    SetLastError(started ? ERROR_SUCCESS : ERROR_NO_ASSOCIATION);
    return started ? TRUE : FALSE;
  }
  const ovix::platform::Shell32Result result =
      ovix::platform::CallShellExecuteOpen(pExecInfo->hwnd, file.c_str(), pExecInfo->nShow, pExecInfo->fMask);
  pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(result.InstApp);
  SetLastError(result.LastError);
  return result.Opened ? TRUE : FALSE;
}

// ShellExecuteExA on Windows: checks the address, then hands it to the shell's own call.
#include "ShellApi.h"

#include "Shell32Call.h"
#include "ShellRequest.h"

namespace {

constexpr char kShellCall[] = "ShellExecuteExA";

}  // namespace

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo) {
  const std::optional<std::string> file = ovix::platform::AcceptedShellAddress(pExecInfo);
  if (!file) return FALSE;
  // An empty std::function tests false, so shell32 is reached only when no launcher is installed.
  if (const ovix::platform::ShellLauncher& launcher = ovix::platform::InstalledShellLauncher()) {
    const bool started = launcher(*pExecInfo, {kShellCall, *file});
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(started ? ovix::platform::kShellSuccess : SE_ERR_NOASSOC);
    SetLastError(started ? ERROR_SUCCESS : ERROR_NO_ASSOCIATION);
    return started ? TRUE : FALSE;
  }
  // Only the owner window, address, show mode and mask go on; the caller's parameters, directory
  // and class are dropped.
  const ovix::platform::Shell32Result result =
      ovix::platform::CallShellExecuteOpen(pExecInfo->hwnd, file->c_str(), pExecInfo->nShow, pExecInfo->fMask);
  pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(result.InstApp);
  // Set last, so that GetLastError gives the caller the value captured right after the shell's
  // call.
  SetLastError(result.LastError);
  return result.Opened ? TRUE : FALSE;
}

// The request check and the launcher seam shared by the Linux and the Windows shell call.
#include "ShellRequest.h"

#include <utility>

#include "WebAddress.h"

namespace ovix::platform {
namespace {

// The static is built on first use, so SetShellLauncher works even during another source file's
// static initialisation.
ShellLauncher& Launcher() {
  static ShellLauncher launcher;
  return launcher;
}

}  // namespace

void SetShellLauncher(ShellLauncher launcher) { Launcher() = std::move(launcher); }

const ShellLauncher& InstalledShellLauncher() { return Launcher(); }

std::optional<std::string> AcceptedShellAddress(SHELLEXECUTEINFOA* info) {
  if (info == nullptr || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  info->hProcess = nullptr;
  // A null verb counts as "open", but the comparison is exact: "Open" or an empty verb is refused.
  // A null lpFile becomes an empty string, which IsWebAddress rejects for lack of a scheme.
  const std::string verb = info->lpVerb != nullptr ? info->lpVerb : "open";
  const std::string file = info->lpFile != nullptr ? info->lpFile : "";
  if (verb != "open" || !IsWebAddress(file)) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  return file;
}

}  // namespace ovix::platform

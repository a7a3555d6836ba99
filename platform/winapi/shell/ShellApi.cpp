// ShellExecuteExA on Linux: checks the address and hands it to xdg-open, started without a shell.
#include "ShellApi.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <utility>

#include "WebAddress.h"

extern char** environ;

namespace {

constexpr char kOpener[] = "xdg-open";
constexpr std::intptr_t kShellSuccess = 42;  // any value above 32 means success

ovix::platform::ShellLauncher& InstalledLauncher() {
  static ovix::platform::ShellLauncher launcher;
  return launcher;
}

bool SpawnDetached(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return false;
  // The opener should start with no signal blocked, whatever this thread blocks.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
  pid_t child = 0;
  const int result = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) return false;
  // The opener may run as long as the browser does; reap it without making the caller wait.
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}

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
  const std::vector<std::string> command{kOpener, file};
  const ovix::platform::ShellLauncher& launcher = InstalledLauncher();
  const bool started = launcher ? launcher(*pExecInfo, command) : SpawnDetached(command);
  if (!started) {
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    SetLastError(ERROR_NO_ASSOCIATION);
    return FALSE;
  }
  pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(kShellSuccess);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// ShellExecuteExA on Linux: checks the address and hands it to xdg-open, started without a shell.
#include "ShellApi.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>
#include <utility>

#include "ShellRequest.h"

extern char** environ;

namespace {

constexpr char kOpener[] = "xdg-open";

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

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo) {
  const std::optional<std::string> file = ovix::platform::AcceptedShellAddress(pExecInfo);
  if (!file) return FALSE;
  const std::vector<std::string> command{kOpener, *file};
  const ovix::platform::ShellLauncher& launcher = ovix::platform::InstalledShellLauncher();
  const bool started = launcher ? launcher(*pExecInfo, command) : SpawnDetached(command);
  if (!started) {
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_NOASSOC);
    SetLastError(ERROR_NO_ASSOCIATION);
    return FALSE;
  }
  pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(ovix::platform::kShellSuccess);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

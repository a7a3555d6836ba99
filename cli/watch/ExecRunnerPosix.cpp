// The --exec program on POSIX systems: posix_spawn and its supervision (exit
// status, time limit, stop request).
#include "ExecRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char **environ;

namespace ovix::cli {

namespace {

constexpr std::string_view kOurPrefix = "OVIXSMART_";
constexpr int kPollMilliseconds = 10;

std::vector<std::string> BuildEnvironment(const EnvironmentVariables &variables) {
  std::vector<std::string> entries;
  for (char **entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    // Values of our own names come only from the drive, never from whoever
    // started us.
    if (std::string_view(*entry).starts_with(kOurPrefix)) continue;
    entries.emplace_back(*entry);
  }
  for (const auto &[name, value] : variables) entries.push_back(name + "=" + value);
  return entries;
}

// Owns posix_spawn's attribute and file-action objects.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    // A group of its own, so that a script and everything it started can be
    // stopped together.
    posix_spawnattr_setpgroup(&attributes_, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, STDERR_FILENO, STDOUT_FILENO);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup &) = delete;
  SpawnSetup &operator=(const SpawnSetup &) = delete;
  const posix_spawnattr_t *Attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t *Actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended with wait status " + std::to_string(status);
}

}  // namespace

ExecOutcome ExecRunner::Run(const EnvironmentVariables &variables) const {
  std::vector<std::string> environment = BuildEnvironment(variables);
  std::vector<char *> envp;
  for (std::string &entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = program_;
  char *argv[] = {program.data(), nullptr};

  SpawnSetup setup;
  pid_t child = -1;
  const int error = posix_spawn(&child, program.c_str(), setup.Actions(), setup.Attributes(), argv, envp.data());
  if (error != 0) return {ExecOutcome::NotStarted, std::strerror(error)};

  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {ExecOutcome::Succeeded, DescribeStatus(status)};
      kill(-child,
           SIGKILL);  // whatever the failed program left running in its group
      return {ExecOutcome::Failed, DescribeStatus(status)};
    }
    const bool stop = stopRequested_ && stopRequested_();
    if (stop || std::chrono::steady_clock::now() >= deadline) {
      kill(-child, SIGKILL);
      WaitFor(child);
      return {stop ? ExecOutcome::Abandoned : ExecOutcome::TimedOut, ""};
    }
    poll(nullptr, 0, kPollMilliseconds);  // a signal cuts this short, which is
                                          // what a stop wants
  }
}

}  // namespace ovix::cli

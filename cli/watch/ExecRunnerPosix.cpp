// The --exec program on POSIX systems: posix_spawn and its supervision (exit
// status, time limit, stop request), and the end of everything it started.
#include "ExecRunner.h"

#ifdef __linux__
#include <dirent.h>
#include <sys/prctl.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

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

#ifdef __linux__
// The processes whose parent is this one, from /proc (a child of any of our threads counts).
std::set<pid_t> OurChildren() {
  std::set<pid_t> children;
  DIR *proc = opendir("/proc");
  if (proc == nullptr) return children;
  const pid_t self = getpid();
  while (const dirent *entry = readdir(proc)) {
    char *end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    // "pid (command) state ppid ...": the command may hold anything, so the fields after it are
    // found from its last ')'.
    std::ifstream statFile(std::string("/proc/") + entry->d_name + "/stat");
    const std::string line((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self) {
      children.insert(static_cast<pid_t>(pid));
    }
  }
  closedir(proc);
  return children;
}

// Ends every process the program started, also those that left its group or session (setsid)
// and ignore SIGTERM: as the subreaper, this process inherits each orphaned descendant, so killing
// its children until none is left (ours from before excepted) reaches them all, top down.
void EndDescendants(pid_t group, const std::set<pid_t> &earlierChildren) {
  kill(-group, SIGKILL);
  constexpr int kMaxPasses = 1000;  // each pass kills a whole generation; a fork bomb runs out
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    std::set<pid_t> found;
    for (const pid_t child : OurChildren()) {
      if (earlierChildren.count(child) == 0) found.insert(child);
    }
    if (found.empty()) return;
    for (const pid_t child : found) kill(child, SIGKILL);
    for (const pid_t child : found) WaitFor(child);
  }
}

// Orphans of the program come to us rather than to init, so that they can be found and ended.
bool BecomeSubreaper() { return prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0; }
#endif

// After the program has ended or was stopped: its group, and on Linux every descendant.
class Descendants {
 public:
  Descendants() {
#ifdef __linux__
    subreaper_ = BecomeSubreaper();
    if (subreaper_) earlier_ = OurChildren();
#endif
  }
  void End(pid_t group) const {
#ifdef __linux__
    if (subreaper_) {
      EndDescendants(group, earlier_);
      return;
    }
#endif
    kill(-group, SIGKILL);
  }

 private:
#ifdef __linux__
  bool subreaper_ = false;
  std::set<pid_t> earlier_;
#endif
};

}  // namespace

ExecOutcome ExecRunner::Run(const EnvironmentVariables &variables) const {
  std::vector<std::string> environment = BuildEnvironment(variables);
  std::vector<char *> envp;
  for (std::string &entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = program_;
  char *argv[] = {program.data(), nullptr};

  SpawnSetup setup;
  const Descendants descendants;
  pid_t child = -1;
  const int error = posix_spawn(&child, program.c_str(), setup.Actions(), setup.Attributes(), argv, envp.data());
  if (error != 0) return {ExecOutcome::NotStarted, std::strerror(error)};

  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      // Whatever the program left running ends with it.
      descendants.End(child);
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {ExecOutcome::Succeeded, DescribeStatus(status)};
      return {ExecOutcome::Failed, DescribeStatus(status)};
    }
    const bool stop = stopRequested_ && stopRequested_();
    if (stop || std::chrono::steady_clock::now() >= deadline) {
      kill(-child, SIGKILL);
      WaitFor(child);
      descendants.End(child);
      return {stop ? ExecOutcome::Abandoned : ExecOutcome::TimedOut, ""};
    }
    poll(nullptr, 0, kPollMilliseconds);  // a signal cuts this short, which is
                                          // what a stop wants
  }
}

}  // namespace ovix::cli

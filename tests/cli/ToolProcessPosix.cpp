// The tool as a subprocess on POSIX systems: fork/exec with its standard output on a pipe or a
// pseudo-terminal, or in the background with its output in files. (Windows starts it in
// windows/ToolProcess.cpp.)
#include "ToolRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "TestDrives.h"

namespace ovix::testing {

namespace {

// `interrupt`: called after each piece of standard output arrives.
void Drain(int outFd, int errFd, std::string& out, std::string& err, const std::function<void()>& interrupt) {
  // Both streams are polled together: reading one to its end first could hang, with the tool
  // blocked on a full pipe for the other.
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A finished stream has its descriptor set to -1, which poll ignores.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
        if (i == 0) interrupt();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // End of file, or EIO from a pseudo-terminal whose other side has closed.
      fds[i].fd = -1;
      --open;
    }
  }
}

[[noreturn]] void ExecTool(const std::vector<std::string>& arguments, const std::string& workingDirectory) {
  // _exit, unlike exit, leaves alone the exit handlers and unflushed stdio buffers the child
  // inherited from the test process.
  if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) _exit(126);
  std::vector<char*> argv;
  std::string program = OVIX_CLI_TOOL;
  argv.push_back(program.data());
  // argv points into these strings, so they have to stay alive and unchanged until execv.
  std::vector<std::string> copies = WithTestDriveDatabase(arguments);
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Folds both endings into one number as shells do: exit code 3 stays 3, death by SIGINT (2) gives
// 130, by SIGKILL (9) gives 137.
int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                StandardOutput output, const std::string& interruptMarker) {
  int errPipe[2];
  if (pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  int outFd = -1;
  pid_t child = -1;
  if (output == StandardOutput::Terminal) {
    // forkpty makes the terminal the child's standard input, output and error; the dup2 below then
    // moves standard error to its own pipe.
    child = forkpty(&outFd, nullptr, nullptr, nullptr);
  } else {
    int outPipe[2];
    if (pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
    child = fork();
    if (child == 0) {
      dup2(outPipe[1], STDOUT_FILENO);
      close(outPipe[0]);
      close(outPipe[1]);
    } else {
      // While the parent held a write end, read would never report end of file and Drain would not
      // return; the same goes for errPipe below.
      close(outPipe[1]);
      outFd = outPipe[0];
    }
  }
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    close(errPipe[0]);
    close(errPipe[1]);
    ExecTool(arguments, workingDirectory);
  }
  close(errPipe[1]);

  ToolRun run;
  bool interrupted = false;
  // The child stays unreaped (a zombie at worst) until waitpid below, so its pid is still its own.
  auto interrupt = [&] {
    // The whole output so far is searched, not just the newest piece, so a marker split across two
    // reads is still found. SIGINT is sent once at most.
    if (interrupted || interruptMarker.empty() || run.Out.find(interruptMarker) == std::string::npos) return;
    kill(child, SIGINT);
    interrupted = true;
  };
  // Drained before waitpid, since a tool with more output than a pipe holds can't exit until
  // someone reads it.
  Drain(outFd, errPipe[0], run.Out, run.Err, interrupt);
  close(outFd);
  close(errPipe[0]);
  int waitStatus = 0;
  while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  run.Status = StatusOf(waitStatus);
  return run;
}

}  // namespace

ToolRun RunOvixSmart(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                     StandardOutput output) {
  return RunTool(arguments, workingDirectory, output, "");
}

ToolRun RunOvixSmartInterrupted(const std::vector<std::string>& arguments, const std::string& marker,
                                StandardOutput output) {
  return RunTool(arguments, "", output, marker);
}

BackgroundTool::BackgroundTool(const std::vector<std::string>& arguments, const std::string& outputFolder)
    : errFile_(outputFolder + "/stderr") {
  // Opened here, so that no output of an earlier run is taken for this one's.
  const int out = open((outputFolder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0 || err < 0) throw std::runtime_error("cannot create the output files in " + outputFolder);
  pid_ = fork();
  if (pid_ == 0) {
    // The copies dup2 makes don't carry O_CLOEXEC, so they survive execv while the original
    // descriptors close.
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    ExecTool(arguments, "");
  }
  close(out);
  close(err);
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

BackgroundTool::~BackgroundTool() {
  // Wait(0) still polls once, so a tool that has already ended is reaped, not killed. A running
  // one gets SIGKILL and up to ten seconds to be reaped.
  if (status_ == -1 && Wait(0) == -1) {
    kill(pid_, SIGKILL);
    Wait(10);
  }
}

// For use before Wait has returned a status: once the child is reaped, its pid may name another
// process.
void BackgroundTool::Signal(int signal) const { kill(pid_, signal); }

std::string BackgroundTool::Err() const {
  try {
    return ReadFileBytes(errFile_);
  } catch (const std::exception&) {
    return "";
  }
}

// Rereads the file every 5 ms. Text already present gives true even with zero seconds; a tool that
// exits without writing it is noticed only at the deadline.
bool BackgroundTool::WaitForError(const std::string& text, double seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (Err().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

int BackgroundTool::Wait(double seconds) {
  // A child can be reaped only once, so the status is kept for later calls; -1 stands for not
  // ended yet.
  if (status_ != -1) return status_;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    int waitStatus = 0;
    const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
    if (done == pid_) return status_ = StatusOf(waitStatus);
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace ovix::testing

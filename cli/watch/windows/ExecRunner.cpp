// The --exec program on Windows: CreateProcess with the program's path alone (no shell, no search
// of PATH), started suspended inside a job object so that the program and everything it starts
// can be stopped together when it overruns its time or fails.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ExecRunner.h"

namespace ovix::cli {

namespace {

constexpr std::string_view kOurPrefix = "OVIXSMART_";
constexpr DWORD kPollMilliseconds = 10;
// Exit codes from here up are NTSTATUS values of a crash (0xC0000005 is an access violation).
constexpr DWORD kFirstExceptionCode = 0xC0000000;

// Closes a handle when it goes out of scope.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle = nullptr) : handle_(handle) {}
  ~OwnedHandle() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle &) = delete;
  OwnedHandle &operator=(const OwnedHandle &) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The system's own words for an error, without the line end it ends them with.
std::string SystemMessage(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

std::string_view NameOf(std::string_view entry) {
  // Entries such as "=C:=C:\work" keep the drive's current folder; their name starts with '='.
  const std::size_t equals = entry.find('=', 1);
  return entry.substr(0, equals == std::string_view::npos ? entry.size() : equals);
}

// Ours without any OVIXSMART_* variable (names are case-blind on Windows), plus `variables`, in
// the sorted double-NUL-ended block CreateProcess takes.
std::string BuildEnvironmentBlock(const EnvironmentVariables &variables) {
  std::vector<std::string> entries;
  if (char *block = GetEnvironmentStringsA(); block != nullptr) {
    for (const char *entry = block; *entry != '\0'; entry += std::string_view(entry).size() + 1) {
      const std::string_view name = NameOf(entry);
      if (name.size() >= kOurPrefix.size() && SameNameIgnoringCase(name.substr(0, kOurPrefix.size()), kOurPrefix)) {
        continue;  // values of our own names come only from the drive, never from whoever started us
      }
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsA(block);
  }
  for (const auto &[name, value] : variables) entries.push_back(name + "=" + value);
  std::stable_sort(entries.begin(), entries.end(), [](const std::string &a, const std::string &b) {
    const std::string_view x = NameOf(a);
    const std::string_view y = NameOf(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return std::toupper(static_cast<unsigned char>(p)) < std::toupper(static_cast<unsigned char>(q));
    });
  });
  std::string block;
  for (const std::string &entry : entries) {
    block += entry;
    block += '\0';
  }
  block += '\0';
  return block;
}

// A job that ends every process in it when asked; the program is put in it before it runs.
OwnedHandle MakeJob() { return OwnedHandle(CreateJobObjectA(nullptr, nullptr)); }

// An inheritable handle for the program's standard input (NUL) and output (our standard error).
OwnedHandle InheritableNul() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return OwnedHandle(
      CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
}

OwnedHandle InheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return OwnedHandle();
  }
  return OwnedHandle(copy);
}

std::string DescribeExitCode(DWORD code) {
  if (code >= kFirstExceptionCode) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return std::string("ended by exception ") + hex;
  }
  return "exited with status " + std::to_string(code);
}

void StopAll(HANDLE job, HANDLE process) {
  TerminateJobObject(job, 1);
  TerminateProcess(process, 1);  // in case the job could not take it
  WaitForSingleObject(process, INFINITE);
}

}  // namespace

ExecOutcome ExecRunner::Run(const EnvironmentVariables &variables) const {
  std::string environment = BuildEnvironmentBlock(variables);
  // The command line is the quoted path alone; the path itself is given as the program to run, so
  // nothing is looked up on PATH and nothing in the line is read as arguments.
  std::string commandLine = "\"" + program_ + "\"";

  const OwnedHandle input = InheritableNul();
  const OwnedHandle output = InheritableCopy(GetStdHandle(STD_ERROR_HANDLE));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.Get();
  startup.hStdOutput = output.Get();
  startup.hStdError = output.Get();

  const OwnedHandle job = MakeJob();
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(program_.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                      environment.data(), nullptr, &startup, &started)) {
    return {ExecOutcome::NotStarted, SystemMessage(GetLastError())};
  }
  const OwnedHandle process(started.hProcess);
  const OwnedHandle thread(started.hThread);
  if (job.Valid()) AssignProcessToJobObject(job.Get(), process.Get());
  ResumeThread(thread.Get());

  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  for (;;) {
    if (WaitForSingleObject(process.Get(), kPollMilliseconds) == WAIT_OBJECT_0) {
      DWORD code = 0;
      GetExitCodeProcess(process.Get(), &code);
      if (code == 0) return {ExecOutcome::Succeeded, DescribeExitCode(code)};
      if (job.Valid()) TerminateJobObject(job.Get(), 1);  // whatever the failed program left running
      return {ExecOutcome::Failed, DescribeExitCode(code)};
    }
    const bool stop = stopRequested_ && stopRequested_();
    if (stop || std::chrono::steady_clock::now() >= deadline) {
      StopAll(job.Get(), process.Get());
      return {stop ? ExecOutcome::Abandoned : ExecOutcome::TimedOut, ""};
    }
  }
}

}  // namespace ovix::cli

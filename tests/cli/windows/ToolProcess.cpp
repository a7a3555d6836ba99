// Runs the tool on Windows: CreateProcessW with standard output and error on pipes, read by two
// threads so that neither pipe can fill up and stall the tool.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <stdexcept>
#include <thread>

#include "ToolRunner.h"

namespace ovix::testing {

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

// One argument as the C runtime's command-line parser reads it back: quoted, with backslashes
// doubled only where they precede a quote.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

Pipe InheritablePipe() {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe pipe;
  if (!CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) throw std::runtime_error("CreatePipe failed");
  SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
  return pipe;
}

void ReadAll(HANDLE from, std::string& into) {
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) into.append(buffer, got);
}

}  // namespace

ToolRun RunOvixSmart(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                     StandardOutput output) {
  if (output == StandardOutput::Terminal) throw std::logic_error("no pseudo-terminal on Windows");
  std::wstring commandLine = Quoted(Wide(OVIX_CLI_TOOL));
  for (const std::string& argument : WithTestDriveDatabase(arguments)) commandLine += L" " + Quoted(Wide(argument));

  // Wine under a heavy load now and then fails to start a process; starting is not what the tests
  // check, so a failed start is tried again before it counts.
  constexpr int kStartAttempts = 3;
  Pipe out{};
  Pipe err{};
  PROCESS_INFORMATION process{};
  BOOL started = FALSE;
  DWORD startError = 0;
  const std::wstring folder = Wide(workingDirectory);
  for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
    if (attempt > 0) {
      CloseHandle(out.read);
      CloseHandle(err.read);
      Sleep(500);
    }
    out = InheritablePipe();
    err = InheritablePipe();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             folder.empty() ? nullptr : folder.c_str(), &startup, &process);
    startError = started ? 0 : GetLastError();
    // The child holds its own copies; the pipes end when it exits.
    CloseHandle(out.write);
    CloseHandle(err.write);
  }
  ToolRun run;
  if (!started) {
    CloseHandle(out.read);
    CloseHandle(err.read);
    throw std::runtime_error("cannot start " + std::string(OVIX_CLI_TOOL) + ": error " + std::to_string(startError));
  }
  std::thread errorReader(ReadAll, err.read, std::ref(run.Err));
  ReadAll(out.read, run.Out);
  errorReader.join();
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  run.Status = static_cast<int>(status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(out.read);
  CloseHandle(err.read);
  return run;
}

}  // namespace ovix::testing

// A stand-in for a user's --exec program on Windows. What it does depends on the name it is
// copied to: "record" writes its argument count and environment beside itself, "fails" exits 3,
// "crashes" ends with an access-violation code, "hangs" starts a copy of itself that records its
// process id and both wait a minute, and "exits-late" (a child left behind) sleeps as well.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <fstream>
#include <string>
#include <string_view>

namespace {

std::string OwnPath() {
  char path[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

std::string Stem(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void Record(const std::string& self, int argc) {
  Write(self + ".args", std::to_string(argc - 1));
  std::string environment;
  if (char* block = GetEnvironmentStringsA(); block != nullptr) {
    for (const char* entry = block; *entry != '\0'; entry += std::string_view(entry).size() + 1) {
      environment += entry;
      environment += '\n';
    }
    FreeEnvironmentStringsA(block);
  }
  Write(self + ".env", environment);
}

void StartChild(const std::string& self) {
  std::string commandLine = "\"" + self + "\" child";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (CreateProcessA(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &started)) {
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = OwnPath();
  if (argc > 1 && std::string_view(argv[1]) == "child") {
    Write(self + ".child", std::to_string(GetCurrentProcessId()));
    Sleep(60000);
    return 0;
  }
  const std::string role = Stem(self);
  if (role == "record") Record(self, argc);
  if (role == "fails") return 3;
  if (role == "crashes") ExitProcess(0xC0000005);
  if (role == "hangs") {
    StartChild(self);
    Sleep(60000);
  }
  return 0;
}

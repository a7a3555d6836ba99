// The shell's own ShellExecuteExA, reached from sources that use the project's Windows types
// rather than the system headers.
#pragma once

#include <cstdint>

namespace ovix::platform {

struct Shell32Result {
  bool Opened = false;
  std::intptr_t InstApp = 0;    // the shell's hInstApp
  std::uint32_t LastError = 0;  // GetLastError after the call
};

// Opens `file` with the "open" verb through shell32, for the window `owner` (may be null).
Shell32Result CallShellExecuteOpen(void* owner, const char* file, int show, std::uint32_t mask);

}  // namespace ovix::platform

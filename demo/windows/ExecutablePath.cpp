// The program's path on Windows: the module file name of the process.
#include <windows.h>

#include "ExecutablePath.h"

std::string ovix::demo::ExecutablePath(const char* argv0) {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  if (length == 0 || length >= sizeof path) return argv0;
  return std::string(path, length);
}

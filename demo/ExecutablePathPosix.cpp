// The program's path on Linux: the link /proc/self/exe.
#include <filesystem>

#include "ExecutablePath.h"

std::string ovix::demo::ExecutablePath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : self.string();
}

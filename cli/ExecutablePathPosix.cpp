// The running program's file on Linux, from procfs.
#include <system_error>

#include "ExecutablePath.h"

namespace ovix::cli {

std::filesystem::path ExecutablePath() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace ovix::cli

// File helpers of the tool: read whole, replace atomically.
#include "FileOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ExitCodes.h"

namespace ovix::cli {

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw CliError(kExitFile, what + " " + path + ": " + std::strerror(error));
}

bool WriteAll(int fd, const std::string& contents) {
  std::size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

mode_t UsualFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read", path, errno);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void ReplaceFileAtomically(const std::string& path, const std::string& contents) {
  const std::filesystem::path target(path);
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // Hidden, so the collector (which reads *.prom) never picks it up half-written. Built by
  // appending: GCC 12 warns falsely (-Wrestrict) on "." + std::string at -O2.
  std::string hidden = ".";
  hidden.append(target.filename().string()).append(".XXXXXX");
  std::string temporary = (folder / hidden).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) Fail("cannot create a temporary file for", path, errno);

  const bool written = WriteAll(fd, contents) && fchmod(fd, UsualFileMode()) == 0 && fsync(fd) == 0;
  const int writeError = errno;
  if (close(fd) != 0 || !written) {
    unlink(temporary.c_str());
    Fail("cannot write", path, written ? errno : writeError);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    unlink(temporary.c_str());
    Fail("cannot replace", path, renameError);
  }
}

}  // namespace ovix::cli

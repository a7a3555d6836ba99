// Reading one drive file on POSIX systems: opened without blocking, so that a pipe cannot hang
// the read; the size is checked before anything is read and again while reading, for a file that
// grows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "DriveFileRead.h"
#include "DriveFolder.h"

namespace ovix::platform {
namespace {

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

// Closes the descriptor when the read is done or has failed.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

std::string ReadDriveFile(const std::filesystem::path& path) {
  const OpenFile file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) throw std::runtime_error(std::string("cannot be opened: ") + std::strerror(errno));
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) {
    throw std::runtime_error(std::string("is ") + KindOfFile(info.st_mode) + ", not a drive file");
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxDriveFileBytes) {
    throw std::runtime_error(DriveFileTooLarge(info.st_size));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t part = read(file.fd, buffer, sizeof buffer);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
    if (part == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(part));
    if (bytes.size() > kMaxDriveFileBytes) throw std::runtime_error(DriveFileTooLarge(bytes.size()));
  }
}

}  // namespace ovix::platform

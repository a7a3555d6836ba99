// Reads a folder of drive descriptions, in byte-wise name order, into the simulated drive set.
#include "DriveFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "DriveProfile.h"
#include "SkdumpBlob.h"

namespace ovix::platform {
namespace {

namespace fs = std::filesystem;

using DriveParser = DriveImage (*)(std::string_view);

struct DriveFileKind {
  std::string_view extension;
  DriveParser parse;
};

constexpr DriveFileKind kDriveFileKinds[] = {
    {".json", ParseDriveProfile},
    {".skdump", ParseSkdumpBlob},
};

const DriveFileKind* KindOf(const std::string& name) {
  const auto found = std::find_if(std::begin(kDriveFileKinds), std::end(kDriveFileKinds),
                                  [&](const DriveFileKind& k) { return name.ends_with(k.extension); });
  return found == std::end(kDriveFileKinds) ? nullptr : &*found;
}

const char* KindOfFile(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "not a regular file";
}

std::string TooLarge(std::uintmax_t size) {
  return std::to_string(size) + " bytes, more than the " + std::to_string(kMaxDriveFileBytes) +
         " a drive file may have";
}

// Closes the descriptor when the read is done or has failed.
struct OpenFile {
  int fd;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

// The whole file, links followed. Opened without blocking, so that a pipe cannot hang the read;
// the size is checked before anything is read and again while reading, for a file that grows.
std::string ReadDriveFile(const fs::path& path) {
  const OpenFile file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) throw std::runtime_error(std::string("cannot be opened: ") + std::strerror(errno));
  struct stat info {};
  if (fstat(file.fd, &info) != 0) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
  if (!S_ISREG(info.st_mode)) {
    throw std::runtime_error(std::string("is ") + KindOfFile(info.st_mode) + ", not a drive file");
  }
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxDriveFileBytes) throw std::runtime_error(TooLarge(info.st_size));
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t part = read(file.fd, buffer, sizeof buffer);
    if (part < 0 && errno == EINTR) continue;
    if (part < 0) throw std::runtime_error(std::string("cannot be read: ") + std::strerror(errno));
    if (part == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(part));
    if (bytes.size() > kMaxDriveFileBytes) throw std::runtime_error(TooLarge(bytes.size()));
  }
}

}  // namespace

std::vector<DriveImage> LoadDriveFolder(const std::string& directory) {
  std::vector<std::string> names;
  try {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      // Drives are the files of the folder; a folder inside it is no drive, whatever its name.
      // Any other entry of a drive file's name is read, so that what cannot be read is named.
      std::error_code notFollowed;
      if (KindOf(name) != nullptr && !entry.is_directory(notFollowed)) names.push_back(name);
    }
  } catch (const fs::filesystem_error& e) {
    throw std::runtime_error("drive folder " + directory + " cannot be listed: " + e.code().message());
  }
  // std::string compares as unsigned bytes, which is the order drive numbers follow.
  std::sort(names.begin(), names.end());

  std::vector<DriveImage> drives;
  drives.reserve(names.size());
  for (const std::string& name : names) {
    const fs::path path = fs::path(directory) / name;
    try {
      drives.push_back(KindOf(name)->parse(ReadDriveFile(path)));
    } catch (const std::exception& e) {
      // With '/' between folder and name on every system, as the caller wrote the folder.
      throw std::runtime_error(path.generic_string() + ": " + e.what());
    }
  }
  return drives;
}

}  // namespace ovix::platform

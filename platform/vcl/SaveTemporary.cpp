// The whole-file save's temporary: made nameless where the file system allows, locked for its
// writer's lifetime, named by a pattern of our own, and swept once its writer is gone.
#include "SaveTemporary.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string_view>

namespace {

constexpr std::string_view kMarker = ".ovixsave-";
constexpr std::string_view kExtension = ".tmp";
constexpr std::size_t kSuffixDigits = 12;
// Names stay well within the file system's 255-byte limit.
constexpr std::size_t kMaxBaseName = 200;

std::string FolderOf(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return fileName.substr(0, slash);
}

std::string BaseNameOf(const std::string& fileName) {
  const std::size_t slash = fileName.rfind('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t bits = generator();
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixDigits; ++i, bits >>= 4) suffix += kDigits[bits & 15];
  return suffix;
}

std::string NewTemporaryName(const std::string& target) {
  return FolderOf(target) + "/." + BaseNameOf(target).substr(0, kMaxBaseName) + std::string(kMarker) +
         RandomSuffix() + std::string(kExtension);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `name` still leads to the open file `fd` (not to another file, not to nothing).
bool NameLeadsTo(const std::string& name, int fd) {
  struct stat byName {};
  struct stat byDescriptor {};
  return lstat(name.c_str(), &byName) == 0 && fstat(fd, &byDescriptor) == 0 && SameFile(byName, byDescriptor);
}

// Errors with which a file system says it cannot make nameless files.
bool NoNamelessFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

constexpr int kAttempts = 100;

}  // namespace

bool IsSaveTemporaryName(const std::string& name) {
  const std::size_t tail = kMarker.size() + kSuffixDigits + kExtension.size();
  if (name.size() <= tail + 1 || name.front() != '.' || !name.ends_with(kExtension)) return false;
  const std::string_view rest = std::string_view(name).substr(name.size() - tail);
  if (!rest.starts_with(kMarker)) return false;
  for (const char c : rest.substr(kMarker.size(), kSuffixDigits)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

SaveTemporary::SaveTemporary(const std::string& target) : target_(target), folder_(FolderOf(target)) {
  // Each save clears what earlier saves into this folder left when they were killed.
  SweepStaleTemporaries(folder_);
  // Nameless first: it can leave nothing behind until it is linked in, moments before the rename.
  fd_ = open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    nameless_ = true;
    flock(fd_, LOCK_EX);
    return;
  }
  if (!NoNamelessFiles(errno)) return;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = NewTemporaryName(target_);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return;
    // A sweep may have found the file in the moment before the lock; then the name is gone (or
    // another's) and a new file is made.
    if (flock(fd, LOCK_EX) == 0 && NameLeadsTo(name, fd)) {
      fd_ = fd;
      name_ = name;
      return;
    }
    close(fd);
  }
  errno = EEXIST;
}

SaveTemporary::~SaveTemporary() {
  if (!committed_ && !name_.empty()) unlink(name_.c_str());
  if (fd_ >= 0) close(fd_);
}

bool SaveTemporary::WriteAndSync(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd_, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  // File systems that cannot sync this kind of file (EINVAL) have nothing to flush.
  return fsync(fd_) == 0 || errno == EINVAL;
}

// Links the nameless file in under a temporary name: directly where the process may (root), else
// through its /proc entry.
bool SaveTemporary::GiveName() {
  if (!name_.empty()) return true;
  const std::string self = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string name = NewTemporaryName(target_);
    if (linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ||
        linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      name_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool SaveTemporary::ReplaceTarget() {
  if (!GiveName()) return false;
  if (rename(name_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

void SweepStaleTemporaries(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const int dirFd = dirfd(listing);
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (!IsSaveTemporaryName(name)) continue;
    const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // A lock that can be taken has no writer behind it; the name must still be that file.
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(opened, named)) {
      unlinkat(dirFd, name.c_str(), 0);
    }
    close(fd);
  }
  closedir(listing);
}

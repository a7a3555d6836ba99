// Whole-file load and save of TStringList, a load optionally bounded in size. Saving goes through
// a temporary file beside the target that is renamed over it (SaveTemporary), so a failed or
// killed write never leaves a half-written file behind; links are followed, and a pipe or a
// device is written into.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>

#include "Classes.h"
#include "SaveTemporary.h"
#include "SysUtils.h"

namespace {

// Closes a descriptor unless released; used only on failure paths.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a deferred write error shows here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The file a name leads to: symbolic links are followed, so that a link stays and the file it
// names is the one replaced, as writing through the link would do. False, with errno set, for a
// chain of links that does not end or a link that cannot be read.
bool FollowLinks(const std::string& fileName, std::string& target) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit for one path
  target = fileName;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), link, sizeof link);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof link) {
      if (length > 0) errno = ENAMETOOLONG;
      return false;
    }
    const std::string next(link, static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    target = next.front() == '/' || slash == std::string::npos ? next : target.substr(0, slash + 1) + next;
  }
  errno = ELOOP;
  return false;
}

// Something that exists but is neither a regular file nor a folder: a pipe, a device, a socket.
bool IsSpecialFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

// The system's words for the error of the call that just failed; read before anything else can
// change errno.
std::string SystemReason(int error) { return error == 0 ? std::string() : std::strerror(error); }

std::string FileTooLargeReason(std::size_t maxBytes) {
  return SystemReason(EFBIG) + " (more than " + std::to_string(maxBytes) + " bytes)";
}

// The whole content of a regular file. One larger than maxBytes is refused before anything is
// read, and reading stops there too when the file grows meanwhile, so a huge file costs neither
// time nor memory.
std::string ReadRegularFile(const std::string& fileName, std::size_t maxBytes) {
  // Non-blocking, so that opening a pipe cannot hang; only a regular file has a whole content
  // to read (a pipe or a device may never end).
  FileDescriptor file(open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (file.Get() < 0 || fstat(file.Get(), &info) != 0) {
    const int error = errno;
    throw EFOpenError("Cannot open file " + fileName, SystemReason(error));
  }
  if (!S_ISREG(info.st_mode)) {
    throw EFOpenError("Cannot open file " + fileName,
                      S_ISDIR(info.st_mode) ? SystemReason(EISDIR) : std::string("Not a regular file"));
  }
  const auto tooLarge = [&] { return EFOpenError("Cannot open file " + fileName, FileTooLargeReason(maxBytes)); };
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) throw tooLarge();
  std::string content;
  char buffer[65536];
  for (;;) {
    // One byte more than may remain tells a file that grew past the bound.
    const std::size_t room = maxBytes - content.size();
    const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
    const ssize_t got = read(file.Get(), buffer, wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      throw EReadError("Stream read error", SystemReason(error));
    }
    if (got == 0) break;
    if (static_cast<std::size_t>(got) > room) throw tooLarge();
    content.append(buffer, static_cast<std::size_t>(got));
  }
  return content;
}

}  // namespace

void TStringList::LoadFromFile(const std::string& fileName) {
  LoadFromFile(fileName, std::numeric_limits<std::size_t>::max());
}

void TStringList::LoadFromFile(const std::string& fileName, std::size_t maxBytes) {
  const std::string content = ReadRegularFile(fileName, maxBytes);
  // The lines are replaced only once the whole file has been read.
  SetText(content);
}

void SaveBytesToFile(const std::string& fileName, const std::string& bytes) {
  std::string target;
  const auto cannotCreate = [&fileName](int error) {
    return EFCreateError("Cannot create file " + fileName, SystemReason(error));
  };
  const auto cannotWrite = [](int error) { return EWriteError("Stream write error", SystemReason(error)); };
  if (!FollowLinks(fileName, target)) throw cannotCreate(errno);

  // A pipe or a device has no content to keep and must not be swapped for a plain file.
  if (IsSpecialFile(target)) {
    FileDescriptor stream(open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (stream.Get() < 0) throw cannotCreate(errno);
    errno = 0;
    const bool written = WriteAll(stream.Get(), bytes);
    const int writeError = errno;
    if (!written) throw cannotWrite(writeError);
    if (!stream.Close()) throw cannotWrite(errno);
    return;
  }

  SaveTemporary file(target);
  if (!file.IsOpen()) throw cannotCreate(errno);

  // A file that is replaced keeps its permission bits.
  struct stat previous {};
  if (stat(target.c_str(), &previous) == 0 && S_ISREG(previous.st_mode)) {
    fchmod(file.Descriptor(), previous.st_mode & 07777);
  }

  errno = 0;
  if (!file.WriteAndSync(bytes)) throw cannotWrite(errno);
  if (!file.ReplaceTarget()) throw cannotCreate(errno);
}

void TStringList::SaveToFile(const std::string& fileName) const { SaveBytesToFile(fileName, GetText()); }

// Reading one drive file on Windows: only a file on disk is read (a pipe or a device such as CON
// may never end), its size checked before anything is read and again while reading, for a file
// that grows. Kept apart because it needs the real <windows.h>.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <stdexcept>

#include "DriveFileRead.h"
#include "DriveFolder.h"

namespace ovix::platform {
namespace {

// The system's own words for an error, without the line end it ends them with.
std::string SystemMessage(DWORD error) {
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

const char* KindOfFile(DWORD type) {
  if (type == FILE_TYPE_PIPE) return "a pipe";
  if (type == FILE_TYPE_CHAR) return "a character device";
  return "not a regular file";
}

// Closes the handle when the read is done or has failed.
struct OpenFile {
  HANDLE handle;
  ~OpenFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

}  // namespace

std::string ReadDriveFile(const std::filesystem::path& path) {
  const OpenFile file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot be opened: " + SystemMessage(GetLastError()));
  }
  const DWORD type = GetFileType(file.handle);
  if (type != FILE_TYPE_DISK) throw std::runtime_error(std::string("is ") + KindOfFile(type) + ", not a drive file");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.handle, &size)) throw std::runtime_error("cannot be read: " + SystemMessage(GetLastError()));
  if (static_cast<std::uintmax_t>(size.QuadPart) > kMaxDriveFileBytes) {
    throw std::runtime_error(DriveFileTooLarge(static_cast<std::uintmax_t>(size.QuadPart)));
  }
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD part = 0;
    if (!ReadFile(file.handle, buffer, sizeof buffer, &part, nullptr)) {
      throw std::runtime_error("cannot be read: " + SystemMessage(GetLastError()));
    }
    if (part == 0) return bytes;
    bytes.append(buffer, part);
    if (bytes.size() > kMaxDriveFileBytes) throw std::runtime_error(DriveFileTooLarge(bytes.size()));
  }
}

}  // namespace ovix::platform

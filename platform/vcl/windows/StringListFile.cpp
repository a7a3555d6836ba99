// Whole-file load and save of TStringList on Windows, a load optionally bounded in size. Saving
// writes a temporary file beside the target and moves it over the target with MoveFileExA, so a
// failed write never leaves a half-written file behind; a device (NUL, CON, COM1…) is written
// into. Kept apart from the portable framework because it needs the real <windows.h>, whose names
// clash with the component's own OS-call layer.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "Classes.h"
#include "SysUtils.h"

namespace {

// Closes a handle unless released; used only on failure paths.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (IsOpen()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }
  bool Close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// The system's words for an error code, without the line end and full stop it ends them with.
std::string SystemReason(DWORD error) {
  if (error == ERROR_SUCCESS) return "";
  char text[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.')) {
    reason.pop_back();
  }
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

std::string::size_type LastSeparator(const std::string& fileName) { return fileName.find_last_of("/\\"); }

std::string FolderPrefixOf(const std::string& fileName) {
  const std::string::size_type separator = LastSeparator(fileName);
  if (separator != std::string::npos) return fileName.substr(0, separator + 1);
  // "C:name" is relative to drive C's current folder.
  if (fileName.size() >= 2 && fileName[1] == ':') return fileName.substr(0, 2);
  return "";
}

std::string BaseNameOf(const std::string& fileName) {
  return fileName.substr(FolderPrefixOf(fileName).size());
}

std::string RandomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdef";
  std::uint64_t bits = generator();
  std::string suffix;
  for (int i = 0; i < 12; ++i, bits >>= 4) suffix += kDigits[bits & 15];
  return suffix;
}

// A new, empty file of a unique name in the target's folder (the same volume, so that the move
// is a rename).
HANDLE CreateTemporaryBeside(const std::string& target, std::string& temporaryName) {
  const std::string prefix = FolderPrefixOf(target) + "." + BaseNameOf(target).substr(0, 200) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporaryName = prefix + RandomSuffix() + ".tmp";
    const HANDLE file = CreateFileA(temporaryName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// A name the file system answers with something other than a file on disk: NUL, CON, COM1, a
// named pipe. Such a name has no content to keep and cannot be replaced.
bool IsDeviceName(const std::string& fileName) {
  const HANDLE probe = CreateFileA(fileName.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(probe);
  CloseHandle(probe);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// The whole content of a file on disk. One larger than maxBytes is refused before anything is
// read, and reading stops there too when the file grows meanwhile, so a huge file costs neither
// time nor memory.
std::string ReadDiskFile(const std::string& fileName, std::size_t maxBytes) {
  FileHandle file(fileName.empty() ? INVALID_HANDLE_VALUE
                                   : CreateFileA(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // Only a file on disk has a whole content to read (a device or a pipe may never end).
  if (!file.IsOpen()) throw EFOpenError("Cannot open file " + fileName, SystemReason(GetLastError()));
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) throw EFOpenError("Cannot open file " + fileName, "Not a file on disk");
  const auto tooLarge = [&] {
    return EFOpenError("Cannot open file " + fileName,
                       "File too large (more than " + std::to_string(maxBytes) + " bytes)");
  };
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.Get(), &size) && static_cast<std::uint64_t>(size.QuadPart) > maxBytes) throw tooLarge();
  std::string content;
  char buffer[65536];
  for (;;) {
    // One byte more than may remain tells a file that grew past the bound.
    const std::size_t room = maxBytes - content.size();
    const DWORD wanted = static_cast<DWORD>(room < sizeof buffer ? room + 1 : sizeof buffer);
    DWORD got = 0;
    if (!ReadFile(file.Get(), buffer, wanted, &got, nullptr)) {
      throw EReadError("Stream read error", SystemReason(GetLastError()));
    }
    if (got == 0) break;
    if (got > room) throw tooLarge();
    content.append(buffer, got);
  }
  return content;
}

}  // namespace

void TStringList::LoadFromFile(const std::string& fileName) {
  LoadFromFile(fileName, std::numeric_limits<std::size_t>::max());
}

void TStringList::LoadFromFile(const std::string& fileName, std::size_t maxBytes) {
  const std::string content = ReadDiskFile(fileName, maxBytes);
  // The lines are replaced only once the whole file has been read.
  SetText(content);
}

void SaveBytesToFile(const std::string& fileName, const std::string& bytes) {
  const auto cannotCreate = [&fileName](DWORD error) {
    return EFCreateError("Cannot create file " + fileName, SystemReason(error));
  };
  const auto cannotWrite = [](DWORD error) { return EWriteError("Stream write error", SystemReason(error)); };
  if (fileName.empty()) throw cannotCreate(ERROR_INVALID_NAME);

  if (IsDeviceName(fileName)) {
    FileHandle device(CreateFileA(fileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!device.IsOpen()) throw cannotCreate(GetLastError());
    const bool written = WriteAll(device.Get(), bytes);
    const DWORD writeError = written ? ERROR_SUCCESS : GetLastError();
    if (!written) throw cannotWrite(writeError);
    if (!device.Close()) throw cannotWrite(GetLastError());
    return;
  }

  std::string temporaryName;
  FileHandle file(CreateTemporaryBeside(fileName, temporaryName));
  if (!file.IsOpen()) throw cannotCreate(GetLastError());

  // Flushed before the move makes it the target, so a power cut cannot leave an empty report.
  const bool written = WriteAll(file.Get(), bytes) && FlushFileBuffers(file.Get());
  DWORD error = written ? ERROR_SUCCESS : GetLastError();
  const bool closed = file.Close();
  if (!closed && written) error = GetLastError();
  if (!written || !closed) {
    DeleteFileA(temporaryName.c_str());
    throw cannotWrite(error);
  }
  if (!MoveFileExA(temporaryName.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileA(temporaryName.c_str());
    throw cannotCreate(error);
  }
}

void TStringList::SaveToFile(const std::string& fileName) const { SaveBytesToFile(fileName, GetText()); }

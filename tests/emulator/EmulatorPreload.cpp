// An ATA disk emulated at the SG_IO level, for tests: loaded with LD_PRELOAD into any program
// (our tool, smartctl), it makes device paths open and answers their SG_IO requests, and it can
// show the program a sysfs tree of the test's making. Everything else goes to the C library.
//
// Environment:
//   OVIXEMU_DEVICES  the emulated devices, entries separated by ';':
//                      NAME[,ALIAS...]=PROFILE[#BRIDGE]
//                    NAME is a file name under /dev (/dev/NAME opens the device); each ALIAS opens
//                    the same disk and resolves to /dev/NAME (a test's sysfs tree names disks sdX);
//                    PROFILE is a drive profile (the JSON of simulated drives); BRIDGE is how
//                    command blocks reach the disk (sat16, the default, or sat12). For example
//                    "ovixemu0,sda=/tmp/hdd.json;ovixemu1,sdb=/tmp/old.json#sat12".
//   OVIXEMU_SYSFS    when set, every path under /sys is read from this folder instead.
//   OVIXEMU_LOG      a file every command is appended to, one line each (CommandLog.h).
// A list the library cannot read ends the program with exit status 125 and a line on stderr; a
// profile it cannot read makes the device's open fail with EIO, with a line on stderr.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "EmulatedDisk.h"
#include "EmulatorConfig.h"
#include "FakeSysfs.h"
#include "SgTransport.h"

namespace {

using ovix::emulator::DeviceConfig;

constexpr int kBadConfigurationExit = 125;
constexpr unsigned kScsiDiskMajor = 8;
constexpr int kSgVersion = 30527;  // what SG_GET_VERSION_NUM reports for the v3 interface

// The C library's own function of this name.
template <typename Function>
Function* Real(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}
#define OVIXEMU_REAL(name) \
  static auto* const real = Real<decltype(::name)>(#name)

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The emulator's state: the device list, read once from the environment without opening a file;
// the disks, made at their first open; and which descriptors are open on which disk.
class Emulator {
 public:
  Emulator() : sysfsRoot_(Variable("OVIXEMU_SYSFS")), logPath_(Variable("OVIXEMU_LOG")) {
    ovix::emulator::ConfigResult config = ovix::emulator::ParseDeviceList(Variable("OVIXEMU_DEVICES"));
    if (!config.error.empty()) {
      std::fprintf(stderr, "ovixemu: OVIXEMU_DEVICES: %s\n", config.error.c_str());
      std::_Exit(kBadConfigurationExit);
    }
    devices_ = std::move(config.devices);
  }

  std::optional<std::size_t> DeviceOf(const char* path) const {
    return path == nullptr ? std::nullopt : ovix::emulator::DeviceOfPath(devices_, path);
  }
  const DeviceConfig& Device(std::size_t index) const { return devices_[index]; }

  // The path to use for `path`: the test's sysfs tree for one under /sys, else `path` itself.
  const char* Redirect(const char* path, std::string& storage) const {
    if (path == nullptr) return path;
    std::optional<std::string> redirected = ovix::emulator::RedirectedSysfsPath(path, sysfsRoot_);
    if (!redirected) return path;
    storage = std::move(*redirected);
    return storage.c_str();
  }

  // Opens a descriptor on device `index`: one on /dev/null stands for it, so that fcntl, dup and
  // close behave as on any file.
  int Open(std::size_t index, int flags) {
    std::lock_guard lock(mutex_);
    if (!Disk(index)) {
      errno = EIO;
      return -1;
    }
    OVIXEMU_REAL(open);
    const int fd = real("/dev/null", O_RDONLY | (flags & O_CLOEXEC));
    if (fd >= 0) open_[fd] = index;
    return fd;
  }

  void Closed(int fd) {
    std::lock_guard lock(mutex_);
    open_.erase(fd);
  }

  // The disk an open descriptor stands for.
  ovix::emulator::EmulatedDisk* DiskOfDescriptor(int fd) {
    std::lock_guard lock(mutex_);
    const auto found = open_.find(fd);
    return found == open_.end() ? nullptr : disks_[found->second].get();
  }

  std::recursive_mutex& Mutex() { return mutex_; }

 private:
  ovix::emulator::EmulatedDisk* Disk(std::size_t index) {
    if (auto found = disks_.find(index); found != disks_.end()) return found->second.get();
    const DeviceConfig& device = devices_[index];
    try {
      const ovix::platform::DriveImage image = ovix::emulator::LoadAtaProfile(device.profile);
      auto disk = std::make_unique<ovix::emulator::EmulatedDisk>(device.names.front(), image, *device.bridge,
                                                                ovix::emulator::CommandLog(logPath_));
      return disks_.emplace(index, std::move(disk)).first->second.get();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "ovixemu: %s\n", error.what());
      return nullptr;
    }
  }

  std::vector<DeviceConfig> devices_;
  std::string sysfsRoot_;
  std::string logPath_;
  // Recursive: reading a profile opens and closes a file through the functions below.
  std::recursive_mutex mutex_;
  std::map<std::size_t, std::unique_ptr<ovix::emulator::EmulatedDisk>> disks_;
  std::map<int, std::size_t> open_;
};

Emulator& Emu() {
  static Emulator emulator;
  return emulator;
}

int OpenPath(const char* path, int flags, mode_t mode, int (*real)(const char*, int, ...)) {
  if (const std::optional<std::size_t> device = Emu().DeviceOf(path)) return Emu().Open(*device, flags);
  std::string storage;
  return real(Emu().Redirect(path, storage), flags, mode);
}

int OpenAtPath(int dirfd, const char* path, int flags, mode_t mode, int (*real)(int, const char*, int, ...)) {
  if (const std::optional<std::size_t> device = Emu().DeviceOf(path)) return Emu().Open(*device, flags);
  std::string storage;
  return real(dirfd, Emu().Redirect(path, storage), flags, mode);
}

mode_t ModeArgument(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// An emulated device as stat shows it: a SCSI disk's block device.
void DeviceStat(std::size_t index, struct stat* info) {
  std::memset(info, 0, sizeof *info);
  info->st_mode = S_IFBLK | 0660;
  info->st_rdev = makedev(kScsiDiskMajor, 16 * static_cast<unsigned>(index));
  info->st_nlink = 1;
  info->st_blksize = 4096;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  OVIXEMU_REAL(open);
  return OpenPath(path, flags, mode, real);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  OVIXEMU_REAL(open64);
  return OpenPath(path, flags, mode, real);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  OVIXEMU_REAL(openat);
  return OpenAtPath(dirfd, path, flags, mode, real);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeArgument(flags, arguments);
  va_end(arguments);
  OVIXEMU_REAL(openat64);
  return OpenAtPath(dirfd, path, flags, mode, real);
}

// The checked forms programs built with _FORTIFY_SOURCE call (smartctl among them).
int __open_2(const char* path, int flags) {
  OVIXEMU_REAL(open);
  return OpenPath(path, flags, 0, real);
}

int __open64_2(const char* path, int flags) {
  OVIXEMU_REAL(open64);
  return OpenPath(path, flags, 0, real);
}

int __openat_2(int dirfd, const char* path, int flags) {
  OVIXEMU_REAL(openat);
  return OpenAtPath(dirfd, path, flags, 0, real);
}

int close(int fd) {
  Emu().Closed(fd);
  OVIXEMU_REAL(close);
  return real(fd);
}

int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (ovix::emulator::EmulatedDisk* disk = Emu().DiskOfDescriptor(fd)) {
    if (request == SG_GET_VERSION_NUM && argument != nullptr) {
      *static_cast<int*>(argument) = kSgVersion;
      return 0;
    }
    if (request != SG_IO || argument == nullptr) {
      errno = ENOTTY;
      return -1;
    }
    std::lock_guard lock(Emu().Mutex());
    const int error = ovix::emulator::CarryOutSgIo(*disk, *static_cast<sg_io_hdr_t*>(argument));
    if (error == 0) return 0;
    errno = error;
    return -1;
  }
  OVIXEMU_REAL(ioctl);
  return real(fd, request, argument);
}

DIR* opendir(const char* path) {
  std::string storage;
  OVIXEMU_REAL(opendir);
  return real(Emu().Redirect(path, storage));
}

int stat(const char* path, struct stat* info) noexcept {
  if (const std::optional<std::size_t> device = Emu().DeviceOf(path)) {
    DeviceStat(*device, info);
    return 0;
  }
  std::string storage;
  OVIXEMU_REAL(stat);
  return real(Emu().Redirect(path, storage), info);
}

int lstat(const char* path, struct stat* info) noexcept {
  if (const std::optional<std::size_t> device = Emu().DeviceOf(path)) {
    DeviceStat(*device, info);
    return 0;
  }
  std::string storage;
  OVIXEMU_REAL(lstat);
  return real(Emu().Redirect(path, storage), info);
}

int fstatat(int dirfd, const char* path, struct stat* info, int flags) noexcept {
  if (const std::optional<std::size_t> device = Emu().DeviceOf(path)) {
    DeviceStat(*device, info);
    return 0;
  }
  std::string storage;
  OVIXEMU_REAL(fstatat);
  return real(dirfd, Emu().Redirect(path, storage), info, flags);
}

int access(const char* path, int mode) noexcept {
  if (Emu().DeviceOf(path)) return 0;
  std::string storage;
  OVIXEMU_REAL(access);
  return real(Emu().Redirect(path, storage), mode);
}

ssize_t readlink(const char* path, char* buffer, size_t size) noexcept {
  std::string storage;
  OVIXEMU_REAL(readlink);
  return real(Emu().Redirect(path, storage), buffer, size);
}

// An alias resolves to the device's own name, as a /dev/disk/by-id link resolves to /dev/sdX.
char* realpath(const char* path, char* resolved) noexcept {
  if (const std::optional<std::size_t> device = Emu().DeviceOf(path)) {
    const std::string name = "/dev/" + Emu().Device(*device).names.front();
    char* out = resolved != nullptr ? resolved : static_cast<char*>(std::malloc(PATH_MAX));
    if (out == nullptr) return nullptr;
    std::snprintf(out, PATH_MAX, "%s", name.c_str());
    return out;
  }
  std::string storage;
  OVIXEMU_REAL(realpath);
  return real(Emu().Redirect(path, storage), resolved);
}

FILE* fopen(const char* path, const char* mode) {
  std::string storage;
  OVIXEMU_REAL(fopen);
  return real(Emu().Redirect(path, storage), mode);
}

FILE* fopen64(const char* path, const char* mode) {
  std::string storage;
  OVIXEMU_REAL(fopen64);
  return real(Emu().Redirect(path, storage), mode);
}

}  // extern "C"

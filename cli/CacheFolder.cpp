// The tool's cache folder from the environment.
#include "CacheFolder.h"

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ovix::cli {

namespace {

// The variable's value when it is an absolute path; nothing otherwise.
std::optional<std::filesystem::path> AbsoluteFrom(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> ToolCacheFolder() {
#ifdef _WIN32
  if (const auto local = AbsoluteFrom("LOCALAPPDATA")) return *local / "ovixsmart";
  return std::nullopt;
#else
  // A service's own cache folder, as systemd's CacheDirectory= gives it (the first of a list).
  if (const char* service = std::getenv("CACHE_DIRECTORY"); service != nullptr && *service == '/') {
    const std::string folders(service);
    return std::filesystem::path(folders.substr(0, folders.find(':')));
  }
  if (const auto cache = AbsoluteFrom("XDG_CACHE_HOME")) return *cache / "ovixsmart";
  if (const auto home = AbsoluteFrom("HOME")) return *home / ".cache" / "ovixsmart";
  if (geteuid() == 0) return std::filesystem::path("/var/cache/ovixsmart");
  return std::nullopt;
#endif
}

}  // namespace ovix::cli

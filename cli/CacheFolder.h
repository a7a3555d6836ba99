// Where the tool keeps what it can rebuild at any time (the drive database's index): the user's
// cache folder, as the XDG base directories name it on Linux and the local application data on
// Windows.
#pragma once

#include <filesystem>
#include <optional>

namespace ovix::cli {

// A service's `$CACHE_DIRECTORY` (systemd's CacheDirectory=), else `$XDG_CACHE_HOME/ovixsmart` (an
// absolute path), else `$HOME/.cache/ovixsmart`, else for root
// `/var/cache/ovixsmart`; on Windows `%LOCALAPPDATA%\ovixsmart`. Nothing when none is known; the
// folder may not exist yet.
std::optional<std::filesystem::path> ToolCacheFolder();

}  // namespace ovix::cli

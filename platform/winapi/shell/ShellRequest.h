// What both systems' ShellExecuteExA share: the check of the request record and the address, and
// the launcher a test puts in place of the real opener.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ShellApi.h"

namespace ovix::platform {

constexpr std::intptr_t kShellSuccess = 42;  // any hInstApp above 32 means success

// The address a request may open: a record of the right size, the verb "open" (or none) and a web
// address. Otherwise nothing, with the record's hInstApp and the last error set as the shell's own
// call sets them.
std::optional<std::string> AcceptedShellAddress(SHELLEXECUTEINFOA* info);

// The launcher SetShellLauncher installed; empty for the real opener.
const ShellLauncher& InstalledShellLauncher();

}  // namespace ovix::platform

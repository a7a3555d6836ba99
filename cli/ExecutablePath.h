// Where the running program is, to find the files installed beside it.
#pragma once

#include <filesystem>

namespace ovix::cli {

// The program's own file; empty when the system cannot say.
std::filesystem::path ExecutablePath();

}  // namespace ovix::cli

// Where the running program's file is, for finding the sample drives beside it.
#pragma once

#include <string>

namespace ovix::demo {

// The program's own path; `argv0` when the system cannot tell.
std::string ExecutablePath(const char* argv0);

}  // namespace ovix::demo

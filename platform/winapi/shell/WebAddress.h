// The one rule for what the shell call opens: web addresses only.
#pragma once

#include <string>

namespace ovix::platform {

// An http or https address (scheme in any case) with something after the scheme and no blanks
// or control characters. Anything else could make the opener run a program or open a local
// file, and an argument starting with '-' would be read as one of its options.
bool IsWebAddress(const std::string& address);

}  // namespace ovix::platform

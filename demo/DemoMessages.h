// The demo's messages that differ between the systems it runs on.
#pragma once

#include <string>

// Why the window lists no drive of the machine when the system refused access, with the fix:
// root or CAP_SYS_RAWIO on Linux, Administrator rights on Windows.
std::string NoDriveAccessMessage(const std::string& program);

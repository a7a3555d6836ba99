// The system version a host asks for to tell the 9x family from the NT family.
#include <atomic>

#include "OvixPlatform.h"
#include "WinApi.h"

namespace {

std::atomic<ovix::platform::OsFamily> osFamily{ovix::platform::OsFamily::NT};

// Version words as those systems report them (major in the low byte, minor next, build or
// platform bits in the high word): NT 5.1 build 2600, and 4.10 with bit 31 set for the 9x family.
constexpr DWORD kNtVersion = 0x0A280105u;
constexpr DWORD kWin9xVersion = 0xC0000A04u;

}  // namespace

DWORD GetVersion() { return osFamily.load() == ovix::platform::OsFamily::Win9x ? kWin9xVersion : kNtVersion; }

namespace ovix::platform {

void SetOsFamily(OsFamily family) { osFamily.store(family); }

OsFamily GetOsFamily() { return osFamily.load(); }

}  // namespace ovix::platform

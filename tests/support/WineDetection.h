// Whether a Windows test program runs under Wine, whose kernel opens \\.\PhysicalDrive0 but
// answers no SMART request, so that the system-drive tests know what to expect.
#pragma once

namespace ovix::testing {

bool RunningUnderWine();

}  // namespace ovix::testing

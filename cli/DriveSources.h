// Which drives the tool reads: the machine's, the bundled samples or a folder of simulated drives.
#pragma once

#include <string>

#include "Options.h"

namespace ovix::cli {

// The bundled sample folder: beside or above the executable, in an installed share folder, or in
// the source tree the tool was built from. Throws CliError when none exists.
std::string FindSampleDrives();

// Points the platform at the drives the options name. Returns the folder for messages, or the
// empty text for the machine's drives. A malformed folder throws CliError with the platform's
// message.
std::string UseDriveSource(const Options& options);

// Drive files of a folder the component cannot number: it numbers drives 0 to 255 (the number
// travels in one byte of the request), so files past the 256th are left out. 0 for none.
int DriveFilesLeftOut(const std::string& folder);

}  // namespace ovix::cli

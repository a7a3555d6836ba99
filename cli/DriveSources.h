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

}  // namespace ovix::cli

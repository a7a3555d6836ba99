// Which drives the tool reads: the machine's, the bundled samples or a folder of simulated drives.
#pragma once

#include <memory>
#include <string>

#include "DriveSet.h"
#include "Options.h"

namespace ovix::cli {

// The bundled sample folder: beside or above the executable, in an installed share folder, or in
// the source tree the tool was built from. Throws CliError when none exists.
std::string FindSampleDrives();

// The folder the options name (the samples' or --drives'), or the empty text for the machine's drives.
std::string DriveFolderOf(const Options& options);

// The drive set of `folder` (the machine's drives for the empty text). A malformed folder throws
// CliError with the fault. Components read the same set from then on.
std::shared_ptr<drives::DriveSet> OpenDriveSet(const std::string& folder);

// Drive files of a folder the component cannot number: it numbers drives 0 to 255 (the number
// travels in one byte of the request), so files past the 256th are left out. 0 for none.
int DriveFilesLeftOut(const std::string& folder);

}  // namespace ovix::cli

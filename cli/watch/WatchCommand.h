// watch: watches the drives until stopped (or for one round with --once).
#pragma once

#include <ostream>

#include "Options.h"

namespace ovix::cli {

// Returns the exit status; throws CliError for what stops it from starting (a
// usage error, a state folder it cannot use, a drive folder it cannot read).
int RunWatch(const Options &options, std::ostream &err);

}  // namespace ovix::cli

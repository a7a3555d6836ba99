// Runs one parsed command line against the component and turns every failure into a message
// on standard error and an exit status.
#pragma once

#include <ostream>

#include "Options.h"

namespace ovix::cli {

int RunTool(const Options& options, std::ostream& out, std::ostream& err, bool outIsTerminal);

}  // namespace ovix::cli

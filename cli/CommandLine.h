// The command line of ovixsmart: global options, the commands and their options.
#pragma once

#include <variant>

#include "Options.h"

namespace ovix::cli {

// The options to run with, or the exit status to end with at once (after --help, --version or
// a usage error, whose text has already been printed).
// `outIsTerminal`: how the JSON document of a usage error under --json is laid out.
std::variant<Options, int> ParseCommandLine(int argc, char** argv, bool outIsTerminal = false);

}  // namespace ovix::cli

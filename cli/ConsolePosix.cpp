// Standard output on POSIX systems: a terminal is a tty.
#include <unistd.h>

#include "Console.h"

namespace ovix::cli {

bool PrepareStandardOutput() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace ovix::cli

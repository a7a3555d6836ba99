// Standard output on Linux: a program inherits its terminal, or whatever it was led to.
#include "ConsoleOutput.h"

void ovix::demo::ConnectConsoleOutput() {}

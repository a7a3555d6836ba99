// Where the demo's help and messages go when it was started from a console.
#pragma once

namespace ovix::demo {

// Leads standard output and error that go nowhere to the console of the program that started
// this one, where there is such a console. Output already led to a file, a pipe or a terminal
// stays where it is.
void ConnectConsoleOutput();

}  // namespace ovix::demo

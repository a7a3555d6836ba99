// Standard output as the tool's platform offers it.
#pragma once

namespace ovix::cli {

// Readies standard output for the tool's text and tells whether it is a terminal, where progress
// is drawn in place. The text goes out as the tool writes it on every platform (UTF-8, LF line
// ends); on Windows a console is switched to show UTF-8.
bool PrepareStandardOutput();

}  // namespace ovix::cli

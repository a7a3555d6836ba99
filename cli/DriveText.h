// Drive strings (model, serial, firmware, attribute names) come from the drive in the system's
// single-byte character set and may hold anything; these forms make them safe for each output.
#pragma once

#include <string>

namespace ovix::cli {

// Each byte read as Latin-1 and written as UTF-8, so JSON and Prometheus (UTF-8 only) accept it.
std::string Latin1ToUtf8(const std::string& text);

// For a terminal: control characters (C0, DEL, C1), which could move the cursor or rewrite the
// screen, become '?'; printable Latin-1 becomes UTF-8.
std::string ForDisplay(const std::string& text);

// A Prometheus label value: UTF-8 with backslash, double quote and newline escaped.
std::string EscapeLabelValue(const std::string& text);

}  // namespace ovix::cli

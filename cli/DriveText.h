// Drive strings (model, serial, firmware, attribute names) come from the drive as 8-bit text and
// may hold anything; these forms make them safe for each output.
#pragma once

#include <string>

namespace ovix::cli {

// Valid UTF-8 stays as it is; anything else is read byte by byte as Latin-1 (the usual single-byte
// character set), so JSON and Prometheus, which take only UTF-8, always get valid text.
std::string ToUtf8(const std::string& text);

// For a terminal: ToUtf8, with control characters (C0, DEL, C1), which could move the cursor or
// rewrite the screen, replaced by '?'.
std::string ForDisplay(const std::string& text);

// A Prometheus label value: ToUtf8 with backslash, double quote and newline escaped.
std::string EscapeLabelValue(const std::string& text);

}  // namespace ovix::cli

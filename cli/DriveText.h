// The tool's one rule for text it did not write itself. Drive strings (model, serial, firmware)
// are bytes in the drive's single-byte character set, taken to be ISO-8859-1 (Latin-1): every
// byte is one character, U+0000..U+00FF, so decoding never fails and is done exactly once, here.
// Names from the operating system (paths, file names) and messages that quote them are bytes
// too, but usually UTF-8: they keep their valid UTF-8 and show any other byte as an escape.
//
// On a terminal, characters that could move the cursor, rewrite the screen or reorder what is
// shown are written as visible escapes: C0 controls, DEL and the C1 controls as \xHH, format
// characters (bidi controls, zero-width characters, line and paragraph separators) as \uHHHH,
// and the backslash itself as \\, so that an escape in the text cannot pass for one of ours.
#pragma once

#include <string>

namespace ovix::cli {

// Drive bytes decoded from Latin-1 into UTF-8 (always valid UTF-8).
std::string ToUtf8(const std::string& driveText);

// A drive string for a terminal: decoded, then escaped as above.
std::string ForDisplay(const std::string& driveText);

// A path, file name or message for a terminal: valid UTF-8 kept, other bytes as \xHH, then
// escaped as above. `keepNewlines` leaves line feeds alone, for text of several lines.
std::string ForDisplayOsText(const std::string& bytes, bool keepNewlines = false);

// A Prometheus label value: the drive string as a terminal shows it (so the exposition, which
// is read on terminals too, never carries a raw control), with the exposition's own escapes for
// backslash and double quote. Always valid UTF-8.
std::string EscapeLabelValue(const std::string& driveText);

// The report as `report -o -` shows it on a terminal: each line's drive field and every other
// character escaped as above, except the tabs and CR LF line ends of the report's own layout.
std::string ReportForDisplay(const std::string& report);

}  // namespace ovix::cli

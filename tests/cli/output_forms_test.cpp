// Units of the tool's output: safe forms of hostile drive strings, the exposition writer and the
// self-test progress display.
#include <gtest/gtest.h>

#include <sstream>

#include "DriveText.h"
#include "ProgressDisplay.h"
#include "PrometheusText.h"

namespace ovix::cli {
namespace {

// Table-driven tests pass raw drive bytes, system text and whole reports through the text
// functions and compare the exact bytes that come out. The same drive bytes have three forms:
// plain UTF-8, a terminal form with control characters escaped, and a metric label, which escapes
// the terminal form once more. The remaining tests check the metrics writer, which uses that label
// form, and the progress display, whose output differs between a terminal and a plain stream.
struct TextCase {
  const char* what;
  std::string input;  // drive bytes
  std::string utf8;
  std::string display;
  std::string label;  // as written between the label's quotes
};

// Drive text is Latin-1: every byte is one character, so UTF-8 sequences are not taken as such.
const TextCase kTextCases[] = {
    {"plain ASCII stays", "WDC WD5000AAKS", "WDC WD5000AAKS", "WDC WD5000AAKS", "WDC WD5000AAKS"},
    {"a Latin-1 letter", "caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"UTF-8 bytes are two Latin-1 characters", "caf\xC3\xA9", "caf\xC3\x83\xC2\xA9", "caf\xC3\x83\xC2\xA9",
     "caf\xC3\x83\xC2\xA9"},
    {"escape sequences lose their ESC", "a\x1B[2Jb", "a\x1B[2Jb", "a\\x1B[2Jb", "a\\\\x1B[2Jb"},
    {"an 8-bit CSI", "a\x9B" "31m", "a\xC2\x9B" "31m", "a\\x9B31m", "a\\\\x9B31m"},
    {"DEL and the soft hyphen", "a\x7F\xAD", "a\x7F\xC2\xAD", "a\\x7F\\u00AD", "a\\\\x7F\\\\u00AD"},
    {"quote, backslash and newline", "a\"b\\c\nd", "a\"b\\c\nd", "a\"b\\\\c\\x0Ad", "a\\\"b\\\\\\\\c\\\\x0Ad"},
    {"a zero byte", std::string("a\0b", 3), std::string("a\0b", 3), "a\\x00b", "a\\\\x00b"},
    {"empty", "", "", "", ""},
};

TEST(DriveText, EveryOutputGetsItsSafeForm) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.what);
    // This form changes the encoding and nothing else: control bytes such as ESC and zero pass
    // through, so it is not meant for a terminal.
    EXPECT_EQ(ToUtf8(c.input), c.utf8);
    EXPECT_EQ(ForDisplay(c.input), c.display);
    // The function takes the raw bytes and produces both layers of escaping itself. A single
    // backslash is doubled for display and doubled again for the label, which makes four; a quote
    // needs just one backslash, added by the label step.
    EXPECT_EQ(EscapeLabelValue(c.input), c.label);
  }
}

// System text is decoded differently from drive text: the lone byte E9 is a letter in a drive
// string but an invalid sequence here, so it becomes an escape. Characters that are valid yet
// invisible or reorder the line are escaped as well.
struct OsTextCase {
  const char* what;
  std::string input;
  std::string display;
};

// Paths and messages: UTF-8 where it is valid, every other byte as an escape.
const OsTextCase kOsTextCases[] = {
    {"UTF-8 stays", "/var/lib/caf\xC3\xA9/x.txt", "/var/lib/caf\xC3\xA9/x.txt"},
    {"a byte that is no UTF-8", "caf\xE9 \xC0\xAF", "caf\\xE9 \\xC0\\xAF"},
    {"a right-to-left override", "a\xE2\x80\xAEtxt.exe", "a\\u202Etxt.exe"},
    {"a zero-width space and a tag character", "a\xE2\x80\x8B\xF3\xA0\x80\x81", "a\\u200B\\U000E0001"},
    {"controls, C1 and DEL", "a\x1B\r\n\xC2\x9B\x7F", "a\\x1B\\x0D\\x0A\\x9B\\x7F"},
};

TEST(DriveText, OsTextKeepsItsUtf8AndEscapesTheRest) {
  for (const OsTextCase& c : kOsTextCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ForDisplayOsText(c.input), c.display);
  }
  // The second argument keeps line breaks for messages of several lines. Without it a newline
  // becomes \x0A, as in the table above; ESC is escaped either way.
  EXPECT_EQ(ForDisplayOsText("usage:\n  x\x1B\n", true), "usage:\n  x\\x1B\n");
}

TEST(DriveText, TheReportOnATerminalKeepsItsLayoutAndEscapesTheDrivesBytes) {
  // Tabs occur in two roles: inside the model they are the drive's bytes, while in the total time
  // and at the start of a line they belong to the report's layout. Just the first kind may be
  // escaped.
  const std::string report =
      "=== START ===\r\nDevice Model:     A\tB\x1B\xE9\r\nSerial Number:    \\\r\n"
      "Total time: \t\t (0) seconds.\r\n\tSelf-test supported.\r\n";
  // The serial's single backslash comes out doubled, so it cannot be confused with the start of an
  // escape such as \x09.
  EXPECT_EQ(ReportForDisplay(report),
            "=== START ===\r\nDevice Model:     A\\x09B\\x1B\xC3\xA9\r\nSerial Number:    \\\\\r\n"
            "Total time: \t\t (0) seconds.\r\n\tSelf-test supported.\r\n");
}

TEST(PrometheusText, WritesHelpAndTypeOnceAndLeavesOutEmptyFamilies) {
  // The families cover several samples under one header, a family without samples, a sample
  // without labels, and a label that needs escaping. 4294967295 is 2^32 - 1, which a signed 32-bit
  // value could not hold.
  const std::vector<MetricFamily> families = {
      {"ovixsmart_a", "First.", "gauge", {{{{"device", "0"}}, 7}, {{{"device", "1"}}, -1}}},
      {"ovixsmart_empty", "Nothing.", "gauge", {}},
      {"ovixsmart_b_total", "Second.", "counter", {{{}, 4294967295}}},
      {"ovixsmart_c", "Third.", "gauge", {{{{"model", "x\"y\\z"}, {"serial", "s"}}, 1}}},
  };
  // The family without samples leaves no HELP or TYPE line behind, and the sample without labels
  // has no empty braces.
  EXPECT_EQ(FormatExposition(families),
            "# HELP ovixsmart_a First.\n"
            "# TYPE ovixsmart_a gauge\n"
            "ovixsmart_a{device=\"0\"} 7\n"
            "ovixsmart_a{device=\"1\"} -1\n"
            "# HELP ovixsmart_b_total Second.\n"
            "# TYPE ovixsmart_b_total counter\n"
            "ovixsmart_b_total 4294967295\n"
            "# HELP ovixsmart_c Third.\n"
            "# TYPE ovixsmart_c gauge\n"
            "ovixsmart_c{model=\"x\\\"y\\\\\\\\z\",serial=\"s\"} 1\n");
}

TEST(ProgressDisplay, PlainLinesOnlyWhenTheFigureChanges) {
  std::ostringstream out;
  ProgressDisplay progress(out, false);
  // Repeated figures are dropped, so five calls give three lines and a log file does not fill up
  // with identical ones. 150 is printed as it was given, though it exceeds 100.
  for (const std::uint32_t remaining : {90u, 90u, 80u, 80u, 150u}) progress.Show(remaining);
  // In plain mode each line already ends with a newline, so finishing adds nothing.
  progress.Finish();
  EXPECT_EQ(out.str(),
            "In progress: 90% remaining\n"
            "In progress: 80% remaining\n"
            "In progress: 150% remaining\n");
}

TEST(ProgressDisplay, TerminalBarIsRedrawnInPlaceAndClosedOnce) {
  std::ostringstream out;
  ProgressDisplay progress(out, true);
  // The bar has 20 cells of 5% each. With 70% remaining 30% is done, which fills 6 cells and
  // leaves 14 dots.
  progress.Show(70);
  progress.Show(150);  // more than all of it left: an empty bar, not a negative one
  progress.Finish();
  // The second call must add no further newline, so it does no harm to finish more than once.
  progress.Finish();
  // Each redraw starts with a carriage return and has no newline, so it overwrites the one before.
  // The newline at the very end comes from finishing.
  EXPECT_EQ(out.str(),
            "\r[######..............] 30% done, 70% remaining "
            "\r[....................] 0% done, 150% remaining \n");
}

TEST(ProgressDisplay, NothingShownMeansNothingToClose) {
  std::ostringstream out;
  ProgressDisplay progress(out, true);
  // No bar was drawn, so there is no line to end, and a newline here would leave a stray blank
  // line.
  progress.Finish();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace ovix::cli

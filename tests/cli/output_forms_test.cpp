// Units of the tool's output: safe forms of hostile drive strings, the exposition writer and the
// self-test progress display.
#include <gtest/gtest.h>

#include <sstream>

#include "DriveText.h"
#include "ProgressDisplay.h"
#include "PrometheusText.h"

namespace ovix::cli {
namespace {

struct TextCase {
  const char* what;
  std::string input;
  std::string utf8;
  std::string display;
  std::string label;
};

const TextCase kTextCases[] = {
    {"plain ASCII stays", "WDC WD5000AAKS", "WDC WD5000AAKS", "WDC WD5000AAKS", "WDC WD5000AAKS"},
    {"valid UTF-8 stays", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"a lone 8-bit byte is Latin-1", "caf\xE9", "caf\xC3\xA9", "caf\xC3\xA9", "caf\xC3\xA9"},
    {"an overlong form is not UTF-8", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC3\x80\xC2\xAF", "\xC3\x80\xC2\xAF"},
    {"a cut sequence is not UTF-8", "ab\xE2\x82", "ab\xC3\xA2\xC2\x82", "ab\xC3\xA2?", "ab\xC3\xA2\xC2\x82"},
    {"an encoded surrogate is not UTF-8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\xC3\xAD\xC2\xA0?",
     "\xC3\xAD\xC2\xA0\xC2\x80"},
    {"escape sequences lose their ESC on a terminal", "a\x1B[2Jb", "a\x1B[2Jb", "a?[2Jb", "a\x1B[2Jb"},
    {"C1 controls are replaced on a terminal", "a\xC2\x9B" "31m", "a\xC2\x9B" "31m", "a?31m", "a\xC2\x9B" "31m"},
    {"a raw C1 byte too", "a\x9B" "b", "a\xC2\x9B" "b", "a?b", "a\xC2\x9B" "b"},
    {"quote, backslash and newline", "a\"b\\c\nd", "a\"b\\c\nd", "a\"b\\c?d", "a\\\"b\\\\c\\nd"},
    {"a zero byte", std::string("a\0b", 3), std::string("a\0b", 3), "a?b", std::string("a\0b", 3)},
    {"empty", "", "", "", ""},
};

TEST(DriveText, EveryOutputGetsItsSafeForm) {
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToUtf8(c.input), c.utf8);
    EXPECT_EQ(ForDisplay(c.input), c.display);
    EXPECT_EQ(EscapeLabelValue(c.input), c.label);
  }
}

TEST(PrometheusText, WritesHelpAndTypeOnceAndLeavesOutEmptyFamilies) {
  const std::vector<MetricFamily> families = {
      {"ovixsmart_a", "First.", "gauge", {{{{"device", "0"}}, 7}, {{{"device", "1"}}, -1}}},
      {"ovixsmart_empty", "Nothing.", "gauge", {}},
      {"ovixsmart_b_total", "Second.", "counter", {{{}, 4294967295}}},
      {"ovixsmart_c", "Third.", "gauge", {{{{"model", "x\"y\\z\n"}, {"serial", "s"}}, 1}}},
  };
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
            "ovixsmart_c{model=\"x\\\"y\\\\z\\n\",serial=\"s\"} 1\n");
}

TEST(ProgressDisplay, PlainLinesOnlyWhenTheFigureChanges) {
  std::ostringstream out;
  ProgressDisplay progress(out, false);
  for (const std::uint32_t remaining : {90u, 90u, 80u, 80u, 150u}) progress.Show(remaining);
  progress.Finish();
  EXPECT_EQ(out.str(),
            "In progress: 90% remaining\n"
            "In progress: 80% remaining\n"
            "In progress: 150% remaining\n");
}

TEST(ProgressDisplay, TerminalBarIsRedrawnInPlaceAndClosedOnce) {
  std::ostringstream out;
  ProgressDisplay progress(out, true);
  progress.Show(70);
  progress.Show(150);  // more than all of it left: an empty bar, not a negative one
  progress.Finish();
  progress.Finish();
  EXPECT_EQ(out.str(),
            "\r[######..............] 30% done, 70% remaining "
            "\r[....................] 0% done, 150% remaining \n");
}

TEST(ProgressDisplay, NothingShownMeansNothingToClose) {
  std::ostringstream out;
  ProgressDisplay progress(out, true);
  progress.Finish();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace ovix::cli

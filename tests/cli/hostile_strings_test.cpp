// Hostile drive strings through every output of the tool: what reaches a terminal holds no raw
// control, C1 or format character and is valid UTF-8; JSON and metrics carry the decoded text
// in their own escapes; the report keeps the drive's bytes but no line of the drive's making.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

namespace fs = std::filesystem;

// One drive string in the forms the tests need. The bytes go into a drive profile through Profile.
// The utf8 form is compared with parsed JSON, and the display form with the show, list and metrics
// output. A row's index is also the number of its simulated drive.
struct HostileCase {
  const char* what;
  std::string bytes;    // the drive's model, serial (first 20 bytes) and firmware (first 8)
  std::string utf8;     // the model decoded from Latin-1, as JSON carries it
  std::string display;  // the model as a terminal shows it
};

// Each byte counts as one Latin-1 character, so UTF-8 inside a drive string is not decoded as
// UTF-8: E2 80 AE is expected as U+00E2, U+0080 and U+00AE, not as one bidi override. In the
// display form the C1 character becomes \x80, the two printable ones stay, and a backslash is
// doubled. Some literals are split, as in "A\x9B" "31m", because a hex escape would otherwise
// swallow the digits after it. Every string fits in 20 bytes, so only the firmware field cuts one
// short.
const HostileCase kCases[] = {
    {"screen-clearing escape sequence", "A\x1B[2J\x1B]0;t\x07Z", "A\x1B[2J\x1B]0;t\x07Z", "A\\x1B[2J\\x1B]0;t\\x07Z"},
    {"backspace and DEL", "AB\x08\x08\x7FZ", "AB\x08\x08\x7FZ", "AB\\x08\\x08\\x7FZ"},
    {"8-bit CSI and NEL", "A\x9B" "31m\x85Z", "A\xC2\x9B" "31m\xC2\x85Z", "A\\x9B31m\\x85Z"},
    {"CR LF forging a line", "S1\r\nForged: yes", "S1\r\nForged: yes", "S1\\x0D\\x0AForged: yes"},
    {"lone CR", "AAAA\rBB", "AAAA\rBB", "AAAA\\x0DBB"},
    {"Latin-1 letters and a soft hyphen", "caf\xE9\xAD\xFF", "caf\xC3\xA9\xC2\xAD\xC3\xBF", "caf\xC3\xA9\\u00AD\xC3\xBF"},
    {"UTF-8 bytes of a bidi override", "A\xE2\x80\xAE" "cod.exe", "A\xC3\xA2\xC2\x80\xC2\xAE" "cod.exe",
     "A\xC3\xA2\\x80\xC2\xAE" "cod.exe"},
    {"UTF-8 bytes of a zero-width space", "A\xE2\x80\x8BZ", "A\xC3\xA2\xC2\x80\xC2\x8BZ", "A\xC3\xA2\\x80\\x8BZ"},
    {"quote, backslash and a path", "a\"b\\c/../d", "a\"b\\c/../d", "a\"b\\\\c/../d"},
};

// A character a terminal would act on: C0 except the line feed (and, where the output's own
// layout uses them, the tab and the CR of CR LF), DEL, C1, or a format character.
std::string FirstUnsafe(const std::string& text, bool layoutControls = false) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length. Bytes 0x80 to 0xC1 give 0, since they are
    // continuation bytes or could only start an overlong form, so a raw Latin-1 0x9B is reported
    // as invalid UTF-8.
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return "invalid UTF-8 at byte " + std::to_string(i);
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C2 9B that leaves 2, and the loop makes (2 << 6) | 0x1B = 0x9B, which the C1
    // test below catches.
    char32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return "invalid UTF-8 at byte " + std::to_string(i);
      code = (code << 6) | (next & 0x3F);
    }
    // A CR passes only directly before an LF. A lone CR would send the cursor back to overwrite
    // the line, so it counts as unsafe even where layout controls are allowed.
    const bool layout = layoutControls && (code == '\t' || (code == '\r' && text.compare(i, 2, "\r\n") == 0));
    // The line feed is accepted everywhere, so a forged line made with a bare LF passes here. The
    // tests that compare whole lines or line positions have to catch that.
    const bool control = (code < 0x20 && code != '\n' && !layout) || (code >= 0x7F && code <= 0x9F);
    // Soft hyphen, zero-width and direction marks, line and paragraph separators with the bidi
    // embeddings and overrides, the bidi isolates, and the byte order mark.
    const bool format = code == 0xAD || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
                        (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
    if (control || format) return "character " + std::to_string(code) + " at byte " + std::to_string(i);
    i += length;
  }
  // Empty means nothing was found. Callers compare with "" so that a failure prints the character
  // and its offset.
  return "";
}

std::string ProfileString(const std::string& bytes) {
  std::string json = "\"";
  for (const unsigned char c : bytes) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", c);
    json += escape;
  }
  return json + "\"";
}

// The cuts at 40, 20 and 8 bytes are the widths of the ATA model, serial and firmware fields.
std::string Profile(const std::string& bytes) {
  return R"({"model": )" + ProfileString(bytes.substr(0, 40)) + R"(, "serial": )" + ProfileString(bytes.substr(0, 20)) +
         R"(, "firmware": )" + ProfileString(bytes.substr(0, 8)) +
         R"(, "attributes": [{"id": 194, "value": 100, "worst": 100, "raw": 35, "threshold": 0}]})";
}

// Splits on CR LF pairs only, so a lone CR or LF stays inside its line. "a\r\nb\r\n" gives "a" and
// "b" and leaves start at 6, the size of the text; anything after the last pair fails the check at
// the end.
std::vector<std::string> ReportLines(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = report.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(report.substr(start, end - start));
  }
  EXPECT_EQ(start, report.size()) << "the report ends with CR LF";
  return lines;
}

// One folder with a drive per case (drive N is case N), so that the commands over every drive run
// once and the per-drive commands once per case.
class HostileStrings : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The tests share these drives and rely on drive i holding case
  // i, so no test may change the set.
  static void SetUpTestSuite() {
    drives_ = new SimulatedDriveSet;
    for (std::size_t i = 0; i < std::size(kCases); ++i) drives_->Add(std::to_string(i) + ".json", Profile(kCases[i].bytes));
  }
  static void TearDownTestSuite() {
    delete drives_;
    drives_ = nullptr;
  }

  // Checks standard error on every call, so even a run whose result is dropped is tested for
  // unsafe output. Calls that go straight to RunOvixSmart have to make this check themselves.
  static ToolRun Run(std::vector<std::string> arguments, const std::string& where = "",
                     StandardOutput output = StandardOutput::Pipe) {
    arguments.insert(arguments.begin(), {"--drives", drives_->Path()});
    ToolRun run = RunOvixSmart(arguments, where, output);
    EXPECT_EQ(FirstUnsafe(run.Err), "") << "standard error: " << run.Err;
    return run;
  }
  static ToolRun RunOnDrive(std::size_t drive, std::vector<std::string> arguments, const std::string& where = "",
                            StandardOutput output = StandardOutput::Pipe) {
    // Run then puts --drives in front of this, giving for example: --drives PATH -d 3 show.
    arguments.insert(arguments.begin(), {"-d", std::to_string(drive)});
    return Run(arguments, where, output);
  }

  static SimulatedDriveSet* drives_;
  // Unlike the shared drives, this folder is new for each test, because the framework builds a
  // fresh fixture object per test.
  TempDir work_;
};

SimulatedDriveSet* HostileStrings::drives_ = nullptr;

TEST_F(HostileStrings, EveryDriveOutputIsSafeForATerminal) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"list"}, {"csv"}, {"list", "--json"}, {"metrics"}}) {
    const ToolRun run = Run(arguments);
    SCOPED_TRACE(arguments.front() + (arguments.size() > 1 ? " " + arguments[1] : ""));
    const bool crLf = arguments.front() == "csv";  // the summary text's lines end in CR LF
    EXPECT_EQ(FirstUnsafe(run.Out, crLf), "") << run.Out;
  }
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].what);
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"show"}, {"show", "--json"}}) {
      const ToolRun run = RunOnDrive(i, arguments);
      EXPECT_EQ(FirstUnsafe(run.Out), "") << run.Out;
      if (arguments.size() == 1) {
        // The line feed right after the expected text proves that nothing follows the model on its
        // line.
        EXPECT_NE(run.Out.find("Model:          " + kCases[i].display + "\n"), std::string::npos) << run.Out;
      } else {
        // Parsing undoes the JSON escapes, so this compares the decoded text, while the check
        // above looked at the escaped text as it was printed.
        EXPECT_EQ(nlohmann::json::parse(run.Out).at("model"), kCases[i].utf8);
      }
    }
  }
}

TEST_F(HostileStrings, ListsAndMetricsCarryEachDrivesText) {
  const std::string table = Run({"list"}).Out;
  const auto list = nlohmann::json::parse(Run({"list", "--json"}).Out);
  const std::string metrics = Run({"metrics"}).Out;
  const std::string file = work_.File("o.prom");
  Run({"metrics", "-o", file});
  // The file comes from a second run, so this also requires the metrics to be the same from run to
  // run.
  EXPECT_EQ(ReadFileBytes(file), metrics);
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const HostileCase& c = kCases[i];
    SCOPED_TRACE(c.what);
    EXPECT_NE(table.find("  " + c.display), std::string::npos);
    EXPECT_EQ(list.at(i).at("model"), c.utf8);
    std::smatch model;
    // The value is a series of escaped pairs or characters other than quote and backslash, so the
    // match ends at the real closing quote and not at an escaped one.
    const std::regex info("ovixsmart_drive_info\\{device=\"" + std::to_string(i) + "\",model=\"((\\\\.|[^\"\\\\])*)\",");
    ASSERT_TRUE(std::regex_search(metrics, model, info)) << metrics;
    // Dropping the first backslash of each pair undoes the label escaping and leaves the terminal
    // form: a\"b\\\\c becomes a"b\\c, where the remaining double backslash belongs to the display
    // text.
    EXPECT_EQ(std::regex_replace(model[1].str(), std::regex("\\\\(.)"), "$1"), c.display);
  }
}

TEST_F(HostileStrings, TheReportKeepsTheBytesButStartsNoLineOfTheDrives) {
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const HostileCase& c = kCases[i];
    SCOPED_TRACE(c.what);
    const std::string file = work_.File("r" + std::to_string(i) + ".txt");
    EXPECT_EQ(RunOnDrive(i, {"report", "-o", file}).Out, file + "\n");
    const std::string report = ReadFileBytes(file);
    const std::vector<std::string> lines = ReportLines(report);
    ASSERT_GE(lines.size(), 6u);
    std::string model = c.bytes.substr(0, 40);
    // CR and LF each turn into one space, so the CR LF case reads "S1  Forged: yes" with two
    // spaces and keeps its length.
    std::replace(model.begin(), model.end(), '\r', ' ');
    std::replace(model.begin(), model.end(), '\n', ' ');
    EXPECT_EQ(lines[1], "Device Model:     " + model);
    EXPECT_TRUE(lines[2].starts_with("Serial Number:    "));
    EXPECT_TRUE(lines[3].starts_with("Firmware Version: "));
    // A line break let through from the model, serial or firmware would push this heading past
    // index 5.
    EXPECT_EQ(lines[5], "=== START OF READ SMART DATA SECTION ===") << "no line was added";
    // Starts after the three identity lines, which keep the drive's raw bytes and so need not be
    // valid UTF-8.
    for (std::size_t k = 4; k < lines.size(); ++k) EXPECT_EQ(FirstUnsafe(lines[k], true), "") << lines[k];

    EXPECT_EQ(RunOnDrive(i, {"report", "-o", "-"}).Out, report) << "a pipe gets the file's bytes";
#ifndef _WIN32  // a pseudo-terminal; the tests start Windows programs on pipes only
    // The terminal's line discipline writes each LF as CR LF; the report's own CR stays before it.
    const ToolRun shown = RunOnDrive(i, {"report", "-o", "-"}, "", StandardOutput::Terminal);
    // Without this step the first CR of CR CR LF would count as a lone CR and fail the check
    // below.
    const std::string screen = std::regex_replace(shown.Out, std::regex("\r\r\n"), "\r\n");
    EXPECT_EQ(FirstUnsafe(screen, true), "") << screen;
    // An empty screen would pass the check above, so some report text must be present.
    EXPECT_NE(screen.find("Device Model:     "), std::string::npos);
#endif
  }
}

TEST_F(HostileStrings, PrintedFileNamesAndTrackingAreEscaped) {
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].what);
    // A new folder for each case, so the count below starts from nothing.
    const TempDir here;
    const ToolRun named = RunOnDrive(i, {"report"}, here.Path());
    EXPECT_EQ(FirstUnsafe(named.Out), "") << named.Out;
    // The last case contains "/../"; a report written to another folder, or an additional entry
    // made here, would change this count.
    EXPECT_EQ(std::distance(fs::directory_iterator(here.Path()), fs::directory_iterator()), 1)
        << "one report, in the current folder";

    const std::string state = here.File("state");
    // Both runs use the same state folder, and the count after the loop shows that they left a
    // single file between them.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"track", "--state-dir", state},
                                                                       {"track", "--accept", "--state-dir", state}}) {
      const ToolRun run = RunOnDrive(i, arguments);
      EXPECT_EQ(run.Status, 0) << run.Err;
      EXPECT_EQ(FirstUnsafe(run.Out), "") << run.Out;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(state), fs::directory_iterator()), 1) << "one last-values file";
  }
}

TEST_F(HostileStrings, ErrorMessagesQuoteNoRawBytes) {
  // A path, a file name and a file's contents, each carrying every string.
  std::string all;
  for (const HostileCase& c : kCases) all += c.bytes;
  // Called directly because Run would add its own --drives, so standard error is checked by hand
  // below.
  const ToolRun missingFolder = RunOvixSmart({"--drives", work_.File(all), "list"});
  EXPECT_EQ(missingFolder.Status, 1);
  EXPECT_EQ(FirstUnsafe(missingFolder.Err), "") << missingFolder.Err;

  // The parent folder does not exist, so the file cannot be created. Run already checks the
  // message for raw bytes.
  const ToolRun unwritable = Run({"report", "-o", work_.File("missing/" + all)});
  EXPECT_EQ(unwritable.Status, 5);
  EXPECT_NE(unwritable.Err.find("Cannot create file"), std::string::npos) << unwritable.Err;

  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    SimulatedDriveSet broken;
    // The bytes go in raw, without ProfileString, and the closing brace is left out, so the file
    // is malformed even for a string that JSON would accept.
    broken.Add("0.json", "{\"model\": \"" + c.bytes + "\"");
    const ToolRun malformed = RunOvixSmart({"--drives", broken.Path(), "list"});
    EXPECT_EQ(malformed.Status, 2);
    EXPECT_EQ(FirstUnsafe(malformed.Err), "") << malformed.Err;
  }
}

}  // namespace
}  // namespace ovix::testing

// Every failure the tool reports: its exit status and its one-line message on standard error (with
// --json, also a JSON document on standard output).
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <map>
#include <nlohmann/json.hpp>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

// Drive folders the cases name as "{name}".
class DriveFolders {
 public:
  // The folders are made anew for each instance, so every test starts from the same files. What
  // each one holds decides how far the tool gets before it fails.
  DriveFolders() {
    Add("empty", "", "");
    // Attribute ids are one byte in S.M.A.R.T. data, so 300 cannot be one. The missing serial is
    // not what makes this folder malformed: "no-serial" lacks it too and still loads.
    Add("malformed", "0.json", R"({"model": "M", "attributes": [ {"id": 300} ]})");
    // This profile loads, so the drive is found and counted; the failure comes only when its data
    // is requested.
    Add("unreadable", "0.json", R"({"model": "M", "serial": "S", "fail": ["read_data"]})");
    // The value 16 sets bit 4, with which an ATA drive announces the short and extended
    // self-tests. Without it the tool could stop at "does not support", as the conveyance case
    // does, and never reach the refusal tested here.
    Add("refuses-self-test", "0.json",
        R"({"model": "M", "serial": "S", "offline_capability": 16, "fail": ["self_test"]})");
    Add("no-model", "0.json", R"({"serial": "S"})");
    Add("no-serial", "0.json", R"({"model": "M"})");
    // A plain empty file, which one case passes to --drives to get "Not a directory". On POSIX
    // systems the same folder also receives the links below.
    Add("links", "file", "");
#ifndef _WIN32  // links and pipes as POSIX systems have them
    // A relative link target is resolved from the folder the link lies in, so this link names
    // itself and following it ends in "Too many levels of symbolic links".
    symlink("loop", (paths_["links"] + "/loop").c_str());
    // The same kind of loop under a drive file's name, so the folder itself can be listed and the
    // error comes from opening the file.
    symlink("file.json", (paths_["links"] + "/file.json").c_str());
    // A second looping drive file. The expected message is a single line naming file.json, so the
    // case also checks that one bad file is reported, the first by name.
    symlink("loop.json", (paths_["links"] + "/loop.json").c_str());
    Add("pipe", "", "");
    // Nothing ever writes to this pipe, so an ordinary blocking open for reading would hang the
    // test. The expected message requires the tool to notice what it is instead.
    mkfifo((paths_["pipe"] + "/0.json").c_str(), 0644);
#endif
  }
  // Puts the real path in place of each "{name}" of a known folder. Other braces stay as they are,
  // which the expected text "{short,extended,conveyance,abort}" depends on.
  std::string Expand(const std::string& text) const {
    std::string out = text;
    for (const auto& [name, path] : paths_) {
      const std::string key = "{" + name + "}";
      // The search starts again from the beginning after each replacement, so a name used twice is
      // replaced twice. It ends only because a folder's path does not contain its own key in
      // braces.
      for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key)) out.replace(at, key.size(), path);
    }
    return out;
  }

 private:
  // An empty file name leaves the folder empty. Each name is added once; a second Add under the
  // same name would redirect the path while the first folder stayed in dirs_.
  void Add(const std::string& name, const std::string& file, const std::string& contents) {
    auto dir = std::make_unique<TempDir>();
    if (!file.empty()) WriteFileBytes(dir->File(file), contents);
    paths_[name] = dir->Path();
    dirs_.push_back(std::move(dir));
  }
  // Owns the folders. paths_ has only their names as strings, so these objects must live as long
  // as any expanded argument or message is in use.
  std::vector<std::unique_ptr<TempDir>> dirs_;
  // Keyed by the bare name; Expand adds the braces.
  std::map<std::string, std::string> paths_;
};

// Both arguments and message may contain "{name}", and both must be expanded with the same
// DriveFolders object, or the paths in them would not agree.
struct Case {
  const char* what;
  std::vector<std::string> arguments;
  int status;
  std::string message;  // the whole of standard error, or its start when it ends in "..."
};

// The system's reason after a file error; Windows words it in its own way.
#ifdef _WIN32
const std::string kNoSuchFolder = "...";
#else
// The newline belongs to the text because the message is then compared whole. The Windows value
// "..." turns the same cases into comparisons of the start only. It must stay above kCases, whose
// initialisation reads it.
const std::string kNoSuchFolder = "No such file or directory\n";
#endif

// In this table status 1 goes with a command line that cannot be used, 2 with drives that are
// missing, unreadable or refuse, and 5 with an output file that cannot be created. Messages with
// status 1 end in "..." because more text follows the line that matters.
const Case kCases[] = {
    {"no command", {"--sample"}, 1, "A subcommand is required\n..."},
    {"unknown command", {"--sample", "frobnicate"}, 1, "ovixsmart: unknown command 'frobnicate'\n..."},
    {"unknown option", {"--sample", "-x"}, 1, "ovixsmart: unknown option '-x'\n..."},
    {"unknown option after the command", {"--sample", "list", "-x"}, 1,
     "The following argument was not expected: -x\n..."},
    {"two drive sources", {"--sample", "--drives", "{empty}", "list"}, 1, "--sample excludes --drives\n..."},
    {"negative drive number", {"--sample", "-d", "-1", "list"}, 1, "--drive: must not be negative\n..."},
    {"unknown self-test", {"--sample", "selftest", "bogus"}, 1, "kind: bogus not in {short,extended,conveyance,abort}\n..."},
    {"negative interval", {"--sample", "selftest-status", "--interval", "-1"}, 1,
     "--interval: must be 1 to 86400 seconds\n..."},
    {"interval below a second", {"--sample", "selftest-status", "--interval", "0"}, 1,
     "--interval: must be 1 to 86400 seconds\n..."},
    {"negative stall timeout", {"--sample", "selftest-status", "--stall-timeout", "-5"}, 1,
     "--stall-timeout: must be 0 (no limit) to 31536000 seconds\n..."},
    // A number too large for the type it is read into is out of range like any other.
    {"poll interval beyond a double", {"--sample", "selftest-status", "--interval", "1e999"}, 1,
     "--interval: must be 1 to 86400 seconds\n..."},
    {"stall timeout beyond a double", {"--sample", "selftest-status", "--stall-timeout", "1e999"}, 1,
     "--stall-timeout: must be 0 (no limit) to 31536000 seconds\n..."},
    {"round interval of 20 digits", {"--sample", "watch", "--interval", "99999999999999999999"}, 1,
     "--interval: must be 1 to 86400 seconds\n..."},
    {"negative round interval of 20 digits", {"--sample", "watch", "--interval", "-99999999999999999999"}, 1,
     "--interval: must be 1 to 86400 seconds\n..."},
    {"reminder of 20 digits", {"--sample", "watch", "--remind", "99999999999999999999"}, 1,
     "--remind: must be 0 to 2678400 seconds\n..."},
    {"program time beyond a double", {"--sample", "watch", "--exec-timeout", "1e999"}, 1,
     "--exec-timeout: must be more than 0, at most 86400 seconds\n..."},
    {"round interval with a fraction", {"--sample", "watch", "--interval", "1.5"}, 1,
     "--interval: not a whole number of seconds: 1.5\n..."},
    {"round interval of 20 digits and a letter", {"--sample", "watch", "--interval", "99999999999999999999s"}, 1,
     "--interval: not a whole number of seconds: 99999999999999999999s\n..."},
    {"option of another command", {"--sample", "csv", "--json"}, 1,
     "The following argument was not expected: --json\n..."},
    {"missing drive folder", {"--drives", "{empty}/nowhere", "list"}, 1,
     "--drives: cannot use {empty}/nowhere: No such file or directory\n..."},
    {"a file as the drive folder", {"--drives", "{links}/file", "list"}, 1,
     "--drives: cannot use {links}/file: Not a directory\n..."},
#ifndef _WIN32  // links and pipes as POSIX systems have them
    {"a loop of links as the drive folder", {"--drives", "{links}/loop", "list"}, 1,
     "--drives: cannot use {links}/loop: Too many levels of symbolic links\n..."},
    {"a loop of links in the drive folder", {"--drives", "{links}", "list"}, 2,
     "ovixsmart: {links}/file.json: cannot be opened: Too many levels of symbolic links\n"},
    {"a pipe in the drive folder", {"--drives", "{pipe}", "list"}, 2,
     "ovixsmart: {pipe}/0.json: is a pipe, not a drive file\n"},
#endif
    {"drive number out of range", {"--sample", "-d", "9", "show"}, 2,
     "ovixsmart: drive 9 out of range: 5 drives found (0..4)\n"},
    {"no drive found", {"--drives", "{empty}", "list"}, 2, "ovixsmart: no drive found in {empty}\n"},
    {"no drive found, one drive asked for", {"--drives", "{empty}", "-d", "0", "show"}, 2,
     "ovixsmart: no drive found in {empty}\n"},
    {"malformed drive folder", {"--drives", "{malformed}", "list"}, 2, "ovixsmart: {malformed}/0.json..."},
    {"drive that does not answer", {"--drives", "{unreadable}", "show"}, 2,
     "ovixsmart: drive 0 does not answer S.M.A.R.T. requests\n"},
    {"drive that does not answer, status", {"--drives", "{unreadable}", "selftest-status"}, 2,
     "ovixsmart: drive 0 does not answer S.M.A.R.T. requests\n"},
    {"self-test the drive lacks", {"--sample", "-d", "0", "selftest", "conveyance"}, 2,
     "ovixsmart: drive 0 does not support the conveyance self-test\n"},
    {"self-test refused", {"--drives", "{refuses-self-test}", "selftest", "short"}, 2,
     "ovixsmart: drive 0 did not accept the short self-test\n"},
    {"only drives without a model", {"--drives", "{no-model}", "show"}, 2,
     "ovixsmart: no drive reports a model; choose one with -d\n"},
    {"tracking a drive without serial", {"--drives", "{no-serial}", "track", "--state-dir", "{empty}"}, 2,
     "ovixsmart: drive 0 reports no serial number, so it cannot be tracked\n"},
    {"report file that cannot be created", {"--sample", "report", "-o", "{empty}/nowhere/r.txt"}, 5,
     "ovixsmart: Cannot create file {empty}/nowhere/r.txt: " + kNoSuchFolder},
    {"metrics file that cannot be written", {"--sample", "metrics", "-o", "{empty}/nowhere/m.prom"}, 5,
     "ovixsmart: Cannot create file {empty}/nowhere/m.prom: " + kNoSuchFolder},
#ifndef _WIN32  // the system's reasons as POSIX systems word them
    {"report into a folder's place", {"--sample", "report", "-o", "{empty}"}, 5,
     "ovixsmart: Cannot create file {empty}: Is a directory\n"},
    {"metrics into a folder's place", {"--sample", "metrics", "-o", "{empty}"}, 5,
     "ovixsmart: Cannot create file {empty}: Is a directory\n"},
#endif
#ifdef __linux__  // sysfs refuses new files even to root
    {"report where creating files is not permitted", {"--sample", "report", "-o", "/sys/ovixsmart-report.txt"}, 5,
     "ovixsmart: Cannot create file /sys/ovixsmart-report.txt: Permission denied\n"},
#endif
};

// Runs the tool once per row and checks all three results: the status, standard error and an empty
// standard output.
TEST(Failures, StatusAndMessage) {
  // One set of folders serves all rows, so no row may leave a drive file in {empty}: the "no drive
  // found" rows need it to stay empty.
  const DriveFolders folders;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(folders.Expand(argument));
    const ToolRun run = RunOvixSmart(arguments);
    EXPECT_EQ(run.Status, c.status);
    const std::string message = folders.Expand(c.message);
    // The mark is looked for after expansion and is not part of the comparison. For "--sample
    // excludes --drives\n..." the text up to and including the newline must match, and whatever
    // follows is free.
    if (message.ends_with("...")) {
      // Taking substr of a shorter standard error gives what there is, so a message cut short
      // fails the comparison instead of throwing. The whole text is printed because the comparison
      // shows only its start.
      EXPECT_EQ(run.Err.substr(0, message.size() - 3), message.substr(0, message.size() - 3)) << run.Err;
    } else {
      EXPECT_EQ(run.Err, message);
    }
    // A failing command must not leave half a result for a script to read, not even the "csv
    // --json" row, where the option itself is refused.
    EXPECT_EQ(run.Out, "");
  }
}

// A JSON command that fails prints one JSON document, with the messages it wrote on standard
// error and its exit status, so that a script always has a document to read.
TEST(Failures, JsonCommandsPrintADocumentWhenTheyFail) {
  // Compares the parsed document with one built from the row, then checks its layout and that
  // standard error carries the message as well.
  const DriveFolders folders;
  // The messages are given as the document has them, without the "ovixsmart: " in front and
  // without a newline. A failure that writes two lines, like the unknown option, has two entries.
  struct JsonCase {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::vector<std::string> messages;
  };
  const JsonCase kJsonCases[] = {
      {"show without drives", {"--drives", "{empty}", "show", "--json"}, 2, {"no drive found in {empty}"}},
      {"show of an unreadable drive", {"--drives", "{unreadable}", "show", "--json"}, 2,
       {"drive 0 does not answer S.M.A.R.T. requests"}},
      {"show of a drive out of range", {"--sample", "-d", "9", "show", "--json"}, 2,
       {"drive 9 out of range: 5 drives found (0..4)"}},
      {"show with an unknown option", {"--sample", "show", "--json", "-x"}, 1,
       {"The following argument was not expected: -x", "Run with --help for more information."}},
  };
  for (const JsonCase& c : kJsonCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(folders.Expand(argument));
    const ToolRun run = RunOvixSmart(arguments);
    EXPECT_EQ(run.Status, c.status);
    // Made an array explicitly, since a default json value is null and would stay null for a row
    // without messages.
    nlohmann::json messages = nlohmann::json::array();
    for (const std::string& message : c.messages) messages.push_back(folders.Expand(message));
    // A list of pairs that each begin with a string becomes a JSON object here. Objects compare by
    // key and value, so the order in which the tool prints the keys does not matter.
    const nlohmann::json expected = {{"json_format_version", 1}, {"messages", messages}, {"exit_status", c.status}};
    // With exceptions turned off, text that is not JSON parses to a discarded value. That equals
    // no object, so the row fails with the output shown and the remaining rows still run.
    EXPECT_EQ(nlohmann::json::parse(run.Out, nullptr, false), expected) << run.Out;
    // The first newline must also be the last character. Empty output is caught by the parse above
    // and not here, where both sides would be npos.
    EXPECT_EQ(run.Out.find('\n'), run.Out.size() - 1) << "one compact line into a pipe";
    // Searched for rather than compared, because standard error may put "ovixsmart: " before the
    // message. Only the first message is looked for.
    EXPECT_NE(run.Err.find(folders.Expand(c.messages.front())), std::string::npos) << run.Err;
  }
  // The counterpart of the first row: the same failure, with only --json left out.
  const ToolRun text = RunOvixSmart({"--drives", folders.Expand("{empty}"), "show"});
  EXPECT_EQ(text.Out, "") << "without --json a failure prints nothing on standard output";
}

// list --json keeps its one shape when it fails: an empty list, the messages on standard error and
// the status saying why.
TEST(Failures, ListJsonPrintsAnEmptyListWhenItFails) {
  // Differs from the test above in the shape expected: a script that reads a list gets a list, so
  // the reason is found only on standard error and in the status.
  const DriveFolders folders;
  struct ListCase {
    const char* what;
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const ListCase kListCases[] = {
      {"no drive", {"--drives", "{empty}", "list", "--json"}, 2, "ovixsmart: no drive found in {empty}\n"},
      {"a malformed folder", {"--drives", "{malformed}", "list", "--json"}, 2, "ovixsmart: {malformed}/0.json..."},
      {"an unknown option", {"--sample", "list", "--json", "-x"}, 1,
       "The following argument was not expected: -x\nRun with --help for more information.\n"},
  };
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(folders.Expand(argument));
    const ToolRun run = RunOvixSmart(arguments);
    EXPECT_EQ(run.Status, c.status);
    // The same two characters and newline for every row, even when the command line itself is
    // refused with status 1.
    EXPECT_EQ(run.Out, "[]\n");
    const std::string message = folders.Expand(c.message);
    // The same rule as in StatusAndMessage; only the malformed folder needs it, since the rest of
    // that message is not fixed here.
    if (message.ends_with("...")) {
      EXPECT_EQ(run.Err.substr(0, message.size() - 3), message.substr(0, message.size() - 3)) << run.Err;
    } else {
      EXPECT_EQ(run.Err, message);
    }
  }
}

// Covers two ways of having nothing to read: a drive that is found but does not answer, and no
// drive at all. Both give status 2 and still print metrics.
TEST(Failures, MetricsStillWritesWhatItKnowsWhenNoDriveCanBeRead) {
  const DriveFolders folders;
  const ToolRun unreadable = RunOvixSmart({"--drives", folders.Expand("{unreadable}"), "metrics"});
  EXPECT_EQ(unreadable.Status, 2);
  // Compared whole: one line for the drive, then one for the run.
  EXPECT_EQ(unreadable.Err,
            "ovixsmart: drive 0 does not answer S.M.A.R.T. requests\n"
            "ovixsmart: no drive could be read\n");
  // The newline in front ties the match to the start of a line, so it is the sample itself that is
  // found. The value 0 tells the collector that the drive is there but unreadable.
  EXPECT_NE(unreadable.Out.find("\novixsmart_drive_readable{device=\"0\",serial=\"S\"} 0\n"), std::string::npos) << unreadable.Out;
  // No attribute values may appear, as none were read.
  EXPECT_EQ(unreadable.Out.find("ovixsmart_attribute_"), std::string::npos);

  const ToolRun empty = RunOvixSmart({"--drives", folders.Expand("{empty}"), "metrics"});
  EXPECT_EQ(empty.Status, 2);
  EXPECT_EQ(empty.Err, "ovixsmart: no drive found in " + folders.Expand("{empty}") + "\n");
  // With no drives the count is the whole output; no other metric is announced without a sample.
  EXPECT_EQ(empty.Out, "# HELP ovixsmart_drives Drives found.\n# TYPE ovixsmart_drives gauge\novixsmart_drives 0\n");
}

// Here the drive folder itself cannot be loaded, unlike the test above, so there is nothing new to
// write and the target must keep its old contents.
TEST(Failures, AFailedMetricsRunLeavesThePreviousFile) {
  TempDir dir;
  const std::string target = dir.File("ovixsmart.prom");
  WriteFileBytes(target, "previous\n");
  // A folder apart from the target's, so that the only thing the tool finds in it is the broken
  // profile.
  TempDir malformed;
  // A lone brace is not complete JSON, so loading fails.
  WriteFileBytes(malformed.File("0.json"), "{");
  const ToolRun run = RunOvixSmart({"--drives", malformed.Path(), "metrics", "-o", target});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(ReadFileBytes(target), "previous\n");
}

}  // namespace
}  // namespace ovix::testing

// Commands whose output is not fixed or that leave files behind: report names and scratch files,
// --trace lines, change tracking across runs, and the self-test progress on a terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <map>
#include <regex>
#include <sstream>

#include "TestDrives.h"
#include "ToolRunner.h"

namespace ovix::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int EntriesIn(const std::string& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// Sets an environment variable for the tool runs of one test.
class ScopedEnvironment {
 public:
#ifdef _WIN32
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) { _putenv_s(name, value.c_str()); }
  ~ScopedEnvironment() { _putenv_s(name_, ""); }
#else
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
  ~ScopedEnvironment() { unsetenv(name_); }
#endif
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

TEST(Report, WithoutAFileNameTheDatedNameIsPrintedAndWritten) {
  TempDir dir;
  const ToolRun run = RunOvixSmart({"--sample", "report"}, dir.Path());
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::smatch name;
  ASSERT_TRUE(std::regex_match(run.Out, name, std::regex("([0-9]{8}-[0-9]{4} - L30F9Q2E\\.txt)\n"))) << run.Out;
  const std::string report = ReadFileBytes(dir.File(name[1]));
  EXPECT_EQ(report.rfind("=== START OF INFORMATION SECTION ===\r\nDevice Model:     ARVANE 7L120J0\r\n", 0), 0u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(Report, AHostileSerialNamesTheFileThatWasWrittenInTheCurrentFolder) {
  SimulatedDriveSet drives;
  drives.Add("0.json", R"({"model": "HOSTILE 1", "serial": "../x/..", "firmware": "1"})");
  TempDir dir;
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "report"}, dir.Path());
  ASSERT_EQ(run.Status, 0) << run.Err;
  std::smatch name;
  ASSERT_TRUE(std::regex_match(run.Out, name, std::regex("([0-9]{8}-[0-9]{4} - %2E%2E%2Fx%2F%2E%2E\\.txt)\n"))) << run.Out;
  EXPECT_TRUE(fs::is_regular_file(dir.File(name[1])));
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
}

TEST(Report, StandardOutputGetsTheSameBytesAsAFileAndNoScratchFileStays) {
  TempDir dir;
  TempDir scratch;
#ifdef _WIN32
  const ScopedEnvironment tmpdir("TMP", scratch.Path());
#else
  const ScopedEnvironment tmpdir("TMPDIR", scratch.Path());
#endif
  const ToolRun toFile = RunOvixSmart({"--sample", "-d", "2", "report", "-o", dir.File("r.txt")});
  EXPECT_EQ(toFile.Status, 4) << "the failing drive's report still carries its health";
  EXPECT_EQ(toFile.Out, dir.File("r.txt") + "\n");
  const ToolRun toStdout = RunOvixSmart({"--sample", "-d", "2", "report", "-o", "-"});
  EXPECT_EQ(toStdout.Status, 4);
  EXPECT_EQ(toStdout.Out, ReadFileBytes(dir.File("r.txt")));
  EXPECT_NE(toStdout.Out.find("Serial Number:    5TM2HQ8W\r\n"), std::string::npos);
  EXPECT_EQ(EntriesIn(scratch.Path()), 0);
}

// show lists the slots that hold an attribute, by their slot number (an empty slot between two
// attributes too); csv keeps the component's 30 slots, empty ones included.
TEST(Show, OnlyTheSlotsThatHoldAnAttributeAreListed) {
  SimulatedDriveSet drives;
  drives.Add("0.json", R"({"model": "GAPPY", "serial": "G1", "firmware": "1", "attributes": [
      {"id": 1, "flags": 11, "value": 100, "worst": 100, "raw": 0},
      {"id": 0},
      {"id": 9, "flags": 50, "value": 99, "worst": 99, "raw": 1234}]})");
  const ToolRun shown = RunOvixSmart({"--drives", drives.Path(), "show"});
  ASSERT_EQ(shown.Status, 0) << shown.Err;
  std::vector<std::string> rows;
  bool inTable = false;
  for (const std::string& line : Lines(shown.Out)) {
    if (line.starts_with("Slot ")) inTable = true;
    else if (line.empty()) inTable = false;
    else if (inTable) rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 2u) << shown.Out;
  EXPECT_TRUE(std::regex_search(rows[0], std::regex("^ +0 +1  Raw Read Error Rate "))) << rows[0];
  EXPECT_TRUE(std::regex_search(rows[1], std::regex("^ +2 +9  Power On Hours "))) << rows[1];

  const ToolRun csv = RunOvixSmart({"--drives", drives.Path(), "csv"});
  ASSERT_EQ(csv.Status, 0) << csv.Err;
  EXPECT_EQ(Lines(csv.Out).size(), 30u) << csv.Out;
}

TEST(DriveFolder, DriveFilesPastTheNumberedOnesAreCountedOnStandardError) {
  TempDir drives;
  for (int i = 0; i < 258; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.json", i);
    WriteFileBytes(drives.File(name), R"({"model": "M", "serial": "S"})");
  }
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "list"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(Lines(run.Out).size(), 257u) << "the header and drives 0 to 255";
  EXPECT_EQ(run.Err,
            "ovixsmart: note: 2 drive files left out: drives are numbered 0 to 255, so only the first 256 in name "
            "order are read\n");
}

TEST(Trace, EveryRequestOnStandardErrorAndTheOutputUnchanged) {
  const ToolRun plain = RunOvixSmart({"--sample", "-d", "1", "csv"});
  const ToolRun traced = RunOvixSmart({"--sample", "-d", "1", "--trace", "csv"});
  EXPECT_EQ(traced.Status, 0);
  EXPECT_EQ(traced.Out, plain.Out);

  // Each line names the drive by its id: a simulated drive's file name.
  const std::regex line(
      "trace: [0-9]-[a-z0-9-]+\\.json [A-Z][A-Z -]+ "
      "features=[0-9A-F]{2} count=[0-9A-F]{2} lba_low=[0-9A-F]{2} lba_mid=[0-9A-F]{2} lba_high=[0-9A-F]{2} "
      "device=[0-9A-F]{2} command=[0-9A-F]{2} -> (ok|failed \\([a-z ,0-9A-F]+\\))");
  int readData = 0;
  for (const std::string& text : Lines(traced.Err)) {
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    readData += text.starts_with("trace: 1-kestrel-healthy-100.json SMART READ DATA features=D0 ") &&
                        text.ends_with(" command=B0 -> ok")
                    ? 1
                    : 0;
  }
  EXPECT_EQ(readData, 1) << traced.Err;
}

// The commands of one traced run, as "<drive file> <features> <command>" ("2 D0 B0"), in order.
std::vector<std::string> AtaRequests(const std::string& trace) {
  const std::regex request("trace: ([0-9]+)-\\S+ .* features=([0-9A-F]{2}) .* command=([0-9A-F]{2}) -> .*");
  std::vector<std::string> requests;
  for (const std::string& text : Lines(trace)) {
    std::smatch m;
    if (std::regex_match(text, m, request)) requests.push_back(m.str(1) + " " + m.str(2) + " " + m.str(3));
  }
  return requests;
}

// Discovery sends nothing (a simulated drive's file holds its identity, as the system's listing
// does for a real disk); the command reads its one drive once: IDENTIFY (is it still the drive
// listed?), status, data, thresholds and the error log, each once.
TEST(Trace, EachCommandReadsItsDriveOnce) {
  const std::vector<std::string> oneRead = {"2 00 EC", "2 DA B0", "2 D0 B0", "2 D1 B0", "2 D5 B0"};
  const std::vector<std::vector<std::string>> commands = {
      {"show"}, {"show", "--json"}, {"csv"}, {"report", "-o", "-"}, {"selftest-status"}};
  for (const std::vector<std::string>& command : commands) {
    std::vector<std::string> arguments = {"--sample", "-d", "2", "--trace"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const ToolRun run = RunOvixSmart(arguments);
    SCOPED_TRACE(command.front());
    EXPECT_EQ(AtaRequests(run.Err), oneRead) << run.Err;
  }
}

TEST(Trace, MetricsReadsEveryDriveOnce) {
  const ToolRun run = RunOvixSmart({"--sample", "--trace", "metrics"});
  std::map<std::string, int> perRequest;
  for (const std::string& request : AtaRequests(run.Err)) ++perRequest[request];
  // The log reads (SMART READ LOG, READ LOG EXT, SCT) go by address and page: the S.M.A.R.T.
  // sectors are each read once.
  for (const auto& [request, count] : perRequest) {
    const bool logRead = request.ends_with(" D5 B0") || request.ends_with(" 2F");
    if (!logRead) {
      EXPECT_EQ(count, 1) << request;
    }
  }
  for (const char* drive : {"0", "1", "2", "3", "4"}) {
    EXPECT_EQ(perRequest.count(std::string(drive) + " 00 EC"), 1u) << drive << run.Err;
    EXPECT_EQ(perRequest.count(std::string(drive) + " D0 B0"), 1u) << drive << run.Err;
  }
}

TEST(Trace, AFailedRequestShowsItsError) {
  TempDir drives;
  WriteFileBytes(drives.File("0.json"), R"({"model": "M", "serial": "S", "fail": ["read_data"]})");
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "--trace", "show"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_TRUE(std::regex_search(run.Err, std::regex("0.json SMART READ DATA features=D0 .* -> failed \\([a-z ,0-9A-F]+\\)\n")))
      << run.Err;
  EXPECT_NE(run.Err.find("ovixsmart: drive 0 does not answer S.M.A.R.T. requests\n"), std::string::npos);
}

// The healthy 100-scale sample as drive 0 of a folder of its own, so the test can change it.
class TrackedDrive {
 public:
  TrackedDrive() : profile_(nlohmann::json::parse(ReadFileBytes(SamplesPath() + "/1-kestrel-healthy-100.json"))) {
    Save();
  }
  void SetAttribute(std::uint32_t id, const char* field, int value) {
    for (auto& attribute : profile_["attributes"]) {
      if (attribute["id"] == id) attribute[field] = value;
    }
    Save();
  }
  ToolRun Track(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--drives", drives_.Path(), "track", "--state-dir", state_.File("state")};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return RunOvixSmart(arguments);
  }
  std::string StateFile() const { return state_.File("state/S0VKJ1RP402157.txt"); }

 private:
  void Save() { WriteFileBytes(drives_.File("0.json"), profile_.dump()); }
  TempDir drives_;
  TempDir state_;
  nlohmann::json profile_;
};

TEST(Track, FirstRunCreatesTheFileAndLaterRunsReportChangesUntilAccepted) {
  TrackedDrive drive;
  const ToolRun first = drive.Track();
  EXPECT_EQ(first.Status, 0) << first.Err;
  EXPECT_EQ(first.Out,
            "Started tracking drive 0: created S0VKJ1RP402157.txt from the current values.\n"
            "No change since the values were last accepted.\n");
  EXPECT_EQ(ReadFileBytes(drive.StateFile()).rfind("1,100,100,0\r\n3,100,100,6912\r\n", 0), 0u);

  drive.SetAttribute(194, "value", 95);
  drive.SetAttribute(13, "id", 14);
  drive.SetAttribute(9, "raw", 11999);  // raw values alone are no change
  const std::string changes =
      "slot 10: attribute 13 replaced by 14\n"
      "194 Temperature Centigrade: value 97 -> 95\n"
      "2 changes since the values were last accepted.\n";
  EXPECT_EQ(drive.Track().Out, changes);
  const ToolRun accepted = drive.Track({"--accept"});
  EXPECT_EQ(accepted.Out, changes + "Accepted the current values.\n");
  EXPECT_NE(ReadFileBytes(drive.StateFile()).find("\r\n194,95,88,34\r\n"), std::string::npos);
  EXPECT_EQ(drive.Track().Out, "No change since the values were last accepted.\n");
}

TEST(Track, TheCurrentDirectoryIsTheDefaultStateFolderAndHealthIsTheStatus) {
  TempDir dir;
  const ToolRun run = RunOvixSmart({"--sample", "-d", "2", "track"}, dir.Path());
  EXPECT_EQ(run.Status, 4);
  EXPECT_TRUE(fs::exists(dir.File("5TM2HQ8W.txt")));
}

TEST(Track, AStateFolderThatIsAFileFailsWithFileStatus) {
  TempDir dir;
  WriteFileBytes(dir.File("taken"), "");
  const ToolRun run = RunOvixSmart({"--sample", "track", "--state-dir", dir.File("taken")});
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(run.Err.rfind("ovixsmart: cannot use the state folder " + dir.File("taken") + ": ", 0), 0u) << run.Err;
}

// Files that cannot be a last-values file are refused, naming them, and left as they are.
TEST(Track, ALastValuesFileTooLargeOrWithoutValuesIsRefused) {
  struct Case {
    const char* Name;
    std::string Content;
    const char* Message;
  };
  const Case cases[] = {
      {"valid lines past the size",
       [] {
         std::string lines;
         for (int i = 0; i < 300; ++i) lines += "194,100,100,35\r\n";
         return lines;
       }(),
       " is 4800 bytes, more than a last-values file can be (4096 bytes)"},
      {"one long line", std::string(5000, '7'), " is 5000 bytes, more than a last-values file can be (4096 bytes)"},
      {"no value line", "AAAA", " is damaged: it holds no line of accepted values"},
      {"blank lines and an ID of 0", "\r\n\r\n0,100,100,0\r\n1,2,3\r\n", " is damaged: it holds no line"},
      {"numbers out of range", "300,100,100,0\r\n194,256,100,0\r\n194,100,100,4294967296\r\n",
       " is damaged: it holds no line"},
      {"more lines than the drive has slots",
       [] {
         std::string lines;
         for (int i = 0; i < 40; ++i) lines += "194,100,100,35\r\n";
         return lines;
       }(),
       " is damaged: 40 accepted values are more than the drive's 30 slots; nothing compared; remove it to start "
       "tracking the drive afresh\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TrackedDrive drive;
    fs::create_directories(fs::path(drive.StateFile()).parent_path());
    WriteFileBytes(drive.StateFile(), c.Content);
    const ToolRun run = drive.Track({"--accept"});
    EXPECT_EQ(run.Status, 5);
    EXPECT_EQ(run.Out, "");
    // The folder as the tool joins and shows it (on Windows with a backslash, shown as "\\"),
    // then the file's name and the reason.
    EXPECT_EQ(run.Err.rfind("ovixsmart: the last-values file ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(fs::path(drive.StateFile()).filename().string() + c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(ReadFileBytes(drive.StateFile()), c.Content);
  }
}

// The file holds a line per slot at most; blank lines count, as the component takes each line as
// a slot's entry.
TEST(Track, TheFileHoldsNoMoreLinesThanTheDriveHasSlots) {
  TrackedDrive drive;
  ASSERT_EQ(drive.Track().Status, 0);
  std::string lines = ReadFileBytes(drive.StateFile());
  const auto count = static_cast<int>(Lines(lines).size());
  ASSERT_LT(count, 30);
  for (int i = count; i < 30; ++i) lines += "\r\n";
  WriteFileBytes(drive.StateFile(), lines);
  const ToolRun full = drive.Track();
  EXPECT_EQ(full.Status, 0) << full.Err;
  EXPECT_EQ(full.Out, "No change since the values were last accepted.\n");

  WriteFileBytes(drive.StateFile(), lines + "\r\n");
  const ToolRun over = drive.Track({"--accept"});
  EXPECT_EQ(over.Status, 5);
  EXPECT_EQ(over.Out, "");
  // The folder is printed as the system writes it (with backslashes on Windows); the file's name
  // and the reason are the same everywhere.
  EXPECT_EQ(over.Err.rfind("ovixsmart: the last-values file ", 0), 0u) << over.Err;
  const std::string end = fs::path(drive.StateFile()).filename().string() +
                          " is damaged: 31 accepted values are more than the drive's 30 slots; nothing compared; "
                          "remove it to start tracking the drive afresh\n";
  EXPECT_TRUE(over.Err.ends_with(end)) << over.Err;
  EXPECT_EQ(ReadFileBytes(drive.StateFile()), lines + "\r\n");
}

#ifndef _WIN32  // a pipe in place of the file, and the system's words for a folder
// The component's own file errors name the file as the user knows it, in the state folder given:
// it refuses to read a pipe, and cannot replace a folder by the file it creates.
TEST(Track, TheComponentsFileErrorsNameTheFileWithItsFolder) {
  struct Case {
    const char* What;
    void (*Make)(const std::string& path);
    const char* Message;
  };
  const Case cases[] = {
      {"a pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "Cannot open file {file}: Not a regular file"},
      {"a folder", [](const std::string& path) { fs::create_directory(path); }, "Cannot create file {file}: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TrackedDrive drive;
    fs::create_directories(fs::path(drive.StateFile()).parent_path());
    c.Make(drive.StateFile());
    const ToolRun run = drive.Track();
    EXPECT_EQ(run.Status, 5);
    EXPECT_EQ(run.Out, "");
    std::string message = c.Message;
    message.replace(message.find("{file}"), 6, drive.StateFile());
    EXPECT_EQ(run.Err, "ovixsmart: " + message + "\n");
    EXPECT_FALSE(fs::is_regular_file(drive.StateFile())) << "left as it was";
  }
}
#endif

// An empty file is what the component writes for a drive without attributes, and a file with one
// good line among bad ones is read as the component reads it.
TEST(Track, AnEmptyFileOrOneGoodLineIsRead) {
  TrackedDrive drive;
  fs::create_directories(fs::path(drive.StateFile()).parent_path());
  WriteFileBytes(drive.StateFile(), "");
  EXPECT_EQ(drive.Track().Out, "No accepted values to compare with.\n");
  WriteFileBytes(drive.StateFile(), "garbage\r\n3,100,100,6912\r\n");
  const ToolRun run = drive.Track();
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "No change since the values were last accepted.\n");
}

// Two serials that once shared a file name now each have their own file.
TEST(Track, SerialsThatOnceSharedAFileKeepTheirOwn) {
  TempDir drives;
  TempDir state;
  WriteFileBytes(drives.File("0.json"),
                 R"({"model": "M", "serial": "X/1", "attributes": [{"id": 194, "value": 100, "worst": 100}]})");
  WriteFileBytes(drives.File("1.json"),
                 R"({"model": "M", "serial": "X_1", "attributes": [{"id": 9, "value": 50, "worst": 50}]})");
  for (const char* number : {"0", "1"}) {
    const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "-d", number, "track", "--state-dir", state.Path()});
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(Lines(run.Out).back(), "No change since the values were last accepted.") << run.Out;
  }
  EXPECT_EQ(ReadFileBytes(state.File("X%2F1.txt")), "194,100,100,0\r\n");
  EXPECT_EQ(ReadFileBytes(state.File("X_1.txt")), "9,50,50,0\r\n");
}

#ifndef _WIN32  // permission bits and users as POSIX systems have them
// The error of a tool run as a user who may not make the state folder: root runs it as nobody.
// Status -2: root could not become nobody.
constexpr int kCannotDropRoot = -2;
ToolRun RunWithoutWriteRight(const std::vector<std::string>& arguments) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    constexpr uid_t kNobody = 65534;
    ToolRun run;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
      run.Status = kCannotDropRoot;
    } else {
      run = RunOvixSmart(arguments);
    }
    const std::string report = std::to_string(run.Status) + "\n" + run.Err;
    const bool written = write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(got));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ToolRun run;
  const std::size_t newline = report.find('\n');
  if (newline == std::string::npos) return run;
  run.Status = std::stoi(report.substr(0, newline));
  run.Err = report.substr(newline + 1);
  return run;
}

TEST(Track, AStateFolderThatCannotBeMadeNamesTheCause) {
  TempDir dir;
  fs::permissions(dir.Path(), fs::perms(0755));
  fs::create_directory(dir.File("locked"));
  fs::permissions(dir.File("locked"), fs::perms(0555));
  const std::string folder = dir.File("locked/state");
  const std::vector<std::vector<std::string>> commands = {
      {"--sample", "-d", "0", "track", "--state-dir", folder},
      {"--sample", "watch", "--once", "--state-dir", folder},
  };
  for (const std::vector<std::string>& command : commands) {
    const ToolRun run = RunWithoutWriteRight(command);
    if (run.Status == kCannotDropRoot) GTEST_SKIP() << "root cannot become nobody here";
    EXPECT_EQ(run.Status, 5) << run.Err;
    EXPECT_EQ(run.Err, "ovixsmart: cannot use the state folder " + folder + ": Permission denied\n");
  }
}
#endif

#ifndef _WIN32  // a pseudo-terminal; the Windows console has its own test
TEST(SelfTest, ATerminalGetsABarRedrawnInPlace) {
  const ToolRun run = RunOvixSmart({"--sample", "-d", "3", "selftest", "short", "--wait", "--interval", "1"}, "",
                                   StandardOutput::Terminal);
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The terminal turns each newline into CR LF.
  EXPECT_EQ(run.Out.rfind("Started the short self-test on drive 3.\r\n\r[##..................] 10% done, 90% remaining ",
                          0),
            0u)
      << run.Out;
  EXPECT_NE(run.Out.find("\r[################....] 80% done, 20% remaining \r\n"), std::string::npos) << run.Out;
  EXPECT_TRUE(run.Out.ends_with("OK: No error or never run\r\n")) << run.Out;
  EXPECT_EQ(run.Out.find("In progress:"), std::string::npos);
}
#endif

// Drive 3's test shows 60% remaining and does not move within one run: the wait gives up.
TEST(SelfTest, WaitingGivesUpWhenTheTestStandsStill) {
  const ToolRun run = RunOvixSmart(
      {"--sample", "-d", "3", "selftest-status", "--wait", "--interval", "1", "--stall-timeout", "1"});
  EXPECT_EQ(run.Status, 2);
  EXPECT_EQ(run.Out, "In progress: 60% remaining\n");
  EXPECT_EQ(run.Err,
            "ovixsmart: the self-test of drive 3 has stood at 60% remaining for 1 second (--stall-timeout); stopped "
            "waiting, the test goes on inside the drive\n");
}

#ifndef _WIN32  // SIGINT into a pseudo-terminal's program
TEST(SelfTest, CtrlCEndsTheProgressLineAndSaysTheTestGoesOn) {
  const ToolRun run = RunOvixSmartInterrupted({"--sample", "-d", "3", "selftest-status", "--wait", "--interval", "1"},
                                              "remaining ", StandardOutput::Terminal);
  EXPECT_EQ(run.Status, 130);
  EXPECT_EQ(run.Out, "\r[########............] 40% done, 60% remaining \r\n");
  EXPECT_EQ(run.Err, "ovixsmart: stopped waiting; the self-test goes on inside drive 3 (selftest abort stops it)\n");
}
#endif

TEST(SelfTest, AFailedLastSelfTestEndsWithTheBadHealthStatus) {
  const ToolRun run = RunOvixSmart({"--sample", "-d", "2", "selftest-status", "--wait", "--interval", "1"});
  EXPECT_EQ(run.Status, 4);
  EXPECT_EQ(run.Out, "Error: Read failure\n");
}

TEST(SelfTest, AbortSendsTheAbortSubcommand) {
  const ToolRun run = RunOvixSmart({"--sample", "-d", "3", "--trace", "selftest", "abort"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  // The sample drive shows a test in progress; once aborted it reports status 1, aborted by the host.
  EXPECT_EQ(run.Out, "Aborted the self-test on drive 3.\nError: Aborted by host\n");
  // EXECUTE OFF-LINE IMMEDIATE (features D4h) with sub-command 7Fh in LBA low.
  EXPECT_NE(run.Err.find("features=D4 count=00 lba_low=7F lba_mid=4F lba_high=C2"), std::string::npos) << run.Err;
}

TEST(Smart, AReadThatSwitchedSmartOnSaysSo) {
  SimulatedDriveSet drives;
  drives.Add("0.json", R"({"model": "M", "serial": "S", "firmware": "1", "smart_enabled": false})");
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "selftest-status"});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "ovixsmart: SMART was switched off on drive 0; reading it switched SMART on\n");
  const ToolRun enabled = RunOvixSmart({"--sample", "-d", "0", "selftest-status"});
  EXPECT_EQ(enabled.Err, "");
}

TEST(SelfTest, WaitingOnADriveWithNoTestRunningPrintsOnlyTheStatus) {
  const ToolRun run = RunOvixSmart({"--sample", "-d", "0", "selftest-status", "--wait", "--interval", "1"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, "OK: No error or never run\n");
}

}  // namespace
}  // namespace ovix::testing

// Watch rounds over a folder of simulated drives rewritten between rounds, on simulated time:
// what is logged, what the program is called with, the self-test schedule over a week with
// restarts, and state files that are damaged.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "WatchHarness.h"

namespace ovix::testing {
namespace {

using cli::EpochSeconds;

const cli::UtcCalendar kUtc;
// Monday 2026-12-14, 00:10 UTC.
const EpochSeconds kMonday = kUtc.FromCivil({2026, 12, 14, 0, 10, 0, 0});
constexpr EpochSeconds kHour = 3600;
constexpr EpochSeconds kDay = 24 * kHour;

std::string Script(const TempDir& dir, const std::string& name, const std::string& body) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
  return path;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One round's log must be exactly these lines, each matching its pattern.
void ExpectLog(WatchHarness& watch, const std::vector<std::string>& patterns) {
  const std::vector<std::string> lines = watch.TakeLog();
  ASSERT_EQ(lines.size(), patterns.size()) << ::testing::PrintToString(lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_search(lines[i], std::regex(patterns[i])))
        << lines[i] << "\n  does not match " << patterns[i];
  }
}

cli::WatchSettings Every30Minutes() {
  cli::WatchSettings settings;
  settings.IntervalSeconds = 1800;
  return settings;
}

TEST(WatchRounds, TransitionsOfDrivesRewrittenBetweenRounds) {
  TempDir scripts;
  const std::string calls = scripts.File("calls");
  // The program here is a shell script; on Windows the rounds are checked without one (the
  // Windows runner has tests of its own with a probe program).
#ifdef _WIN32
  constexpr bool runsPrograms = false;
#else
  constexpr bool runsPrograms = true;
#endif
  const std::string program = !runsPrograms ? "" : Script(scripts, "record",
                                     "echo \"$OVIXSMART_EVENT $OVIXSMART_DEVICE $OVIXSMART_SERIAL $OVIXSMART_LEVEL "
                                     "$OVIXSMART_PREVIOUS_LEVEL\" >> " +
                                         calls + "\n");
  WatchHarness watch(kMonday, Every30Minutes(), program);
  TestDrive a;
  TestDrive b;
  b.Serial = "SERIAL-B";
  watch.Put("0.json", a);
  watch.Put("1.json", b);
  watch.Start();
  const std::string driveA = R"(drive 0 \(TEST MODEL, serial SERIAL-A\): )";
  const std::string driveB = R"(drive 1 \(TEST MODEL, serial SERIAL-B\): )";

  watch.Round();
  ExpectLog(watch, {"^<6>" + driveA + "first seen, good$", "^<6>" + driveB + "first seen, good$"});
  watch.Round();
  ExpectLog(watch, {});

  a.Reallocated = 8;
  watch.Put("0.json", a);
  watch.Round();
  ExpectLog(watch, {"^<4>" + driveA + "level good -> caution: .*; Reallocated Sector Count \\(5\\) grew 0 -> 8$"});
  watch.Round();
  ExpectLog(watch, {});

  a.Reallocated = 900;
  a.ReallocatedValue = 30;
  watch.Put("0.json", a);
  watch.Round();
  ExpectLog(watch, {"^<3>" + driveA +
                    "level caution -> bad: .*; Reallocated Sector Count \\(5\\) at or below its "
                    "threshold: 30 <= 36; Reallocated Sector Count \\(5\\) grew 8 -> 900$"});

  watch.Put("0.json", TestDrive{});
  watch.Round();
  ExpectLog(watch, {"^<6>" + driveA + "level bad -> good$"});

  watch.Remove("1.json");
  watch.Round();
  ExpectLog(watch, {"^<4>" + driveB + "gone"});
  watch.Round();
  ExpectLog(watch, {});
  watch.Put("1.json", b);
  watch.Round();
  ExpectLog(watch, {"^<6>" + driveB + "back again$"});

  b.Unreadable = true;
  watch.Put("1.json", b);
  watch.Round();
  ExpectLog(watch, {"^<3>" + driveB + "cannot be read$"});
  watch.Round();
  ExpectLog(watch, {});
  b.Unreadable = false;
  watch.Put("1.json", b);
  watch.Round();
  ExpectLog(watch, {"^<6>" + driveB + "readable again$"});

  // Gone good, back bad: its return, then the level change it would have raised had it stayed,
  // each a line and a call of its own; its state file keeps the level it was last read with
  // while it is away.
  watch.Remove("1.json");
  watch.Round();
  ExpectLog(watch, {"^<4>" + driveB + "gone"});
  b.Unreadable = true;
  watch.Put("1.json", b);
  watch.Round();
  ExpectLog(watch, {"^<3>" + driveB + "cannot be read; back again$"});
  const std::string stateB = watch.StateFolder() + "/SERIAL-B.state";
  EXPECT_NE(ReadFileBytes(stateB).find("\nlevel unknown\nread-level good\n"), std::string::npos)
      << ReadFileBytes(stateB);
  b.Unreadable = false;
  b.Reallocated = 900;
  b.ReallocatedValue = 30;
  watch.Put("1.json", b);
  watch.Round();
  ExpectLog(watch, {"^<6>" + driveB + "readable again$",
                    "^<3>" + driveB +
                        "level good -> bad: .*; Reallocated Sector Count \\(5\\) at or below its threshold: 30 <= 36; "
                        "Reallocated Sector Count \\(5\\) grew 0 -> 900$"});
  EXPECT_NE(ReadFileBytes(stateB).find("\nreadable 1\nlevel bad\ncounter "), std::string::npos)
      << ReadFileBytes(stateB);
  watch.Remove("1.json");
  watch.Round();
  ExpectLog(watch, {"^<4>" + driveB + "gone"});
  watch.Put("1.json", b);
  watch.Round();
  ExpectLog(watch, {"^<6>" + driveB + "back again$"});  // back as bad as it went

  if (!runsPrograms) return;
  EXPECT_EQ(Lines(ReadFileBytes(calls)), (std::vector<std::string>{
                                             "level 0 SERIAL-A caution good",
                                             "level 0 SERIAL-A bad caution",
                                             "level 0 SERIAL-A good bad",
                                             "disappeared 1 SERIAL-B good good",
                                             "returned 1 SERIAL-B good good",
                                             "unreadable 1 SERIAL-B unknown good",
                                             "returned 1 SERIAL-B good good",
                                             "disappeared 1 SERIAL-B good good",
                                             "unreadable 1 SERIAL-B unknown good",
                                             "returned 1 SERIAL-B bad good",
                                             "level 1 SERIAL-B bad good",
                                             "disappeared 1 SERIAL-B bad bad",
                                             "returned 1 SERIAL-B bad bad",
                                         }));
}

// A hot-unplugged NVMe controller that comes back is `returned` however the kernel showed it gone:
// dropped from the list at once (Linux 6.1), listed but unreadable and then dropped (6.12), or
// listed but unreadable until it answers again. Its level is compared with the one it had before
// it went away: a change is its own event after the return.
TEST(WatchRounds, AnNvmeControllerBackAfterAnUnplugIsReturnedWhateverTheWayItWent) {
  const std::string healthy = R"({"kind": "nvme", "model": "NV DISK", "serial": "HOT1"})";
  const std::string unopenable = R"({"kind": "nvme", "model": "NV DISK", "serial": "HOT1", "fail": ["open"]})";
  const std::string degraded = R"({"kind": "nvme", "model": "NV DISK", "serial": "HOT1", "health": {"critical_warning": 4}})";
  const std::string drive = R"(nvme0 \(NV DISK, serial HOT1\): )";
  struct Shape {
    const char* Name;
    std::vector<const std::string*> Away;  // the profile of each round while it is away; null: not listed
    const std::string* Back;               // the profile it comes back with
    std::vector<std::string> Log;          // the log lines of its return
    std::vector<std::string> Calls;        // the program's calls for it: event, level, previous level
  };
  const Shape kShapes[] = {
      {"dropped from the list", {nullptr}, &healthy, {"^<6>" + drive + "back again$"}, {"returned good good"}},
      {"unreadable, then dropped",
       {&unopenable, nullptr},
       &healthy,
       {"^<6>" + drive + "back again$"},
       {"returned good good"}},
      {"unreadable until it answers",
       {&unopenable, &unopenable},
       &healthy,
       {"^<6>" + drive + "readable again$"},
       {"returned good good"}},
      {"unreadable, then dropped, back degraded",
       {&unopenable, nullptr},
       &degraded,
       {"^<6>" + drive + "back again$", "^<3>" + drive + "level good -> bad: "},
       {"returned bad good", "level bad good"}},
      {"unreadable until it answers degraded",
       {&unopenable},
       &degraded,
       {"^<6>" + drive + "readable again$", "^<3>" + drive + "level good -> bad: "},
       {"returned bad good", "level bad good"}},
  };
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.Name);
    TempDir scripts;
    const std::string calls = scripts.File("calls");
#ifdef _WIN32
    const std::string program;
#else
    const std::string program = Script(
        scripts, "record", "echo \"$OVIXSMART_EVENT $OVIXSMART_LEVEL $OVIXSMART_PREVIOUS_LEVEL\" >> " + calls + "\n");
#endif
    WatchHarness watch(kMonday, Every30Minutes(), program);
    watch.PutProfile("0.json", healthy);
    watch.Start();
    watch.Round();
    ExpectLog(watch, {"^<6>" + drive + "first seen, good$"});
    for (const std::string* away : shape.Away) {
      if (away == nullptr) {
        watch.Remove("0.json");
      } else {
        watch.PutProfile("0.json", *away);
      }
      watch.Round();
      watch.TakeLog();
    }
    const std::size_t callsWhileAway = program.empty() ? 0 : Lines(ReadFileBytes(calls)).size();
    watch.PutProfile("0.json", *shape.Back);
    watch.Round();
    ExpectLog(watch, shape.Log);
    if (!program.empty()) {
      const std::vector<std::string> all = Lines(ReadFileBytes(calls));
      EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(callsWhileAway), all.end()),
                shape.Calls);
    }
  }
}

TEST(WatchRounds, StateCarriesTransitionsAcrossARestart) {
  WatchHarness watch(kMonday, Every30Minutes());
  TestDrive a;
  a.Reallocated = 8;
  watch.Put("0.json", a);
  watch.Start();
  watch.Round();
  ExpectLog(watch, {"^<4>drive 0 .*first seen, caution"});
  watch.Start();  // a restart: only the state folder remembers
  watch.Round();
  ExpectLog(watch, {});
  a.Reallocated = 9;
  watch.Put("0.json", a);
  watch.Start();
  watch.Round();
  ExpectLog(watch, {"^<4>drive 0 .*grew 8 -> 9$"});
  // A drive that vanished while watch was not running is missed at the next start.
  watch.Remove("0.json");
  watch.Start();
  watch.Round();
  ExpectLog(watch, {"^<4>drive 0 .*gone", "^<3>no drive found in "});
  // A round without drives says so once, until drives are found again.
  watch.Round();
  ExpectLog(watch, {});
  watch.Put("0.json", a);
  watch.Round();
  ExpectLog(watch, {"^<6>drive 0 .*back again$"});
  watch.Remove("0.json");
  watch.Round();
  ExpectLog(watch, {"^<4>drive 0 .*gone", "^<3>no drive found in "});
}

TEST(WatchRounds, ADamagedStateFileIsReportedOnceAndOnlyItsDriveStartsFresh) {
  WatchHarness watch(kMonday, Every30Minutes());
  TestDrive a;
  TestDrive b;
  b.Serial = "SERIAL-B";
  b.Reallocated = 8;
  watch.Put("0.json", a);
  watch.Put("1.json", b);
  watch.Start();
  watch.Round();
  watch.TakeLog();
  WriteFileBytes(watch.StateFolder() + "/SERIAL-A.state", "ovixsmart-watch-state 1\nserial SERIAL-A\nlevel go");
  watch.Start();
  ExpectLog(watch, {"^<4>state file .*SERIAL-A.state is damaged \\(line 3 cannot be read\\); its drive starts fresh$"});
  watch.Round();
  ExpectLog(watch, {"^<6>drive 0 .*first seen, good$"});  // drive 1 kept its state: nothing to say
  watch.Round();
  watch.Start();
  ExpectLog(watch, {});  // the fresh state replaced the damaged file
}

// The state folder replaced by a plain file, which no save can get past (not even root's), until
// the folder is put back.
class BlockedFolder {
 public:
  explicit BlockedFolder(std::string folder) : folder_(std::move(folder)) {
    std::filesystem::rename(folder_, folder_ + ".away");
    WriteFileBytes(folder_, "in the way");
  }
  ~BlockedFolder() { Unblock(); }
  void Unblock() {
    if (!std::filesystem::is_regular_file(folder_)) return;
    std::filesystem::remove(folder_);
    std::filesystem::rename(folder_ + ".away", folder_);
  }

 private:
  std::string folder_;
};

TEST(WatchRounds, AStateThatCannotBeSavedIsKeptAndSavedOnceItCan) {
  WatchHarness watch(kMonday, Every30Minutes());
  TestDrive a;
  watch.Put("0.json", a);
  watch.Start();
  watch.Round();
  watch.TakeLog();
  BlockedFolder blocked(watch.StateFolder());

  a.Reallocated = 8;
  watch.Put("0.json", a);
  watch.Round();
#ifdef _WIN32
  const std::string reason = ": [^;]+";  // the system's reason, in the framework's Windows words
#else
  const std::string reason = ": Not a directory";
#endif
  ExpectLog(watch, {"^<4>drive 0 .*level good -> caution",
                    "^<3>drive 0 .*: cannot save its state: Cannot create file .*SERIAL-A.state" + reason +
                        "; it is kept in memory and saved again every round until that works$"});
  watch.Round();  // the failure goes on: told once, and no transition is told twice
  ExpectLog(watch, {});
  a.Reallocated = 9;
  watch.Put("0.json", a);
  watch.Round();
  ExpectLog(watch, {"^<4>drive 0 .*grew 8 -> 9$"});

  blocked.Unblock();
  watch.Round();  // nothing changed on the drive, yet the kept state lands
  ExpectLog(watch, {"^<6>drive 0 .*: its state is saved again$"});
  const std::string saved = ReadFileBytes(watch.StateFolder() + "/SERIAL-A.state");
  EXPECT_NE(saved.find("\nlevel caution\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\ncounter 5 9\n"), std::string::npos) << saved;
  watch.Start();  // a restart knows the transitions were told
  watch.Round();
  ExpectLog(watch, {});
}

// Watch ending with a state still unsaved says that its alerts may come again after a restart.
TEST(WatchRounds, EndingWithAnUnsavedStateSaysSo) {
  WatchHarness watch(kMonday, Every30Minutes());
  TestDrive a;
  watch.Put("0.json", a);
  watch.Start();
  watch.Round();
  watch.TakeLog();
  BlockedFolder blocked(watch.StateFolder());
  a.Reallocated = 8;
  watch.Put("0.json", a);
  watch.RunUntil(kMonday + 1);
  ExpectLog(watch, {"^<4>drive 0 .*level good -> caution", "^<3>drive 0 .*: cannot save its state: ",
                    "^<3>drive 0 .*: its latest state was never saved; after a restart watch starts from the older "
                    "state on disk and may deliver its last alerts again$"});
  blocked.Unblock();
  watch.Start();
  watch.Round();
  ExpectLog(watch, {"^<4>drive 0 .*level good -> caution"});  // the repeat that was announced
}

// Rounds every 30 minutes from `from` until before `until`; each log line is stamped with the
// simulated time of its round, as journald would stamp it.
void RunRounds(WatchHarness& watch, EpochSeconds from, EpochSeconds until, std::vector<std::string>& log) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  for (EpochSeconds now = from; now < until; now += 1800) {
    watch.Clock().Set(now);
    watch.Round();
    const cli::CivilTime when = kUtc.ToCivil(now);
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%s %02d:%02d ", kDays[when.WeekDay], when.Hour, when.Minute);
    for (const std::string& line : watch.TakeLog()) log.push_back(stamp + line);
  }
}

std::vector<std::string> Matching(const std::vector<std::string>& log, const std::string& pattern) {
  std::vector<std::string> found;
  for (const std::string& line : log) {
    std::smatch match;
    if (std::regex_search(line, match, std::regex(pattern))) found.push_back(match[1]);
  }
  return found;
}

TEST(WatchRounds, SelfTestScheduleOverAWeekWithRestarts) {
  cli::WatchSettings settings = Every30Minutes();
  settings.SelfTests = {cli::ParseSelfTestSchedule("short@daily/02:00"),
                        cli::ParseSelfTestSchedule("extended@weekly/sun/03:00")};
  WatchHarness watch(kMonday, settings);
  TestDrive drive;
  drive.SelfTestReads = 1;  // running at the next round, ended at the one after (one read per round)
  watch.Put("0.json", drive);
  TestDrive withoutTests;
  withoutTests.Serial = "NO-TESTS";
  withoutTests.SelfTests = false;
  watch.Put("1.json", withoutTests);

  std::vector<std::string> log;
  watch.Start();
  // Monday 00:10 to Thursday 01:10; down over the 02:00 slot until 04:10.
  RunRounds(watch, kMonday, kMonday + 3 * kDay + 1 * kHour + 30 * 60, log);
  watch.Start();
  // To Saturday 02:10, which starts that day's test; back at 02:25: no second start.
  RunRounds(watch, kMonday + 3 * kDay + 4 * kHour, kMonday + 5 * kDay + 2 * kHour + 1, log);
  watch.Start();
  RunRounds(watch, kMonday + 5 * kDay + 2 * kHour + 15 * 60, kMonday + 7 * kDay, log);

  EXPECT_EQ(Matching(log, "^(\\w+ \\d+:\\d+) .*SERIAL-A.*: started the scheduled (short|extended)"),
            (std::vector<std::string>{"Mon 02:10", "Tue 02:10", "Wed 02:10", "Thu 04:10", "Fri 02:10", "Sat 02:10",
                                      "Sun 02:25", "Sun 03:25"}))
      << ::testing::PrintToString(log);
  EXPECT_EQ(
      Matching(log, "^(Sun 03:25) .*started the scheduled extended self-test \\(extended@weekly/sun/03:00\\)$").size(),
      1u);
  EXPECT_EQ(Matching(log, "(SERIAL-A\\): the scheduled \\w+ self-test ended: completed without error)").size(), 8u);
  // The drive without self-tests is told about once per run and kind, and never sent a start.
  EXPECT_EQ(Matching(log, "^(\\w+ \\d+:\\d+) <4>.*NO-TESTS\\): does not offer the \\w+ self-test"),
            (std::vector<std::string>{"Mon 02:10", "Thu 04:10", "Sun 02:25", "Sun 03:25"}))
      << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace ovix::testing

// record, history (table, CSV, JSON, --plot, --import-smartd) and watch's history store, run as
// the user runs them on folders of simulated drives.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "TestDrives.h"
#include "ToolRunner.h"
#include "WatchHarness.h"

namespace ovix::cli {
namespace {

using ovix::testing::ReadFileBytes;
using ovix::testing::RunOvixSmart;
using ovix::testing::TempDir;
using ovix::testing::TestDrive;
using ovix::testing::ToolRun;
using ovix::testing::WriteFileBytes;

// Writing the same file name again replaces the drive's data. With the serial kept, the next
// command sees the same drive with new values, which is how these tests let time pass between two
// readings.
void PutDrive(const TempDir& folder, const std::string& file, const TestDrive& drive) {
  WriteFileBytes(folder.File(file), drive.Json());
}

// Puts the drive folder before the caller's words and the store after them. Options that belong
// before the command, such as -d 0, therefore go at the front of rest, and the command's own
// options after its name.
std::vector<std::string> Args(const TempDir& drives, const TempDir& state, std::vector<std::string> rest) {
  std::vector<std::string> arguments = {"--drives", drives.Path()};
  arguments.insert(arguments.end(), rest.begin(), rest.end());
  arguments.insert(arguments.end(), {"--history", state.File("history.db")});
  return arguments;
}

// Reads one number from the store through SQLite itself, so the check does not depend on the code
// under test. Opening read-only means that a wrong path cannot create a database. A query that
// cannot be prepared or gives no row leaves -1, which no count(*) can equal.
std::int64_t Count(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  std::int64_t n = -1;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    n = sqlite3_column_int64(stmt, 0);
  // The statement has to go first: sqlite3_close refuses to close a connection that still has one.
  // Finalizing a null statement, as after a failed prepare, does nothing.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return n;
}

// Two records a change apart: history names the counter that grew, with first, last, least,
// greatest and change, in the table, as CSV and as JSON; the drive is still found by serial once
// its file is gone.
TEST(HistoryCommands, RecordThenHistoryShowsWhatChanged) {
  TempDir drives, state;
  TestDrive drive;
  drive.Serial = "HIST-0001";
  PutDrive(drives, "a.json", drive);
  TestDrive other;
  other.Serial = "HIST-0002";
  PutDrive(drives, "b.json", other);
  ToolRun run = RunOvixSmart(Args(drives, state, {"record"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "recorded 2 readings in " + state.File("history.db") + "\n");
  drive.Reallocated = 8;
  drive.Pending = 2;
  PutDrive(drives, "a.json", drive);
  ASSERT_EQ(RunOvixSmart(Args(drives, state, {"record"})).Status, 0);
  // Two drives recorded twice make four readings, though the second drive did not change: an
  // unchanged drive still gets a reading for the round.
  EXPECT_EQ(Count(state.File("history.db"), "SELECT count(*) FROM reading"), 4);

  run = RunOvixSmart(Args(drives, state, {"-d", "0", "history"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("TEST MODEL, serial HIST-0001"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(": 2 readings\n"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(" ID  NAME"), std::string::npos) << run.Out;
  // The temperature stood still, so only the two counters (and nothing else) are listed.
  EXPECT_EQ(run.Out.find("194"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("Verdict: good from "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(", caution from "), std::string::npos) << run.Out;

  run = RunOvixSmart(Args(drives, state, {"-d", "0", "history", "--csv"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), "id,name,first,last,min,max,change,first_time,last_time");
  // The numbers follow the header: first 0, last 8, min 0, max 8, change +8. The change carries
  // its sign.
  EXPECT_NE(run.Out.find(",0,8,0,8,+8,"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find(",0,2,0,2,+2,"), std::string::npos) << run.Out;

  std::filesystem::remove(drives.File("a.json"));
  // The list mixes an ID and a field name; temperature resolves to attribute 194, as the second
  // field shows.
  run = RunOvixSmart(Args(drives, state, {"-d", "serial:HIST-0001", "history", "--json", "--attr", "5,temperature"}));
  ASSERT_EQ(run.Status, 0) << run.Err;
  const nlohmann::json document = nlohmann::json::parse(run.Out);
  EXPECT_EQ(document["drive"]["serial"], "HIST-0001");
  // The store holds four readings by now; the count covers the chosen drive alone.
  EXPECT_EQ(document["readings"], 2);
  ASSERT_EQ(document["fields"].size(), 2u);  // --attr: shown even unchanged
  EXPECT_EQ(document["fields"][0]["id"], 5);
  EXPECT_EQ(document["fields"][0]["change"], 8);
  EXPECT_EQ(document["fields"][1]["id"], 194);
  EXPECT_EQ(document["fields"][1]["min"], 40);
  EXPECT_EQ(document["fields"][1]["change"], 0);
  // One verdict for the good stretch and one for the caution that began with the second reading.
  ASSERT_EQ(document["verdicts"].size(), 2u);
}

// record follows --power-mode (standby by default, as metrics): a drive left asleep is kept as a
// skipped round, not as missing data; with --power-mode never it is read.
TEST(HistoryCommands, RecordKeepsADriveLeftAsleepAsSkipped) {
  TempDir drives, state;
  TestDrive drive;
  drive.Serial = "SLEEPY";
  drive.PowerMode = "standby";
  PutDrive(drives, "a.json", drive);
  const std::string store = state.File("history.db");
  // No --power-mode is given here, since the default is what the test is after.
  ToolRun run = RunOvixSmart({"--drives", drives.Path(), "record", "--history", store});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Out, "recorded 1 reading (1 left asleep) in " + store + "\n");
  EXPECT_EQ(Count(store, "SELECT count(*) FROM reading WHERE skipped = 1 AND power = 'standby'"), 1);
  // A skipped round stores no values at all, so a later history cannot take it for a drive whose
  // counters read zero.
  EXPECT_EQ(Count(store, "SELECT count(*) FROM value"), 0);
  ASSERT_EQ(RunOvixSmart({"--drives", drives.Path(), "--power-mode", "never", "record", "--history", store}).Status, 0);
  EXPECT_EQ(Count(store, "SELECT count(*) FROM reading WHERE skipped = 0"), 1);
  run = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "history", "--history", store, "--json"});
  const nlohmann::json document = nlohmann::json::parse(run.Out);
  // readings counts the skipped round too: of the two, one carries values.
  EXPECT_EQ(document["readings"], 2);
  EXPECT_EQ(document["skipped"], 1);
}

// show adds the failure counters' growth when a store holds the drive's history, and is otherwise
// byte for byte what it is without one.
TEST(HistoryCommands, ShowTellsTheGrowthOfFailureCountersOnlyWithHistory) {
  TempDir drives, state;
  TestDrive drive;
  drive.Serial = "GROW-1";
  drive.Reallocated = 3;
  PutDrive(drives, "a.json", drive);
  const std::string store = state.File("history.db");
  ASSERT_EQ(RunOvixSmart({"--drives", drives.Path(), "record", "--history", store}).Status, 0);
  // show compares what the drive says now with what the store holds. Both have 3 reallocated
  // sectors at this point, so there is no growth to print.
  const ToolRun unchanged = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show", "--history", store});
  const ToolRun without = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show"});
  EXPECT_EQ(unchanged.Out, without.Out);  // nothing grew yet
  drive.Reallocated = 8;
  PutDrive(drives, "a.json", drive);
  const ToolRun plain = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show"});
  // No second record was run: the 8 comes from the drive itself and the 3 from the store, which
  // gives +5. The readings are moments apart, yet the text says 1 day, so the span is not shown as
  // 0 days.
  const ToolRun grown = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show", "--history", store});
  // Growth is information next to the verdict and leaves the exit status as it was.
  EXPECT_EQ(grown.Status, plain.Status);
  // The growth must come after the usual output without altering it. This is an ASSERT because the
  // next line cuts the text at that length, which would throw if the output were shorter.
  ASSERT_EQ(grown.Out.substr(0, plain.Out.size()), plain.Out);
  EXPECT_EQ(grown.Out.substr(plain.Out.size()), "Growth in the stored history:\n  Reallocated Sector Count 8 (+5 in 1 day)\n");
  const ToolRun json = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show", "--json", "--history", store});
  const nlohmann::json document = nlohmann::json::parse(json.Out);
  ASSERT_EQ(document["growth"].size(), 1u);
  EXPECT_EQ(document["growth"][0], nlohmann::json({{"id", 5}, {"name", "Reallocated Sector Count"}, {"value", 8}, {"change", 5}, {"days", 1}}));
  const ToolRun plainJson = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show", "--json"});
  // Without a store the key is absent, not an empty list, so the document stays as it was for
  // readers that know nothing of history.
  EXPECT_FALSE(nlohmann::json::parse(plainJson.Out).contains("growth"));
  // A store that does not know the drive adds nothing either.
  const std::string other = state.File("other.db");
  { history::HistoryStore empty(other, history::OpenMode::Write); }
  // The braces above create the store and close it again before the tool opens the file.
  EXPECT_EQ(RunOvixSmart({"--drives", drives.Path(), "-d", "0", "show", "--history", other}).Out, plain.Out);
}

// ack: a known caution reads as acknowledged (exit 0, the reasons kept, the metrics series) until a
// counter grows; a bad verdict is never acknowledged; without a store ack makes none.
TEST(HistoryCommands, AcknowledgedCautionHoldsUntilACounterGrows) {
  TempDir drives, state;
  TestDrive drive;
  drive.Serial = "ACK-1";
  drive.Reallocated = 8;
  PutDrive(drives, "a.json", drive);
  const std::string store = state.File("history.db");
  // Runs one command on drive 0 with the store. It puts -d 0 before the command and --history
  // after it; metrics is called directly below because it is run without -d.
  const auto tool = [&](std::vector<std::string> command) {
    std::vector<std::string> arguments = {"--drives", drives.Path(), "-d", "0"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    arguments.insert(arguments.end(), {"--history", store});
    return RunOvixSmart(arguments);
  };
  ToolRun run = tool({"ack"});
  EXPECT_EQ(run.Status, 5);
  EXPECT_NE(run.Err.find("ack needs a history store, and there is none at " + store), std::string::npos) << run.Err;
  // The refused ack must not leave an empty store behind, as the next ack would then find one.
  EXPECT_FALSE(std::filesystem::exists(store));

  ASSERT_EQ(tool({"record"}).Status, 0);
  EXPECT_EQ(tool({"show"}).Status, 3);
  run = tool({"ack"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("drive 0 (TEST MODEL, serial ACK-1) acknowledged on "), std::string::npos) << run.Out;
  run = tool({"show"});
  // The exit status drops to 0 while the text still says caution: the acknowledgement changes how
  // the verdict counts, not the verdict or its reasons.
  EXPECT_EQ(run.Status, 0);
  EXPECT_NE(run.Out.find("\nHealth: caution, acknowledged on "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("  caution: 5 "), std::string::npos) << run.Out;  // the reason stays
  EXPECT_TRUE(nlohmann::json::parse(tool({"show", "--json"}).Out).contains("acknowledged"));
  run = RunOvixSmart({"--drives", drives.Path(), "metrics", "--history", store});
  EXPECT_NE(run.Out.find("ovixsmart_acknowledged{device=\"0\",serial=\"ACK-1\"} 1\n"), std::string::npos) << run.Out;

  // The acknowledgement was given at 8 reallocated sectors, so 9 is more than it covers. show
  // reads this from the drive itself; no new record is needed for the caution to count again.
  drive.Reallocated = 9;  // grew past what was acknowledged
  PutDrive(drives, "a.json", drive);
  run = tool({"show"});
  EXPECT_EQ(run.Status, 3);
  EXPECT_EQ(run.Out.find("acknowledged"), std::string::npos) << run.Out;
  // The series disappears when the acknowledgement no longer holds, and is not written as 0.
  EXPECT_EQ(RunOvixSmart({"--drives", drives.Path(), "metrics", "--history", store}).Out.find("ovixsmart_acknowledged"),
            std::string::npos);
  // The outgrown acknowledgement is still in the store and has to be cleared by name of the
  // command; growth stops it from applying but does not delete it.
  run = tool({"ack", "--clear"});
  EXPECT_EQ(run.Out, "acknowledgement cleared for serial ACK-1\n");

  drive.ReallocatedValue = 30;  // a pre-fail attribute at its threshold now: bad
  PutDrive(drives, "a.json", drive);
  // The refusal ends with the status of the bad verdict, 4, and not with a usage or store error,
  // and show goes on reporting 4 afterwards.
  run = tool({"ack"});
  EXPECT_EQ(run.Status, 4);
  EXPECT_NE(run.Err.find("a bad verdict is never acknowledged"), std::string::npos) << run.Err;
  EXPECT_EQ(tool({"show"}).Status, 4);
}

// watch holds an acknowledged drive as good (no alert) and alerts again once a counter grows.
TEST(HistoryCommands, WatchRaisesNoAlertForAnAcknowledgedCaution) {
  constexpr EpochSeconds kStart = 1767225600;
  WatchSettings settings;
  settings.IntervalSeconds = 600;
  // The harness runs watch on a clock that the test sets by hand, so rounds ten minutes apart take
  // no real time.
  testing::WatchHarness harness(kStart, settings);
  TestDrive drive;
  drive.Serial = "WATCH-ACK";
  drive.Reallocated = 8;
  harness.Put("a.json", drive);
  TempDir storeDir;
  const std::string store = storeDir.File("history.db");
  HistoryRecorder recorder(store, {}, [](int, const std::string&) {});
  // The harness is given a pointer, so the recorder has to live until the last round has run.
  harness.SetHistory(&recorder);
  harness.Start();
  harness.Round();
  std::vector<std::string> log = harness.TakeLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("first seen, caution"), std::string::npos) << log[0];
  {
    history::HistoryStore writer(store, history::OpenMode::Write);
    // The first round has already written the drive to the store, which is why the result of
    // FindDrive can be used without a check. The acknowledgement covers attribute 5 up to a raw
    // value of 8. The surrounding braces close this second connection before watch writes its next
    // round.
    writer.Acknowledge(*writer.FindDrive("WATCH-ACK"), {kStart, {{5, 8}}});
  }
  // Three rounds, at 600, 1200 and 1800 seconds after the start. The first of them sees the
  // acknowledgement and logs the change to good; the other two find nothing new, so one line is
  // left in all.
  for (int round = 1; round <= 3; ++round) {
    harness.Clock().Set(kStart + 600 * round);
    harness.Round();
  }
  log = harness.TakeLog();
  ASSERT_EQ(log.size(), 1u);  // once, to good; then quiet
  EXPECT_NE(log[0].find("good"), std::string::npos) << log[0];
  // One sector more than the acknowledged 8 ends the quiet, and the fourth interval, at 2400
  // seconds, has to raise the caution again.
  drive.Reallocated = 9;
  harness.Put("a.json", drive);
  harness.Clock().Set(kStart + 2400);
  harness.Round();
  log = harness.TakeLog();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log[0].find("caution"), std::string::npos) << log[0];
}

// What the history commands refuse, each with its status and message.
TEST(HistoryCommands, RefusalsNameWhatIsWrong) {
  TempDir drives, state;
  PutDrive(drives, "a.json", TestDrive{});
  const std::string store = state.File("history.db");
  // A file that exists but is no database. The commands must refuse it, and the check after the
  // loop makes sure that its content has not been touched.
  WriteFileBytes(state.File("notes.txt"), "not a store\n");
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string Message;
  };
  // Status 5 stands for trouble with the store and 1 for a command line that makes no sense. 300
  // is beyond the highest attribute ID, and the two commas in 5,,7 leave an empty name between
  // them, which is quoted as ''.
  const Case kCases[] = {
      {{"--drives", drives.Path(), "-d", "0", "history", "--history", store}, 5, "no history store at " + store},
      {{"--drives", drives.Path(), "record", "--history", state.File("notes.txt")}, 5,
       "refusing the history store " + state.File("notes.txt") + ": not an SQLite database (the file is left as it is)"},
      {{"--drives", drives.Path(), "-d", "0", "history", "--since", "yesterday"}, 1, "not a time: 'yesterday'"},
      {{"--drives", drives.Path(), "-d", "0", "history", "--attr", "5,300"}, 1, "not an attribute ID (1..255): '300'"},
      {{"--drives", drives.Path(), "-d", "0", "history", "--attr", "5,,7"}, 1, "not an attribute ID or field name: ''"},
      {{"--drives", drives.Path(), "-d", "0", "history", "--csv", "--json"}, 1, "excludes"},
      {{"--drives", drives.Path(), "watch", "--once", "--no-history", "--history", store}, 1, "excludes"},
  };
  for (const Case& c : kCases) {
    // The joined arguments name the failing case in the test's output.
    std::string line;
    for (const std::string& a : c.Arguments) line += " " + a;
    SCOPED_TRACE(line);
    const ToolRun run = RunOvixSmart(c.Arguments);
    EXPECT_EQ(run.Status, c.Status);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
  }
  EXPECT_EQ(ReadFileBytes(state.File("notes.txt")), "not a store\n");
  // None of the refused commands may create the store, not even the one that asked for the history
  // in it.
  EXPECT_FALSE(std::filesystem::exists(store));
  // A period the wrong way round.
  ASSERT_EQ(RunOvixSmart({"--drives", drives.Path(), "record", "--history", store}).Status, 0);
  // The record above made a store, so this refusal can be due to the period alone. A bare date
  // means midnight, which the message spells out as 00:00.
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "-d", "0", "history", "--history", store, "--since",
                                    "2026-02-01", "--until", "2026-01-01"});
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("--since 2026-02-01 00:00 is after --until 2026-01-01 00:00"), std::string::npos) << run.Err;
}

// watch writes every round; a store it cannot write is said once, the rounds go on, and once it
// can write again the rounds it kept meanwhile land too.
TEST(HistoryCommands, WatchWritesEveryRoundAndResumesAfterTheStoreComesBack) {
  constexpr EpochSeconds kStart = 1767225600;
  WatchSettings settings;
  settings.IntervalSeconds = 600;
  testing::WatchHarness harness(kStart, settings);
  TestDrive drive;
  drive.Serial = "WATCH-H1";
  harness.Put("a.json", drive);
  TempDir storeDir;
  // The store's folder is a plain file at first: the store cannot be opened.
  const std::string folder = storeDir.File("sub");
  WriteFileBytes(folder, "in the way\n");
  const std::string store = folder + "/history.db";
  std::vector<std::string> logged;
  // Keeps what the recorder says about the store apart from watch's own log, so the number of
  // messages can be checked exactly.
  HistoryRecorder recorder(store, {}, [&logged](int, const std::string& text) { logged.push_back(text); });
  harness.SetHistory(&recorder);
  harness.Start();
  harness.Round();
  harness.Clock().Set(kStart + 600);
  harness.Round();
  // Two rounds have failed, but one message is enough: the recorder reports the change from
  // working to failing, not each attempt.
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("cannot open the history store " + store), std::string::npos) << logged[0];
  EXPECT_NE(logged[0].find("watch goes on without history and tries again every round"), std::string::npos);
  // The rounds that could not be written wait in memory, in the recorder.
  EXPECT_EQ(recorder.PendingRounds(), 2u);

  // Replacing the file with a folder of the same name is all it takes. The recorder tries again by
  // itself in the next round, with no restart.
  std::filesystem::remove(folder);
  std::filesystem::create_directory(folder);
  harness.Clock().Set(kStart + 1200);
  harness.Round();
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[1], "the history store " + store + " is written again");
  EXPECT_EQ(recorder.PendingRounds(), 0u);
  // Two rounds kept and one new make three readings.
  EXPECT_EQ(Count(store, "SELECT count(*) FROM reading"), 3);
  // Three different times show that the kept rounds were stored with the time they were read, not
  // with the time at which the store came back.
  EXPECT_EQ(Count(store, "SELECT count(DISTINCT time) FROM reading"), 3);
  // The first round is a keyframe with every field; the others changed nothing.
  EXPECT_EQ(Count(store, "SELECT count(*) FROM reading WHERE keyframe = 1"), 1);
}

// smartd's attribute log in the field's format: every value lands as written, and a malformed
// line is named and skipped.
TEST(HistoryCommands, ImportsSmartdsAttributeLog) {
  TempDir drives, state;
  PutDrive(drives, "a.json", TestDrive{});
  const std::string log = state.File("attrlog.WDC_WD5000AAKS-00TMA0-WD-WCAPW1234567.ata.csv");
  WriteFileBytes(log,
                 "2026-01-01 00:00:00;\t1;200;0;\t5;200;0;\t194;110;40;\t197;200;0;\t\n"
                 "2026-01-02 00:00:00;\t1;200;0;\t5;199;3;\t194;108;42;\t197;200;1;\t\n"
                 "2026-01-02 12:00:00;\t1;200;0;\t5;x;3;\n"
                 "\n"
                 "2026-01-03 00:00:00;\t1;200;0;\t5;198;7;\t194;111;39;\t197;200;0;\t\n");
  ToolRun run = RunOvixSmart({"--drives", drives.Path(), "history", "--import-smartd", log, "--history", state.File("h.db")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "ovixsmart: " + log + ": line 3: attribute group 2 is not ID;VALUE;RAW;; skipped\n");
  EXPECT_EQ(run.Out, "imported 3 readings of serial WCAPW1234567 into " + state.File("h.db") +
                         "; 1 malformed lines skipped\n");
  // smartd's name splits at the last '-', which a serial with a dash defeats: -d serial: names it.
  run = RunOvixSmart({"--drives", drives.Path(), "-d", "serial:WD-WCAPW1234567", "history", "--import-smartd", log,
                      "--history", state.File("h.db")});
  ASSERT_EQ(run.Status, 0) << run.Err;
  history::HistoryStore store(state.File("h.db"), history::OpenMode::Read);
  const std::optional<history::StoredDrive> drive = store.FindDrive("WD-WCAPW1234567");
  ASSERT_TRUE(drive);
  // With the serial known, what stands before it in the file name is the model, and its underscore
  // is turned back into a space.
  EXPECT_EQ(drive->Identity.Model, "WDC WD5000AAKS-00TMA0");
  // The range in seconds since 1970 is wide enough to take in the whole log.
  const history::DriveHistory all = store.Load(*drive, 0, 4000000000);
  EXPECT_EQ(all.Readings, 3u);
  // A series holds a point where the value or the raw value changed, not one for each reading.
  // Attribute 1 stayed at 200 and 0, so its three readings give one point. Attribute 197 goes from
  // 0 to 1 and back to 0, and the return is a point of its own although the pair has been seen
  // before.
  const std::vector<std::pair<int, std::vector<std::pair<int, std::uint64_t>>>> kExpected = {
      {1, {{200, 0}}},
      {5, {{200, 0}, {199, 3}, {198, 7}}},
      {194, {{110, 40}, {108, 42}, {111, 39}}},
      {197, {{200, 0}, {200, 1}, {200, 0}}},
  };
  for (const auto& [field, values] : kExpected) {
    SCOPED_TRACE(field);
    const history::FieldSeries& series = all.Fields.at(field);
    // A series of another length must end the test here, before the loop indexes past its end.
    ASSERT_EQ(series.Points.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(series.Points[i].Value.Normalized, values[i].first);
      EXPECT_EQ(series.Points[i].Value.Raw, values[i].second);
    }
  }
}

// --plot: an SVG that an XML parser takes, and that a real renderer draws with curves in the plot
// area (not a blank page).
TEST(HistoryCommands, PlotIsAnSvgThatRendersWithCurves) {
  // The check needs two programs that a build machine may not have, so the test is skipped there
  // instead of failing.
  if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0 ||
      std::system("command -v python3 >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "rsvg-convert (librsvg2-bin) or python3 is missing";
  TempDir state;
  const std::string path = state.File("h.db");
  {
    history::HistoryStore store(path, history::OpenMode::Write);
    const history::Seconds now = static_cast<history::Seconds>(std::time(nullptr));
    // One reading an hour for 20 days, 480 in all. The oldest lies 480 hours before now and the
    // newest one hour before, so the times always fit the period asked for below.
    for (int hour = 0; hour < 24 * 20; ++hour) {
      history::Reading reading;
      // The model has characters that are special in XML, so a title written without escaping
      // would break the document.
      reading.Drive = {"PLOT-1", "", "PLOT <MODEL> & CO", "1.0", "ata"};
      reading.Time = now - (24 * 20 - hour) * 3600;
      reading.Power = "active";
      // Grows by one every 96 hours, from 0 up to 4 at the last hour, 479. The verdict turns to
      // caution with the first step.
      const std::uint64_t reallocated = static_cast<std::uint64_t>(hour / 96);
      reading.Verdict = reallocated > 0 ? "caution" : "good";
      // Each field moves so that there is a curve to draw: the temperature climbs from 35 to 42
      // within each day and falls back, and the pending sectors jump to 3 after hour 300. The
      // self-test status passes from 0xF0, a test in progress, to 0 after hour 200 and to 0x73, a
      // read failure, after hour 400, which gives the plot a self-test to mark.
      reading.Values = {{5, 100, 100, 36, reallocated},
                        {194, 60, 50, 0, static_cast<std::uint64_t>(35 + (hour % 24) / 3)},
                        {197, 100, 100, 0, static_cast<std::uint64_t>(hour > 300 ? 3 : 0)},
                        {history::kSelfTestStatusField, {}, {}, {}, hour > 200 ? (hour > 400 ? 0x73u : 0u) : 0xF0u}};
      store.WriteRound({reading});
    }
  }
  // The folder stays empty: the plot has to come from the store alone, with the drive found by its
  // serial number.
  TempDir drives;
  const std::string svg = state.File("plot.svg");
  const ToolRun run = RunOvixSmart({"--drives", drives.Path(), "-d", "serial:PLOT-1", "history", "--history", path,
                                    "--plot", svg, "--since", "20d"});
  ASSERT_EQ(run.Status, 0) << run.Err;
  const std::string text = ReadFileBytes(svg);
  EXPECT_NE(text.find("PLOT &lt;MODEL&gt; &amp; CO"), std::string::npos);
  EXPECT_NE(text.find("class=\"selftest\""), std::string::npos);
  const std::string png = state.File("plot.png");
  // An ASSERT, since the script below has nothing to read unless the picture was written.
  ASSERT_EQ(std::system(("rsvg-convert -o '" + png + "' '" + svg + "'").c_str()), 0);
  // The XML parse, then the pixels: along the middle of each panel's plot area, columns that are
  // neither white nor the grid's grey are where the curves cross.
  const std::string check = R"(
import sys, xml.dom.minidom, zlib, struct
xml.dom.minidom.parse(sys.argv[1])
data = open(sys.argv[2], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, chunks, w, h = 8, b'', 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos+8]); body = data[pos+8:pos+8+n]; pos += 12 + n
    if kind == b'IHDR': w, h, depth, colour = struct.unpack('>IIBB', body[:10])
    if kind == b'IDAT': chunks += body
raw = zlib.decompress(chunks); bpp = {2: 3, 6: 4}[colour]; assert depth == 8; stride = w * bpp
rows, prev = [], bytearray(stride)
for y in range(h):
    f = raw[y * (stride + 1)]; line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0; b = prev[i]; c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
def coloured(top, bottom):
    cols = set()
    for y in range(top, bottom):
        for x in range(75, 765):
            r, g, b = rows[y][x*bpp:x*bpp+3]
            if max(r, g, b) - min(r, g, b) > 60: cols.add(x)
    return len(cols)
temperature, counters = coloured(112, 328), coloured(382, 578)
print(temperature, counters)
sys.exit(0 if temperature > 600 and counters > 600 else 1)
)";
  // The script unpacks the PNG with Python's standard library alone. It looks at columns 75 to
  // 764, 690 of them, and counts those with a pixel whose strongest and weakest colour differ by
  // more than 60; white and grey have almost no difference. More than 600 columns must count in
  // each of two bands, rows 112 to 327 for the temperature and 382 to 577 for the counters. These
  // numbers follow the layout of the plot, so a change to its size or margins has to be made here
  // as well.
  const std::string script = state.File("check.py");
  WriteFileBytes(script, check);
  // The script prints both column counts before it exits, so a failure shows which panel fell
  // short.
  EXPECT_EQ(std::system(("python3 '" + script + "' '" + svg + "' '" + png + "'").c_str()), 0);
}

}  // namespace
}  // namespace ovix::cli

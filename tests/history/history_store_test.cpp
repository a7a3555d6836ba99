// The history store: change-only writing with daily keyframes, reading back, refusing files that
// are not ours, skipped rounds, hostile strings, other writers, and retention.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HistoryStore.h"

namespace ovix::history {
namespace {

namespace fs = std::filesystem;

// A whole multiple of 86400, so kStart plus n days is always a UTC midnight and the tests can
// count in calendar days.
constexpr Seconds kStart = 1767225600;  // 2026-01-01 00:00 UTC
constexpr Seconds kDay = 86400;

// Gives each test its own folder and store path. Count and Text open a separate read-only
// connection, so they check what reached the file rather than what a store object remembers.
class HistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time apart. Ids get reused, so
    // leftovers under the same name are removed first.
    folder_ = fs::temp_directory_path() / ("ovix-history-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Only the path is made here, not the file: some tests need it to be absent at the start.
    path_ = (folder_ / "history.db").string();
  }
  // Puts the file mode back in case a test ended while it was read-only. The result of chmod is
  // ignored, so a test that made no file passes through as well.
  void TearDown() override {
    ::chmod(path_.c_str(), 0600);
    fs::remove_all(folder_);
  }

  // Counts rows with a query of the test's own.
  std::int64_t Count(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 if the query fails or gives no row. No real count is negative, so a broken query
    // cannot pass for an empty table.
    std::int64_t n = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      n = sqlite3_column_int64(stmt, 0);
    // The statement goes before the connection, because sqlite3_close refuses to close while one
    // is still open. Finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
  }

  // Like Count for a text column, with an empty string on failure. The text is copied before
  // finalize, which frees SQLite's own buffer.
  std::string Text(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return text;
  }

  fs::path folder_;
  std::string path_;
};

// Makes a round's reading with three fields, the raw value last in each row. Field 9 stays at
// 1234, so after its first writing only a keyframe stores it again. The verdict follows the
// counter: 0 is good, 8 is caution.
Reading AtaReading(const std::string& serial, Seconds time, std::uint64_t reallocated, std::uint64_t temperature) {
  Reading reading;
  reading.Drive = {serial, "", "TERRAMEDE TM9250B4S", "1.0", "ata"};
  reading.Time = time;
  reading.Power = "active";
  reading.Verdict = reallocated > 0 ? "caution" : "good";
  reading.Values = {{5, 100, 100, 36, reallocated}, {194, 40, 30, 0, temperature}, {9, 99, 99, 0, 1234}};
  return reading;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(HistoryStoreTest, WritesOnlyChangesBetweenDailyKeyframesAndReadsThemBack) {
  {
    HistoryStore store(path_, OpenMode::Write);
    for (int round = 0; round < 12; ++round) {  // two hours of 10-minute rounds
      // Temperature changes once, at round 6 (3600 s), and the counter once, at round 9 (5400 s).
      // The other rounds after the first repeat known values.
      const std::uint64_t temperature = round < 6 ? 38 : 41;
      store.WriteRound({AtaReading("S1", kStart + round * 600, round < 9 ? 0 : 8, temperature)});
    }
    store.WriteRound({AtaReading("S1", kStart + kDay, 8, 41)});  // a day later: a keyframe
  }
  // Each round leaves a reading row even when nothing changed: 12 rounds plus the one a day later.
  // Only value rows are saved on.
  EXPECT_EQ(Count("SELECT count(*) FROM reading"), 13);
  EXPECT_EQ(Count("SELECT count(*) FROM reading WHERE keyframe = 1"), 2);
  // 3 fields in each keyframe, then the temperature change and the counter's change.
  EXPECT_EQ(Count("SELECT count(*) FROM value"), 3 + 1 + 1 + 3);
  HistoryStore reader(path_, OpenMode::Read);
  const std::optional<StoredDrive> drive = reader.FindDrive("S1");
  ASSERT_TRUE(drive);
  // Field 5 has three stored rows: 0, the change to 8, and 8 again in the second keyframe. The
  // repeated value must not show as a change, so two points come back.
  const DriveHistory all = reader.Load(*drive, kStart, kStart + 2 * kDay);
  EXPECT_EQ(all.Readings, 13u);
  ASSERT_EQ(all.Fields.at(5).Points.size(), 2u);
  EXPECT_EQ(all.Fields.at(5).Points[1].Value.Raw, 8u);
  EXPECT_EQ(all.Fields.at(5).Points[1].Time, kStart + 9 * 600);
  ASSERT_EQ(all.Verdicts.size(), 2u);
  EXPECT_EQ(all.Verdicts[1].Verdict, "caution");
  // A period that starts after the changes carries the values in force as its start.
  const DriveHistory later = reader.Load(*drive, kStart + 10 * 600, kStart + 11 * 600);
  // The period covers rounds 10 and 11, both ends included, while the temperature last changed at
  // round 6. Without Before, a caller would have no value for it at all.
  ASSERT_TRUE(later.Fields.at(194).Before);
  EXPECT_EQ(later.Fields.at(194).Before->Value.Raw, 41u);
  EXPECT_TRUE(later.Fields.at(194).Points.empty());
  EXPECT_EQ(later.Readings, 2u);
}

TEST_F(HistoryStoreTest, IsInWriteAheadLogMode) {
  { HistoryStore store(path_, OpenMode::Write); }
  // Write-ahead mode is recorded in the database file, so a new connection sees it after the store
  // has closed.
  sqlite3* db = nullptr;
  sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(HistoryStoreTest, KeepsSkippedRoundsWithoutValues) {
  HistoryStore store(path_, OpenMode::Write);
  store.WriteRound({AtaReading("S1", kStart, 0, 38)});
  Reading skipped;
  skipped.Drive = {"S1", "", "TERRAMEDE TM9250B4S", "1.0", "ata"};
  skipped.Time = kStart + 600;
  skipped.Power = "standby";
  skipped.Skipped = true;
  skipped.Verdict = "good";
  store.WriteRound({skipped});
  store.WriteRound({AtaReading("S1", kStart + 1200, 0, 38)});
  const DriveHistory history = store.Load(*store.FindDrive("S1"), kStart, kStart + kDay);
  EXPECT_EQ(history.Readings, 3u);
  EXPECT_EQ(history.Skipped, 1u);
  EXPECT_EQ(Count("SELECT count(*) FROM reading WHERE skipped = 1 AND power = 'standby'"), 1);
  // All three rows come from the first round. The skipped round adds none, and it must not make
  // the store forget the last values, or the unchanged third round would be written again.
  EXPECT_EQ(Count("SELECT count(*) FROM value"), 3);
}

TEST_F(HistoryStoreTest, KeysDrivesBySerialAndWwnAndTakesHostileTextAsData) {
  // Pasted into a quoted SQL literal, this serial would end it and drop the table.
  const std::string hostile = "X'); DROP TABLE reading; --";
  HistoryStore store(path_, OpenMode::Write);
  Reading a = AtaReading(hostile, kStart, 0, 38);
  Reading b = AtaReading(hostile, kStart, 0, 39);
  // Same serial and time as the first reading, so only the WWN keeps the two drives apart.
  b.Drive.Wwn = "5000c500a1b2c3d4";
  store.WriteRound({a, b});
  EXPECT_EQ(store.Drives().size(), 2u);
  ASSERT_TRUE(store.FindDrive(hostile, "5000c500a1b2c3d4"));
  EXPECT_EQ(store.FindDrive(hostile, "5000c500a1b2c3d4")->Identity.Wwn, "5000c500a1b2c3d4");
  // X is what would remain if the serial were cut at its quote, so finding nothing shows it was
  // stored whole.
  EXPECT_FALSE(store.FindDrive("X"));
  EXPECT_EQ(Count("SELECT count(*) FROM reading"), 2);
}

// Files the store must not take: each refused with the reason, and left byte for byte.
TEST_F(HistoryStoreTest, RefusesFilesThatAreNotItsOwnAndLeavesThemAsTheyAre) {
  struct Case {
    const char* Name;
    const char* Setup;  // SQL run on a fresh SQLite file; null: plain text
    const char* Reason;
  };
  const Case kCases[] = {
      {"text", nullptr, "not an SQLite database"},
      {"other program", "CREATE TABLE t (x); INSERT INTO t VALUES (1);", "another program"},
      {"newer schema", nullptr, "newer ovixsmart (schema 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    fs::remove(path_);
    // Tested before Setup, which is null for this case too; in the other order it would become a
    // plain text file.
    if (std::string(c.Name) == "newer schema") {
      { HistoryStore store(path_, OpenMode::Write); }
      sqlite3* db = nullptr;
      sqlite3_open(path_.c_str(), &db);
      // Starts from a store the class made itself, so the schema number is the only thing left to
      // refuse.
      sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    } else if (c.Setup != nullptr) {
      sqlite3* db = nullptr;
      sqlite3_open(path_.c_str(), &db);
      sqlite3_exec(db, c.Setup, nullptr, nullptr, nullptr);
      sqlite3_close(db);
    } else {
      std::ofstream(path_) << "drive,temperature\n1,40\n";
    }
    // Taken after the setup connection has closed, so SQLite's own last writes are not mistaken
    // for the store's.
    const std::string before = FileBytes(path_);
    for (const OpenMode mode : {OpenMode::Write, OpenMode::Read}) {
      try {
        HistoryStore store(path_, mode);
        ADD_FAILURE() << "opened";
      } catch (const HistoryError& error) {
        // Refused is kept apart from Unwritable, and the message has to name both the reason and
        // the file.
        EXPECT_EQ(error.GetKind(), HistoryError::Kind::Refused);
        EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(path_), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(FileBytes(path_), before);
  }
}

TEST_F(HistoryStoreTest, AStoreToReadMustBeThere) {
  try {
    HistoryStore store(path_, OpenMode::Read);
    ADD_FAILURE() << "opened";
  } catch (const HistoryError& error) {
    EXPECT_EQ(std::string(error.what()), "no history store at " + path_);
  }
  // SQLite can create a missing file on opening, and a mistyped path must not leave an empty store
  // behind.
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(HistoryStoreTest, AReadOnlyStoreFailsAsUnwritableAndKeepsWhatItHad) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  { HistoryStore(path_, OpenMode::Write).WriteRound({AtaReading("S1", kStart, 0, 38)}); }
  ::chmod(path_.c_str(), 0400);
  try {
    // The error may come from opening or from writing, so both stand inside the try.
    HistoryStore store(path_, OpenMode::Write);
    store.WriteRound({AtaReading("S1", kStart + 600, 0, 38)});
    ADD_FAILURE() << "written";
  } catch (const HistoryError& error) {
    EXPECT_EQ(error.GetKind(), HistoryError::Kind::Unwritable) << error.what();
  }
  ::chmod(path_.c_str(), 0600);
  EXPECT_EQ(Count("SELECT count(*) FROM reading"), 1);
}

// record beside watch: a value written by another process is not taken for one this writer wrote.
TEST_F(HistoryStoreTest, ANoteOfAnotherWritersRoundIsTakenIntoAccount) {
  HistoryStore watch(path_, OpenMode::Write);
  watch.WriteRound({AtaReading("S1", kStart, 0, 38)});
  { HistoryStore(path_, OpenMode::Write).WriteRound({AtaReading("S1", kStart + 300, 0, 45)}); }
  watch.WriteRound({AtaReading("S1", kStart + 600, 0, 38)});  // back to 38: a change again
  const DriveHistory history = watch.Load(*watch.FindDrive("S1"), kStart, kStart + kDay);
  // Expected are 38, 45 and 38. Had watch compared only with its own last value, 38 would have
  // looked unchanged and the history would have stayed at 45.
  ASSERT_EQ(history.Fields.at(194).Points.size(), 3u);
  EXPECT_EQ(history.Fields.at(194).Points[2].Value.Raw, 38u);
}

TEST_F(HistoryStoreTest, AcknowledgementsAreKeptAndCleared) {
  HistoryStore store(path_, OpenMode::Write);
  store.WriteRound({AtaReading("S1", kStart, 8, 38)});
  const StoredDrive drive = *store.FindDrive("S1");
  EXPECT_FALSE(store.Acknowledged(drive));
  // Field 197 is not in the drive's readings and its count is 0, yet it has to come back: the
  // counters are kept as given.
  store.Acknowledge(drive, {kStart + 60, {{5, 8}, {197, 0}}});
  const std::optional<Acknowledgement> ack = store.Acknowledged(drive);
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->Time, kStart + 60);
  // The extra parentheses keep the commas of the map type and its list from splitting the macro's
  // arguments.
  EXPECT_EQ(ack->Counters, (std::map<int, std::uint64_t>{{5, 8}, {197, 0}}));
  EXPECT_TRUE(store.ClearAcknowledgement(drive));
  // Clearing reports whether there was something to remove, so the second call gives false.
  EXPECT_FALSE(store.ClearAcknowledgement(drive));
  EXPECT_FALSE(store.Acknowledged(drive));
}

// 100 days of hourly rounds with a counter growing weekly and the temperature swinging each day:
// past 90 days one reading a day remains, with the day's last and greatest counter and the
// temperature's least, mean and greatest; the newest days stay whole.
TEST_F(HistoryStoreTest, RetentionSummarisesOldDaysAndKeepsTheirExtremes) {
  HistoryStore store(path_, OpenMode::Write);
  const int kDays = 100;
  for (int hour = 0; hour < kDays * 24; ++hour) {
    // Each day has 12 hours at 30 and 12 at 40, a mean of 35. The counter below is the number of
    // full weeks: 0 through day 6, 1 from day 7, and 14 at the last hour, 2399 / 168.
    const std::uint64_t temperature = (hour % 24) < 12 ? 30 : 40;
    store.WriteRound({AtaReading("S1", kStart + hour * 3600, static_cast<std::uint64_t>(hour / (24 * 7)), temperature)});
  }
  const Seconds now = kStart + kDays * kDay;
  const RetentionPolicy policy;
  int steps = 0;
  while (store.PruneStep(policy, now)) ++steps;
  // PruneStep returns true while it found work, here one day per step: 100 days less the 90 kept
  // whole leaves 10.
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(Count("SELECT count(*) FROM reading WHERE summary = 1"), 10);
  EXPECT_EQ(Count("SELECT count(*) FROM reading WHERE summary = 0"), 90 * 24);
  EXPECT_EQ(Count("SELECT count(*) FROM reading WHERE summary = 0 AND time < " + std::to_string(kStart + 10 * kDay)), 0);
  const StoredDrive drive = *store.FindDrive("S1");
  // The end of a period is included, so one second is taken off to leave out the midnight reading
  // of day 10.
  const DriveHistory old = store.Load(drive, kStart, kStart + 10 * kDay - 1);
  EXPECT_EQ(old.Readings, 10u);
  const FieldSeries& temperature = old.Fields.at(194);
  // The loop would pass without checking anything if there were no points.
  ASSERT_FALSE(temperature.Points.empty());
  for (const FieldPoint& point : temperature.Points) {
    EXPECT_EQ(point.RawMin, 30u);
    EXPECT_EQ(point.RawMax, 40u);
    ASSERT_TRUE(point.RawMean);
    EXPECT_GT(*point.RawMean, 30.0);
    EXPECT_LT(*point.RawMean, 40.0);
  }
  // Day 7 (the 8th) is where the counter first grew: its summary holds 1 as last and greatest.
  const DriveHistory day7 = store.Load(drive, kStart + 7 * kDay, kStart + 8 * kDay - 1);
  ASSERT_EQ(day7.Fields.at(5).Points.size(), 1u);
  EXPECT_EQ(day7.Fields.at(5).Points[0].Value.Raw, 1u);
  EXPECT_EQ(day7.Fields.at(5).Points[0].RawMax, 1u);
  // The whole period still reads right across the boundary, and writing goes on without repair.
  store.WriteRound({AtaReading("S1", now, 14, 35)});
  // The period ends at now itself, so the reading just written is part of it.
  const DriveHistory all = store.Load(drive, kStart, now);
  EXPECT_EQ(all.Fields.at(5).Points.back().Value.Raw, 14u);
  EXPECT_EQ(Text("PRAGMA integrity_check"), "ok");

  // Past the kept period the oldest go.
  const RetentionPolicy shortKeep{90, 95};
  while (store.PruneStep(shortKeep, now)) {
  }
  EXPECT_EQ(Count("SELECT count(*) FROM reading WHERE time < " + std::to_string(now - 95 * kDay)), 0);
  EXPECT_GT(Count("SELECT count(*) FROM reading WHERE summary = 1"), 0);
}

}  // namespace
}  // namespace ovix::history

// The per-drive state file: round trip, hostile serials, damaged files, file names.
#include <gtest/gtest.h>

#include <filesystem>

#include "DriveState.h"
#include "ExitCodes.h"
#include "StateStore.h"
#include "TestDrives.h"

namespace ovix::cli {
namespace {

using ovix::testing::ReadFileBytes;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// The fields set here hold values that a lossy format would be likely to drop or change.
// LastReadLevel is left at its default, and the test about it sets it itself.
DriveState FullState() {
  DriveState state;
  state.Serial = "WD-WCAPW1234567";
  state.Model = "WDC WD5000AAKS-00TMA0";
  state.Number = 3;
  state.Present = true;
  state.Readable = true;
  state.Level = WatchLevel::Caution;
  // 5000000000 is above 4294967295, the largest 32-bit value, so a counter narrowed to 32 bits on
  // the way out or back would not compare equal.
  state.Counters = {{0, 12}, {5, 5000000000ull}, {197, 8}};
  state.AtThreshold = {3, 10};
  state.SelfTestCode = 7;
  state.LastAlert = 1765850000;
  state.SelfTests["short"] = {1765850400, 1765850460};
  // The second time is zero here, unlike in the entry above, so the round trip covers both cases.
  state.SelfTests["extended"] = {1765000000, 0};
  state.PendingSelfTest = "short";
  state.PendingSince = 1765850460;
  state.PowerMode = "standby";
  state.ReadSkipped = true;
  return state;
}

TEST(WatchStateFile, RoundTripsEveryField) {
  const DriveState state = FullState();
  std::string problem;
  const std::optional<DriveState> back = ParseDriveState(FormatDriveState(state), problem);
  // The assertion ends the test when parsing fails, because dereferencing an empty optional on the
  // next line would be undefined.
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(*back, state);
}

// The level a drive was last read with is written only while it differs from its level (the drive
// is unreadable or gone); a file without it is of a drive read with the level it names.
TEST(WatchStateFile, TheLastReadLevelOutlivesAnAbsence) {
  DriveState away = FullState();
  away.Readable = false;
  away.Level = WatchLevel::Unknown;
  away.LastReadLevel = WatchLevel::Bad;
  const std::string text = FormatDriveState(away);
  // The leading newline makes "level unknown" match from the start of a line, and the single
  // string also requires read-level to come directly after level.
  EXPECT_NE(text.find("\nlevel unknown\nread-level bad\n"), std::string::npos) << text;
  std::string problem;
  const std::optional<DriveState> back = ParseDriveState(text, problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(*back, away);

  DriveState read = FullState();
  // Both levels are Caution now, so the line must be left out, and the parser has to fill
  // LastReadLevel from the level line.
  read.LastReadLevel = read.Level;
  const std::string readText = FormatDriveState(read);
  EXPECT_EQ(readText.find("read-level"), std::string::npos) << readText;
  const std::optional<DriveState> readBack = ParseDriveState(readText, problem);
  ASSERT_TRUE(readBack) << problem;
  EXPECT_EQ(readBack->LastReadLevel, WatchLevel::Caution);

  EXPECT_FALSE(ParseDriveState(std::string(text).replace(text.find("read-level bad"), 14, "read-level"), problem));
  EXPECT_NE(problem.find("line 8 cannot be read"), std::string::npos) << problem;
}

TEST(WatchStateFile, HostileTextStaysOneValue) {
  DriveState state = FullState();
  // The length of 19 is given because the literal holds a NUL; without it the string would stop
  // after "%41", at 17 characters.
  state.Serial = std::string("a b\nlevel bad\r%41\0z", 19);
  // An empty value still has to give a line that parses back as empty.
  state.Model = "";
  const std::string text = FormatDriveState(state);
  std::string problem;
  const std::optional<DriveState> back = ParseDriveState(text, problem);
  ASSERT_TRUE(back) << problem;
  EXPECT_EQ(back->Serial, state.Serial);
  EXPECT_EQ(back->Model, "");
  // The serial contains a line reading "level bad". Had its newline been written raw, that line
  // could have been taken for the drive's level.
  EXPECT_EQ(back->Level, WatchLevel::Caution);
  // The percent sign is escaped too: "%41" is written as "%2541". Left alone, it would come back
  // as the letter A.
  EXPECT_NE(text.find("serial a%20b%0Alevel%20bad%0D%2541%00z\n"), std::string::npos) << text;
}

// Each row spoils a good text in one way. Dropping the last four characters is enough to lose the
// end line, which is how a file cut short is told from a whole one. The replaced pieces keep the
// line structure, so the problem can be checked for the exact line: 2 for the serial with a bad
// escape, 7 for the unknown level.
TEST(WatchStateFile, DamagedTextIsRefusedWithTheReason) {
  const std::string good = FormatDriveState(FullState());
  struct Case {
    std::string Text;
    const char* Problem;
  };
  const Case kCases[] = {
      {"", "first line"},
      {"something else\n", "first line"},
      {good.substr(0, good.size() / 2), "line"},  // cut inside a line or at one
      {good.substr(0, good.size() - 4), "no end line"},
      {good + "more\n", "after the end line"},
      {std::string(good).replace(good.find("level caution"), 13, "level purple"), "line 7"},
      {std::string(good).replace(good.find("counter 5 "), 10, "counter 999 "), "cannot be read"},
      {std::string(good).replace(good.find("serial WD"), 9, "serial %Z"), "line 2"},
  };
  for (const Case& c : kCases) {
    std::string problem;
    EXPECT_FALSE(ParseDriveState(c.Text, problem)) << c.Text;
    EXPECT_NE(problem.find(c.Problem), std::string::npos) << problem;
  }
}

// Slashes and the dots of ".." are escaped, so a serial cannot lead out of the state folder. An
// empty serial still gets a name.
TEST(WatchStateFile, NamesAreOnePlainComponentPerSerial) {
  EXPECT_EQ(StateFileName("WD-WCAPW1234567"), "WD-WCAPW1234567.state");
  EXPECT_EQ(StateFileName("../x/.."), "%2E%2E%2Fx%2F%2E%2E.state");
  EXPECT_EQ(StateFileName(""), ".state");
  // Serials that a replacing scheme would merge keep files of their own.
  EXPECT_NE(StateFileName("A/B"), StateFileName("A_B"));
  // If the percent sign were not escaped itself, both serials would end up as "A%2FB.state" and
  // share one file.
  EXPECT_NE(StateFileName("A%2FB"), StateFileName("A/B"));
}

TEST(WatchStateStore, SavesLoadsAndReportsADamagedFileOnce) {
  TempDir dir;
  // Neither "state" nor "nested" exists yet, so the store has to create more than one level.
  const std::string folder = dir.File("state/nested");
  const StateStore store(folder);  // created when missing
  DriveState first = FullState();
  DriveState second = FullState();
  second.Serial = "../evil";
  store.Save(first);
  store.Save(second);
  EXPECT_TRUE(std::filesystem::exists(folder + "/%2E%2E%2Fevil.state"));
  // The text breaks off in the middle of its third line, as a write that was cut short would leave
  // it.
  WriteFileBytes(folder + "/BROKEN.state", "ovixsmart-watch-state 1\nserial BROKEN\nlev");
  // A file renamed by hand names another drive than its name says: not taken for either.
  WriteFileBytes(folder + "/OTHER.state", ReadFileBytes(folder + "/WD-WCAPW1234567.state"));
  WriteFileBytes(folder + "/.WD-WCAPW1234567.state.tmp", "half");  // a temporary a crash left
  WriteFileBytes(folder + "/notes.txt", "not ours");

  // Of the six files, two load and two are reported: BROKEN and OTHER. The temporary and notes.txt
  // appear in neither list, so leftovers and foreign files cause no noise.
  const StateStore::Contents contents = store.LoadAll();
  ASSERT_EQ(contents.BySerial.size(), 2u);
  EXPECT_EQ(contents.BySerial.at(first.Serial), first);
  // The key is the serial as the drive gives it, not the escaped file name.
  EXPECT_EQ(contents.BySerial.at("../evil"), second);
  ASSERT_EQ(contents.Problems.size(), 2u);
  for (const std::string& problem : contents.Problems) {
    EXPECT_NE(problem.find("is damaged"), std::string::npos) << problem;
    EXPECT_NE(problem.find("starts fresh"), std::string::npos) << problem;
  }
}

TEST(WatchStateStore, AFolderThatCannotBeMadeIsAFileError) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "x");
  try {
    // The constructor itself has to fail, since a folder cannot be made below a plain file. A
    // caller thus learns of an unusable folder before the first Save.
    StateStore store(dir.File("plain/state"));
    FAIL() << "accepted a folder below a plain file";
  } catch (const CliError& error) {
    EXPECT_EQ(error.Code(), kExitFile);
    EXPECT_NE(std::string(error.what()).find("cannot use the state folder"), std::string::npos);
  }
}

}  // namespace
}  // namespace ovix::cli

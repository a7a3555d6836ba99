// Whole-file load and save of TStringList: byte-exact CR LF files, atomic replacement, and the
// framework's file errors with their texts.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "FileSizeLimit.h"
#include "TestDrives.h"

namespace {

namespace fs = std::filesystem;
using ovix::testing::ErrorText;
using ovix::testing::FolderEntries;
using ovix::testing::ReadFileBytes;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// Copies the entries in index order into a vector, so one EXPECT_EQ compares count, order and
// content and prints both sides when they differ.
std::vector<std::string> LinesOf(const TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

TEST(StringListFileTest, SaveAndLoadRoundTripByteForByte) {
  TempDir dir;
  TStringList lines;
  // The entries cover what a text conversion could damage: a blank entry, quotes with a comma, and
  // bytes above 0x7F next to a tab.
  for (const char* line : {"194,100,100,35", "", "\"Spin Up Time\",100", "\xe4\xf6\xfc\t end"})
    lines.Add(line);
  lines.SaveToFile(dir.File("values.txt"));
  // Each entry ends with CR LF, the last one too. The blank entry adds nothing but its own CR LF,
  // so two pairs stand in a row after "35".
  EXPECT_EQ(ReadFileBytes(dir.File("values.txt")),
            "194,100,100,35\r\n\r\n\"Spin Up Time\",100\r\n\xe4\xf6\xfc\t end\r\n");

  TStringList loaded;
  // This entry must be gone after the load: loading replaces the list and does not append to it.
  loaded.Add("replaced");
  loaded.LoadFromFile(dir.File("values.txt"));
  EXPECT_EQ(LinesOf(loaded), LinesOf(lines));
  // Only the target may remain in the folder; a temporary that was not renamed or removed would
  // show up here.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"values.txt"});
}

TEST(StringListFileTest, EmptyListSavesAnEmptyFile) {
  TempDir dir;
  // The old content has to be there first, or an untouched target could not be told from one that
  // was emptied.
  WriteFileBytes(dir.File("values.txt"), "old content\r\n");
  TStringList().SaveToFile(dir.File("values.txt"));
  // No entries give zero bytes, not a lone CR LF.
  EXPECT_EQ(ReadFileBytes(dir.File("values.txt")), "");
}

TEST(StringListFileTest, LoadSplitsAnyLineBreakAndStopsAtAZeroByte) {
  TempDir dir;
  // The length is passed because the text holds a zero byte, at which a plain C string would end.
  // It counts 8 bytes up to "d", the zero byte, 6 for "hidden" and 2 for the last CR LF, which
  // makes 17.
  WriteFileBytes(dir.File("mixed.txt"), std::string("a\r\nb\nc\rd\0hidden\r\n", 17));
  TStringList loaded;
  loaded.LoadFromFile(dir.File("mixed.txt"));
  // CR LF counts as one break, so no blank entry appears between "a" and "b", while a lone LF and
  // a lone CR each split as well. "d" has no break before the zero byte and still becomes an
  // entry.
  EXPECT_EQ(LinesOf(loaded), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(StringListFileTest, SaveReplacesAWholeLongerFile) {
  TempDir dir;
  // The old file is far longer than the 7 bytes saved over it. Writing into it without cutting it
  // off would leave a tail of x behind "short".
  WriteFileBytes(dir.File("report.txt"), std::string(10000, 'x'));
  TStringList lines;
  lines.Add("short");
  lines.SaveToFile(dir.File("report.txt"));
  EXPECT_EQ(ReadFileBytes(dir.File("report.txt")), "short\r\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"report.txt"});
}

TEST(StringListFileTest, RelativeNameSavesIntoTheCurrentFolder) {
  TempDir dir;
  // Declared after dir, so it is destroyed before the folder object is.
  ovix::testing::ScopedCurrentDirectory inside(dir.Path());
  TStringList lines;
  lines.Add("here");
  // The name has no folder part, so the save has to work out by itself that its temporary and its
  // target belong in the current folder.
  lines.SaveToFile("WD-WCAPW1234567.txt");
  // Read through the folder's own path, so a file saved anywhere else would not pass.
  EXPECT_EQ(ReadFileBytes(dir.File("WD-WCAPW1234567.txt")), "here\r\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"WD-WCAPW1234567.txt"});
}

TEST(StringListFileTest, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  TempDir dir;
  // The umask belongs to the whole process, so the old value is kept to be put back. 027 takes
  // write from the group and everything from others: 0666 without those bits is 0640, the mode
  // expected for the new file.
  const mode_t previousMask = umask(027);
  TStringList lines;
  lines.Add("x");
  lines.SaveToFile(dir.File("new.txt"));
  WriteFileBytes(dir.File("kept.txt"), "old");
  // 0604 lets others read, which a file newly created under umask 027 could not do. Finding it
  // after the save proves that the mode was carried over from the replaced file. chmod itself is
  // not subject to the umask.
  chmod(dir.File("kept.txt").c_str(), 0604);
  lines.SaveToFile(dir.File("kept.txt"));
  // Put back before the first ASSERT, which leaves the test on failure and would pass the strict
  // mask on to later tests.
  umask(previousMask);

  struct stat info {};
  ASSERT_EQ(stat(dir.File("new.txt").c_str(), &info), 0);
  // st_mode also holds the file type; the mask 07777 leaves just the permission bits to compare.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(dir.File("kept.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
}

TEST(StringListFileTest, LoadErrorsNameTheFileAndKeepTheLines) {
  TempDir dir;
  fs::create_directory(dir.File("folder"));
  // A plain file used as if it were a folder: "plain/below.txt" fails for another reason than a
  // name that is simply absent, yet must give the same error text.
  WriteFileBytes(dir.File("plain"), "x");
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  // A pipe without a writer would block the open, and a device like /dev/zero never ends.
  for (const std::string& name : {dir.File("missing.txt"), dir.File("folder"), dir.File("plain/below.txt"),
                                  dir.File("pipe"), std::string("/dev/zero"), std::string()}) {
    // A fresh list for each name, so that lines lost in one round cannot hide behind another.
    TStringList lines;
    lines.Add("kept");
    // The text ends with the name exactly as it was passed. For the empty name that leaves "Cannot
    // open file " with its trailing blank.
    EXPECT_EQ(ErrorText<EFOpenError>([&] { lines.LoadFromFile(name); }), "Cannot open file " + name);
    // The list may be cleared only once the file has been opened and accepted; clearing it first
    // would lose "kept" here.
    EXPECT_EQ(LinesOf(lines), std::vector<std::string>{"kept"});
  }
}

// A bounded load reads a file up to the bound as the plain load does, and refuses a larger one
// as it refuses a file that cannot be opened, keeping the lines.
TEST(StringListFileTest, BoundedLoadRefusesALargerFileAndKeepsTheLines) {
  TempDir dir;
  // 14 bytes, two CR LF pairs and 12 bytes make 30. The last line has no break after it, so the
  // bound falls directly on text.
  const std::string text = "194,100,100,35\r\n\r\n9,98,98,1200";
  WriteFileBytes(dir.File("values.txt"), text);
  TStringList plain;
  plain.LoadFromFile(dir.File("values.txt"));
  TStringList bounded;
  // The bound equals the size, 30, and is still accepted: it is the largest size allowed, not the
  // first one refused.
  bounded.LoadFromFile(dir.File("values.txt"), text.size());
  EXPECT_EQ(LinesOf(bounded), LinesOf(plain));
  EXPECT_EQ(LinesOf(bounded), (std::vector<std::string>{"194,100,100,35", "", "9,98,98,1200"}));

  // One refused load: the file to read and the bound that is too small for it. The first case sets
  // 29 for the 30-byte file, the second allows nothing at all.
  struct Case {
    std::string Name;
    std::size_t Bound;
  };
  // Files under /proc say they hold 0 bytes and are read past that: the bound holds while reading.
  const Case kCases[] = {
      {dir.File("values.txt"), text.size() - 1},
      {dir.File("values.txt"), 0},
      {"/proc/self/status", 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name + " at most " + std::to_string(c.Bound));
    TStringList lines;
    lines.Add("kept");
    // Stays "none" if the load throws nothing, so a bound that was ignored fails the comparison
    // below with a readable value.
    std::string error = "none";
    std::string reason;
    // Caught by hand because both the text and the system reason of the same exception are
    // checked.
    try {
      lines.LoadFromFile(c.Name, c.Bound);
    } catch (const EFOpenError& refused) {
      error = refused.what();
      reason = refused.SystemReason();
    }
    EXPECT_EQ(error, "Cannot open file " + c.Name);
    // The reason quotes the bound, not the size of the file: for the 30-byte file with bound 29 it
    // reads "File too large (more than 29 bytes)".
    EXPECT_EQ(reason, "File too large (more than " + std::to_string(c.Bound) + " bytes)");
    EXPECT_EQ(LinesOf(lines), std::vector<std::string>{"kept"});
  }
  // The plain load reads such a file whole.
  TStringList status;
  status.LoadFromFile("/proc/self/status");
  // More than one line proves that the reading went on past the reported size of 0. It also shows
  // that the file exceeds the bound of 16 for its content and not for some other trouble.
  EXPECT_GT(status.GetCount(), 1);
}

TEST(StringListFileTest, SaveThatCannotCreateNamesTheTargetAndLeavesNothing) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "x");
  fs::create_directory(dir.File("folder"));
  TStringList lines;
  lines.Add("line");
  // The names fail at different points: an absent parent, a plain file as parent, a folder as the
  // target, the same folder with a slash and so no file name after it, and no name at all.
  for (const std::string& name : {dir.File("no such folder/values.txt"), dir.File("plain/values.txt"),
                                  dir.File("folder"), dir.File("folder/"), std::string()}) {
    EXPECT_EQ(ErrorText<EFCreateError>([&] { lines.SaveToFile(name); }), "Cannot create file " + name);
  }
  // Checked once after all the attempts, so a temporary left by any of them is found.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"folder", "plain"}));
  // "folder/" points inside the folder, where a temporary might have been made before the save
  // gave up.
  EXPECT_TRUE(fs::is_empty(dir.File("folder")));
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "x");
}

// Beside its own text, each file error keeps the system's reason for it, for hosts to show.
TEST(StringListFileTest, FileErrorsCarryTheSystemsReason) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "x");
  fs::create_directory(dir.File("folder"));
  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  // Runs an action and returns the reason of the file error it throws. Catching EStreamError by
  // reference serves load, create and write errors alike; an exception of another type passes
  // through and fails the test. The fallback is built as std::string because all returns of a
  // lambda without a declared return type must agree.
  const auto reason = [](const std::function<void()>& action) {
    try {
      action();
    } catch (const EStreamError& error) {
      return error.SystemReason();
    }
    return std::string("no error");
  };
  // One failing call: Save chooses between saving to and loading from Name, and Reason is the
  // exact text expected. The same folder appears in both directions with the same reason.
  struct Case {
    std::string Name;
    bool Save;
    std::string Reason;
  };
  const Case kCases[] = {
      {dir.File("no such folder/values.txt"), true, "No such file or directory"},
      {dir.File("plain/values.txt"), true, "Not a directory"},
      {dir.File("folder"), true, "Is a directory"},
      {dir.File("missing.txt"), false, "No such file or directory"},
      {dir.File("plain/below.txt"), false, "Not a directory"},
      {dir.File("folder"), false, "Is a directory"},
      {dir.File("pipe"), false, "Not a regular file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name + (c.Save ? " (save)" : " (load)"));
    TStringList lines;
    lines.Add("line");
    // Both branches of the conditional are void calls, so it serves as a plain choice of
    // direction.
    EXPECT_EQ(reason([&] { c.Save ? lines.SaveToFile(c.Name) : lines.LoadFromFile(c.Name); }), c.Reason);
  }
  TStringList many;
  // Each entry takes 41 characters and CR LF, so 200 of them make 8600 bytes, well past the limit
  // of 100 set next.
  for (int i = 0; i < 200; ++i) many.Add("a line long enough to pass the size limit");
  ovix::testing::FileSizeLimit limit(100);
  // Here the target can be created and the failure comes from writing. Its reason is carried the
  // same way as that of a failed open.
  EXPECT_EQ(reason([&] { many.SaveToFile(dir.File("values.txt")); }), "File too large");
}

TEST(StringListFileTest, UnwritableFolderCannotCreate) {
  // The superuser may write into a folder whatever its mode, so the save would succeed and the
  // expectations below would fail.
  if (geteuid() == 0) GTEST_SKIP() << "permission bits do not bind the superuser";
  TempDir dir;
  fs::create_directory(dir.File("locked"));
  WriteFileBytes(dir.File("locked/values.txt"), "old\r\n");
  // Without write permission on the folder no temporary can be created beside the target, even
  // though the target itself could still be opened for writing. Writing into the old file instead
  // is not an accepted way out: its content is checked below.
  chmod(dir.File("locked").c_str(), 0555);
  TStringList lines;
  lines.Add("new");
  EXPECT_EQ(ErrorText<EFCreateError>([&] { lines.SaveToFile(dir.File("locked/values.txt")); }),
            "Cannot create file " + dir.File("locked/values.txt"));
  // Write permission comes back before the checks, since entries can be removed from a folder only
  // while it is writable.
  chmod(dir.File("locked").c_str(), 0755);
  EXPECT_EQ(ReadFileBytes(dir.File("locked/values.txt")), "old\r\n");
  EXPECT_EQ(FolderEntries(dir.File("locked")), std::vector<std::string>{"values.txt"});
}

TEST(StringListFileTest, FailedWriteLeavesThePreviousFileAndNoTemporary) {
  TempDir dir;
  const std::string target = dir.File("values.txt");
  WriteFileBytes(target, "194,100,100,35\r\n");
  TStringList lines;
  // 200 entries of 43 bytes with their CR LF, 8600 in all, so the save fails while it writes and
  // not when it creates the file.
  for (int i = 0; i < 200; ++i) lines.Add("a line long enough to pass the size limit");

  std::string error;
  {
    // Kept in a scope of its own so that the limit object is gone before the checks; the error
    // text is therefore held in a variable outside.
    ovix::testing::FileSizeLimit limit(100);
    error = ErrorText<EWriteError>([&] { lines.SaveToFile(target); });
  }

  // A write error has a fixed text without the file name, unlike the errors for opening and
  // creating.
  EXPECT_EQ(error, "Stream write error");
  // The old content survives because the new bytes go to a temporary first and the target is
  // replaced only after they are all written.
  EXPECT_EQ(ReadFileBytes(target), "194,100,100,35\r\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"values.txt"});
}

// A save removes what killed saves left in its folder: temporaries of its own pattern that no
// writer holds locked. A live writer's temporary (locked), other programs' files and anything
// that is not a plain file stay.
TEST(StringListFileTest, SavingSweepsTheTemporariesOfKilledSavesOnly) {
  TempDir dir;
  // The pattern to be swept: a dot, the target's name, ".ovixsave-", twelve lowercase hexadecimal
  // digits and ".tmp".
  const std::string stale = ".report.txt.ovixsave-0123456789ab.tmp";
  // Left by a save to another target. It must go as well, since the sweep covers the folder and
  // not just the name being saved.
  const std::string staleOfOtherTarget = ".metrics.prom.ovixsave-ba9876543210.tmp";
  const std::string live = ".report.txt.ovixsave-aaaaaaaaaaaa.tmp";
  // Near misses, each differing from the pattern or from a plain file in one respect. The code
  // below uses the positions: 0 to 2 are written as files, 3 becomes a link and 4 a folder.
  const std::vector<std::string> kept = {
      ".report.txt.0123456789ab.tmp",            // another program's pattern
      ".report.txt.ovixsave-0123456789AB.tmp",   // not our digits
      "report.txt.ovixsave-0123456789ab.tmp",    // not hidden
      ".link.ovixsave-0123456789ab.tmp",         // a link, not a file
      ".folder.ovixsave-0123456789ab.tmp",       // a folder
  };
  for (const std::string& name : {stale, staleOfOtherTarget, live, kept[0], kept[1], kept[2]}) {
    WriteFileBytes(dir.File(name), "partial");
  }
  // The link leads to an existing plain file, so a check that follows links would take it for a
  // stale temporary; the link itself has to be looked at.
  ASSERT_EQ(symlink(dir.File(kept[0]).c_str(), dir.File(kept[3]).c_str()), 0);
  ASSERT_EQ(mkdir(dir.File(kept[4]).c_str(), 0755), 0);
  // Opening for reading is enough, as flock does not depend on the access mode.
  const int liveWriter = open(dir.File(live).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(liveWriter, 0);
  // A flock lock belongs to the open file description, so it also conflicts with a second open in
  // the same process. That lets this test play the live writer; an fcntl lock would not keep its
  // own process out.
  ASSERT_EQ(flock(liveWriter, LOCK_EX), 0);

  TStringList lines;
  lines.Add("new");
  lines.SaveToFile(dir.File("report.txt"));

  // Seven entries should remain: the five near misses, the locked temporary and the saved file.
  // Both stale temporaries must be absent.
  std::vector<std::string> expected = kept;
  expected.push_back(live);
  expected.push_back("report.txt");
  // The near misses are listed by reason, so they are sorted to match the order of the folder
  // listing.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(dir.Path()), expected);
  EXPECT_EQ(ReadFileBytes(dir.File("report.txt")), "new\r\n");

  // Once its writer is gone, the next save into the folder removes it too.
  close(liveWriter);
  // A different target on purpose: the leftover of report.txt is removed by a save to other.txt.
  lines.SaveToFile(dir.File("other.txt"));
  EXPECT_FALSE(fs::exists(dir.File(live)));
}

}  // namespace

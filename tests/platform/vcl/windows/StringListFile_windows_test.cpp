// Whole-file load and save of TStringList on Windows: byte-exact CR LF files, replacement through
// MoveFileExA, a failed save that leaves the old file and no temporary, devices written into.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Classes.h"
#include "TestDrives.h"

namespace {

namespace fs = std::filesystem;
using ovix::testing::ErrorText;
using ovix::testing::FolderEntries;
using ovix::testing::ReadFileBytes;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// Returns a fresh list on each call. The second line has bytes above 0x7F, which a conversion
// between code pages on the way to the disk would change.
TStringList TwoLines() {
  TStringList lines;
  lines.Add("194,100,100,35");
  lines.Add("\xe4\xf6\xfc end");
  return lines;
}

TEST(StringListFileWindows, SaveReplacesALongerFileByteForByteAndLoadReadsItBack) {
  TempDir dir;
  // Longer than the new content, so bytes left over from the old file would show in the comparison
  // below.
  WriteFileBytes(dir.File("values.txt"), std::string(10000, 'x'));
  TwoLines().SaveToFile(dir.File("values.txt"));
  EXPECT_EQ(ReadFileBytes(dir.File("values.txt")), "194,100,100,35\r\n\xe4\xf6\xfc end\r\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"values.txt"});

  TStringList loaded;
  loaded.LoadFromFile(dir.File("values.txt"));
  // An ASSERT, because the next check reads index 1 and must not run on a shorter list.
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(loaded.Get(1), "\xe4\xf6\xfc end");
}

TEST(StringListFileWindows, BackslashAndRelativeNamesSaveWhereTheyPoint) {
  TempDir dir;
  fs::create_directory(dir.File("sub"));
  // The last separator is a backslash. The folder part has to be cut off there, or the temporary
  // and the target would end up in the wrong place.
  std::string backslashed = dir.File("sub") + "\\a.txt";
  TwoLines().SaveToFile(backslashed);
  EXPECT_EQ(FolderEntries(dir.File("sub")), std::vector<std::string>{"a.txt"});
  // Declared after dir, so it is destroyed before the folder object is.
  ovix::testing::ScopedCurrentDirectory inside(dir.Path());
  TwoLines().SaveToFile("S1.txt");
  // In byte order the capital S (0x53) comes before the small s (0x73), which gives this sequence.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"S1.txt", "sub"}));
}

// A target that cannot be replaced (held open by a program that does not share deletion) keeps
// its old content, and the temporary is gone.
TEST(StringListFileWindows, AFailedReplacementLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string held = dir.File("held.txt");
  WriteFileBytes(held, "old\r\n");
  // The share mode allows others to read but not to delete. Replacing a file by a move needs
  // delete access to it, so the move is refused for as long as this handle is open.
  const HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  // The new content could be written to the temporary; only the last step fails. It is still
  // reported as a file that cannot be created, under the target's name and not the temporary's.
  EXPECT_EQ(ErrorText<EFCreateError>([&] { TwoLines().SaveToFile(held); }), "Cannot create file " + held);
  // Has to come before the second save below, which can replace the file only once this handle is
  // closed.
  CloseHandle(holder);
  EXPECT_EQ(ReadFileBytes(held), "old\r\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"held.txt"});
  // Once the other program lets go, the same save goes through.
  TwoLines().SaveToFile(held);
  EXPECT_EQ(ReadFileBytes(held), "194,100,100,35\r\n\xe4\xf6\xfc end\r\n");
}

TEST(StringListFileWindows, NamesThatCannotBeCreatedLeaveNothing) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "x");
  fs::create_directory(dir.File("folder"));
  // The angle brackets are not allowed in Windows file names, so that name fails by its spelling
  // and not because of what is in the folder.
  for (const std::string& name : {dir.File("no such folder/values.txt"), dir.File("plain/values.txt"),
                                  dir.File("folder"), dir.File("bad<name>.txt"), std::string()}) {
    EXPECT_EQ(ErrorText<EFCreateError>([&] { TwoLines().SaveToFile(name); }), "Cannot create file " + name);
  }
  // The listing after all attempts shows that none of them left a temporary behind.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir.File("folder")));
}

TEST(StringListFileWindows, ADeviceIsWrittenIntoAndCannotBeLoaded) {
  // Passes if nothing is thrown. A device cannot be replaced by moving a file over its name, so
  // the bytes have to be written into it directly.
  TwoLines().SaveToFile("NUL");
  TempDir dir;
  fs::create_directory(dir.File("folder"));
  // The device is refused with the same error as an absent file, a folder and an empty name.
  for (const std::string& name : {std::string("NUL"), dir.File("missing.txt"), dir.File("folder"), std::string()}) {
    TStringList lines;
    lines.Add("kept");
    EXPECT_EQ(ErrorText<EFOpenError>([&] { lines.LoadFromFile(name); }), "Cannot open file " + name);
    // The refused load must leave the earlier line in the list.
    EXPECT_EQ(lines.Get(0), "kept");
  }
}

}  // namespace

// Atomic replacement of the files the tool writes (metrics for the textfile collector).
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>

#include "ExitCodes.h"
#include "FileOutput.h"
#include "TestDrives.h"

namespace ovix::cli {
namespace {

namespace fs = std::filesystem;
using ovix::testing::ReadFileBytes;
using ovix::testing::TempDir;
using ovix::testing::WriteFileBytes;

// Counts the folder's direct entries without descending: a link counts as one, and so does a
// subfolder whatever it holds. A leftover temporary file raises the count.
int EntriesIn(const std::string& folder) {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(ReplaceFileAtomically, ReplacesTheTargetAndLeavesNoTemporaryBehind) {
  TempDir dir;
  const std::string target = dir.File("ovixsmart.prom");
  // Longer than the new text, so that overwriting in place without truncating would leave a
  // visible tail.
  WriteFileBytes(target, "old contents, longer than the new ones\n");
#ifndef _WIN32
  // The mask decides a new file's mode: 0666 without the bits of 022 is 0644, whatever mask the
  // test was started with.
  const mode_t previous = umask(022);
#endif
  ReplaceFileAtomically(target, "new\n");
  EXPECT_EQ(ReadFileBytes(target), "new\n");
  EXPECT_EQ(EntriesIn(dir.Path()), 1);
#ifndef _WIN32  // POSIX permission bits
  // The mask belongs to the whole process, so it is restored before the ASSERT below can leave the
  // test.
  umask(previous);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u) << "the collector may run as another user";
#endif
}

#ifndef _WIN32  // symbolic links as POSIX systems have them
// Renaming onto the link's own path would replace the link, so it has to be followed first.
TEST(ReplaceFileAtomically, ALinkStaysAndTheFileItNamesIsReplaced) {
  TempDir dir;
  const std::string real = dir.File("real.prom");
  const std::string link = dir.File("ovixsmart.prom");
  WriteFileBytes(real, "old\n");
  fs::create_symlink(real, link);
  ReplaceFileAtomically(link, "new\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), "new\n");
  // The link and its file, and no temporary.
  EXPECT_EQ(EntriesIn(dir.Path()), 2);
}
#endif

TEST(ReplaceFileAtomically, AMissingFolderFailsWithFileStatusAndTheTargetsName) {
  TempDir dir;
  const std::string target = dir.File("missing/ovixsmart.prom");
  try {
    ReplaceFileAtomically(target, "x\n");
    FAIL() << "no error";
  } catch (const CliError& error) {
    EXPECT_EQ(error.Code(), kExitFile);
    // The error must name the file asked for, not a temporary one.
    EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
#ifndef _WIN32
    EXPECT_EQ(std::string(error.what()), "Cannot create file " + target + ": No such file or directory");
#endif
  }
}

// The folder has contents, so any removal would show.
TEST(ReplaceFileAtomically, AFolderInTheTargetsPlaceIsLeftAsItWas) {
  TempDir dir;
  const std::string target = dir.File("taken");
  fs::create_directory(target);
  WriteFileBytes(target + "/inside", "kept");
  try {
    ReplaceFileAtomically(target, "x\n");
    // Not FAIL, which would return before the checks below.
    ADD_FAILURE() << "no error";
  } catch (const CliError& error) {
#ifndef _WIN32
    EXPECT_EQ(std::string(error.what()), "Cannot create file " + target + ": Is a directory");
#endif
  }
  EXPECT_EQ(ReadFileBytes(target + "/inside"), "kept");
  EXPECT_EQ(EntriesIn(dir.Path()), 1) << "the temporary file must be removed";
}

}  // namespace
}  // namespace ovix::cli

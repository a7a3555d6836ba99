// Entries of a drive folder named like drive files that are not regular files: each refuses the
// folder with a message naming the entry and the reason; links to drive files are followed, and
// folders are no drives whatever their names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

#include "OvixPlatform.h"
#include "TestDrives.h"

namespace {

using namespace ovix::testing;
namespace platform = ovix::platform;

struct EntryCase {
  const char* what;
  std::function<void(const std::string& path)> make;
  const char* reason;
};

const EntryCase kEntries[] = {
    {"a pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }, "is a pipe, not a drive file"},
    {"a dangling link", [](const std::string& path) { ASSERT_EQ(symlink("missing.json", path.c_str()), 0); },
     "cannot be opened: No such file or directory"},
    {"a loop of links", [](const std::string& path) { ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); },
     "cannot be opened: Too many levels of symbolic links"},
    {"a device", [](const std::string& path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); },
     "is a character device, not a drive file"},
};

TEST(DriveFolderEntries, AnEntryThatIsNoRegularFileRefusesTheFolderByName) {
  for (const EntryCase& c : kEntries) {
    SCOPED_TRACE(c.what);
    SimulatedDriveSet drives;
    drives.Add("0.json", R"({"model": "FINE"})");
    c.make(drives.Path() + "/1.json");
    try {
      platform::UseSimulatedDrives(drives.Path());
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), drives.Path() + "/1.json: " + c.reason);
    }
  }
}

TEST(DriveFolderEntries, LinksToDriveFilesAreFollowedAndOtherNamesAndFoldersIgnored) {
  TempDir elsewhere;
  WriteFileBytes(elsewhere.File("real.json"), R"({"model": "LINKED"})");
  SimulatedDriveSet drives;
  ASSERT_EQ(symlink(elsewhere.File("real.json").c_str(), (drives.Path() + "/0.json").c_str()), 0);
  ASSERT_EQ(mkfifo((drives.Path() + "/notes.txt").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((drives.Path() + "/old").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((drives.Path() + "/1.json").c_str(), 0755), 0);
  ASSERT_NO_THROW(platform::UseSimulatedDrives(drives.Path()));
}

}  // namespace

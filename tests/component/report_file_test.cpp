// Where SaveReport writes: a given name unchanged, a generated name from the date, time and a
// serial made safe, overwriting, and what a file that cannot be created or written leaves behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FileSizeLimit.h"
#include "OvixSmartU.h"
#include "SysUtils.h"
#include "report_test_support.h"

namespace {

using namespace ovix::testing;
namespace fs = std::filesystem;

std::string Profile(const std::string& serialJson) {
  return "{\"model\": \"Model X\", \"firmware\": \"FW1\", \"serial\": " + serialJson +
         ", \"error_log_capability\": 1, \"error_log\": {\"version\": 1, \"error_count\": 0}}";
}

std::set<std::string> FilesBelow(const std::string& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).generic_string());
  }
  return files;
}

// The names in one folder, links as they are.
[[maybe_unused]] std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string Stamp() { return FormatDateTime("yyyymmdd-hhnn - ", Now()); }

TEST(ReportFile, GivenNameIsUsedUnchangedAndRelativeToTheCurrentFolder) {
  ComponentOnProfiles drive({Profile("\"S1\"")});
  TempDir dir;
  ScopedCurrentDirectory cwd(dir.Path());
  drive.Smart().SaveReport("report");
  drive.Smart().SaveReport("sub.folder.log");
  EXPECT_EQ(FilesBelow(dir.Path()), (std::set<std::string>{"report", "sub.folder.log"}));
  EXPECT_EQ(ReadFileBytes(dir.File("report")).substr(0, 38), "=== START OF INFORMATION SECTION ===\r\n");
}

TEST(ReportFile, ExistingFileIsReplacedWhole) {
  OvixSmart smart(nullptr);
  TempDir dir;
  WriteFileBytes(dir.File("r.txt"), std::string(20000, 'x'));
  smart.SaveReport(dir.File("r.txt"));
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("r.txt")), ReadFileBytes(FixturePath("reports/never_read.txt"))));
}

// An existing name is overwritten where it leads: a link keeps pointing at the file that now
// holds the report, and a pipe receives the report instead of being swapped for a plain file.
#ifndef _WIN32  // links and pipes as POSIX systems have them
TEST(ReportFile, ExistingLinkOrPipeIsWrittenThroughNotReplaced) {
  OvixSmart smart(nullptr);
  const std::string expected = ReadFileBytes(FixturePath("reports/never_read.txt"));
  TempDir dir;
  fs::create_directory(dir.File("real"));
  WriteFileBytes(dir.File("real/report.txt"), "old report\r\n");
  fs::create_symlink("real/report.txt", dir.File("latest.txt"));
  fs::create_symlink("latest.txt", dir.File("newest.txt"));
  fs::create_symlink("real/not yet.txt", dir.File("dangling.txt"));
  for (const char* link : {"latest.txt", "newest.txt", "dangling.txt"}) {
    SCOPED_TRACE(link);
    smart.SaveReport(dir.File(link));
    EXPECT_TRUE(fs::is_symlink(dir.File(link)));
    EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File(link)), expected));
  }
  EXPECT_TRUE(SameBytes(ReadFileBytes(dir.File("real/report.txt")), expected));
  // Links that lead round in a circle name no file at all.
  fs::create_symlink("loop.txt", dir.File("loop.txt"));
  try {
    smart.SaveReport(dir.File("loop.txt"));
    ADD_FAILURE() << "no error for a circle of links";
  } catch (const EFCreateError& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot create file " + dir.File("loop.txt"));
  }
  EXPECT_TRUE(fs::is_symlink(dir.File("loop.txt")));
  // No temporary is left beside a link or beside the file it names.
  EXPECT_EQ(NamesIn(dir.Path()),
            (std::set<std::string>{"dangling.txt", "latest.txt", "loop.txt", "newest.txt", "real"}));
  EXPECT_EQ(NamesIn(dir.File("real")), (std::set<std::string>{"not yet.txt", "report.txt"}));

  ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0600), 0);
  const int reader = open(dir.File("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  smart.SaveReport(dir.File("pipe"));
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<std::size_t>(got));
  close(reader);
  EXPECT_TRUE(fs::is_fifo(dir.File("pipe")));
  EXPECT_TRUE(SameBytes(received, expected));
}
#endif

// A serial that the drive reports is made safe as one name component: it can neither leave the
// current folder nor name a folder; ordinary serials pass unchanged.
TEST(ReportFile, GeneratedNameIsDateTimeSerialAndTxt) {
  const struct {
    std::string SerialJson;
    std::string Serial;
    std::string NamePart;
  } kCases[] = {
      {"\"WD-WCAPW1234567\"", "WD-WCAPW1234567", "WD-WCAPW1234567"},
      {"\"\"", "", ""},
      {"\"a b.c\"", "a b.c", "a b.c"},
      {"\"../../etc/x\"", "../../etc/x", "%2E%2E%2F%2E%2E%2Fetc%2Fx"},
      {"\"a/b\"", "a/b", "a%2Fb"},
      {"\"a\\\\b\"", "a\\b", "a%5Cb"},
      {"\"x\\ty\\u0001z\"", "x\ty\x01z", "x%09y%01z"},
      {"\".\"", ".", "%2E"},
      {"\"..\"", "..", "%2E%2E"},
      {"\"/\"", "/", "%2F"},
  };
  for (const auto& c : kCases) {
    ComponentOnProfiles drive({Profile(c.SerialJson)});
    ASSERT_EQ(drive.Smart().GetSerial(), c.Serial);
    TempDir dir;
    const std::string cwdPath = dir.Path() + "/a/b/c";
    fs::create_directories(cwdPath);
    ScopedCurrentDirectory cwd(cwdPath);

    const std::string before = Stamp();
    drive.Smart().SaveReport("");
    const std::string after = Stamp();

    const std::set<std::string> files = FilesBelow(dir.Path());
    ASSERT_EQ(files.size(), 1u) << c.Serial;
    const std::string name = *files.begin();
    const std::string tail = c.NamePart + ".txt";
    EXPECT_TRUE(name == "a/b/c/" + before + tail || name == "a/b/c/" + after + tail)
        << "serial " << c.Serial << " gave " << name;
    // The report itself shows the serial as the drive gave it.
    EXPECT_NE(ReadFileBytes(dir.Path() + "/" + name).find("Serial Number:    " + c.Serial + "\r\n"),
              std::string::npos);
  }
}

TEST(ReportFile, NoDriveSelectedNamesTheFileAfterItsText) {
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  ASSERT_EQ(smart.GetSerial(), "No drive selected");
  TempDir dir;
  ScopedCurrentDirectory cwd(dir.Path());
  const std::string before = Stamp();
  smart.SaveReport("");
  const std::string after = Stamp();
  const std::set<std::string> files = FilesBelow(dir.Path());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = *files.begin();
  EXPECT_TRUE(name == before + "No drive selected.txt" || name == after + "No drive selected.txt") << name;
  const std::string report = ReadFileBytes(dir.File(name));
  EXPECT_NE(report.find("Device Model:     No drive selected\r\nSerial Number:    No drive selected\r\n"
                        "Firmware Version: No drive selected\r\n"),
            std::string::npos);
}

TEST(ReportFile, UncreatableFileRaisesCannotCreateAndWritesNothing) {
  OvixSmart smart(nullptr);
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "plain file");
  for (const std::string& path : {dir.File("plain/report.txt"), dir.File("missing/report.txt")}) {
    try {
      smart.SaveReport(path);
      ADD_FAILURE() << "no error for " << path;
    } catch (const EFCreateError& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot create file " + path);
    }
  }
  EXPECT_EQ(FilesBelow(dir.Path()), std::set<std::string>{"plain"});
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "plain file");
}

#ifndef _WIN32  // a file size limit makes the write fail part-way (the Windows save has its own test)
TEST(ReportFile, FailedWriteRaisesStreamWriteErrorAndKeepsThePreviousFile) {
  ComponentOnProfiles drive({ReadFileBytes(FixturePath("reports/three_errors.json"))});
  TempDir dir;
  const std::string path = dir.File("report.txt");
  const std::string previous = "previous report\r\nsecond line\r\n";
  WriteFileBytes(path, previous);
  {
    FileSizeLimit limit(256);
    try {
      drive.Smart().SaveReport(path);
      ADD_FAILURE() << "no error for a write past the size limit";
    } catch (const EWriteError& error) {
      EXPECT_EQ(std::string(error.what()), "Stream write error");
    }
  }
  EXPECT_EQ(ReadFileBytes(path), previous);
  EXPECT_EQ(FilesBelow(dir.Path()), std::set<std::string>{"report.txt"});
}
#endif

}  // namespace

// LogFile and the last-values file on disk: when it is loaded or created, where it lands, which
// drives are tracked, and how file errors come out.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "OvixPlatform.h"
#include "FileSizeLimit.h"
#include "OvixSmartHost.h"
#include "OvixSmartU.h"
#include "SmartIoctl.h"
#include "TestDrives.h"
#include "tracking_profiles.h"

namespace {

namespace fs = std::filesystem;
using ovix::testing::DriveProfile;
using ovix::testing::ReadFileBytes;
using ovix::testing::Remembered;
using ovix::testing::RememberedFields;
using ovix::testing::TempDir;
using ovix::testing::TrackingWorkspace;
using ovix::testing::WriteFileBytes;

int DataReads() {
  int reads = 0;
  for (const auto& request : ovix::platform::RequestLog())
    if (request.Command == ATA_SMART_COMMAND && request.Features == SMART_READ_DATA) ++reads;
  return reads;
}

std::set<std::string> FilesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

const std::vector<RememberedFields> kDriveS1 = {{194, 100, 100, 35}, {9, 98, 98, 1200}};

// Two drives: S1 with two attributes, S2 with one.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ws_.drives.Add("0.json", DriveProfile("S1", {{194, 100, 100, 35}, {9, 98, 98, 1200}}));
    ws_.drives.Add("1.json", DriveProfile("S2", {{1, 200, 200, 7}}));
    ws_.drives.Use();
    smart_ = std::make_unique<OvixSmart>(nullptr);
  }
  const std::string& Dir() const { return ws_.dir.Path(); }

  TrackingWorkspace ws_;
  std::unique_ptr<OvixSmart> smart_;
};

TEST_F(LogFileTest, AutoReadOffLoadsAndSavesNothing) {
  ASSERT_TRUE(smart_->Refresh(false));
  smart_->CopyToLast();
  ovix::platform::ClearRequestLog();

  smart_->SetLogFile(true);
  EXPECT_TRUE(smart_->GetLogFile());
  EXPECT_FALSE(smart_->LoadLastValues());
  smart_->SaveLastValues();

  EXPECT_EQ(ovix::platform::OpenAttempts(), 0);
  EXPECT_TRUE(FilesIn(Dir()).empty());
  EXPECT_EQ(Remembered(*smart_), kDriveS1);
}

TEST_F(LogFileTest, FirstLoadCreatesFileInCurrentDirectory) {
  smart_->SetAutoRead(true);
  ovix::platform::ClearRequestLog();
  smart_->SetLogFile(true);

  EXPECT_EQ(DataReads(), 2);  // the drive selection's refresh and the one taken before creating
  EXPECT_EQ(FilesIn(Dir()), std::set<std::string>{"S1.txt"});
  EXPECT_EQ(ReadFileBytes(Dir() + "/S1.txt"), "194,100,100,35\r\n9,98,98,1200\r\n");
  EXPECT_EQ(Remembered(*smart_), kDriveS1);
}

TEST_F(LogFileTest, AssigningTrueAgainRefreshesAndReloads) {
  smart_->SetAutoRead(true);
  smart_->SetLogFile(true);
  WriteFileBytes("S1.txt", "194,50,50,1\r\n");
  ovix::platform::ClearRequestLog();

  smart_->SetLogFile(true);
  EXPECT_EQ(DataReads(), 1);
  EXPECT_EQ(Remembered(*smart_), (std::vector<RememberedFields>{{194, 50, 50, 1}}));
  EXPECT_EQ(ReadFileBytes("S1.txt"), "194,50,50,1\r\n");
}

TEST_F(LogFileTest, AssigningFalseChangesNothingElse) {
  smart_->SetAutoRead(true);
  smart_->SetLogFile(true);
  ovix::platform::ClearRequestLog();
  smart_->SetLogFile(false);
  EXPECT_FALSE(smart_->GetLogFile());
  EXPECT_EQ(ovix::platform::OpenAttempts(), 0);
  EXPECT_EQ(Remembered(*smart_), kDriveS1);
  EXPECT_TRUE(fs::exists("S1.txt"));
}

TEST_F(LogFileTest, TurningAutoReadOnWithLogFileCreatesFile) {
  smart_->SetLogFile(true);
  EXPECT_FALSE(fs::exists("S1.txt"));
  ovix::platform::ClearRequestLog();
  smart_->SetAutoRead(true);
  EXPECT_EQ(DataReads(), 3);  // selection, creation, and the switch's own refresh
  EXPECT_TRUE(fs::exists("S1.txt"));
}

TEST_F(LogFileTest, SelectingAnotherDriveReplacesRecords) {
  WriteFileBytes("S2.txt", "1,150,150,3\r\n\r\n4,4,4,4\r\n");
  smart_->SetAutoRead(true);
  smart_->SetLogFile(true);
  ASSERT_EQ(Remembered(*smart_), kDriveS1);

  smart_->SetCurrentDrive(1);
  EXPECT_EQ(Remembered(*smart_), (std::vector<RememberedFields>{{1, 150, 150, 3}, {0, 0, 0, 0}, {4, 4, 4, 4}}));
  smart_->SetCurrentDrive(0);
  EXPECT_EQ(Remembered(*smart_), kDriveS1);
}

// "No drive selected" names no drive; keeping a file under that name would mix up whatever the
// buffers held when the selection was lost.
TEST_F(LogFileTest, NoDriveSelectedIsNotTracked) {
  smart_->SetAutoRead(true);
  smart_->SetLogFile(true);
  smart_->SetCurrentDrive(-1);
  ASSERT_EQ(smart_->GetSerial(), "No drive selected");
  EXPECT_FALSE(smart_->LoadLastValues());
  smart_->SaveLastValues();
  EXPECT_EQ(FilesIn(Dir()), std::set<std::string>{"S1.txt"});
  EXPECT_EQ(Remembered(*smart_), kDriveS1);
}

TEST(LogFile, EmptySerialIsNotTracked) {
  TrackingWorkspace ws;
  ws.drives.Add("0.json", DriveProfile("S1", {{194, 100, 100, 35}}));
  ws.drives.Add("1.json", DriveProfile("", {{1, 1, 1, 1}}));
  ws.drives.Use();
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  smart.SetLogFile(true);
  const auto before = Remembered(smart);
  ASSERT_EQ(before.size(), 1u);

  smart.SetCurrentDrive(1);
  ASSERT_EQ(smart.GetSerial(), "");
  EXPECT_FALSE(smart.LoadLastValues());
  smart.SaveLastValues();
  EXPECT_EQ(FilesIn(ws.dir.Path()), std::set<std::string>{"S1.txt"});
  EXPECT_EQ(Remembered(smart), before);
}

// A serial is drive-supplied text: it must name one file in the current directory, nothing else.
TEST(LogFile, SerialNamesOneFileInCurrentDirectory) {
  struct Case {
    const char* serialJson;
    const char* fileName;
  };
  const Case cases[] = {
      {"WD-WCAPW1234567", "WD-WCAPW1234567.txt"},
      {"../escape", "%2E%2E%2Fescape.txt"},
      {"a/b\\\\c", "a%2Fb%5Cc.txt"},
      {"..", "%2E%2E.txt"},
      {"/etc/x", "%2Fetc%2Fx.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serialJson);
    TempDir outer;
    const std::string inner = outer.File("work");
    fs::create_directory(inner);
    ovix::testing::ScopedCurrentDirectory cwd(inner);
    ovix::testing::SimulatedDriveSet drives;
    drives.Add("0.json", DriveProfile(c.serialJson, {{194, 100, 100, 35}}));
    drives.Use();
    OvixSmart smart(nullptr);
    smart.SetAutoRead(true);
    smart.SetLogFile(true);
    EXPECT_EQ(FilesIn(inner), std::set<std::string>{c.fileName});
    EXPECT_EQ(FilesIn(outer.Path()), std::set<std::string>{"work"});
    EXPECT_EQ(ReadFileBytes(inner + "/" + c.fileName), "194,100,100,35\r\n");
    EXPECT_TRUE(smart.LoadLastValues());  // and reads back from the same file
    EXPECT_EQ(Remembered(smart), (std::vector<RememberedFields>{{194, 100, 100, 35}}));
  }
}

#ifndef _WIN32
// The most memory the process has held so far, in kilobytes.
long PeakMemoryKilobytes() {
  rusage usage{};
  return getrusage(RUSAGE_SELF, &usage) == 0 ? usage.ru_maxrss : 0;
}
#endif

// A last-values file is small. One larger than it can be is refused as an unreadable one is, at
// once and without being read, and the remembered values stay. Each file holds a value line and
// then nothing (a hole, read as zero bytes, which end the text), so that reading it whole would
// load that line.
TEST_F(LogFileTest, AFileLargerThanALastValuesFileIsRefusedUnread) {
  struct Case {
    const char* What;
    std::uintmax_t Size;
    bool Loads;
  };
  const std::size_t bound = OvixMaxLastValuesFileBytes();
  const Case cases[] = {
      {"as large as one can be", bound, true},
      {"one byte larger", bound + 1, false},
      {"200 MB", std::uintmax_t{200} << 20, false},
  };
  smart_->SetAutoRead(true);
  smart_->SetLogFile(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    smart_->SetCurrentDrive(0);
    ASSERT_EQ(Remembered(*smart_), kDriveS1);
    WriteFileBytes("S2.txt", "1,150,150,3\r\n");
    fs::resize_file("S2.txt", c.Size);
#ifndef _WIN32
    const long memoryBefore = PeakMemoryKilobytes();
#endif
    const auto start = std::chrono::steady_clock::now();
    std::string error = "none";
    std::string reason;
    try {
      smart_->SetCurrentDrive(1);
    } catch (const EFOpenError& refused) {
      error = refused.what();
      reason = refused.SystemReason();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (c.Loads) {
      EXPECT_EQ(error, "none");
      EXPECT_EQ(Remembered(*smart_), (std::vector<RememberedFields>{{1, 150, 150, 3}}));
    } else {
      EXPECT_EQ(error, "Cannot open file S2.txt");
      EXPECT_EQ(reason, "File too large (more than " + std::to_string(bound) + " bytes)");
      EXPECT_EQ(Remembered(*smart_), kDriveS1);
    }
    EXPECT_EQ(fs::file_size("S2.txt"), c.Size) << "the file is left as it is";
    // A simulated drive's read and a refusal take milliseconds; reading 200 MB would take far more
    // memory than the 16 MB allowed here.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
#ifndef _WIN32
    EXPECT_LT(PeakMemoryKilobytes() - memoryBefore, 16 * 1024);
#endif
  }
}

#ifndef _WIN32  // POSIX file system traits: a removed current folder, sockets, file size limits
// A current directory that no longer exists cannot take a new file, even for root.
TEST_F(LogFileTest, CreateErrorPassesOutOfSetters) {
  smart_->SetAutoRead(true);
  fs::remove(Dir());
  try {
    smart_->SetLogFile(true);
    ADD_FAILURE() << "SetLogFile did not throw";
  } catch (const EFCreateError& error) {
    EXPECT_STREQ(error.what(), "Cannot create file S1.txt");
  }
  try {
    smart_->SetCurrentDrive(1);
    ADD_FAILURE() << "SetCurrentDrive did not throw";
  } catch (const EFCreateError& error) {
    EXPECT_STREQ(error.what(), "Cannot create file S2.txt");
  }
  EXPECT_EQ(smart_->GetCurrentDrive(), 1);
}

// A socket is a file that exists but cannot be opened for reading, even by root.
class UnreadableFile {
 public:
  explicit UnreadableFile(const std::string& name) : fd_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~UnreadableFile() {
    if (fd_ >= 0) close(fd_);
  }
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;
  bool Bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST_F(LogFileTest, OpenErrorPassesOutAndKeepsRecords) {
  smart_->SetAutoRead(true);
  smart_->SetLogFile(true);
  ASSERT_EQ(Remembered(*smart_), kDriveS1);
  UnreadableFile unreadable("S2.txt");
  ASSERT_TRUE(unreadable.Bound());
  try {
    smart_->SetCurrentDrive(1);
    ADD_FAILURE() << "SetCurrentDrive did not throw";
  } catch (const EFOpenError& error) {
    EXPECT_STREQ(error.what(), "Cannot open file S2.txt");
  }
  EXPECT_EQ(Remembered(*smart_), kDriveS1);
  EXPECT_THROW(smart_->SetLogFile(true), EFOpenError);
  EXPECT_THROW(smart_->LoadLastValues(), EFOpenError);
  EXPECT_EQ(Remembered(*smart_), kDriveS1);
}


// A save that fails part-way must leave the previous file whole, not a torn one.
TEST(LogFile, FailedWriteLeavesPreviousFileWhole) {
  TrackingWorkspace ws;
  std::vector<ovix::testing::ProfileAttribute> attributes;
  std::string full;
  for (int id = 1; id <= 30; ++id) {
    attributes.push_back({id, 100, 100, 4000000000u + id});
    full += std::to_string(id) + ",100,100," + std::to_string(4000000000u + id) + "\r\n";
  }
  ws.drives.Add("0.json", DriveProfile("S1", attributes));
  ws.drives.Use();
  const std::string previous = "1,100,100,1\r\n";
  WriteFileBytes("S1.txt", previous);
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  smart.CopyToLast();
  {
    ovix::testing::FileSizeLimit limit(64);
    EXPECT_THROW(
        {
          try {
            smart.SaveLastValues();
          } catch (const EWriteError& error) {
            EXPECT_STREQ(error.what(), "Stream write error");
            throw;
          }
        },
        EWriteError);
  }
  EXPECT_EQ(ReadFileBytes("S1.txt"), previous);
  EXPECT_EQ(FilesIn(ws.dir.Path()), std::set<std::string>{"S1.txt"});
  smart.SaveLastValues();  // with the limit gone the same save succeeds
  EXPECT_EQ(ReadFileBytes("S1.txt"), full);
}
#endif

}  // namespace

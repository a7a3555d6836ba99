// ShellExecuteExA: which addresses are opened, how the opener is started, and the failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ShellApi.h"
#include "SysUtils.h"
#include "TestDrives.h"

namespace ovix::testing {
namespace {

// Exercises ShellExecuteExA at two levels. The fixture's tests install a launcher that only
// records the command, so they show what would be started without starting it. The tests outside
// the fixture let the real start run and steer it through PATH, which has to be changed before the
// call and is put back by a destructor. The outcome is read from the return value, hInstApp and
// GetLastError.
SHELLEXECUTEINFOA RecordFor(const char* file) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof(SHELLEXECUTEINFOA);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = file;
  info.nShow = SW_SHOW;
  return info;
}

class ShellApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetShellLauncher([this](const SHELLEXECUTEINFOA&, const std::vector<std::string>& command) {
      commands_.push_back(command);
      return true;
    });
  }
  // The launcher captures this fixture, so it must be gone before the fixture is destroyed.
  void TearDown() override { platform::SetShellLauncher({}); }
  std::vector<std::vector<std::string>> commands_;
};

TEST_F(ShellApiTest, WebAddressesGoToTheOpenerAsOneArgument) {
  for (const char* address : {"https://ovixsmart.example.org/", "http://example.org", "HTTPS://EXAMPLE.ORG/a?b=c&d=$(id)"}) {
    SCOPED_TRACE(address);
    // The launcher appends, and the comparison below expects exactly one command per address.
    commands_.clear();
    SHELLEXECUTEINFOA info = RecordFor(address);
    EXPECT_EQ(ShellExecuteExA(&info), TRUE);
    // By the Windows convention, hInstApp values up to 32 are error codes.
    EXPECT_GT(reinterpret_cast<std::intptr_t>(info.hInstApp), 32);
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_EQ(commands_, (std::vector<std::vector<std::string>>{{"xdg-open", address}}));
  }
}

TEST_F(ShellApiTest, AnythingButAWebAddressIsRefused) {
  // Covers option-like texts, other schemes, plain paths, a missing host, blanks and control
  // characters.
  const char* const kRefused[] = {
      "",  "-h", "--version https://example.org", "file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)",
      "https://", "http://a b", "https://example.org/\n-x", "https://example.org/\x7F", "ftp://example.org/",
  };
  for (const char* address : kRefused) {
    SCOPED_TRACE(address);
    SHELLEXECUTEINFOA info = RecordFor(address);
    EXPECT_EQ(ShellExecuteExA(&info), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(info.hInstApp), SE_ERR_ACCESSDENIED);
  }
  SHELLEXECUTEINFOA noFile = RecordFor(nullptr);
  EXPECT_EQ(ShellExecuteExA(&noFile), FALSE);
  // This address is accepted elsewhere, so the refusal comes from the verb alone.
  SHELLEXECUTEINFOA print = RecordFor("https://example.org/");
  print.lpVerb = "print";
  EXPECT_EQ(ShellExecuteExA(&print), FALSE);
  EXPECT_TRUE(commands_.empty());
}

TEST_F(ShellApiTest, ARecordOfAnotherSizeIsRejected) {
  SHELLEXECUTEINFOA info = RecordFor("https://example.org/");
  info.cbSize = 60;
  EXPECT_EQ(ShellExecuteExA(&info), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ShellExecuteExA(nullptr), FALSE);
  EXPECT_TRUE(commands_.empty());
}

// The real start: PATH leads to a stand-in opener that records its arguments.
class PathOverride {
 public:
  // The old value is copied, because setenv may invalidate the pointer that getenv returned.
  explicit PathOverride(const std::string& path) : previous_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", path.c_str(), 1);
  }
  ~PathOverride() { setenv("PATH", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

TEST(ShellApiStart, StartsTheOpenerWithoutAShell) {
  TempDir dir;
  const std::string record = dir.File("arguments");
  // The script writes the argument count and the arguments, each followed by a bar, to a temporary
  // file and then renames it, so the polling loop cannot read a half-written record.
  WriteFileBytes(dir.File("xdg-open"), "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + record + ".tmp'\nmv '" + record +
                                           ".tmp' '" + record + "'\n");
  chmod(dir.File("xdg-open").c_str(), 0700);
  PathOverride path(dir.Path() + ":/usr/bin:/bin");
  // A shell would expand this text and create the file "pwned"; ${IFS} supplies the blank that the
  // address itself may not contain.
  const char* address = "https://example.org/$(touch${IFS}pwned);`id`";
  SHELLEXECUTEINFOA info = RecordFor(address);
  ASSERT_EQ(ShellExecuteExA(&info), TRUE);

  std::string seen;
  // The opener runs as its own process, so its record is awaited for up to 100 x 50 ms, about 5
  // seconds.
  for (int i = 0; i < 100 && seen.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (FileExists(record)) seen = ReadFileBytes(record);
  }
  EXPECT_EQ(seen, std::string("1|") + address + "|");
  EXPECT_FALSE(FileExists("pwned"));
}

TEST(ShellApiStart, AMissingOpenerIsNoAssociation) {
  TempDir empty;
  PathOverride path(empty.Path());
  SHELLEXECUTEINFOA info = RecordFor("https://example.org/");
  EXPECT_EQ(ShellExecuteExA(&info), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(info.hInstApp), SE_ERR_NOASSOC);
}

}  // namespace
}  // namespace ovix::testing

// ShellExecuteExA on Windows: the same address rule as on Linux in front of shell32's own call,
// and what that call hands back when it fails.
#include <gtest/gtest.h>

#include "ShellApi.h"
#include "windows/Shell32Call.h"

namespace ovix::testing {
namespace {

SHELLEXECUTEINFOA RecordFor(const char* file) {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof(SHELLEXECUTEINFOA);
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpFile = file;
  info.nShow = SW_SHOW;
  return info;
}

// Stands in for shell32, so that no browser opens; it is called only for addresses that pass.
class ShellApiWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::SetShellLauncher([this](const SHELLEXECUTEINFOA&, const std::vector<std::string>& command) {
      commands_.push_back(command);
      return started_;
    });
  }
  void TearDown() override { platform::SetShellLauncher({}); }
  std::vector<std::vector<std::string>> commands_;
  bool started_ = true;
};

TEST_F(ShellApiWindowsTest, WebAddressesGoToTheShell) {
  for (const char* address : {"https://ovixsmart.example.org/", "HTTP://EXAMPLE.ORG/a?b=c&d=%PATH%"}) {
    SCOPED_TRACE(address);
    commands_.clear();
    SHELLEXECUTEINFOA info = RecordFor(address);
    EXPECT_EQ(ShellExecuteExA(&info), TRUE);
    EXPECT_GT(reinterpret_cast<std::intptr_t>(info.hInstApp), 32);
    EXPECT_EQ(info.hProcess, nullptr);
    EXPECT_EQ(commands_, (std::vector<std::vector<std::string>>{{"ShellExecuteExA", address}}));
  }
  started_ = false;
  SHELLEXECUTEINFOA info = RecordFor("https://example.org/");
  EXPECT_EQ(ShellExecuteExA(&info), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
}

TEST_F(ShellApiWindowsTest, AnythingButAWebAddressIsRefusedBeforeTheShell) {
  const char* const kRefused[] = {"", "C:\\Windows\\System32\\calc.exe", "file:///C:/Windows/win.ini", "cmd /c dir",
                                  "\\\\server\\share\\x.exe", "https://", "http://a b", "mailto:x@example.org"};
  for (const char* address : kRefused) {
    SCOPED_TRACE(address);
    SHELLEXECUTEINFOA info = RecordFor(address);
    EXPECT_EQ(ShellExecuteExA(&info), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(info.hInstApp), SE_ERR_ACCESSDENIED);
  }
  SHELLEXECUTEINFOA print = RecordFor("https://example.org/");
  print.lpVerb = "print";
  EXPECT_EQ(ShellExecuteExA(&print), FALSE);
  SHELLEXECUTEINFOA wrongSize = RecordFor("https://example.org/");
  wrongSize.cbSize = 60;
  EXPECT_EQ(ShellExecuteExA(&wrongSize), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(commands_.empty());
}

// The real shell32 call, on something that cannot open: its failure comes back as the shell
// reports it.
TEST(Shell32Call, AFailureComesBackWithTheShellsCodes) {
  const platform::Shell32Result result =
      platform::CallShellExecuteOpen(nullptr, "Z:\\nonexistent-ovixsmart-folder\\nothing.txt", SW_SHOW, 0);
  EXPECT_FALSE(result.Opened);
  EXPECT_NE(result.LastError, 0u);
  EXPECT_GE(result.InstApp, 0);
  EXPECT_LE(result.InstApp, 32);
}

}  // namespace
}  // namespace ovix::testing

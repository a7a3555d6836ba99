// The golden files the tool's output is compared with. Starting the tool is the platform's
// (ToolProcessPosix.cpp, windows/ToolProcess.cpp).
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>

#include "TestDrives.h"

namespace ovix::testing {

// Keeps golden comparisons independent of the machine from both ends: a run gets a fixed drive
// database unless it names one, and that database's path is masked in the output before the text
// is compared or stored.
std::vector<std::string> WithTestDriveDatabase(const std::vector<std::string>& arguments) {
  if (std::find(arguments.begin(), arguments.end(), "--drivedb") != arguments.end()) return arguments;
  std::vector<std::string> with = {"--drivedb", std::string(OVIX_TEST_FIXTURES) + "/drivedb/test-drivedb.h"};
  with.insert(with.end(), arguments.begin(), arguments.end());
  return with;
}

namespace {

// Replaces the path alone, in the text form and in the JSON form; $1 puts back the label with its
// spacing. "Database:  /a/b.h" becomes "Database:  <test drivedb>", and output with neither form
// comes back unchanged.
std::string WithoutDatabasePath(const std::string& output) {
  static const std::regex kTextLine("(Database: +)[^ \\n]+");
  static const std::regex kJsonMember("(\"drive_database\":\\s*\\{\\s*\"file\":\\s*)\"[^\"]*\"");
  const std::string text = std::regex_replace(output, kTextLine, "$1<test drivedb>");
  return std::regex_replace(text, kJsonMember, "$1\"<test drivedb>\"");
}

}  // namespace

std::string GoldenPath(const std::string& name) { return std::string(OVIX_CLI_GOLDEN) + "/" + name; }

void ExpectMatchesGolden(const std::string& output, const std::string& name) {
  const std::string actual = WithoutDatabasePath(output);
  const char* update = std::getenv("OVIX_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites; an empty value or "0" still compares.
  if (update != nullptr && std::string(update) == "1") {
    WriteFileBytes(GoldenPath(name), actual);
    ADD_FAILURE() << "golden file " << name << " rewritten; check it and run again without OVIX_UPDATE_GOLDEN";
    return;
  }
  EXPECT_EQ(ReadFileBytes(GoldenPath(name)), actual) << "output differs from golden file " << name;
}

}  // namespace ovix::testing

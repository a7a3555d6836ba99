// The golden files the tool's output is compared with. Starting the tool is the platform's
// (ToolProcessPosix.cpp, windows/ToolProcess.cpp).
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "TestDrives.h"

namespace ovix::testing {

std::string GoldenPath(const std::string& name) { return std::string(OVIX_CLI_GOLDEN) + "/" + name; }

void ExpectMatchesGolden(const std::string& actual, const std::string& name) {
  const char* update = std::getenv("OVIX_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    WriteFileBytes(GoldenPath(name), actual);
    ADD_FAILURE() << "golden file " << name << " rewritten; check it and run again without OVIX_UPDATE_GOLDEN";
    return;
  }
  EXPECT_EQ(ReadFileBytes(GoldenPath(name)), actual) << "output differs from golden file " << name;
}

}  // namespace ovix::testing

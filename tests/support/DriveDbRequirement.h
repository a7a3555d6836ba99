// Tests that compare against the installed smartmontools (its drivedb.h, smartctl) skip without it
// on a developer's machine; scripts/run-tests sets OVIX_REQUIRE_DRIVEDB=1, and then a missing one
// fails the test instead of passing it by.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace ovix::testing {

inline bool DriveDbRequired() {
  const char* value = std::getenv("OVIX_REQUIRE_DRIVEDB");
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace ovix::testing

// Skips the test (fails it when OVIX_REQUIRE_DRIVEDB=1) with `message`; returns from the caller.
#define OVIX_SKIP_WITHOUT_DRIVEDB(message)                                                      \
  do {                                                                                         \
    if (::ovix::testing::DriveDbRequired()) {                                                  \
      GTEST_FAIL() << message << " (OVIX_REQUIRE_DRIVEDB=1: required)";                        \
    } else {                                                                                   \
      GTEST_SKIP() << message;                                                                 \
    }                                                                                          \
  } while (false)

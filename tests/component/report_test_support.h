// Helpers shared by the report and summary tests: line lists as texts, byte-exact comparison
// that names the first differing line, and a component reading one simulated drive.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Classes.h"
#include "OvixSmartU.h"
#include "TestDrives.h"

namespace ovix::testing {

// Lines joined as the system writes them: CR LF after every line, the last one too.
inline std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::vector<std::string> LinesOf(const TStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.Get(i));
  return lines;
}

// Equal bytes, or a failure naming the first line that differs (lines split at LF).
inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  std::istringstream a(actual), e(expected);
  std::string aLine, eLine;
  for (int number = 1;; ++number) {
    const bool aMore = static_cast<bool>(std::getline(a, aLine));
    const bool eMore = static_cast<bool>(std::getline(e, eLine));
    if (!aMore && !eMore) break;
    if (aMore != eMore || aLine != eLine) {
      return ::testing::AssertionFailure()
             << "first difference at line " << number << "\n  actual:   "
             << ::testing::PrintToString(aMore ? aLine : std::string("<end>"))
             << "\n  expected: " << ::testing::PrintToString(eMore ? eLine : std::string("<end>"));
    }
  }
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size();
}

// A component on a simulated drive set of the given profiles (file names in drive order), read
// with AutoRead on so that the identification texts and all three sectors are filled.
class ComponentOnProfiles {
 public:
  explicit ComponentOnProfiles(const std::vector<std::string>& profiles) {
    for (std::size_t i = 0; i < profiles.size(); ++i) {
      drives_.Add(std::to_string(i) + ".json", profiles[i]);
    }
    drives_.Use();
    smart_ = std::make_unique<OvixSmart>(nullptr);
    smart_->SetAutoRead(true);
  }
  OvixSmart& Smart() { return *smart_; }

 private:
  SimulatedDriveSet drives_;
  std::unique_ptr<OvixSmart> smart_;
};

}  // namespace ovix::testing

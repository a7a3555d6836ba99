// AsString: thirty comma-separated lines of the attribute table, quoted where a field needs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes.h"
#include "OvixPlatform.h"
#include "OvixSmartU.h"
#include "report_test_support.h"

namespace {

using namespace ovix::testing;

TEST(SummaryText, NothingReadGivesThirtyEmptyLines) {
  OvixSmart smart(nullptr);
  std::string expected;
  for (int i = 0; i < 30; ++i) expected += "\r\n";
  EXPECT_EQ(smart.AsString(), expected);
}

TEST(SummaryText, OneLinePerSlotWithNamesQuotedAndNumbersBare) {
  ComponentOnProfiles drive({R"({
    "model": "M", "serial": "S",
    "attributes": [
      {"id": 3, "flags": 7, "value": 100, "worst": 100, "raw": 0, "threshold": 21},
      {"id": 231, "flags": 34, "value": 253, "worst": 253, "raw": 35, "threshold": 0},
      {"id": 0},
      {"id": 14, "flags": 0, "value": 1, "worst": 2, "raw": 3, "threshold": 4},
      {"id": 229, "flags": 0, "value": 10, "worst": 9, "raw": 8, "threshold": 7},
      {"id": 193, "flags": 0, "value": 200, "worst": 199, "raw": 281474976710655, "threshold": 0},
      {"id": 255, "flags": 0, "value": 0, "worst": 0, "raw": 0, "threshold": 0},
      {"id": 0},
      {"id": 13, "flags": 1, "value": 99, "worst": 98, "raw": 4294967296, "threshold": 97}
    ]})"});
  std::vector<std::string> lines = {
      "\"Spin Up Time\",100,100,21,0",
      "Temperature,253,253,0,35",
      "",
      "\"Vendor specific: 14\",1,2,4,3",
      "\"? (IBM DTTA)\",10,9,7,8",
      "\"Load/Unload Cycle Count\",200,199,0,4294967295",
      "\"Vendor specific: 255\",0,0,0,0",
      "",
      "\"Read Soft Error Rate\",99,98,97,0",
  };
  lines.resize(30);
  EXPECT_TRUE(SameBytes(drive.Smart().AsString(), CrLfText(lines)));
}

TEST(SummaryText, ReadsTheBuffersWithoutTouchingTheDrive) {
  ComponentOnProfiles drive({R"({"model": "M", "attributes": [{"id": 9, "value": 5, "worst": 5, "raw": 7}]})"});
  const std::string first = drive.Smart().AsString();
  EXPECT_EQ(first.substr(0, 23), "\"Power On Hours\",5,5,0,");
  ovix::platform::ClearRequestLog();
  EXPECT_EQ(drive.Smart().AsString(), first);
  EXPECT_TRUE(ovix::platform::RequestLog().empty());
}

// The summary leaves quoting to the string list's comma text; this is the rule it must follow.
TEST(SummaryText, CommaTextQuotesSpacesControlsQuotesAndCommasOnly) {
  const struct {
    std::string Field;
    std::string Expected;
  } kCases[] = {
      {"Temperature", "Temperature"},
      {"4294967295", "4294967295"},
      {"Load/Unload", "Load/Unload"},
      {"a b", "\"a b\""},
      {"a,b", "\"a,b\""},
      {"a\"b", "\"a\"\"b\""},
      {"a\tb", "\"a\tb\""},
      {std::string("a\x01") + "b", std::string("\"a\x01") + "b\""},
      {"a\x1f", "\"a\x1f\""},
      {"a\x7f", "a\x7f"},
      {"caf\xe9", "caf\xe9"},
  };
  for (const auto& c : kCases) {
    TStringList fields;
    fields.Add(c.Field);
    fields.Add("1");
    EXPECT_EQ(fields.GetCommaText(), c.Expected + ",1") << ::testing::PrintToString(c.Field);
  }
}

}  // namespace

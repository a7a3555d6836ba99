// The last-values file: what is written, byte for byte, and what odd or hostile contents read
// back as.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OvixSmartU.h"
#include "TestDrives.h"
#include "tracking_profiles.h"

namespace {

using ovix::testing::DriveProfile;
using ovix::testing::FixturePath;
using ovix::testing::ProfileAttribute;
using ovix::testing::ReadFileBytes;
using ovix::testing::Remembered;
using ovix::testing::RememberedFields;
using ovix::testing::TrackingWorkspace;
using ovix::testing::WriteFileBytes;

constexpr const char* kFile = "S1.txt";

// A component reading drive S1 with AutoRead on.
class FileFixture {
 public:
  explicit FileFixture(const std::vector<ProfileAttribute>& attributes = {{194, 100, 100, 35}}) {
    ws_.drives.Add("0.json", DriveProfile("S1", attributes));
    ws_.drives.Use();
    smart_ = std::make_unique<OvixSmart>(nullptr);
    smart_->SetAutoRead(true);
  }
  OvixSmart& Smart() { return *smart_; }
  std::string Load(const std::string& contents) {
    WriteFileBytes(kFile, contents);
    EXPECT_TRUE(smart_->LoadLastValues());
    return contents;
  }

 private:
  TrackingWorkspace ws_;
  std::unique_ptr<OvixSmart> smart_;
};

TEST(LastValuesFile, CreatedFromDriveMatchesGolden) {
  FileFixture fixture({{1, 200, 199, 0}, {9, 98, 97, 0xFFFFFFFFull}, {194, 100, 100, 35},
                       {5, 100, 100, 0x123480000000ull}});
  ASSERT_TRUE(fixture.Smart().LoadLastValues());
  EXPECT_EQ(ReadFileBytes(kFile), ReadFileBytes(FixturePath("tracking/created.txt")));
}

// Loading then saving must give back the file exactly, CR LF, gaps and large raw values included.
TEST(LastValuesFile, RoundTripsByteForByte) {
  const char* const kGoldens[] = {"tracking/created.txt", "tracking/gaps_and_large_raw.txt", "tracking/empty.txt"};
  for (const char* golden : kGoldens) {
    SCOPED_TRACE(golden);
    FileFixture fixture;
    const std::string bytes = fixture.Load(ReadFileBytes(FixturePath(golden)));
    fixture.Smart().SaveLastValues();
    EXPECT_EQ(ReadFileBytes(kFile), bytes);
  }
}

TEST(LastValuesFile, EmptyFileLoadsNoRecords) {
  FileFixture fixture;
  fixture.Load("");
  EXPECT_EQ(fixture.Smart().GetLastValues().GetCount(), 0);
}

// A raw value of 2^31 or more is written unsigned; it must read back as written so the next
// save does not replace it with 4294967295.
TEST(LastValuesFile, LargeRawValuesSurviveTwoSaves) {
  FileFixture fixture({{5, 100, 100, 2147483648ull}, {9, 100, 100, 4294967294ull}});
  ASSERT_TRUE(fixture.Smart().LoadLastValues());  // creates the file
  const std::string expected = "5,100,100,2147483648\r\n9,100,100,4294967294\r\n";
  EXPECT_EQ(ReadFileBytes(kFile), expected);
  ASSERT_TRUE(fixture.Smart().LoadLastValues());  // reads it back
  fixture.Smart().SaveLastValues();
  EXPECT_EQ(ReadFileBytes(kFile), expected);
}

struct ReadCase {
  const char* name;
  std::string contents;
  std::vector<RememberedFields> records;
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

const ReadCase kReadCases[] = {
    {"no final line break", "194,100,100,35", {{194, 100, 100, 35}}},
    {"lone blank line", "\r\n", {{0, 0, 0, 0}}},
    {"LF and CR line breaks", "1,2,3,4\n\n5,6,7,8\r9,9,9,9", {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {9, 9, 9, 9}}},
    {"quoted fields", "\"194\",\"100\",100,\"35\"\r\n", {{194, 100, 100, 35}}},
    {"blanks around fields", "  194 , 100 ,\t100,  35  \r\n", {{194, 100, 100, 35}}},
    {"blanks alone separate", "194 100 100 35\r\n", {{194, 100, 100, 35}}},
    {"trailing comma adds no field", "1,2,3,4,\r\n", {{1, 2, 3, 4}}},
    {"signs", "+194,-1,+3,-1\r\n", {{194, 255, 3, 4294967295u}}},
    {"low eight bits of large numbers", "300,256,-129,7\r\n", {{44, 0, 127, 7}}},
    {"beyond signed range", "99999999999,2147483648,1,4294967296\r\n", {{255, 255, 1, 4294967295u}}},
    {"raw at unsigned limits", "1,1,1,4294967295\r\n2,2,2,2147483648\r\n3,3,3,+3000000000\r\n",
     {{1, 1, 1, 4294967295u}, {2, 2, 2, 2147483648u}, {3, 3, 3, 3000000000u}}},
    {"negative raw keeps its 32 bits", "1,1,1,-2147483648\r\n2,2,2,-2147483649\r\n",
     {{1, 1, 1, 2147483648u}, {2, 2, 2, 4294967295u}}},
    {"words and empty fields", "abc,x,,1\r\n", {{255, 255, 255, 1}}},
    {"doubled quote inside a field", "\"1\"\"\",2,3,4\r\n", {{255, 2, 3, 4}}},
    {"three fields", "1,2,3\r\n", {{0, 0, 0, 0}}},
    {"five fields", "1,2,3,4,5\r\n", {{0, 0, 0, 0}}},
    {"quoted comma is one field", "\"1,2\",3,4\r\n", {{0, 0, 0, 0}}},
    {"zero byte ends the text", std::string("1,2,3,4\r\n\0" "5,6,7,8\r\n", 19), {{1, 2, 3, 4}}},
};

class LastValuesReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LastValuesReading, GivesOneRecordPerLine) {
  FileFixture fixture;
  fixture.Load(GetParam().contents);
  EXPECT_EQ(Remembered(fixture.Smart()), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(Tracking, LastValuesReading, ::testing::ValuesIn(kReadCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// A line that gives no four fields must not carry stale bytes into the record.
TEST(LastValuesFile, UnparsableLineGivesAllZeroRecord) {
  FileFixture fixture;
  fixture.Load("only,three,fields\r\n");
  ASSERT_EQ(fixture.Smart().GetLastValues().GetCount(), 1);
  const OvixSmartValue zero{};
  EXPECT_EQ(std::memcmp(fixture.Smart().GetLastValues().GetValue(0), &zero, sizeof zero), 0);
}

TEST(LastValuesFile, OddLinesAreNormalisedOnSave) {
  FileFixture fixture;
  fixture.Load(" \"1\" , +2 ,3, 4 \n\nbad line\r\n5,6,7,8\n\n\n");
  fixture.Smart().SaveLastValues();
  EXPECT_EQ(ReadFileBytes(kFile), "1,2,3,4\r\n\r\n\r\n5,6,7,8\r\n");
}

TEST(LastValuesFile, LoadingTwiceGivesSameRecords) {
  FileFixture fixture;
  fixture.Load("1,2,3,4\r\n\r\n5,6,7,8\r\n");
  const auto first = Remembered(fixture.Smart());
  ASSERT_TRUE(fixture.Smart().LoadLastValues());
  EXPECT_EQ(Remembered(fixture.Smart()), first);
  EXPECT_EQ(first.size(), 3u);
}

}  // namespace

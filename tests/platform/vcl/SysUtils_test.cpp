// Number conversion, hexadecimal and decimal texts, name comparison and the file-existence test.
#include "SysUtils.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>

#include "TestDrives.h"

namespace {

// The default -99 is the result of no accepted case, so it marks a refusal without doubt. Leading
// zeros do not count towards the range: 24 characters still give 42. The range ends exactly at the
// limits of a 32-bit int, and one step beyond either end gives the default instead of a wrapped
// value.
TEST(SysUtilsTest, StrToIntDefAcceptsOnlySignedDecimal) {
  struct Case {
    const char* text;
    int expected;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int before
  // the minus is applied.
  const Case kCases[] = {
      {"0", 0},
      {"194", 194},
      {"+5", 5},
      {"-1", -1},
      {"-0", 0},
      {"007", 7},
      {"000000000000000000000042", 42},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", -99},
      {"-2147483649", -99},
      {"4294967295", -99},
      {"99999999999999999999999", -99},
      {"", -99},
      {"+", -99},
      {"-", -99},
      {"+-1", -99},
      {" 1", -99},
      {"1 ", -99},
      {"1\t", -99},
      {"0x10", -99},
      {"$10", -99},
      {"1e3", -99},
      {"1.0", -99},
      {"12a", -99},
      {"\xd9\xa3", -99},  // a non-ASCII digit is no digit
  };
  for (const Case& c : kCases) EXPECT_EQ(StrToIntDef(c.text, -99), c.expected) << "text: '" << c.text << "'";
  // The literal is split because "\012" would be read as a single octal escape. With length 3 the
  // text is "1", a zero byte and "2"; it must be refused as a whole and not read as 1 up to the
  // zero byte.
  EXPECT_EQ(StrToIntDef(std::string("1\0"
                                    "2",
                                    3),
                        -99),
            -99);
}

TEST(SysUtilsTest, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
  // This value needs more than 32 signed bits; cut down to an int it would come out as "-1".
  EXPECT_EQ(IntToStr(4294967295LL), "4294967295");
  struct Case {
    unsigned long long value;
    int digits;
    const char* text;
  };
  // The digit count is a minimum width: 3 in four digits is padded to "0003", while 0xBEEF in two
  // digits keeps all four. A width of zero or less still gives one digit.
  const Case kCases[] = {
      {0, 2, "00"},        {130, 2, "82"}, {0xAB, 1, "AB"}, {3, 4, "0003"},
      {0xBEEF, 2, "BEEF"}, {0, 0, "0"},    {5, -3, "5"},    {0xFFFFFFFFFFFFFFFFULL, 4, "FFFFFFFFFFFFFFFF"},
  };
  for (const Case& c : kCases) EXPECT_EQ(IntToHex(c.value, c.digits), c.text);
}

TEST(SysUtilsTest, SameTextFoldsAsciiLettersOnly) {
  EXPECT_TRUE(SameText("OvixSmart1", "OVIXSMART1"));
  EXPECT_TRUE(SameText("", ""));
  EXPECT_FALSE(SameText("abc", "abcd"));
  // These bytes are a small and capital letter pair in Latin-1, so folding by a locale's character
  // table could wrongly make them equal.
  EXPECT_FALSE(SameText("\xe4", "\xc4"));  // no folding outside ASCII
  // "[" is 0x5B and "{" is 0x7B, the same distance of 0x20 as between "A" and "a". Folding by that
  // bit alone would make them equal.
  EXPECT_FALSE(SameText("[", "{"));
}

TEST(SysUtilsTest, FileExistsForAnythingButAFolder) {
  namespace fs = std::filesystem;
  ovix::testing::TempDir scratch;
  const std::string& dir = scratch.Path();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is tested.
  std::ofstream(dir + "/file.txt") << "x";
  std::ofstream(dir + "/empty.txt");

  EXPECT_TRUE(FileExists(dir + "/file.txt"));
  // A file of zero length still exists.
  EXPECT_TRUE(FileExists(dir + "/empty.txt"));
  EXPECT_FALSE(FileExists(dir));
#ifndef _WIN32  // pipes, links and devices as POSIX systems have them
  // The test for existence must not open the name, since opening a pipe that has no writer would
  // block.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  fs::create_symlink(dir + "/file.txt", dir + "/link");
  fs::create_symlink(dir + "/missing", dir + "/dangling");
  // Links are judged by what they lead to: the one to a file exists, the one to a folder counts as
  // a folder, and the dangling one does not exist.
  fs::create_symlink(dir, dir + "/folderlink");
  EXPECT_TRUE(FileExists(dir + "/pipe"));
  EXPECT_TRUE(FileExists(dir + "/link"));
  EXPECT_TRUE(FileExists("/dev/null"));
  EXPECT_FALSE(FileExists(dir + "/folderlink"));
  EXPECT_FALSE(FileExists(dir + "/dangling"));
#endif
  EXPECT_FALSE(FileExists(dir + "/missing"));
  // A plain file stands where a folder is needed, so the lookup fails; that counts as absent and
  // not as an error.
  EXPECT_FALSE(FileExists(dir + "/file.txt/below"));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace

// Drive discovery: which drive numbers end up in the list, the identification texts, and the
// owning drive list.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OvixSmartU.h"
#include "TestDrives.h"
#include "smart_test_support.h"

namespace ovix::testing {
namespace {

// Words of an ATA string: the first character of each pair in the high byte.
std::vector<std::uint16_t> AtaWords(const std::string& text) {
  // The text needs an even length, since the division would drop a single last character.
  std::vector<std::uint16_t> words(text.size() / 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The casts to unsigned char keep characters above 0x7F from being sign-extended into the
    // other byte. For example, "WD" becomes 0x57 in the high byte and 0x44 in the low one, 0x5744.
    words[i] = static_cast<std::uint16_t>((static_cast<unsigned char>(text[2 * i]) << 8) |
                                          static_cast<unsigned char>(text[2 * i + 1]));
  }
  return words;
}

// An IDENTIFY sector with the three texts at their places, padded with spaces.
std::string IdentifySector(const std::string& serial20, const std::string& firmware8, const std::string& model40) {
  std::array<std::uint16_t, 256> sector{};
  // Positions count 16-bit words: the serial takes words 10 to 19, the firmware 23 to 26 and the
  // model 27 to 46. The texts are copied without a length check, so callers must pass exactly 20,
  // 8 and 40 characters. A longer firmware would run into the model.
  const struct {
    int FirstWord;
    std::string Text;
  } kFields[] = {{10, serial20}, {23, firmware8}, {27, model40}};
  for (const auto& field : kFields) {
    const std::vector<std::uint16_t> words = AtaWords(field.Text);
    std::memcpy(&sector[field.FirstWord], words.data(), words.size() * 2);
  }
  return HexSector(sector.data());
}

std::string IdentifyProfile(const std::string& serial20, const std::string& firmware8, const std::string& model40) {
  return "{\"identify_sector\": \"" + IdentifySector(serial20, firmware8, model40) + "\"}";
}

TEST(GetIdentifyStr, TrimsSpacesOnlyAndStopsAtAZeroByte) {
  struct Case {
    std::string Characters;  // in reading order, an even number
    std::string Expected;
  };
  // The strings with zero bytes need an explicit length, because the literal would otherwise end
  // at the first zero. Spaces before the zero are trimmed too, so "AB " gives "AB", and tabs and
  // control characters stay.
  const Case kCases[] = {
      {"  Inner  Space  ", "Inner  Space"},
      {"        ", ""},
      {"NoPadding!", "NoPadding!"},
      {std::string("AB\0\0CD  ", 8), "AB"},
      {std::string("AB \0CD  ", 8), "AB"},
      {std::string(" \0AB", 4), ""},
      {"\tTab \x01", "\tTab \x01"},
      {"", ""},
      {std::string(40, 'M'), std::string(40, 'M')},
  };
  OvixSmart smart(nullptr);
  for (const Case& c : kCases) {
    const std::vector<std::uint16_t> words = AtaWords(c.Characters);
    // The buffer needs two characters for each word plus one for the terminator. The filling of #
    // makes a terminator in the wrong place show up in the comparison.
    std::vector<char> destination(2 * words.size() + 1, '#');
    smart.GetIdentifyStr(destination.data(), words.data(), static_cast<int>(words.size()));
    EXPECT_EQ(std::string(destination.data()), c.Expected) << "from [" << c.Characters << "]";
  }
}

TEST(GetIdentifyStr, TakesTheHighByteOfEachWordFirst) {
  // Sector bytes T S 8 3 are the words 0x5354 and 0x3338.
  const std::uint16_t words[] = {0x5354, 0x3338};
  char destination[5];
  OvixSmart smart(nullptr);
  smart.GetIdentifyStr(destination, words, 2);
  // 0x53 is S and 0x54 is T, so reading the high byte first gives ST, and 0x3338 gives 38 in the
  // same way.
  EXPECT_STREQ(destination, "ST38");
}

class Discovery : public ::testing::Test {
 protected:
  PlatformDefaults defaults_;
  SimulatedDriveSet drives_;
};

// The search does not skip a number: a drive behind one that fails is not found, even if it would
// answer.
TEST_F(Discovery, StopsAtTheFirstNumberThatDoesNotOpenOrIdentify) {
  struct Case {
    const char* Name;
    std::vector<std::string> Fails;  // per drive file, the "fail" list
    platform::OsFamily Family;
    int Found;
    int Identifies;
  };
  // Identifies can exceed Found by one, for the request that ended the search. On NT a missing
  // number already fails to open, so three drives cost three requests. On 9x the shared driver
  // opens for any number, so number 3 is asked as well and makes four.
  const Case kCases[] = {
      {"all answer", {"", "", ""}, platform::OsFamily::NT, 3, 3},
      {"drive 2 does not open", {"", "", "\"open\"", ""}, platform::OsFamily::NT, 2, 2},
      {"drive 0 does not identify", {"\"identify\"", ""}, platform::OsFamily::NT, 0, 1},
      {"drive 1 does not identify", {"", "\"identify\"", ""}, platform::OsFamily::NT, 1, 2},
      {"9x: all answer", {"", "", ""}, platform::OsFamily::Win9x, 3, 4},
      {"9x: drive 1 does not identify", {"", "\"identify\"", ""}, platform::OsFamily::Win9x, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    SimulatedDriveSet drives;
    for (std::size_t n = 0; n < c.Fails.size(); ++n) {
      drives.Add(std::to_string(n) + ".json",
                 DriveProfile("MODEL" + std::to_string(n), "SER" + std::to_string(n), {},
                              ", \"fail\": [" + c.Fails[n] + "]"));
    }
    drives.Use();
    platform::SetOsFamily(c.Family);
    OvixSmart smart(nullptr);
    // This has to stop the test on a mismatch, because the loop dereferences the info of each
    // expected drive.
    ASSERT_EQ(smart.GetDriveCount(), c.Found);
    for (int i = 0; i < c.Found; ++i) {
      EXPECT_EQ(smart.GetDriveInfo(i)->Number, i);
      EXPECT_EQ(smart.GetDriveInfo(i)->Model, "MODEL" + std::to_string(i));
    }
    EXPECT_EQ(CountRequests("IDENTIFY"), c.Identifies);
    EXPECT_EQ(static_cast<int>(platform::RequestLog().size()), c.Identifies);  // IDENTIFY only
    for (const auto& request : platform::RequestLog()) {
      EXPECT_EQ(request.Path, c.Family == platform::OsFamily::Win9x
                                  ? "\\\\.\\SMARTVSD"
                                  : "\\\\.\\PhysicalDrive" + std::to_string(request.DriveNumber));
    }
    EXPECT_EQ(platform::OpenDeviceCount(), 0);
    EXPECT_EQ(platform::AllocatedBlockCount(), 0);
  }
}

TEST_F(Discovery, EndsAfterDriveNumber255OnBothFamilies) {
  // On the 9x family drive 256 reaches drive 0 again, which would make discovery endless.
  for (int n = 0; n < 257; ++n) {
    // The three-digit names sort in numeric order; without the zeros, 10.json would sort before
    // 2.json. With 257 drives present, number 256 exists, so the search cannot end merely for want
    // of drives.
    char name[16];
    std::snprintf(name, sizeof(name), "%03d.json", n);
    drives_.Add(name, "{\"model\": \"M" + std::to_string(n) + "\"}");
  }
  drives_.Use();
  for (platform::OsFamily family : {platform::OsFamily::NT, platform::OsFamily::Win9x}) {
    platform::SetOsFamily(family);
    platform::ClearRequestLog();
    OvixSmart smart(nullptr);
    EXPECT_EQ(smart.GetDriveCount(), 256);
    EXPECT_EQ(smart.GetDriveInfo(255)->Model, "M255");
    // Exactly 256 requests mean that number 256 is not even asked.
    EXPECT_EQ(CountRequests("IDENTIFY"), 256);
  }
}

TEST_F(Discovery, DecodesTheIdentificationTexts) {
  struct Case {
    const char* Name;
    std::string Serial20, Firmware8, Model40;
    std::string Serial, Firmware, Model;
    bool NoModel;
  };
  // NoModel follows from the decoded model alone: an empty serial leaves it false, while a model
  // of spaces sets it. In the last row the X behind the zero byte is not part of the model.
  const Case kCases[] = {
      {"padded on both sides", "   WD-WCAPW123456   ", " 12.01C ", "   WDC WD5000AAKS  00TMA0                ",
       "WD-WCAPW123456", "12.01C", "WDC WD5000AAKS  00TMA0", false},
      {"serial of spaces only", std::string(20, ' '), "FW      ", "MODEL" + std::string(35, ' '), "", "FW", "MODEL",
       false},
      {"model of spaces only", "S1" + std::string(18, ' '), "FW      ", std::string(40, ' '), "S1", "FW", "", true},
      {"every field full", std::string(20, 's'), std::string(8, 'f'), std::string(40, 'm'), std::string(20, 's'),
       std::string(8, 'f'), std::string(40, 'm'), false},
      {"zero bytes instead of spaces", std::string("SER\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20),
       std::string("F\0\0\0\0\0\0\0", 8), std::string("M\0 X", 4) + std::string(36, ' '), "SER", "F", "M", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Name);
    SimulatedDriveSet drives;
    drives.Add("0.json", IdentifyProfile(c.Serial20, c.Firmware8, c.Model40));
    drives.Use();
    OvixSmart smart(nullptr);
    ASSERT_EQ(smart.GetDriveCount(), 1);
    const OvixDriveInfo* info = smart.GetDriveInfo(0);
    EXPECT_EQ(info->Serial, c.Serial);
    EXPECT_EQ(info->Firmware, c.Firmware);
    EXPECT_EQ(info->Model, c.Model);
    EXPECT_EQ(info->NoModel, c.NoModel);
  }
}

// A drive without a model does not end the search and keeps its place as number 0. The constructor
// passes over it and makes the first drive with a model current.
TEST_F(Discovery, ADriveWithoutModelIsListedButNotChosen) {
  drives_.Add("0.json", IdentifyProfile(std::string(20, ' '), std::string(8, ' '), std::string(40, ' ')));
  drives_.Add("1.json", DriveProfile("SECOND", "S2"));
  drives_.Use();
  OvixSmart smart(nullptr);
  EXPECT_EQ(smart.GetDriveCount(), 2);
  EXPECT_TRUE(smart.GetDriveInfo(0)->NoModel);
  EXPECT_EQ(smart.GetCurrentDrive(), 1);
}

// AddDrive returns the index of the new record and takes over its ownership, so the test deletes
// none of them.
TEST(DriveInfoList, AppendsInOrderAndOwnsItsRecords) {
  OvixDriveInfoList list;
  for (int n = 0; n < 3; ++n) {
    auto* info = new OvixDriveInfo;
    info->Number = n;
    info->Model = std::string(100, static_cast<char>('a' + n));  // texts that live on the heap
    EXPECT_EQ(list.AddDrive(info), n);
  }
  EXPECT_EQ(list.GetDrive(2)->Number, 2);
  list.ClearDrives();
  EXPECT_EQ(list.GetCount(), 0);
  // Added after ClearDrives, so that the list still holds a record when it is destroyed. It also
  // shows that a cleared list can be used again.
  list.AddDrive(new OvixDriveInfo);
  // The destructor releases what is left; LeakSanitizer reports it otherwise.
}

TEST(SmartValueList, ClearValuesReleasesEveryRecord) {
  OvixSmartValueList list;
  for (int n = 0; n < 3; ++n) {
    auto* value = new OvixSmartValue{};
    value->Id = static_cast<std::uint8_t>(n + 1);
    list.Add(value);
  }
  // Indexes start at 0 and the Ids at 1, so index 1 holds Id 2.
  EXPECT_EQ(list.GetValue(1)->Id, 2);
  list.ClearValues();
  EXPECT_EQ(list.GetCount(), 0);
  // This record is left for the list's destructor, which has to release it without a call to
  // ClearValues.
  list.Add(new OvixSmartValue{});
}

}  // namespace
}  // namespace ovix::testing

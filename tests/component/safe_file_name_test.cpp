// Serial numbers made into file name components: ordinary serials keep their names byte for byte,
// every other serial gets a reversible encoding, and no two serials share a name under either
// system's rules.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SafeFileName.h"

namespace {

struct Case {
  std::string Serial;
  std::string Posix;
  std::string Windows;
};

const Case kCases[] = {
    // Ordinary serials, as drives report them: unchanged everywhere.
    {"WD-WCAPW1234567", "WD-WCAPW1234567", "WD-WCAPW1234567"},
    {"S0VKJ1RP402157", "S0VKJ1RP402157", "S0VKJ1RP402157"},
    {"5TM2HQ8W", "5TM2HQ8W", "5TM2HQ8W"},
    {"Z1D.4_X 9", "Z1D.4_X 9", "Z1D.4_X 9"},
    {"X_1", "X_1", "X_1"},
    {"__", "__", "__"},
    {"CONSOLE", "CONSOLE", "CONSOLE"},
    {"COM10", "COM10", "COM10"},
    {"", "", ""},
    // Path separators and the names of folders.
    {"X/1", "X%2F1", "X%2F1"},
    {"..", "%2E%2E", "%2E%2E"},
    {".", "%2E", "%2E"},
    {"../x", "%2E%2E%2Fx", "%2E%2E%2Fx"},
    {"a\\b", "a%5Cb", "a%5Cb"},
    // The escape itself, so that no ordinary name looks encoded.
    {"A%2F", "A%252F", "A%252F"},
    // Control bytes, DEL, C1 bytes (CSI 0x9B) and the bytes of bidi overrides (U+202E, U+2066).
    {"\x7F\x7F", "%7F%7F", "%7F%7F"},
    {"A\tB\n", "A%09B%0A", "A%09B%0A"},
    {"S\xE2\x80\xAEX\xE2\x81\xA6", "S%E2%80%AEX%E2%81%A6", "S%E2%80%AEX%E2%81%A6"},
    {"\x9B" "31m", "%9B31m", "%9B31m"},
    {"Caf\xE9", "Caf%E9", "Caf%E9"},
    // What only Windows refuses or reads otherwise.
    {"A:B*", "A:B*", "A%3AB%2A"},
    {"A<B>C\"D|E?F", "A<B>C\"D|E?F", "A%3CB%3EC%22D%7CE%3FF"},
    {"S1.", "S1.", "S1%2E"},
    {"CON", "CON", "%43ON"},
    {"nul", "nul", "%6Eul"},
    {"Aux.txt", "Aux.txt", "Aux%2Etxt"},
    {"COM1", "COM1", "%43OM1"},
    {"COM\xB9", "COM%B9", "COM%B9"},
};

TEST(SafeFileName, OrdinarySerialsStayAndOthersAreEncoded) {
  for (const Case& c : kCases) {
    EXPECT_EQ(SafeFileNameComponent(c.Serial, FileNameRules::Posix), c.Posix) << c.Serial;
    EXPECT_EQ(SafeFileNameComponent(c.Serial, FileNameRules::Windows), c.Windows) << c.Serial;
  }
}

TEST(SafeFileName, EveryNameReadsBackAsItsSerial) {
  for (const Case& c : kCases) {
    for (const FileNameRules rules : {FileNameRules::Posix, FileNameRules::Windows}) {
      const std::string name = SafeFileNameComponent(c.Serial, rules);
      if (name == c.Serial) continue;  // ordinary: the name is the serial
      EXPECT_EQ(TextOfSafeFileNameComponent(name), c.Serial) << name;
    }
  }
  EXPECT_EQ(TextOfSafeFileNameComponent("A%2"), std::nullopt);
  EXPECT_EQ(TextOfSafeFileNameComponent("A%2f"), std::nullopt);
}

// Groups of serials that all had one name before (the first serial's file was read for the others).
const std::vector<std::vector<std::string>> kFormerCollisions = {
    {"X/1", "X_1", "X\\1", "X\x01" "1", "X\x7F" "1"},
    {"..", "__", "\x7F\x7F", "/_", "\n\r"},
    {".", "_"},
    {"S/N 1", "S_N 1", "S\tN 1"},
    {"A:B", "A_B", "A*B", "A?B", "A|B"},    // on Windows
    {"CON", "_CON"},                        // on Windows
    {"S1.", "S1_", "S1 ."},                 // on Windows
    {"X\x9B", "X%9B", "X\xC2\x9B"},         // the escape against the encoding
};

TEST(SafeFileName, SerialsThatSharedANameGetOneEach) {
  for (const FileNameRules rules : {FileNameRules::Posix, FileNameRules::Windows}) {
    std::map<std::string, std::string> serialByName;
    for (const std::vector<std::string>& group : kFormerCollisions) {
      for (const std::string& serial : group) {
        const auto [entry, added] = serialByName.emplace(SafeFileNameComponent(serial, rules), serial);
        EXPECT_TRUE(added || entry->second == serial)
            << "'" << serial << "' and '" << entry->second << "' share the name " << entry->first;
      }
    }
  }
}

// Whatever the serial, the name is printable ASCII without a separator, never a folder's name, and
// under the Windows rules never a device, a refused character or a trailing dot or space.
TEST(SafeFileName, NoSerialGivesANameEitherSystemReadsOtherwise) {
  std::vector<std::string> serials;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string b(1, static_cast<char>(byte));
    serials.insert(serials.end(), {b, "A" + b, b + b, "CON" + b, b + ".", "LPT" + b});
  }
  for (const std::string& serial : serials) {
    for (const FileNameRules rules : {FileNameRules::Posix, FileNameRules::Windows}) {
      const std::string name = SafeFileNameComponent(serial, rules);
      EXPECT_NE(name, ".");
      EXPECT_NE(name, "..");
      for (const char c : name) {
        EXPECT_TRUE(c >= 0x20 && c <= 0x7E && c != '/' && c != '\\') << serial;
      }
      if (rules == FileNameRules::Windows) {
        if (name.find('%') == std::string::npos) {
          EXPECT_TRUE(IsOrdinaryFileNameText(name, rules)) << name;
        }
        EXPECT_EQ(name.find_first_of("<>:\"|?*"), std::string::npos) << name;
        EXPECT_TRUE(name.empty() || (name.back() != '.' && name.back() != ' ')) << name;
      }
    }
  }
}

TEST(SafeFileName, ThisBuildUsesItsSystemsRules) {
#ifdef _WIN32
  EXPECT_EQ(SafeFileNameComponent("CON"), "%43ON");
  EXPECT_EQ(SafeFileNameComponent("A:B*"), "A%3AB%2A");
#else
  EXPECT_EQ(SafeFileNameComponent("CON"), "CON");
  EXPECT_EQ(SafeFileNameComponent("A:B*"), "A:B*");
#endif
  EXPECT_EQ(SafeFileNameComponent("X/1"), "X%2F1");
}

}  // namespace

// Serial numbers made safe as a file name component: the Windows rules, which leave ordinary
// serials byte for byte as they are, and which builds apply them.
#include <gtest/gtest.h>

#include "SafeFileName.h"

namespace {

struct Case {
  const char* Serial;
  const char* Safe;
};

const Case kWindowsCases[] = {
    // Ordinary serials, as drives report them.
    {"WD-WCAPW1234567", "WD-WCAPW1234567"},
    {"S0VKJ1RP402157", "S0VKJ1RP402157"},
    {"BV-WXK1A84H3627", "BV-WXK1A84H3627"},
    {"5TM2HQ8W", "5TM2HQ8W"},
    {"QM00001", "QM00001"},
    {"Z1D.4_X 9", "Z1D.4_X 9"},
    {"", ""},
    // Characters Windows refuses in a name.
    {"A<B>C:D\"E|F?G*H", "A_B_C_D_E_F_G_H"},
    {"..\\x/..", ".._x___"},
    // Trailing dots and spaces, which Windows drops.
    {"S1.", "S1_"},
    {"S1 . ", "S1___"},
    {"...", "___"},
    // Device names, in any case, also with spaces or an extension after them.
    {"CON", "_CON"},
    {"nul", "_nul"},
    {"Aux.txt", "_Aux.txt"},
    {"PRN  .x", "_PRN  .x"},
    {"COM1", "_COM1"},
    {"lpt9", "_lpt9"},
    {"COM0", "_COM0"},
    {"COM\xB9", "_COM\xB9"},
    // Near misses stay.
    {"CONSOLE", "CONSOLE"},
    {"COM10", "COM10"},
    {"LPT", "LPT"},
    {"XNUL", "XNUL"},
};

TEST(SafeFileName, WindowsRulesChangeOnlyWhatWindowsRefuses) {
  for (const Case& c : kWindowsCases) EXPECT_EQ(WindowsSafeFileNameComponent(c.Serial), c.Safe) << c.Serial;
}

// The rules of every build first; a Windows build then applies its own on top.
TEST(SafeFileName, ThisBuildAppliesTheWindowsRulesOnlyOnWindows) {
  EXPECT_EQ(SafeFileNameComponent("../x"), ".._x");
  EXPECT_EQ(SafeFileNameComponent(".."), "__");
  EXPECT_EQ(SafeFileNameComponent("WD-WCAPW1234567"), "WD-WCAPW1234567");
#ifdef _WIN32
  EXPECT_EQ(SafeFileNameComponent("CON"), "_CON");
  EXPECT_EQ(SafeFileNameComponent("A:B*"), "A_B_");
  EXPECT_EQ(SafeFileNameComponent("S1. "), "S1__");
#else
  EXPECT_EQ(SafeFileNameComponent("CON"), "CON");
  EXPECT_EQ(SafeFileNameComponent("A:B*"), "A:B*");
  EXPECT_EQ(SafeFileNameComponent("S1. "), "S1. ");
#endif
}

}  // namespace

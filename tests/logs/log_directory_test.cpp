// The log directory: page counts by address on either route, and the bounds that refuse a directory
// that lies.
#include <gtest/gtest.h>

#include "LogDirectory.h"
#include "LogPages.h"

namespace ovix::logs {
namespace {

using test::LogPages;

TEST(LogDirectory, GeneralPurposeCountsSixteenBitsAndSmartTheLowByte) {
  // The count for an address is the 16-bit word at twice that address, so 0x03 has bytes 6-7 and
  // 0x11 bytes 34-35. The word at 0 is the version.
  const auto page = LogPages().Set(0, 1, 2).Set(2 * 0x03, 0x0102, 2).Set(2 * 0x11, 1, 2).Bytes();
  const Decoded<LogDirectory> gp = DecodeLogDirectory(page, true);
  ASSERT_TRUE(gp.Ok()) << gp.Refusal;
  EXPECT_EQ(gp.Value->Version, 1);
  EXPECT_EQ(gp.Value->PagesOf(0x03), 0x0102);
  EXPECT_EQ(gp.Value->PagesOf(0x11), 1);
  // An address whose word is zero has no pages; that is no error.
  EXPECT_EQ(gp.Value->PagesOf(0x04), 0);
  EXPECT_EQ(gp.Value->PagesOf(0x00), 1);
  const Decoded<LogDirectory> smart = DecodeLogDirectory(page, false);
  ASSERT_TRUE(smart.Ok());
  // The same bytes read by the SMART route lose the high byte: 0x0102 becomes 0x02.
  EXPECT_EQ(smart.Value->PagesOf(0x03), 0x02);
}

TEST(LogDirectory, AShortPageIsRefused) {
  const std::vector<std::uint8_t> half(256, 0);
  const Decoded<LogDirectory> decoded = DecodeLogDirectory(half, true);
  EXPECT_FALSE(decoded.Ok());
  EXPECT_NE(decoded.Refusal.find("shorter than a page"), std::string::npos);
}

TEST(LogDirectory, PageCountsPastWhatALogHoldsAreRefusedWithTheReason) {
  struct Case {
    std::uint8_t address;
    std::uint32_t listed;
    bool refused;
  };
  // The limit depends on the address: 0x11 may list 1 page but not 2, and 0xA5 255 but not 256,
  // while 0x03 passes with 64 and is refused at 16383.
  const Case cases[] = {
      {0x07, 1, false},    {0x07, 255, false}, {0x07, 65535, true}, {0x11, 1, false},
      {0x11, 2, true},     {0x04, 8, false},   {0x03, 64, false},   {0x03, 16383, true},
      {0xA5, 255, false},  {0xA5, 256, true},
  };
  for (const Case& c : cases) {
    // An empty optional means the count is accepted; otherwise the text has to give both the count
    // and the address.
    const std::optional<std::string> why = ListedPagesRefusal(c.address, c.listed);
    EXPECT_EQ(why.has_value(), c.refused) << LogAddressText(c.address) << " " << c.listed;
    if (why) {
      EXPECT_NE(why->find(std::to_string(c.listed) + " pages for log " + LogAddressText(c.address)), std::string::npos)
          << *why;
    }
  }
}

TEST(LogDirectory, NamesKnownVendorAndReservedAddresses) {
  EXPECT_EQ(LogName(0x03), "Ext. Comprehensive SMART error log");
  EXPECT_EQ(LogName(0x85), "Host vendor specific log");
  EXPECT_EQ(LogName(0xA6), "Device vendor specific log");
  EXPECT_EQ(LogName(0x05), "Reserved");
}

}  // namespace
}  // namespace ovix::logs

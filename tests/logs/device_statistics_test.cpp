// Device statistics: page 00h's list, values with their flags and names, signed temperatures, and
// pages that name another page.
#include <gtest/gtest.h>

#include "DeviceStatistics.h"
#include "LogPages.h"

namespace ovix::logs {
namespace {

using test::LogPages;

// A statistic takes 8 bytes and its flags are the last of them, so the one at 0x08 has its flags
// at 0x0F. Bit 7 says supported and bit 6 valid; 0x80 alone is a statistic that is listed but has
// no usable value.
constexpr std::uint64_t kSupportedValid = 0xC0;

// Bytes 0-1 hold the revision, 1, and byte 2 the page's own number, which DecodeStatisticsPage
// compares with the page asked for. The move takes the page out of the temporary before that dies
// at the end of the statement.
LogPages PageNumbered(std::uint8_t number) { return std::move(LogPages().Set(0, 1, 2).Set(2, number)); }

TEST(DeviceStatistics, ThePageListLeavesOutPageZero) {
  // Byte 8 counts the entries and the numbers follow from byte 9: four entries, 0, 1, 3 and 7, so
  // the count includes the 0 that the decoder drops.
  const auto page = LogPages().Set(2, 0).Set(8, 4).Set(9, 0).Set(10, 1).Set(11, 3).Set(12, 7).Bytes();
  const Decoded<std::vector<std::uint8_t>> list = DecodeStatisticsPageList(page);
  ASSERT_TRUE(list.Ok()) << list.Refusal;
  EXPECT_EQ(*list.Value, (std::vector<std::uint8_t>{1, 3, 7}));
}

TEST(DeviceStatistics, ValuesCarryTheirFlagsAndNames) {
  LogPages page = PageNumbered(1);
  page.Set(0x08, 1234, 4).Set(0x0F, kSupportedValid);                  // power-on resets
  // The value written puts 0xFF into a fifth byte, 0x14. Reading more than four bytes would give
  // at least 0xFFFFFFFFFF instead of the 0xFFFFFFFF expected below.
  page.Set(0x10, 0x00FF'FFFF'FFFF, 6).Set(0x17, kSupportedValid);      // hours: only 4 bytes are its value
  page.Set(0x18, 0x0000'0102'0304'0506, 6).Set(0x1F, kSupportedValid | 0x20);  // sectors written, normalised
  page.Set(0x40, 7, 4).Set(0x47, 0x80);                                // pending errors: supported, not valid
  // 0x20 (write commands) stays unsupported and is left out.
  const Decoded<StatisticsPage> decoded = DecodeStatisticsPage(1, page.Bytes());
  ASSERT_TRUE(decoded.Ok()) << decoded.Refusal;
  EXPECT_EQ(decoded.Value->Name, "General Statistics");
  EXPECT_EQ(decoded.Value->Revision, 1);
  // The statistics come in the order of their offsets, 0x08, 0x10, 0x18 and 0x40, and the indexes
  // used below rely on that.
  ASSERT_EQ(decoded.Value->Statistics.size(), 4u);
  const DeviceStatistic& resets = decoded.Value->Statistics[0];
  EXPECT_EQ(resets.Name, "Lifetime Power-On Resets");
  EXPECT_EQ(resets.Value, 1234);
  EXPECT_TRUE(resets.Valid());
  EXPECT_FALSE(resets.Normalized());
  EXPECT_EQ(decoded.Value->Statistics[1].Value, 0xFFFFFFFF);
  EXPECT_EQ(decoded.Value->Statistics[2].Value, 0x010203040506);
  EXPECT_TRUE(decoded.Value->Statistics[2].Normalized());
  EXPECT_FALSE(decoded.Value->Statistics[3].Valid());
  const std::vector<StatisticsPage> pages{*decoded.Value};
  EXPECT_EQ(StatisticValue(pages, 1, 0x08), 1234);
  EXPECT_EQ(StatisticValue(pages, 1, 0x40), std::nullopt);  // not valid
  EXPECT_EQ(StatisticValue(pages, 3, 0x20), std::nullopt);  // no such page
}

TEST(DeviceStatistics, TemperaturesAreSigned) {
  LogPages page = PageNumbered(5);
  // As a signed byte 0xF6 is 246 - 256 = -10.
  page.Set(0x08, 0xF6).Set(0x0F, kSupportedValid);  // -10 °C now
  page.Set(0x20, 61).Set(0x27, kSupportedValid);
  // 300 is 0x012C, so this field has to be read wider than the temperatures: its low byte alone
  // would give 44.
  page.Set(0x50, 300, 4).Set(0x57, kSupportedValid);
  const Decoded<StatisticsPage> decoded = DecodeStatisticsPage(5, page.Bytes());
  ASSERT_TRUE(decoded.Ok());
  const std::vector<StatisticsPage> pages{*decoded.Value};
  EXPECT_EQ(StatisticValue(pages, 5, 0x08), -10);
  EXPECT_EQ(StatisticValue(pages, 5, 0x20), 61);
  EXPECT_EQ(StatisticValue(pages, 5, 0x50), 300);
}

TEST(DeviceStatistics, APageThatNamesAnotherOrIsShortIsRefused) {
  struct Case {
    const char* what;
    std::uint8_t asked;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // The half page is all zeros, so its byte 2 does not say 7 either; the reason expected for it
  // shows that the length is judged before the number.
  const Case cases[] = {
      {"page 3 saying 4", 3, PageNumbered(4).Bytes(), "page 03h says it is page 04h"},
      {"page 1 saying 0", 1, PageNumbered(0).Bytes(), "page 01h says it is page 00h"},
      {"half a page", 7, std::vector<std::uint8_t>(256, 0), "shorter than a page"},
  };
  for (const Case& c : cases) {
    const Decoded<StatisticsPage> decoded = DecodeStatisticsPage(c.asked, c.bytes);
    EXPECT_FALSE(decoded.Ok()) << c.what;
    EXPECT_EQ(decoded.Refusal.find(c.reason) == std::string::npos, false) << c.what << ": " << decoded.Refusal;
  }
  // The list decoder makes the same kind of check: byte 2 has to be 0, and here it is 2.
  EXPECT_FALSE(DecodeStatisticsPageList(PageNumbered(2).Bytes()).Ok());
}

TEST(DeviceStatistics, NamesEveryDefinedPage) {
  EXPECT_EQ(StatisticsPageName(3), "Rotating Media Statistics");
  EXPECT_EQ(StatisticsPageName(7), "Solid State Device Statistics");
  EXPECT_EQ(StatisticsPageName(0xFF), "Vendor Specific Statistics");
  EXPECT_EQ(StatisticsPageName(0x20), "Unknown Statistics");
}

}  // namespace
}  // namespace ovix::logs

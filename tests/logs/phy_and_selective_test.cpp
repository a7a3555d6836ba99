// SATA Phy event counters (sizes, names, saturation, counters that run past their page) and the
// selective self-test log's spans.
#include <gtest/gtest.h>

#include "LogPages.h"
#include "PhyEventCounters.h"
#include "SelectiveSelfTestLog.h"

namespace ovix::logs {
namespace {

using test::LogPages;

// The identifier word has the id in its low bits, the size of the value in 16-bit words from bit
// 12, and the vendor flag in bit 15. CounterWord(0x0F0, 4, true) is 0x00F0 | 0x4000 | 0x8000 =
// 0xC0F0.
std::uint16_t CounterWord(std::uint16_t id, int words, bool vendor = false) {
  return static_cast<std::uint16_t>(id | words << 12 | (vendor ? 0x8000 : 0));
}

TEST(PhyEventCounters, ReadsCountersOfEverySizeUntilIdZero) {
  LogPages page;
  // Counters are packed from byte 4, each a 2-byte identifier and then its value, so the next
  // starts 2 + 2 * words further on: 4, 8, 14, 22, 32, and 36, where the zero id ends the list.
  page.Set(4, CounterWord(0x001, 1), 2).Set(6, 3, 2);
  // A value with all its bits set means that the counter has saturated, which Overflow reports.
  page.Set(8, CounterWord(0x00A, 2), 2).Set(10, 0xFFFFFFFF, 4);
  page.Set(14, CounterWord(0x00B, 3), 2).Set(16, 0x123456789A, 6);
  page.Set(22, CounterWord(0x0F0, 4, true), 2).Set(24, 5, 8);
  page.Set(32, CounterWord(0x077, 1), 2).Set(34, 1, 2);
  page.Set(40, CounterWord(0x002, 1), 2).Set(42, 9, 2);  // after the zero id at 36: not read
  const Decoded<PhyEventCounters> log = DecodePhyEventCounters(page.Bytes());
  ASSERT_TRUE(log.Ok()) << log.Refusal;
  ASSERT_EQ(log.Value->Counters.size(), 5u);
  const PhyEventCounter& icrc = log.Value->Counters[0];
  EXPECT_EQ(icrc.Name, "Command failed due to ICRC error");
  EXPECT_EQ(icrc.Value, 3u);
  // Size is in bytes, though the identifier counts words: 1 word is 2 bytes.
  EXPECT_EQ(icrc.Size, 2);
  EXPECT_FALSE(icrc.Overflow);
  EXPECT_EQ(log.Value->Counters[1].Name, "Device-to-host register FISes sent due to a COMRESET");
  EXPECT_TRUE(log.Value->Counters[1].Overflow);
  EXPECT_EQ(log.Value->Counters[2].Value, 0x123456789Au);
  EXPECT_EQ(log.Value->Counters[3].Name, "Vendor specific");
  EXPECT_TRUE(log.Value->Counters[3].Vendor);
  // Id 0x077 has no name and no vendor bit, so it is still listed, as Unknown.
  EXPECT_EQ(log.Value->Counters[4].Name, "Unknown");
}

// Counters of eight bytes from the first on: the one at byte 504 would run to byte 514.
std::vector<std::uint8_t> CountersPastThePage() {
  LogPages page;
  // Steps of 2 + 8 bytes give 51 counters. The identifier of the last still fits at 504-505, but
  // its value would need bytes 506-513 of a 512-byte page.
  for (std::size_t at = 4; at <= 504; at += 10) page.Set(at, CounterWord(1, 4), 2);
  return page.Bytes();
}

TEST(PhyEventCounters, RefusesBadSizesAndCountersPastThePage) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // Accepted sizes are 1 to 4 words, so 0 and 5 are the nearest on either side.
  const Case cases[] = {
      {"size 0", LogPages().Set(4, CounterWord(1, 0), 2).Bytes(), "size of 0 words"},
      {"size 5", LogPages().Set(4, CounterWord(1, 5), 2).Bytes(), "size of 5 words"},
      {"past the page", CountersPastThePage(), "runs past the end"},
      {"short", std::vector<std::uint8_t>(64, 0), "shorter than a page"},
  };
  for (const Case& c : cases) {
    const Decoded<PhyEventCounters> log = DecodePhyEventCounters(c.bytes);
    EXPECT_FALSE(log.Ok()) << c.what;
    EXPECT_NE(log.Refusal.find(c.reason), std::string::npos) << c.what << ": " << log.Refusal;
  }
}

TEST(PhyEventCounters, AFullPageOfCountersStopsAtTheChecksum) {
  LogPages page;
  // A counter at 508 would take in byte 511, the checksum's place, so the loop ends at 504 and
  // fills (504 - 4) / 4 + 1 = 126 counters.
  for (std::size_t at = 4; at + 4 <= 511; at += 4) page.Set(at, CounterWord(1, 1), 2).Set(at + 2, 1, 2);
  const Decoded<PhyEventCounters> log = DecodePhyEventCounters(page.Bytes());
  ASSERT_TRUE(log.Ok()) << log.Refusal;
  EXPECT_EQ(log.Value->Counters.size(), 126u);
}

TEST(SelectiveSelfTestLog, DecodesSpansAndWhereTheTestStands) {
  // Spans are pairs of 8-byte LBAs from byte 2, first then last, so span 0 ends at byte 10's value
  // and span 1 at byte 26's. The 0x100000000 there does not fit in 32 bits.
  const auto page = LogPages()
                        .Set(0, 1, 2).Set(2, 0, 8).Set(10, 999, 8).Set(18, 5000, 8).Set(26, 0x1'0000'0000, 8)
                        .Set(492, 400, 8).Set(500, 1, 2).Set(502, 0x12, 2).Set(508, 30, 2)
                        .Bytes();
  const Decoded<SelectiveSelfTestLog> log = DecodeSelectiveSelfTestLog(page);
  ASSERT_TRUE(log.Ok());
  // The three spans left at zero are kept, so an index is always the span's place in the log.
  ASSERT_EQ(log.Value->Spans.size(), 5u);
  EXPECT_EQ(log.Value->Spans[0].LastLba, 999u);
  EXPECT_EQ(log.Value->Spans[1].LastLba, 0x100000000u);
  EXPECT_EQ(log.Value->CurrentLba, 400u);
  EXPECT_EQ(log.Value->CurrentSpan, 1);
  // The flags at 502 are 0x12, bits 1 and 4: these two answers are true and the pending one is
  // false.
  EXPECT_TRUE(log.Value->ScanRest());
  EXPECT_TRUE(log.Value->ScanActive());
  EXPECT_FALSE(log.Value->ScanPendingAtPowerUp());
  EXPECT_EQ(log.Value->PendingMinutes, 30);
  EXPECT_FALSE(DecodeSelectiveSelfTestLog(std::vector<std::uint8_t>(511, 0)).Ok());
}

}  // namespace
}  // namespace ovix::logs

// The extended comprehensive error log: the ring over pages newest first, the interleaved LBA (and
// the plain one of drives that store it so), error numbers, and the indexes that are refused.
#include <gtest/gtest.h>

#include "ExtendedErrorLog.h"
#include "LogPages.h"

namespace ovix::logs {
namespace {

using test::LogPages;

constexpr std::size_t kEntrySize = 124;

std::size_t EntryAt(std::size_t slot) { return slot / 4 * 512 + 4 + slot % 4 * kEntrySize; }

// An entry whose error says `hours`, whose failing command (the last one) is `command` and the one
// before it 0x2F.
void PutEntry(LogPages& pages, std::size_t slot, std::uint16_t hours, std::uint8_t command) {
  const std::size_t entry = EntryAt(slot);
  pages.Set(entry + 4 * 18 + 12, command).Set(entry + 4 * 18 + 14, 1000u * hours, 4);
  pages.Set(entry + 3 * 18 + 12, 0x2F).Set(entry + 3 * 18 + 14, 1000u * hours - 5, 4);
  pages.Set(entry + 90 + 1, 0x40).Set(entry + 90 + 11, 0x51).Set(entry + 90 + 31, 0x03);
  pages.Set(entry + 90 + 32, hours, 2);
}

TEST(ExtendedErrorLog, WalksTheRingBackFromTheNewestAcrossPages) {
  LogPages pages(2);
  pages.Set(0, 1).Set(2, 2, 2).Set(500, 9, 2);  // newest is slot 1; 9 errors, 8 slots
  for (std::size_t slot = 0; slot < 8; ++slot) PutEntry(pages, slot, static_cast<std::uint16_t>(100 + slot), 0x60);
  const Decoded<ExtendedErrorLog> log = DecodeExtendedErrorLog(pages.Bytes());
  ASSERT_TRUE(log.Ok()) << log.Refusal;
  EXPECT_EQ(log.Value->ErrorCount, 9u);
  EXPECT_EQ(log.Value->Pages, 2);
  ASSERT_EQ(log.Value->Entries.size(), 8u);
  const std::uint16_t expectedHours[] = {101, 100, 107, 106, 105, 104, 103, 102};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(log.Value->Entries[i].LifetimeHours, expectedHours[i]) << i;
    EXPECT_EQ(log.Value->Entries[i].Number, 9 - i) << i;
  }
  const ErrorEntry& newest = log.Value->Entries[0];
  EXPECT_EQ(newest.Error, 0x40);
  EXPECT_EQ(newest.Status, 0x51);
  EXPECT_EQ(ErrorStateText(newest.State), "Active or Idle");
  ASSERT_EQ(newest.Commands.size(), 2u);  // the three unused command slots are left out
  EXPECT_EQ(newest.Commands[0].Command, 0x60);  // the failing command first
  EXPECT_EQ(newest.Commands[0].Timestamp, 101000u);
  EXPECT_EQ(newest.Commands[1].Command, 0x2F);
  EXPECT_EQ(newest.Commands[1].Timestamp, 100995u);
}

TEST(ExtendedErrorLog, ShowsNoMoreEntriesThanTheCount) {
  LogPages pages(1);
  pages.Set(2, 2, 2).Set(500, 2, 2);
  for (std::size_t slot = 0; slot < 4; ++slot) PutEntry(pages, slot, static_cast<std::uint16_t>(slot + 1), 0x25);
  const Decoded<ExtendedErrorLog> log = DecodeExtendedErrorLog(pages.Bytes());
  ASSERT_TRUE(log.Ok());
  ASSERT_EQ(log.Value->Entries.size(), 2u);  // slots 3 and 2 hold stale data of a drive's factory test
  EXPECT_EQ(log.Value->Entries[0].LifetimeHours, 2);
  EXPECT_EQ(log.Value->Entries[1].LifetimeHours, 1);
}

TEST(ExtendedErrorLog, DecodesTheInterleavedLbaAndThePlainOneOfFaultyFirmware) {
  LogPages pages(1);
  pages.Set(2, 1, 2).Set(500, 1, 2);
  // Bytes 7:0, 31:24, 15:8, 39:32, 23:16, 47:40 of 0x0605'0403'0201 in the error's registers.
  const std::uint8_t stored[6] = {0x01, 0x04, 0x02, 0x05, 0x03, 0x06};
  for (std::size_t i = 0; i < 6; ++i) pages.Set(EntryAt(0) + 90 + 4 + i, stored[i]);
  pages.Set(EntryAt(0) + 90 + 11, 0x51);
  const Decoded<ExtendedErrorLog> interleaved = DecodeExtendedErrorLog(pages.Bytes());
  ASSERT_TRUE(interleaved.Ok());
  EXPECT_EQ(interleaved.Value->Entries.at(0).Lba, 0x060504030201u);
  const Decoded<ExtendedErrorLog> plain = DecodeExtendedErrorLog(pages.Bytes(), true);
  ASSERT_TRUE(plain.Ok());
  EXPECT_EQ(plain.Value->Entries.at(0).Lba, 0x060305020401u);
}

TEST(ExtendedErrorLog, RefusesWhatIsNotAWholeLogOrAnIndexPastItsRing) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"nothing", {}, "0 pages"},
      {"a page and a half", std::vector<std::uint8_t>(768, 0), "not whole 512-byte pages"},
      {"index 5 of one page", LogPages(1).Set(2, 5, 2).Set(500, 5, 2).Bytes(), "index 5 is past the log's 4 entries"},
      {"index 65535", LogPages(2).Set(2, 0xFFFF, 2).Bytes(), "past the log's 8 entries"},
  };
  for (const Case& c : cases) {
    const Decoded<ExtendedErrorLog> log = DecodeExtendedErrorLog(c.bytes);
    EXPECT_FALSE(log.Ok()) << c.what;
    EXPECT_NE(log.Refusal.find(c.reason), std::string::npos) << c.what << ": " << log.Refusal;
  }
}

TEST(ExtendedErrorLog, AnEmptyLogHasNoEntries) {
  const Decoded<ExtendedErrorLog> log = DecodeExtendedErrorLog(LogPages(1).Set(0, 1).Bytes());
  ASSERT_TRUE(log.Ok());
  EXPECT_EQ(log.Value->ErrorCount, 0u);
  EXPECT_TRUE(log.Value->Entries.empty());
}

}  // namespace
}  // namespace ovix::logs

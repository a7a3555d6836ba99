// SCT status and the temperature history: temperatures that are absent, the old format without
// minimums, the ring in time order and the rings that are refused; the ERC timers from registers.
#include <gtest/gtest.h>

#include "LogPages.h"
#include "SctStatus.h"
#include "SctTemperatureHistory.h"

namespace ovix::logs {
namespace {

using test::LogPages;

TEST(SctStatus, DecodesTheStateAndTemperatures) {
  // The format is at 0, the version at 2, the device state at 10 and the action at 16. Bytes
  // 200-205 are temperatures of one signed byte each, so 0xFB is 251 - 256 = -5, and the
  // over-limit count at 206 takes four bytes.
  const auto page = LogPages()
                        .Set(0, 3, 2).Set(2, 0x0105, 2).Set(4, 1, 2).Set(10, 0)
                        .Set(14, 0, 2).Set(16, 5, 2).Set(18, 1, 2)
                        .Set(200, 34).Set(201, 0x80).Set(202, 41).Set(203, 0xFB).Set(204, 55).Set(205, 60)
                        .Set(206, 3, 4).Set(214, 0xC24F, 2)
                        .Bytes();
  const Decoded<SctStatus> status = DecodeSctStatus(page);
  ASSERT_TRUE(status.Ok()) << status.Refusal;
  EXPECT_EQ(status.Value->SctVersion, 0x0105);
  EXPECT_EQ(SctDeviceStateText(status.Value->DeviceState), "Active");
  EXPECT_EQ(status.Value->Action, 5);
  EXPECT_EQ(status.Value->Current, 34);
  EXPECT_EQ(status.Value->PowerCycleMin, std::nullopt);  // 80h
  EXPECT_EQ(status.Value->PowerCycleMax, 41);
  EXPECT_EQ(status.Value->LifetimeMin, -5);
  EXPECT_EQ(status.Value->LifetimeMax, 55);
  EXPECT_EQ(status.Value->SpecifiedMax, 60);
  EXPECT_EQ(status.Value->OverLimitCount, 3u);
}

TEST(SctStatus, FormatTwoHasNoMinimumsAndOtherFormatsAreRefused) {
  // Byte 201 holds 20, but in format 2 it is not taken as a minimum, so the result is absent and
  // not 20. The maximum at 204 is read as in format 3.
  const Decoded<SctStatus> old = DecodeSctStatus(LogPages().Set(0, 2, 2).Set(200, 30).Set(201, 20).Set(204, 50).Bytes());
  ASSERT_TRUE(old.Ok());
  EXPECT_EQ(old.Value->Current, 30);
  EXPECT_EQ(old.Value->PowerCycleMin, std::nullopt);
  EXPECT_EQ(old.Value->LifetimeMax, 50);
  // These lie on both sides of the accepted formats 2 and 3; 0 is also what a page of zeros would
  // say. The refusal prints the number in decimal, so 0xFFFF appears as 65535.
  for (const std::uint16_t format : {0, 1, 4, 0xFFFF}) {
    const Decoded<SctStatus> refused = DecodeSctStatus(LogPages().Set(0, format, 2).Bytes());
    EXPECT_FALSE(refused.Ok()) << format;
    EXPECT_NE(refused.Refusal.find("format " + std::to_string(format)), std::string::npos);
  }
  EXPECT_EQ(SctDeviceStateText(9), "Unknown");
}

TEST(SctStatus, ErcTimersComeFromCountAndLbaLow) {
  EXPECT_EQ(ErcTimerOf(70, 0), 70);
  // The count register is the low byte and LBA low the high one: 0x01 * 256 + 0x2C = 300.
  EXPECT_EQ(ErcTimerOf(0x2C, 0x01), 300);
  EXPECT_EQ(ErcTimerOf(0, 0), 0);
}

// Builds the header: the interval at 4, the limits as signed bytes at 6-9, the ring's size at 30
// and its newest slot at 32. Size and index are written unchecked, so that the refusal test can
// pass impossible ones; the samples, from byte 34, are left to the caller.
LogPages History(std::uint16_t size, std::uint16_t index) {
  LogPages page;
  page.Set(0, 2, 2).Set(2, 1, 2).Set(4, 10, 2).Set(6, 70).Set(7, 65).Set(8, 0).Set(9, 0xFB);
  page.Set(30, size, 2).Set(32, index, 2);
  return page;
}

TEST(SctTemperatureHistory, UnrollsTheRingOldestFirst) {
  LogPages page = History(5, 1);
  // The oldest sample is in the slot after the newest, so with index 1 the order is slots 2, 3, 4,
  // 0, 1. The absent sample stays in the result as nullopt, which keeps the others at their places
  // in time.
  const std::uint8_t ring[5] = {31, 32, 0x80, 28, 29};  // 32 is the newest, 0x80 the oldest
  for (std::size_t i = 0; i < 5; ++i) page.Set(34 + i, ring[i]);
  const Decoded<SctTemperatureHistory> history = DecodeSctTemperatureHistory(page.Bytes());
  ASSERT_TRUE(history.Ok()) << history.Refusal;
  EXPECT_EQ(history.Value->IntervalMinutes, 10);
  EXPECT_EQ(history.Value->MaxOperating, 70);
  EXPECT_EQ(history.Value->UnderLimit, -5);
  const std::vector<std::optional<int>> expected{std::nullopt, 28, 29, 31, 32};
  EXPECT_EQ(history.Value->Samples, expected);
}

TEST(SctTemperatureHistory, AFullRingAndAnEmptyOneDecode) {
  // 478 is the most that fits, 512 - 34. Slot 477 holds 20 + 477 % 10 = 27.
  LogPages full = History(478, 477);
  for (std::size_t i = 0; i < 478; ++i) full.Set(34 + i, 20 + i % 10);
  const Decoded<SctTemperatureHistory> history = DecodeSctTemperatureHistory(full.Bytes());
  ASSERT_TRUE(history.Ok());
  ASSERT_EQ(history.Value->Samples.size(), 478u);
  EXPECT_EQ(history.Value->Samples.front(), 20);  // index 477 is the newest: slot 0 the oldest
  EXPECT_EQ(history.Value->Samples.back(), 27);
  // With size 0 there is no slot for index 0 to name, yet this is an empty history and not an
  // index past the ring.
  const Decoded<SctTemperatureHistory> empty = DecodeSctTemperatureHistory(History(0, 0).Bytes());
  ASSERT_TRUE(empty.Ok());
  EXPECT_TRUE(empty.Value->Samples.empty());
}

TEST(SctTemperatureHistory, RefusesARingPastItsPageOrAnIndexPastItsRing) {
  struct Case {
    std::uint16_t size;
    std::uint16_t index;
    const char* reason;
  };
  // Each bound is tried at its first bad value: slots of a ring of 128 run from 0 to 127, and 479
  // is one sample more than the page holds. The indexes 0 and 3 lie inside their rings, so those
  // cases fail by size alone.
  const Case cases[] = {{128, 128, "index 128 is past its ring of 128"},
                        {128, 0xFFFF, "index 65535"},
                        {479, 0, "479 samples is longer than the 478"},
                        {0xFFFF, 3, "65535 samples"}};
  for (const Case& c : cases) {
    const Decoded<SctTemperatureHistory> history = DecodeSctTemperatureHistory(History(c.size, c.index).Bytes());
    EXPECT_FALSE(history.Ok()) << c.size << "/" << c.index;
    EXPECT_NE(history.Refusal.find(c.reason), std::string::npos) << history.Refusal;
  }
  EXPECT_FALSE(DecodeSctTemperatureHistory(std::vector<std::uint8_t>(100, 0)).Ok());
}

}  // namespace
}  // namespace ovix::logs

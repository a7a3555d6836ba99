// Decoding the health log and Identify Controller from byte fixtures laid out as a controller sends
// them: every field at its offset, little-endian, 128-bit counters kept whole.
#include <gtest/gtest.h>

#include <string>

#include "OvixNvme.h"

namespace {

using namespace ovix::nvme;

template <std::size_t N>
void Put(std::array<std::uint8_t, N>& page, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) page.at(offset++) = b;
}

template <std::size_t N>
void PutText(std::array<std::uint8_t, N>& page, std::size_t offset, std::size_t length, const std::string& text) {
  for (std::size_t i = 0; i < length; ++i) page.at(offset + i) = i < text.size() ? text[i] : ' ';
}

// Each field holds a different value, with bytes in every position, so that a field read from the
// wrong offset, with the wrong width or in the wrong byte order shows.
HealthLogBytes HealthFixture() {
  HealthLogBytes page{};
  Put(page, 0, {0x05});              // critical warning: spare and reliability
  Put(page, 1, {0x43, 0x01});        // 323 K
  Put(page, 3, {0x07, 0x0A, 0x6E});  // spare 7, threshold 10, used 110
  Put(page, 32, {0x01, 0x02});                                          // data units read 0x0201
  Put(page, 48, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});  // 2^64 + 2^64-1
  Put(page, 64, {0x10});
  Put(page, 80, {0x20});
  Put(page, 96, {0x30});
  Put(page, 112, {0x40});
  Put(page, 128, {0x50, 0x01});
  Put(page, 144, {0x60});
  Put(page, 160, {0x70});
  Put(page, 176, {0x80});
  Put(page, 191, {0xEE});  // last byte of the error-log counter's high half
  Put(page, 192, {0x11, 0x22, 0x33, 0x44});
  Put(page, 196, {0x55, 0x66});
  Put(page, 200, {0x40, 0x01});  // sensor 1: 320 K
  Put(page, 214, {0x50, 0x01});  // sensor 8: 336 K
  return page;
}

TEST(NvmeHealthLog, EveryFieldIsReadFromItsOffset) {
  const NvmeHealthInfo info = DecodeHealthLog(HealthFixture());
  EXPECT_EQ(info.CriticalWarning, 0x05);
  EXPECT_EQ(info.TemperatureKelvin, 323);
  EXPECT_EQ(info.AvailableSpare, 7);
  EXPECT_EQ(info.AvailableSpareThreshold, 10);
  EXPECT_EQ(info.PercentageUsed, 110);
  EXPECT_EQ(info.DataUnitsRead, (Counter128{0x0201, 0}));
  EXPECT_EQ(info.DataUnitsWritten, (Counter128{~std::uint64_t{0}, 1}));
  EXPECT_EQ(info.HostReads.Low, 0x10u);
  EXPECT_EQ(info.HostWrites.Low, 0x20u);
  EXPECT_EQ(info.ControllerBusyMinutes.Low, 0x30u);
  EXPECT_EQ(info.PowerCycles.Low, 0x40u);
  EXPECT_EQ(info.PowerOnHours.Low, 0x150u);
  EXPECT_EQ(info.UnsafeShutdowns.Low, 0x60u);
  EXPECT_EQ(info.MediaErrors.Low, 0x70u);
  EXPECT_EQ(info.ErrorLogEntries, (Counter128{0x80, 0xEE00000000000000ull}));
  EXPECT_EQ(info.WarningTemperatureMinutes, 0x44332211u);
  EXPECT_EQ(info.CriticalTemperatureMinutes, 0x6655u);
  EXPECT_EQ(info.SensorsKelvin[0], 320);
  EXPECT_EQ(info.SensorsKelvin[7], 336);
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(info.SensorsKelvin[i], 0) << i;
}

TEST(NvmeHealthLog, CountersPrintWholeInDecimal) {
  struct Case {
    Counter128 value;
    const char* decimal;
    std::uint64_t saturated;
  };
  const std::uint64_t all = ~std::uint64_t{0};
  const Case kCases[] = {
      {{0, 0}, "0", 0},
      {{1234, 0}, "1234", 1234},
      {{all, 0}, "18446744073709551615", all},
      {{0, 1}, "18446744073709551616", all},
      {{all, all}, "340282366920938463463374607431768211455", all},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.value.Decimal(), c.decimal);
    EXPECT_EQ(c.value.Saturated(), c.saturated) << c.decimal;
    EXPECT_EQ(c.value.FitsIn64(), c.value.High == 0) << c.decimal;
  }
}

TEST(NvmeIdentify, TextsAreTrimmedAndTemperatureThresholdsRead) {
  IdentifyBytes page{};
  Put(page, 0, {0xF4, 0x1B});
  PutText(page, 4, 20, "NVME0001");
  PutText(page, 24, 40, "QEMU NVMe Ctrl");
  PutText(page, 64, 8, "7.2.22");
  Put(page, 266, {0x57, 0x01});  // 343 K
  Put(page, 268, {0x75, 0x01});  // 373 K
  Put(page, 270, {0xFF, 0xFF});  // the next field stays out
  const NvmeIdentity identity = DecodeIdentifyController(page);
  EXPECT_EQ(identity.Serial, "NVME0001");
  EXPECT_EQ(identity.Model, "QEMU NVMe Ctrl");
  EXPECT_EQ(identity.Firmware, "7.2.22");
  EXPECT_EQ(identity.WarningTemperatureKelvin, 343);
  EXPECT_EQ(identity.CriticalTemperatureKelvin, 373);
}

TEST(NvmeIdentify, FullWidthAndNulPaddedTextsKeepTheirCharacters) {
  IdentifyBytes page{};
  PutText(page, 4, 20, "ABCDEFGHIJKLMNOPQRST");  // all 20 characters used, no padding
  Put(page, 24, {'M', 0, 0});                    // NUL padding, as some controllers send
  const NvmeIdentity identity = DecodeIdentifyController(page);
  EXPECT_EQ(identity.Serial, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(identity.Model, "M");
  EXPECT_EQ(identity.Firmware, "");
}

TEST(NvmeDriveNames, OnlyPlainNumbersNameADrive) {
  EXPECT_EQ(NvmeDriveName(0), "nvme0");
  EXPECT_EQ(NvmeDriveName(12), "nvme12");
  struct Case {
    const char* text;
    std::optional<std::size_t> index;
  };
  const Case kCases[] = {
      {"nvme0", 0}, {"nvme7", 7},          {"nvme12", 12},       {"nvme", std::nullopt},  {"nvme01", std::nullopt},
      {"0", std::nullopt}, {"nvme-1", std::nullopt}, {"nvme1n1", std::nullopt}, {"NVME0", std::nullopt},
      {"nvme 1", std::nullopt}, {"nvme+1", std::nullopt}, {"nvme99999999999999999999", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(ParseNvmeDriveName(c.text), c.index) << c.text;
}

}  // namespace

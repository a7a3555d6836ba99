// Decoding the error-information and self-test logs from byte fixtures laid out as a controller
// sends them, and refusing the logs whose shape or fields cannot be true.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "NvmeLogs.h"

namespace {

using namespace ovix::nvme;

void Put(std::vector<std::uint8_t>& bytes, std::size_t offset, std::initializer_list<std::uint8_t> values) {
  for (std::uint8_t b : values) bytes.at(offset++) = b;
}

// Every field of an entry holds a value with bytes in more than one position, so a field read from
// the wrong offset or with the wrong width shows.
std::vector<std::uint8_t> ErrorEntryFixture(std::uint64_t count) {
  std::vector<std::uint8_t> entry(64, 0);
  std::memcpy(entry.data(), &count, 8);
  Put(entry, 8, {0x02, 0x01});        // submission queue 0x0102
  Put(entry, 10, {0x34, 0x12});       // command 0x1234
  Put(entry, 12, {0x05, 0x45});       // status field: phase 1, status 0x2282 (DNR off, More on, 2/81h)
  Put(entry, 14, {0x28, 0x01});       // parameter at byte 0x28, bit 1
  Put(entry, 16, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x01});
  Put(entry, 24, {0x01, 0x00, 0x00, 0x80});  // namespace 0x80000001
  Put(entry, 28, {0xC0, 0x03});       // vendor page C0h, transport 3
  Put(entry, 32, {0xAA, 0, 0, 0, 0, 0, 0, 0xBB});
  Put(entry, 40, {0xCD, 0xAB});
  return entry;
}

std::vector<std::uint8_t> Concatenated(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(NvmeErrorLog, EveryFieldOfAnEntryIsReadFromItsOffset) {
  const auto decoded = DecodeErrorLog(ErrorEntryFixture(0x0102030405060708ull));
  ASSERT_TRUE(decoded.Value) << decoded.Refusal;
  ASSERT_EQ(decoded.Value->Entries.size(), 1u);
  const NvmeErrorEntry& e = decoded.Value->Entries[0];
  EXPECT_EQ(e.ErrorCount, 0x0102030405060708ull);
  EXPECT_EQ(e.SubmissionQueueId, 0x0102);
  EXPECT_EQ(e.CommandId, 0x1234);
  EXPECT_TRUE(e.PhaseTag);
  EXPECT_EQ(e.Status.Field, 0x2282);
  EXPECT_EQ(e.Status.Type(), 2);
  EXPECT_EQ(e.Status.Code(), 0x82);
  EXPECT_TRUE(e.Status.More());
  EXPECT_FALSE(e.Status.DoNotRetry());
  EXPECT_EQ(e.ParameterErrorLocation, 0x0128);
  EXPECT_EQ(e.Lba, 0x0170605040302010ull);
  EXPECT_EQ(e.Nsid, 0x80000001u);
  EXPECT_EQ(e.VendorSpecificPage, 0xC0);
  EXPECT_EQ(e.TransportType, 3);
  EXPECT_EQ(e.CommandSpecific, 0xBB000000000000AAull);
  EXPECT_EQ(e.TransportSpecific, 0xABCD);
}

// Entries with error count 0 are empty and the same count twice is one error; the order the
// controller gives (newest first) is kept.
TEST(NvmeErrorLog, EmptyAndRepeatedEntriesAreLeftOutInOrder) {
  const std::vector<std::uint8_t> empty(64, 0);
  const auto decoded = DecodeErrorLog(
      Concatenated({ErrorEntryFixture(9), empty, ErrorEntryFixture(7), ErrorEntryFixture(9), ErrorEntryFixture(3), empty}));
  ASSERT_TRUE(decoded.Value) << decoded.Refusal;
  EXPECT_EQ(decoded.Value->EntriesRead, 6u);
  std::vector<std::uint64_t> counts;
  for (const NvmeErrorEntry& e : decoded.Value->Entries) counts.push_back(e.ErrorCount);
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{9, 7, 3}));
  EXPECT_EQ(decoded.Value->NewestErrorCount(), 9u);
  EXPECT_EQ(DecodeErrorLog(Concatenated({empty, empty})).Value->NewestErrorCount(), 0u);
}

TEST(NvmeErrorLog, ALogThatIsNotWholeEntriesIsRefused) {
  for (std::size_t size : {0, 1, 63, 65, 127}) {
    const auto decoded = DecodeErrorLog(std::vector<std::uint8_t>(size, 0));
    EXPECT_FALSE(decoded.Value) << size;
    EXPECT_EQ(decoded.Refusal, std::to_string(size) + " bytes is not a whole number of 64-byte entries");
  }
}

TEST(NvmeStatusText, KnownStatusesByNameOthersByTypeAndCode) {
  EXPECT_EQ(NvmeStatus{0x0002}.Text(), "Invalid Field in Command");
  EXPECT_EQ(NvmeStatus{0x0281}.Text(), "Unrecovered Read Error");
  // The flag bits above the type do not change what the status is.
  EXPECT_EQ(NvmeStatus{0x6109}.Text(), "Invalid Log Page");
  EXPECT_EQ(NvmeStatus{0x07C3}.Text(), "Unknown status: type 7h, code C3h");
}

// A self-test log: byte 0 the running test, byte 1 its completion, then 20 results of 28 bytes.
class SelfTestLogBytes {
 public:
  SelfTestLogBytes() : bytes_(564, 0) {
    for (std::size_t i = 0; i < 20; ++i) bytes_[4 + i * 28] = 0x0F;  // unused
  }
  SelfTestLogBytes& Running(std::uint8_t code, std::uint8_t percent) {
    bytes_[0] = code;
    bytes_[1] = percent;
    return *this;
  }
  SelfTestLogBytes& Result(std::size_t index, std::initializer_list<std::uint8_t> bytes) {
    std::fill_n(bytes_.begin() + 4 + index * 28, 28, 0);
    Put(bytes_, 4 + index * 28, bytes);
    return *this;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

TEST(NvmeSelfTestLog, ResultsAreReadWithTheFieldsTheirValidBitsName) {
  SelfTestLogBytes log;
  log.Running(0x2, 0x80 | 37);  // the reserved top bit of the completion is not part of it
  // Extended, failed segments; segment 3; every field valid.
  log.Result(0, {0x27, 3, 0x0F, 0, 0x10, 0x27, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0,
                 0xFA, 0x81});
  // Short, no error; no field valid, but bytes there that must not be shown.
  log.Result(1, {0x10, 0, 0x00, 0, 0x05, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 9});
  const auto decoded = DecodeSelfTestLog(log.Bytes());
  ASSERT_TRUE(decoded.Value) << decoded.Refusal;
  EXPECT_EQ(decoded.Value->CurrentOperation, 2);
  EXPECT_EQ(decoded.Value->CurrentCompletion, 37);
  ASSERT_EQ(decoded.Value->Results.size(), 2u);
  const NvmeSelfTestResult& failed = decoded.Value->Results[0];
  EXPECT_EQ(failed.Code, 2);
  EXPECT_EQ(failed.Result, 7);
  EXPECT_TRUE(failed.Failed());
  EXPECT_EQ(failed.Segment, 3);
  EXPECT_EQ(failed.PowerOnHours, 10000u);
  EXPECT_EQ(failed.Nsid, 1u);
  EXPECT_EQ(failed.FailingLba, 0x12345678u);
  EXPECT_EQ(failed.StatusCodeType, 2);  // 3 bits of FAh
  EXPECT_EQ(failed.StatusCode, 0x81);
  const NvmeSelfTestResult& passed = decoded.Value->Results[1];
  EXPECT_EQ(passed.Code, 1);
  EXPECT_EQ(passed.Result, 0);
  EXPECT_FALSE(passed.Failed());
  EXPECT_EQ(passed.PowerOnHours, 5u);
  EXPECT_FALSE(passed.Nsid);
  EXPECT_FALSE(passed.FailingLba);
  EXPECT_FALSE(passed.StatusCodeType);
  EXPECT_FALSE(passed.StatusCode);
}

TEST(NvmeSelfTestLog, AnEmptyLogHasNoResults) {
  const auto decoded = DecodeSelfTestLog(SelfTestLogBytes().Bytes());
  ASSERT_TRUE(decoded.Value) << decoded.Refusal;
  EXPECT_EQ(decoded.Value->CurrentOperation, 0);
  EXPECT_TRUE(decoded.Value->Results.empty());
}

TEST(NvmeSelfTestLog, ALogThatCannotBeTrueIsRefusedWithItsReason) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* refusal;
  };
  const Case kCases[] = {
      {"short", std::vector<std::uint8_t>(512, 0), "the log is 512 bytes, not 564"},
      {"long", std::vector<std::uint8_t>(600, 0), "the log is 600 bytes, not 564"},
      {"running code", SelfTestLogBytes().Running(0x3, 0).Bytes(), "the running test's code 3h is not a self-test"},
      {"completion", SelfTestLogBytes().Running(0x1, 101).Bytes(), "the running test is 101% done"},
      {"after unused", SelfTestLogBytes().Result(4, {0x10}).Bytes(), "result 5 follows an unused entry"},
      {"test code", SelfTestLogBytes().Result(0, {0x30}).Bytes(), "result 1 has test code 3h, which is not a self-test"},
      {"result code", SelfTestLogBytes().Result(0, {0x1A}).Bytes(), "result 1 has result Ah, which is reserved"},
  };
  for (const Case& c : kCases) {
    const auto decoded = DecodeSelfTestLog(c.bytes);
    EXPECT_FALSE(decoded.Value) << c.name;
    EXPECT_EQ(decoded.Refusal, c.refusal) << c.name;
  }
}

TEST(NvmeTemperatureThresholds, TheKelvinAreTheLowSixteenBitsOfDwordZero) {
  const NvmeTemperatureThresholds t = DecodeTemperatureThresholds(0xABCD0157, 0x00000111);
  EXPECT_EQ(t.OverKelvin, 0x0157);
  EXPECT_EQ(t.UnderKelvin, 0x0111);
}

}  // namespace

// Sense data of ATA PASS-THROUGH as the kernel returns it (captured buffers under fixtures/sense),
// malformed sense, and what each SG_IO completion means for the request.
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SgCompletion.h"
#include "TestDrives.h"

namespace ovix::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Goes through a string and then copies byte by byte into unsigned values, so bytes of 0x80 and
// above keep their bit pattern, such as the 0xF0 that opens fixed sense with VALID set.
Bytes SenseFixture(const std::string& name) {
  const std::string bytes = ovix::testing::ReadFileBytes(ovix::testing::FixturePath("sense/" + name));
  return Bytes(bytes.begin(), bytes.end());
}

// SCSI status and driver status that go together when sense data was delivered. The driver value
// is not a failure in itself: the tables below expect None with it as well as errors, depending on
// the sense.
constexpr std::uint8_t kCheckCondition = 0x02;
constexpr std::uint8_t kDriverSense = 0x08;

// One captured buffer with what ParseSense must read from it and what JudgeCompletion must
// conclude. Rows are filled by position, so a field added or moved here shifts every row of the
// table.
struct CapturedCase {
  const char* file;
  SenseFormat format;
  std::uint8_t senseKey, asc, ascq;
  // In the order error, count, LBA low, mid, high, device, status.
  std::optional<AtaRegisters> registers;
  bool statusRequest;  // sent with CK_COND, wanting the registers
  DeviceError error;
  // Compared for successful rows too, where it must be 0. In the aborted rows 0x04 is the ABRT bit
  // of the ATA error register.
  std::uint8_t errorRegister;
};

// LBA mid and high still holding 4Fh/C2h is the SMART RETURN STATUS answer for no threshold
// exceeded. Status 50h has both ERR (0x01) and device fault (0x20) clear.
const AtaRegisters kGoodStatus{0x00, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0x50};

// Key 0x01 with 00h/1Dh means that ATA registers are being returned, so those rows are successes
// although the SCSI status is CHECK CONDITION. Key 0x0B is an aborted command and decides alone:
// the ck-cond-ahci rows expect DriveAborted with status 0x58, whose ERR bit is clear, and with an
// error register of 0.
const CapturedCase kCaptured[] = {
    {"libata-desc-status-good.bin", SenseFormat::Descriptor, 0x01, 0x00, 0x1D, kGoodStatus, true, DeviceError::None, 0},
    {"libata-desc-read-data-ck-cond-piix.bin", SenseFormat::Descriptor, 0x01, 0x00, 0x1D,
     AtaRegisters{0x00, 0x01, 0x00, 0x4F, 0xC2, 0xA0, 0x50}, false, DeviceError::None, 0},
    // AHCI fails a data-in command sent with CK_COND: why reads never set it.
    {"libata-fixed-read-data-ck-cond-ahci.bin", SenseFormat::Fixed, 0x0B, 0x00, 0x00,
     AtaRegisters{0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x58}, false, DeviceError::DriveAborted, 0x00},
    // Kernel 6.1's fixed sense, no VALID bit: registers from byte 8 on; LBA mid and high not written.
    {"libata-fixed-status-abort.bin", SenseFormat::Fixed, 0x0B, 0x00, 0x00,
     AtaRegisters{0x04, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x41}, true, DeviceError::DriveAborted, 0x04},
    {"libata-fixed-read-data-abort.bin", SenseFormat::Fixed, 0x0B, 0x00, 0x00,
     AtaRegisters{0x04, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x41}, false, DeviceError::DriveAborted, 0x04},
    {"libata-desc-status-abort.bin", SenseFormat::Descriptor, 0x0B, 0x00, 0x00,
     AtaRegisters{0x04, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x41}, true, DeviceError::DriveAborted, 0x04},
    {"libata-desc-read-data-abort.bin", SenseFormat::Descriptor, 0x0B, 0x00, 0x00,
     AtaRegisters{0x04, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x41}, false, DeviceError::DriveAborted, 0x04},
    {"libata-desc-read-data-ck-cond-ahci.bin", SenseFormat::Descriptor, 0x0B, 0x00, 0x00,
     AtaRegisters{0x00, 0x01, 0x00, 0x4F, 0xC2, 0xA0, 0x58}, false, DeviceError::DriveAborted, 0x00},
    {"libata-desc-status-good-ahci.bin", SenseFormat::Descriptor, 0x01, 0x00, 0x1D,
     AtaRegisters{0x00, 0x00, 0x00, 0x4F, 0xC2, 0x00, 0x50}, true, DeviceError::None, 0},
    // Kernel 6.12's fixed sense sets VALID and lays the registers out as SAT does.
    {"libata-fixed-valid-status-abort.bin", SenseFormat::Fixed, 0x0B, 0x00, 0x00,
     AtaRegisters{0x04, 0x00, 0x00, 0x4F, 0xC2, 0xA0, 0x41}, true, DeviceError::DriveAborted, 0x04},
    {"sat-fixed-valid-status-good.bin", SenseFormat::Fixed, 0x01, 0x00, 0x1D, kGoodStatus, true, DeviceError::None,
     0},
    {"sat-fixed-valid-status-abort.bin", SenseFormat::Fixed, 0x0B, 0x00, 0x00,
     AtaRegisters{0x04, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x41}, true, DeviceError::DriveAborted, 0x04},
};

class CapturedSense : public ::testing::TestWithParam<CapturedCase> {};

// Parsing is checked before judging, so a failing row shows whether the bytes were misread or read
// correctly and misjudged. JudgeCompletion gets the raw sense, not the parsed result.
TEST_P(CapturedSense, ParsesAndJudges) {
  const CapturedCase& c = GetParam();
  const Bytes sense = SenseFixture(c.file);
  const SenseData parsed = ParseSense(sense);
  EXPECT_EQ(parsed.format, c.format);
  EXPECT_EQ(parsed.senseKey, c.senseKey);
  EXPECT_EQ(parsed.asc, c.asc);
  EXPECT_EQ(parsed.ascq, c.ascq);
  EXPECT_EQ(parsed.registers, c.registers);

  // The zero is the host status: the transport itself worked, which leaves the outcome to the
  // sense data.
  const AtaOutcome outcome = JudgeCompletion({kCheckCondition, 0, kDriverSense, sense}, c.statusRequest);
  EXPECT_EQ(outcome.error, c.error);
  EXPECT_EQ(outcome.errorRegister, c.errorRegister);
  // The registers of a failed outcome are left unchecked. A success must hand them over even when
  // the request did not want them, as in the piix row.
  if (outcome.error == DeviceError::None) {
    EXPECT_EQ(outcome.registers, c.registers);
  }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique.
// The extension is cut and dashes are replaced: "libata-desc-status-good.bin" becomes
// "libata_desc_status_good".
INSTANTIATE_TEST_SUITE_P(Fixtures, CapturedSense, ::testing::ValuesIn(kCaptured), [](const auto& info) {
  std::string name = info.param.file;
  name = name.substr(0, name.find('.'));
  for (char& ch : name) {
    if (ch == '-') ch = '_';
  }
  return name;
});

// A status-return descriptor: LBA mid/high 4Fh/C2h, status 50h.
const Bytes kStatusDescriptor = {0x09, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2, 0xA0, 0x50};

// The stated length is a separate argument, not taken from the descriptors, so that a case can
// make the two disagree. It counts the bytes after the 8-byte header: a lone status descriptor of
// 14 bytes is honestly described by 14.
Bytes DescriptorSense(std::uint8_t additionalLength, const Bytes& descriptors) {
  Bytes sense = {0x72, 0x01, 0x00, 0x1D, 0, 0, 0, additionalLength};
  sense.insert(sense.end(), descriptors.begin(), descriptors.end());
  return sense;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Two limits apply at once, the end of the buffer and 8 plus the additional length in byte 7; a
// field beyond either counts as absent. With a stated length of 10 the sense ends at byte 18, but
// the status descriptor runs to 22, so no registers are expected.
TEST(ParseSense, MalformedBuffersGiveADefinedResult) {
  struct Case {
    const char* name;
    Bytes sense;
    SenseFormat format;
    std::uint8_t senseKey;
    std::uint8_t asc;
    // Only whether registers were found; their values are checked against the captured buffers.
    bool registers;
  };
  // Type 0 with length 0x0A, 12 bytes in all. The parser has to step over 2 + 0x0A bytes to reach
  // the status descriptor behind it, hence the stated length of 26 (12 + 14) in that case.
  const Bytes informationDescriptor = {0x00, 0x0A, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"empty", {}, SenseFormat::None, 0, 0, false},
      {"vendor response code", {0x7F, 0x0B, 0x00, 0x00, 0, 0, 0, 0}, SenseFormat::None, 0, 0, false},
      {"zero response code", Bytes(18, 0), SenseFormat::None, 0, 0, false},
      {"descriptor header cut", {0x72, 0x0B, 0x00}, SenseFormat::None, 0, 0, false},
      {"descriptor without descriptors", DescriptorSense(0, {}), SenseFormat::Descriptor, 0x01, 0x00, false},
      {"status return after another descriptor", DescriptorSense(26, Concat(informationDescriptor, kStatusDescriptor)),
       SenseFormat::Descriptor, 0x01, 0x00, true},
      {"status return cut by the buffer's end", DescriptorSense(14, Bytes(kStatusDescriptor.begin(), kStatusDescriptor.end() - 3)),
       SenseFormat::Descriptor, 0x01, 0x00, false},
      {"status return beyond the additional length", DescriptorSense(10, kStatusDescriptor), SenseFormat::Descriptor,
       0x01, 0x00, false},
      {"status return too short", DescriptorSense(12, {0x09, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0x4F, 0, 0xC2}),
       SenseFormat::Descriptor, 0x01, 0x00, false},
      {"descriptor length past the end", DescriptorSense(255, {0x00, 0xFF, 0x00}), SenseFormat::Descriptor, 0x01,
       0x00, false},
      {"fixed cut after the key", {0x70, 0x00, 0x0B}, SenseFormat::Fixed, 0x0B, 0x00, false},
      // ASC lies beyond the additional length the buffer states; the registers at 8 to 11 do not.
      {"fixed short additional length", {0x70, 0, 0x05, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0x24, 0}, SenseFormat::Fixed,
       0x05, 0x00, true},
      {"fixed without VALID cut before the count", {0x70, 0, 0x0B, 0, 0, 0, 0, 0x0A, 0x04, 0x41, 0xA0},
       SenseFormat::Fixed, 0x0B, 0x00, false},
      {"fixed additional length ends before the count", {0x70, 0, 0x0B, 0, 0, 0, 0, 0x03, 0x04, 0x41, 0xA0, 0x01},
       SenseFormat::Fixed, 0x0B, 0x00, false},
      {"fixed with VALID cut before the count", {0xF0, 0, 0x0B, 0x04, 0x41, 0xA0}, SenseFormat::Fixed, 0x0B, 0x00,
       false},
      {"fixed deferred", {0x71, 0, 0x03, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0x11, 0, 0, 0, 0, 0}, SenseFormat::Fixed, 0x03,
       0x11, true},
  };
  for (const Case& c : cases) {
    const SenseData parsed = ParseSense(c.sense);
    EXPECT_EQ(parsed.format, c.format) << c.name;
    EXPECT_EQ(parsed.senseKey, c.senseKey) << c.name;
    EXPECT_EQ(parsed.asc, c.asc) << c.name;
    EXPECT_EQ(parsed.registers.has_value(), c.registers) << c.name;
  }
}

TEST(JudgeCompletion, TransportAndSenseOutcomes) {
  const Bytes goodStatus = SenseFixture("libata-desc-status-good.bin");
  // Fixed sense of 18 bytes, matching its additional length (8 + 0x0A), with everything but the
  // key zero, so that the key alone determines the error.
  auto withKey = [](std::uint8_t key) { return Bytes{0x70, 0, key, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; };
  auto withStatus = [&](std::uint8_t status) {
    Bytes sense = goodStatus;
    // Relies on the fixture ending with its status descriptor, whose last byte is the ATA status
    // register. The sense key stays as captured.
    sense.back() = status;
    return sense;
  };
  const Bytes notReady = withKey(0x02), illegal = withKey(0x05), medium = withKey(0x03), unitAttention = withKey(0x06);
  // 0x51 is the good status 0x50 plus ERR, 0x70 is 0x50 plus device fault. Either must give
  // DriveAborted although the sense key still reports success.
  const Bytes errBit = withStatus(0x51), deviceFault = withStatus(0x70);
  // A status answer in fixed sense without VALID: the signature in LBA mid and high is not there.
  const Bytes earlyFixedGood = {0x70, 0, 0x01, 0, 0, 0, 0, 0x0A, 0x00, 0x50, 0xA0, 0, 0, 0x1D, 0, 0, 0, 0};
  // With VALID set (0x70 | 0x80), error, status and device sit at bytes 3 to 5 and LBA mid and
  // high at 10 and 11. Without it, as in the buffer above, error, status and device start at byte
  // 8 and the LBA bytes are missing.
  const Bytes validFixedErr = {0xF0, 0, 0x01, 0x04, 0x51, 0xA0, 0, 0x0A, 0, 0, 0x4F, 0xC2, 0, 0x1D, 0, 0, 0, 0};
  struct Case {
    const char* name;
    SgCompletion completion;
    bool statusRequest;
    DeviceError error;
  };
  // A status request succeeds only if its answer came back: the same clean completion is None for
  // other requests and IoDevice for it. Likewise earlyFixedGood passes for a read but fails for a
  // status request, since without LBA mid and high the drive's verdict is unknown.
  const Case cases[] = {
      {"good without sense", {0x00, 0, 0, {}}, false, DeviceError::None},
      {"status request without registers", {0x00, 0, 0, {}}, true, DeviceError::IoDevice},
      {"check condition without sense", {kCheckCondition, 0, kDriverSense, {}}, false, DeviceError::IoDevice},
      {"status request answered", {kCheckCondition, 0, kDriverSense, goodStatus}, true, DeviceError::None},
      {"transport timed out", {0x00, 0x03, 0, {}}, false, DeviceError::IoDevice},
      {"disk gone", {0x00, 0x01, 0, {}}, false, DeviceError::IoDevice},
      {"driver timeout", {0x00, 0, 0x06, {}}, false, DeviceError::IoDevice},
      {"busy", {0x08, 0, 0, {}}, false, DeviceError::IoDevice},
      {"not ready", {kCheckCondition, 0, kDriverSense, notReady}, false, DeviceError::NotReady},
      {"no pass-through", {kCheckCondition, 0, kDriverSense, illegal}, false, DeviceError::InvalidFunction},
      {"medium error", {kCheckCondition, 0, kDriverSense, medium}, false, DeviceError::IoDevice},
      {"unit attention", {kCheckCondition, 0, kDriverSense, unitAttention}, false, DeviceError::IoDevice},
      {"error bit in status", {kCheckCondition, 0, kDriverSense, errBit}, true, DeviceError::DriveAborted},
      {"device fault in status", {kCheckCondition, 0, kDriverSense, deviceFault}, true, DeviceError::DriveAborted},
      {"status answer without LBA mid and high", {kCheckCondition, 0, kDriverSense, earlyFixedGood}, true,
       DeviceError::IoDevice},
      {"read answered in fixed sense without VALID", {kCheckCondition, 0, kDriverSense, earlyFixedGood}, false,
       DeviceError::None},
      {"error bit in fixed sense with VALID", {kCheckCondition, 0, kDriverSense, validFixedErr}, true, DeviceError::DriveAborted},
  };
  // The row name is attached to the check, and EXPECT lets the loop go on, so one run reports
  // every failing row.
  for (const Case& c : cases) {
    const AtaOutcome outcome = JudgeCompletion(c.completion, c.statusRequest);
    EXPECT_EQ(outcome.error, c.error) << c.name;
  }
}

TEST(ErrorFromErrno, OpenAndIoctlFailures) {
  struct Case {
    int errnoValue;
    DeviceError error;
  };
  // EBUSY and 0 stand for values without a mapping of their own: they must end as GeneralFailure,
  // so even an errno of 0 is never reported as success.
  for (const Case c : {Case{EACCES, DeviceError::AccessDenied}, Case{EPERM, DeviceError::AccessDenied},
                       Case{ENOENT, DeviceError::NotFound}, Case{ENXIO, DeviceError::NotFound},
                       Case{ENOTTY, DeviceError::InvalidFunction}, Case{EBUSY, DeviceError::GeneralFailure}, Case{0, DeviceError::GeneralFailure}}) {
    EXPECT_EQ(ErrorFromErrno(c.errnoValue), c.error) << c.errnoValue;
  }
}

}  // namespace
}  // namespace ovix::platform

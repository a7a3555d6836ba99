// The emulated disk: INQUIRY from its identity, ATA PASS-THROUGH through its bridge to the
// simulated drive, everything else refused as a SCSI disk refuses an opcode it does not know.
#include "EmulatedDisk.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "AtaCommands.h"
#include "AtaSectors.h"
#include "DriveProfile.h"

namespace ovix::emulator {
namespace {

// Answers SCSI requests as a disk would, using a drive image loaded from a profile. Handle serves
// INQUIRY and TEST UNIT READY itself; any other block goes through the bridge's decoder, then
// Execute and the simulated drive, and returns through the same bridge's encoder. Each request
// leaves one log line, whether answered or refused.
constexpr std::uint8_t kInquiry = 0x12;
constexpr std::uint8_t kTestUnitReady = 0x00;
constexpr std::size_t kInquiryLength = 36;
constexpr std::uint8_t kEnableVitalProductData = 0x01;

// IDENTIFY words 84 and 87, bit 5: the General Purpose logging feature set (READ LOG EXT).
constexpr std::size_t kWord84 = 84 * 2;
// IDENTIFY words are two bytes each, low byte first, so word 87 starts at byte 174 and bits 0 to 7
// are in that byte.
constexpr std::size_t kWord87 = 87 * 2;
constexpr std::uint8_t kGeneralPurposeLoggingBit = 0x20;

// Pads with spaces and cuts at length: "ATA" in a field of 8 is followed by five spaces. The
// caller makes sure that out reaches at + length.
void PutText(std::vector<std::uint8_t>& out, std::size_t at, std::size_t length, std::string_view text) {
  for (std::size_t i = 0; i < length; ++i) out[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

}  // namespace

platform::DriveImage LoadAtaProfile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error(path + ": cannot be read");
  std::ostringstream text;
  text << file.rdbuf();
  try {
    platform::ProfileDrive drive = platform::ParseProfile(text.str());
    if (auto* image = std::get_if<platform::DriveImage>(&drive)) return *image;
  } catch (const std::exception& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
  // Reached when the profile parsed but holds no ATA image. It stands outside the try block, so
  // the path is not put in front of the message twice.
  throw std::runtime_error(path + ": an NVMe profile is no ATA disk");
}

// Either word's bit is enough to turn General Purpose logging on, since the two bytes are ORed
// before the test.
EmulatedDisk::EmulatedDisk(std::string name, const platform::DriveImage& image, const BridgeType& bridge,
                           CommandLog log)
    : name_(std::move(name)), image_(image), drive_(image_), bridge_(bridge), log_(std::move(log)),
      generalPurposeLogging_(((image.identify[kWord84] | image.identify[kWord87]) & kGeneralPurposeLoggingBit) != 0) {}

ScsiAnswer EmulatedDisk::Handle(const ScsiRequest& request) {
  // An empty block has no opcode; 0xFF stands in for it, so it matches neither command below and
  // is left to the bridge's decoder.
  const std::uint8_t operation = request.cdb.empty() ? 0xFF : request.cdb[0];
  // These two never reach the simulated drive, so they cannot wake it or count as ATA commands in
  // the log.
  if (operation == kInquiry || operation == kTestUnitReady) {
    ScsiAnswer answer = operation == kInquiry ? Inquiry(request) : ScsiAnswer{};
    Log(LoggedCommand{nullptr, operation, answer.status == kScsiGood ? Outcome::Ok : Outcome::Refused, false});
    return answer;
  }
  const Decoded decoded = bridge_.decode(request.cdb, request);
  if (!decoded.command) {
    Log(LoggedCommand{nullptr, operation, Outcome::Refused, false});
    // The sense code tells the host whether the opcode itself is unknown or a field in a known
    // block was not accepted.
    return SenseOnly(kSenseKeyIllegalRequest, decoded.unknownOperation ? kAscInvalidOpcode : kAscInvalidField);
  }
  bool wokeUp = false;
  const platform::AtaReply reply = Execute(decoded.command->command, wokeUp);
  const Outcome outcome = reply.error == platform::DeviceError::None       ? Outcome::Ok
                          : reply.error == platform::DeviceError::NotReady ? Outcome::NotReady
                                                                           : Outcome::Aborted;
  // Logged after the drive has answered, because the outcome and the wake-up are known only then.
  Log(LoggedCommand{&decoded.command->command, operation, outcome, wokeUp});
  ScsiAnswer answer = bridge_.encode(*decoded.command, reply);
  // The host never gets more than it made room for: a 512-byte sector asked for with a dataLength
  // of 256 is cut to its first 256 bytes.
  if (answer.data.size() > request.dataLength) answer.data.resize(request.dataLength);
  return answer;
}

platform::AtaReply EmulatedDisk::Execute(const platform::AtaCommand& command, bool& wokeUp) {
  // Aborted before the drive sees it, so wokeUp stays false as Handle set it.
  if (command.registers.command == platform::kAtaReadLogExt && !generalPurposeLogging_) {
    platform::AtaReply aborted;
    aborted.error = platform::DeviceError::DriveAborted;
    aborted.registers.error = platform::kAtaErrorAbort;
    return aborted;
  }
  const std::uint32_t wakeUpsBefore = drive_.WakeUps();
  platform::AtaReply reply = drive_.Serve(command);
  // Serve does not report a spin-up itself; it shows as a change in the drive's wake-up counter
  // across the call.
  wokeUp = drive_.WakeUps() != wakeUpsBefore;
  return reply;
}

// Standard INQUIRY data: a direct-access device whose vendor is "ATA", as libata names its disks.
ScsiAnswer EmulatedDisk::Inquiry(const ScsiRequest& request) const {
  if (request.cdb.size() < 6 || (request.cdb[1] & kEnableVitalProductData) != 0 || !request.dataIn) {
    return SenseOnly(kSenseKeyIllegalRequest, kAscInvalidField);
  }
  const platform::IdentityTexts identity = platform::IdentityOf(image_.identify);
  std::vector<std::uint8_t> data(kInquiryLength, 0);
  data[2] = 0x05;  // SPC-3
  data[3] = 0x02;  // response data format
  // The additional length counts the bytes after this one: 36 - 5 = 31.
  data[4] = kInquiryLength - 5;
  PutText(data, 8, 8, "ATA");
  PutText(data, 16, 16, identity.model);
  const std::string& firmware = identity.firmware;
  // The revision field has room for four characters, so a longer firmware text keeps its last
  // four: "CC45AB12" gives "AB12".
  PutText(data, 32, 4, firmware.size() > 4 ? std::string_view(firmware).substr(firmware.size() - 4) : firmware);
  const std::size_t allocation = (std::size_t{request.cdb[3]} << 8) | request.cdb[4];
  // The shortest of the three lengths wins: an allocation length of 5 returns just the first five
  // bytes, and zero returns none, still with good status.
  data.resize(std::min({data.size(), allocation, std::size_t{request.dataLength}}));
  ScsiAnswer answer;
  answer.data = std::move(data);
  return answer;
}

void EmulatedDisk::Log(const LoggedCommand& command) const { log_.Append(CommandLine(name_, command)); }

}  // namespace ovix::emulator

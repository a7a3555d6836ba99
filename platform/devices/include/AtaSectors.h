// The 512-byte sectors an ATA drive returns (IDENTIFY DEVICE, SMART data, thresholds, summary error
// log), laid out as the drive sends them: built by the simulated drives, read by the drive reader.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "DeviceBackend.h"
#include "OvixSmartRecords.h"

namespace ovix::platform {

// Multi-byte fields are little-endian on the wire and are written through the structs directly.
static_assert(std::endian::native == std::endian::little, "sector structs assume a little-endian host");


#pragma pack(push, 1)

// IDENTIFY DEVICE: only the words a SMART host reads are named.
struct AtaIdentifySector {
  std::uint16_t GeneralConfiguration;  // word 0
  std::uint16_t Words1To9[9];          // words 1-9
  char Serial[20];                     // words 10-19, ATA string order
  std::uint16_t Words20To22[3];        // words 20-22
  char Firmware[8];                    // words 23-26, ATA string order
  char Model[40];                      // words 27-46, ATA string order
  std::uint16_t Words47To81[35];       // words 47-81
  std::uint16_t CommandSetSupported;   // word 82: bit 0 SMART feature set
  std::uint16_t CommandSetSupported2;  // word 83: bit 14 must be one
  std::uint16_t CommandSetExtension;   // word 84: bit 0 error logging, bit 1 self-test, bit 5 GP logging, bit 14 one
  std::uint16_t CommandSetEnabled;     // word 85: bit 0 SMART enabled
  std::uint16_t CommandSetEnabled2;    // word 86
  std::uint16_t CommandSetDefault;     // word 87: bit 14 must be one
  std::uint16_t Words88To254[167];     // words 88-254
  std::uint8_t Signature;              // word 255 low byte: 0xA5 when the checksum is valid
  std::uint8_t Checksum;               // word 255 high byte
};
static_assert(sizeof(AtaIdentifySector) == kAtaSectorSize);
static_assert(offsetof(AtaIdentifySector, Serial) == 20);
static_assert(offsetof(AtaIdentifySector, Firmware) == 46);
static_assert(offsetof(AtaIdentifySector, Model) == 54);
static_assert(offsetof(AtaIdentifySector, CommandSetSupported) == 164);
static_assert(offsetof(AtaIdentifySector, CommandSetEnabled) == 170);
static_assert(offsetof(AtaIdentifySector, Signature) == 510);

constexpr std::uint16_t kIdentifyFixedDevice = 0x0040;
constexpr std::uint16_t kIdentifyWordValid = 0x4000;  // bit 14 of words 83, 84 and 87
constexpr std::uint16_t kIdentifySmartFeature = 0x0001;
constexpr std::uint16_t kIdentifySmartErrorLog = 0x0001;
constexpr std::uint16_t kIdentifySmartSelfTest = 0x0002;
constexpr std::uint16_t kIdentifyGeneralPurposeLogging = 0x0020;  // bit 5 of words 84 and 87
constexpr std::uint8_t kIdentifySignature = 0xA5;

#pragma pack(pop)

// The SMART sectors are the records of OvixSmartRecords.h, under the backends' names.
using SmartAttributeEntry = ::OvixSmartValue;
using SmartDataSector = ::OvixSmartReport;
using SmartThresholdEntry = ::OvixSmartThreshold;
using SmartThresholdSector = ::OvixSmartLimits;
using ErrorLogCommand = ::OvixSmartLogCommand;
using ErrorLogError = ::OvixSmartLogError;
using ErrorLogEntry = ::OvixSmartLogEntry;
using SmartErrorLogSector = ::OvixSmartLog;
static_assert(sizeof(SmartDataSector) == kAtaSectorSize);
static_assert(sizeof(SmartThresholdSector) == kAtaSectorSize);
static_assert(sizeof(SmartErrorLogSector) == kAtaSectorSize);

constexpr int kSmartAttributeSlots = kOvixSmartSlotCount;
constexpr int kErrorLogCommands = static_cast<int>(sizeof(ErrorLogEntry::Commands) / sizeof(ErrorLogCommand));
constexpr int kErrorLogEntries = static_cast<int>(sizeof(SmartErrorLogSector::Entries) / sizeof(ErrorLogEntry));

// OfflineCapability bits that decide which self-tests a drive accepts.
constexpr std::uint8_t kCapabilityShortExtended = kOvixShortExtendedSelfTestSupported;
constexpr std::uint8_t kCapabilityConveyance = kOvixConveyanceSelfTestSupported;
constexpr std::uint8_t kCapabilitySelective = kOvixSelectiveSelfTestSupported;

template <typename Record>
AtaSector ToSector(const Record& record) {
  static_assert(sizeof(Record) == kAtaSectorSize);
  AtaSector sector;
  std::memcpy(sector.data(), &record, kAtaSectorSize);
  return sector;
}

template <typename Record>
Record FromSector(const AtaSector& sector) {
  static_assert(sizeof(Record) == kAtaSectorSize);
  Record record;
  std::memcpy(&record, sector.data(), kAtaSectorSize);
  return record;
}

// Sets the last byte so that all 512 bytes add up to 0 modulo 256, as SMART sectors carry it.
void SealChecksum(AtaSector& sector);
// Marks word 255 of an IDENTIFY sector as signed (0xA5) and sets its checksum byte.
void SealIdentify(AtaSector& sector);
// True when the 512 bytes add up to 0 modulo 256.
bool ChecksumHolds(const AtaSector& sector);
// Writes a text into an IDENTIFY string field: two characters a word, the first in the high
// byte, padded with spaces. The text must not be longer than the field.
void StoreAtaString(char* field, std::size_t fieldLength, std::string_view text);
// Reads an IDENTIFY string field back: leading blanks dropped, cut at the first zero byte, then
// trailing blanks dropped (so a field of blanks and zeros is empty).
std::string ReadAtaString(const char* field, std::size_t fieldLength);

// Model, serial and firmware of an IDENTIFY sector.
struct IdentityTexts {
  std::string model;
  std::string serial;
  std::string firmware;
};
IdentityTexts IdentityOf(const AtaSector& identify);

// True when word 84 or 87, valid (bits 15:14 = 01b), says the drive has the General Purpose log
// feature set: its logs are read with READ LOG EXT.
bool HasGeneralPurposeLogging(const AtaSector& identify);

}  // namespace ovix::platform

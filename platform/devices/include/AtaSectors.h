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

namespace ovix::platform {

// Multi-byte fields below are little-endian on the wire and are written through the structs directly.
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
  std::uint16_t CommandSetExtension;   // word 84: bit 0 error logging, bit 1 self-test, bit 14 one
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
constexpr std::uint8_t kIdentifySignature = 0xA5;

// One attribute entry of the SMART data sector.
struct SmartAttributeEntry {
  std::uint8_t Id;        // 0: 0 marks an empty slot
  std::uint16_t Flags;    // 1
  std::uint8_t Value;     // 3
  std::uint8_t Worst;     // 4
  std::uint8_t Raw[6];    // 5: least significant byte first
  std::uint8_t Reserved;  // 11
};
static_assert(sizeof(SmartAttributeEntry) == 12);
static_assert(offsetof(SmartAttributeEntry, Value) == 3);
static_assert(offsetof(SmartAttributeEntry, Raw) == 5);

constexpr int kSmartAttributeSlots = 30;

// SMART READ DATA.
struct SmartDataSector {
  std::uint16_t Revision;                                // 0
  SmartAttributeEntry Attributes[kSmartAttributeSlots];  // 2
  std::uint8_t OfflineStatus;                            // 362
  std::uint8_t SelfTestStatus;                           // 363: code in the high nibble
  std::uint16_t OfflineTime;                             // 364
  std::uint8_t Vendor366;                                // 366
  std::uint8_t OfflineCapability;                        // 367
  std::uint16_t SmartCapability;                         // 368
  std::uint8_t ErrorLogCapability;                       // 370
  std::uint8_t Vendor371;                                // 371
  std::uint8_t ShortPollTime;                            // 372
  std::uint8_t ExtendedPollTime;                         // 373
  std::uint8_t Reserved[137];                            // 374
  std::uint8_t Checksum;                                 // 511
};
static_assert(sizeof(SmartDataSector) == kAtaSectorSize);
static_assert(offsetof(SmartDataSector, Attributes) == 2);
static_assert(offsetof(SmartDataSector, OfflineStatus) == 362);
static_assert(offsetof(SmartDataSector, SelfTestStatus) == 363);
static_assert(offsetof(SmartDataSector, OfflineTime) == 364);
static_assert(offsetof(SmartDataSector, OfflineCapability) == 367);
static_assert(offsetof(SmartDataSector, SmartCapability) == 368);
static_assert(offsetof(SmartDataSector, ErrorLogCapability) == 370);
static_assert(offsetof(SmartDataSector, ShortPollTime) == 372);
static_assert(offsetof(SmartDataSector, ExtendedPollTime) == 373);
static_assert(offsetof(SmartDataSector, Checksum) == 511);

// OfflineCapability bits that decide which self-tests a drive accepts.
constexpr std::uint8_t kCapabilityShortExtended = 0x10;
constexpr std::uint8_t kCapabilityConveyance = 0x20;
constexpr std::uint8_t kCapabilitySelective = 0x40;

// One entry of SMART READ ATTRIBUTE THRESHOLDS, matched to the data sector by position.
struct SmartThresholdEntry {
  std::uint8_t Id;            // 0
  std::uint8_t Threshold;     // 1
  std::uint8_t Reserved[10];  // 2
};
static_assert(sizeof(SmartThresholdEntry) == 12);
static_assert(offsetof(SmartThresholdEntry, Threshold) == 1);

struct SmartThresholdSector {
  std::uint16_t Revision;                                // 0
  SmartThresholdEntry Thresholds[kSmartAttributeSlots];  // 2
  std::uint8_t Reserved[149];                            // 362
  std::uint8_t Checksum;                                 // 511
};
static_assert(sizeof(SmartThresholdSector) == kAtaSectorSize);
static_assert(offsetof(SmartThresholdSector, Thresholds) == 2);
static_assert(offsetof(SmartThresholdSector, Checksum) == 511);

// The registers of one command that led up to a logged error.
struct ErrorLogCommand {
  std::uint8_t DeviceControl;  // 0
  std::uint8_t Features;       // 1
  std::uint8_t SectorCount;    // 2
  std::uint8_t LbaLow;         // 3
  std::uint8_t LbaMid;         // 4
  std::uint8_t LbaHigh;        // 5
  std::uint8_t Device;         // 6
  std::uint8_t Command;        // 7
  std::uint32_t TimestampMs;   // 8: since power-on
};
static_assert(sizeof(ErrorLogCommand) == 12);
static_assert(offsetof(ErrorLogCommand, TimestampMs) == 8);

// The registers after the failed command, and when it happened.
struct ErrorLogError {
  std::uint8_t Reserved;             // 0
  std::uint8_t Error;                // 1
  std::uint8_t SectorCount;          // 2
  std::uint8_t LbaLow;               // 3
  std::uint8_t LbaMid;               // 4
  std::uint8_t LbaHigh;              // 5
  std::uint8_t Device;               // 6
  std::uint8_t Status;               // 7
  std::uint8_t Extended[19];         // 8
  std::uint8_t State;                // 27
  std::uint16_t LifeTimestampHours;  // 28
};
static_assert(sizeof(ErrorLogError) == 30);
static_assert(offsetof(ErrorLogError, State) == 27);
static_assert(offsetof(ErrorLogError, LifeTimestampHours) == 28);

constexpr int kErrorLogCommands = 5;
constexpr int kErrorLogEntries = 5;

struct ErrorLogEntry {
  ErrorLogCommand Commands[kErrorLogCommands];  // 0
  ErrorLogError Error;                          // 60
};
static_assert(sizeof(ErrorLogEntry) == 90);
static_assert(offsetof(ErrorLogEntry, Error) == 60);

// SMART READ LOG, log address 1: the summary error log.
struct SmartErrorLogSector {
  std::uint8_t Version;                     // 0
  std::uint8_t Index;                       // 1: entry (1-5) of the most recent error, 0 if none
  ErrorLogEntry Entries[kErrorLogEntries];  // 2
  std::uint16_t DeviceErrorCount;           // 452
  std::uint8_t Reserved[57];                // 454
  std::uint8_t Checksum;                    // 511
};
static_assert(sizeof(SmartErrorLogSector) == kAtaSectorSize);
static_assert(offsetof(SmartErrorLogSector, Entries) == 2);
static_assert(offsetof(SmartErrorLogSector, DeviceErrorCount) == 452);
static_assert(offsetof(SmartErrorLogSector, Checksum) == 511);

#pragma pack(pop)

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

}  // namespace ovix::platform

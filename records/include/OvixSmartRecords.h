// The S.M.A.R.T. sectors exactly as a drive returns them: the data sector with its 30 attribute
// entries, the threshold sector, and the summary error log. Little-endian, byte-packed. The one
// definition: the component and its hosts read them, the drive backends build and carry them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "sector records are read in place and assume a little-endian host");

// Attribute slots of the data and threshold sectors.
constexpr int kOvixSmartSlotCount = 30;

// OvixSmartReport::OfflineCapability bits: which self-tests the drive offers.
constexpr std::uint8_t kOvixShortExtendedSelfTestSupported = 0x10;
constexpr std::uint8_t kOvixConveyanceSelfTestSupported = 0x20;
constexpr std::uint8_t kOvixSelectiveSelfTestSupported = 0x40;
// OvixSmartReport::ErrorLogCapability bit: the drive keeps an error log.
constexpr std::uint8_t kOvixErrorLoggingSupported = 0x01;

// The registers a drive returns for SMART RETURN STATUS (LBA Mid/High, the old Cylinder Low/High):
// 4Fh/C2h when no threshold is exceeded, F4h/2Ch when one is.
constexpr std::uint8_t kOvixSmartPassedMid = 0x4F;
constexpr std::uint8_t kOvixSmartPassedHigh = 0xC2;
constexpr std::uint8_t kOvixSmartExceededMid = 0xF4;
constexpr std::uint8_t kOvixSmartExceededHigh = 0x2C;

#pragma pack(push, 1)

// One attribute entry of the data sector.
struct OvixSmartValue {
  std::uint8_t Id;        // 0: 0 marks an empty slot
  std::uint16_t Flags;    // 1: bit 0 set = pre-failure attribute
  std::uint8_t Value;     // 3: current normalised value
  std::uint8_t Worst;     // 4: worst normalised value recorded
  std::uint8_t Raw[6];    // 5: raw value, least significant byte first
  std::uint8_t Reserved;  // 11
};
static_assert(sizeof(OvixSmartValue) == 12);
static_assert(offsetof(OvixSmartValue, Flags) == 1);
static_assert(offsetof(OvixSmartValue, Value) == 3);
static_assert(offsetof(OvixSmartValue, Worst) == 4);
static_assert(offsetof(OvixSmartValue, Raw) == 5);
static_assert(offsetof(OvixSmartValue, Reserved) == 11);

// The data sector (SMART READ DATA).
struct OvixSmartReport {
  std::int16_t Revision;             // 0
  OvixSmartValue Values[kOvixSmartSlotCount];  // 2
  std::uint8_t OfflineStatus;        // 362
  std::uint8_t SelfTestStatus;       // 363: high nibble status code, low nibble tens of percent left
  std::uint16_t OfflineTime;         // 364: seconds
  std::uint8_t VendorSpecific366;    // 366
  std::uint8_t OfflineCapability;    // 367
  std::uint16_t SmartCapability;     // 368
  std::uint8_t ErrorLogCapability;   // 370: kOvixErrorLoggingSupported
  std::uint8_t VendorSpecific371;    // 371
  std::uint8_t ShortPollTime;        // 372: minutes
  std::uint8_t ExtendedPollTime;     // 373: minutes
  std::uint8_t Unused[137];          // 374
  std::uint8_t Checksum;             // 511
};
static_assert(sizeof(OvixSmartReport) == 512);
static_assert(offsetof(OvixSmartReport, Values) == 2);
static_assert(offsetof(OvixSmartReport, OfflineStatus) == 362);
static_assert(offsetof(OvixSmartReport, SelfTestStatus) == 363);
static_assert(offsetof(OvixSmartReport, OfflineTime) == 364);
static_assert(offsetof(OvixSmartReport, OfflineCapability) == 367);
static_assert(offsetof(OvixSmartReport, SmartCapability) == 368);
static_assert(offsetof(OvixSmartReport, ErrorLogCapability) == 370);
static_assert(offsetof(OvixSmartReport, ShortPollTime) == 372);
static_assert(offsetof(OvixSmartReport, ExtendedPollTime) == 373);
static_assert(offsetof(OvixSmartReport, Checksum) == 511);

// One entry of the threshold sector, paired with the attribute entry at the same position.
struct OvixSmartThreshold {
  std::uint8_t Id;            // 0: never compared
  std::uint8_t Threshold;     // 1
  std::uint8_t Reserved[10];  // 2
};
static_assert(sizeof(OvixSmartThreshold) == 12);
static_assert(offsetof(OvixSmartThreshold, Threshold) == 1);

// The threshold sector (SMART READ ATTRIBUTE THRESHOLDS).
struct OvixSmartLimits {
  std::uint16_t Revision;               // 0
  OvixSmartThreshold Thresholds[kOvixSmartSlotCount];  // 2
  std::uint8_t Unused[149];             // 362
  std::uint8_t Checksum;                // 511
};
static_assert(sizeof(OvixSmartLimits) == 512);
static_assert(offsetof(OvixSmartLimits, Thresholds) == 2);
static_assert(offsetof(OvixSmartLimits, Checksum) == 511);

// One command sent before a logged error: its registers and when it was sent.
struct OvixSmartLogCommand {
  std::uint8_t DeviceControl;  // 0  DC
  std::uint8_t Features;       // 1  FR
  std::uint8_t SectorCount;    // 2  SC
  std::uint8_t LbaLow;         // 3  LL
  std::uint8_t LbaMid;         // 4  LM
  std::uint8_t LbaHigh;        // 5  LH
  std::uint8_t Device;         // 6  DR
  std::uint8_t Command;        // 7  CR
  std::uint32_t Timestamp;     // 8: milliseconds since power-on
};
static_assert(sizeof(OvixSmartLogCommand) == 12);
static_assert(offsetof(OvixSmartLogCommand, Timestamp) == 8);

// The registers after a logged error and the device's state and age when it happened.
struct OvixSmartLogError {
  std::uint8_t Reserved;          // 0
  std::uint8_t Error;             // 1  ER
  std::uint8_t SectorCount;       // 2  SC
  std::uint8_t LbaLow;            // 3  LL
  std::uint8_t LbaMid;            // 4  LM
  std::uint8_t LbaHigh;           // 5  LH
  std::uint8_t Device;            // 6  DR
  std::uint8_t Status;            // 7  SR
  std::uint8_t Extended[19];      // 8
  std::uint8_t State;             // 27: bits 0-3
  std::uint16_t LifeTimestamp;    // 28: power-on hours
};
static_assert(sizeof(OvixSmartLogError) == 30);
static_assert(offsetof(OvixSmartLogError, Error) == 1);
static_assert(offsetof(OvixSmartLogError, Status) == 7);
static_assert(offsetof(OvixSmartLogError, State) == 27);
static_assert(offsetof(OvixSmartLogError, LifeTimestamp) == 28);

struct OvixSmartLogEntry {
  OvixSmartLogCommand Commands[5];  // 0
  OvixSmartLogError Error;          // 60
};
static_assert(sizeof(OvixSmartLogEntry) == 90);
static_assert(offsetof(OvixSmartLogEntry, Error) == 60);

// The summary error log sector (SMART READ LOG, address 1).
struct OvixSmartLog {
  std::uint8_t Version;              // 0
  std::uint8_t Index;                // 1: entry of the most recent error, 1..5; 0 = empty
  OvixSmartLogEntry Entries[5];      // 2
  std::uint16_t DeviceErrorCount;    // 452
  std::uint8_t Reserved[57];         // 454
  std::uint8_t Checksum;             // 511
};
static_assert(sizeof(OvixSmartLog) == 512);
static_assert(offsetof(OvixSmartLog, Entries) == 2);
static_assert(offsetof(OvixSmartLog, DeviceErrorCount) == 452);
static_assert(offsetof(OvixSmartLog, Checksum) == 511);

#pragma pack(pop)

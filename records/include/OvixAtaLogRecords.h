// The drive's further logs as it returns them, page by page: the log directory, the extended
// comprehensive error log (03h), the selective self-test log (09h), SCT status (E0h), the SCT
// temperature history table (E1h) and the SCT command sector. Little-endian, byte-packed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint8_t kOvixLogDirectoryAddress = 0x00;
constexpr std::uint8_t kOvixExtErrorLogAddress = 0x03;
constexpr std::uint8_t kOvixDeviceStatisticsAddress = 0x04;
constexpr std::uint8_t kOvixSelectiveSelfTestLogAddress = 0x09;
constexpr std::uint8_t kOvixPhyEventCountersAddress = 0x11;
constexpr std::uint8_t kOvixSctCommandStatusAddress = 0xE0;
constexpr std::uint8_t kOvixSctDataTransferAddress = 0xE1;

constexpr int kOvixExtErrorLogPageEntries = 4;
constexpr int kOvixErrorCommandsPerEntry = 5;
constexpr int kOvixSelectiveSpans = 5;
constexpr int kOvixSctHistoryMaxSamples = 478;

#pragma pack(push, 1)

// The log directory (00h): a version word, then each log's page count at its address.
struct OvixLogDirectory {
  std::uint16_t Version;
  std::uint16_t Pages[255];  // Pages[n - 1]: the pages of log n
};
static_assert(sizeof(OvixLogDirectory) == 512);
static_assert(offsetof(OvixLogDirectory, Pages) == 2);

// A command before an error, as the extended comprehensive error log keeps it. The LBA's six bytes
// are stored interleaved: 7:0, 31:24, 15:8, 39:32, 23:16, 47:40.
struct OvixExtErrorCommand {
  std::uint8_t DeviceControl;  // 0
  std::uint8_t Features[2];    // 1: 7:0, 15:8
  std::uint8_t Count[2];       // 3: 7:0, 15:8
  std::uint8_t Lba[6];         // 5
  std::uint8_t Device;         // 11
  std::uint8_t Command;        // 12
  std::uint8_t Reserved;       // 13
  std::uint32_t Timestamp;     // 14: milliseconds since power-on
};
static_assert(sizeof(OvixExtErrorCommand) == 18);
static_assert(offsetof(OvixExtErrorCommand, Lba) == 5);
static_assert(offsetof(OvixExtErrorCommand, Command) == 12);
static_assert(offsetof(OvixExtErrorCommand, Timestamp) == 14);

// The registers the drive answered the failing command with, and its state then.
struct OvixExtErrorStatus {
  std::uint8_t Transport;       // 0
  std::uint8_t Error;           // 1
  std::uint8_t Count[2];        // 2
  std::uint8_t Lba[6];          // 4: the same interleave as the commands'
  std::uint8_t Device;          // 10
  std::uint8_t Status;          // 11
  std::uint8_t Extended[19];    // 12
  std::uint8_t State;           // 31: bits 3-0 the drive's state
  std::uint16_t LifetimeHours;  // 32
};
static_assert(sizeof(OvixExtErrorStatus) == 34);
static_assert(offsetof(OvixExtErrorStatus, Lba) == 4);
static_assert(offsetof(OvixExtErrorStatus, Status) == 11);
static_assert(offsetof(OvixExtErrorStatus, State) == 31);
static_assert(offsetof(OvixExtErrorStatus, LifetimeHours) == 32);

struct OvixExtErrorEntry {
  OvixExtErrorCommand Commands[kOvixErrorCommandsPerEntry];  // 0: the last one is the failing command
  OvixExtErrorStatus Error;                                   // 90
};
static_assert(sizeof(OvixExtErrorEntry) == 124);
static_assert(offsetof(OvixExtErrorEntry, Error) == 90);

// A page of the extended comprehensive error log: the ring runs over four entries a page; the
// first page's index names the newest (from 1) and its count all errors the drive has logged.
struct OvixExtErrorLogPage {
  std::uint8_t Version;                                  // 0
  std::uint8_t Reserved;                                 // 1
  std::uint16_t Index;                                   // 2
  OvixExtErrorEntry Entries[kOvixExtErrorLogPageEntries];  // 4
  std::uint16_t ErrorCount;                              // 500
  std::uint8_t Reserved2[9];                             // 502
  std::uint8_t Checksum;                                 // 511
};
static_assert(sizeof(OvixExtErrorLogPage) == 512);
static_assert(offsetof(OvixExtErrorLogPage, Index) == 2);
static_assert(offsetof(OvixExtErrorLogPage, Entries) == 4);
static_assert(offsetof(OvixExtErrorLogPage, ErrorCount) == 500);

struct OvixSelectiveSpan {
  std::uint64_t FirstLba;
  std::uint64_t LastLba;
};
static_assert(sizeof(OvixSelectiveSpan) == 16);

// The selective self-test log (09h): the spans a selective test covers and where it stands.
struct OvixSelectiveSelfTestLog {
  std::uint16_t Revision;                         // 0
  OvixSelectiveSpan Spans[kOvixSelectiveSpans];   // 2
  std::uint8_t Reserved[410];                     // 82
  std::uint64_t CurrentLba;                       // 492
  std::uint16_t CurrentSpan;                      // 500: 1..5; past 5 the rest of the disk
  std::uint16_t Flags;                            // 502
  std::uint8_t Vendor[4];                         // 504
  std::uint16_t PendingMinutes;                   // 508: minutes to wait after power-up
  std::uint8_t Reserved2;                         // 510
  std::uint8_t Checksum;                          // 511
};
static_assert(sizeof(OvixSelectiveSelfTestLog) == 512);
static_assert(offsetof(OvixSelectiveSelfTestLog, Spans) == 2);
static_assert(offsetof(OvixSelectiveSelfTestLog, CurrentLba) == 492);
static_assert(offsetof(OvixSelectiveSelfTestLog, CurrentSpan) == 500);
static_assert(offsetof(OvixSelectiveSelfTestLog, Flags) == 502);
static_assert(offsetof(OvixSelectiveSelfTestLog, PendingMinutes) == 508);

// SCT status (E0h read): the SCT state and the drive's temperatures.
struct OvixSctStatus {
  std::uint16_t FormatVersion;        // 0
  std::uint16_t SctVersion;           // 2
  std::uint16_t SctSpec;              // 4
  std::uint32_t Flags;                // 6
  std::uint8_t DeviceState;           // 10
  std::uint8_t Reserved[3];           // 11
  std::uint16_t ExtendedStatus;       // 14: of the last SCT command; FFFFh: one is running
  std::uint16_t Action;               // 16: of the last SCT command
  std::uint16_t Function;             // 18
  std::uint8_t Reserved2[20];         // 20
  std::uint64_t BackgroundLba;        // 40
  std::uint8_t Reserved3[152];        // 48
  std::int8_t CurrentTemperature;     // 200: °C, 80h none
  std::int8_t PowerCycleMin;          // 201
  std::int8_t PowerCycleMax;          // 202
  std::int8_t LifetimeMin;            // 203
  std::int8_t LifetimeMax;            // 204
  std::int8_t SpecifiedMax;           // 205
  std::uint32_t OverLimitCount;       // 206
  std::uint32_t UnderLimitCount;      // 210
  std::uint16_t SmartStatus;          // 214
  std::uint16_t MinErcTime;           // 216: 100 ms units
  std::uint8_t Reserved4[262];        // 218
  std::uint8_t Vendor[32];            // 480
};
static_assert(sizeof(OvixSctStatus) == 512);
static_assert(offsetof(OvixSctStatus, DeviceState) == 10);
static_assert(offsetof(OvixSctStatus, ExtendedStatus) == 14);
static_assert(offsetof(OvixSctStatus, BackgroundLba) == 40);
static_assert(offsetof(OvixSctStatus, CurrentTemperature) == 200);
static_assert(offsetof(OvixSctStatus, OverLimitCount) == 206);
static_assert(offsetof(OvixSctStatus, SmartStatus) == 214);
static_assert(offsetof(OvixSctStatus, MinErcTime) == 216);
static_assert(offsetof(OvixSctStatus, Vendor) == 480);

// The SCT temperature history table (E1h after the data-table request).
struct OvixSctTemperatureHistory {
  std::uint16_t FormatVersion;     // 0
  std::uint16_t SamplingPeriod;    // 2: minutes
  std::uint16_t Interval;          // 4: minutes between entries
  std::int8_t MaxOperating;        // 6
  std::int8_t OverLimit;           // 7
  std::int8_t MinOperating;        // 8
  std::int8_t UnderLimit;          // 9
  std::uint8_t Reserved[20];       // 10
  std::uint16_t Size;              // 30: the ring's length
  std::uint16_t Index;             // 32: the last entry written, from 0
  std::int8_t Ring[kOvixSctHistoryMaxSamples];  // 34: °C, 80h none
};
static_assert(sizeof(OvixSctTemperatureHistory) == 512);
static_assert(offsetof(OvixSctTemperatureHistory, Interval) == 4);
static_assert(offsetof(OvixSctTemperatureHistory, MaxOperating) == 6);
static_assert(offsetof(OvixSctTemperatureHistory, Size) == 30);
static_assert(offsetof(OvixSctTemperatureHistory, Ring) == 34);

// The sector an SCT command is written as (SMART WRITE LOG E0h).
struct OvixSctCommand {
  std::uint16_t Action;      // 0: 3 Error Recovery Control, 5 data table
  std::uint16_t Function;    // 2: data table 1 read; ERC 2 get
  std::uint16_t Selection;   // 4: data table: which table; ERC: 1 read timer, 2 write timer
  std::uint16_t Value;       // 6
  std::uint8_t Reserved[504];
};
static_assert(sizeof(OvixSctCommand) == 512);
static_assert(offsetof(OvixSctCommand, Selection) == 4);

#pragma pack(pop)

// The records of the ATA log pages the emulated profiles hold, as a drive lays them out; the
// profile generator fills them. Little-endian, packed, sizes and offsets asserted.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovix::emulator {

#pragma pack(push, 1)

// SMART self-test log (06h): one descriptor.
struct SelfTestDescriptor {
  std::uint8_t TestType;     // LBA low of the EXECUTE OFF-LINE IMMEDIATE that ran it
  std::uint8_t Status;       // bits 7-4 result, 3-0 remaining in tens of percent
  std::uint16_t LifetimeHours;
  std::uint8_t Checkpoint;
  std::uint32_t FailingLba;  // 28-bit
  std::uint8_t Vendor[15];
};
static_assert(sizeof(SelfTestDescriptor) == 24);
static_assert(offsetof(SelfTestDescriptor, FailingLba) == 5);

struct SelfTestLogPage {
  std::uint16_t Revision;
  SelfTestDescriptor Entries[21];
  std::uint8_t Vendor[2];
  std::uint8_t NewestIndex;  // 1-based; 0: no test logged
  std::uint8_t Reserved[2];
  std::uint8_t Checksum;
};
static_assert(sizeof(SelfTestLogPage) == 512);
static_assert(offsetof(SelfTestLogPage, NewestIndex) == 508);

// Extended self-test log (07h): one descriptor, a 48-bit failing LBA.
struct ExtSelfTestDescriptor {
  std::uint8_t TestType;
  std::uint8_t Status;
  std::uint16_t LifetimeHours;
  std::uint8_t Checkpoint;
  std::uint8_t FailingLba[6];
  std::uint8_t Vendor[15];
};
static_assert(sizeof(ExtSelfTestDescriptor) == 26);

struct ExtSelfTestLogPage {
  std::uint8_t Version;
  std::uint8_t Reserved;
  std::uint16_t NewestIndex;  // 1-based, page 0 only
  ExtSelfTestDescriptor Entries[19];
  std::uint8_t Vendor[13];
  std::uint8_t Checksum;
};
static_assert(sizeof(ExtSelfTestLogPage) == 512);
static_assert(offsetof(ExtSelfTestLogPage, Entries) == 4);

// Extended comprehensive error log (03h). LBA bytes interleave: 7:0, 31:24, 15:8, 39:32, 23:16, 47:40.
struct ExtErrorCommand {
  std::uint8_t DeviceControl;
  std::uint8_t Features[2];
  std::uint8_t Count[2];
  std::uint8_t Lba[6];
  std::uint8_t Device;
  std::uint8_t Command;
  std::uint8_t Reserved;
  std::uint32_t Timestamp;  // milliseconds since power-on
};
static_assert(sizeof(ExtErrorCommand) == 18);

struct ExtErrorRecord {
  std::uint8_t TransportSpecific;
  std::uint8_t Error;
  std::uint8_t Count[2];
  std::uint8_t Lba[6];
  std::uint8_t Device;
  std::uint8_t Status;
  std::uint8_t Extended[19];
  std::uint8_t State;
  std::uint16_t LifetimeHours;
};
static_assert(sizeof(ExtErrorRecord) == 34);
static_assert(offsetof(ExtErrorRecord, State) == 31);

struct ExtErrorEntry {
  ExtErrorCommand Commands[5];  // the last is the one that failed
  ExtErrorRecord Error;
};
static_assert(sizeof(ExtErrorEntry) == 124);

struct ExtErrorLogPage {
  std::uint8_t Version;
  std::uint8_t Reserved;
  std::uint16_t NewestIndex;  // 1-based, page 0 only
  ExtErrorEntry Entries[4];
  std::uint16_t ErrorCount;   // page 0 only
  std::uint8_t Reserved2[9];
  std::uint8_t Checksum;
};
static_assert(sizeof(ExtErrorLogPage) == 512);
static_assert(offsetof(ExtErrorLogPage, ErrorCount) == 500);

// Selective self-test log (09h).
struct SelectiveSpan {
  std::uint64_t First;
  std::uint64_t Last;
};
struct SelectiveSelfTestLogPage {
  std::uint16_t Revision;
  SelectiveSpan Spans[5];
  std::uint8_t Reserved[410];
  std::uint64_t CurrentLba;
  std::uint16_t CurrentSpan;
  std::uint16_t Flags;
  std::uint8_t Vendor[4];
  std::uint16_t PendingTime;
  std::uint8_t Reserved2;
  std::uint8_t Checksum;
};
static_assert(sizeof(SelectiveSelfTestLogPage) == 512);
static_assert(offsetof(SelectiveSelfTestLogPage, CurrentLba) == 492);
static_assert(offsetof(SelectiveSelfTestLogPage, CurrentSpan) == 500);
static_assert(offsetof(SelectiveSelfTestLogPage, PendingTime) == 508);

// SCT status (E0h read by SMART READ LOG).
struct SctStatusPage {
  std::uint16_t FormatVersion;
  std::uint16_t SctVersion;
  std::uint16_t SctSpec;
  std::uint32_t Flags;
  std::uint16_t DeviceState;
  std::uint8_t Reserved[2];
  std::uint16_t ExtendedStatus;
  std::uint16_t LastAction;
  std::uint16_t LastFunction;
  std::uint8_t Reserved2[20];
  std::uint64_t BackgroundLba;
  std::uint8_t Reserved3[152];
  std::int8_t CurrentTemperature;
  std::int8_t PowerCycleMin;
  std::int8_t PowerCycleMax;
  std::int8_t LifetimeMin;
  std::int8_t LifetimeMax;
  std::int8_t SpecifiedMax;
  std::uint32_t OverLimitCount;
  std::uint32_t UnderLimitCount;
  std::uint16_t SmartStatus;
  std::uint16_t MinErcTime;
  std::uint8_t Reserved4[262];
  std::uint8_t Vendor[32];
};
static_assert(sizeof(SctStatusPage) == 512);
static_assert(offsetof(SctStatusPage, DeviceState) == 10);
static_assert(offsetof(SctStatusPage, BackgroundLba) == 40);
static_assert(offsetof(SctStatusPage, CurrentTemperature) == 200);
static_assert(offsetof(SctStatusPage, SmartStatus) == 214);

// SCT temperature history table (E1h, after the data-table request).
struct SctTemperatureHistoryPage {
  std::uint16_t FormatVersion;
  std::uint16_t SamplingPeriod;  // minutes
  std::uint16_t Interval;        // minutes between logged samples
  std::int8_t MaxOperating;
  std::int8_t OverLimit;
  std::int8_t MinOperating;
  std::int8_t UnderLimit;
  std::uint8_t Reserved[20];
  std::uint16_t RingSize;
  std::uint16_t NewestIndex;  // 0-based
  std::int8_t Ring[478];
};
static_assert(sizeof(SctTemperatureHistoryPage) == 512);
static_assert(offsetof(SctTemperatureHistoryPage, RingSize) == 30);
static_assert(offsetof(SctTemperatureHistoryPage, Ring) == 34);

#pragma pack(pop)

}  // namespace ovix::emulator

// The pages an NVMe controller returns, laid out as the controller sends them (little-endian):
// the SMART / Health Information log, Identify Controller, the error-information and self-test logs.
// Shared by the backends that build or pass them on and the reader that decodes them.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ovix::platform {

static_assert(std::endian::native == std::endian::little, "NVMe records assume a little-endian host");

constexpr std::size_t kNvmeHealthLogSize = 512;
constexpr std::size_t kNvmeIdentifySize = 4096;
using NvmeHealthLogPage = std::array<std::uint8_t, kNvmeHealthLogSize>;
using NvmeIdentifyPage = std::array<std::uint8_t, kNvmeIdentifySize>;

constexpr std::size_t kNvmeTemperatureSensors = 8;

#pragma pack(push, 1)

// SMART / Health Information (log page 02h). The 16-byte counters are kept as two 64-bit halves,
// low half first, so that no value is cut.
struct NvmeCounter128 {
  std::uint64_t Low;
  std::uint64_t High;
};
static_assert(sizeof(NvmeCounter128) == 16);

struct NvmeHealthLogRecord {
  std::uint8_t CriticalWarning;            // 0: bit 0 spare, 1 temperature, 2 reliability, 3 read-only, 4 volatile backup
  std::uint16_t CompositeTemperature;      // 1: kelvin
  std::uint8_t AvailableSpare;             // 3: percent
  std::uint8_t AvailableSpareThreshold;    // 4: percent
  std::uint8_t PercentageUsed;             // 5: may exceed 100
  std::uint8_t Reserved6[26];              // 6
  NvmeCounter128 DataUnitsRead;            // 32: units of 1000 sectors of 512 bytes
  NvmeCounter128 DataUnitsWritten;         // 48
  NvmeCounter128 HostReadCommands;         // 64
  NvmeCounter128 HostWriteCommands;        // 80
  NvmeCounter128 ControllerBusyTime;       // 96: minutes
  NvmeCounter128 PowerCycles;              // 112
  NvmeCounter128 PowerOnHours;             // 128
  NvmeCounter128 UnsafeShutdowns;          // 144
  NvmeCounter128 MediaErrors;              // 160
  NvmeCounter128 ErrorLogEntries;          // 176
  std::uint32_t WarningTemperatureTime;    // 192: minutes
  std::uint32_t CriticalTemperatureTime;   // 196: minutes
  std::uint16_t TemperatureSensors[kNvmeTemperatureSensors];  // 200: kelvin, 0 = no sensor
  std::uint8_t Reserved216[296];           // 216
};
static_assert(sizeof(NvmeHealthLogRecord) == kNvmeHealthLogSize);
static_assert(offsetof(NvmeHealthLogRecord, CompositeTemperature) == 1);
static_assert(offsetof(NvmeHealthLogRecord, AvailableSpare) == 3);
static_assert(offsetof(NvmeHealthLogRecord, AvailableSpareThreshold) == 4);
static_assert(offsetof(NvmeHealthLogRecord, PercentageUsed) == 5);
static_assert(offsetof(NvmeHealthLogRecord, DataUnitsRead) == 32);
static_assert(offsetof(NvmeHealthLogRecord, DataUnitsWritten) == 48);
static_assert(offsetof(NvmeHealthLogRecord, HostReadCommands) == 64);
static_assert(offsetof(NvmeHealthLogRecord, HostWriteCommands) == 80);
static_assert(offsetof(NvmeHealthLogRecord, ControllerBusyTime) == 96);
static_assert(offsetof(NvmeHealthLogRecord, PowerCycles) == 112);
static_assert(offsetof(NvmeHealthLogRecord, PowerOnHours) == 128);
static_assert(offsetof(NvmeHealthLogRecord, UnsafeShutdowns) == 144);
static_assert(offsetof(NvmeHealthLogRecord, MediaErrors) == 160);
static_assert(offsetof(NvmeHealthLogRecord, ErrorLogEntries) == 176);
static_assert(offsetof(NvmeHealthLogRecord, WarningTemperatureTime) == 192);
static_assert(offsetof(NvmeHealthLogRecord, CriticalTemperatureTime) == 196);
static_assert(offsetof(NvmeHealthLogRecord, TemperatureSensors) == 200);

// Identify Controller (CNS 01h): only the fields a health read uses are named. Texts are ASCII,
// padded with spaces, in plain byte order (unlike ATA's swapped pairs).
struct NvmeIdentifyControllerRecord {
  std::uint16_t VendorId;                  // 0
  std::uint16_t SubsystemVendorId;         // 2
  char Serial[20];                         // 4
  char Model[40];                          // 24
  char Firmware[8];                        // 64
  std::uint8_t Bytes72To255[184];          // 72
  std::uint16_t OptionalAdminCommands;     // 256: OACS; bit 4: device self-test
  std::uint8_t Bytes258To261[4];           // 258
  std::uint8_t ErrorLogPageEntries;        // 262: ELPE, entries kept less one
  std::uint8_t Bytes263To265[3];           // 263
  std::uint16_t WarningTemperature;        // 266: WCTEMP, kelvin; 0 = not reported
  std::uint16_t CriticalTemperature;       // 268: CCTEMP, kelvin; 0 = not reported
  std::uint8_t Bytes270To4095[3826];       // 270
};
static_assert(sizeof(NvmeIdentifyControllerRecord) == kNvmeIdentifySize);
static_assert(offsetof(NvmeIdentifyControllerRecord, Serial) == 4);
static_assert(offsetof(NvmeIdentifyControllerRecord, Model) == 24);
static_assert(offsetof(NvmeIdentifyControllerRecord, Firmware) == 64);
static_assert(offsetof(NvmeIdentifyControllerRecord, OptionalAdminCommands) == 256);
static_assert(offsetof(NvmeIdentifyControllerRecord, ErrorLogPageEntries) == 262);
static_assert(offsetof(NvmeIdentifyControllerRecord, WarningTemperature) == 266);
static_assert(offsetof(NvmeIdentifyControllerRecord, CriticalTemperature) == 268);

constexpr std::uint16_t kNvmeOacsDeviceSelfTest = 1u << 4;

// One entry of the error-information log (log page 01h); the log is as many of them as the
// controller keeps (ELPE + 1), newest first, and an entry whose error count is 0 holds nothing.
constexpr std::size_t kNvmeErrorEntrySize = 64;
struct NvmeErrorEntryRecord {
  std::uint64_t ErrorCount;                // 0: unique, grows with every error; 0 = empty entry
  std::uint16_t SubmissionQueueId;         // 8
  std::uint16_t CommandId;                 // 10
  std::uint16_t StatusField;               // 12: bit 0 phase tag, bits 1-15 the status
  std::uint16_t ParameterErrorLocation;    // 14: byte in bits 0-7, bit in 8-10; FFFFh = none
  std::uint64_t Lba;                       // 16: first failing LBA
  std::uint32_t Nsid;                      // 24
  std::uint8_t VendorSpecificPage;         // 28: log page with more, 0 = none
  std::uint8_t TransportType;              // 29
  std::uint8_t Reserved30[2];              // 30
  std::uint64_t CommandSpecific;           // 32
  std::uint16_t TransportSpecific;         // 40
  std::uint8_t Reserved42[22];             // 42
};
static_assert(sizeof(NvmeErrorEntryRecord) == kNvmeErrorEntrySize);
static_assert(offsetof(NvmeErrorEntryRecord, SubmissionQueueId) == 8);
static_assert(offsetof(NvmeErrorEntryRecord, StatusField) == 12);
static_assert(offsetof(NvmeErrorEntryRecord, ParameterErrorLocation) == 14);
static_assert(offsetof(NvmeErrorEntryRecord, Lba) == 16);
static_assert(offsetof(NvmeErrorEntryRecord, Nsid) == 24);
static_assert(offsetof(NvmeErrorEntryRecord, VendorSpecificPage) == 28);
static_assert(offsetof(NvmeErrorEntryRecord, CommandSpecific) == 32);
static_assert(offsetof(NvmeErrorEntryRecord, TransportSpecific) == 40);

// Device self-test log (log page 06h): the test running now, then the last 20 results, newest first.
constexpr std::size_t kNvmeSelfTestResults = 20;
struct NvmeSelfTestResultRecord {
  std::uint8_t CodeAndResult;              // 0: bits 4-7 the test's code, bits 0-3 its result (Fh: unused)
  std::uint8_t SegmentNumber;              // 1: the segment that failed, 0 = none
  std::uint8_t ValidInfo;                  // 2: bit 0 NSID, 1 failing LBA, 2 status code type, 3 status code
  std::uint8_t Reserved3;                  // 3
  std::uint64_t PowerOnHours;              // 4
  std::uint32_t Nsid;                      // 12
  std::uint64_t FailingLba;                // 16
  std::uint8_t StatusCodeType;             // 24: bits 0-2
  std::uint8_t StatusCode;                 // 25
  std::uint8_t VendorSpecific[2];          // 26
};
static_assert(sizeof(NvmeSelfTestResultRecord) == 28);
static_assert(offsetof(NvmeSelfTestResultRecord, PowerOnHours) == 4);
static_assert(offsetof(NvmeSelfTestResultRecord, Nsid) == 12);
static_assert(offsetof(NvmeSelfTestResultRecord, FailingLba) == 16);
static_assert(offsetof(NvmeSelfTestResultRecord, StatusCodeType) == 24);

constexpr std::size_t kNvmeSelfTestLogSize = 564;
using NvmeSelfTestLogPage = std::array<std::uint8_t, kNvmeSelfTestLogSize>;
struct NvmeSelfTestLogRecord {
  std::uint8_t CurrentOperation;           // 0: bits 0-3; 0 = none, else the running test's code
  std::uint8_t CurrentCompletion;          // 1: bits 0-6, percent done
  std::uint8_t Reserved2[2];               // 2
  NvmeSelfTestResultRecord Results[kNvmeSelfTestResults];  // 4
};
static_assert(sizeof(NvmeSelfTestLogRecord) == kNvmeSelfTestLogSize);
static_assert(offsetof(NvmeSelfTestLogRecord, Results) == 4);

#pragma pack(pop)

// Copies a page into its record and back; the records are plain bytes, so this is the whole decoding.
template <typename Record, std::size_t N>
Record NvmeRecordFrom(const std::array<std::uint8_t, N>& page) {
  static_assert(sizeof(Record) == N);
  Record record;
  std::memcpy(&record, page.data(), N);
  return record;
}

template <std::size_t N, typename Record>
std::array<std::uint8_t, N> NvmePageFrom(const Record& record) {
  static_assert(sizeof(Record) == N);
  std::array<std::uint8_t, N> page{};
  std::memcpy(page.data(), &record, N);
  return page;
}

}  // namespace ovix::platform

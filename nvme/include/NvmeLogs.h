// The NVMe controller's own logs beside its health log: the error-information log, the device
// self-test log and the composite temperature's thresholds; decoders over the bytes a controller
// returns, reads through a drive set, and starting or aborting the device self-test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DriveSet.h"
#include "OvixNvme.h"

namespace ovix::nvme {

// A completion's status field without its phase tag: the type in bits 8-10, the code in 0-7.
struct NvmeStatus {
  std::uint16_t Field = 0;
  std::uint8_t Type() const { return static_cast<std::uint8_t>((Field >> 8) & 0x7); }
  std::uint8_t Code() const { return static_cast<std::uint8_t>(Field & 0xFF); }
  bool More() const { return (Field & 0x2000) != 0; }
  bool DoNotRetry() const { return (Field & 0x4000) != 0; }
  // What the status means, as people read it ("Invalid Field in Command"); a plain description of
  // its type and code for one the table does not hold.
  std::string Text() const;
  bool operator==(const NvmeStatus&) const = default;
};

struct NvmeErrorEntry {
  std::uint64_t ErrorCount = 0;
  std::uint16_t SubmissionQueueId = 0;
  std::uint16_t CommandId = 0;
  NvmeStatus Status;
  bool PhaseTag = false;
  std::uint16_t ParameterErrorLocation = 0;  // FFFFh: none
  std::uint64_t Lba = 0;
  std::uint32_t Nsid = 0;
  std::uint8_t VendorSpecificPage = 0;
  std::uint8_t TransportType = 0;
  std::uint64_t CommandSpecific = 0;
  std::uint16_t TransportSpecific = 0;
  bool operator==(const NvmeErrorEntry&) const = default;
};

struct NvmeErrorLog {
  std::size_t EntriesRead = 0;          // the entries the controller keeps, empty ones included
  std::vector<NvmeErrorEntry> Entries;  // the ones holding an error, newest first
  // The largest error count in the log; 0 when it holds none.
  std::uint64_t NewestErrorCount() const;
};

enum class NvmeSelfTestCode : std::uint8_t { None = 0x0, Short = 0x1, Extended = 0x2, VendorSpecific = 0xE };
std::string_view SelfTestCodeName(std::uint8_t code);

struct NvmeSelfTestResult {
  std::uint8_t Code = 0;    // the test's code (1 short, 2 extended, Eh vendor specific)
  std::uint8_t Result = 0;  // 0 no error, 1-9 as SelfTestResultText says
  std::uint8_t Segment = 0;
  std::uint8_t ValidInfo = 0;
  std::uint64_t PowerOnHours = 0;
  std::optional<std::uint32_t> Nsid;
  std::optional<std::uint64_t> FailingLba;
  std::optional<std::uint8_t> StatusCodeType;
  std::optional<std::uint8_t> StatusCode;
  bool Failed() const { return Result >= 5 && Result <= 7; }
  bool operator==(const NvmeSelfTestResult&) const = default;
};
std::string_view SelfTestResultText(std::uint8_t result);

struct NvmeSelfTestLog {
  std::uint8_t CurrentOperation = 0;   // 0: none running, else the running test's code
  std::uint8_t CurrentCompletion = 0;  // percent done of the running test
  std::vector<NvmeSelfTestResult> Results;  // newest first, unused entries left out
};

struct NvmeTemperatureThresholds {
  std::uint16_t OverKelvin = 0;
  std::uint16_t UnderKelvin = 0;
};

// A decoder's answer: the log, or why it refused the bytes (the log lied about itself).
template <typename Log>
struct Decoded {
  std::optional<Log> Value;
  std::string Refusal;
};

Decoded<NvmeErrorLog> DecodeErrorLog(std::span<const std::uint8_t> bytes);
Decoded<NvmeSelfTestLog> DecodeSelfTestLog(std::span<const std::uint8_t> bytes);
// From the completion's dword 0 of Get Features 04h, over and under.
NvmeTemperatureThresholds DecodeTemperatureThresholds(std::uint32_t overDword, std::uint32_t underDword);

// How a read of one log went; the rest of the drive shows whatever happened here.
enum class NvmeLogState : std::uint8_t {
  Read,     // decoded
  NotKept,  // the controller says it keeps no such log
  Failed,   // the command failed (the reason has its status)
  Refused,  // the controller's answer lied about itself (the reason says how)
  NotAsked, // the caller did not ask for it
};
// "read", "not kept", "failed", "refused", "not asked"
std::string_view NvmeLogStateName(NvmeLogState state);

template <typename Log>
struct NvmeLogRead {
  NvmeLogState State = NvmeLogState::NotAsked;
  std::optional<Log> Value;
  std::string Reason;  // empty when read
};

struct NvmeLogs {
  NvmeLogRead<NvmeErrorLog> ErrorLog;
  NvmeLogRead<NvmeSelfTestLog> SelfTestLog;
  NvmeLogRead<NvmeTemperatureThresholds> Thresholds;
};

// Identify Controller on its own, for the capabilities: one admin command.
struct NvmeIdentifyRead {
  std::optional<NvmeIdentity> Identity;
  NvmeCapabilities Capabilities;
  std::string Failure;  // why there is none
};
NvmeIdentifyRead ReadNvmeIdentify(drives::DriveSet& set, std::size_t index);

// Which logs a read asks for: a caller that needs fewer sends fewer commands.
struct NvmeLogChoice {
  bool ErrorLog = true;
  bool SelfTestLog = true;
  bool Thresholds = true;
};

// The logs chosen, after Identify has said what the controller keeps: the error log in parts of at
// most one transfer, the self-test log only where the controller has the self-test, both thresholds.
NvmeLogs ReadNvmeLogs(drives::DriveSet& set, std::size_t index, const NvmeCapabilities& capabilities,
                      const NvmeLogChoice& choice = {});
// The self-test log alone, for following a running test.
NvmeLogRead<NvmeSelfTestLog> ReadNvmeSelfTestLog(drives::DriveSet& set, std::size_t index);

enum class NvmeSelfTestOutcome : std::uint8_t { Sent, NotSupported, Failed };
struct NvmeSelfTestStart {
  NvmeSelfTestOutcome Outcome = NvmeSelfTestOutcome::Failed;
  std::string Reason;  // for NotSupported and Failed
};
// Sends Device Self-test with `code` (1 short, 2 extended, Fh abort) to every namespace, only where
// `capabilities` says the controller has it.
NvmeSelfTestStart SendNvmeSelfTest(drives::DriveSet& set, std::size_t index, const NvmeCapabilities& capabilities,
                                   std::uint8_t code);

}  // namespace ovix::nvme

// The drive's self-test logs decoded: the SMART self-test log (06h) and the extended self-test log
// (07h), each entry's test, result, part left, power-on hours and first failing LBA, newest first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DriveReader.h"
#include "OvixSelfTestLogRecords.h"

namespace ovix::cli {

struct SelfTestEntry {
  std::uint8_t Type = 0;    // the LBA low of the EXECUTE OFF-LINE IMMEDIATE that ran it
  std::uint8_t Status = 0;  // the status byte: the result in bits 7-4, tenths left in bits 3-0
  int RemainingPercent = 0;
  std::uint32_t LifetimeHours = 0;
  std::optional<std::uint64_t> FailingLba;  // a failed test's first failing LBA, when the drive gives one
};

// One of the two logs, as read: its entries, or why there are none.
struct SelfTestLogView {
  std::uint8_t Address = 0;
  bool Read = false;             // the drive gave the log's pages
  std::string NotRead;           // else why: "not supported by the drive", or the failure
  int Revision = 0;
  std::size_t Pages = 0;
  std::vector<SelfTestEntry> Entries;  // newest first
  int ErrorCountTotal = 0;             // failed tests
  int ErrorCountOutdated = 0;          // of those, the ones an extended test passed since
};

// The logs show --all asks a read for: the SMART self-test log's page, every page of the extended.
inline constexpr drives::LogRequest kSelfTestLogRequests[] = {{kOvixSelfTestLogAddress, 0, 1},
                                                              {kOvixExtSelfTestLogAddress, 0, 0}};

// The two logs of a reading, in that order; empty when the read was not asked for them.
std::vector<SelfTestLogView> SelfTestLogsOf(const drives::AtaReading& reading);

// Decodes the pages of log 06h or 07h.
SelfTestLogView DecodeSelfTestLog(std::uint8_t address, std::span<const std::uint8_t> pages);

// "Short offline", "Extended captive", "Vendor (0x40)", …
std::string SelfTestTypeText(std::uint8_t type);
// "Completed without error", "Completed: read failure", …
std::string SelfTestStatusText(std::uint8_t status);
// Passed (result 0), failed (results 3 to 8), or neither (aborted, interrupted, running, unknown).
std::optional<bool> SelfTestPassed(std::uint8_t status);

}  // namespace ovix::cli

// Decodes the self-test logs through their records: the ring walked back from the newest entry,
// unused descriptors skipped, and the texts of the test types and results.
#include "SelfTestLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace ovix::cli {
namespace {

// Turns raw self-test log pages into views whose entries run from newest to oldest. SelfTestLogsOf
// picks the logs that were asked for and DecodeSelfTestLog checks their size, then hands them to
// the decoder for their address. Both decoders pass descriptors through EntryOf, and CountErrors
// runs last because it relies on the finished order. A log that could not be read still yields a
// view, with the reason in NotRead.
constexpr std::size_t kPageSize = 512;
constexpr std::uint8_t kStatusInProgress = 0xF;
constexpr std::uint8_t kExtendedOffline = 0x02;
constexpr std::uint8_t kExtendedCaptive = 0x82;
// All bits set means that no failing address was recorded; EntryOf accepts only addresses below
// this.
constexpr std::uint64_t kNoLba28 = 0xFFFFFFFF;
constexpr std::uint64_t kNoLba48 = 0xFFFFFFFFFFFF;

struct TypeText {
  std::uint8_t type;
  const char* text;
};
constexpr TypeText kTypeTexts[] = {
    {0x00, "Offline"},           {0x01, "Short offline"},      {0x02, "Extended offline"},
    {0x03, "Conveyance offline"}, {0x04, "Selective offline"}, {0x7F, "Abort offline test"},
    {0x81, "Short captive"},     {0x82, "Extended captive"},   {0x83, "Conveyance captive"},
    {0x84, "Selective captive"},
};

// Indexed by the result code, the high four bits of the status byte, so the order must not change.
constexpr const char* kStatusTexts[] = {
    "Completed without error",       "Aborted by host",           "Interrupted (host reset)",
    "Fatal or unknown error",        "Completed: unknown failure", "Completed: electrical failure",
    "Completed: servo/seek failure", "Completed: read failure",   "Completed: handling damage??",
};

// The star takes the width from digits, padding with zeros: 5 with two digits becomes 0x05.
std::string WithHex(const char* word, unsigned value, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%s (0x%0*X)", word, digits, value);
  return text;
}

// A descriptor counts as unused only when every byte is zero.
bool Unused(const void* descriptor, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(descriptor);
  return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
}

SelfTestEntry EntryOf(std::uint8_t type, std::uint8_t status, std::uint16_t hours, std::uint64_t lba,
                      std::uint64_t noLba) {
  SelfTestEntry entry;
  entry.Type = type;
  entry.Status = status;
  // The low four bits count tens of percent: status 0xF9 gives 90.
  entry.RemainingPercent = (status & 0x0F) * 10;
  entry.LifetimeHours = hours;
  // Compared with false explicitly, since an empty result, as for an aborted test, is neither
  // passed nor failed and must not carry an address.
  if (SelfTestPassed(status) == false && lba < noLba) entry.FailingLba = lba;
  return entry;
}

// Counts the failed tests, and those an extended test that passed after them has outdated.
void CountErrors(SelfTestLogView& view) {
  // Entries come newest first, so once this is set, the failures that follow in the loop are older
  // than a passed extended test.
  bool passedExtendedSince = false;
  for (const SelfTestEntry& entry : view.Entries) {
    if (SelfTestPassed(entry.Status) == false) {
      ++view.ErrorCountTotal;
      if (passedExtendedSince) ++view.ErrorCountOutdated;
    }
    const bool extended = entry.Type == kExtendedOffline || entry.Type == kExtendedCaptive;
    if (extended && SelfTestPassed(entry.Status) == true) passedExtendedSince = true;
  }
}

// Log 06h: one page, 21 descriptors; the index names the newest, 1-based.
void DecodeSmartLog(std::span<const std::uint8_t> pages, SelfTestLogView& view) {
  OvixSelfTestLog log;
  std::memcpy(&log, pages.data(), sizeof log);
  view.Revision = log.Revision;
  view.Pages = 1;
  // Index 0 marks a log without entries, and one past the ring names no slot; both leave the view
  // read but empty.
  if (log.Index == 0 || log.Index > kOvixSelfTestLogEntries) return;
  for (int back = 0; back < kOvixSelfTestLogEntries; ++back) {
    // Adding the ring size keeps the dividend from going negative: with 21 slots and index 1, the
    // walk visits slot 0, then 20, then 19.
    const int slot = (log.Index - 1 - back + kOvixSelfTestLogEntries) % kOvixSelfTestLogEntries;
    const OvixSelfTestDescriptor& d = log.Entries[slot];
    if (Unused(&d, sizeof d)) continue;
    view.Entries.push_back(EntryOf(d.TestType, d.Status, d.LifetimeHours, d.FailingLba, kNoLba28));
  }
}

// Log 07h: 19 descriptors a page, the ring over all pages; the first page's index names the newest.
void DecodeExtendedLog(std::span<const std::uint8_t> pages, SelfTestLogView& view) {
  // Copied into typed pages, so the records are not read in place from a byte buffer of unknown
  // alignment.
  std::vector<OvixExtSelfTestLogPage> log(pages.size() / kPageSize);
  std::memcpy(log.data(), pages.data(), log.size() * kPageSize);
  view.Revision = log[0].Version;
  view.Pages = log.size();
  const std::size_t slots = log.size() * kOvixExtSelfTestLogPageEntries;
  if (log[0].Index == 0 || log[0].Index > slots) return;
  for (std::size_t back = 0; back < slots; ++back) {
    // The ring size is added before back is subtracted, so the unsigned value cannot wrap. With
    // two pages, 38 slots and index 1, the second step gives slot 37, which is entry 18 of the
    // second page.
    const std::size_t slot = (log[0].Index - 1 + slots - back) % slots;
    const OvixExtSelfTestDescriptor& d =
        log[slot / kOvixExtSelfTestLogPageEntries].Entries[slot % kOvixExtSelfTestLogPageEntries];
    if (Unused(&d, sizeof d)) continue;
    std::uint64_t lba = 0;
    // The address is stored lowest byte first, so the loop starts at the highest: 56 34 12 00 00
    // 00 becomes 0x123456.
    for (int i = 5; i >= 0; --i) lba = lba << 8 | d.FailingLba[i];
    view.Entries.push_back(EntryOf(d.TestType, d.Status, d.LifetimeHours, lba, kNoLba48));
  }
}

}  // namespace

std::string SelfTestTypeText(std::uint8_t type) {
  const auto found = std::find_if(std::begin(kTypeTexts), std::end(kTypeTexts),
                                  [&](const TypeText& t) { return t.type == type; });
  if (found != std::end(kTypeTexts)) return found->text;
  // 0x7F is missing from the vendor range because the table has already matched it.
  const bool vendor = (type >= 0x40 && type <= 0x7E) || type >= 0x90;
  return WithHex(vendor ? "Vendor" : "Reserved", type, 2);
}

std::string SelfTestStatusText(std::uint8_t status) {
  const unsigned result = status >> 4;
  // Codes 0 to 8 have a text, 15 means running, and 9 to 14 fall through to the unknown form.
  if (result < std::size(kStatusTexts)) return kStatusTexts[result];
  if (result == kStatusInProgress) return "Self-test routine in progress";
  return WithHex("Unknown status", result, 1);
}

// Three outcomes: true for code 0, false for 3 to 8, and empty for tests that were aborted,
// interrupted, still running or have an unknown code.
std::optional<bool> SelfTestPassed(std::uint8_t status) {
  const unsigned result = status >> 4;
  if (result == 0) return true;
  if (result >= 3 && result <= 8) return false;
  return std::nullopt;
}

SelfTestLogView DecodeSelfTestLog(std::uint8_t address, std::span<const std::uint8_t> pages) {
  SelfTestLogView view;
  view.Address = address;
  // Also rejects empty input, so the decoders can rely on a first page being there.
  if (pages.size() < kPageSize || pages.size() % kPageSize != 0) {
    view.NotRead = "the drive gave no whole page";
    return view;
  }
  view.Read = true;
  if (address == kOvixSelfTestLogAddress) {
    // Only the first page is passed on, even if more were read.
    DecodeSmartLog(pages.first(kPageSize), view);
  } else {
    DecodeExtendedLog(pages, view);
  }
  CountErrors(view);
  return view;
}

std::vector<SelfTestLogView> SelfTestLogsOf(const drives::AtaReading& reading) {
  std::vector<SelfTestLogView> views;
  for (const drives::LogRequest& asked : kSelfTestLogRequests) {
    const auto found = std::find_if(reading.Logs.begin(), reading.Logs.end(),
                                    [&](const drives::LogRead& log) { return log.Address == asked.Address; });
    // A log missing from the reading gets no view, unlike one whose read failed.
    if (found == reading.Logs.end()) continue;
    if (found->Succeeded()) {
      views.push_back(DecodeSelfTestLog(asked.Address, found->Pages));
      continue;
    }
    SelfTestLogView view;
    view.Address = asked.Address;
    // Without a recorded failure, an unsuccessful read is reported as lack of support.
    view.NotRead = found->Failure ? drives::DescribeFailure(*found->Failure) : "not supported by the drive";
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace ovix::cli

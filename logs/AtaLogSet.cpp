// Decodes a reading's logs into the log set: each log's reads found by address, each decoder's
// refusal kept as that log's alone.
#include "AtaLogSet.h"

#include <algorithm>

#include "OvixAtaLogRecords.h"
#include "SctStatus.h"

namespace ovix::logs {
namespace {

using drives::AtaRequest;
using drives::LogRead;

// The pointers lead into `reading.Logs`, so they hold only while the reading lives and its log
// list is not changed. They keep the order in which the reads were made, which DecodeStatistics
// needs to find the page list in front.
std::vector<const LogRead*> ReadsOf(const drives::AtaReading& reading, std::uint8_t address) {
  std::vector<const LogRead*> reads;
  for (const LogRead& read : reading.Logs) {
    if (read.Address == address) reads.push_back(&read);
  }
  return reads;
}

// The state of a read that gave no pages, with its one line.
template <typename Log>
bool TakeFailure(const LogRead& read, LogPart<Log>& part) {
  // A read marked as not listed has neither a failure nor pages, so this test comes first; further
  // down it would end as Failed with "the drive gave no page".
  if (!read.Listed) {
    part.State = LogState::NotKept;
    return true;
  }
  // Tested before the general failure below, which would also match an abort and report Failed.
  if (read.Failure && read.Failure->Kind == drives::FailureKind::Aborted) {
    // A drive aborts the read of a log it does not keep.
    part.State = LogState::NotKept;
    part.Why = drives::DescribeFailure(*read.Failure);
    return true;
  }
  if (read.Failure) {
    // Refusal text means the command was turned down before the drive answered it; without such
    // text the drive or the transfer failed.
    const bool notSent = !read.Failure->Refusal.empty();
    part.State = notSent ? LogState::NotCarried : LogState::Failed;
    part.Why = drives::DescribeFailure(*read.Failure);
    // A page bound is the log's own lie, not the path's.
    if (read.Failure->Error == platform::DeviceError::InvalidParameter) {
      // The start of the text decides the state, so the wording in ReadExtendedOnly matters here:
      // "the directory lists 5 pages for log ..." gives Refused, while any other InvalidParameter
      // refusal gives NotCarried.
      part.State = read.Failure->Refusal.find("the directory lists") == 0 ? LogState::Refused : LogState::NotCarried;
      part.Why = read.Failure->Refusal;
    }
    return true;
  }
  if (read.Pages.empty()) {
    part.State = LogState::Failed;
    part.Why = "the drive gave no page";
    return true;
  }
  // False leaves `part` untouched and promises the caller at least one byte in `read.Pages`.
  return false;
}

// Refused here means that the pages arrived but the decoder would not accept them; its reason
// becomes the log's one line.
template <typename Log>
void TakeDecoded(Decoded<Log> decoded, LogPart<Log>& part) {
  if (decoded.Ok()) {
    part.State = LogState::Shown;
    part.Value = std::move(decoded.Value);
  } else {
    part.State = LogState::Refused;
    part.Why = decoded.Refusal;
  }
}

// `decode` runs only on a read that has pages. With no read at all, `part` keeps the state it was
// constructed with.
template <typename Log, typename Decode>
void DecodeOne(const LogRead* read, LogPart<Log>& part, Decode decode) {
  if (read == nullptr || TakeFailure(*read, part)) return;
  TakeDecoded(decode(read->Pages), part);
}

// Both log directories are read at the same address, so only the command that fetched them tells
// them apart.
const LogRead* First(const std::vector<const LogRead*>& reads, AtaRequest via) {
  const auto found = std::find_if(reads.begin(), reads.end(), [&](const LogRead* r) { return r->Via == via; });
  return found == reads.end() ? nullptr : *found;
}

// The front read holds the page list; when that one fails or is refused, its state stands for the
// whole log and no page is looked at.
void DecodeStatistics(const std::vector<const LogRead*>& reads, LogPart<DeviceStatisticsLog>& part) {
  if (reads.empty() || TakeFailure(*reads.front(), part)) return;
  const Decoded<std::vector<std::uint8_t>> list = DecodeStatisticsPageList(reads.front()->Pages);
  if (!list.Ok()) {
    part.State = LogState::Refused;
    part.Why = list.Refusal;
    return;
  }
  DeviceStatisticsLog log;
  log.Listed = *list.Value;
  // Starts at 1 because `reads[0]` was the list itself.
  std::size_t next = 1;
  for (const std::uint8_t number : log.Listed) {
    // Keeps the index within `reads`. With pages 1, 2 and 3 listed but only the list and two pages
    // read, `next` is 3 at the third number, which is noted as a refusal instead.
    if (next >= reads.size()) {
      log.PageRefusals.push_back("page " + LogAddressText(number) + " lies past the log's pages");
      continue;
    }
    const LogRead& read = *reads[next++];
    // A part of its own for each page, so that one failed page adds a line to PageRefusals while
    // the log as a whole is still Shown.
    LogPart<StatisticsPage> page;
    if (TakeFailure(read, page)) {
      log.PageRefusals.push_back("page " + LogAddressText(number) + ": " + NotShownText(page.State, page.Why));
      continue;
    }
    Decoded<StatisticsPage> decoded = DecodeStatisticsPage(number, read.Pages);
    if (decoded.Ok()) {
      log.Pages.push_back(std::move(*decoded.Value));
    } else {
      log.PageRefusals.push_back(decoded.Refusal);
    }
  }
  part.State = LogState::Shown;
  part.Value = std::move(log);
}

// No answers means the timers were not queried, and `part` stays as it was. Otherwise the first
// failed answer settles the state, and no timer is shown unless all answers succeeded.
void DecodeErc(const drives::AtaReading& reading, LogPart<ErcTimers>& part) {
  if (reading.ErcAnswers.empty()) return;
  for (const platform::AtaReply& reply : reading.ErcAnswers) {
    if (reply.error == platform::DeviceError::None) continue;
    part.State = reply.refusal.empty() ? LogState::Failed : LogState::NotCarried;
    part.Why = drives::DescribeFailure(drives::FailureOf(AtaRequest::SmartWriteLog, reply.error, reply.registers.error, reply.refusal));
    return;
  }
  const auto timer = [](const platform::AtaReply& reply) { return ErcTimerOf(reply.registers.count, reply.registers.lbaLow); };
  part.State = LogState::Shown;
  // Relies on the order in which ReadSct stores the answers: the query made with `false` in front,
  // the one made with `true` at the back.
  part.Value = ErcTimers{timer(reading.ErcAnswers.front()), timer(reading.ErcAnswers.back())};
}

}  // namespace

AtaLogSet DecodeAtaLogs(const drives::AtaReading& reading, bool plainErrorLba) {
  AtaLogSet set;
  const std::vector<const LogRead*> directories = ReadsOf(reading, kOvixLogDirectoryAddress);
  DecodeOne(First(directories, AtaRequest::SmartReadLog), set.SmartDirectory,
            [](const std::vector<std::uint8_t>& pages) { return DecodeLogDirectory(pages, false); });
  DecodeOne(First(directories, AtaRequest::ReadLogExt), set.GeneralPurposeDirectory,
            [](const std::vector<std::uint8_t>& pages) { return DecodeLogDirectory(pages, true); });
  // The returned pointer leads into `reading.Logs`, not into the local vector, so it outlives this
  // call.
  const auto first = [&](std::uint8_t address) {
    const std::vector<const LogRead*> reads = ReadsOf(reading, address);
    return reads.empty() ? nullptr : reads.front();
  };
  DecodeOne(first(kOvixExtErrorLogAddress), set.ExtendedErrors,
            [&](const std::vector<std::uint8_t>& pages) { return DecodeExtendedErrorLog(pages, plainErrorLba); });
  DecodeOne(first(kOvixSelectiveSelfTestLogAddress), set.Selective,
            [](const std::vector<std::uint8_t>& pages) { return DecodeSelectiveSelfTestLog(pages); });
  DecodeOne(first(kOvixSctCommandStatusAddress), set.Sct,
            [](const std::vector<std::uint8_t>& pages) { return DecodeSctStatus(pages); });
  DecodeOne(first(kOvixSctDataTransferAddress), set.TemperatureHistory,
            [](const std::vector<std::uint8_t>& pages) { return DecodeSctTemperatureHistory(pages); });
  DecodeErc(reading, set.Erc);
  // Takes all the reads of its address, not just the first, since each statistics page was fetched
  // by its own command.
  DecodeStatistics(ReadsOf(reading, kOvixDeviceStatisticsAddress), set.Statistics);
  DecodeOne(first(kOvixPhyEventCountersAddress), set.PhyEvents,
            [](const std::vector<std::uint8_t>& pages) { return DecodePhyEventCounters(pages); });
  return set;
}

std::string NotShownText(LogState state, const std::string& why) {
  switch (state) {
    // An unlisted log comes without a reason, an aborted read with one, hence the two forms.
    case LogState::NotKept: return why.empty() ? "the drive does not keep it" : "the drive does not keep it (" + why + ")";
    case LogState::NotCarried: return "the path to the drive cannot carry it: " + why;
    case LogState::Failed: return "not read: " + why;
    case LogState::Refused: return "refused: " + why;
    // These two states have nothing to explain and give an empty string.
    case LogState::NotAsked:
    case LogState::Shown: break;
  }
  return {};
}

}  // namespace ovix::logs

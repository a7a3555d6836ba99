// Writing watch's rounds to the history store, and the store's retention between them.
#include "HistoryRecorder.h"

#include <chrono>

#include "Acknowledgements.h"
#include "HistoryReadings.h"
#include "StateStore.h"

namespace ovix::cli {

namespace {

constexpr int kPriorityError = 3;
constexpr int kPriorityInfo = 6;
// Retention work per round: enough to keep up (one day's summary takes a few milliseconds), little
// enough that a round is never held up.
constexpr auto kPruneBudget = std::chrono::milliseconds(50);

}  // namespace

std::string DefaultHistoryFile(const std::string& stateFolder) {
  const std::string folder = stateFolder.empty() ? DefaultStateFolder() : stateFolder;
  return folder + "/history.db";
}

HistoryRecorder::HistoryRecorder(std::string path, history::RetentionPolicy retention, LogLine log)
    : path_(std::move(path)), retention_(retention), log_(std::move(log)) {}

HistoryRecorder::~HistoryRecorder() = default;

void HistoryRecorder::AddAta(const drives::DriveEntry& entry, const drives::AtaReading& reading,
                             const DriveSnapshot* snapshot) {
  history::Reading stored = AtaHistoryReading(entry, reading, snapshot, 0);
  if (stored.Drive.Serial.empty()) return;  // a drive is kept by its serial number
  round_.push_back(std::move(stored));
}

void HistoryRecorder::AddNvme(const nvme::NvmeDrive& drive, const NvmeSnapshot* snapshot) {
  if (drive.Serial.empty()) return;
  round_.push_back(NvmeHistoryReading(drive, snapshot, 0));
}

bool HistoryRecorder::Open() {
  if (store_) return true;
  store_ = std::make_unique<history::HistoryStore>(path_, history::OpenMode::Write);
  return true;
}

bool HistoryRecorder::Acknowledged(const DriveSnapshot& snapshot) {
  if (!OnlyAcknowledgeable(snapshot.Health)) return false;
  try {
    Open();
    return AcknowledgedAt(*store_, snapshot).has_value();
  } catch (const history::HistoryError&) {
    store_.reset();  // said when the round's write fails too
    return false;
  }
}

void HistoryRecorder::EndRound(EpochSeconds now) {
  for (history::Reading& reading : round_) reading.Time = now;
  if (!round_.empty()) pending_.push_back(std::move(round_));
  round_.clear();
  if (pending_.size() > kMaxPendingRounds) pending_.pop_front();
  try {
    Open();
    while (!pending_.empty()) {
      store_->WriteRound(pending_.front());
      pending_.pop_front();
    }
    if (failing_) log_(kPriorityInfo, "the history store " + path_ + " is written again");
    failing_ = false;
  } catch (const history::HistoryError& error) {
    // A store that failed is opened afresh next time: the file may have been replaced or repaired.
    store_.reset();
    if (!failing_) {
      log_(kPriorityError, std::string(error.what()) +
                               "; watch goes on without history and tries again every round");
    }
    failing_ = true;
    return;
  }
  Prune(now);
}

void HistoryRecorder::Prune(EpochSeconds now) {
  const auto until = std::chrono::steady_clock::now() + kPruneBudget;
  try {
    while (std::chrono::steady_clock::now() < until && store_->PruneStep(retention_, now)) {
    }
  } catch (const history::HistoryError&) {
    // Said with the next write's failure, if the store stays unwritable; retention waits.
    store_.reset();
  }
}

}  // namespace ovix::cli

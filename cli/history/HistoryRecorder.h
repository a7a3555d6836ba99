// watch's writer of the history store: collects a round's readings and writes them in one
// transaction when the round is finished. A store it cannot write (a full disk, a read-only file,
// a file that is not a store) is said once; watch goes on without history, keeps the unwritten
// rounds (a bounded number) and writes them as soon as it can.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HistoryStore.h"
#include "WatchHistory.h"

namespace ovix::cli {

class HistoryRecorder : public WatchHistory {
 public:
  using LogLine = std::function<void(int priority, const std::string& text)>;
  // Rounds kept while the store cannot be written: a day of 10-minute rounds.
  static constexpr std::size_t kMaxPendingRounds = 144;

  HistoryRecorder(std::string path, history::RetentionPolicy retention, LogLine log);
  ~HistoryRecorder() override;

  void BeginRound() override { round_.clear(); }
  void AddAta(const drives::DriveEntry& entry, const drives::AtaReading& reading,
              const DriveSnapshot* snapshot) override;
  void AddNvme(const nvme::NvmeDrive& drive, const NvmeSnapshot* snapshot) override;
  bool Acknowledged(const DriveSnapshot& snapshot) override;
  void EndRound(EpochSeconds now) override;

  const std::string& Path() const { return path_; }
  std::size_t PendingRounds() const { return pending_.size(); }

 private:
  bool Open();
  void Prune(EpochSeconds now);

  std::string path_;
  history::RetentionPolicy retention_;
  LogLine log_;
  std::unique_ptr<history::HistoryStore> store_;
  std::vector<history::Reading> round_;
  std::deque<std::vector<history::Reading>> pending_;
  bool failing_ = false;  // the last try failed, and said so
};

// The store watch and the other commands use unless --history names one: history.db in the
// services' state folder.
std::string DefaultHistoryFile(const std::string& stateFolder);

}  // namespace ovix::cli

// A watcher on a folder of simulated drives with a simulated clock, for tests and benchmarks:
// rounds run at once, the folder can be rewritten between them, and the log is kept as lines.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Calendar.h"
#include "DriveSetSource.h"
#include "ExecRunner.h"
#include "Options.h"
#include "StateStore.h"
#include "TestDrives.h"
#include "WatchClock.h"
#include "WatchLog.h"
#include "Watcher.h"

namespace ovix::testing {

// Time moves when the watcher sleeps: straight to the deadline, also when the sleep is the last
// one allowed and ends the loop, so that the next loop starts one interval later. A test can make
// drive reads take time too: each poll for a stop request between drives spends the next queued
// cost. The wall clock and the monotonic clock move together; Set() moves the wall clock alone,
// as a clock change does.
class SimulatedClock : public cli::WatchClock {
 public:
  explicit SimulatedClock(cli::EpochSeconds start) : wall_(std::chrono::seconds(start)) {}
  cli::EpochSeconds Now() override {
    return std::chrono::duration_cast<std::chrono::seconds>(wall_).count();
  }
  cli::MonotonicTime Monotonic() override { return monotonic_; }
  cli::WakeReason SleepUntil(cli::MonotonicTime deadline) override {
    if (deadline > monotonic_) Advance(deadline - monotonic_);
    if (sleepsLeft_ == 0) return cli::WakeReason::Stop;
    --sleepsLeft_;
    wakes_.push_back(monotonic_);
    return cli::WakeReason::Timeout;
  }
  bool StopRequested() override {
    if (!readCosts_.empty()) {
      Advance(readCosts_.front());
      readCosts_.erase(readCosts_.begin());
    }
    return false;
  }
  void Set(cli::EpochSeconds now) { wall_ = std::chrono::seconds(now); }
  void SetMonotonic(cli::MonotonicTime now) { monotonic_ = now; }
  void AllowSleeps(int count) { sleepsLeft_ = count; }
  void QueueReadCosts(std::vector<cli::MonotonicTime> costs) { readCosts_ = std::move(costs); }
  // The monotonic times at which sleeps ended with a timeout: the starts of the rounds after the
  // first.
  const std::vector<cli::MonotonicTime>& Wakes() const { return wakes_; }

 private:
  void Advance(cli::MonotonicTime by) {
    wall_ += by;
    monotonic_ += by;
  }

  cli::MonotonicTime wall_;
  cli::MonotonicTime monotonic_{0};
  int sleepsLeft_ = 0;
  std::vector<cli::MonotonicTime> readCosts_;
  std::vector<cli::MonotonicTime> wakes_;
};

// A drive profile with the attributes the health rules look at.
struct TestDrive {
  std::string Serial = "SERIAL-A";
  std::string Model = "TEST MODEL";
  int Reallocated = 0;         // raw value of attribute 5
  int ReallocatedValue = 100;  // its normalised value; the threshold is 36
  int Pending = 0;             // raw value of attribute 197
  bool Unreadable = false;     // the data sector cannot be read
  int SelfTestReads = 2;       // reads a started self-test shows as running
  int SelfTestResult = 0;
  int SelfTestStatus = 0;  // the status byte before any test
  bool SelfTests = true;   // offers the short, extended and conveyance self-tests
  std::string PowerMode;   // "standby", "sleep", ...; empty: active
  bool StandbyTimer = false;  // back to PowerMode after every read
  std::string Json() const;
};

class WatchHarness {
 public:
  WatchHarness(cli::EpochSeconds start, cli::WatchSettings settings, std::string execProgram = "");
  ~WatchHarness();

  // Writes the drive's profile as `file` (drive order is file-name order), atomically.
  void Put(const std::string& file, const TestDrive& drive);
  // The same for a profile of any kind (an NVMe drive's).
  void PutProfile(const std::string& file, const std::string& profile);
  void Remove(const std::string& file);

  // Makes a watcher (again: a restart) over the same folders.
  void Start();
  void Stop() { watcher_.reset(); }
  // The history writer the next Start() gives the watcher (none by default).
  void SetHistory(cli::WatchHistory* history) { history_ = history; }
  cli::RoundResult Round();
  // The watcher's own loop, rounds an interval apart, for every round time before `until`.
  void RunUntil(cli::EpochSeconds until);
  // The watcher's own loop until the clock's allowed sleeps run out; its exit status.
  int RunLoop();

  // Log lines written since the last call.
  std::vector<std::string> TakeLog();
  SimulatedClock& Clock() { return clock_; }
  // The commands the drives received, by name ("CHECK POWER MODE"), since the watcher started.
  const std::map<std::string, int>& Commands() const { return *commands_; }
  const std::string& StateFolder() const { return stateDir_.Path(); }
  const std::string& DriveFolder() const { return driveDir_.Path(); }

 private:
  TempDir driveDir_;
  TempDir stateDir_;
  cli::WatchSettings settings_;
  SimulatedClock clock_;
  cli::UtcCalendar calendar_;
  std::ostringstream logText_;
  std::size_t logTaken_ = 0;
  cli::WatchLog log_{logText_, false};
  std::unique_ptr<cli::StateStore> store_;
  std::unique_ptr<cli::DriveSetSource> drives_;
  std::optional<cli::ExecRunner> exec_;
  std::unique_ptr<cli::Watcher> watcher_;
  cli::WatchHistory* history_ = nullptr;
  std::shared_ptr<std::map<std::string, int>> commands_ = std::make_shared<std::map<std::string, int>>();
};

}  // namespace ovix::testing

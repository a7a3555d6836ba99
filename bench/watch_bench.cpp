// Watch rounds over 8 simulated drives: CPU time per round, and heap in use after 100 rounds
// against after 10,000 (a long-running watcher must not grow), quiet and with a drive that
// changes every round.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "Calendar.h"
#include "DriveSetSource.h"
#include "Options.h"
#include "StateStore.h"
#include "WatchClock.h"
#include "WatchLog.h"
#include "Watcher.h"

#ifndef OVIX_SAMPLE_DRIVES
#error "OVIX_SAMPLE_DRIVES must name the sample drive folder"
#endif

namespace {

namespace fs = std::filesystem;
using namespace ovix::cli;

// Simulated time that moves only when asked for: each Now() call is 1800 seconds after the one
// before, so rounds see time pass without any waiting. The first call returns 1765851800.
class CountingClock : public WatchClock {
 public:
  EpochSeconds Now() override { return now_ += 1800; }
  // Derived from the same counter without advancing it, so both clocks stay in step.
  MonotonicTime Monotonic() override { return MonotonicTime(now_ * 1000); }
  WakeReason SleepUntil(MonotonicTime) override { return WakeReason::Stop; }
  bool StopRequested() override { return false; }

 private:
  EpochSeconds now_ = 1765850000;
};

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes a hidden neighbour such as .1.json and renames it over the target. The temporary stream
// is closed before the rename, and a rename within one folder replaces the file in one step, so a
// reader never meets half a profile.
void Write(const fs::path& path, const std::string& text) {
  const fs::path hidden = path.parent_path() / ("." + path.filename().string());
  std::ofstream(hidden, std::ios::binary) << text;
  fs::rename(hidden, path);
}

// Eight drives: the five samples and three more with serials of their own.
class EightDrives {
 public:
  EightDrives() {
    char pattern[] = "/tmp/ovix-watch-bench-XXXXXX";
    root_ = mkdtemp(pattern);
    fs::create_directories(root_ / "drives");
    int number = 0;
    for (const auto& entry : fs::directory_iterator(OVIX_SAMPLE_DRIVES)) samples_.push_back(entry.path());
    // Directory iteration has no defined order; sorting gives each sample the same drive number on
    // every run.
    std::sort(samples_.begin(), samples_.end());
    // With five samples, the first pass fills drives 0 to 4 and the second fills 5 to 7, then
    // stops at 8.
    for (int copy = 0; number < 8; ++copy) {
      for (const fs::path& sample : samples_) {
        if (number == 8) break;
        std::string text = Read(sample);
        // The searched text is 11 characters long, so the prefix lands at the start of the
        // serial's value: "S1" becomes "COPY1S1". The samples must spell the key with exactly this
        // spacing.
        if (copy > 0) text.replace(text.find("\"serial\": \"") + 11, 0, "COPY" + std::to_string(copy));
        Write(Drive(number++), text);
      }
    }
    healthy_ = Read(Drive(1));
    failing_ = healthy_;
    // Changes the first attribute whose value is 100. The two spaces pad the replacement to the
    // same 12 characters, so both versions of the file have equal length.
    failing_.replace(failing_.find("\"value\": 100"), 12, "\"value\": 5  ");
  }
  ~EightDrives() { fs::remove_all(root_); }
  fs::path Drive(int number) const { return root_ / "drives" / (std::to_string(number) + ".json"); }
  std::string Folder() const { return (root_ / "drives").string(); }
  std::string StateFolder() const { return (root_ / "state").string(); }
  // Drive 1 turns bad or good again.
  void Flip(bool bad) const { Write(Drive(1), bad ? failing_ : healthy_); }

 private:
  fs::path root_;
  std::vector<fs::path> samples_;
  std::string healthy_;
  std::string failing_;
};

// Members are constructed in the order they are declared, whatever the initialiser list says. The
// watcher is handed the others, so it must stay last; it is then also destroyed first.
struct WatchSetup {
  explicit WatchSetup(const EightDrives& drives)
      : store(drives.StateFolder()),
        source(OptionsFor(drives)),
        discard(nullptr),
        log(discard, false),
        watcher(WatchSettings{}, {source, clock, calendar, store, nullptr, log}) {}
  static Options OptionsFor(const EightDrives& drives) {
    Options options;
    options.Source = DriveSource::Folder;
    options.DrivesFolder = drives.Folder();
    return options;
  }
  StateStore store;
  DriveSetSource source;
  CountingClock clock;
  UtcCalendar calendar;
  std::ostream discard;  // no buffer: every line is dropped
  WatchLog log;
  Watcher watcher;
};

// The glibc count of allocated bytes not yet freed. Blocks that malloc maps separately are counted
// in another field and don't show here.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_WatchRound(benchmark::State& state) {
  const bool flipping = state.range(0) != 0;
  EightDrives drives;
  WatchSetup setup(drives);
  int round = 0;
  for (auto _ : state) {
    // Odd rounds write the bad profile and even rounds the good one, so every round sees a change.
    // The file write is part of the measured time.
    if (flipping) drives.Flip(++round % 2 == 1);
    benchmark::DoNotOptimize(setup.watcher.RunRound());
  }
}
BENCHMARK(BM_WatchRound)->Arg(0)->Arg(1)->ArgNames({"changing"})->Unit(benchmark::kMicrosecond);

void BM_WatchMemory(benchmark::State& state) {
  const bool flipping = state.range(0) != 0;
  for (auto _ : state) {
    EightDrives drives;
    WatchSetup setup(drives);
    std::size_t after100 = 0;
    for (int round = 1; round <= 10000; ++round) {
      if (flipping) drives.Flip(round % 2 == 1);
      setup.watcher.RunRound();
      // The baseline comes after 100 rounds, when first-use allocations have been made. Rounds 100
      // and 10,000 are both even, so the two readings are taken with the drive in the same good
      // state.
      if (round == 100) after100 = HeapInUse();
    }
    const std::size_t after10000 = HeapInUse();
    state.counters["heap_after_100"] = static_cast<double>(after100);
    state.counters["heap_after_10000"] = static_cast<double>(after10000);
    // Converted before subtracting: the counts are unsigned, and a heap that shrank by 100 bytes
    // would otherwise give a huge number instead of -100.
    state.counters["growth_bytes"] = static_cast<double>(after10000) - static_cast<double>(after100);
  }
}
// One iteration is enough, as it already runs all 10,000 rounds.
BENCHMARK(BM_WatchMemory)->Arg(0)->Arg(1)->ArgNames({"changing"})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

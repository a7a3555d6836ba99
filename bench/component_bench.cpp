// Cost of the component's own work: decoding one attribute, a refresh of a drive with 30
// attributes, and construction with discovery over 8 simulated drives.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "OvixPlatform.h"
#include "OvixSmartU.h"

namespace {

// Attributes 190 to 219 with raw values 1000 to 1029, joined by commas. The comma goes before
// every item but the first, since JSON allows none at the end.
std::string ThirtyAttributes() {
  std::string list;
  for (int i = 0; i < 30; ++i) {
    list += std::string(i == 0 ? "" : ", ") + "{\"id\": " + std::to_string(190 + i) +
            ", \"flags\": 3, \"value\": 100, \"worst\": 99, \"raw\": " + std::to_string(1000 + i) +
            ", \"threshold\": 10}";
  }
  return list;
}

// A simulated drive set of `count` drives with 30 attributes each, removed when the benchmark ends.
class DriveFolder {
 public:
  // Benchmarks declare their folder before any OvixSmart, because the drive files and the
  // simulated source must be in place when its constructor looks for drives. Reverse destruction
  // then removes the files last.
  explicit DriveFolder(int count) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    for (int n = 0; n < count; ++n) {
      // The stream is a temporary, so each file is flushed and closed at the end of this
      // statement, before the drives are put to use.
      std::ofstream(path_ + "/" + std::to_string(n) + ".json")
          << "{\"model\": \"BENCH " << n << "\", \"serial\": \"B" << n << "\", \"error_log_capability\": 1, "
          << "\"attributes\": [" << ThirtyAttributes() << "]}";
    }
    ovix::platform::UseSimulatedDrives(path_);
  }
  ~DriveFolder() { std::filesystem::remove_all(path_); }

 private:
  std::string path_;
};

void BM_GetSmartValueInfo(benchmark::State& state) {
  DriveFolder folder(1);
  OvixSmart smart(nullptr);
  // Reading the drive once before the loop leaves only the decoding in the measured time.
  if (!smart.Refresh(false)) state.SkipWithError("refresh failed");
  int slot = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(smart.GetSmartValueInfo(slot));
    // Goes round slots 0 to 29 and back to 0, which matches the 30 attributes in the profile.
    slot = (slot + 1) % 30;
  }
}
BENCHMARK(BM_GetSmartValueInfo);

void BM_RefreshWithChecks(benchmark::State& state) {
  DriveFolder folder(1);
  OvixSmart smart(nullptr);
  int events = 0;
  smart.SetOnSmartWarning([&](TObject*, OvixSmartValueInfo*) { ++events; });
  for (auto _ : state) {
    if (!smart.Refresh(true)) state.SkipWithError("refresh failed");
  }
  benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_RefreshWithChecks);

void BM_ConstructOverEightDrives(benchmark::State& state) {
  DriveFolder folder(8);
  for (auto _ : state) {
    // Built inside the loop, so the destructor's time is part of the result too.
    OvixSmart smart(nullptr);
    if (smart.GetDriveCount() != 8) state.SkipWithError("discovery did not find 8 drives");
  }
}
BENCHMARK(BM_ConstructOverEightDrives);

}  // namespace

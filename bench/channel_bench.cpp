// Cost of one sector read through the command channel on a simulated drive: open, request, close.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "OvixPlatform.h"
#include "OvixSmartU.h"

namespace {

// A one-drive simulated set in a scratch folder, removed when the benchmark ends.
class OneDriveFolder {
 public:
  OneDriveFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    std::ofstream(path_ + "/0.json") << R"({"model": "BENCH", "serial": "B1",
      "attributes": [{"id": 194, "value": 100, "worst": 100, "raw": 35, "threshold": 0}]})";
    ovix::platform::UseSimulatedDrives(path_);
  }
  ~OneDriveFolder() { std::filesystem::remove_all(path_); }

 private:
  std::string path_;
};

void BM_SectorReadThroughChannel(benchmark::State& state) {
  OneDriveFolder folder;
  OvixSmart smart(nullptr);
  OvixSmartReport report{};
  for (auto _ : state) {
    HANDLE device = OpenDrive(0);
    const bool read = smart.GetSmartValues(device, 0, &report);
    CloseHandle(device);
    benchmark::DoNotOptimize(read);
  }
  if (report.Values[0].Id != 194) state.SkipWithError("the sector was not read");
}
BENCHMARK(BM_SectorReadThroughChannel);

}  // namespace

// Cost of the two text outputs for a full drive: SaveReport to a file and AsString, on a
// simulated drive with 30 attributes and 5 logged errors.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "OvixPlatform.h"
#include "OvixSmartU.h"

namespace {

namespace fs = std::filesystem;

// Builds the drive's JSON from fixed formulas, so each run measures the same text. The commas come
// from testing the index: 0 adds none.
std::string FullDriveProfile() {
  std::string attributes;
  for (int slot = 0; slot < 30; ++slot) {
    // Slots 0 to 12 get ids 1 to 13, and slots 13 to 29 get 193 to 209 (180 + 13 to 180 + 29), so
    // no id occurs twice.
    const int id = slot < 13 ? slot + 1 : 180 + slot;
    attributes += std::string(slot ? "," : "") + "{\"id\": " + std::to_string(id) +
                  ", \"flags\": " + std::to_string(slot % 2 ? 50 : 51) + ", \"value\": " +
                  std::to_string(100 + slot) + ", \"worst\": " + std::to_string(90 + slot) +
                  ", \"raw\": " + std::to_string(1000003 * slot) + ", \"threshold\": " +
                  std::to_string(slot) + "}";
  }
  std::string entries;
  // Five errors with five commands each. The low address byte is entry * 16 + command, so entry 2
  // has 32 to 36 and no two commands share a value.
  for (int entry = 0; entry < 5; ++entry) {
    std::string commands;
    for (int command = 0; command < 5; ++command) {
      commands += std::string(command ? "," : "") +
                  "{\"dc\": 0, \"fr\": 0, \"sc\": 8, \"ll\": " + std::to_string(entry * 16 + command) +
                  ", \"lm\": 74, \"lh\": 27, \"dr\": 224, \"cr\": 200, \"timestamp_ms\": " +
                  std::to_string(123456789 + entry * 1000 + command) + "}";
    }
    entries += std::string(entry ? "," : "") + "{\"commands\": [" + commands +
               "], \"error\": {\"er\": 64, \"sc\": 8, \"ll\": 63, \"lm\": 74, \"lh\": 27, \"dr\": 224, "
               "\"sr\": 81, \"state\": 3, \"hours\": " + std::to_string(1200 + entry) + "}}";
  }
  // The error_count of 5 must agree with the number of entries built above; change both together.
  return "{\"model\": \"BENCH DRIVE 1000\", \"serial\": \"B3NCH0001\", \"firmware\": \"1.00\", "
         "\"revision\": 16, \"attributes\": [" + attributes +
         "], \"offline_status\": 130, \"self_test_status\": 36, \"offline_time\": 9480, "
         "\"offline_capability\": 123, \"smart_capability\": 3, \"error_log_capability\": 1, "
         "\"short_poll\": 2, \"extended_poll\": 112, \"error_log\": {\"version\": 1, "
         "\"error_count\": 5, \"entries\": [" + entries + "]}}";
}

// One simulated drive in a scratch folder, read once, shared by the benchmarks.
class FullDrive {
 public:
  // The order matters: the profile is written and closed, the folder becomes the drive source, and
  // only then is the reader constructed.
  FullDrive() {
    std::string pattern = (fs::temp_directory_path() / "ovix-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    std::ofstream(folder_ + "/0.json") << FullDriveProfile();
    ovix::platform::UseSimulatedDrives(folder_);
    smart_ = std::make_unique<OvixSmart>(nullptr);
    smart_->SetAutoRead(true);
  }
  // The reader is released before its folder goes. The error_code overload reports a failed
  // removal without throwing a filesystem error out of a destructor.
  ~FullDrive() {
    smart_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  OvixSmart& Smart() { return *smart_; }
  std::string File(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
  std::unique_ptr<OvixSmart> smart_;
};

// Built on the first call, by whichever benchmark runs first, and kept until the program exits.
// Both benchmarks call it before their loop, so the setup isn't timed. If the constructor throws,
// the next call tries again.
FullDrive& Drive() {
  static FullDrive drive;
  return drive;
}

void BM_SaveReport(benchmark::State& state) {
  OvixSmart& smart = Drive().Smart();
  const std::string path = Drive().File("report.txt");
  for (auto _ : state) smart.SaveReport(path);
  // Taken after the loop, so asking for the size adds nothing to the measured time.
  state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}
BENCHMARK(BM_SaveReport);

void BM_AsString(benchmark::State& state) {
  OvixSmart& smart = Drive().Smart();
  // Declared outside the loop because the text itself is gone at the end of each pass.
  std::size_t size = 0;
  for (auto _ : state) {
    std::string text = smart.AsString();
    size = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_AsString);

}  // namespace

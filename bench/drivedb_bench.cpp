// Cost of knowing a drive per run: parsing the installed drivedb.h (patterns compiled) and looking
// one drive up in it, late in the file and in none of it. Skips when the file is missing.
#include <benchmark/benchmark.h>

#include <string>

#include "DriveDatabase.h"
#include "DriveDatabaseFile.h"

namespace {

std::string InstalledDatabase() {
  std::string text;
  std::string error;
  for (const std::string& path : ovix::drivedb::DatabaseSearchPaths("")) {
    if (ovix::drivedb::ReadDatabaseFile(path, text, error)) return text;
  }
  return {};
}

void ParseInstalledFile(benchmark::State& state) {
  const std::string text = InstalledDatabase();
  if (text.empty()) {
    state.SkipWithError("no drivedb.h installed (install smartmontools)");
    return;
  }
  std::size_t entries = 0;
  for (auto _ : state) {
    const ovix::drivedb::DriveDatabase database = ovix::drivedb::ParseDriveDatabase(text, "bench");
    entries = database.Drives.size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(ParseInstalledFile)->Unit(benchmark::kMillisecond);

// Every entry's patterns are tried until one matches: a model no entry knows is the slowest case.
void LookUpDrive(benchmark::State& state, const char* model, const char* firmware) {
  const std::string text = InstalledDatabase();
  if (text.empty()) {
    state.SkipWithError("no drivedb.h installed (install smartmontools)");
    return;
  }
  const ovix::drivedb::DriveDatabase database = ovix::drivedb::ParseDriveDatabase(text, "bench");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ovix::drivedb::LookUpDrive(database, model, firmware).Entry);
  }
}
BENCHMARK_CAPTURE(LookUpDrive, known_drive, "Maxtor 96147H8", "BAC51KJ0")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LookUpDrive, unknown_drive, "NOBODY KNOWS ME 1234", "X1")->Unit(benchmark::kMillisecond);

}  // namespace

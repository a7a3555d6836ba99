// The history store: CPU time to write a round of 14 drives; a simulated year of 10-minute rounds
// of 14 drives (unchanging, and with a counter that grows weekly) and the store's size after
// retention; `history` (the period's table) and `--plot` over that year for one drive.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "HistoryCommands.h"
#include "HistoryPlot.h"
#include "HistoryQuery.h"
#include "HistoryStore.h"

namespace {

namespace fs = std::filesystem;
using namespace ovix::history;

constexpr int kDrives = 14;
constexpr Seconds kStart = 1767225600;  // 2026-01-01 UTC
constexpr Seconds kRound = 600;
constexpr Seconds kYear = 365 * 86400;

// A drive as a hard disk reports itself: 18 attributes, a temperature that wanders through the day,
// power-on hours that tick, and (with `growing`) a reallocated count that grows once a week.
Reading DriveReading(int drive, Seconds time, bool growing) {
  Reading reading;
  reading.Drive = {"BENCH" + std::to_string(drive), "", "BENCH MODEL 4TB", "1.0", "ata"};
  reading.Time = time;
  reading.Power = "active";
  reading.Verdict = "good";
  const Seconds elapsed = time - kStart;
  const auto hours = static_cast<std::uint64_t>(elapsed / 3600 + 10000);
  const auto temperature = static_cast<std::uint64_t>(34 + ((elapsed / 3600) % 24) / 4);
  const std::uint64_t reallocated = growing ? static_cast<std::uint64_t>(elapsed / (7 * 86400)) : 0;
  if (reallocated > 0) reading.Verdict = "caution";
  const int ids[] = {1, 3, 4, 7, 10, 12, 183, 184, 187, 188, 189, 190, 191, 192, 193, 199, 240, 241};
  for (const int id : ids) reading.Values.push_back({id, 100, 100, 6, 0});
  reading.Values.push_back({5, 100, 100, 36, reallocated});
  reading.Values.push_back({9, 90, 90, 0, hours});
  reading.Values.push_back({194, static_cast<int>(100 - temperature), 50, 0, temperature | (20ull << 16) | (50ull << 32)});
  reading.Values.push_back({197, 100, 100, 0, 0});
  reading.Values.push_back({198, 100, 100, 0, 0});
  reading.Values.push_back({kSelfTestStatusField, {}, {}, {}, 0});
  reading.Values.push_back({kErrorCountField, {}, {}, {}, 0});
  return reading;
}

std::vector<Reading> Round(Seconds time, bool growing) {
  std::vector<Reading> round;
  for (int drive = 0; drive < kDrives; ++drive) round.push_back(DriveReading(drive, time, growing));
  return round;
}

std::string TempStore(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("ovix-history-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / name).string();
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
  return path;
}

// One simulated year, then retention as watch does it at the year's end; the file's size after
// that (with the WAL checkpointed on close) and after a VACUUM.
struct Year {
  std::string Path;
  double BuildSeconds = 0;
  std::uintmax_t Bytes = 0;
  std::uintmax_t VacuumedBytes = 0;
};

Year BuildYear(bool growing) {
  Year year;
  year.Path = TempStore(growing ? "growing.db" : "steady.db");
  const auto started = std::chrono::steady_clock::now();
  {
    HistoryStore store(year.Path, OpenMode::Write);
    for (Seconds time = kStart; time < kStart + kYear; time += kRound) {
      store.WriteRound(Round(time, growing));
      // Retention runs between watch's rounds; here once a simulated day, until it is done.
      if ((time - kStart) % 86400 == 0) {
        while (store.PruneStep(RetentionPolicy{}, time)) {
        }
      }
    }
    while (store.PruneStep(RetentionPolicy{}, kStart + kYear)) {
    }
  }
  year.BuildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  year.Bytes = fs::file_size(year.Path);
  const std::string copy = year.Path + ".vacuumed";
  fs::copy_file(year.Path, copy, fs::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  sqlite3_open(copy.c_str(), &db);
  sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  year.VacuumedBytes = fs::file_size(copy);
  return year;
}

const Year& SteadyYear() {
  static const Year year = BuildYear(false);
  return year;
}

const Year& GrowingYear() {
  static const Year year = BuildYear(true);
  return year;
}

void ReportYear(benchmark::State& state, const Year& year) {
  state.counters["store_bytes"] = static_cast<double>(year.Bytes);
  state.counters["bytes_per_drive_year"] = static_cast<double>(year.Bytes) / kDrives;
  state.counters["vacuumed_bytes_per_drive_year"] = static_cast<double>(year.VacuumedBytes) / kDrives;
  state.counters["year_build_s"] = year.BuildSeconds;
}

void BM_WriteRoundOf14Drives(benchmark::State& state) {
  const std::string path = TempStore("rounds.db");
  HistoryStore store(path, OpenMode::Write);
  Seconds time = kStart;
  store.WriteRound(Round(time, true));
  for (auto _ : state) {
    time += kRound;
    store.WriteRound(Round(time, true));
  }
}
BENCHMARK(BM_WriteRoundOf14Drives)->Unit(benchmark::kMicrosecond);

void BM_StoreSizeOfAYear(benchmark::State& state) {
  const Year& year = state.range(0) != 0 ? GrowingYear() : SteadyYear();
  for (auto _ : state) benchmark::DoNotOptimize(year.Bytes);
  ReportYear(state, year);
}
BENCHMARK(BM_StoreSizeOfAYear)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// `history -d N --since 1y` for one drive of the growing year: load and summarise.
void BM_HistoryOverAYear(benchmark::State& state) {
  const Year& year = GrowingYear();
  HistoryStore store(year.Path, OpenMode::Read);
  const StoredDrive drive = *store.FindDrive("BENCH3");
  ovix::cli::Options options;
  options.Since = "2025-12-31";
  options.Until = "2027-01-01";
  for (auto _ : state) {
    const ovix::cli::HistoryView view = ovix::cli::LoadHistoryView(store, drive, options, kStart + kYear);
    benchmark::DoNotOptimize(view.Rows.size());
  }
}
BENCHMARK(BM_HistoryOverAYear)->Unit(benchmark::kMillisecond);

void BM_PlotOverAYear(benchmark::State& state) {
  const Year& year = GrowingYear();
  HistoryStore store(year.Path, OpenMode::Read);
  const StoredDrive drive = *store.FindDrive("BENCH3");
  ovix::cli::Options options;
  options.Since = "2025-12-31";
  options.Until = "2027-01-01";
  std::size_t bytes = 0;
  for (auto _ : state) {
    const ovix::cli::HistoryView view = ovix::cli::LoadHistoryView(store, drive, options, kStart + kYear);
    const std::string svg = ovix::cli::DrawHistory(
        view, [](int field) { return "attribute " + std::to_string(field); },
        [](int field, std::uint64_t raw) { return field == 194 ? (raw & 0xFF) : raw; });
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PlotOverAYear)->Unit(benchmark::kMillisecond);

}  // namespace

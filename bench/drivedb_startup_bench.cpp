// What the drive database costs a short command, side by side with smartctl: the CPU time (user +
// system, of the whole process) of `ovixsmart --drives DIR show` on one simulated drive with the
// installed drivedb.h, with a one-entry database, and of `smartctl -P show MODEL FW`, run in turn
// and compared by their medians. The tool's runs with each database share a cache folder, as a
// user's runs do (the first writes the database's index, the others read it); a fourth series runs the tool with an
// empty cache folder each time: what a first run pays. Skips when drivedb.h or smartctl is missing.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kInstalledDatabase = "/usr/share/smartmontools/drivedb.h";
constexpr const char* kSmartctl = "/usr/sbin/smartctl";

// The child's CPU time in milliseconds, its output thrown away; negative when it could not run.
double ChildCpuMilliseconds(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return -1;
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A folder with one simulated drive and a one-entry database beside it.
fs::path PrepareFolder() {
  const fs::path folder = fs::temp_directory_path() / ("ovix-drivedb-startup-" + std::to_string(getpid()));
  fs::create_directories(folder / "drives");
  fs::copy_file(fs::path(OVIX_SAMPLE_DRIVES) / "0-arvane-healthy-253.json", folder / "drives" / "drive.json",
                fs::copy_options::overwrite_existing);
  std::ofstream(folder / "one-entry.h") << "{ \"Invented family\", \"INVENTED Q7[0-9]{3}\", \"\", \"\", \"-v 9,minutes\" },\n";
  return folder;
}

void WholeProcess(benchmark::State& state) {
  if (!fs::exists(kInstalledDatabase) || !fs::exists(kSmartctl)) {
    state.SkipWithError("needs smartmontools (drivedb.h and smartctl)");
    return;
  }
  const fs::path folder = PrepareFolder();
  const std::string drives = (folder / "drives").string();
  const std::vector<std::string> withDatabase = {OVIX_TOOL, "--drives", drives, "--drivedb", kInstalledDatabase, "show"};
  const std::vector<std::string> withOneEntry = {OVIX_TOOL, "--drives", drives, "--drivedb",
                                                 (folder / "one-entry.h").string(), "show"};
  const std::vector<std::string> smartctl = {kSmartctl, "-P", "show", "ST3000DM001-1CH166", "CC27"};
  // One cache folder per database: the tool keeps the index of one named file at a time.
  const std::string databaseCache = (folder / "cache").string();
  const std::string oneEntryCache = (folder / "one-entry-cache").string();
  const fs::path emptyCache = folder / "empty-cache";
  std::vector<double> full;
  std::vector<double> one;
  std::vector<double> reference;
  std::vector<double> firstRun;
  for (auto _ : state) {
    setenv("XDG_CACHE_HOME", databaseCache.c_str(), 1);
    full.push_back(ChildCpuMilliseconds(withDatabase));
    setenv("XDG_CACHE_HOME", oneEntryCache.c_str(), 1);
    one.push_back(ChildCpuMilliseconds(withOneEntry));
    reference.push_back(ChildCpuMilliseconds(smartctl));
    fs::remove_all(emptyCache);
    setenv("XDG_CACHE_HOME", emptyCache.c_str(), 1);
    firstRun.push_back(ChildCpuMilliseconds(withDatabase));
  }
  unsetenv("XDG_CACHE_HOME");
  fs::remove_all(folder);
  if (std::min({*std::min_element(full.begin(), full.end()), *std::min_element(one.begin(), one.end()),
                *std::min_element(reference.begin(), reference.end())}) < 0) {
    state.SkipWithError("a command could not be started");
    return;
  }
  const double fullMedian = Median(full);
  const double oneMedian = Median(one);
  const double smartctlMedian = Median(reference);
  state.counters["drivedb_ms"] = fullMedian;
  state.counters["one_entry_ms"] = oneMedian;
  state.counters["smartctl_ms"] = smartctlMedian;
  state.counters["drivedb_first_run_ms"] = Median(firstRun);
  // Goals: at most 1.25, and at most 0.5.
  state.counters["ratio_to_one_entry"] = fullMedian / oneMedian;
  state.counters["database_part_to_smartctl"] = (fullMedian - oneMedian) / smartctlMedian;
}
BENCHMARK(WholeProcess)->Iterations(31)->Unit(benchmark::kMillisecond);

}  // namespace

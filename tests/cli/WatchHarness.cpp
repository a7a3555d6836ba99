// The watch test harness: drive profiles, restarts, the watcher's own loop on simulated time.
#include "WatchHarness.h"

#include <filesystem>

#include "AtaCommands.h"

namespace ovix::testing {

using namespace std::chrono_literals;

// Turns drive descriptions into JSON files in a folder and runs a watcher over them on simulated
// time. Start() has to come before Round(), RunUntil() or RunLoop(), which use the watcher
// unchecked. The folders, clock and log carry on through a restart, while the store, the drive
// source and the command counts begin anew.
std::string TestDrive::Json() const {
  // Each optional member brings its own leading comma, so the JSON stays valid whichever of them
  // are present.
  std::string status = Unreadable ? R"(, "fail": ["read_data"])" : "";
  if (!PowerMode.empty()) status += R"(, "power_mode": ")" + PowerMode + "\"";
  if (StandbyTimer) status += R"(, "standby_timer": true)";
  return R"({"model": ")" + Model + R"(", "serial": ")" + Serial + R"(", "firmware": "1.0",
  "attributes": [
    {"id": 5, "flags": 51, "value": )" +
         std::to_string(ReallocatedValue) + R"(, "worst": )" + std::to_string(ReallocatedValue) + R"(, "raw": )" +
         std::to_string(Reallocated) + R"(, "threshold": 36},
    {"id": 194, "flags": 34, "value": 60, "worst": 50, "raw": 40, "threshold": 0},
    {"id": 197, "flags": 50, "value": 100, "worst": 100, "raw": )" +
         std::to_string(Pending) + R"(, "threshold": 0}
  ],
  "offline_capability": )" +
         std::to_string(SelfTests ? 123 : 3) + R"(, "error_log_capability": 1, "self_test_status": )" +
         std::to_string(SelfTestStatus) +
         R"(,
  "self_test": {"reads": )" +
         std::to_string(SelfTestReads) + R"(, "result": )" + std::to_string(SelfTestResult) + "}" + status + "}\n";
}

WatchHarness::WatchHarness(cli::EpochSeconds start, cli::WatchSettings settings, std::string execProgram)
    : settings_(std::move(settings)), clock_(start) {
  if (!execProgram.empty()) exec_.emplace(execProgram, 10s, nullptr);
}

WatchHarness::~WatchHarness() = default;

void WatchHarness::Put(const std::string& file, const TestDrive& drive) { PutProfile(file, drive.Json()); }

void WatchHarness::PutProfile(const std::string& file, const std::string& profile) {
  // Written beside and renamed, as an editor does, so a round never sees half a profile. (The
  // C library's rename does not replace a file on Windows; the standard library's does.)
  const std::string hidden = driveDir_.File("." + file + ".new");
  WriteFileBytes(hidden, profile);
  std::filesystem::rename(hidden, driveDir_.File(file));
}

void WatchHarness::Remove(const std::string& file) { std::filesystem::remove(driveDir_.File(file)); }

void WatchHarness::Start() {
  // The old watcher goes first, because it was built on the store and drive source replaced below.
  watcher_.reset();
  cli::Options options;
  options.Source = cli::DriveSource::Folder;
  options.DrivesFolder = driveDir_.Path();
  store_ = std::make_unique<cli::StateStore>(stateDir_.Path());
  drives_ = std::make_unique<cli::DriveSetSource>(options);
  // Emptied in place, so a reference a test got from Commands() stays valid.
  commands_->clear();
  drives_->SetObserver(
      [commands = commands_](const std::string&, const platform::AtaCommand& command, const platform::AtaReply&) {
        ++(*commands)[std::string(platform::AtaRequestName(platform::ClassifyAtaCommand(command.registers)))];
      },
      nullptr);
  watcher_ = std::make_unique<cli::Watcher>(
      settings_, cli::WatchServices{*drives_, clock_, calendar_, *store_, exec_ ? &*exec_ : nullptr, log_, history_});
}

cli::RoundResult WatchHarness::Round() { return watcher_->RunRound(); }

void WatchHarness::RunUntil(cli::EpochSeconds until) {
  const cli::EpochSeconds interval = settings_.IntervalSeconds;
  // Rounds up, so that `until` itself is excluded: from 1000 with an interval of 60, 1120 gives 2
  // rounds (1000, 1060) and 1121 gives 3. The interval must not be 0.
  const cli::EpochSeconds rounds = (until - clock_.Now() + interval - 1) / interval;
  if (rounds <= 0) return;
  // The first round needs no sleep, hence one fewer. The sleep after the last round ends the loop
  // but still moves the clock on, ready for the next call.
  clock_.AllowSleeps(static_cast<int>(rounds - 1));
  watcher_->Run();
}

int WatchHarness::RunLoop() { return watcher_->Run(); }

std::vector<std::string> WatchHarness::TakeLog() {
  // The stream is never emptied; logTaken_ is the offset of the first character not yet returned.
  const std::string text = logText_.str().substr(logTaken_);
  logTaken_ += text.size();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace ovix::testing

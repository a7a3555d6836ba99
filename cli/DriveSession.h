// One run's component: the drive set, the chosen drive, and a read with the warning and limit
// tests, whose events say which attributes fail.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "ExitCodes.h"
#include "Options.h"
#include "OvixSmartU.h"

namespace ovix::cli {

constexpr int kSlotCount = 30;

struct SlotVerdict {
  bool BelowWarning = false;  // OnSmartWarning fired for it, and the user chose a warning limit
  bool BelowLimit = false;    // OnSmartLimit fired for it
};

struct Evaluation {
  std::array<SlotVerdict, kSlotCount> Slots{};
};

class DriveSession {
 public:
  // Points the platform at the drives, then lets the component discover them.
  explicit DriveSession(const Options& options);
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  OvixSmart& Smart() { return *smart_; }
  // The warning limit the user chose; without one no attribute is marked below it.
  std::optional<int> WarningLimit() const { return warningLimit_; }
  int DriveCount() { return smart_->GetDriveCount(); }

  // Fails with "no drive found" (and why) when discovery found nothing.
  void RequireDrives();
  // Makes the requested drive (or the component's first drive with a model) current, with
  // AutoRead on so that identification and error count follow it. Returns its number.
  int SelectDrive(std::optional<int> requested);
  // Makes drive `number` current (AutoRead on) for a walk over every drive.
  void SwitchTo(int number);

  // Reads the current drive with the two tests; nullopt when it cannot be read.
  std::optional<Evaluation> TryEvaluate();
  // The same, failing with the reason when the drive cannot be read.
  Evaluation Evaluate();
  // Why the current drive could not be read.
  std::string DescribeReadFailure();
  // Why the current drive refused a command, `what` naming it.
  std::string DescribeRefusal(const std::string& what);
  // After a read of the current drive: says on `err` when the read had to switch SMART on (the
  // component's enable sequence sent SMART ENABLE OPERATIONS), once per drive. Called before the
  // trace forgets the requests.
  void NoteSmartSwitchedOn(std::ostream& err);

 private:
  std::string folder_;
  std::optional<int> warningLimit_;
  std::size_t requestsSeen_ = 0;  // of the request log, by NoteSmartSwitchedOn
  std::set<int> switchedOn_;
  std::unique_ptr<OvixSmart> smart_;
};

}  // namespace ovix::cli

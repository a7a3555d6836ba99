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
#include "OvixNvme.h"
#include "OvixSmartU.h"

namespace ovix::cli {

constexpr int kSlotCount = kOvixSmartSlotCount;

struct SlotVerdict {
  bool BelowWarning = false;  // OnSmartWarning fired for it, and the user chose a warning limit
  bool BelowLimit = false;    // OnSmartLimit fired for it (below the drive's threshold)
};

struct Evaluation {
  std::array<SlotVerdict, kSlotCount> Slots{};
};

class DriveSession {
 public:
  // Points the platform at the drives, then lets the component discover them.
  // `notes`: where the session says that a read switched SMART on; none says nothing.
  explicit DriveSession(const Options& options, std::ostream* notes = nullptr);
  // Discovers the drives of the platform's current drive set, leaving the set as it is (watch
  // chooses it once and reloads it only when it changed); `folder` names it in messages.
  DriveSession(std::string folder, std::optional<int> warningLimit, std::ostream* notes = nullptr);
  ~DriveSession();
  DriveSession(const DriveSession&) = delete;
  DriveSession& operator=(const DriveSession&) = delete;

  OvixSmart& Smart() { return *smart_; }
  // The warning limit the user chose; without one no attribute is marked below it.
  std::optional<int> WarningLimit() const { return warningLimit_; }
  int DriveCount() { return smart_->GetDriveCount(); }
  // Drive files of the folder that got no number (past the 256th).
  int DrivesLeftOut() const { return leftOut_; }
  // The NVMe drives of the same drive set, found when the session starts (no command is sent).
  const std::vector<nvme::NvmeDrive>& NvmeDrives() const { return nvmeDrives_; }

  // Fails with "no drive found" (and why) when discovery found no ATA drive; says so when there
  // are NVMe drives only.
  void RequireDrives();
  // "no drive found" (in the folder, or where the machine's drives were looked for) with the cause
  // when drive 0 was refused; for a session that found neither ATA nor NVMe drives.
  std::string DescribeNoDrive();
  // Fails as RequireDrives does when discovery found no ATA drive because access to them was
  // denied; a listing of NVMe drives alone must not hide that.
  void RequireAtaAccess();
  // The tool reads each drive once: AutoRead stays off, so that choosing a drive reads nothing and
  // Evaluate's Refresh is the one read. Identification then comes from discovery (GetDriveInfo).
  // Makes the requested drive (or the component's first drive with a model) current. Returns its
  // number.
  int SelectDrive(std::optional<int> requested);
  // The same for the report, whose identification lines the component fills only under AutoRead:
  // AutoRead is switched on while no drive is current, which reads nothing, and Evaluate's one read
  // is the one SetCurrentDrive makes.
  int SelectDriveForReport(std::optional<int> requested);
  // The same with AutoRead switched on as a plain host does, reading the drive on the way; for
  // change tracking, which the component ties to AutoRead.
  int SelectDriveWithAutoRead(std::optional<int> requested);
  // Makes drive `number` current, reading nothing, for a walk over every drive.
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
  // Checks the number asked for (or takes the component's choice) without making it current.
  int ChooseDrive(std::optional<int> requested);

  std::string folder_;
  std::optional<int> warningLimit_;
  std::ostream* notes_ = nullptr;
  bool readBySelecting_ = false;  // SelectDriveForReport: Evaluate reads by making the drive current
  int selected_ = -1;
  std::size_t requestsSeen_ = 0;  // of the request log, by NoteSmartSwitchedOn
  std::set<int> switchedOn_;
  int leftOut_ = 0;
  std::unique_ptr<OvixSmart> smart_;
  std::vector<nvme::NvmeDrive> nvmeDrives_;
};

}  // namespace ovix::cli

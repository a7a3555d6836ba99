// The drives one run of the tool reads: its drive set (the machine's, the samples or a folder),
// what discovery found in it, the drive the command line chose, and reads of one drive into a
// reading with the warning and limit tests.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "DriveReader.h"
#include "DriveSet.h"
#include "ExitCodes.h"
#include "Options.h"
#include "OvixNvme.h"
#include "OvixSmartRecords.h"
#include "RequestTrace.h"

namespace ovix::cli {

constexpr int kSlotCount = kOvixSmartSlotCount;

struct SlotVerdict {
  bool BelowWarning = false;  // below the warning limit the user chose
  bool BelowLimit = false;    // below the drive's own threshold
};

struct Evaluation {
  std::array<SlotVerdict, kSlotCount> Slots{};
};

// One read of an ATA drive, judged by the two tests when it succeeded.
struct AtaDriveRead {
  int Number = -1;
  drives::AtaReading Reading;
  std::optional<Evaluation> Tests;  // absent when the read failed
};

class ToolDrives {
 public:
  // Opens the drive set the options name and discovers its drives; resolves -d. `notes`: where a
  // read that switched SMART on says so; none says nothing. `trace` watches the set from its
  // first command, discovery's included.
  explicit ToolDrives(const Options& options, std::ostream* notes = nullptr, RequestTrace* trace = nullptr);
  // Discovers the drives of a set watch keeps; `folder` names it in messages.
  ToolDrives(std::shared_ptr<drives::DriveSet> set, std::string folder, std::optional<int> warningLimit,
             std::ostream* notes = nullptr);

  drives::DriveSet& Set() { return *set_; }
  std::optional<int> WarningLimit() const { return warningLimit_; }
  int DriveCount() const { return static_cast<int>(ata_.size()); }
  const drives::DriveEntry& Entry(int number) const { return ata_.at(static_cast<std::size_t>(number)); }
  // Drive files of the folder that got no number (past the 256th).
  int DrivesLeftOut() const { return leftOut_; }
  const std::vector<nvme::NvmeDrive>& NvmeDrives() const { return nvme_; }

  // Takes the drive -d names (a number, nvmeN, a device path or serial:TEXT) among the drives
  // found; fails (status 2) when a path or serial names none of them.
  void ResolveRequest(const Options& options);
  // The drive -d named: an ATA drive number, or an NVMe drive's index; neither without -d.
  std::optional<int> RequestedAta() const { return requestedAta_; }
  std::optional<std::size_t> RequestedNvme() const { return requestedNvme_; }

  // Fails with "no drive found" (and why) when there is no ATA drive; says so when there are NVMe
  // drives only.
  void RequireDrives();
  std::string DescribeNoDrive();
  // Fails as RequireDrives does when the ATA drives were refused to us; a listing of NVMe drives
  // alone must not hide that.
  void RequireAtaAccess();

  // True when the ATA drives are refused to us (asked of the first drive once); they are then no
  // drives to read, and DriveCount is 0.
  bool AtaAccessDenied();

  // Checks the number asked for, or takes the first drive that reports a model. Returns it.
  int ChooseDrive(std::optional<int> requested);

  // One read of drive `number` with the two tests; under the power policy, unless `anyMode`;
  // bringing the `logs` asked for too.
  AtaDriveRead Read(int number, bool anyMode = false, std::span<const drives::LogRequest> logs = {},
                    const drives::FurtherReads& further = {});
  // The same, failing with the reason when the drive cannot be read or was left asleep.
  AtaDriveRead ReadOrFail(int number);
  // What the policy leaves alone, as its option says it: "--power-mode standby".
  drives::PowerPolicy Policy() const { return policy_; }
  void SetPolicy(drives::PowerPolicy policy) { policy_ = policy; }
  // Sends EXECUTE OFF-LINE IMMEDIATE with `subCommand` (a self-test kind, or 0x7F to abort one)
  // to drive `number`; the failure when it did not go through.
  std::optional<drives::ReadFailure> StartSelfTest(int number, std::uint8_t subCommand);

  // Why the read failed, "drive N ..." with the cause.
  std::string DescribeReadFailure(const AtaDriveRead& read) const;
  // Why drive N refused the command `what`, from the failed step.
  std::string DescribeRefusal(int number, const drives::ReadFailure& failure, const std::string& what) const;

 private:
  void Discover();
  void ResolveDriveName(const std::string& name);

  std::shared_ptr<drives::DriveSet> set_;
  std::string folder_;
  std::optional<int> warningLimit_;
  std::ostream* notes_ = nullptr;
  std::vector<drives::DriveEntry> ata_;
  std::vector<nvme::NvmeDrive> nvme_;
  std::optional<bool> accessDenied_;  // asked of the first drive once, when it matters
  std::optional<int> requestedAta_;
  std::optional<std::size_t> requestedNvme_;
  std::set<std::string> switchedOn_;  // drives whose read switched SMART on, noted once
  int leftOut_ = 0;
  drives::PowerPolicy policy_ = drives::PowerPolicy::Never;
};

// "it is in standby, which --power-mode standby leaves alone"
std::string SkipReason(const drives::AtaReading& reading, drives::PowerPolicy policy);
// "drive 2 not read: " and the reason.
std::string DescribeSkip(int number, const drives::AtaReading& reading, drives::PowerPolicy policy);
// The policy the command line gives a command: --power-mode, else standby for watch and metrics.
drives::PowerPolicy PolicyFor(const Options& options);

}  // namespace ovix::cli

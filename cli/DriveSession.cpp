// The component as the tool uses it: drive choice, reads with evaluation, failure reasons.
#include "DriveSession.h"

#include <algorithm>

#include "DriveDiagnosis.h"
#include "DriveSources.h"
#include "OvixPlatform.h"
#include "OvixSmartHost.h"
#include "SmartIoctl.h"

namespace ovix::cli {

namespace {

bool SwitchesSmartOn(const ovix::platform::DeviceRequest& request) {
  return request.Command == ATA_SMART_COMMAND && request.Features == SMART_ENABLE_OPERATIONS && request.Succeeded;
}

}  // namespace

DriveSession::DriveSession(const Options& options, std::ostream* notes)
    : DriveSession(UseDriveSource(options), options.WarningLimit, notes) {}

DriveSession::DriveSession(std::string folder, std::optional<int> warningLimit, std::ostream* notes)
    : folder_(std::move(folder)), warningLimit_(warningLimit), notes_(notes), leftOut_(DriveFilesLeftOut(folder_)) {
  ovix::platform::ClearRequestLog();
  ovix::platform::ClearNvmeRequestLog();
  smart_ = std::make_unique<OvixSmart>(nullptr);
  nvmeDrives_ = nvme::DiscoverNvmeDrives();
  // NVMe profiles take no ATA drive number, so none of them is left out.
  leftOut_ = std::max(0, leftOut_ - static_cast<int>(nvmeDrives_.size()));
  if (warningLimit) smart_->SetWarningLimit(*warningLimit);
}

DriveSession::~DriveSession() = default;

void DriveSession::RequireDrives() {
  if (DriveCount() > 0) return;
  if (!nvmeDrives_.empty()) {
    RequireAtaAccess();
    throw CliError(kExitNoDrive, "no ATA drive found" + (folder_.empty() ? std::string() : " in " + folder_) +
                                     "; only NVMe drives (" + nvmeDrives_.front().Name +
                                     (nvmeDrives_.size() > 1 ? " to " + nvmeDrives_.back().Name : std::string()) +
                                     "), which list, show, metrics, track and watch read");
  }
  throw CliError(kExitNoDrive, DescribeNoDrive());
}

std::string DriveSession::DescribeNoDrive() {
  return DescribeNoDriveFound(folder_, ProbeDrive(0, ovix::platform::RequestLog()));
}

void DriveSession::RequireAtaAccess() {
  if (DriveCount() > 0) return;
  const DriveProbe probe = ProbeDrive(0, ovix::platform::RequestLog());
  // "no drive found: access denied; ..." names ATA drives only when NVMe drives were found.
  std::string text = DescribeNoDriveFound(folder_, probe);
  if (!probe.AccessDenied()) return;
  if (!nvmeDrives_.empty()) text.insert(3, "ATA ");
  throw CliError(kExitNoDrive, text);
}

int DriveSession::ChooseDrive(std::optional<int> requested) {
  RequireDrives();
  const int count = DriveCount();
  int number = smart_->GetCurrentDrive();
  if (requested) {
    if (*requested >= count) {
      throw CliError(kExitNoDrive, "drive " + std::to_string(*requested) + " out of range: " +
                                       std::to_string(count) + (count == 1 ? " drive" : " drives") +
                                       " found (0.." + std::to_string(count - 1) + ")");
    }
    number = *requested;
  }
  if (number < 0) throw CliError(kExitNoDrive, "no drive reports a model; choose one with -d");
  return number;
}

int DriveSession::SelectDrive(std::optional<int> requested) {
  const int number = ChooseDrive(requested);
  smart_->SetCurrentDrive(number);
  return number;
}

int DriveSession::SelectDriveForReport(std::optional<int> requested) {
  selected_ = ChooseDrive(requested);
  constexpr int kNoDrive = -1;
  smart_->SetCurrentDrive(kNoDrive);
  // With no drive current, the reads that switching AutoRead on makes find no device to open.
  smart_->SetAutoRead(true);
  readBySelecting_ = true;
  return selected_;
}

int DriveSession::SelectDriveWithAutoRead(std::optional<int> requested) {
  const int number = ChooseDrive(requested);
  smart_->SetCurrentDrive(number);
  smart_->SetAutoRead(true);
  return number;
}

void DriveSession::SwitchTo(int number) { smart_->SetCurrentDrive(number); }

std::optional<Evaluation> DriveSession::TryEvaluate() {
  bool read = false;
  if (readBySelecting_) {
    // The first read of this session: the data is valid exactly when SetCurrentDrive's read went well.
    smart_->SetCurrentDrive(selected_);
    read = smart_->GetDataValid();
    readBySelecting_ = false;
  } else {
    read = smart_->Refresh(true);
  }
  if (notes_ != nullptr) NoteSmartSwitchedOn(*notes_);
  if (!read) return std::nullopt;

  Evaluation evaluation;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    // The component's default limit of 90 marks healthy drives (temperatures, error rates and hours
    // are low by nature), so its warnings count only when the user chose a limit.
    evaluation.Slots[slot].BelowWarning = warningLimit_.has_value() && OvixSlotBelowWarning(*smart_, slot);
    evaluation.Slots[slot].BelowLimit = OvixSlotBelowThreshold(*smart_, slot);
  }
  return evaluation;
}

Evaluation DriveSession::Evaluate() {
  std::optional<Evaluation> evaluation = TryEvaluate();
  if (!evaluation) throw CliError(kExitNoDrive, DescribeReadFailure());
  return *evaluation;
}

std::string DriveSession::DescribeReadFailure() {
  const int drive = smart_->GetCurrentDrive();
  return DescribeUnreadableDrive(drive, ProbeDrive(drive, ovix::platform::RequestLog()));
}

void DriveSession::NoteSmartSwitchedOn(std::ostream& err) {
  const std::vector<ovix::platform::DeviceRequest> log = ovix::platform::RequestLog();
  // The trace empties the log as it prints it: then everything in it is new.
  const std::size_t first = requestsSeen_ <= log.size() ? requestsSeen_ : 0;
  requestsSeen_ = log.size();
  bool switched = false;
  for (std::size_t i = first; i < log.size(); ++i) switched |= SwitchesSmartOn(log[i]);
  const int drive = smart_->GetCurrentDrive();
  if (!switched || !switchedOn_.insert(drive).second) return;
  err << "ovixsmart: SMART was switched off on drive " << drive << "; reading it switched SMART on\n";
}

std::string DriveSession::DescribeRefusal(const std::string& what) {
  const int drive = smart_->GetCurrentDrive();
  return DescribeRefusedCommand(drive, ProbeDrive(drive, ovix::platform::RequestLog()), what);
}

}  // namespace ovix::cli

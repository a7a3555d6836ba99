// The component as the tool uses it: drive choice, reads with evaluation, failure reasons.
#include "DriveSession.h"

#include "DriveDiagnosis.h"
#include "DriveSources.h"
#include "OvixPlatform.h"
#include "OvixSmartHost.h"

namespace ovix::cli {

DriveSession::DriveSession(const Options& options)
    : folder_(UseDriveSource(options)), warningLimit_(options.WarningLimit) {
  ovix::platform::ClearRequestLog();
  smart_ = std::make_unique<OvixSmart>(nullptr);
  if (options.WarningLimit) smart_->SetWarningLimit(*options.WarningLimit);
}

DriveSession::~DriveSession() = default;

void DriveSession::RequireDrives() {
  if (DriveCount() > 0) return;
  const DriveProbe probe = ProbeDrive(0, ovix::platform::RequestLog());
  throw CliError(kExitNoDrive, DescribeNoDriveFound(folder_, probe));
}

int DriveSession::SelectDrive(std::optional<int> requested) {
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
  smart_->SetCurrentDrive(number);
  smart_->SetAutoRead(true);
  return number;
}

void DriveSession::SwitchTo(int number) {
  smart_->SetAutoRead(true);
  smart_->SetCurrentDrive(number);
}

std::optional<Evaluation> DriveSession::TryEvaluate() {
  if (!smart_->Refresh(true)) return std::nullopt;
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

std::string DriveSession::DescribeRefusal(const std::string& what) {
  const int drive = smart_->GetCurrentDrive();
  return DescribeRefusedCommand(drive, ProbeDrive(drive, ovix::platform::RequestLog()), what);
}

}  // namespace ovix::cli

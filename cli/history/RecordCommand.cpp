// record: reads every drive once (under --power-mode, standby by default as for metrics) and
// writes one reading of each to the history store, in one transaction: for cron or a timer.
#include <ctime>

#include "Commands.h"
#include "DriveSnapshot.h"
#include "HistoryAccess.h"
#include "HistoryCommands.h"
#include "HistoryReadings.h"
#include "NvmeSnapshot.h"

namespace ovix::cli {

// Reads each drive once, ATA first and then NVMe, and hands the collected readings to the history
// store in a single WriteRound call. One time taken at the start is shared by the whole round. A
// drive that is asleep or cannot be read still gets a reading, without values, as long as a serial
// number is known for it. Read failures go to the error stream and do not stop the loop.
int RunRecord(CommandContext& context) {
  ToolDrives& drives = context.drives;
  const auto now = static_cast<history::Seconds>(std::time(nullptr));
  std::vector<history::Reading> round;
  int readable = 0;
  int skipped = 0;
  int unkeyed = 0;
  for (int number = 0; number < drives.DriveCount(); ++number) {
    const AtaDriveRead read = drives.Read(number);
    std::optional<DriveSnapshot> snapshot;
    if (read.Tests) {
      snapshot = TakeSnapshot(drives, read);
      ++readable;
    } else if (read.Reading.Skipped) {
      ++skipped;
    } else {
      context.err << "ovixsmart: " << drives.DescribeReadFailure(read) << '\n';
    }
    history::Reading reading = AtaHistoryReading(drives.Entry(number), read.Reading, snapshot ? &*snapshot : nullptr, now);
    if (reading.Drive.Serial.empty()) {
      ++unkeyed;
      continue;
    }
    round.push_back(std::move(reading));
  }
  for (const nvme::NvmeDrive& drive : drives.NvmeDrives()) {
    std::string failure;
    const std::optional<NvmeSnapshot> snapshot = TryReadNvme(drives.Set(), drive, failure);
    if (snapshot) {
      ++readable;
    } else {
      context.err << "ovixsmart: " << failure << '\n';
    }
    if (drive.Serial.empty()) {
      ++unkeyed;
      continue;
    }
    round.push_back(NvmeHistoryReading(drive, snapshot ? &*snapshot : nullptr, now));
  }
  // Asked only when there are no NVMe drives, so a machine with nothing but NVMe passes.
  if (drives.NvmeDrives().empty()) drives.RequireDrives();
  if (unkeyed > 0) {
    context.err << "ovixsmart: " << unkeyed << (unkeyed == 1 ? " drive has" : " drives have")
                << " no serial number and " << (unkeyed == 1 ? "is" : "are") << " not recorded\n";
  }
  const std::unique_ptr<history::HistoryStore> store = OpenHistory(context.options, history::OpenMode::Write);
  try {
    store->WriteRound(round);
  } catch (const history::HistoryError& error) {
    throw CliError(kExitFile, error.what());
  }
  context.out << "recorded " << round.size() << (round.size() == 1 ? " reading" : " readings");
  if (skipped > 0) context.out << " (" << skipped << " left asleep)";
  context.out << " in " << store->Path() << '\n';
  // Checked after the write, so a round of failed reads is still stored with verdict "unknown"
  // before the status reports it. Drives left asleep do not count as a failure.
  if (readable == 0 && skipped == 0) throw CliError(kExitNoDrive, "no drive could be read");
  return kExitOk;
}

}  // namespace ovix::cli

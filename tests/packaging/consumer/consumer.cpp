// A host program built against an installed OvixSmart, as a user's program would be: it reads the
// bundled sample drives with the component, judges the failing ATA drive with the health verdict,
// and reads the first NVMe controller with the NVMe reader. Prints the version, the drive count,
// the first drive's model and first attribute, the verdict, and the controller's model and health.
#include <iostream>
#include <string>

#include "OvixNvme.h"
#include "OvixPlatform.h"
#include "OvixSmartHealthReading.h"
#include "OvixSmartU.h"
#include "OvixSmartVersion.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: consumer SAMPLE_DRIVES_DIR\n";
    return 2;
  }
  ovix::platform::UseSimulatedDrives(argv[1]);
  OvixSmart smart(nullptr);
  smart.SetAutoRead(true);
  const OvixSmartValueInfo* first = smart.GetSmartValueInfo(0);
  std::cout << "OvixSmart " << OVIXSMART_VERSION << ": " << smart.GetDriveCount() << " drives, " << smart.GetModel()
            << ", " << first->Id << " " << first->Name << " " << first->Value << '\n';

  smart.SetCurrentDrive(2);  // the sample drive whose status says a threshold is exceeded
  if (!smart.Refresh(false)) {
    std::cerr << "drive 2 could not be read\n";
    return 1;
  }
  const auto verdict = ovix::health::AssessHealth(ovix::health::ReadingFromComponent(smart));
  std::cout << "drive 2: " << ovix::health::LevelName(verdict.Level) << '\n';

  const auto controllers = ovix::nvme::DiscoverNvmeDrives();
  if (controllers.empty()) {
    std::cerr << "no NVMe controller\n";
    return 1;
  }
  const ovix::nvme::NvmeDriveRead read = ovix::nvme::ReadNvmeDrive(controllers.front().Index);
  if (!read.Readable()) {
    std::cerr << controllers.front().Name << " could not be read (" << read.FailedStep << ")\n";
    return 1;
  }
  std::cout << controllers.size() << " NVMe: " << controllers.front().Name << ", " << controllers.front().Model
            << ", " << static_cast<int>(read.Health->PercentageUsed) << "% used\n";
  return 0;
}

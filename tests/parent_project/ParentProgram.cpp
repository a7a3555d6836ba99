// A host program built by a parent project: lists the sample drives through the component and
// judges the failing one with the health module.
#include <cstdio>
#include <string>

#include "OvixPlatform.h"
#include "OvixSmartHealthReading.h"
#include "OvixSmartU.h"

int main() {
  // Unused on purpose: if the library's -Wall -Wextra -Werror reached this target, it would not build.
  int unusedByDesign;
  ovix::platform::UseSimulatedDrives(OVIX_SAMPLE_DRIVES);
  OvixSmart smart(nullptr);
  const int drives = smart.GetDriveCount();
  std::printf("%d drives\n", drives);
  smart.SetCurrentDrive(2);  // the sample drive whose status says a threshold is exceeded
  if (!smart.Refresh(false)) return 1;
  const ovix::health::HealthAssessment verdict = ovix::health::AssessHealth(ovix::health::ReadingFromComponent(smart));
  std::printf("drive 2: %s\n", std::string(ovix::health::LevelName(verdict.Level)).c_str());
  return drives > 0 && verdict.Level == ovix::health::HealthLevel::Bad ? 0 : 1;
}

// A host program built by a parent project: lists the sample drives through the component.
#include <cstdio>

#include "OvixPlatform.h"
#include "OvixSmartU.h"

int main() {
  // Unused on purpose: if the library's -Wall -Wextra -Werror reached this target, it would not build.
  int unusedByDesign;
  ovix::platform::UseSimulatedDrives(OVIX_SAMPLE_DRIVES);
  OvixSmart smart(nullptr);
  const int drives = smart.GetDriveCount();
  std::printf("%d drives\n", drives);
  return drives > 0 ? 0 : 1;
}

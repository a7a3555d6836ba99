// A host program built against an installed OvixSmart, as a user's program would be: it reads the
// first of the bundled sample drives and prints the version, the drive count, the drive's model
// and its first attribute.
#include <iostream>

#include "OvixPlatform.h"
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
  return 0;
}

// The component's two owning lists: discovered drives and remembered attribute entries.
#include "OvixSmartU.h"

OvixDriveInfoList::~OvixDriveInfoList() { ClearDrives(); }

int OvixDriveInfoList::AddDrive(OvixDriveInfo* drive) { return Add(drive); }

void OvixDriveInfoList::ClearDrives() {
  while (GetCount() > 0) {
    delete GetDrive(0);
    Delete(0);
  }
}

OvixSmartValueList::~OvixSmartValueList() { ClearValues(); }

void OvixSmartValueList::ClearValues() {
  for (int i = 0; i < GetCount(); ++i) delete GetValue(i);
  Clear();
}

// Last-values store and change detection (placeholder until the tracking work lands).
#include "OvixSmartU.h"

void OvixSmart::SetLogFile(bool Value) { FLogFile = Value; }
bool OvixSmart::LoadLastValues() { return false; }
void OvixSmart::SaveLastValues() {}
void OvixSmart::CopyToLast() {}
bool OvixSmart::CompareToLast() { return false; }

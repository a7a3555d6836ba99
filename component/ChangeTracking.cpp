// Change tracking: the current drive's last-values file, taking the current attribute table
// over as the remembered one, and raising OnSmartChange for what changed since.
#include <memory>
#include <vector>

#include "LastValuesFormat.h"
#include "OvixSmartCore.h"
#include "OvixSmartHost.h"
#include "OvixSmartU.h"

namespace {

// Index of the last entry with a non-zero Id, or -1 when there is none.
template <typename GetEntry>
int LastUsedPosition(int count, GetEntry entry) {
  for (int i = count - 1; i >= 0; --i)
    if (entry(i).Id != 0) return i;
  return -1;
}

void AppendCopy(OvixSmartValueList& list, const OvixSmartValue& value) {
  auto record = std::make_unique<OvixSmartValue>(value);
  list.Add(record.get());
  record.release();
}

}  // namespace

// A serial names a drive only once a drive was made current with AutoRead on; the text shown
// without a drive names none, so nothing is tracked then.
bool OvixSmart::TracksSerial() const { return FSerialNamesDrive && !FSerial.empty(); }

std::string OvixSmart::LastValuesFileName() const { return OvixLastValuesFileName(FSerial); }

void OvixSmart::SetLogFile(bool Value) {
  FLogFile = Value;
  if (Value) SetCurrentDrive(FCurrentDrive);
}

bool OvixSmart::LoadLastValues() {
  if (!FAutoRead || !TracksSerial()) return false;
  const std::string fileName = LastValuesFileName();
  if (!FileExists(fileName)) {
    Refresh(true);
    CopyToLast();
    SaveLastValues();
    return true;
  }
  // Parse everything first: a file that cannot be read must leave the remembered values as they were.
  // One larger than a last-values file can be is refused like an unreadable one, before it is read.
  TStringList lines;
  lines.LoadFromFile(fileName, kMaxLastValuesFileBytes);
  std::vector<OvixSmartValue> loaded;
  loaded.reserve(static_cast<std::size_t>(lines.GetCount()));
  for (int i = 0; i < lines.GetCount(); ++i) loaded.push_back(ParseLastValueLine(lines.Get(i)));
  LastValues->ClearValues();
  for (const OvixSmartValue& value : loaded) AppendCopy(*LastValues, value);
  return true;
}

void OvixSmart::SaveLastValues() {
  if (!FAutoRead || !TracksSerial()) return;
  // An empty entry before a used one is written as an empty line so later entries keep their
  // positions when read back; empty entries at the end are left out.
  const int lastUsed = LastUsedPosition(LastValues->GetCount(), [this](int i) { return *LastValues->GetValue(i); });
  TStringList lines;
  for (int i = 0; i <= lastUsed; ++i) {
    const OvixSmartValue& value = *LastValues->GetValue(i);
    lines.Add(value.Id != 0 ? FormatLastValueLine(value) : std::string());
  }
  lines.SaveToFile(LastValuesFileName());
}

void OvixSmart::CopyToLast() {
  LastValues->ClearValues();
  // Gaps before a used slot stay as all-zero entries: comparison pairs entries by position.
  const int lastUsed = LastUsedPosition(kOvixSmartSlotCount, [this](int i) { return SmartData.Values[i]; });
  for (int i = 0; i <= lastUsed; ++i) {
    const OvixSmartValue& entry = SmartData.Values[i];
    AppendCopy(*LastValues, entry.Id != 0 ? entry : OvixSmartValue{});
  }
}

bool OvixSmart::CompareToLast() {
  Refresh(true);
  std::vector<OvixSmartValue> last;
  for (int i = 0; i < LastValues->GetCount(); ++i) last.push_back(*LastValues->GetValue(i));
  const ovix::core::ChangeList changes = ovix::core::DetectChanges(last, SmartData);
  if (!changes.Comparable) {
    EventSmartChange(nullptr, nullptr);
    return !last.empty();
  }
  for (const int position : changes.Positions) {
    EventSmartChange(LastValues->GetValue(position), &SmartData.Values[position]);
  }
  return changes.Positions.empty();
}

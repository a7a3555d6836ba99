// Drive profiles and an event recorder shared by the change-tracking and self-test tests.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "OvixSmartU.h"
#include "TestDrives.h"

namespace ovix::testing {

// One attribute slot of a profile; id 0 leaves the slot empty.
struct ProfileAttribute {
  int id = 0;
  int value = 0;
  int worst = 0;
  std::uint64_t raw = 0;
  int flags = 0;
  int threshold = 0;
};

// A drive profile with the given serial and attribute slots; `extra` is more JSON members,
// written as they are (for instance "\"offline_capability\": 16").
inline std::string DriveProfile(const std::string& serial, const std::vector<ProfileAttribute>& attributes,
                                const std::string& extra = "") {
  std::string json = "{\"model\": \"TEST MODEL\", \"serial\": \"" + serial + "\", \"firmware\": \"1.0\",";
  json += " \"attributes\": [";
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const ProfileAttribute& a = attributes[i];
    if (i != 0) json += ", ";
    json += "{\"id\": " + std::to_string(a.id) + ", \"flags\": " + std::to_string(a.flags) +
            ", \"value\": " + std::to_string(a.value) + ", \"worst\": " + std::to_string(a.worst) +
            ", \"raw\": " + std::to_string(a.raw) + ", \"threshold\": " + std::to_string(a.threshold) + "}";
  }
  json += "]";
  if (!extra.empty()) json += ", " + extra;
  return json + "}";
}

// A scratch folder that is the current directory, and a simulated drive set; members are
// destroyed in reverse, so the directory is left before it is removed.
struct TrackingWorkspace {
  TempDir dir;
  ScopedCurrentDirectory cwd{dir.Path()};
  SimulatedDriveSet drives;
};

// What one OnSmartChange call pointed at: positions in the remembered list and in the data
// sector, -1 for a null pointer, -2 for a pointer into neither.
struct ChangeEvent {
  int lastPosition;
  int currentPosition;
  bool operator==(const ChangeEvent&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const ChangeEvent& e) {
    return out << "{last " << e.lastPosition << ", current " << e.currentPosition << "}";
  }
};

class ChangeRecorder {
 public:
  explicit ChangeRecorder(OvixSmart& smart) : smart_(smart) {
    smart.SetOnSmartChange([this](TObject* sender, OvixSmartValue* last, OvixSmartValue* current) {
      senderIsComponent_ = senderIsComponent_ && sender == &smart_;
      events_.push_back({LastPosition(last), CurrentPosition(current)});
    });
  }
  const std::vector<ChangeEvent>& Events() const { return events_; }
  bool SenderWasComponent() const { return senderIsComponent_; }

 private:
  int LastPosition(const OvixSmartValue* value) const {
    if (value == nullptr) return -1;
    const OvixSmartValueList& list = smart_.GetLastValues();
    for (int i = 0; i < list.GetCount(); ++i)
      if (list.GetValue(i) == value) return i;
    return -2;
  }
  int CurrentPosition(const OvixSmartValue* value) const {
    if (value == nullptr) return -1;
    const OvixSmartValue* first = &smart_.GetSmartData().Values[0];
    const auto offset = value - first;
    return (offset >= 0 && offset < 30) ? static_cast<int>(offset) : -2;
  }

  OvixSmart& smart_;
  std::vector<ChangeEvent> events_;
  bool senderIsComponent_ = true;
};

// The four fields the last-values file keeps of a remembered entry.
struct RememberedFields {
  int id;
  int value;
  int worst;
  std::uint32_t raw;
  bool operator==(const RememberedFields&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const RememberedFields& r) {
    return out << "{" << r.id << "," << r.value << "," << r.worst << "," << r.raw << "}";
  }
};

inline std::vector<RememberedFields> Remembered(const OvixSmart& smart) {
  std::vector<RememberedFields> fields;
  const OvixSmartValueList& list = smart.GetLastValues();
  for (int i = 0; i < list.GetCount(); ++i) {
    const OvixSmartValue& v = *list.GetValue(i);
    const std::uint32_t raw = v.Raw[0] | (v.Raw[1] << 8) | (v.Raw[2] << 16) | (static_cast<std::uint32_t>(v.Raw[3]) << 24);
    fields.push_back({v.Id, v.Value, v.Worst, raw});
  }
  return fields;
}

}  // namespace ovix::testing

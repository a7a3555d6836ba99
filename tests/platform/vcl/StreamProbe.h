// A streamable test component with a property of every kind, which records its setter calls,
// its Loaded call and how many instances are alive.
#pragma once

#include <string>
#include <vector>

#include "Streaming.h"

// Gives the streaming tests a component whose every change can be observed. RegisterProbe
// describes TProbe to the class registry, and the reader and writer then reach its fields only
// through the getters and setters given there. Setters and Loaded add events to the one log behind
// Probes(), while construction and destruction keep its count of living instances. Resetting the
// log while a probe still exists would make that count wrong.
struct ProbeLog {
  std::vector<std::string> events;
  int alive = 0;
};

inline ProbeLog& Probes() {
  // A static in an inline function is one object for the whole program, so all test sources that
  // include this header share the log.
  static ProbeLog log;
  return log;
}

class TProbe : public TComponent {
 public:
  explicit TProbe(TComponent* owner) : TComponent(owner) { ++Probes().alive; }
  ~TProbe() override { --Probes().alive; }
  std::string ClassName() const override { return "TProbe"; }
  void Loaded() override {
    // The base call comes first because Record looks at IsLoading, and the tests expect the Loaded
    // event without the loading mark.
    TComponent::Loaded();
    Record("Loaded");
  }
  void Record(const std::string& what) {
    // Gives events such as "A.Count (loading)". The component's name must be set before its
    // properties, or the event would start with the dot.
    Probes().events.push_back(GetName() + "." + what + (IsLoading() ? " (loading)" : ""));
  }

  // These initial values must equal the defaults declared in RegisterProbe. The writer leaves out
  // a property that holds its declared default, so with a mismatch a written tree would read back
  // differently.
  int Count = 7;         // Integer, default 7
  // Wider than int because a Cardinal reaches 4294967295.
  long long Limit = 0;   // Cardinal, no declared default
  bool Enabled = false;  // Boolean, default False
  std::string Caption;   // String, default ''
  int Offset = 0;        // Integer, default 0
  int Version = 3;       // Integer, read-only
};

// An unregistered class: owned instances are not written.
class TUnstreamed : public TComponent {
 public:
  using TComponent::TComponent;
  std::string ClassName() const override { return "TUnstreamed"; }
};

// The cast is unchecked, so the component must really be a TProbe.
inline TProbe& AsProbe(TComponent& component) { return static_cast<TProbe&>(component); }
inline const TProbe& AsProbe(const TComponent& component) { return static_cast<const TProbe&>(component); }

// Both lambdas outlive this call. The setter keeps the bare name pointer, so pass a string
// literal.
inline TPropInfo ProbeInteger(const char* name, int TProbe::*field, std::optional<TPropertyValue> fallback) {
  return {name, TTypeKind::Integer, fallback,
          [field](const TComponent& c) { return TPropertyValue{static_cast<long long>(AsProbe(c).*field)}; },
          [field, name](TComponent& c, const TPropertyValue& v) {
            // The value must arrive as an integer already checked against the int range: std::get
            // throws on another kind, and the cast would silently change a larger number.
            AsProbe(c).*field = static_cast<int>(std::get<long long>(v));
            AsProbe(c).Record(name);
          }};
}

// Registers TProbe; a true Explode makes its setter fail the way a file-writing setter does.
inline void RegisterProbe() {
  TComponentClassInfo info;
  info.Name = "TProbe";
  info.Create = [](TComponent* owner) { return new TProbe(owner); };
  // The order here is the order of the written text. Without a default a property is written even
  // when it is 0, and a null setter makes it read-only.
  info.Properties = {
      ProbeInteger("Count", &TProbe::Count, TPropertyValue{7LL}),
      {"Limit", TTypeKind::Cardinal, std::nullopt,
       [](const TComponent& c) { return TPropertyValue{AsProbe(c).Limit}; },
       [](TComponent& c, const TPropertyValue& v) {
         AsProbe(c).Limit = std::get<long long>(v);
         AsProbe(c).Record("Limit");
       }},
      {"Enabled", TTypeKind::Boolean, TPropertyValue{false},
       [](const TComponent& c) { return TPropertyValue{AsProbe(c).Enabled}; },
       [](TComponent& c, const TPropertyValue& v) {
         AsProbe(c).Enabled = std::get<bool>(v);
         AsProbe(c).Record("Enabled");
       }},
      {"Caption", TTypeKind::String, TPropertyValue{std::string()},
       [](const TComponent& c) { return TPropertyValue{AsProbe(c).Caption}; },
       [](TComponent& c, const TPropertyValue& v) {
         AsProbe(c).Caption = std::get<std::string>(v);
         AsProbe(c).Record("Caption");
       }},
      ProbeInteger("Offset", &TProbe::Offset, TPropertyValue{0LL}),
      {"Version", TTypeKind::Integer, std::nullopt,
       [](const TComponent& c) { return TPropertyValue{static_cast<long long>(AsProbe(c).Version)}; },
       nullptr},
      {"Explode", TTypeKind::Boolean, TPropertyValue{false},
       [](const TComponent&) { return TPropertyValue{false}; },
       [](TComponent&, const TPropertyValue& v) {
         // The getter returns the default, so Explode never appears in written text.
         if (std::get<bool>(v)) throw EFCreateError("Cannot create file boom.txt");
       }},
  };
  RegisterClass(info);
}

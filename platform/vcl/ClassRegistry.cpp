// The registry of streamable classes with their property tables, and the design-time palette.
#include <memory>
#include <utility>

#include "Streaming.h"

namespace {

// Entries are held by pointer so that FindClass results stay valid as more classes register.
std::vector<std::unique_ptr<TComponentClassInfo>>& Classes() {
  // Built on the first call, so a registration that runs during static initialisation still finds
  // a live list.
  static std::vector<std::unique_ptr<TComponentClassInfo>> classes;
  return classes;
}

struct PalettePage {
  std::string name;
  std::vector<std::string> classNames;
};

std::vector<PalettePage>& Palette() {
  static std::vector<PalettePage> pages;
  return pages;
}

}  // namespace

void RegisterClass(const TComponentClassInfo& info) {
  for (auto& known : Classes()) {
    // A name already known, in any letter case, is overwritten in place: pointers handed out by
    // FindClass stay valid and show the new entry.
    if (SameText(known->Name, info.Name)) {
      *known = info;
      return;
    }
  }
  Classes().push_back(std::make_unique<TComponentClassInfo>(info));
}

const TComponentClassInfo* FindClass(const std::string& className) {
  for (const auto& known : Classes()) {
    if (SameText(known->Name, className)) return known.get();
  }
  return nullptr;
}

void RegisterComponents(const std::string& page, const std::vector<std::string>& classNames) {
  PalettePage* target = nullptr;
  for (PalettePage& existing : Palette()) {
    // Page names must match exactly, so "Samples" and "samples" are two pages, while class names
    // within a page match in any case.
    if (existing.name == page) target = &existing;
  }
  if (target == nullptr) target = &Palette().emplace_back(PalettePage{page, {}});
  for (const std::string& className : classNames) {
    bool present = false;
    // Names added by this call are compared too, so a list holding "TEdit" and "tedit" adds only
    // the first.
    for (const std::string& known : target->classNames) present = present || SameText(known, className);
    if (!present) target->classNames.push_back(className);
  }
}

// Returns a copy in order of registration; an unknown page gives an empty list.
std::vector<std::string> PaletteClasses(const std::string& page) {
  for (const PalettePage& existing : Palette()) {
    if (existing.name == page) return existing.classNames;
  }
  return {};
}

// TComponent: ownership of components by their owner, and names looked up within an owner.
#include <algorithm>

#include "Classes.h"
#include "ListIndexError.h"

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Last-first, so a component created later (which may depend on an earlier one) goes first.
  // Each is detached before it is destroyed, so it does not try to remove itself again.
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    FComponents.pop_back();
    child->FOwner = nullptr;
    delete child;
  }
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name) { FName = name; }

TComponent* TComponent::GetComponent(int index) const {
  if (index < 0 || index >= GetComponentCount()) throw ListIndexError(index);
  return FComponents[static_cast<std::size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* child : FComponents) {
    if (SameText(child->FName, name)) return child;
  }
  return nullptr;
}

void TComponent::Loaded() { FLoading = false; }

void TComponent::InsertComponent(TComponent* child) {
  FComponents.push_back(child);
  child->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* child) {
  const auto found = std::find(FComponents.begin(), FComponents.end(), child);
  if (found != FComponents.end()) FComponents.erase(found);
  child->FOwner = nullptr;
}

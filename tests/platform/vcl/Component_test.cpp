// Ownership of components: insertion by the constructor, destruction order, self-removal, names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes.h"

namespace {

// Records its name in a shared log when destroyed.
class TCountingComponent : public TComponent {
 public:
  TCountingComponent(TComponent* owner, const std::string& name, std::vector<std::string>* log)
      : TComponent(owner), log_(log) {
    SetName(name);
  }
  ~TCountingComponent() override { log_->push_back(GetName()); }

 private:
  std::vector<std::string>* log_;
};

TEST(ComponentTest, ConstructorInsertsIntoOwnerInCreationOrder) {
  std::vector<std::string> log;
  TComponent owner(nullptr);
  auto* first = new TCountingComponent(&owner, "First", &log);
  auto* second = new TCountingComponent(&owner, "Second", &log);
  ASSERT_EQ(owner.GetComponentCount(), 2);
  EXPECT_EQ(owner.GetComponent(0), first);
  EXPECT_EQ(owner.GetComponent(1), second);
  EXPECT_EQ(first->GetOwner(), &owner);
  EXPECT_EQ(TComponent(nullptr).GetOwner(), nullptr);
}

TEST(ComponentTest, OwnerDestroysOwnedComponentsLastFirst) {
  std::vector<std::string> log;
  {
    TCountingComponent owner(nullptr, "Owner", &log);
    new TCountingComponent(&owner, "A", &log);
    auto* b = new TCountingComponent(&owner, "B", &log);
    new TCountingComponent(b, "B1", &log);  // owned one level further down
    new TCountingComponent(&owner, "C", &log);
  }
  // The owner's own destructor body runs first; its base then destroys C, B (with B1), A.
  EXPECT_EQ(log, (std::vector<std::string>{"Owner", "C", "B", "B1", "A"}));
}

TEST(ComponentTest, ComponentDestroyedEarlyLeavesItsOwner) {
  std::vector<std::string> log;
  {
    TComponent owner(nullptr);
    new TCountingComponent(&owner, "A", &log);
    auto* b = new TCountingComponent(&owner, "B", &log);
    new TCountingComponent(&owner, "C", &log);
    delete b;
    ASSERT_EQ(owner.GetComponentCount(), 2);
    EXPECT_EQ(owner.GetComponent(0)->GetName(), "A");
    EXPECT_EQ(owner.GetComponent(1)->GetName(), "C");
    EXPECT_EQ(owner.FindComponent("B"), nullptr);
  }
  // B is destroyed exactly once (ASan would also report a second delete).
  EXPECT_EQ(log, (std::vector<std::string>{"B", "C", "A"}));
}

TEST(ComponentTest, FindComponentIgnoresCaseAndEmptyNames) {
  TComponent owner(nullptr);
  auto* unnamed = new TComponent(&owner);
  auto* smart = new TComponent(&owner);
  smart->SetName("OvixSmart1");
  EXPECT_EQ(owner.FindComponent("ovixsmart1"), smart);
  EXPECT_EQ(owner.FindComponent("OVIXSMART1"), smart);
  EXPECT_EQ(owner.FindComponent("OvixSmart"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);  // an unnamed component is not found by ""
  EXPECT_EQ(unnamed->GetName(), "");
}

TEST(ComponentTest, ComponentIndexOutOfRangeRaisesListError) {
  TComponent owner(nullptr);
  new TComponent(&owner);
  for (int index : {-1, 1}) {
    try {
      owner.GetComponent(index);
      FAIL() << "no error for index " << index;
    } catch (const EListError& error) {
      EXPECT_EQ(std::string(error.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

}  // namespace

// The page allocator: zero-filled blocks, their count, the release rules and the fault switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "OvixPlatform.h"
#include "WinApi.h"

namespace {

namespace platform = ovix::platform;

// The fault switch is process-wide state. gtest runs TearDown even after a fatal assertion, so a
// failed test cannot leave allocations failing for the next one.
class VirtualMemory : public ::testing::Test {
 protected:
  void TearDown() override { platform::FailVirtualAllocAfter(-1); }
};

TEST_F(VirtualMemory, BlocksAreZeroFilledAndCountedUntilReleased) {
  // The counts here are compared with this baseline, so blocks held elsewhere in the process do
  // not matter.
  const int before = platform::AllocatedBlockCount();
  auto* first = static_cast<BYTE*>(VirtualAlloc(nullptr, 529, MEM_COMMIT, PAGE_READWRITE));
  auto* second = static_cast<BYTE*>(VirtualAlloc(nullptr, 33, MEM_COMMIT, PAGE_READWRITE));
  // The fatal form stops the test before all_of would read through a null pointer.
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(std::all_of(first, first + 529, [](BYTE b) { return b == 0; }));
  EXPECT_EQ(platform::AllocatedBlockCount(), before + 2);
  EXPECT_EQ(VirtualFree(first, 0, MEM_RELEASE), TRUE);
  EXPECT_EQ(VirtualFree(second, 0, MEM_RELEASE), TRUE);
  EXPECT_EQ(platform::AllocatedBlockCount(), before);
}

TEST_F(VirtualMemory, ReleaseNeedsAKnownBlockSizeZeroAndMemRelease) {
  void* block = VirtualAlloc(nullptr, 17, MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(block, nullptr);
  int local = 0;
  struct Case {
    void* address;
    SIZE_T size;
    DWORD type;
  };
  // Each row breaks one condition of a valid release: a nonzero size, a wrong type, an address
  // VirtualAlloc never returned, and null.
  const Case kRejected[] = {
      {block, 17, MEM_RELEASE}, {block, 0, MEM_COMMIT}, {&local, 0, MEM_RELEASE}, {nullptr, 0, MEM_RELEASE}};
  for (const Case& c : kRejected) {
    // Clearing the error first proves that this call set it, not the row before.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(VirtualFree(c.address, c.size, c.type), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // The count is absolute, so no other block may be outstanding when this test runs. It also shows
  // that the four refusals left the block allocated.
  EXPECT_EQ(platform::AllocatedBlockCount(), 1);
  EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), TRUE);
  EXPECT_EQ(VirtualFree(block, 0, MEM_RELEASE), FALSE);  // a second release of the same block
  EXPECT_EQ(platform::AllocatedBlockCount(), 0);
}

TEST_F(VirtualMemory, AllocationRejectsArgumentsItDoesNotServe) {
  int local = 0;
  // Each call spoils one argument of an otherwise accepted request: size, address, type,
  // protection. The error code is read once, after the last of them.
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(&local, 16, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 16, MEM_RELEASE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(VirtualAlloc(nullptr, 16, MEM_COMMIT, 0x02), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(platform::AllocatedBlockCount(), 0);
}

TEST_F(VirtualMemory, FaultSwitchLetsTheGivenNumberOfAllocationsThrough) {
  // With 2, the first two allocations succeed and both the third and fourth fail, so the switch
  // stays tripped once its allowance is used up.
  platform::FailVirtualAllocAfter(2);
  void* first = VirtualAlloc(nullptr, 8, MEM_COMMIT, PAGE_READWRITE);
  void* second = VirtualAlloc(nullptr, 8, MEM_COMMIT, PAGE_READWRITE);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(VirtualAlloc(nullptr, 8, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(VirtualAlloc(nullptr, 8, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  VirtualFree(first, 0, MEM_RELEASE);
  VirtualFree(second, 0, MEM_RELEASE);

  // Zero lets nothing through, while -1 turns the switch off again.
  platform::FailVirtualAllocAfter(0);
  EXPECT_EQ(VirtualAlloc(nullptr, 8, MEM_COMMIT, PAGE_READWRITE), nullptr);
  platform::FailVirtualAllocAfter(-1);
  void* again = VirtualAlloc(nullptr, 8, MEM_COMMIT, PAGE_READWRITE);
  EXPECT_NE(again, nullptr);
  VirtualFree(again, 0, MEM_RELEASE);
  EXPECT_EQ(platform::AllocatedBlockCount(), 0);
}

}  // namespace

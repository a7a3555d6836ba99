// The page allocator: zero-filled blocks the caller gives back whole, counted so that tests can
// see every block returned, with a fault switch that makes allocations fail.
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "OvixPlatform.h"
#include "WinApi.h"

namespace {

constexpr DWORD kMemReserve = 0x00002000u;

struct PageAllocator {
  std::mutex mutex;
  std::unordered_set<void*> liveBlocks;
  int allocationsBeforeFailure = -1;  // negative: never fail
};

PageAllocator& Allocator() {
  static PageAllocator allocator;
  return allocator;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
  if (lpAddress != nullptr || dwSize == 0 || (flAllocationType & MEM_COMMIT) == 0 ||
      (flAllocationType & ~(MEM_COMMIT | kMemReserve)) != 0 || flProtect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  PageAllocator& allocator = Allocator();
  std::lock_guard lock(allocator.mutex);
  if (allocator.allocationsBeforeFailure == 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // Exactly the size asked for rather than whole pages, so that the sanitizers catch a caller
  // that writes past the end of its block.
  void* block = std::calloc(1, dwSize);
  if (block == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (allocator.allocationsBeforeFailure > 0) --allocator.allocationsBeforeFailure;
  allocator.liveBlocks.insert(block);
  return block;
}

BOOL VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
  PageAllocator& allocator = Allocator();
  std::lock_guard lock(allocator.mutex);
  // A release gives back the whole block, so it takes the block's address and a size of 0.
  if (dwFreeType != MEM_RELEASE || dwSize != 0 || allocator.liveBlocks.erase(lpAddress) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::free(lpAddress);
  return TRUE;
}

namespace ovix::platform {

int AllocatedBlockCount() {
  PageAllocator& allocator = Allocator();
  std::lock_guard lock(allocator.mutex);
  return static_cast<int>(allocator.liveBlocks.size());
}

void FailVirtualAllocAfter(int allocations) {
  PageAllocator& allocator = Allocator();
  std::lock_guard lock(allocator.mutex);
  allocator.allocationsBeforeFailure = allocations < 0 ? -1 : allocations;
}

}  // namespace ovix::platform

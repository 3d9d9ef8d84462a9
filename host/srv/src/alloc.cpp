// The runtime's allocator. Blocks are zero-filled (callers rely on it) and
// carry a small header with their size so that SrvRealloc can zero what it
// adds. Test hooks make the next allocations, or the one allocation after
// a number of successful ones, fail as if memory ran out, so that callers'
// 0x8101 paths can be tested step by step.
#include "internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct alignas(std::max_align_t) BlockHeader {
  size_t size;    // bytes the caller asked for
  uint32_t magic; // kMagic while the block is live
};

constexpr uint32_t kMagic = 0x53727641; // "AvrS"
unsigned g_failCount = 0;
long g_failAfter = -1; // SrvTestFailAllocationAfter: successes left before the one failure
size_t g_blocks = 0;

BlockHeader *headerOf(void *block) {
  return reinterpret_cast<BlockHeader *>(static_cast<char *>(block) - sizeof(BlockHeader));
}

} // namespace

namespace srv {
bool allocationShouldFail() {
  if (g_failAfter >= 0) {
    if (g_failAfter-- > 0) return false;
    return true; // g_failAfter is -1 again: only this one fails
  }
  if (g_failCount == 0) return false;
  --g_failCount;
  return true;
}
} // namespace srv

extern "C" {

void *SrvAlloc(size_t count) {
  if (srv::allocationShouldFail()) return nullptr;
  if (count > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  void *raw = std::calloc(1, sizeof(BlockHeader) + count);
  if (!raw) return nullptr;
  auto *h = static_cast<BlockHeader *>(raw);
  h->size = count;
  h->magic = kMagic;
  ++g_blocks;
  return h + 1;
}

void SrvFree(void *block) {
  if (!block) return;
  BlockHeader *h = headerOf(block);
  if (h->magic != kMagic) return; // not ours, or freed twice: refused
  h->magic = 0;
  --g_blocks;
  std::free(h);
}

void *SrvRealloc(void *block, size_t count) {
  if (!block) return SrvAlloc(count);
  BlockHeader *h = headerOf(block);
  if (h->magic != kMagic) return nullptr;
  if (srv::allocationShouldFail()) return nullptr;
  if (count > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  size_t old = h->size;
  void *raw = std::realloc(h, sizeof(BlockHeader) + count);
  if (!raw) return nullptr;
  h = static_cast<BlockHeader *>(raw);
  if (count > old) std::memset(reinterpret_cast<char *>(h + 1) + old, 0, count - old);
  h->size = count;
  return h + 1;
}

char *SrvStrDup(const char *text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char *copy = static_cast<char *>(SrvAlloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void SrvTestFailAllocations(unsigned count) {
  g_failCount = count;
  g_failAfter = -1;
}

void SrvTestFailAllocationAfter(unsigned successes) {
  g_failCount = 0;
  g_failAfter = long(successes);
}

int SrvTestAllocationFailPending(void) { return g_failAfter >= 0; }

size_t SrvAllocatedBlocks(void) { return g_blocks; }

} // extern "C"

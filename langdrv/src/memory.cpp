/*
 * memory.cpp - the library's memory routines.  Blocks are zero-filled and
 * bounded like the 16-bit global blocks they stand for: count x size must
 * stay below 65536, and a product that would overflow is refused.
 *
 * Every block is registered with its owner.  LDFREE frees only a block that
 * LDCALLOC handed to a client and that is still allocated; a pointer the
 * library never gave out, one freed before, or a block the library holds
 * itself (an object, its tables, its offset array) is refused with 1 and
 * left alone, as the platform's GlobalFree refuses a handle it does not
 * know.  The library's own blocks go through libAlloc and libFree.
 */
#include "ldinternal.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace {

enum class Owner : uint8_t { Client, Library };

std::mutex &blockLock() {
  static std::mutex m;
  return m;
}

std::unordered_map<const void *, Owner> &blocks() {
  static std::unordered_map<const void *, Owner> b;
  return b;
}

void *allocate(uint16_t count, uint16_t size, Owner owner) {
  uint32_t bytes = (uint32_t)count * (uint32_t)size;
  if (bytes == 0 || bytes > 0xFFFFu) return nullptr;
  void *p = std::calloc(1, bytes);
  if (!p) return nullptr;
  std::lock_guard<std::mutex> g(blockLock());
  blocks()[p] = owner;
  return p;
}

/* 0 when freed; 1 for null, an unknown block or one of the other owner. */
uint16_t release(void *block, Owner owner) {
  if (!block) return 1;
  {
    std::lock_guard<std::mutex> g(blockLock());
    auto it = blocks().find(block);
    if (it == blocks().end() || it->second != owner) return 1;
    blocks().erase(it);
  }
  std::free(block);
  return 0;
}

} // namespace

namespace kld {

void *libAlloc(uint16_t count, uint16_t size) { return allocate(count, size, Owner::Library); }
void libFree(void *block) { release(block, Owner::Library); }

} // namespace kld

extern "C" {

KLD01_API void *LDCALLOC(uint16_t count, uint16_t size) { return allocate(count, size, Owner::Client); }

KLD01_API uint16_t LDFREE(void *block) { return release(block, Owner::Client); }

KLD01_API uint16_t LDGETAPIVERSION(void) { return 0x0101; }
KLD01_API uint16_t LDGETAPIREVISION(void) { return 12; }
KLD01_API const char *LDGETAPIDATE(void) { return "Jul 19 1994"; }

} // extern "C"

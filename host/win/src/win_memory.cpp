// Global and local memory blocks.
//
// A block is an entry of one table; its HGLOBAL is the entry's number, so a
// freed handle is refused by every call instead of reaching freed memory.
// Numbers are issued round-robin (1..0x7FFFFFFF), so a freed number comes
// back only after the counter wrapped. A locked block never moves:
// GlobalReAlloc of a locked block to a larger size fails unless the block
// already has the room. Resource handles (LoadResource) are entries too,
// pointing at the module's read-only data. Local memory is the same table.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

#include "memory.h"
#include "wm.h"

namespace cvwin {

namespace {

struct Block {
  unsigned char *data = nullptr; // owned unless resource
  size_t size = 0;               // bytes the caller asked for
  size_t capacity = 0;           // bytes allocated
  UINT flags = 0;
  unsigned locks = 0;
  bool resource = false;
};

struct Heap {
  std::unordered_map<uint32_t, Block> blocks;
  std::map<uintptr_t, uint32_t> byAddress; // start address -> handle
  uint32_t next = 1;
};

Heap &heap() {
  static Heap *h = new Heap();
  return *h;
}

uint32_t key(HGLOBAL h) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  return v > 0x7FFFFFFF ? 0 : static_cast<uint32_t>(v);
}

Block *find(HGLOBAL h) {
  uint32_t k = key(h);
  if (!k) return nullptr;
  auto it = heap().blocks.find(k);
  return it == heap().blocks.end() ? nullptr : &it->second;
}

uint32_t new_key() {
  Heap &hp = heap();
  for (;;) {
    uint32_t k = hp.next;
    hp.next = hp.next >= 0x7FFFFFFF ? 1 : hp.next + 1;
    if (!hp.blocks.count(k)) return k;
  }
}

HGLOBAL to_handle(uint32_t k) { return reinterpret_cast<HGLOBAL>(static_cast<uintptr_t>(k)); }

} // namespace

HGLOBAL resource_handle(const void *data, size_t size) {
  uint32_t k = new_key();
  Block b;
  b.data = static_cast<unsigned char *>(const_cast<void *>(data));
  b.size = b.capacity = size;
  b.resource = true;
  heap().blocks[k] = b;
  return to_handle(k);
}

bool is_resource_handle(HGLOBAL h) {
  Block *b = find(h);
  return b && b->resource;
}

} // namespace cvwin

using namespace cvwin;

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  size_t cap = bytes ? bytes : 1;
  auto *p = static_cast<unsigned char *>((flags & GMEM_ZEROINIT) ? calloc(1, cap) : malloc(cap));
  if (!p) return nullptr;
  uint32_t k = new_key();
  Block b;
  b.data = p;
  b.size = bytes;
  b.capacity = cap;
  b.flags = flags;
  heap().blocks[k] = b;
  heap().byAddress[reinterpret_cast<uintptr_t>(p)] = k;
  return to_handle(k);
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
  Block *b = find(mem);
  if (!b || b->resource) return nullptr;
  if (flags & GMEM_MODIFY) {
    b->flags =
        (b->flags & ~(GMEM_DISCARDABLE | GMEM_MOVEABLE)) | (flags & (GMEM_DISCARDABLE | GMEM_MOVEABLE));
    return mem;
  }
  if (bytes <= b->capacity) {
    if ((flags & GMEM_ZEROINIT) && bytes > b->size) memset(b->data + b->size, 0, bytes - b->size);
    b->size = bytes;
    return mem;
  }
  if (b->locks && !(flags & GMEM_MOVEABLE)) return nullptr; // would move a locked block
  auto *p = static_cast<unsigned char *>(realloc(b->data, bytes));
  if (!p) return nullptr;
  heap().byAddress.erase(reinterpret_cast<uintptr_t>(b->data));
  if (flags & GMEM_ZEROINIT) memset(p + b->size, 0, bytes - b->size);
  b->data = p;
  b->size = bytes;
  b->capacity = bytes;
  heap().byAddress[reinterpret_cast<uintptr_t>(p)] = key(mem);
  return mem;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  Block *b = find(mem);
  if (!b) return mem;
  if (!b->resource) {
    heap().byAddress.erase(reinterpret_cast<uintptr_t>(b->data));
    free(b->data);
  }
  heap().blocks.erase(key(mem));
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL mem) {
  Block *b = find(mem);
  if (!b) return nullptr;
  if (b->locks < 0xFF) ++b->locks;
  return b->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Block *b = find(mem);
  if (!b) return FALSE;
  if (b->locks) --b->locks;
  return b->locks ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL mem) {
  Block *b = find(mem);
  return b ? static_cast<DWORD>(b->size) : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
  Block *b = find(mem);
  if (!b) return 0;
  return (b->flags & GMEM_DISCARDABLE) | (b->locks & GMEM_LOCKCOUNT);
}

HGLOBAL GlobalHandle(LPCVOID ptr) {
  if (!ptr) return nullptr;
  auto &m = heap().byAddress;
  auto it = m.upper_bound(reinterpret_cast<uintptr_t>(ptr));
  if (it == m.begin()) return nullptr;
  --it;
  Block *b = find(to_handle(it->second));
  if (!b) return nullptr;
  uintptr_t off = reinterpret_cast<uintptr_t>(ptr) - it->first;
  if (off >= b->capacity) return nullptr;
  return to_handle(it->second);
}

DWORD GlobalCompact(DWORD) { return 16u * 1024 * 1024; }
DWORD GetFreeSpace(UINT) { return 16u * 1024 * 1024; }

HLOCAL LocalAlloc(UINT flags, UINT bytes) { return GlobalAlloc(flags, bytes); }
HLOCAL LocalReAlloc(HLOCAL mem, UINT bytes, UINT flags) { return GlobalReAlloc(mem, bytes, flags); }
HLOCAL LocalFree(HLOCAL mem) { return GlobalFree(mem); }
LPVOID LocalLock(HLOCAL mem) { return GlobalLock(mem); }
BOOL LocalUnlock(HLOCAL mem) { return GlobalUnlock(mem); }
UINT LocalSize(HLOCAL mem) { return GlobalSize(mem); }
UINT LocalCompact(UINT) { return 0xFFF0; }

} // extern "C"

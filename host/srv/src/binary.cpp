// Binary objects (srvbitmap.h): the bytes of a binary field in a global
// block one byte longer than the capacity, so a reader may put a zero
// behind a value of full length. Streams move the bytes as they are.
#include "internal.h"

#include <srvbitmap.h>
#include <win/kernel.h>

#include <cstring>

extern "C" {

uint16_t SrvBinaryNew(uint32_t capacity, SRVBINARY **out) {
  if (!out) return SRVERR_FAILED;
  *out = nullptr;
  if (capacity == 0xFFFFFFFFu) return SRVERR_NOMEM;
  auto *b = static_cast<SRVBINARY *>(SrvAlloc(sizeof(SRVBINARY)));
  HGLOBAL m = b ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity + 1) : nullptr;
  if (!m) {
    SrvFree(b);
    return SRVERR_NOMEM;
  }
  b->capacity = capacity;
  b->memory = m;
  *out = b;
  return 0;
}

void SrvBinaryFree(SRVBINARY *b) {
  if (!b) return;
  if (b->memory) GlobalFree(b->memory);
  SrvFree(b);
}

int SrvBinaryIsEmpty(const SRVBINARY *b) { return !b || !b->memory || b->length == 0; }

uint16_t SrvBinaryRead(SRVSTREAM *s, uint32_t length, SRVBINARY **out) {
  if (!out) return SRVERR_FAILED;
  *out = nullptr;
  if (s && length) {
    uint32_t at = SrvStreamTell(s), size = SrvStreamSize(s);
    if (at > size || length > size - at) return SRVERR_TRUNCATED;
  }
  SRVBINARY *b = nullptr;
  if (uint16_t e = SrvBinaryNew(s ? length : 0, &b)) return e;
  if (s && length) {
    void *p = GlobalLock(b->memory);
    uint16_t e = p ? SrvStreamRead(s, p, length) : uint16_t{SRVERR_NOMEM};
    GlobalUnlock(b->memory);
    if (e) return SrvBinaryFree(b), e;
    b->length = length;
  }
  *out = b;
  return 0;
}

uint16_t SrvBinaryWrite(const SRVBINARY *b, SRVSTREAM *s) {
  if (!s) return SRVERR_FAILED;
  if (SrvBinaryIsEmpty(b)) return 0;
  const void *p = GlobalLock(b->memory);
  uint16_t e = p ? SrvStreamWrite(s, p, b->length) : uint16_t{SRVERR_NOMEM};
  GlobalUnlock(b->memory);
  return e;
}

} // extern "C"

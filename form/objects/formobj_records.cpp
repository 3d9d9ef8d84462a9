// The file records of FormObj (21 flags and owners, 48 and 50 tab links,
// 49 the layout entries of a report output container, 0 the end of the
// group) and the index rule of the fix-up: a stored index i names the
// object loaded i-th, only when 1 <= i <= count; any other index (a
// damaged file) becomes null instead of a pointer outside the table.
#include "fmobject.h"
#include "lebytes.h"

#include <srv.h>

#include <cstring>

std::vector<uint8_t> FOwriteFlagsRecord(const FORMOBJ *o) {
  FmByteWriter w;
  w.u16(o->foFlags);
  w.u16(Rs2ObjectToIndex(o->ownerObj, 0));
  w.u16(Rs2ObjectToIndex(o->recordObj, 0));
  return w.take();
}

namespace {
template <class T> T *asIndex(uint16_t i) { return reinterpret_cast<T *>(static_cast<uintptr_t>(i)); }
} // namespace

uint16_t FOreadFlagsRecord(FORMOBJ *o, const uint8_t *data, size_t size, uint16_t version) {
  FmByteReader r(data, size);
  uint16_t flags = r.u16(), owner = r.u16(), record = r.u16();
  if (r.failed()) return FMERR_READ;
  if (version < FO_VERSION_TABFLAG) flags &= ~FOF_TABTARGET;
  o->foFlags = flags;
  o->ownerObj = asIndex<FORMOBJ>(owner);
  o->recordObj = asIndex<FORMOBJ>(record);
  return 0;
}

uint16_t FOreadIndexRecord(FORMOBJ **field, const uint8_t *data, size_t size) {
  FmByteReader r(data, size);
  uint16_t i = r.u16();
  if (r.failed()) return FMERR_READ;
  *field = asIndex<FORMOBJ>(i);
  return 0;
}

std::vector<uint8_t> FOwriteLayoutRecord(const FORMOBJ *o) {
  FmByteWriter w;
  uint16_t n = FOlayoutEntryCount(o);
  w.u16(n);
  auto *e = static_cast<const FOLAYOUTENTRY *>(o->orderList);
  for (uint16_t i = 0; i < n; ++i) {
    w.i32(e[i].x), w.i32(e[i].y);
    w.u16(e[i].order);
    w.u16(Rs2ObjectToIndex(e[i].object, 0));
  }
  return w.take();
}

uint16_t FOreadLayoutRecord(FORMOBJ *o, const uint8_t *data, size_t size) {
  FmByteReader r(data, size);
  uint16_t n = r.u16();
  if (r.failed() || size_t(n) * FOREC_LAYOUT_ENTRY > r.remaining()) return FMERR_READ;
  SrvFree(o->orderList);
  o->orderList = nullptr;
  if (n == 0) return 0;
  auto *list = static_cast<FOLAYOUTENTRY *>(SrvAlloc((size_t(n) + 1) * sizeof(FOLAYOUTENTRY)));
  if (!list) return 0; // the list is lost, nothing else
  for (uint16_t i = 0; i < n; ++i) {
    list[i].x = r.i32(), list[i].y = r.i32();
    list[i].order = r.u16();
    list[i].object = asIndex<FORMOBJ>(r.u16());
  }
  list[n].flags = LE_END;
  o->orderList = list;
  return 0;
}

void *FOobjectFromIndex(void *const *objects, uint16_t count, uintptr_t index) {
  if (!objects || index < 1 || index > count) return nullptr;
  return objects[index - 1];
}

FMAPI uint16_t FOBTAGENDOFRECORD(SRVSTREAM *stream) {
  return SrvStreamWriteRecord(stream, FOREC_END, nullptr, 0);
}

// The TableFrame class: creation defaults, its stored records, fix-up,
// clone and destroy, and the slots that decide embedding and binding.
//
// Stored records (after FormObj's, each {tag, length}, little-endian):
//    9  25 bytes  header index (16), record index (16), column count (16),
//                 fill colour (32), grid style (16), grid colour (32),
//                 row rule (16), pattern (5 bytes), frame flags (16)
//   10  4n bytes  the column boundary array (only when n is not 0)
//    0            end of the frame's records
// Older versions: below 3 the grid record lacks the row rule (6 bytes,
// the rule is 0); below 5 pattern and frame flags follow only in a record
// of exactly 39 bytes, else they keep their creation values.
//
// Bounds: a record never reads past its length; a column count above 500,
// a boundary array whose length is not 4 x the count (or that is missing
// for a nonzero count, or not increasing) refuses the load with 0x8418; a
// header or record index outside the load's object table, or naming an
// object of another class, refuses the fix-up with the same code. A stored
// version the class cannot read gives 0x811A. Out of memory gives 0x8101.
#include "formfile.h"
#include "lebytes.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

using namespace tf;

namespace {

enum : uint16_t {
  kTagMain = 9,
  kTagBounds = 10,
  kMainBytes = 25,
  kLegacyMainBytes = 39, // the only length of an old record that carries pattern and flags
  kVersionRowRule = 3,
  kVersionPattern = 5,
  kVersionGrowsToFit = 4,
  kLayoutGrowsToFit = 0x0400,  // layout flag: the frame grows to fit its children
  kStateSharesArrays = 0x0010, // objFlags: an output copy sharing its design frame's arrays
  kCloneNoChildren = 0x0001,
  kCloneNoColumns = 0x0020,
  kCloneOwnArrays = 0x0002,
};

// Creation defaults of the head (the frame's behaviour, layout and output flags).
enum : uint16_t {
  kBehaviourOff = 0x0001 | 0x0008 | 0x0020,
  kBehaviourOn = 0x0004 | TFB_FITCOLUMNS,
  kLayoutOn = 0x3201,
  kLayoutOff = 0x0080,
  kOutputOn = 0x0018,
};

void *TableFrame_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = callParent<RS2_CREATE>(FO_create, self, ctx, a, b);
  if (!made) return nullptr;
  FORMTABLE *t = TFtable(made);
  t->obj.foFlags = uint16_t((t->obj.foFlags & ~kBehaviourOff) | kBehaviourOn);
  t->obj.head.classLayoutFlags = uint16_t((t->obj.head.classLayoutFlags | kLayoutOn) & ~kLayoutOff);
  t->obj.head.layoutFlags |= kOutputOn;
  t->header = nullptr, t->record = nullptr;
  t->fill = FM_TRANSPARENT;
  std::memset(t->pattern, 0, sizeof t->pattern);
  t->gridStyle = TFG_DOUBLE, t->gridColour = 0, t->rowRule = 0;
  t->columnCount = 0, t->bounds = nullptr, t->selection = nullptr;
  t->frameFlags = 0, t->trackZone = 0, t->trackColumn = 0, t->track = nullptr, t->rememberedWidth = 0;
  return made;
}

bool sharesArrays(const FORMTABLE *t) { return t->obj.head.objFlags & kStateSharesArrays; }

void freeArrays(FORMTABLE *t) {
  if (!sharesArrays(t)) {
    SrvFree(t->bounds);
    SrvFree(t->selection);
  }
  t->bounds = nullptr, t->selection = nullptr;
}

int TableFrame_destroy(void *self) {
  FORMTABLE *t = TFtable(self);
  FORMRECORD *record = t->record;
  t->record = nullptr;
  if (t->track) SrvFree(t->track), t->track = nullptr;
  int ok = callParent<RS2_DESTROY>(FO_destroy, self);
  if (!ok) {
    t->record = record;
    return 0;
  }
  freeArrays(t);
  return 1;
}

// ---- stored records ----------------------------------------------------------------------

uint16_t TableFrame_save(void *self, void *stream, uint16_t mode) {
  FORMTABLE *t = TFtable(self);
  if (uint16_t e = callParent<RS2_SAVE>(FO_save, self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  FmByteWriter w;
  w.u16(t->header ? Rs2ObjectToIndex(t->header, 0) : 0);
  w.u16(t->record ? Rs2ObjectToIndex(t->record, 0) : 0);
  w.u16(t->columnCount);
  w.u32(t->fill);
  w.u16(t->gridStyle), w.u32(t->gridColour), w.u16(t->rowRule);
  w.bytes(t->pattern, sizeof t->pattern);
  w.u16(t->frameFlags);
  if (uint16_t e = SrvStreamWriteRecord(st, kTagMain, w.take())) return e;
  if (t->columnCount && t->bounds) {
    FmByteWriter b;
    for (uint16_t i = 0; i < t->columnCount; ++i) b.i32(t->bounds[i]);
    if (uint16_t e = SrvStreamWriteRecord(st, kTagBounds, b.take())) return e;
  }
  return FOBTAGENDOFRECORD(st);
}

uint16_t readMain(FORMTABLE *t, const uint8_t *data, size_t size, uint16_t version) {
  FmByteReader in(data, size);
  uintptr_t header = in.u16(), record = in.u16();
  uint16_t count = in.u16();
  uint32_t fill = in.u32();
  uint16_t style = in.u16();
  uint32_t colour = in.u32();
  uint16_t rule = version >= kVersionRowRule ? in.u16() : 0;
  bool tail = version >= kVersionPattern || size == kLegacyMainBytes;
  uint8_t pattern[5];
  uint16_t flags = t->frameFlags;
  std::memcpy(pattern, t->pattern, sizeof pattern);
  if (tail) {
    for (uint8_t &b : pattern) b = in.u8();
    flags = in.u16();
  }
  if (in.failed() || count > TF_MAXCOLUMNS) return FMERR_READ;
  auto *sel = count ? static_cast<uint8_t *>(SrvAlloc(count)) : nullptr;
  if (count && !sel) return FMERR_NOMEM;
  if (count) std::memset(sel, 0, count);
  SrvFree(t->selection);
  t->selection = sel;
  t->header = reinterpret_cast<FORMOBJ *>(header);
  t->record = reinterpret_cast<FORMRECORD *>(record);
  t->columnCount = count, t->fill = fill;
  t->gridStyle = style, t->gridColour = colour, t->rowRule = rule;
  std::memcpy(t->pattern, pattern, sizeof pattern);
  t->frameFlags = flags;
  return 0;
}

uint16_t readBounds(FORMTABLE *t, const uint8_t *data, size_t size) {
  if (size != size_t(t->columnCount) * 4 || !t->columnCount) return FMERR_READ;
  auto *b = static_cast<int32_t *>(SrvAlloc(size));
  if (!b) return FMERR_NOMEM;
  FmByteReader in(data, size);
  for (uint16_t i = 0; i < t->columnCount; ++i) b[i] = in.i32();
  for (uint16_t i = 0; i < t->columnCount; ++i)
    if (b[i] <= (i ? b[i - 1] : 0)) {
      SrvFree(b);
      return FMERR_READ;
    }
  SrvFree(t->bounds);
  t->bounds = b;
  return 0;
}

uint16_t TableFrame_load(void *self, void *stream, uint16_t mode) {
  FORMTABLE *t = TFtable(self);
  if (mode != 1) return callParent<RS2_LOAD>(FO_load, self, stream, mode);
  uint16_t version = FMGETLOADVERSION(stream, CID_TABLEFRAME);
  if (!version) return SRVERR_OLDVERSION;
  if (uint16_t e = callParent<RS2_LOAD>(FO_load, self, stream, mode)) return e;
  if (version < kVersionGrowsToFit) t->obj.head.classLayoutFlags |= kLayoutGrowsToFit;
  t->trackZone = 0, t->track = nullptr;
  t->selection = nullptr, t->bounds = nullptr, t->columnCount = 0;
  t->obj.head.objFlags &= ~kStateSharesArrays;
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint16_t e = SrvStreamReadRecords(st, 0, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    return rec.tag == kTagMain     ? readMain(t, data, rec.dataLength, version)
           : rec.tag == kTagBounds ? readBounds(t, data, rec.dataLength)
                                   : 0;
  });
  if (!e && t->columnCount && !t->bounds) e = FMERR_READ;
  if (e) {
    freeArrays(t);
    t->columnCount = 0, t->header = nullptr, t->record = nullptr;
  }
  return e;
}

// An index of the load's object table naming an object of the class, or a refusal.
uint16_t fixIndex(void **slot, const FOFIXUPTABLE *table, uint16_t cls) {
  auto index = reinterpret_cast<uintptr_t>(*slot);
  *slot = nullptr;
  if (!index) return 0;
  if (!table || index > table->count) return FMERR_READ;
  void *o = table->objects[index - 1];
  if (!isKindOf(o, cls)) return FMERR_READ;
  *slot = o;
  return 0;
}

uint16_t TableFrame_fixup(void *self, void *arg) {
  FORMTABLE *t = TFtable(self);
  uint16_t e = callParent<RS2_FIXUP>(FO_fixup, self, arg);
  auto *table = static_cast<FOFIXUPTABLE *>(arg);
  uint16_t h = fixIndex(reinterpret_cast<void **>(&t->header), table, CID_HEADER);
  uint16_t r = fixIndex(reinterpret_cast<void **>(&t->record), table, CID_RECORD);
  return e ? e : h ? h : r;
}

// ---- clone --------------------------------------------------------------------------------

// The live copy the source object's clone link names, null when none.
FORMOBJ *copyOf(void *source) {
  if (!source || !Rs2IsLiveObject(source)) return nullptr;
  FORMOBJ *c = FMobj(source)->cloneLink;
  return c && Rs2IsLiveObject(c) && c->cloneLink == source ? c : nullptr;
}

void relinkChain(FORMTABLE *src, FORMTABLE *copy) {
  auto *master = reinterpret_cast<FORMRECORD *>(copyOf(src->record));
  copy->record = master;
  if (!master) return;
  master->chainHead = master;
  FORMRECORD *tail = master;
  for (FORMRECORD *r = src->record->nextCopy; r; r = r->nextCopy) {
    auto *c = reinterpret_cast<FORMRECORD *>(copyOf(r));
    if (!c) continue;
    c->chainHead = master;
    tail->nextCopy = c;
    tail = c;
  }
  tail->nextCopy = nullptr;
}

bool ownArrays(FORMTABLE *src, FORMTABLE *copy) {
  auto *b = static_cast<int32_t *>(SrvAlloc(size_t(src->columnCount) * 4));
  auto *s = static_cast<uint8_t *>(SrvAlloc(src->columnCount));
  if (!b || !s) {
    SrvFree(b);
    SrvFree(s);
    return false;
  }
  std::memcpy(b, src->bounds, size_t(src->columnCount) * 4);
  if (src->selection)
    std::memcpy(s, src->selection, src->columnCount);
  else
    std::memset(s, 0, src->columnCount);
  copy->bounds = b, copy->selection = s;
  copy->obj.head.objFlags &= ~kStateSharesArrays;
  return true;
}

void *TableFrame_clone(void *self, uint16_t flags, void *container) {
  FORMTABLE *src = TFtable(self);
  void *made = callParent<RS2_CLONE>(FO_clone, self, flags, container);
  if (!made) return nullptr;
  FORMTABLE *c = TFtable(made);
  c->header = nullptr, c->record = nullptr, c->track = nullptr, c->trackZone = 0;
  if (!(flags & kCloneNoChildren)) {
    c->header = copyOf(src->header);
    if (c->header) HDheader(c->header)->frame = &c->obj;
    relinkChain(src, c);
  }
  if (flags & kCloneNoColumns) c->columnCount = 0;
  c->bounds = src->bounds, c->selection = src->selection;
  c->obj.head.objFlags |= kStateSharesArrays;
  if ((flags & (kCloneNoColumns | kCloneOwnArrays)) == kCloneOwnArrays && src->bounds && src->columnCount &&
      !ownArrays(src, c)) {
    c->bounds = nullptr, c->selection = nullptr;
    Rs2DestroyObject(made);
    return nullptr;
  }
  return made;
}

// ---- embedding and binding ----------------------------------------------------------------

uint16_t TableFrame_canEmbed(void *self, void *object, uint16_t mode) {
  if (mode || object == TFtable(self)->record) return FMERR_EMBEDCONTAINER;
  return 0;
}

uint16_t TableFrame_canBind(void *self, void *contextObject, TABLELINK *link, TABLELINK *contextLink,
                            uint16_t kind, uint16_t contextWord, uint16_t flags) {
  FORMTABLE *t = TFtable(self);
  if (t->record)
    if (auto bind = slotOf<FO_CANBIND>(t->record, FO_canBind))
      return bind(t->record, contextObject, link, contextLink, kind, contextWord, flags);
  return uint16_t(FOcanBindTo(self, contextObject, contextWord));
}

void *TableFrame_hitTestZone(void *self, const RS2POINT *p, uint16_t *zone) {
  FORMTABLE *t = TFtable(self);
  if (t->trackZone) {
    if (zone) *zone = t->trackZone;
    return self;
  }
  return callParent<FO_HITZONE>(FO_hitTestZone, self, p, zone);
}

void TableFrame_detach(void *self) {
  FORMTABLE *t = TFtable(self);
  bool copy = t->obj.head.stateFlags & (SF_OUTPUTCOPY | SF_RECORDCOPY);
  FORMOBJ *h = copy ? nullptr : detachedHeader(t);
  if (h && !(h->selFlags & SEL_SELECTED) && !(h->head.stateFlags & SF_OUTPUTCOPY)) {
    t->header = nullptr;
    if (auto inv = slotOf<RS2_INVALIDATE>(h, FO_invalidate)) inv(h, nullptr);
  }
  callParent<FO_DETACH>(FO_detachFromDocument, self);
}

struct TableFrameSlots {
  TableFrameSlots() {
    OBJCLASS &c = TableFrameClass;
    c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(FORMTABLE));
    // The frame reads its Header's record (its back pointer and flags) from the start.
    HeaderClass.instanceSize = std::max<uint16_t>(HeaderClass.instanceSize, sizeof(FORMHEADER));
    c.slots[FO_create] = reinterpret_cast<RS2PROC>(TableFrame_create);
    c.slots[FO_destroy] = reinterpret_cast<RS2PROC>(TableFrame_destroy);
    c.slots[FO_load] = reinterpret_cast<RS2PROC>(TableFrame_load);
    c.slots[FO_save] = reinterpret_cast<RS2PROC>(TableFrame_save);
    c.slots[FO_fixup] = reinterpret_cast<RS2PROC>(TableFrame_fixup);
    c.slots[FO_clone] = reinterpret_cast<RS2PROC>(TableFrame_clone);
    c.slots[FO_canEmbed] = reinterpret_cast<RS2PROC>(TableFrame_canEmbed);
    c.slots[FO_canBind] = reinterpret_cast<RS2PROC>(TableFrame_canBind);
    c.slots[FO_hitTestZone] = reinterpret_cast<RS2PROC>(TableFrame_hitTestZone);
    c.slots[FO_detachFromDocument] = reinterpret_cast<RS2PROC>(TableFrame_detach);
  }
} g_tableFrameSlots;

} // namespace

extern "C" void TFrelinkClone(void *copy, void *source) {
  if (isKindOf(copy, CID_TABLEFRAME) && isKindOf(source, CID_TABLEFRAME)) {
    FORMTABLE *c = TFtable(copy), *src = TFtable(source);
    if (FORMOBJ *h = copyOf(src->header)) {
      c->header = h;
      HDheader(h)->frame = &c->obj;
    }
    if (copyOf(src->record)) relinkChain(src, c);
  } else if (isKindOf(copy, CID_HEADER) && isKindOf(source, CID_HEADER)) {
    if (FORMOBJ *f = copyOf(HDheader(source)->frame)) {
      HDheader(copy)->frame = f;
      TFtable(f)->header = FMobj(copy);
    }
  }
}

// What a Record does of its own until the region classes run themselves:
// it keeps its table link in document files and answers the binding
// requests of the framework for the fields inside it, so that a region
// made by the default layout still shows its table after a save and a
// load. Multirecord and TableFrame find their Record (and Header) again
// among their children after a load.
//
// Stored records of a Record (after FormObj's, each {tag, length}):
//   11   7 bytes  record flags, link number (8; 0 unbound), row number,
//                 object index of the chain head
//   20  16 bytes  fill colour (32), frame (7 bytes), pattern (5 bytes)
//    0            end of the Record's records
// A record shorter than it must be is refused with FMERR_READ;
// a stored version of 0 with SRVERR_OLDVERSION. Between load and fix-up
// the link number and chain-head index wait in the pointer fields as
// numbers; the fix-up turns them into the link and the Record.
//
// Notifications: requests 13 and 5 answer the Record and its link
// (BK_RECORDLEVEL, BK_NOLINK without a link); a visit (10) calls the
// visitor with the Record and goes on to its children.
#include "fmneighbours.h"
#include "fmregion.h"
#include "formfile.h"
#include "lebytes.h"
#include "tablelink.h"

#include <srv.h>

#include <vector>

namespace {

enum : uint16_t {
  kRecMain = 11,
  kRecLook = 20,
  kMainBytes = 7,
  kLookBytes = 16,
  kRegionFlagLevel = 0x0001, // record flag: answers request 5 as a field-level object
};

template <class F> F parentSlot(OBJCLASS *cls, int slot) { return Rs2ParentSlot<F>(cls, slot); }

uint16_t Record_save(void *self, void *stream, uint16_t mode) {
  FORMRECORD *r = FRrecord(self);
  if (uint16_t e = parentSlot<RS2_SAVE>(&RecordClass, FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  FmByteWriter main;
  main.u16(r->recFlags);
  main.u8(r->link ? uint8_t(r->link->number) : 0);
  main.u16(uint16_t(r->row));
  main.u16(r->chainHead ? Rs2ObjectToIndex(r->chainHead, 0) : 0);
  if (uint16_t e = SrvStreamWriteRecord(st, kRecMain, main.take())) return e;
  FmByteWriter look;
  look.u32(r->fill);
  look.u8(r->frame.style);
  look.u32(r->frame.colour);
  look.u16(uint16_t(r->frame.thickness));
  look.bytes(r->pattern, sizeof r->pattern);
  if (uint16_t e = SrvStreamWriteRecord(st, kRecLook, look.take())) return e;
  return FOBTAGENDOFRECORD(st);
}

uint16_t readMain(FORMRECORD *r, const uint8_t *data, size_t size, uint16_t version) {
  FmByteReader in(data, size);
  r->recFlags = in.u16();
  uintptr_t link = in.u8();
  r->row = int16_t(version == 1 ? in.u32() & 0xFFFF : in.u16());
  uintptr_t head = in.u16();
  if (in.failed()) return FMERR_READ;
  r->link = reinterpret_cast<TABLELINK *>(link);
  r->chainHead = reinterpret_cast<FORMRECORD *>(head);
  r->nextCopy = nullptr;
  return 0;
}

uint16_t readLook(FORMRECORD *r, const uint8_t *data, size_t size) {
  FmByteReader in(data, size);
  r->fill = in.u32();
  r->frame.style = in.u8();
  r->frame.colour = in.u32();
  r->frame.thickness = int16_t(in.u16());
  for (uint8_t &b : r->pattern) b = in.u8();
  return in.failed() ? uint16_t(FMERR_READ) : uint16_t(0);
}

uint16_t Record_load(void *self, void *stream, uint16_t mode) {
  FORMRECORD *r = FRrecord(self);
  if (uint16_t e = parentSlot<RS2_LOAD>(&RecordClass, FO_load)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  uint16_t version = FMGETLOADVERSION(stream, CID_RECORD);
  if (!version) return SRVERR_OLDVERSION;
  r->link = nullptr;
  r->chainHead = nullptr;
  auto *st = static_cast<SRVSTREAM *>(stream);
  return SrvStreamReadRecords(st, 0, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    return rec.tag == kRecMain   ? readMain(r, data, rec.dataLength, version)
           : rec.tag == kRecLook ? readLook(r, data, rec.dataLength)
                                 : 0;
  });
}

uint16_t Record_fixup(void *self, void *arg) {
  FORMRECORD *r = FRrecord(self);
  uint16_t result = parentSlot<RS2_FIXUP>(&RecordClass, FO_fixup)(self, arg);
  auto *table = static_cast<FOFIXUPTABLE *>(arg);
  auto head = reinterpret_cast<uintptr_t>(r->chainHead);
  auto number = reinterpret_cast<uintptr_t>(r->link);
  r->chainHead =
      table ? static_cast<FORMRECORD *>(FOobjectFromIndex(table->objects, table->count, head)) : nullptr;
  if (!r->chainHead) r->chainHead = r;
  FORMMGR *d = FOdocumentOf(self);
  r->link = d && number ? FMTABLEFROMID(d, uint16_t(number)) : nullptr;
  // The region around it finds its Record (and Header) again.
  RS2OBJECT *region = r->obj.head.container;
  if (region && region->cls == &MultirecordClass) MRregion(region)->master = r;
  if (region && region->cls == &TableFrameClass) {
    TFtable(region)->record = r;
    for (RS2OBJECT *c = region->firstChild; c; c = c->next)
      if (c->cls == &HeaderClass) TFtable(region)->header = FMobj(c);
  }
  return result;
}

uint32_t Record_notify(void *self, NOTIFYPACKET *p) {
  FORMRECORD *r = FRrecord(self);
  bool asField = r->recFlags & kRegionFlagLevel;
  uint32_t kind = (asField ? BK_FIELDLEVEL : BK_RECORDLEVEL) | (r->link ? 0u : uint32_t(BK_NOLINK));
  if (p && p->type == NP_CONTEXT) {
    p->object = self;
    p->answer = r->link;
    return kind;
  }
  if (p && p->type == NP_NEXTBOUND && !asField) {
    if (p->object == self) {
      p->object = nullptr;
      return 0;
    }
    if (p->type == NP_NEXTBOUND && p->object) return 0;
    p->object = self;
    p->answer = r->link;
    return kind;
  }
  if (p && p->type == NP_VISIT && r->link && p->visit) {
    p->answer = r->link;
    p->valueWord = 0;
    p->visit(self, p);
    p->answer = nullptr;
  }
  return parentSlot<FO_NOTIFY>(&RecordClass, FO_notify)(self, p);
}

struct RecordSlots {
  RecordSlots() {
    RecordClass.slots[FO_load] = reinterpret_cast<RS2PROC>(Record_load);
    RecordClass.slots[FO_save] = reinterpret_cast<RS2PROC>(Record_save);
    RecordClass.slots[FO_fixup] = reinterpret_cast<RS2PROC>(Record_fixup);
    RecordClass.slots[FO_notify] = reinterpret_cast<RS2PROC>(Record_notify);
  }
} g_recordSlots;

} // namespace

// The Record class: creation defaults, its stored records, fix-up, clone,
// entering data mode, its prototype, and the slot table that the other
// Record files (properties, notifications, drawing, events) fill in too.
//
// The words of the FORMOBJ head the Record sets: the layout flags are
// head.classLayoutFlags (0x0001 / 0x0002 horizontal and vertical
// scrolling), the behaviour flags foFlags, the output flags
// head.layoutFlags, the second state word head.stateFlags, the run flags
// selFlags (SEL_NOVALIDRECORD: the row shows no record).
//
// Stored records of a Record (after FormObj's, each {tag, length}):
//   11   7 bytes  record flags, link number (8 bits; 0 unbound), row number,
//                 object index of the chain head (0 none)
//                 version 1: the row is 32-bit (its low word kept); versions
//                 1 and 2: one more word after the index, skipped
//   20  16 bytes  fill colour (32), frame (style 8, colour 32, thickness 16),
//                 pattern (colour 32, code 8)
//    0            end of the Record's records
// A record shorter than its contents is refused with FMERR_READ; a stored
// version of 0 with SRVERR_OLDVERSION. Between load and fix-up the link
// number and the chain-head index wait in storedLink / storedHead; the
// fix-up checks them against the load's object table (the index must name
// a Record) and the data model (the number must name a link): a bad one
// fails the load with FMERR_READ.
#include "fmrecord.h"

#include "fmregion.h"
#include "fmservices.h"
#include "fmsheets.h"
#include "formfield.h"
#include "formfile.h"
#include "lebytes.h"
#include "record_internal.h"
#include "tablelink.h"

#include <srv.h>

namespace {

enum : uint16_t {
  kRecMain = 11,
  kRecLook = 20,
  kMainBytes = 7,
  kLookBytes = 16,
  // Creation defaults of the head's words.
  kCreateLayoutOff = 0x0001 | 0x0002 | 0x0200,
  kCreateBehaviourOff = FOF_EMBEDDABLE | FOF_DEFAULT1000,
  kCreateBehaviourOn = FOF_UNGROUPABLE,
  kCreateOutputOn = 0x04 | 0x08 | 0x40,
  kScrolling = 0x0001 | 0x0002,
  // Load fix-ups of older versions.
  kOldLayout = 0x0400, // version < 4: the Record grows to fit its children
  kOldOutput = 0x0010, // version < 6 clears it
  // A Field marked for report output: it tells its output container when it placed output.
  kFieldNotifiesOutput = FFF_NOTIFYOUTPUT,
};

void *Record_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = frregions::parentSlot<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) return nullptr;
  FORMRECORD *r = FRrecord(made);
  r->obj.head.classLayoutFlags &= uint16_t(~kCreateLayoutOff);
  r->obj.foFlags = uint16_t((r->obj.foFlags & ~kCreateBehaviourOff) | kCreateBehaviourOn);
  r->obj.head.layoutFlags |= kCreateOutputOn;
  r->fill = FM_TRANSPARENT;
  r->frame.style = 0;
  r->frame.colour = 0;
  for (uint8_t &b8 : r->pattern) b8 = 0;
  r->recFlags = RECF_DROPEMPTY;
  r->chainHead = r;
  r->link = nullptr;
  r->row = 0;
  r->nextCopy = nullptr;
  return made;
}

// ---- destroy -------------------------------------------------------------------------------

// A member that goes leaves its chain whole: the member before it links to
// the one after it; a master that goes leaves each of its copies a chain
// of its own. No member keeps a pointer to a freed one.
void unlinkCopy(FORMRECORD *r, FORMRECORD *head) {
  int n = 0;
  for (FORMRECORD *m = head; m && n < 0x7FFF; m = m->nextCopy, ++n)
    if (m->nextCopy == r) {
      m->nextCopy = r->nextCopy;
      return;
    }
}

void relinkCopy(FORMRECORD *r, FORMRECORD *head, FORMRECORD *next) {
  int n = 0;
  for (FORMRECORD *m = head; m && n < 0x7FFF; m = m->nextCopy, ++n)
    if (m->nextCopy == next) {
      m->nextCopy = r;
      return;
    }
}

void orphanCopies(FORMRECORD *first) {
  int n = 0;
  for (FORMRECORD *m = first; m && Rs2IsLiveObject(m) && n < 0x7FFF; ++n) {
    FORMRECORD *next = m->nextCopy;
    m->chainHead = m;
    m->nextCopy = nullptr;
    m = next;
  }
}

int Record_destroy(void *self) {
  FORMRECORD *r = FRrecord(self);
  FORMRECORD *next = r->nextCopy;
  FORMRECORD *head =
      r->chainHead && r->chainHead != r && Rs2IsLiveObject(r->chainHead) ? r->chainHead : nullptr;
  if (head) unlinkCopy(r, head);
  if (!frregions::parentSlot<RS2_DESTROY>(FO_destroy)(self)) {
    if (head) relinkCopy(r, head, next); // refused or deferred: the copy keeps its place
    return 0;
  }
  if (!head) orphanCopies(next);
  return 1;
}

// ---- streams ------------------------------------------------------------------------------

uint16_t Record_save(void *self, void *stream, uint16_t mode) {
  FORMRECORD *r = FRrecord(self);
  // A failed save of FormObj's records fails the Record's save.
  if (uint16_t e = frregions::parentSlot<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  FmByteWriter main;
  main.u16(r->recFlags);
  main.u8(r->link ? uint8_t(r->link->number) : 0);
  main.u16(uint16_t(r->row));
  FORMRECORD *head = r->chainHead && r->chainHead != r ? r->chainHead : r;
  main.u16(Rs2ObjectToIndex(head, 0));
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
  r->storedLink = in.u8();
  r->row = int16_t(version == 1 ? in.u32() & 0xFFFF : in.u16());
  r->storedHead = in.u16();
  if (version <= 2) in.u16(); // a further word of the oldest versions
  return in.failed() ? uint16_t(FMERR_READ) : uint16_t(0);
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

void applyVersionFixups(FORMRECORD *r, uint16_t version) {
  if (version < 4) r->obj.head.classLayoutFlags |= kOldLayout;
  if (version < 5) r->obj.head.classLayoutFlags &= uint16_t(~kScrolling);
  if (version < 6) r->obj.head.layoutFlags &= uint16_t(~kOldOutput);
}

uint16_t Record_load(void *self, void *stream, uint16_t mode) {
  FORMRECORD *r = FRrecord(self);
  if (mode != 1) return 0;
  if (uint16_t e = frregions::parentSlot<RS2_LOAD>(FO_load)(self, stream, 1)) return e;
  uint16_t version = FMGETLOADVERSION(stream, CID_RECORD);
  if (!version) return SRVERR_OLDVERSION;
  r->link = nullptr;
  r->chainHead = r;
  r->nextCopy = nullptr;
  r->storedLink = r->storedHead = 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint16_t e = SrvStreamReadRecords(st, 0, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    return rec.tag == kRecMain   ? readMain(r, data, rec.dataLength, version)
           : rec.tag == kRecLook ? readLook(r, data, rec.dataLength)
                                 : 0;
  });
  if (!e) applyVersionFixups(r, version);
  return e;
}

uint16_t Record_fixup(void *self, void *arg) {
  FORMRECORD *r = FRrecord(self);
  if (uint16_t e = frregions::parentSlot<RS2_FIXUP>(FO_fixup)(self, arg)) return e;
  auto *table = static_cast<FOFIXUPTABLE *>(arg);
  uint16_t head = r->storedHead, number = r->storedLink;
  r->storedHead = r->storedLink = 0;
  if (head) {
    void *o = table ? FOobjectFromIndex(table->objects, table->count, head) : nullptr;
    if (!FRisRecord(o)) return FMERR_READ;
    r->chainHead = FRrecord(o);
  }
  if (number) {
    FORMMGR *d = FOdocumentOf(self);
    r->link = d ? FMTABLEFROMID(d, number) : nullptr;
    if (!r->link) return FMERR_READ;
  }
  return 0;
}

// ---- clone ---------------------------------------------------------------------------------

void *Record_clone(void *self, uint16_t mode, void *target) {
  FORMRECORD *src = FRrecord(self);
  void *made = frregions::parentSlot<RS2_CLONE>(FO_clone)(self, mode, target);
  if (!made) return nullptr;
  FORMRECORD *c = FRrecord(made);
  c->chainHead = c;
  c->nextCopy = nullptr;
  c->recFlags = src->recFlags;
  c->obj.head.classLayoutFlags &= uint16_t(~kScrolling);
  if (mode & FR_CLONE_CLIPBOARD) {
    c->recFlags &= uint16_t(~RECF_CLIPBOARDCLEAR);
    c->link = nullptr;
  } else {
    c->link = src->link;
    c->obj.foFlags = uint16_t((c->obj.foFlags | FOF_UNGROUPABLE) & ~FOF_DEFAULT1000);
  }
  if (c->frame.thickness == 0) {
    FORMMGR *d = target ? FOdocumentOf(target) : FOdocumentOf(self);
    c->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(d));
  }
  c->row = src->row;
  return made;
}

// ---- data mode -----------------------------------------------------------------------------

int markForReport(void *o, void *ctx) {
  if (!FOisKind(o, CID_FIELD)) return 0;
  bool drop = *static_cast<bool *>(ctx);
  FORMFIELD *f = static_cast<FORMFIELD *>(o);
  f->fieldFlags =
      uint16_t(drop ? f->fieldFlags | kFieldNotifiesOutput : f->fieldFlags & ~kFieldNotifiesOutput);
  return 0;
}

struct OwnFieldsWalk {
  FORMRECORD *record;
};
int markOwnFields(void *o, void *ctx) {
  FORMRECORD *r = static_cast<OwnFieldsWalk *>(ctx)->record;
  if (o == r || !FOisFormObj(o)) return 0;
  Rs2Head(o)->stateFlags |= SF_INRECORD;
  if (!FOisKind(o, CID_FIELD)) return 0;
  FORMFIELD *f = static_cast<FORMFIELD *>(o);
  if (f->binding.kind == FR_FIELD && f->binding.link == r->link) {
    f->valueFlags |= FVL_RECORDLINK;
  } else if (f->binding.kind != FR_UNBOUND) {
    f->valueFlags &= uint16_t(~FVL_RECORDLINK);
    r->recFlags &= uint16_t(~RECF_OWNFIELDS);
  }
  return 0;
}

uint16_t Record_setRunMode(void *self, uint16_t entering) {
  FORMRECORD *r = FRrecord(self);
  uint16_t result = frregions::parentSlot<RS2_SETRUNMODE>(FO_setRunMode)(self, entering);
  FORMMGR *d = FOdocumentOf(self);
  if (!entering || !d) return result;
  if (d->docFlags & DF_REPORT) {
    bool drop = r->recFlags & RECF_DROPEMPTY;
    Rs2WalkTree(r, 0, markForReport, &drop);
  }
  if (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) return result;
  r->recFlags |= RECF_OWNFIELDS;
  OwnFieldsWalk w{r};
  Rs2WalkTree(r, 1, markOwnFields, &w);
  return result;
}

// ---- prototype and the slots that do nothing ------------------------------------------------

void *Record_getPrototype(void *self) {
  FORMRECORD *r = FRrecord(self);
  FORMMGR *d = FOdocumentOf(self);
  OBJCLASS *region = (r->recFlags & RECF_INTABLE) ? &TableFrameClass : &MultirecordClass;
  void *proto = d ? FMGETPROTO(d, region) : nullptr;
  if (proto) {
    for (RS2OBJECT *c = Rs2Head(proto)->firstChild; c; c = c->next)
      if (FRisRecord(c)) return c;
    if (void *made = FMCREATEEMBEDPROTO(proto, self)) return made;
  }
  auto parent = frregions::parentSlot<FO_GETPROTO>(FO_getPrototype);
  return parent ? parent(self) : nullptr;
}

// The Record takes part in no clipboard exchange of its own.
uint16_t Record_clipboard(void *, uint16_t *, uint16_t) { return 0; }
uint16_t Record_attach(void *, void *) { return 0; }

} // namespace

// ---- services of the Record's chain that belong with the class -------------------------------

extern "C" void FRsetRowNumber(FORMOBJ *record, int16_t row) {
  if (!FRisRecord(record)) return;
  FORMRECORD *r = FRrecord(record);
  r->row = row;
  NOTIFYPACKET p{};
  p.type = NP_RECORDREPLACED;
  p.answer = r->link;
  p.value = uint32_t(int32_t(row));
  p.object = record;
  if (auto notify = Rs2Slot<FO_NOTIFY>(record->head.cls, FO_notify)) notify(record, &p);
}

extern "C" void FRlabelLayoutFlag(FORMOBJ *record, uint16_t *flags) {
  if (!flags) return;
  FORMOBJ *proto = FMprototypeField(record);
  if (!proto || !FOisKind(proto, CID_FIELD)) return;
  if (static_cast<FORMFIELD *>(static_cast<void *>(proto))->displayType == FDT_LABELED)
    *flags |= FR_GEN_LABELLED;
  else
    *flags &= uint16_t(~FR_GEN_LABELLED);
}

void FRinstallClassSlots(OBJCLASS &c) {
  c.instanceSize = sizeof(FORMRECORD);
  c.slots[FO_create] = frregions::P(Record_create);
  c.slots[FO_destroy] = frregions::P(Record_destroy);
  c.slots[FO_load] = frregions::P(Record_load);
  c.slots[FO_fixup] = frregions::P(Record_fixup);
  c.slots[FO_save] = frregions::P(Record_save);
  c.slots[FO_clone] = frregions::P(Record_clone);
  c.slots[FO_setRunMode] = frregions::P(Record_setRunMode);
  c.slots[FO_clipboard] = frregions::P(Record_clipboard);
  c.slots[FO_attachToDocument] = frregions::P(Record_attach);
  c.slots[FO_getPrototype] = frregions::P(Record_getPrototype);
}

namespace {
struct RecordSlots {
  RecordSlots() { FRinstallSlots(); }
} g_recordSlots;
} // namespace

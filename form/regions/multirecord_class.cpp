// The Multirecord class: creation defaults, its stored records, fix-up,
// clone, embedding, binding questions, the link notification and leaving
// the document. Geometry is multirecord_layout.cpp, drawing
// multirecord_draw.cpp, properties multirecord_props.cpp, data mode
// multirecord_nav.cpp.
//
// Stored records (after FormObj's, each {tag, length}, little-endian):
//   37  12 bytes  layout flags, across, down, gapX, gapY (16 bits each),
//                 the master as an object index (16 bits, 0 = none)
//   38  16 bytes  colour (32), frame (style 8, colour 32, thickness 16),
//                 pattern (colour 32, code 8)
//    0            end of the region's records
// Other tags are skipped. Bounds: a record never reads past its length;
// a record shorter than its contents, across or down outside 1..30 or a
// negative gap refuses the load with FMERR_READ; a master index outside
// the load's object table, or naming an object that is not a Record,
// refuses the fix-up with the same code. A stored version of 0 gives
// SRVERR_OLDVERSION.
#include "fmmultirecord.h"

#include "fmlayout.h"
#include "fmregion.h"
#include "fmservices.h"
#include "formfile.h"
#include "lebytes.h"
#include "multirecord_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

using namespace mr;

namespace {

enum : uint16_t {
  kTagLayout = 37,
  kTagLook = 38,
  kLayoutBytes = 12,
  kLookBytes = 16,
  kCloneNoChildren = 0x0001,
  // Creation defaults of the head: class behaviour, output flags.
  kBehaviourOn = 0x3282,
  kBehaviourOff = 0x0001,
  kOutputOn = MRO_GROWSW | MRO_GROWSH | MRO_BREAKS,
  kDetachBusy = 0x0060, // state bits under which leaving the document sends no row count
};

void *Multirecord_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = callParent<RS2_CREATE>(FO_create, self, ctx, a, b);
  if (!made) return nullptr;
  FORMMULTIREC *m = MRregion(made);
  m->obj.head.classLayoutFlags = uint16_t((m->obj.head.classLayoutFlags | kBehaviourOn) & ~kBehaviourOff);
  m->obj.head.layoutFlags |= kOutputOn;
  m->master = nullptr;
  m->layoutFlags = MRL_ROWORDER;
  m->across = 2, m->down = 2;
  m->gapX = MR_DEFAULTGAP, m->gapY = MR_DEFAULTGAP;
  m->colour = 0xFFFFFFFFu;
  m->frame = FRAMEVALUE{0, 0, 0};
  std::memset(m->fill, 0, sizeof m->fill);
  m->childRect = RS2RECT{0, 0, 0, 0};
  return made;
}

// ---- stored records ----------------------------------------------------------------------

uint16_t Multirecord_save(void *self, void *stream, uint16_t mode) {
  FORMMULTIREC *m = MRregion(self);
  if (uint16_t e = callParent<RS2_SAVE>(FO_save, self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  FmByteWriter layout;
  layout.u16(m->layoutFlags);
  layout.u16(uint16_t(m->across)), layout.u16(uint16_t(m->down));
  layout.u16(uint16_t(m->gapX)), layout.u16(uint16_t(m->gapY));
  layout.u16(m->master ? Rs2ObjectToIndex(m->master, 0) : 0);
  if (uint16_t e = SrvStreamWriteRecord(st, kTagLayout, layout.take())) return e;
  FmByteWriter look;
  look.u32(m->colour);
  look.u8(m->frame.style), look.u32(m->frame.colour), look.u16(uint16_t(m->frame.thickness));
  look.bytes(m->fill, sizeof m->fill);
  if (uint16_t e = SrvStreamWriteRecord(st, kTagLook, look.take())) return e;
  return FOBTAGENDOFRECORD(st);
}

uint16_t readLayout(FORMMULTIREC *m, const uint8_t *data, size_t size) {
  FmByteReader in(data, size);
  uint16_t flags = in.u16();
  auto across = int16_t(in.u16()), down = int16_t(in.u16());
  auto gapX = int16_t(in.u16()), gapY = int16_t(in.u16());
  uintptr_t master = in.u16();
  if (in.failed() || across < 1 || across > MR_MAXCOPIES || down < 1 || down > MR_MAXCOPIES || gapX < 0 ||
      gapY < 0)
    return FMERR_READ;
  m->layoutFlags = flags, m->across = across, m->down = down, m->gapX = gapX, m->gapY = gapY;
  m->master = reinterpret_cast<FORMRECORD *>(master);
  return 0;
}

uint16_t readLook(FORMMULTIREC *m, const uint8_t *data, size_t size) {
  FmByteReader in(data, size);
  uint32_t colour = in.u32();
  FRAMEVALUE frame{};
  frame.style = in.u8(), frame.colour = in.u32(), frame.thickness = int16_t(in.u16());
  uint8_t fill[5];
  for (uint8_t &b : fill) b = in.u8();
  if (in.failed()) return FMERR_READ;
  m->colour = colour, m->frame = frame;
  std::memcpy(m->fill, fill, sizeof fill);
  return 0;
}

uint16_t Multirecord_load(void *self, void *stream, uint16_t mode) {
  FORMMULTIREC *m = MRregion(self);
  if (mode != 1) return 0;
  if (uint16_t e = callParent<RS2_LOAD>(FO_load, self, stream, mode)) return e;
  if (!FMGETLOADVERSION(stream, CID_MULTIRECORD)) return SRVERR_OLDVERSION;
  m->master = nullptr;
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint16_t e = SrvStreamReadRecords(st, 0, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    return rec.tag == kTagLayout ? readLayout(m, data, rec.dataLength)
           : rec.tag == kTagLook ? readLook(m, data, rec.dataLength)
                                 : 0;
  });
  if (e) m->master = nullptr;
  return e;
}

uint16_t Multirecord_fixup(void *self, void *arg) {
  FORMMULTIREC *m = MRregion(self);
  uint16_t e = callParent<RS2_FIXUP>(FO_fixup, self, arg);
  auto index = reinterpret_cast<uintptr_t>(m->master);
  m->master = nullptr;
  if (!index) return e;
  auto *table = static_cast<FOFIXUPTABLE *>(arg);
  if (!table || index > table->count || !FRisRecord(table->objects[index - 1]))
    return e ? e : uint16_t(FMERR_READ);
  m->master = FRrecord(table->objects[index - 1]);
  return e;
}

// ---- clone --------------------------------------------------------------------------------

// The live copy the source object's clone link names, null when none.
FORMRECORD *copyOf(FORMRECORD *source) {
  if (!source || !Rs2IsLiveObject(source)) return nullptr;
  FORMOBJ *c = source->obj.cloneLink;
  return c && Rs2IsLiveObject(c) && c->cloneLink == &source->obj && FRisRecord(c) ? FRrecord(c) : nullptr;
}

// The new chain beside the old one: each member's copy gets the new master as head.
void relinkChain(FORMMULTIREC *src, FORMMULTIREC *copy) {
  FORMRECORD *master = copyOf(src->master);
  copy->master = master;
  if (!master) return;
  master->chainHead = master;
  FORMRECORD *tail = master;
  int n = 0;
  for (FORMRECORD *r = src->master->nextCopy; r && n < kMaxMembers; r = r->nextCopy, ++n) {
    FORMRECORD *c = copyOf(r);
    if (!c) continue;
    c->chainHead = master;
    tail->nextCopy = c;
    tail = c;
  }
  tail->nextCopy = nullptr;
}

void *Multirecord_clone(void *self, uint16_t mode, void *target) {
  FORMMULTIREC *src = MRregion(self);
  void *made = callParent<RS2_CLONE>(FO_clone, self, mode, target);
  if (!made) return nullptr;
  FORMMULTIREC *c = MRregion(made);
  c->master = nullptr;
  if (c->frame.thickness == 0) c->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(docOf(made)));
  if (!(mode & kCloneNoChildren)) relinkChain(src, c);
  return made;
}

// ---- embedding, binding, notification ----------------------------------------------------

// The master or a member of its chain.
bool isMasterOrCopy(FORMMULTIREC *m, void *o) {
  if (!m->master || !FRisRecord(o)) return false;
  FORMRECORD *r = FRrecord(o);
  return r == m->master || r->chainHead == m->master;
}

uint16_t Multirecord_canEmbed(void *self, void *object, uint16_t mode) {
  FORMMULTIREC *m = MRregion(self);
  if (isReport(docOf(self))) return FMERR_EMBEDCONTAINER;
  if (uint16_t e = callParent<FO_CANEMBED>(FO_canEmbed, self, object, mode)) return e;
  if (!mode && isMasterOrCopy(m, object)) return FMERR_EMBEDCONTAINER;
  return 0;
}

uint16_t Multirecord_canBind(void *self, void *contextObject, TABLELINK *link, TABLELINK *contextLink,
                             uint16_t kind, uint16_t contextWord, uint16_t flags) {
  FORMMULTIREC *m = MRregion(self);
  if (m->master)
    if (auto bind = ownSlot<FO_CANBIND>(m->master, FO_canBind))
      return bind(m->master, contextObject, link, contextLink, kind, contextWord, flags);
  return uint16_t(FOcanBindTo(self, contextObject, contextWord));
}

uint32_t Multirecord_notify(void *self, NOTIFYPACKET *p) {
  FORMMULTIREC *m = MRregion(self);
  if (p && p->type == NP_DATAMODEL) {
    p->answer = m->master ? m->master->link : nullptr;
    p->valueWord = 0;
    return 0;
  }
  return callParent<FO_NOTIFY>(FO_notify, self, p);
}

void Multirecord_detach(void *self) {
  FORMMULTIREC *m = MRregion(self);
  FORMMGR *d = docOf(self);
  bool inContainer = containerOf(self) != nullptr;
  if (inContainer && !(m->obj.head.stateFlags & kDetachBusy) && isReport(d) && m->master && m->master->link &&
      d->dataModel && FLTOPOFVTUPLE(m->master->link) == d->dataModel)
    tellRowCount(&m->obj, 1);
  callParent<FO_DETACH>(FO_detachFromDocument, self);
}

struct ClassSlots {
  ClassSlots() {
    OBJCLASS &c = MultirecordClass;
    c.instanceSize = std::max<uint32_t>(c.instanceSize, sizeof(FORMMULTIREC));
    c.slots[FO_create] = P(Multirecord_create);
    c.slots[FO_load] = P(Multirecord_load);
    c.slots[FO_fixup] = P(Multirecord_fixup);
    c.slots[FO_save] = P(Multirecord_save);
    c.slots[FO_clone] = P(Multirecord_clone);
    c.slots[FO_canEmbed] = P(Multirecord_canEmbed);
    c.slots[FO_canBind] = P(Multirecord_canBind);
    c.slots[FO_notify] = P(Multirecord_notify);
    c.slots[FO_detachFromDocument] = P(Multirecord_detach);
  }
} g_classSlots;

} // namespace

namespace mr {

void tellRowCount(FORMOBJ *region, uint32_t rows) {
  FORMMULTIREC *m = MRregion(region);
  NOTIFYPACKET p{};
  p.type = NP_FORWARD17;
  p.value = rows;
  p.object = m->master;
  if (auto notify = ownSlot<FO_NOTIFY>(region, FO_notify)) notify(region, &p);
}

} // namespace mr

extern "C" FORMOBJ *JOVCREATEMULTIRECREGION(FORMOBJ *container, TABLELINK *, uint16_t style) {
  if (!container) return nullptr;
  constexpr int32_t kMargin = 100;
  uint16_t options = style & (DL_COPIESACROSS | DL_COPIESDOWN);
  const RS2OBJECT &c = container->head;
  return FMlayoutMultirecord(container, options, RS2POINT{0, 0}, c.height, c.width,
                             RS2POINT{kMargin, kMargin});
}

// The Record's set and get property slots: its stored look (fill colour,
// pattern, frame, record flags, output bits), the properties a TableFrame
// row refuses or hands to its frame, the row height of a TableFrame row,
// the record-state setters (read-only, changed, editable) and the table
// binding (property 134) that rebinds the Record and lays the fields of
// the table's virtual tuple out inside it. The record-state getters are
// FRgetRecordProp (record_rows.cpp).
//
// Values: 37 a 32-bit colour, 36 a word (the colour's top byte), 2 the
// 5-byte pattern record, 5 a FRAMEVALUE, 68 and 50 words, 53/54/56/181 a
// word 0 or 1, 32 two int32 {width, height}, 134 a zero-ended table name,
// 97/151/214 a word.
//
// Refusals leave the Record as it was: FMERR_BADPROPERTY (0x8441),
// FMERR_BADVALUE (0x8442), FMERR_NOACCESS (0x8443), FMERR_NOTSETTABLE
// (0x843F, the position of a TableFrame row). The record-state setters
// refuse a link whose table or document the user may not change
// (FMERR_NOACCESS) rather than clear its read-only state.
#include "fmrecord.h"

#include "cvwform.h"
#include "fmregion.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "record_internal.h"
#include "tablelink.h"

#include <eng.h>
#include <srv.h>

#include <cstring>

namespace {

using namespace frregions;

struct OutputBit {
  uint16_t id, bit;
};
// The output-flag bits of properties 53, 54, 56 and 181 (head.layoutFlags).
constexpr OutputBit kOutputBits[] = {
    {RP_OUTPUT53, 0x0004}, {RP_OUTPUT54, 0x0008}, {RP_OUTPUT56, 0x0010}, {RP_OUTPUT181, 0x0040}};
// Category 8 and 9 keys every Record refuses, and those only a row refuses.
constexpr uint16_t kRefused8[] = {51, 52, 55, 141, 144, 187};
constexpr uint16_t kRefused9[] = {127, 139};
constexpr uint16_t kRowRefused9[] = {129, 130};
// The Record's state bit that blocks a row-height change.
constexpr uint16_t kStateBusy = 0x0020;
// Tracking flag and modes of the replayed row-height drag.
constexpr uint16_t kTrackReplay = 0x0008, kZoneRecordBottom = 12;
constexpr uint16_t kTrackBegin = 0x8002, kTrackEnd = 2;

template <size_t N> bool listed(const uint16_t (&list)[N], uint16_t id) {
  for (uint16_t v : list)
    if (v == id) return true;
  return false;
}
uint16_t word(const void *v) { return v ? *static_cast<const uint16_t *>(v) : 0; }
const OutputBit *outputBit(uint16_t id) {
  for (const OutputBit &b : kOutputBits)
    if (b.id == id) return &b;
  return nullptr;
}

uint16_t parentSet(void *self, uint16_t id, uint16_t cat, void *v) {
  return parentSlot<RS2_SETPROP>(FO_setProperty)(self, id, cat, v);
}
uint16_t parentGet(void *self, uint16_t id, uint16_t cat, void *v) {
  return parentSlot<RS2_GETPROP>(FO_getProperty)(self, id, cat, v);
}
void changed(FORMRECORD *r) {
  if (FORMMGR *d = docOf(r)) FMDIRTYDESIGN(d);
  repaint(r, true);
}

// ---- the stored look ------------------------------------------------------------------------

bool setLook(FORMRECORD *r, uint16_t id, void *v, uint16_t *result) {
  *result = 0;
  if (!v && id != RP_STATE) return *result = FMERR_BADVALUE, true;
  switch (id) {
  case RP_FILL: std::memcpy(&r->fill, v, 4); break;
  case RP_FILLTOP: r->fill = (r->fill & 0x00FFFFFFu) | (uint32_t(word(v) & 0xFF) << 24); break;
  case RP_PATTERN: std::memcpy(r->pattern, v, sizeof r->pattern); break;
  case RP_RECFLAGS: r->recFlags = word(v); break;
  case RP_STATE: r->obj.head.objFlags = word(v); break;
  default:
    if (const OutputBit *b = outputBit(id)) {
      uint16_t &w = r->obj.head.layoutFlags;
      w = uint16_t(word(v) ? w | b->bit : w & ~b->bit);
      break;
    }
    return false;
  }
  changed(r);
  return true;
}

bool getLook(FORMRECORD *r, uint16_t id, void *out, uint16_t *result) {
  *result = out ? 0 : uint16_t(FMERR_NOTREADABLE);
  if (!out) return true;
  uint16_t w = 0;
  switch (id) {
  case RP_FILL: std::memcpy(out, &r->fill, 4); return true;
  case RP_PATTERN: std::memcpy(out, r->pattern, sizeof r->pattern); return true;
  case RP_FRAME: std::memcpy(out, &r->frame, sizeof r->frame); return true;
  case RP_FILLTOP: w = uint16_t(r->fill >> 24); break;
  case RP_RECFLAGS: w = r->recFlags; break;
  case RP_STATE: w = r->obj.head.objFlags; break;
  default:
    if (const OutputBit *b = outputBit(id)) {
      w = (r->obj.head.layoutFlags & b->bit) ? 1 : 0;
      break;
    }
    return false;
  }
  std::memcpy(out, &w, 2);
  return true;
}

// The frame record (key 5) and its parts (5:37 colour, 5:38 style, 5:40 thickness).
uint16_t setFrame(FORMRECORD *r, uint16_t id, void *v) {
  if (inTable(r)) return FMERR_BADPROPERTY;
  if (!v || !FOsetFrameProperty(r, &r->frame, id, v, FOFRAME_CHECK | FOFRAME_APPLY)) return FMERR_BADVALUE;
  switch (id) {
  case RP_FRAME: r->frame = *static_cast<const FRAMEVALUE *>(v); break;
  case FOPROP_FRAMECOLOUR: std::memcpy(&r->frame.colour, v, 4); break;
  case FOPROP_FRAMESTYLE: r->frame.style = uint8_t(word(v)); break;
  case FOPROP_FRAMETHICKNESS: r->frame.thickness = int16_t(word(v)); break;
  default: return FMERR_BADPROPERTY;
  }
  changed(r);
  return 0;
}
uint16_t getFrame(FORMRECORD *r, uint16_t id, void *out) {
  if (inTable(r)) return FMERR_BADPROPERTY;
  if (!out) return FMERR_NOTREADABLE;
  uint16_t w = 0;
  switch (id) {
  case FOPROP_FRAMECOLOUR: std::memcpy(out, &r->frame.colour, 4); return 0;
  case FOPROP_FRAMESTYLE: w = r->frame.style; break;
  case FOPROP_FRAMETHICKNESS: w = uint16_t(r->frame.thickness); break;
  default: return FMERR_BADPROPERTY;
  }
  std::memcpy(out, &w, 2);
  return 0;
}

// ---- the row height of a TableFrame row ---------------------------------------------------------

void replayHeightDrag(FORMRECORD *r, FORMOBJ *frame, int32_t dh) {
  FORMMGR *d = docOf(r);
  uint16_t flags = d->inputFlags, mode = d->trackMode;
  d->inputFlags |= kTrackReplay;
  d->trackMode = kZoneRecordBottom;
  repaint(frame, false);
  typedef uint16_t (*TRACK)(void *, uint16_t, const RS2POINT *);
  auto track = ownSlot<TRACK>(frame, FO_trackMouse);
  auto end = ownSlot<TRACK>(frame, FO_endTrack);
  RS2POINT p{r->obj.head.width / 2, r->obj.head.top + r->obj.head.height};
  if (track) track(frame, kTrackBegin, &p);
  p.y += dh;
  if (end) end(frame, 0, &p);
  if (track) track(frame, kTrackEnd, &p);
  d->inputFlags = flags;
  d->trackMode = mode;
  repaint(frame, false);
}

uint16_t setRowHeight(FORMRECORD *r, void *v) {
  void *frame = containerOf(r);
  if (!docOf(r) || !frame || !FOisKind(frame, CID_TABLEFRAME) || (r->obj.head.stateFlags & kStateBusy))
    return FMERR_NOACCESS;
  if (!v) return FMERR_BADVALUE;
  int32_t size[2];
  std::memcpy(size, v, sizeof size);
  if (size[0] < 0 || size[1] < 0) return FMERR_BADVALUE;
  int32_t dw = size[0] - r->obj.head.width, dh = size[1] - r->obj.head.height;
  if (dh) replayHeightDrag(r, FMobj(frame), dh);
  if (!dw) return 0;
  int32_t keep[2] = {size[0], r->obj.head.height};
  return parentSet(r, FOP_SIZE, 0, keep);
}

// ---- the record-state setters --------------------------------------------------------------------

// Whether the user may change the link's state: its table must not be
// read-only by rights and the document must not be a report's output.
bool userMayChange(const FORMRECORD *r) {
  const TABLELINK *l = r->link;
  if (!l) return false;
  if (l->props.openMode == ENG_OPEN_READONLY) return false;
  if ((l->flags2 & TL2_READONLY) && !(l->flags2 & TL2_MAYEDIT)) return false;
  const FORMMGR *d = docOf(r);
  return !(d && isReport(d) && !inDesign(d));
}

uint16_t setReadOnly(FORMRECORD *r, void *v) {
  if (!r->link) return FMERR_NOACCESS;
  if (word(v)) {
    r->link->linkFlags |= TL_READONLY;
    return 0;
  }
  if (!userMayChange(r)) return FMERR_NOACCESS;
  r->link->linkFlags &= uint16_t(~TL_READONLY);
  return 0;
}

uint16_t setChanged(FORMRECORD *r, void *v) {
  if (!r->link) return 0;
  if (word(v) && !userMayChange(r)) return FMERR_NOACCESS;
  FMsetLinkState(r->link, word(v) ? RS_CHANGED : 0, word(v) ? 0 : RS_CHANGED);
  return 0;
}

uint16_t setEditable(FORMRECORD *r, void *v) {
  if (!r->link) return FMERR_NOACCESS;
  if (word(v) && !userMayChange(r)) return FMERR_NOACCESS;
  FMsetLinkEditable(r, r->link, word(v));
  return 0;
}

// ---- the table binding (134) ----------------------------------------------------------------------

// Sends a notification to an object's own notify slot.
uint32_t tell(void *o, NOTIFYPACKET *p) {
  auto notify = o ? ownSlot<FO_NOTIFY>(o, FO_notify) : nullptr;
  return notify ? notify(o, p) : 0;
}

void freeList(VTLIST *list) {
  for (uint16_t i = 0; i < list->count; ++i)
    if (list->entries[i].count) SrvFree(list->entries[i].refs);
  SrvFree(list->entries);
  list->entries = nullptr;
  list->count = 0;
}

void clearChildren(FORMRECORD *r) {
  while (RS2OBJECT *c = r->obj.head.firstChild) Rs2DestroyObject(c);
}

uint16_t layoutTable(FORMRECORD *r, FORMMGR *d, const char *name) {
  TABLELINK *link = nullptr;
  if (uint16_t e = FMensureTableLink(d, name, &link)) return e;
  TABLELINK *top = linkTop(link);
  VTLIST list{0, nullptr};
  FRcollectVtList(top, &list); // short of memory: what was collected is laid out
  // The document keeps no layout options of its own: the Record's fields
  // are laid out fresh, without details, labelled as its prototype says.
  uint16_t flags = DL_FRESH;
  FRlabelLayoutFlag(&r->obj, &flags);
  clearChildren(r);
  r->link = top;
  uint16_t e = 0;
  if (list.count) e = FMlayoutLink(top, &r->obj, flags, list.count, list.entries);
  freeList(&list);
  FOfitToChildren(r);
  return e;
}

uint16_t setTable(FORMRECORD *r, void *v) {
  FORMMGR *d = docOf(r);
  if (!d || (isReport(d) && !inDesign(d))) return FMERR_NOACCESS;
  void *container = containerOf(r);
  if (inTable(r)) {
    auto set = container ? ownSlot<RS2_SETPROP>(container, FO_setProperty) : nullptr;
    return set ? set(container, RP_TABLE, 0, v) : uint16_t(FMERR_NOACCESS);
  }
  FMCLONETOUNDOSTACK(d, container);
  TABLELINK *oldTop = linkTop(r->link);
  void *nesting = nullptr;
  if (FOcheckRecordNesting(r)) {
    NOTIFYPACKET q{};
    q.type = NP_CONTEXT;
    FMnotifyOrForward(container, &q);
    nesting = q.object;
  }
  const char *name = static_cast<const char *>(v);
  if (!name || !*name) {
    clearChildren(r);
    r->link = nullptr;
  } else if (uint16_t e = layoutTable(r, d, name)) {
    return e;
  }
  if (isReport(d) && d->dataModel && container && (d->dataModel == r->link || d->dataModel == oldTop)) {
    NOTIFYPACKET rows{};
    rows.type = NP_FORWARD17;
    rows.object = r;
    rows.value = d->dataModel == oldTop ? 1u : 0u;
    tell(container, &rows);
  }
  NOTIFYPACKET relink{};
  relink.type = NP_APPLY;
  if (nesting)
    FMnotifyOrForward(nesting, &relink);
  else if (r->link)
    tell(r, &relink);
  repaint(r, true);
  return 0;
}

// ---- the slots ---------------------------------------------------------------------------------------

bool isRecordStateId(uint16_t id) {
  switch (id) {
  case RP_INDEXMOVED:
  case RP_READONLY:
  case RP_TABLE:
  case RP_FLAG400:
  case RP_NRECORDS:
  case RP_SEQNO:
  case RP_ROW:
  case RP_CHANGED:
  case RP_LOCKED:
  case RP_RECNO:
  case RP_ATEND:
  case RP_INSERTING:
  case RP_DELETED:
  case RP_FLAG200:
  case RP_EDITABLE: return true;
  default: return false;
  }
}

// The compound keys (categories 5, 8, 9); *handled tells whether the Record answered.
uint16_t compoundSet(FORMRECORD *r, uint16_t id, uint16_t cat, void *v, bool *handled) {
  *handled = true;
  if (cat == RP_CAT_FRAME) return setFrame(r, id, v);
  if (cat == RP_CAT_8 && id == RP_OUTPUT56) return *handled = false, 0;
  if ((cat == RP_CAT_8 && listed(kRefused8, id)) || (cat == RP_CAT_9 && listed(kRefused9, id)))
    return FMERR_BADPROPERTY;
  if (cat == RP_CAT_9 && listed(kRowRefused9, id) && inTable(r)) return FMERR_BADPROPERTY;
  *handled = false;
  return 0;
}

// Property 56 outside a TableFrame: only a Multirecord of one record across, filled across.
bool output56Allowed(FORMRECORD *r) {
  if (inTable(r)) return true;
  void *c = containerOf(r);
  if (!c || !FOisKind(c, CID_MULTIRECORD)) return false;
  const FORMMULTIREC *m = MRregion(c);
  return m->across == 1 && (m->layoutFlags & MRL_ROWORDER);
}

uint16_t Record_setProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMRECORD *r = FRrecord(self);
  bool handled = false;
  if (cat) {
    uint16_t e = compoundSet(r, id, cat, v, &handled);
    if (handled) return e;
    if (id == RP_OUTPUT56 && !output56Allowed(r)) return FMERR_NOACCESS;
    return parentSet(self, id, cat, v);
  }
  switch (id) {
  case FOP_POSITION: return inTable(r) ? uint16_t(FMERR_NOTSETTABLE) : parentSet(self, id, cat, v);
  case FOP_SIZE: return inTable(r) ? setRowHeight(r, v) : parentSet(self, id, cat, v);
  case RP_READONLY: return setReadOnly(r, v);
  case RP_TABLE: return setTable(r, v);
  case RP_CHANGED: return setChanged(r, v);
  case RP_EDITABLE: return setEditable(r, v);
  case RP_FRAME: return setFrame(r, id, v);
  default: break;
  }
  if (id == RP_OUTPUT56 && !output56Allowed(r)) return FMERR_NOACCESS;
  if (isRecordStateId(id)) return FMERR_NOTSETTABLE;
  uint16_t e = 0;
  if (setLook(r, id, v, &e)) return e;
  return parentSet(self, id, cat, v);
}

uint16_t Record_getProperty(void *self, uint16_t id, uint16_t cat, void *out) {
  FORMRECORD *r = FRrecord(self);
  if (cat == RP_CAT_FRAME) return getFrame(r, id, out);
  if ((cat == RP_CAT_8 && listed(kRefused8, id)) || (cat == RP_CAT_9 && listed(kRefused9, id)))
    return FMERR_BADPROPERTY;
  if (cat == RP_CAT_9 && listed(kRowRefused9, id) && inTable(r)) return FMERR_BADPROPERTY;
  if (cat) return parentGet(self, id, cat, out);
  if (isRecordStateId(id)) return FRgetRecordProp(&r->obj, id, out);
  uint16_t e = 0;
  if (getLook(r, id, out, &e)) return e;
  return parentGet(self, id, cat, out);
}

// ---- the property table ----------------------------------------------------------------------------

#define AT(field) uint16_t(offsetof(FORMRECORD, field))
const PROPDESC kProps[] = {
    {RP_TABLE, 0, nullptr, 0x85, 0x03},
    {RP_FILL, AT(fill), nullptr, 7, 0x0B},
    {RP_FILLTOP, AT(fill) + 3, nullptr, 3, 0x0B},
    {RP_PATTERN, AT(pattern), nullptr, 7, 0x03},
    {RP_FRAME, AT(frame), nullptr, 7, 0x03},
    {RP_RECFLAGS, AT(recFlags), nullptr, 0x27, 0x03},
    {RP_NRECORDS, 0, nullptr, 1, 0x09},
    {RP_ROW, 0, nullptr, 1, 0x09},
    {RP_SEQNO, 0, nullptr, 1, 0x09},
    {RP_RECNO, 0, nullptr, 1, 0x09},
    {RP_CHANGED, 0, nullptr, 3, 0x0B},
    {RP_INDEXMOVED, 0, nullptr, 1, 0x01},
    {RP_LOCKED, 0, nullptr, 1, 0x09},
    {RP_ATEND, 0, nullptr, 1, 0x09},
    {RP_INSERTING, 0, nullptr, 1, 0x09},
    {RP_DELETED, 0, nullptr, 1, 0x09},
    {RP_OUTPUT53, AT(obj.head.layoutFlags), nullptr, 0x23, 0x03},
    {RP_OUTPUT54, AT(obj.head.layoutFlags), nullptr, 0x23, 0x03},
    {RP_OUTPUT181, AT(obj.head.layoutFlags), nullptr, 0x23, 0x03},
    {RP_OUTPUT56, AT(obj.head.layoutFlags), nullptr, 0x23, 0x03},
    {RP_STATE, AT(obj.head.objFlags), nullptr, 3, 0x0B},
    {RP_READONLY, 0, nullptr, 0x0F, 0x03},
    {RP_FLAG200, 0, nullptr, 1, 0x01},
    {RP_EDITABLE, 0, nullptr, 0x0F, 0x03},
    {RP_FLAG400, 0, nullptr, 1, 0x09},
};
#undef AT

} // namespace

void FRinstallPropertySlots(OBJCLASS &c) {
  c.props = kProps;
  c.propCount = uint16_t(sizeof kProps / sizeof kProps[0]);
  c.slots[FO_setProperty] = P(Record_setProperty);
  c.slots[FO_getProperty] = P(Record_getProperty);
}

// The Multirecord's set and get property slots and its property table: its
// stored look (colour, pattern, frame), the grid (across, down, gaps, fill
// order, column flow), the output flags and the report row count they
// imply, the record-state values it answers for the copy of the current
// row, the table binding (134), and the column and row of the current copy
// (250, 251).
//
// Values: 37 a 32-bit colour, 36 a word (the colour's top byte), 2 the
// 5-byte pattern record, 5 a FRAMEVALUE, 210/211/219/220/221/250/251 and
// the flags words, 134 a zero-ended table name, 261 a text.
//
// Refusals leave the region as it was: FMERR_BADPROPERTY (0x8441) for ids
// the region lacks, FMERR_BADVALUE (0x8442) for a frame value or a gap out
// of range, FMERR_NOACCESS (0x8443) for what needs a master, a bound table,
// data mode or row-by-row order, FMERR_OBJECTINUSE (0x843C, posted) while
// a record copy is in use. The record-state setters (97, 151, 214) go to
// the master Record, which refuses what the table's rights or the
// document's kind forbid.
#include "fmmultirecord.h"

#include "fmdatamode.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmregion.h"
#include "fmservices.h"
#include "multirecord_internal.h"
#include "tablelink.h"

#include <cvwform.h>

#include <algorithm>
#include <cstring>

using namespace mr;

namespace {

enum : uint16_t {
  kMoveToObject = 2,                // JOVMOVETO reason of a move to an object
  kDeferredActions = 0x2010,        // runModeFlags bits under which the copies follow a change
  kBulkRebind = 0x0010,             // docFlags2 bit cleared while the region is rebound
  kMasterOutputBreaks = MRO_BREAKS, // the master's output flag kept clear while across is not 1
};
constexpr uint16_t kAbsent[] = {55, 57, 127, 139, 141, 144, 181, 187};
constexpr uint16_t kRecordState[] = {82, 97, 134, 145, 146, 147, 150, 151, 163, 175, 179, 180, 186, 208, 214};

template <size_t N> bool listed(const uint16_t (&list)[N], uint16_t id) {
  return std::find(std::begin(list), std::end(list), id) != std::end(list);
}
uint16_t word(const void *v) { return v ? *static_cast<const uint16_t *>(v) : 0; }
uint16_t putWord(void *out, uint16_t w) {
  if (!out) return FMERR_NOTREADABLE;
  std::memcpy(out, &w, 2);
  return 0;
}
uint16_t parentSet(void *self, uint16_t id, uint16_t cat, void *v) {
  return callParent<RS2_SETPROP>(FO_setProperty, self, id, cat, v);
}
uint16_t parentGet(void *self, uint16_t id, uint16_t cat, void *v) {
  return callParent<RS2_GETPROP>(FO_getProperty, self, id, cat, v);
}
bool bound(const FORMMULTIREC *m) { return m->master && m->master->link; }
uint32_t cells(const FORMMULTIREC *m) { return uint32_t(across(m)) * uint32_t(down(m)); }

// The output-flag bits of properties 51 to 56 (head.layoutFlags), set and read bit by bit.
struct OutputBit {
  uint16_t id, bit;
};
constexpr OutputBit kOutputBits[] = {{51, 0x0001},
                                     {52, 0x0002},
                                     {MRP_OUTPUT53, MRO_GROWSW},
                                     {MRP_OUTPUT54, MRO_GROWSH},
                                     {MRP_OUTPUT56, MRO_BREAKS}};
const OutputBit *outputBit(uint16_t id) {
  for (const OutputBit &b : kOutputBits)
    if (b.id == id) return &b;
  return nullptr;
}
// The flag words of the bit properties: the output flags, and column flow in the layout flags.
uint16_t *bitWord(FORMMULTIREC *m, uint16_t id, uint16_t *bit) {
  if (id == MRP_COLUMNFLOW) return *bit = MRL_COLUMNFLOW, &m->layoutFlags;
  const OutputBit *b = outputBit(id);
  if (!b) return nullptr;
  *bit = b->bit;
  return &m->obj.head.layoutFlags;
}

void changed(FORMMULTIREC *m) {
  if (FORMMGR *d = docOf(m)) FMDIRTYDESIGN(d);
  repaint(m, true);
}

// ---- the stored look -----------------------------------------------------------------------

uint16_t setFrame(FORMMULTIREC *m, uint16_t id, void *v) {
  if (!v || !FOsetFrameProperty(m, &m->frame, id, v, FOFRAME_CHECK | FOFRAME_APPLY)) return FMERR_BADVALUE;
  switch (id) {
  case MRP_FRAME: m->frame = *static_cast<const FRAMEVALUE *>(v); break;
  case FOPROP_FRAMECOLOUR: std::memcpy(&m->frame.colour, v, 4); break;
  case FOPROP_FRAMESTYLE: m->frame.style = uint8_t(word(v)); break;
  default: m->frame.thickness = int16_t(word(v)); break;
  }
  changed(m);
  return 0;
}

uint16_t getFrame(FORMMULTIREC *m, uint16_t id, void *out) {
  if (!out) return FMERR_NOTREADABLE;
  switch (id) {
  case FOPROP_FRAMECOLOUR: std::memcpy(out, &m->frame.colour, 4); return 0;
  case FOPROP_FRAMESTYLE: return putWord(out, m->frame.style);
  default: return putWord(out, uint16_t(m->frame.thickness));
  }
}

// 1 when the id is one of the look's own: its value stored.
bool setLook(FORMMULTIREC *m, uint16_t id, void *v, uint16_t *result) {
  *result = 0;
  switch (id) {
  case MRP_COLOUR:
    if (v) std::memcpy(&m->colour, v, 4);
    break;
  case MRP_FILLTOP: m->colour = (m->colour & 0x00FFFFFFu) | (uint32_t(word(v) & 0xFF) << 24); break;
  case MRP_PATTERN:
    if (v) std::memcpy(m->fill, v, sizeof m->fill);
    break;
  default: return false;
  }
  if (!v)
    *result = FMERR_BADVALUE;
  else
    changed(m);
  return true;
}

bool getLook(FORMMULTIREC *m, uint16_t id, void *out, uint16_t *result) {
  *result = out ? 0 : uint16_t(FMERR_NOTREADABLE);
  switch (id) {
  case MRP_COLOUR:
    if (out) std::memcpy(out, &m->colour, 4);
    return true;
  case MRP_FILLTOP: *result = putWord(out, uint16_t(m->colour >> 24)); return true;
  case MRP_PATTERN:
    if (out) std::memcpy(out, m->fill, sizeof m->fill);
    return true;
  case MRP_FRAME:
    if (out) std::memcpy(out, &m->frame, sizeof m->frame);
    return true;
  default: return false;
  }
}

// ---- the grid ------------------------------------------------------------------------------

// After a count or a gap changed: the region fits its content again, the copies follow.
uint16_t relayoutTail(FORMMULTIREC *m) {
  if (isPrototype(m)) return 0;
  RS2RECT old{m->gapX, m->gapY, m->obj.head.width - m->gapX, m->obj.head.height - m->gapY};
  MRfitToContent(&m->obj, &old, m->obj.head.firstChild);
  MRsyncCurrentRecord(&m->obj);
  if (m->across != 1 && m->master) m->master->obj.head.layoutFlags &= uint16_t(~kMasterOutputBreaks);
  return 0;
}

uint16_t setCount(FORMMULTIREC *m, uint16_t id, void *v) {
  if (copyInUse(m)) return refuseInUse(m);
  auto n = int16_t(std::clamp<int32_t>(int16_t(word(v)), 1, MR_MAXCOPIES));
  (id == MRP_ACROSS ? m->across : m->down) = n;
  return relayoutTail(m);
}

uint16_t setGap(FORMMULTIREC *m, uint16_t id, void *v) {
  if (copyInUse(m)) return refuseInUse(m);
  int32_t asked = int16_t(word(v));
  int32_t limit = id == MRP_GAPX ? m->obj.head.width / across(m) : m->obj.head.height / down(m);
  int32_t gap = std::min(std::max(asked, 0), limit);
  if (gap != asked) return FMERR_BADVALUE;
  (id == MRP_GAPX ? m->gapX : m->gapY) = int16_t(gap);
  return relayoutTail(m);
}

uint16_t setRowOrder(FORMMULTIREC *m, void *v) {
  if (copyInUse(m)) return refuseInUse(m);
  m->layoutFlags = uint16_t(word(v) ? m->layoutFlags | MRL_ROWORDER : m->layoutFlags & ~MRL_ROWORDER);
  MRsyncCurrentRecord(&m->obj);
  return 0;
}

// The report rows the region takes of the main table after an output flag changed.
void followOutputFlag(FORMMULTIREC *m, uint16_t id) {
  uint16_t mine = id == MRP_OUTPUT53 ? MRO_GROWSW : MRO_GROWSH;
  uint16_t other = id == MRP_OUTPUT53 ? MRO_GROWSH : MRO_GROWSW;
  uint16_t &flags = m->obj.head.layoutFlags;
  uint32_t rows = 0;
  if (flags & mine) {
    flags |= other;
  } else {
    flags &= uint16_t(~other);
    rows = cells(m);
  }
  FORMMGR *d = docOf(m);
  if (bound(m) && d && d->dataModel && FLTOPOFVTUPLE(m->master->link) == d->dataModel)
    tellRowCount(&m->obj, rows);
}

void followColumnFlow(FORMMULTIREC *m) {
  if (!(m->layoutFlags & MRL_COLUMNFLOW)) return;
  m->layoutFlags &= uint16_t(~MRL_ROWORDER);
  m->obj.head.layoutFlags |= MRO_GROWSW | MRO_GROWSH;
  FORMMGR *d = docOf(m);
  if (bound(m) && d && m->master->link == d->dataModel) tellRowCount(&m->obj, 0);
}

// ---- the table binding ----------------------------------------------------------------------

uint16_t bindMaster(FORMMULTIREC *m, FORMMGR *d, void *v) {
  if (!m->master) {
    if (isReport(d)) m->down = 1;
    MRlayoutCopies(&m->obj, 0);
    if (!m->master) return FMERR_NOACCESS;
  }
  auto set = ownSlot<RS2_SETPROP>(m->master, FO_setProperty);
  uint16_t e = set ? set(m->master, MRP_TABLE, 0, v) : uint16_t(FMERR_NOACCESS);
  if (!e) MRsyncCurrentRecord(&m->obj);
  return e;
}

uint16_t setTable(FORMMULTIREC *m, void *v) {
  FORMMGR *d = docOf(m);
  if (!d || (isReport(d) && !inDesign(d))) return FMERR_NOACCESS;
  if (m->master && (Rs2IsObjectBusy(m->master) || copyInUse(m))) return refuseInUse(m);
  if (m->obj.head.stateFlags & SF_HASFOCUS)
    if (uint16_t e = JOVMOVETO(d, m, kMoveToObject)) return e;
  uint16_t kept = d->docFlags2;
  if (d->runModeFlags & kDeferredActions) d->docFlags2 &= uint16_t(~kBulkRebind);
  uint16_t e = bindMaster(m, d, v);
  d->docFlags2 = uint16_t((d->docFlags2 & ~kBulkRebind) | (kept & kBulkRebind));
  return e;
}

// ---- the record-state values -------------------------------------------------------------------

uint16_t setRecordState(FORMMULTIREC *m, uint16_t id, void *v) {
  if (!bound(m)) return FMERR_NOACCESS;
  auto set = ownSlot<RS2_SETPROP>(m->master, FO_setProperty);
  return set ? set(m->master, id, 0, v) : uint16_t(FMERR_NOACCESS);
}

uint16_t getRecordState(FORMMULTIREC *m, uint16_t id, void *out) {
  if (!m->master) return FMERR_NOACCESS;
  FORMOBJ *copy = FRrecordOfCurrentRow(&m->master->obj);
  return FRgetRecordProp(copy ? copy : &m->master->obj, id, out);
}

uint16_t getCell(FORMMULTIREC *m, uint16_t id, void *out) {
  if (!dataRunning(docOf(m))) return FMERR_NOACCESS;
  FORMOBJ *copy = currentCopy(m);
  if (!copy) return FMERR_NOACCESS;
  int16_t column = 0, row = 0;
  MRcellOfIndex(&m->obj, FRrecord(copy)->row, &column, &row);
  return putWord(out, uint16_t(id == MRP_COLUMN ? column : row));
}

uint16_t getMasterName(FORMMULTIREC *m, void *out) {
  if (!m->master) return FMERR_NOACCESS;
  if (!out) return FMERR_NOTREADABLE;
  std::strcpy(static_cast<char *>(out), Rs2GetObjectName(m->master));
  return 0;
}

// ---- the slots ---------------------------------------------------------------------------------

// Step one by id; *done tells whether the answer is final.
uint16_t setFirst(FORMMULTIREC *m, uint16_t id, uint16_t cat, void *v, bool *done) {
  *done = true;
  if (cat == RP_CAT_FRAME && (id == FOPROP_FRAMECOLOUR || id == MRP_FRAMESTYLE || id == MRP_FRAMETHICKNESS))
    return setFrame(m, id, v);
  if (cat) return *done = false, 0;
  switch (id) {
  case MRP_FRAME: return setFrame(m, id, v);
  case MRP_SIZE:
    if (copyInUse(m)) return refuseInUse(m);
    break;
  case MRP_OUTPUT56:
    if (!rowOrder(m)) return FMERR_NOACCESS;
    break;
  case MRP_OUTPUT53:
  case MRP_OUTPUT54:
    if ((m->layoutFlags & MRL_COLUMNFLOW) && bound(m)) return FMERR_NOACCESS;
    break;
  case MRP_COLUMNFLOW:
    if (!bound(m)) return FMERR_NOACCESS;
    break;
  case MRP_READONLY:
  case MRP_CHANGED:
  case MRP_EDITABLE: return setRecordState(m, id, v);
  case MRP_ACROSS:
  case MRP_DOWN: return setCount(m, id, v);
  case MRP_GAPX:
  case MRP_GAPY: return setGap(m, id, v);
  case MRP_ROWORDER: return setRowOrder(m, v);
  case MRP_COLUMN:
  case MRP_ROW:
    if (!dataRunning(docOf(m))) return FMERR_NOACCESS;
    return id == MRP_COLUMN ? MRgotoColumn(&m->obj, word(v)) : MRgotoRow(&m->obj, word(v));
  case MRP_TABLE: return setTable(m, v);
  default:
    if (listed(kAbsent, id)) return FMERR_BADPROPERTY;
    break;
  }
  *done = false;
  return 0;
}

uint16_t Multirecord_setProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMMULTIREC *m = MRregion(self);
  bool done = false;
  uint16_t e = setFirst(m, id, cat, v, &done);
  if (done) return e;
  if (!cat && setLook(m, id, v, &e)) return e;
  uint16_t bit = 0;
  if (uint16_t *flags = cat ? nullptr : bitWord(m, id, &bit)) {
    *flags = uint16_t(word(v) ? *flags | bit : *flags & ~bit);
    changed(m);
  } else if (uint16_t pe = parentSet(self, id, cat, v)) {
    return pe;
  }
  if (cat || isPrototype(m)) return 0;
  if (id == MRP_OUTPUT53 || id == MRP_OUTPUT54) followOutputFlag(m, id);
  if (id == MRP_COLUMNFLOW) followColumnFlow(m);
  return 0;
}

uint16_t Multirecord_getProperty(void *self, uint16_t id, uint16_t cat, void *out) {
  FORMMULTIREC *m = MRregion(self);
  if (cat == RP_CAT_FRAME && (id == FOPROP_FRAMECOLOUR || id == MRP_FRAMESTYLE || id == MRP_FRAMETHICKNESS))
    return getFrame(m, id, out);
  if (cat) return parentGet(self, id, cat, out);
  if (listed(kAbsent, id)) return FMERR_BADPROPERTY;
  if (listed(kRecordState, id)) return getRecordState(m, id, out);
  switch (id) {
  case MRP_COLUMNFLOW:
    if (!bound(m)) return FMERR_NOACCESS;
    break;
  case MRP_ACROSS: return putWord(out, uint16_t(m->across));
  case MRP_DOWN: return putWord(out, uint16_t(m->down));
  case MRP_GAPX: return putWord(out, uint16_t(m->gapX));
  case MRP_GAPY: return putWord(out, uint16_t(m->gapY));
  case MRP_ROWORDER: return putWord(out, rowOrder(m) ? 1 : 0);
  case MRP_COLUMN:
  case MRP_ROW: return getCell(m, id, out);
  case MRP_MASTERNAME: return getMasterName(m, out);
  default: break;
  }
  uint16_t e = 0;
  if (getLook(m, id, out, &e)) return e;
  uint16_t bit = 0;
  if (uint16_t *flags = bitWord(m, id, &bit)) return putWord(out, (*flags & bit) ? 1 : 0);
  return parentGet(self, id, cat, out);
}

// ---- the property table ----------------------------------------------------------------------------

#define AT(field) uint16_t(offsetof(FORMMULTIREC, field))
const PROPDESC kProps[] = {
    {MRP_TABLE, 0, nullptr, 135, 0x03},
    {MRP_COLUMNFLOW, AT(layoutFlags), nullptr, 167, 0x03},
    {MRP_COLOUR, AT(colour), nullptr, 7, 0x0B},
    {MRP_FILLTOP, AT(colour) + 3, nullptr, 3, 0x0B},
    {MRP_PATTERN, AT(fill), nullptr, 7, 0x03},
    {MRP_FRAME, AT(frame), nullptr, 7, 0x03},
    {146, 0, nullptr, 1, 0x09},
    {150, 0, nullptr, 1, 0x09},
    {147, 0, nullptr, 1, 0x09},
    {175, 0, nullptr, 1, 0x09},
    {MRP_CHANGED, 0, nullptr, 3, 0x0B},
    {82, 0, nullptr, 1, 0x01},
    {163, 0, nullptr, 1, 0x09},
    {179, 0, nullptr, 1, 0x09},
    {180, 0, nullptr, 1, 0x09},
    {186, 0, nullptr, 1, 0x09},
    {51, AT(obj.head.layoutFlags), nullptr, 35, 0x03},
    {52, AT(obj.head.layoutFlags), nullptr, 35, 0x03},
    {MRP_OUTPUT53, AT(obj.head.layoutFlags), nullptr, 35, 0x03},
    {MRP_OUTPUT54, AT(obj.head.layoutFlags), nullptr, 35, 0x03},
    {MRP_OUTPUT56, AT(obj.head.layoutFlags), nullptr, 35, 0x03},
    {50, AT(obj.head.objFlags), nullptr, 3, 0x0B},
    {MRP_READONLY, 0, nullptr, 3, 0x0F},
    {58, 0, nullptr, 7, 0x07},
    {208, 0, nullptr, 1, 0x01},
    {MRP_ACROSS, 0, nullptr, 3, 0x0B},
    {MRP_DOWN, 0, nullptr, 3, 0x0B},
    {MRP_GAPX, AT(gapX), nullptr, 3, 0x0B},
    {MRP_GAPY, AT(gapY), nullptr, 3, 0x0B},
    {MRP_ROWORDER, AT(layoutFlags), nullptr, 3, 0x0B},
    {MRP_EDITABLE, 0, nullptr, 3, 0x0F},
    {145, 0, nullptr, 1, 0x09},
    {MRP_COLUMN, 0, nullptr, 3, 0x03},
    {MRP_ROW, 0, nullptr, 3, 0x03},
    {MRP_MASTERNAME, 0, nullptr, 1, 0x01},
    {265, 0, nullptr, 7, 0x07},
};
#undef AT
static_assert(sizeof kProps / sizeof kProps[0] == 36, "the class's property table has 36 entries");

struct PropertySlots {
  PropertySlots() {
    OBJCLASS &c = MultirecordClass;
    c.props = kProps;
    c.propCount = uint16_t(sizeof kProps / sizeof kProps[0]);
    c.slots[FO_setProperty] = P(Multirecord_setProperty);
    c.slots[FO_getProperty] = P(Multirecord_getProperty);
  }
} g_propertySlots;

} // namespace

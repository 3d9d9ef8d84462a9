// The Cell (class 32): the container of one area of a Crosstab. Its
// creation defaults, its stored records, copy, clipped drawing, the size
// change after a property set, its properties and its language events.
//
// Stored records (after FormObj's, each {tag, length with the 4 header
// bytes}, little-endian):
//   39   6 bytes  kind (16), colour (32)             written and read
//   40   5 bytes  a (8), b (16), c (16)              read only (version 3)
//   41   2 bytes  c (16)                             read only (version 3)
//    0            end of the cell's records
// Records 40 and 41 hold values whose meaning is not known; they are kept
// as numbers (legacyA/B/C) and never taken for an object reference.
//
// Bounds: a record shorter than its contents, or a kind outside 0..2,
// refuses the load with 0x8418 (FMERR_READ); a stored version below 3
// gives 0x811A. A refused load leaves the cell as it was created (kind 0,
// no colour, no legacy values) and clears the output bits 0x0053 of the
// head, so that no half-read cell stays in the tree. An error of
// FormObj's load or save is the cell's.
#include "crosstab_internal.h"

#include "cvwform.h"
#include "fmdatamode.h"
#include "fmrecord.h"
#include "fmdesign.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "formfield.h"
#include "formfile.h"
#include "lebytes.h"
#include "tablelink.h"

#include <srv.h>
#include <win/gdi.h>

#include <algorithm>
#include <cstring>

using namespace ct;

namespace {

// Gives the Cell its life cycle, storage, drawing, properties and language events as slot
// functions in CellClass, most of which call FormObj's version and then add the cell's part.
// Creation and loading both start from resetValues, so values missing from the stream keep their
// defaults. Property calls are refused, answered by the cell, passed to its Crosstab or left to
// the parent, and the order of those tests matters. The arrival events move the Crosstab's linked
// table to the cell's row. CTinstallCellClass fills the class and then calls the installers for
// binding and running.
enum : uint16_t {
  kTagKind = 39,
  kTagLegacy = 40,
  kTagLegacyC = 41,
  kKindBytes = 6,
  kLegacyBytes = 5,
  kLegacyCBytes = 2,
  kOldestVersion = 3,
  kLoadFailedOutputBits = 0x0053, // layout flags a refused load takes away
  kCloneNoHeaderText = 0x0001,
};

// Creation defaults of the head.
enum : uint16_t {
  // The first pair is cleared from and set in foFlags. kLayoutOff is cleared from
  // classLayoutFlags, kOutputOff from layoutFlags, and kObjectOn is added to objFlags.
  kBehaviourOff = 0x1013,
  kBehaviourOn = 0x2000,
  kLayoutOff = 0x0003,
  kOutputOff = 0x0010,
  kObjectOn = OF_NODRAGX | OF_NODRAGY,
};

OBJCLASS *cls() { return &CellClass; }

// Used at creation, before a cell's records are read and again after a failed read. The pointers
// are only dropped, not freed.
void resetValues(FORMCELL *c) {
  c->kind = CELL_SUMMARY, c->row = 0, c->column = 0;
  c->legacyA = 0, c->legacyB = 0, c->legacyC = 0;
  c->headerText = nullptr, c->next = nullptr;
  std::memset(c->unused, 0, sizeof c->unused);
  c->colour = FM_TRANSPARENT;
}

void *Cell_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  void *made = callParent<RS2_CREATE>(cls(), FO_create, self, ctx, a, b);
  if (!made) return nullptr;
  FORMCELL *c = CTcell(made);
  resetValues(c);
  c->obj.foFlags = uint16_t((c->obj.foFlags & ~kBehaviourOff) | kBehaviourOn);
  c->obj.head.classLayoutFlags &= uint16_t(~kLayoutOff);
  c->obj.head.layoutFlags &= uint16_t(~kOutputOff);
  c->obj.head.objFlags |= kObjectOn;
  // The cell keeps no order list. The pointer is cleared after the free so that nothing can use or
  // free the old block again.
  SrvFree(c->obj.orderList);
  c->obj.orderList = nullptr;
  return made;
}

// ---- stored records ------------------------------------------------------------------------

uint16_t readRecord(FORMCELL *c, const SRVRECORD &rec, const uint8_t *data) {
  // The reader is limited to the record's data, and values are stored only after the failure
  // check, so a refused record changes nothing in the cell.
  FmByteReader in(data, rec.dataLength);
  switch (rec.tag) {
  case kTagKind: {
    uint16_t kind = in.u16();
    uint32_t colour = in.u32();
    // The kind takes 2 bytes and the colour 4, so a record with 5 data bytes fails. A longer one
    // passes and its surplus is not read.
    if (in.failed() || kind > CELL_COLUMN) return FMERR_READ;
    c->kind = kind, c->colour = colour;
    return 0;
  }
  // Sets all three legacy values, while record 41 sets only legacyC. If both occur, the later one
  // decides legacyC.
  case kTagLegacy: {
    uint8_t a = in.u8();
    uint16_t b = in.u16(), v = in.u16();
    if (in.failed()) return FMERR_READ;
    c->legacyA = a, c->legacyB = b, c->legacyC = v;
    return 0;
  }
  case kTagLegacyC: {
    uint16_t v = in.u16();
    if (in.failed()) return FMERR_READ;
    c->legacyC = v;
    return 0;
  }
  default: return 0; // records of later versions are passed over
  }
}

uint16_t Cell_load(void *self, void *stream, uint16_t mode) {
  // Other modes succeed without reading anything, not even the parent's part.
  if (mode != 1) return 0;
  FORMCELL *c = CTcell(self);
  // Tested before the parent load, so a version that is too old is refused before any of the
  // cell's data is read.
  uint16_t version = FMGETLOADVERSION(stream, CID_CELL);
  if (!version || version < kOldestVersion) return SRVERR_OLDVERSION;
  if (uint16_t e = callParent<RS2_LOAD>(cls(), FO_load, self, stream, mode)) return e;
  // The parent's load may have built an order list, which is dropped here as it is at creation.
  SrvFree(c->obj.orderList);
  c->obj.orderList = nullptr;
  resetValues(c);
  auto *st = static_cast<SRVSTREAM *>(stream);
  uint16_t e = SrvStreamReadRecords(
      st, 0, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t { return readRecord(c, rec, data); });
  // An early record may already have been stored when a later one fails, so everything is reset
  // rather than just the failing value.
  if (e) {
    resetValues(c);
    c->obj.head.layoutFlags &= uint16_t(~kLoadFailedOutputBits);
  }
  return e;
}

uint16_t Cell_save(void *self, void *stream, uint16_t mode) {
  FORMCELL *c = CTcell(self);
  // The parent's records must come first, because Cell_load reads them first. Unlike loading, this
  // parent call runs in every mode.
  if (uint16_t e = callParent<RS2_SAVE>(cls(), FO_save, self, stream, mode)) return e;
  if (mode != 1) return 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  FmByteWriter w;
  // Two bytes of kind and four of colour make up the 6 bytes readRecord expects, in the same
  // order.
  w.u16(c->kind);
  w.u32(c->colour);
  if (uint16_t e = SrvStreamWriteRecord(st, kTagKind, w.take())) return e;
  return FOBTAGENDOFRECORD(st);
}

void *Cell_clone(void *self, uint16_t flags, void *target) {
  FORMCELL *src = CTcell(self);
  void *made = callParent<RS2_CLONE>(cls(), FO_clone, self, flags, target);
  if (!made) return nullptr;
  FORMCELL *c = CTcell(made);
  c->kind = src->kind, c->row = src->row, c->column = src->column, c->colour = src->colour;
  c->legacyA = src->legacyA, c->legacyB = src->legacyB, c->legacyC = src->legacyC;
  std::memcpy(c->unused, src->unused, sizeof c->unused);
  // Copying the source's pointer would tie the clone to an object in another tree. For a column
  // cell it is replaced by the matching object near the clone, unless the flag forbids it.
  c->headerText = nullptr;
  if (src->kind == CELL_COLUMN && src->headerText && !(flags & kCloneNoHeaderText))
    c->headerText = FMobj(FOcorrespondingObject(src, c, src->headerText));
  // The clone is not part of the source's chain, so it starts without a successor.
  c->next = nullptr;
  return made;
}

// ---- drawing and size ------------------------------------------------------------------

uint16_t Cell_draw(void *self, const RS2RECT *rect) {
  FORMMGR *d = FOdocumentOf(self);
  auto parent = Rs2ParentSlot<FO_DRAW>(cls(), FO_draw);
  if (!parent) return 0;
  // With no document, device context or rectangle there is nothing to clip against, so the parent
  // draws unclipped.
  if (!d || !d->dc || !rect) return parent(self, rect);
  // The rectangle is converted as two corner points, because IntersectClipRect expects device
  // coordinates.
  int32_t in[4] = {rect->left, rect->top, rect->right, rect->bottom}, dev[4];
  Rs2FormToDevice(d, dev, in, 2);
  HDC dc = reinterpret_cast<HDC>(d->dc);
  int saved = SaveDC(dc);
  uint16_t r = 0;
  // An empty intersection means no part of the cell is visible, so the parent's drawing is skipped
  // and the result is 0.
  if (IntersectClipRect(dc, dev[0], dev[1], dev[2], dev[3]) != NULLREGION) r = parent(self, rect);
  // Runs on both paths, so the narrowed clip does not carry over to whatever is drawn next.
  RestoreDC(dc, saved);
  return r;
}

void Cell_sizeChanged(void *self, void *arg) {
  callParent<FO_SIZECHANGED>(cls(), FO_sizeChanged, self, arg);
  FORMCELL *c = CTcell(self);
  FORMMGR *d = FOdocumentOf(self);
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  // True only when DS_NOLAYOUTMARK is set and DS_NOAUTOEMBED is clear; both set, or neither, gives
  // false.
  bool byProperty = d && (d->designState & (DS_NOLAYOUTMARK | DS_NOAUTOEMBED)) == DS_NOLAYOUTMARK;
  // Resizes made by code carry kGenerated and end here, as do cells outside a Crosstab.
  if (!byProperty || (c->obj.selFlags & kGenerated) || !t) return;
  t->ctFlags &= uint16_t(~CTF_LAYOUTEDIT);
  if (auto select = slotOf<FO_SELECT>(t, FO_select)) select(t, 3);
}

// ---- properties ------------------------------------------------------------------------------

bool refusedId(uint16_t id) {
  // Callers ask this only for part 0; the same id under another part can still be handled
  // elsewhere.
  switch (id) {
  case 8:
  case 9:
  case 50:
  case 51:
  case 52:
  case 55:
  case 56:
  case 97:
  case 141:
  case 144:
  case 159:
  case 162:
  case 181:
  case 187: return true;
  default: return false;
  }
}

// Serves reading and writing, with the slot choosing the direction. Only a write saves an undo
// copy, and it does so before the Crosstab changes. A cell without a Crosstab gets FMERR_NOACCESS.
uint16_t toCrosstab(FORMCELL *c, int slot, uint16_t id, uint16_t part, void *v) {
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  if (!t) return FMERR_NOACCESS;
  if (slot == FO_setProperty) undoCopy(t);
  auto f = slotOf<RS2_SETPROP>(t, slot);
  return f ? f(t, id, part, v) : uint16_t(FMERR_BADPROPERTY);
}

uint16_t Cell_setProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMCELL *c = CTcell(self);
  // Only the low five bits name the category, so higher bits in the part do not get past this
  // refusal.
  if ((part & 0x1F) == CT_CATEGORY_REFUSED) return FMERR_BADPROPERTY;
  if (part == 0 && refusedId(id)) return FMERR_BADPROPERTY;
  if (part == 0 && id == CTP_COLOUR) {
    if (FORMCROSSTAB *t = CTcrosstabOfCell(c)) invalidate(t);
    if (!v) return FMERR_BADVALUE;
    c->colour = *static_cast<const uint32_t *>(v);
    return 0;
  }
  // A running report keeps its table and binding. This test has to precede both the forwarding to
  // the Crosstab and CTbindCell.
  bool binding = part == 0 && (id == CTP_TABLE || id == CTP_BINDING);
  if (binding && isRunningReport(FOdocumentOf(c))) return FMERR_NOACCESS;
  if ((part == 0 && (id == CTP_TABLE || id == CTP_OPTION57 || id == CTP_OPTION58)) ||
      (part == CT_CATEGORY_LAYOUT && (id == CTP_COLOUR || id == 98)))
    return toCrosstab(c, FO_setProperty, id, part, v);
  if (part == 0 && id == CTP_BINDING) return CTbindCell(c, static_cast<const FIELDREF *const *>(v));
  return callParent<RS2_SETPROP>(cls(), FO_setProperty, self, id, part, v);
}

uint16_t Cell_getProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMCELL *c = CTcell(self);
  // Forwarding comes before the refused ids here, whereas Cell_setProperty tests the refused ids
  // first. Id 98 is forwarded under part 0 for reading but under the layout category for writing.
  if ((part == CT_CATEGORY_LAYOUT && id == CTP_COLOUR) ||
      (part == 0 && (id == CTP_OPTION57 || id == CTP_OPTION58 || id == 98 || id == CTP_TABLE)))
    return toCrosstab(c, FO_getProperty, id, part, v);
  if (part == 0 && refusedId(id)) return FMERR_BADPROPERTY;
  if (part == 0 && id == CTP_COLOUR) {
    if (!v) return FMERR_NOTREADABLE;
    *static_cast<uint32_t *>(v) = c->colour;
    return 0;
  }
  if (part == 0 && id == CTP_BINDING) {
    if (!v) return FMERR_NOTREADABLE;
    // Only a column cell reports a binding; other kinds succeed with a null pointer. The result
    // points into the Field itself, so it is valid only while that Field exists.
    FORMOBJ *f = c->kind == CELL_COLUMN ? CTfirstField(c, false) : nullptr;
    *static_cast<const FIELDREF **>(v) = f ? &FFfield(f)->binding : nullptr;
    return 0;
  }
  return callParent<RS2_GETPROP>(cls(), FO_getProperty, self, id, part, v);
}

// Fills the clipboard, outline and attach slots, so the inherited handlers do not run for a cell.
uint16_t Cell_noop() { return 0; }

const PROPDESC kProps[] = {
    {CTP_BINDING, 0, nullptr, 0x84, 0x03},
    {CTP_COLOUR, offsetof(FORMCELL, colour), nullptr, RS2PT_LONG, 0x03},
    {CTP_GRID, 0, nullptr, RS2PT_PAIR, 0x03},
    {53, 0, nullptr, 0x23, 0x03},
    {181, 0, nullptr, 0x23, 0x03},
    {CTP_OPTION57, offsetof(FORMOBJ, head.classLayoutFlags), nullptr, RS2PT_WORD, 0x07},
    {CTP_OPTION58, offsetof(FORMOBJ, head.classLayoutFlags), nullptr, RS2PT_WORD, 0x07},
};
// Adding or removing an entry above means changing this number too; propCount follows the array by
// itself.
static_assert(sizeof kProps / sizeof kProps[0] == 7, "the Cell has 7 properties");

} // namespace

// ---- language events -----------------------------------------------------------------------

namespace {

enum : uint16_t { kCellMoveFlags = 0x0307 };

// The caller must have checked that the Crosstab and its link exist. If no move function is
// available the answer is 0, which FMevent_Cell takes as success.
uint16_t moveToRow(FORMCELL *c, FORMCROSSTAB *t) {
  FORMMGR *d = FOdocumentOf(c);
  auto move = d && d->head.cls ? Rs2Slot<FM_MOVERECORD>(d->head.cls, SLOT_Form_moveRecord) : nullptr;
  return move ? move(d, c, t->link, c->row, 0, kCellMoveFlags) : 0;
}

} // namespace

extern "C" uint32_t FMevent_Cell(void *object, EVENTPACKET *packet) {
  FORMCELL *c = CTcell(object);
  FORMCROSSTAB *t = CTcrosstabOfCell(c);
  if (!packet) return 0;
  if (packet->eventId == JOVEV_CANARRIVE) {
    // A refusal already in the packet stands, and the table is not moved.
    if (packet->result) return packet->result;
    if (c->kind != CELL_SUMMARY || !t || !t->link) return packet->result = FMERR_NOTHANDLED;
    // The link's state is read only after the move has succeeded, since it must describe the
    // cell's row and not the previous record.
    if (moveToRow(c, t) || !(t->link->state & RS_VALID)) packet->result = FMERR_NOTHANDLED;
    return packet->result;
  }
  if (packet->eventId == JOVEV_ARRIVE && t && t->link) {
    // The result is ignored here: arrival has already happened, so only the redraw remains.
    moveToRow(c, t);
    FDMdeferRedraw(t, FDMDEFER_HORZ, 0);
  }
  return 0;
}

void CTinstallCellClass() {
  OBJCLASS &k = CellClass;
  // The size is raised if needed but never lowered, so an instance always has room for a whole
  // FORMCELL.
  k.instanceSize = std::max<uint16_t>(k.instanceSize, sizeof(FORMCELL));
  k.slots[FO_create] = P(Cell_create);
  k.slots[FO_load] = P(Cell_load);
  k.slots[FO_save] = P(Cell_save);
  k.slots[FO_clone] = P(Cell_clone);
  k.slots[FO_draw] = P(Cell_draw);
  k.slots[FO_sizeChanged] = P(Cell_sizeChanged);
  k.slots[FO_setProperty] = P(Cell_setProperty);
  k.slots[FO_getProperty] = P(Cell_getProperty);
  k.slots[FO_clipboard] = P(Cell_noop);
  k.slots[FO_showOutline] = P(Cell_noop);
  k.slots[FO_attachToDocument] = P(Cell_noop);
  k.props = kProps;
  k.propCount = sizeof kProps / sizeof kProps[0];
  // These run last, so a slot they also set would replace the one assigned above.
  CTinstallCellBinding();
  CTinstallCellRun();
}

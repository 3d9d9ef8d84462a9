// The TableFrame's properties: its own (grid, columns, rows, header,
// current column and row, table) and the record-state properties it
// answers through the record copy of its current row. Values travel as
// the slot's value pointer: words as uint16_t, 32-bit values as int32_t,
// sizes as two int32_t, texts as char arrays.
//
// Results: 0, 0x8441 property not valid for the frame, 0x8442 invalid
// value, 0x8443 no access, 0x843C the frame's rows are in use.
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmrecord.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <cvwform.h>

#include <algorithm>
#include <cstring>

using namespace tf;

namespace {

enum : uint16_t {
  kLinkReadOnly = 0x0010, // linkFlags: the link is read-only
  kLinkChanged = 0x0800,  // state: the record was changed
  kMoveToFrame = 2,
};

bool designMode(FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
bool dataMode(FORMMGR *d) { return d && !(d->docFlags & DF_DESIGNMODE); }
uint16_t word(const void *v) { return v ? *static_cast<const uint16_t *>(v) : 0; }

bool recordBusy(FORMTABLE *t) {
  FORMMGR *d = docOf(&t->obj);
  for (FORMRECORD *r : recordChain(t))
    if (Rs2IsObjectBusy(r) || (d && d->activeObject && FDMisContainerOf(r, d->activeObject))) return true;
  return false;
}

bool focusInside(FORMOBJ *frame) {
  FORMMGR *d = docOf(frame);
  return d && d->activeObject && d->activeObject != frame && FDMisContainerOf(frame, d->activeObject);
}

uint16_t firstSelected(FORMTABLE *t) {
  uint16_t c = TFcurrentColumn(&t->obj);
  return c < t->columnCount ? c + 1 : 0;
}

uint16_t setColumnCount(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  if (n < 1 || n > TF_MAXCOLUMNS) return FMERR_BADVALUE;
  uint16_t e = 0;
  while (!e && t->columnCount < n) e = TFinsertOrDeleteColumn(frame, t->columnCount, TF_APPENDWIDTH);
  while (!e && t->columnCount > n) e = TFinsertOrDeleteColumn(frame, t->columnCount, 0);
  TFsyncCurrentRow(frame);
  return e;
}

uint16_t setVisibleRows(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  if (n < 1 || n > TF_MAXROWS) return FMERR_BADVALUE;
  if (!t->record) return FMERR_NOACCESS;
  int64_t h = int64_t(n - 1) * TFrowHeight(frame, nullptr) + t->record->obj.head.top +
              t->record->obj.head.extentH + TF_GAPY;
  int32_t size[2] = {frame->head.width, int32_t(std::min<int64_t>(h, INT32_MAX))};
  auto set = slotOf<RS2_SETPROP>(frame, FO_setProperty);
  return set ? set(frame, TFP_SIZE, 0, size) : uint16_t(FMERR_NOACCESS);
}

uint16_t deleteColumn(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  if (n == 0 || n > t->columnCount) return FMERR_BADVALUE;
  if (t->columnCount <= 1) return FMERR_NOACCESS;
  return TFinsertOrDeleteColumn(frame, n, 0);
}

uint16_t insertColumn(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  if (n == 0 || n > t->columnCount + 1) return FMERR_BADVALUE;
  uint16_t e = TFinsertOrDeleteColumn(frame, uint16_t(n - 1), TF_INSERTWIDTH);
  if (!e) TFsyncCurrentRow(frame);
  return e;
}

uint16_t moveColumn(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  if (detachedHeader(t)) return FMERR_NOACCESS;
  if (n == 0 || n > t->columnCount) return FMERR_BADVALUE;
  uint16_t from = 0;
  if (designMode(d))
    from = firstSelected(t);
  else if (focusInside(frame))
    from = uint16_t(TFcolumnOfObject(frame, d->activeObject));
  if (!from) return FMERR_NOACCESS;
  return TFmoveColumn(frame, from, n);
}

uint16_t setCurrentColumn(FORMOBJ *frame, uint16_t n) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  if (n > t->columnCount) return FMERR_BADVALUE;
  if (designMode(d)) {
    if (!t->columnCount) return 0;
    TFselectColumn(frame, n, 1);
    return t->selection ? 0 : uint16_t(FMERR_NOMEM);
  }
  if (dataMode(d)) return n ? TFgotoColumn(frame, n) : uint16_t(FMERR_BADVALUE);
  return FMERR_NOACCESS;
}

uint16_t setTable(FORMOBJ *frame, const char *name) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  if (!d || FOisReportOutput(d)) return FMERR_NOACCESS;
  if (recordBusy(t)) return FMERR_OBJECTINUSE;
  if (focusInside(frame))
    if (uint16_t e = JOVMOVETO(d, frame, kMoveToFrame)) return e;
  uint16_t e = 0;
  if (!name || !name[0]) {
    e = TFunbindTable(frame);
  } else {
    TABLELINK *link = nullptr;
    e = FMensureTableLink(d, name, &link);
    if (!e && link) {
      VTFIELD list{link, 0, nullptr};
      int32_t n = FRcountTupleFields(link);
      list.refs = n > 0 ? static_cast<FIELDREF *>(SrvAlloc(size_t(n) * sizeof(FIELDREF))) : nullptr;
      if (n > 0 && !list.refs) return FMERR_NOMEM;
      if (n > 0) FRfillTupleFields(link, list.refs);
      list.count = uint16_t(std::max<int32_t>(n, 0));
      TFresetRows(frame);
      e = TFbindTable(frame, link, &list, 1);
      SrvFree(list.refs);
    }
  }
  repaint(frame);
  if (FORMOBJ *h = detachedHeader(t)) repaint(h);
  TFsyncCurrentRow(frame);
  FMDIRTYDESIGN(d);
  return e;
}

uint16_t setHeaderAttached(FORMOBJ *frame, uint16_t on) {
  FORMTABLE *t = TFtable(frame);
  if (on ? attachedHeader(t) != nullptr : !attachedHeader(t)) return FMERR_NOACCESS;
  uint16_t e = on ? TFattachHeader(frame) : TFdetachHeader(frame);
  FMDIRTYDESIGN(docOf(frame));
  return e;
}

uint16_t setOwn(FORMOBJ *frame, uint16_t id, uint16_t cat, void *v, bool *handled) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  *handled = true;
  TABLELINK *link = t->record ? t->record->link : nullptr;
  switch (id) {
  case 55:
  case 127:
  case 141:
  case 144:
  case 181:
  case 187: return FMERR_BADPROPERTY;
  case TFP_SIZE:
    if (recordBusy(t)) return FMERR_OBJECTINUSE;
    *handled = false;
    return 0;
  case TFP_READONLY:
    if (!link) return FMERR_NOACCESS;
    link->linkFlags = uint16_t(word(v) ? link->linkFlags | kLinkReadOnly : link->linkFlags & ~kLinkReadOnly);
    return 0;
  case TFP_CHANGED:
    if (!link) return FMERR_NOACCESS;
    link->state = uint16_t(word(v) ? link->state | kLinkChanged : link->state & ~kLinkChanged);
    return 0;
  case TFP_COLUMNCOUNT: return setColumnCount(frame, word(v));
  case TFP_VISIBLEROWS: return setVisibleRows(frame, word(v));
  case TFP_EDITABLE:
    if (!link) return FMERR_NOACCESS;
    FMsetLinkEditable(t->record, link, word(v));
    return 0;
  case TFP_DELETECOLUMN: return deleteColumn(frame, word(v));
  case TFP_INSERTCOLUMN: return insertColumn(frame, word(v));
  case TFP_COLUMNWIDTH: return TFsetColumnWidth(frame, v ? *static_cast<const int32_t *>(v) : 0);
  case TFP_MOVECOLUMN: return moveColumn(frame, word(v));
  case TFP_CURRENTCOLUMN: return setCurrentColumn(frame, word(v));
  case TFP_CURRENTROW: return dataMode(d) ? TFgotoRow(frame, word(v)) : uint16_t(FMERR_NOACCESS);
  case TFP_TABLE: return setTable(frame, static_cast<const char *>(v));
  case TFP_HEADERATTACHED: return setHeaderAttached(frame, word(v));
  case TFP_REPEATHEADER:
  case TFP_NOEMPTYHEADER:
    if (cat) break;
    if (!attachedHeader(t)) return FMERR_NOACCESS;
    if (id == TFP_REPEATHEADER) {
      undoCopy(t->header);
      HDheader(t->header)->hdrFlags = uint16_t(word(v) ? HDheader(t->header)->hdrFlags | HDF_REPEAT
                                                       : HDheader(t->header)->hdrFlags & ~HDF_REPEAT);
    } else {
      t->frameFlags =
          uint16_t(word(v) ? t->frameFlags | TFF_NOEMPTYHEADER : t->frameFlags & ~TFF_NOEMPTYHEADER);
    }
    FMDIRTYDESIGN(d);
    return 0;
  case TFP_FITCOLUMNS:
    FMDIRTYDESIGN(d);
    if (!word(v)) {
      frame->foFlags &= ~TFB_FITCOLUMNS;
      return 0;
    }
    frame->foFlags |= TFB_FITCOLUMNS;
    if (!(frame->head.stateFlags & SF_OUTPUTCOPY)) TFfitToColumns(frame, 0);
    return (frame->foFlags & TFB_FITCOLUMNS) ? 0 : uint16_t(FMERR_BADVALUE);
  default: break;
  }
  *handled = false;
  return 0;
}

uint16_t TableFrame_setProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  bool handled = false;
  uint16_t e = setOwn(frame, id, cat, v, &handled);
  if (handled) return e;
  FORMOBJ *dh = detachedHeader(t);
  bool sameFill = dh && HDheader(dh)->fill == t->fill;
  if (uint16_t pe = callParent<RS2_SETPROP>(FO_setProperty, self, id, cat, v)) return pe;
  switch (id) {
  case TFP_FILLCOLOUR:
  case TFP_FILLALPHA:
    if (sameFill) {
      undoCopy(dh);
      HDheader(dh)->fill = t->fill;
    }
    if (dh) repaint(dh);
    break;
  case TFP_REPAINT98:
    if (dh) repaint(dh);
    break;
  case TFP_LAYOUT57:
    if (frame->head.classLayoutFlags & 0x0004) frame->foFlags &= ~TFB_FITCOLUMNS;
    break;
  case TFP_LAYOUT58:
    if ((frame->foFlags & TFB_FITCOLUMNS) && !(frame->head.stateFlags & SF_OUTPUTCOPY))
      TFfitToColumns(frame, 0);
    break;
  default: break;
  }
  return 0;
}

uint16_t putWord(void *v, uint16_t w) {
  if (v) *static_cast<uint16_t *>(v) = w;
  return 0;
}

uint16_t TableFrame_getProperty(void *self, uint16_t id, uint16_t cat, void *v) {
  FORMOBJ *frame = FMobj(self);
  FORMTABLE *t = TFtable(self);
  FORMMGR *d = docOf(self);
  FORMOBJ *h = t->header && !(t->header->head.stateFlags & SF_OUTPUTCOPY) ? t->header : nullptr;
  switch (id) {
  case 55:
  case 127:
  case 141:
  case 144:
  case 181:
  case 187:
  case TFP_DELETECOLUMN:
  case TFP_INSERTCOLUMN: return FMERR_BADPROPERTY;
  case TFP_REPEATHEADER:
    if (!h || !attachedHeader(t)) return putWord(v, 0), uint16_t(FMERR_NOACCESS);
    return putWord(v, (HDheader(h)->hdrFlags & HDF_REPEAT) ? 1 : 0);
  case TFP_NOEMPTYHEADER:
    if (!h || !attachedHeader(t)) return putWord(v, 0), uint16_t(FMERR_NOACCESS);
    return putWord(v, (t->frameFlags & TFF_NOEMPTYHEADER) ? 1 : 0);
  case TFP_HEADERATTACHED: return h ? putWord(v, attachedHeader(t) ? 1 : 0) : uint16_t(FMERR_NOACCESS);
  case 82:
  case TFP_READONLY:
  case TFP_TABLE:
  case 145:
  case 146:
  case 147:
  case 150:
  case TFP_CHANGED:
  case 163:
  case 175:
  case 179:
  case 180:
  case 186:
  case 208:
  case TFP_EDITABLE: {
    if (!t->record) return FMERR_NOACCESS;
    FORMOBJ *row = dataMode(d) ? FRrecordOfCurrentRow(&t->record->obj) : nullptr;
    return FRgetRecordProp(row ? row : &t->record->obj, id, v);
  }
  case TFP_COLUMNCOUNT: return putWord(v, t->columnCount);
  case TFP_VISIBLEROWS: return putWord(v, t->record ? TFrowCount(frame, 0) : 0);
  case TFP_COLUMNWIDTH: {
    uint16_t n = designMode(d)        ? firstSelected(t)
                 : focusInside(frame) ? uint16_t(TFcolumnOfObject(frame, d->activeObject))
                                      : 0;
    if (!n || n > t->columnCount) return FMERR_NOACCESS;
    if (v) *static_cast<int32_t *>(v) = t->bounds[n - 1] - (n > 1 ? t->bounds[n - 2] : 0);
    return 0;
  }
  case TFP_MOVECOLUMN:
  case TFP_CURRENTCOLUMN: {
    uint16_t n = 0;
    if (designMode(d)) return putWord(v, firstSelected(t));
    if (id == TFP_CURRENTCOLUMN && !cat && dataMode(d) && focusInside(frame))
      n = uint16_t(TFcolumnOfObject(frame, d->activeObject));
    putWord(v, n);
    return n ? 0 : uint16_t(FMERR_NOACCESS);
  }
  case TFP_CURRENTROW: {
    if (!dataMode(d) || !t->record) return FMERR_NOACCESS;
    FORMOBJ *row = FRrecordOfCurrentRow(&t->record->obj);
    std::vector<FORMRECORD *> chain = recordChain(t);
    for (size_t i = 0; i < chain.size(); ++i)
      if (&chain[i]->obj == row) return putWord(v, uint16_t(i + 1));
    return FMERR_NOACCESS;
  }
  case TFP_HEADERNAME:
  case TFP_RECORDNAME: {
    void *o = id == TFP_HEADERNAME ? static_cast<void *>(h) : static_cast<void *>(t->record);
    if (!o) return FMERR_NOACCESS;
    if (v) std::strcpy(static_cast<char *>(v), Rs2GetObjectName(o));
    return 0;
  }
  default: return callParent<RS2_GETPROP>(FO_getProperty, self, id, cat, v);
  }
}

struct PropSlots {
  PropSlots() {
    TableFrameClass.slots[FO_setProperty] = reinterpret_cast<RS2PROC>(TableFrame_setProperty);
    TableFrameClass.slots[FO_getProperty] = reinterpret_cast<RS2PROC>(TableFrame_getProperty);
  }
} g_propSlots;

} // namespace

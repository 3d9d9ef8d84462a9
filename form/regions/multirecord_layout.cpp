// The Multirecord's geometry: its master Record made and sized, the record
// copies made, placed, moved and destroyed across x down with the gaps in
// fill order, the region's rectangle kept around them while the designer
// moves or resizes things, and the slots of placement, inner rectangle,
// drags, size changes and run mode.
//
// Costs: rebuilding the copies clones the master once per further cell
// (at most 30 x 30 - 1); every other operation walks the chain once.
//
// Document words read here: designState carries the edit states (0x0002 a
// new object was placed, 0x0010 layout held, 0x0020 child bookkeeping
// held, 0x4000 held for another reason); docFlags2 the bulk-change bits
// (0x0080 objects destroyed meanwhile skip their leave-the-document work,
// 0x0020 copies are rebuilt).
//
// Errors: FMERR_NOMEM (0x8101) when the master or a copy cannot be made;
// copies made before the failure stay in the chain and the link's rows
// word counts them.
#include "fmmultirecord.h"

#include "fmclipboard.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmregion.h"
#include "fmservices.h"
#include "multirecord_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>

using namespace mr;

namespace {

enum : uint16_t {
  kCloneFromProto = 7,
  kCloneCopy = 0x16,
  kRunCopy = 0x0002,          // stateFlags of a copy made for the run
  kCopyLoses = 0x1013,        // foFlags a copy loses (selectable and related bits)
  kCopyLosesSel = 0x0100,     // selFlags a copy loses (placing mark)
  kBulkNoLeave = 0x0080,      // docFlags2: objects destroyed meanwhile skip their leave work
  kBulkCopies = 0x0020,       // docFlags2: copies are being rebuilt
  kMasterOff = 0x1000,        // foFlags the master loses
  kMasterOn = 0x2000,         // foFlags the master gains
  kEditPlaced = 0x0002,       // designState: a new object was placed
  kEditLayoutHeld = 0x0010,   // designState: containers neither refit nor reposition
  kEditChildrenHeld = 0x0020, // designState: child-rectangle bookkeeping held
  kEditHeld = 0x4000,         // designState: size changes are not followed
  kReportNoFit = 0x0008,      // reportFlags: size changes are not followed
  kOptionReposition = 0x0008, // options: copies follow the master even while layout is held
  kDocDataMode = OF_DATAMODE, // the document's own objFlags: it entered data mode
  kPlaceWidth = 0x000C,       // placement answer: the width was corrected
  kPlaceHeight = 0x0014,      // placement answer: the height was corrected
};

FORMRECORD *master(FORMOBJ *region) {
  FORMRECORD *r = MRregion(region)->master;
  return r && Rs2IsLiveObject(r) ? r : nullptr;
}

void getRect(const void *o, RS2RECT *r) { Rs2GetObjectRect(o, r); }
int32_t width(const RS2RECT &r) { return r.right - r.left; }
int32_t height(const RS2RECT &r) { return r.bottom - r.top; }

// The inner rectangle of the region in its own coordinates.
RS2RECT innerRect(FORMOBJ *region) {
  RS2RECT r{0, 0, region->head.width, region->head.height};
  if (auto inner = ownSlot<FO_GETINNERRECT>(region, FO_getInnerRect)) inner(region, &r);
  return r;
}

// A Record cloned from the document's prototype Record (its document set for the clone), or a new one.
FORMRECORD *newRecord(FORMMGR *d, FORMOBJ *region) {
  void *made = nullptr;
  if (FORMOBJ *proto = MRprototypeRecord(d)) {
    RS2OBJECT *keptDoc = proto->head.document;
    proto->head.document = &d->head;
    if (auto clone = ownSlot<RS2_CLONE>(proto, FO_clone)) made = clone(proto, kCloneFromProto, region);
    proto->head.document = keptDoc;
    proto->cloneLink = nullptr;
  } else {
    made = FMCREATEOBJECTOFCLASS(d, &RecordClass);
  }
  return made && FRisRecord(made) ? FRrecord(made) : nullptr;
}

void nameLikeMaster(FORMRECORD *copy, FORMRECORD *m) {
  Rs2SetObjectName(copy, Rs2GetObjectName(m));
  for (RS2OBJECT *a = m->obj.head.firstChild, *b = copy->obj.head.firstChild; a && b;
       a = a->next, b = b->next)
    if (*Rs2GetObjectName(a)) Rs2SetObjectName(b, Rs2GetObjectName(a));
}

// A copy made while the focus lies in the master carries no mark of it: the
// clone's objects neither received an arrival nor hold the keyboard focus.
int clearFocusMarks(void *o, void *) {
  constexpr uint16_t kFocusMarks = JOVSF_ARRIVED | JOVSF_KEYFOCUS | JOVSF_DEPARTING | JOVSF_RETARGETED |
                                   JOVSF_SETTINGFOCUS | JOVSF_REMOVINGFOCUS;
  Rs2Head(o)->stateFlags &= uint16_t(~kFocusMarks);
  return 0;
}

// The rows word of the master's link that counts the copies, else the local one.
uint16_t *windowCounter(FORMRECORD *m, uint16_t *local) {
  TABLELINK *top = m->link ? FOlinkTop(m->link) : nullptr;
  return top ? &top->rowCount : local;
}

// ---- slots ------------------------------------------------------------------------------------

uint16_t Multirecord_setRunMode(void *self, uint16_t mode) {
  uint16_t e = callParent<RS2_SETRUNMODE>(FO_setRunMode, self, mode);
  if (!mode) return e;
  uint16_t r = 0;
  if (inDesign(docOf(self))) {
    r = MRlayoutCopies(FMobj(self), 0);
    MRdeleteCopies(FMobj(self));
  } else {
    r = MRlayoutCopies(FMobj(self), 1);
  }
  return e ? e : r;
}

void Multirecord_sizeChanged(void *self, void *old) {
  callParent<FO_SIZECHANGED>(FO_sizeChanged, self, old);
  FORMMULTIREC *m = MRregion(self);
  FORMMGR *d = docOf(self);
  if (!d || (d->reportFlags & kReportNoFit)) return;
  if ((d->designState & (kEditPlaced | kEditLayoutHeld)) != kEditPlaced || (d->designState & kEditHeld))
    return;
  FOfitToChildren(self);
  if (isReport(d)) m->down = 1;
  MRlayoutCopies(&m->obj, 0);
}

void Multirecord_setChildRect(void *self, void *child, const RS2RECT *rect) {
  FORMMULTIREC *m = MRregion(self);
  FORMMGR *d = docOf(self);
  bool bookkeeping = !d || !(d->designState & kEditChildrenHeld);
  if (bookkeeping && child) {
    getRect(child, &m->childRect);
    MRcontentExtent(&m->obj, &m->childRect);
  }
  callParent<RS2_SETCHILDRECT>(FO_setChildRect, self, child, rect);
  if (!d || (d->head.objFlags & kDocDataMode) || !child) return;
  if (FRisRecord(child) && (FRrecord(child)->recFlags & RECF_COPY)) return;
  bool held = d->designState & kEditLayoutHeld;
  if (FRisRecord(child) && ((d->options & kOptionReposition) || !held)) MRrepositionCopies(&m->obj);
  if (!held && bookkeeping) MRfitToContent(&m->obj, &m->childRect, child);
}

// Keeps a size at least MR_MINCELL by moving the side that moves; answers the bits.
uint16_t keepMinimum(int32_t &lo, int32_t &hi, int32_t &move, uint16_t bits) {
  int32_t shortfall = MR_MINCELL - (hi - lo);
  if (shortfall <= 0) return 0;
  if (move > 0) {
    move -= shortfall;
    lo = hi - MR_MINCELL;
  } else {
    move += shortfall;
    hi = lo + MR_MINCELL;
  }
  return bits;
}

// Keeps a rectangle from starting before the inner edge; answers the bits.
uint16_t keepInside(int32_t &lo, int32_t &hi, int32_t &move, int32_t edge, bool pureMove, uint16_t bits) {
  int32_t overlap = edge - lo;
  if (overlap <= 0) return 0;
  lo += overlap;
  move += overlap;
  if (pureMove) hi += overlap;
  return bits;
}

// Takes the container's change of the move off the master's rectangle.
void followContainer(int32_t &lo, int32_t &hi, int32_t diff, bool pureMove, bool loMoved) {
  if (!diff) return;
  if (pureMove) {
    lo += diff;
    hi += diff;
  } else if (!loMoved) {
    hi += diff;
  } else {
    lo += diff;
  }
}

uint16_t placeMaster(FORMMULTIREC *m, RS2POINT *move, RS2RECT *rect, void *container) {
  const RS2OBJECT &h = m->master->obj.head;
  bool same = width(*rect) == h.width && height(*rect) == h.height;
  RS2POINT local{0, 0};
  RS2POINT &mv = move ? *move : local;
  bool leftMoved = rect->left != h.left, topMoved = rect->top != h.top;
  uint16_t bits = keepMinimum(rect->left, rect->right, mv.x, kPlaceWidth);
  bits |= keepMinimum(rect->top, rect->bottom, mv.y, kPlaceHeight);
  RS2RECT in = innerRect(&m->obj);
  bits |= keepInside(rect->left, rect->right, mv.x, in.left, same, kPlaceWidth);
  bits |= keepInside(rect->top, rect->bottom, mv.y, in.top, same, kPlaceHeight);
  int32_t w = width(*rect), ht = height(*rect);
  const RS2OBJECT &g = m->obj.head;
  RS2RECT need{g.left, g.top, g.left + rect->left + across(m) * w + (across(m) - 1) * m->gapX,
               g.top + rect->top + down(m) * ht + (down(m) - 1) * m->gapY};
  // A resize of the master resizes every cell: the region's move is across (down) times it.
  int32_t ax = same ? 1 : across(m), ay = same ? 1 : down(m);
  RS2POINT asked{mv.x * ax, mv.y * ay}, got = asked;
  if (auto place = ownSlot<RS2_PLACECHILD>(container, FO_placeChild))
    bits |= place(container, &m->obj, &got, &need, 1);
  followContainer(rect->left, rect->right, (got.x - asked.x) / ax, same, leftMoved);
  followContainer(rect->top, rect->bottom, (got.y - asked.y) / ay, same, topMoved);
  mv = RS2POINT{got.x / ax, got.y / ay};
  return bits;
}

uint16_t Multirecord_placeChild(void *self, void *child, RS2POINT *move, RS2RECT *rect, uint16_t flag) {
  FORMMULTIREC *m = MRregion(self);
  void *container = Rs2Head(self)->container;
  if (!rect || child != m->master || !containerOf(self) || !container)
    return callParent<RS2_PLACECHILD>(FO_placeChild, self, child, move, rect, flag);
  return placeMaster(m, move, rect, container);
}

uint16_t Multirecord_dragRect(void *self, uint16_t zone, RS2POINT *move, RS2RECT *rect) {
  uint16_t answer = callParent<FO_DRAGRECT>(FO_dragRect, self, zone, move, rect);
  FORMMULTIREC *m = MRregion(self);
  FORMRECORD *r = master(&m->obj);
  if (!r || !rect || !move || zone < ZONE_TOPLEFT || zone > ZONE_LEFT) return answer;
  RS2RECT in{0, 0, width(*rect), height(*rect)};
  if (auto inner = ownSlot<FO_GETINNERRECT>(self, FO_getInnerRect)) inner(self, &in);
  const RS2OBJECT &h = r->obj.head;
  int32_t blockRight = h.left + h.width + (across(m) - 1) * (h.width + m->gapX);
  int32_t blockBottom = h.top + h.height + (down(m) - 1) * (h.height + m->gapY);
  auto back = [&](int32_t overlap, int32_t &edge, int32_t &mv) {
    if (overlap > 0) edge -= overlap, mv -= overlap;
  };
  auto out = [&](int32_t excess, int32_t &edge, int32_t &mv) {
    if (excess > 0) edge += excess, mv += excess;
  };
  if (zone == ZONE_TOPLEFT || zone == ZONE_BOTTOMLEFT || zone == ZONE_LEFT)
    back(in.left - h.left, rect->left, move->x);
  if (zone == ZONE_TOPLEFT || zone == ZONE_TOP || zone == ZONE_TOPRIGHT)
    back(in.top - h.top, rect->top, move->y);
  if (zone == ZONE_TOPRIGHT || zone == ZONE_RIGHT || zone == ZONE_BOTTOMRIGHT)
    out(blockRight - in.right, rect->right, move->x);
  if (zone == ZONE_BOTTOMRIGHT || zone == ZONE_BOTTOM || zone == ZONE_BOTTOMLEFT)
    out(blockBottom - in.bottom, rect->bottom, move->y);
  bool left = zone == ZONE_TOPLEFT || zone == ZONE_BOTTOMLEFT || zone == ZONE_LEFT;
  bool top = zone == ZONE_TOPLEFT || zone == ZONE_TOP || zone == ZONE_TOPRIGHT;
  if (!move->x) answer &= uint16_t(~(left ? 0x0001 : 0x0002));
  if (!move->y) answer &= uint16_t(~(top ? 0x0004 : 0x0008));
  return answer;
}

void Multirecord_getInnerRect(void *self, RS2RECT *rect) {
  if (rect) FOBINNERBOX(self, rect, MRregion(self)->frame);
  callParent<FO_GETINNERRECT>(FO_getInnerRect, self, rect);
}

struct LayoutSlots {
  LayoutSlots() {
    OBJCLASS &c = MultirecordClass;
    c.slots[FO_setRunMode] = P(Multirecord_setRunMode);
    c.slots[FO_sizeChanged] = P(Multirecord_sizeChanged);
    c.slots[FO_setChildRect] = P(Multirecord_setChildRect);
    c.slots[FO_placeChild] = P(Multirecord_placeChild);
    c.slots[FO_dragRect] = P(Multirecord_dragRect);
    c.slots[FO_getInnerRect] = P(Multirecord_getInnerRect);
  }
} g_layoutSlots;

} // namespace

extern "C" {

FORMOBJ *MRprototypeRecord(FORMMGR *d) {
  void *proto = d ? FMGETPROTO(d, &MultirecordClass) : nullptr;
  for (RS2OBJECT *c = proto ? Rs2Head(proto)->firstChild : nullptr; c; c = c->next)
    if (FRisRecord(c)) return FMobj(c);
  return nullptr;
}

uint16_t MRcreateMaster(FORMOBJ *region) {
  FORMMULTIREC *m = MRregion(region);
  FORMMGR *d = docOf(region);
  FORMRECORD *r = d ? newRecord(d, region) : nullptr;
  if (!r) return FMERR_NOMEM;
  m->master = r;
  r->chainHead = r, r->nextCopy = nullptr;
  r->recFlags &= uint16_t(~RECF_CLIPBOARDCLEAR);
  r->obj.foFlags = uint16_t((r->obj.foFlags & ~kMasterOff) | kMasterOn);
  // A master of its own frames itself as a cloned Record does: with the document's thickness.
  if (!r->frame.thickness) r->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(d));
  RS2RECT in = innerRect(region);
  int32_t w = std::max<int32_t>((width(in) - (across(m) + 1) * m->gapX) / across(m), MR_MINCELL);
  int32_t h = std::max<int32_t>((height(in) - (down(m) + 1) * m->gapY) / down(m), MR_MINCELL);
  RS2RECT mr{m->gapX + in.left, m->gapY + in.top, m->gapX + in.left + w, m->gapY + in.top + h};
  Rs2SetObjectRect(r, &mr);
  auto insert = ownSlot<RS2_INSERTCHILD>(region, FO_insertChild);
  if (!insert || insert(region, r, 1, nullptr, 0)) Rs2InsertChild(region, r, nullptr);
  return 0;
}

uint16_t MRlayoutCopies(FORMOBJ *region, uint16_t mode) {
  if (!region) return 0;
  FORMMULTIREC *m = MRregion(region);
  if (!master(region)) {
    m->master = nullptr;
    if (uint16_t e = MRcreateMaster(region)) return e;
  }
  if (!mode) return 0;
  MRdeleteCopies(region);
  FORMMGR *d = docOf(region);
  uint16_t kept = d ? d->docFlags2 : 0;
  if (d) d->docFlags2 |= kBulkNoLeave | kBulkCopies;
  uint16_t local = 0;
  uint16_t *counter = windowCounter(m->master, &local);
  *counter = 1;
  RS2RECT base;
  getRect(m->master, &base);
  FORMRECORD *previous = m->master;
  uint16_t e = 0;
  for (int16_t outer = 0; !e && outer < (rowOrder(m) ? down(m) : across(m)); ++outer)
    for (int16_t inner = 0; !e && inner < (rowOrder(m) ? across(m) : down(m)); ++inner) {
      int16_t c = rowOrder(m) ? inner : outer, r = rowOrder(m) ? outer : inner;
      e = MRcreateCopy(region, c, r, counter, &previous, &base, mode);
    }
  if (d)
    d->docFlags2 =
        uint16_t((d->docFlags2 & ~(kBulkNoLeave | kBulkCopies)) | (kept & (kBulkNoLeave | kBulkCopies)));
  return e;
}

uint16_t MRcreateCopy(FORMOBJ *region, int16_t c, int16_t r, uint16_t *counter, FORMRECORD **previous,
                      const RS2RECT *base, uint16_t mode) {
  if (!c && !r) return 0;
  FORMMULTIREC *m = MRregion(region);
  FORMRECORD *master = m->master;
  FORMMGR *d = docOf(region);
  FORMRECORD *copy = nullptr;
  if (mode) {
    auto clone = ownSlot<RS2_CLONE>(master, FO_clone);
    void *made = clone ? clone(master, kCloneCopy, region) : nullptr;
    copy = made && FRisRecord(made) ? FRrecord(made) : nullptr;
    if (copy) AFTERCLONE(copy, 1);
  } else if (d) {
    copy = newRecord(d, region);
  }
  if (!copy) return FMERR_NOMEM;
  Rs2WalkTree(copy, 1, clearFocusMarks, nullptr);
  (*previous)->nextCopy = copy;
  copy->chainHead = master, copy->nextCopy = nullptr;
  copy->recFlags |= RECF_COPY;
  copy->obj.head.stateFlags |= kRunCopy;
  copy->obj.foFlags &= uint16_t(~kCopyLoses);
  copy->obj.selFlags &= uint16_t(~kCopyLosesSel);
  copy->link = master->link;
  copy->frame = master->frame; // a copy looks like its master (a clone's zero frame would get the default)
  auto index = int16_t(*counter);
  *counter = uint16_t(*counter + 1);
  int32_t w = width(*base), h = height(*base);
  int32_t left = base->left + c * (m->gapX + w), top = base->top + r * (m->gapY + h);
  RS2RECT rect{left, top, left + w, top + h};
  Rs2InsertChild(region, copy, (*previous)->obj.head.next);
  Rs2SetObjectRect(copy, &rect);
  *previous = copy;
  if (!isReport(d)) {
    copy->obj.recordObj = &master->obj;
    NOTIFYPACKET apply{};
    apply.type = NP_APPLY;
    FOnotify(copy, &apply);
    // The copy's objects rebind under it; the copy itself shows the master's link whatever
    // the framework's binding check of a Record answered.
    copy->link = master->link;
  }
  if (auto run = ownSlot<RS2_SETRUNMODE>(copy, FO_setRunMode)) run(copy, 1);
  nameLikeMaster(copy, master);
  FRsetRowNumber(&copy->obj, index);
  repaint(copy, true);
  return 0;
}

void MRdeleteCopies(FORMOBJ *region) {
  FORMRECORD *m = region ? master(region) : nullptr;
  if (!m) return;
  FORMMGR *d = docOf(region);
  uint16_t keptBulk = d ? d->docFlags2 : 0, keptDesign = d ? d->designState : 0;
  if (d) d->docFlags2 |= kBulkNoLeave, d->designState |= DS_NORECOMPILE;
  FORMRECORD *c = m->nextCopy;
  m->nextCopy = nullptr;
  for (int n = 0; c && n < kMaxMembers; ++n) {
    FORMRECORD *next = c->nextCopy;
    c->nextCopy = nullptr;
    c->chainHead = c;
    repaint(c, false);
    Rs2RemoveChild(region, c);
    Rs2DestroyObject(c);
    c = next;
  }
  if (TABLELINK *top = m->link ? FOlinkTop(m->link) : nullptr) top->rowCount = 1;
  if (d) {
    d->docFlags2 = uint16_t((d->docFlags2 & ~kBulkNoLeave) | (keptBulk & kBulkNoLeave));
    d->designState = uint16_t((d->designState & ~DS_NORECOMPILE) | (keptDesign & DS_NORECOMPILE));
  }
}

void MRrepositionCopies(FORMOBJ *region) {
  FORMRECORD *m = region ? master(region) : nullptr;
  if (!m) return;
  FORMMULTIREC *g = MRregion(region);
  if (inDesign(docOf(region))) return repaint(region, true);
  auto setRect = parentSlot<RS2_SETCHILDRECT>(FO_setChildRect);
  FORMRECORD *p = m;
  int32_t cellsCount = int32_t(across(g)) * down(g);
  for (int32_t i = 1; i < cellsCount && p->nextCopy; ++i) {
    FORMRECORD *c = p->nextCopy;
    const RS2OBJECT &ph = p->obj.head;
    bool fresh = rowOrder(g) ? i % across(g) == 0 : i % down(g) == 0;
    int32_t left = 0, top = 0;
    if (rowOrder(g)) {
      left = fresh ? m->obj.head.left : ph.left + ph.width + g->gapX;
      top = fresh ? ph.top + ph.height + g->gapY : ph.top;
    } else {
      left = fresh ? ph.left + ph.width + g->gapX : ph.left;
      top = fresh ? m->obj.head.top : ph.top + ph.height + g->gapY;
    }
    RS2RECT r{left, top, left + c->obj.head.width, top + c->obj.head.height};
    repaint(c, true);
    if (setRect)
      setRect(region, c, &r);
    else
      Rs2SetObjectRect(c, &r);
    repaint(c, true);
    p = c;
  }
}

void MRcellRect(FORMOBJ *region, int16_t c, int16_t r, RS2RECT *out) {
  FORMRECORD *m = master(region);
  if (!out) return;
  *out = RS2RECT{0, 0, 0, 0};
  if (!m) return;
  FORMMULTIREC *g = MRregion(region);
  const RS2OBJECT &h = m->obj.head;
  int32_t left = h.left + c * (h.width + g->gapX), top = h.top + r * (h.height + g->gapY);
  *out = RS2RECT{left, top, left + h.width, top + h.height};
}

void MRcontentExtent(FORMOBJ *region, RS2RECT *rect) {
  if (!region || !rect) return;
  FORMMULTIREC *g = MRregion(region);
  if (FORMRECORD *m = master(region)) {
    RS2RECT block;
    MRcellRect(region, 0, 0, &block);
    block.right += (across(g) - 1) * (m->obj.head.width + g->gapX);
    block.bottom += (down(g) - 1) * (m->obj.head.height + g->gapY);
    Rs2UnionRect(rect, rect, &block);
  }
  for (RS2OBJECT *c = region->head.firstChild; c; c = c->next) {
    RS2RECT r;
    getRect(c, &r);
    Rs2UnionRect(rect, rect, &r);
  }
}

void MRfitToContent(FORMOBJ *region, const RS2RECT *oldContent, void *child) {
  void *container = region ? containerOf(region) : nullptr;
  if (!child || !container || !oldContent) return;
  FORMMULTIREC *g = MRregion(region);
  RS2RECT inset{0, 0, 0, 0};
  if (auto inner = ownSlot<FO_GETINNERRECT>(region, FO_getInnerRect)) inner(region, &inset);
  RS2RECT old = *oldContent;
  RS2RECT in = innerRect(region);
  if (old.left < in.left) old.right += in.left - old.left, old.left = in.left;
  if (old.top < in.top) old.bottom += in.top - old.top, old.top = in.top;
  RS2RECT content;
  getRect(child, &content);
  MRcontentExtent(region, &content);
  RS2RECT now;
  getRect(region, &now);
  RS2RECT fit = now;
  auto edge = [](int32_t size, int32_t oldEnd, int32_t contentEnd, int32_t gap, int32_t ins, int32_t origin,
                 int32_t *out) {
    int32_t margin = size - oldEnd;
    if (margin <= gap - ins) {
      if (margin < -ins) margin = gap - ins;
      *out = origin + contentEnd + margin;
    } else if (contentEnd + gap > size - ins) {
      *out = origin + contentEnd + gap - ins;
    }
  };
  edge(now.right - now.left, old.right, content.right, g->gapX, inset.right, now.left, &fit.right);
  edge(now.bottom - now.top, old.bottom, content.bottom, g->gapY, inset.bottom, now.top, &fit.bottom);
  if (fit.right != now.right || fit.bottom != now.bottom) {
    RS2POINT move{fit.right - now.right, fit.bottom - now.bottom};
    if (auto place = ownSlot<RS2_PLACECHILD>(container, FO_placeChild))
      place(container, region, &move, &fit, 1);
    repaint(region, true);
    if (auto set = ownSlot<RS2_SETCHILDRECT>(container, FO_setChildRect))
      set(container, region, &fit);
    else
      Rs2SetObjectRect(region, &fit);
    repaint(region, true);
  }
  RS2RECT after = innerRect(region);
  region->head.extentW = width(content) + 2 * (content.left - after.left);
  region->head.extentH = height(content) + 2 * (content.top - after.top);
}

} // extern "C"

// Report output of the Box (slots 41, 43, 44). A Box that may break is
// placed a piece per page: each piece is a new Box of the page, and a
// BOXCONT record carries to the next page the height already placed, the
// piece's place and width on the page, and the continuation the inherited
// placement handed back for the Box's children.
//
// A Box that may not break is placed whole by the inherited placement. A
// breakable Box that does not fit its height to its contents ends when its
// own height is placed: children still continuing then are dropped, and
// the user is warned once ("Teile des Reports werden abgeschnitten und
// daher nicht gedruckt."); cancelling there stops the report
// (FMERR_STOPPED). Without memory for the record the children's
// continuation is freed and SRVERR_NOMEM returned. Nothing here divides.
#include "shapes.h"

#include "cvwform.h"
#include "fmneighbours.h"

#include <srv.h>

#include <algorithm>

namespace {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&BoxClass, slot); }

// The frame insets of the Box: its inner rectangle of an empty rectangle.
RS2RECT insets(void *box) {
  RS2RECT r{0, 0, 0, 0};
  if (auto in = Rs2Slot<FO_GETINNERRECT>(Rs2Head(box)->cls, FO_getInnerRect)) in(box, &r);
  return r;
}

void freeChildren(void *self, FOLAYOUTENTRY *list) {
  if (!list) return;
  if (auto f = parentSlot<FO_FREECONT>(FO_freeContinuations)) f(self, list, 1);
}

// Left edge of the container in document coordinates.
int32_t documentX(void *container) {
  RS2RECT r;
  Rs2GetObjectFormRect(container, &r);
  return r.left;
}

} // namespace

uint16_t SHPboxInstantiate(void *self, FOLAYOUTENTRY *previous, int32_t available, int32_t x, int32_t y,
                           void *container, void **copy, FOLAYOUTENTRY **next) {
  if (copy) *copy = nullptr;
  if (next) *next = nullptr;
  auto parent = parentSlot<FO_INSTANTIATE>(FO_instantiate);
  if (!parent) return FMERR_NOTHERE;
  FORMBOX *b = static_cast<FORMBOX *>(self);
  uint16_t flags = b->obj.head.layoutFlags;
  if (!(flags & OUTF_BREAKABLE)) return parent(self, nullptr, available, x, y, container, copy, next);
  auto *prev = reinterpret_cast<BOXCONT *>(previous);
  int32_t placed = prev ? prev->placed : 0;
  if (!(flags & OUTF_FITHEIGHT)) available = std::min(available, b->obj.head.height - placed);
  // A part of no height takes no piece: a piece of height 0 would carry
  // the whole rest on for ever.
  if (available <= 0) return FMERR_NOFIT;
  // A continued piece keeps its horizontal place on the page.
  if (prev) x = prev->pagePos - documentX(container);
  void *piece = nullptr;
  FOLAYOUTENTRY *children = nullptr;
  if (uint16_t e =
          parent(self, prev ? prev->children : nullptr, available, x, y, container, &piece, &children))
    return e;
  RS2OBJECT *p = Rs2Head(piece);
  RS2RECT in = insets(self);
  if (prev) {
    p->top = -in.top; // the top frame line lies above the piece's visible area
    if (!(flags & OUTF_HIDDEN)) p->width = prev->pieceWidth;
  }
  if (copy) *copy = piece;
  if (next) *next = nullptr;
  if (!children) return 0;
  if (!(flags & OUTF_FITHEIGHT) && int64_t(p->height) + placed == b->obj.head.height) {
    // The Box is complete while its children go on: their rest is dropped.
    freeChildren(self, children);
    FORMMGR *d = FOdocumentOf(container);
    if (d && !PRINTERROR(d, d->window, 1, PL_STRING_CUT)) return FMERR_STOPPED;
    return 0;
  }
  auto *rec = static_cast<BOXCONT *>(SrvAlloc(sizeof(BOXCONT)));
  if (!rec) {
    freeChildren(self, children);
    if (copy) *copy = nullptr;
    Rs2DestroyObject(piece);
    return SRVERR_NOMEM;
  }
  RS2RECT form;
  Rs2GetObjectFormRect(piece, &form);
  rec->placed = p->height + placed + in.top + in.bottom;
  rec->pagePos = form.left;
  rec->pieceWidth = p->width;
  rec->children = children;
  if (next)
    *next = reinterpret_cast<FOLAYOUTENTRY *>(rec);
  else
    SHPboxFreeLinks(self, reinterpret_cast<FOLAYOUTENTRY *>(rec), 1);
  return 0;
}

void SHPboxFreeLinks(void *self, FOLAYOUTENTRY *continuation, uint16_t mode) {
  auto *rec = reinterpret_cast<BOXCONT *>(continuation);
  if (!rec) return;
  if (auto f = parentSlot<FO_FREECONT>(FO_freeContinuations)) f(self, rec->children, mode);
  SrvFree(rec);
}

FOLAYOUTENTRY *SHPboxCopyLinks(void *self, FOLAYOUTENTRY *continuation) {
  auto *from = reinterpret_cast<BOXCONT *>(continuation);
  if (!from) return nullptr;
  auto *to = static_cast<BOXCONT *>(SrvAlloc(sizeof(BOXCONT)));
  if (!to) return nullptr;
  auto copy = parentSlot<FO_COPYCONT>(FO_copyContinuations);
  to->children = copy ? copy(self, from->children) : nullptr;
  if (!to->children) {
    SrvFree(to);
    return nullptr;
  }
  to->placed = from->placed;
  to->pagePos = from->pagePos;
  to->pieceWidth = from->pieceWidth;
  return reinterpret_cast<FOLAYOUTENTRY *>(to);
}

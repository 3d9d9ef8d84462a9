// The TableFrame in report output: each page gets an output copy of the
// frame whose rows are the outputs of its Record, one per record of the
// frame's link, stacked downward until the page or the frame's own height
// is full; when records remain, a continuation (TFCONTINUATION) tells the
// next page where to go on. The Header and the Record place their copies
// through the frame's band output, so that they keep its columns.
//
// The continuation is written by FO_instantiate and read back by the same
// slot, FO_freeLinks and FO_copyLinks only: one record, no list, so both
// ends agree on where it ends. A piece that places no record never asks
// for another page: it answers "nothing placed", so a frame taller than a
// page goes on on the next page and never loops on an empty one.
//
// Results: 0 placed, 0x8501 does not fit here, 0x8551 nothing placed,
// 0x8504 a frame without Record, 0x8101 out of memory.
#include "fmplace.h"
#include "fmrecord.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>
#include <cstring>

using namespace tf;

namespace {

enum : uint16_t {
  kCloneOutput = 0x0003, // clone flags of the frame's output copy: no sub-objects, own arrays
  kCloneBand = 0x0001,   // clone flags of a band's copy (its children are placed one by one)
  kShowsAll = 0x0008,    // output flag: no row limit, the height grows
  kMayContinue = 0x0010, // output flag: the frame may go on on the next page
  kPlacingMark = 0x0080, // selFlags while a copy is being placed
};

bool atEnd(TABLELINK *l) { return !l || (l->state & RS_EOF) || !(l->state & RS_VALID); }

FORMRECORD *lastOutput(FORMTABLE *copy) {
  FORMRECORD *r = copy->record;
  while (r && r->nextCopy) r = r->nextCopy;
  return r;
}

uint16_t instantiateChild(void *child, int32_t available, int32_t x, int32_t y, void *container) {
  auto inst = slotOf<FO_INSTANTIATE>(child, FO_instantiate);
  if (!inst) return FMERR_NOOUTPUT;
  void *made = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  uint16_t e = inst(child, nullptr, available, x, y, container, &made, &next);
  if (next)
    if (auto freeCont = slotOf<FO_FREECONT>(child, FO_freeContinuations)) freeCont(child, next, 0);
  return e;
}

// The record loop of one piece: the outputs of the design Record stacked from y.
uint16_t recordLoop(FORMTABLE *t, FORMTABLE *copy, TABLELINK *l, int32_t *y, int32_t available,
                    uint16_t limit, uint16_t done, uint16_t *placed, bool continuing, bool *exhausted) {
  *exhausted = !l;
  bool showsAll = t->obj.head.layoutFlags & kShowsAll;
  bool first = true;
  while (true) {
    if (!first || continuing) {
      int16_t moved = 0;
      if (!l || FMMOVERECORD(l, 1, &moved) || !moved) {
        *exhausted = true;
        break;
      }
    }
    first = false;
    int32_t room = available - *y;
    if (room <= 0) {
      int16_t back = 0;
      if (l) FMMOVERECORD(l, -1, &back);
      break;
    }
    auto inst = slotOf<FO_INSTANTIATE>(t->record, FO_instantiate);
    void *made = nullptr;
    FOLAYOUTENTRY *next = nullptr;
    uint16_t e = inst ? inst(t->record, nullptr, room, 0, *y, copy, &made, &next) : uint16_t(FMERR_NOOUTPUT);
    if (next)
      if (auto freeCont = slotOf<FO_FREECONT>(t->record, FO_freeContinuations)) freeCont(t->record, next, 0);
    // A row the Record dropped (it placed nothing) leaves the chain.
    if (copy->record && !Rs2IsLiveObject(copy->record)) copy->record = nullptr;
    if (e == FMERR_NOOUTPUT) {
      if (!l) break;
      continue;
    }
    if (e == FMERR_NOFIT) {
      int16_t back = 0;
      if (l) FMMOVERECORD(l, -1, &back);
      break;
    }
    if (e) return e;
    ++*placed;
    if (made) {
      FRrecord(made)->row = 0;
      FRrecord(made)->recFlags |= RECF_INTABLE;
      *y += Rs2Head(made)->height;
    }
    if (!showsAll && done + *placed >= limit) break;
    if (showsAll && atEnd(l)) break;
    if (!l) break;
  }
  return 0;
}

// True when records remain after the current one.
bool moreRecords(TABLELINK *l) {
  if (!l || atEnd(l)) return false;
  int16_t moved = 0;
  if (FMMOVERECORD(l, 1, &moved) || !moved) return false;
  FMMOVERECORD(l, -1, &moved);
  return true;
}

uint16_t TableFrame_instantiate(void *self, FOLAYOUTENTRY *in, int32_t available, int32_t x, int32_t y,
                                void *container, void **out, FOLAYOUTENTRY **next) {
  FORMTABLE *t = TFtable(self);
  auto *cont = reinterpret_cast<TFCONTINUATION *>(in);
  if (out) *out = nullptr;
  if (next) *next = nullptr;
  if (!t->record) return FMERR_UNDEFREGION;
  TABLELINK *l = t->record->link ? FOlinkTop(t->record->link) : nullptr;
  FORMOBJ *header = attachedHeader(t);
  bool headerOut = header && (!cont || (HDheader(header)->hdrFlags & HDF_REPEAT));
  bool showsAll = t->obj.head.layoutFlags & kShowsAll;
  uint16_t limit = showsAll ? 0xFFFF : std::max<uint16_t>(TFrowCount(&t->obj, 1), 1);
  uint16_t done = cont ? cont->recordsOutput : 0;
  int32_t heightOutput = cont ? cont->heightOutput : 0;
  int32_t remaining = t->obj.head.height - heightOutput + (cont && headerOut ? header->head.height : 0);
  int32_t cut = 0;
  if (!showsAll && remaining < available) available = cut = std::max(remaining, 0);
  auto clone = slotOf<RS2_CLONE>(self, FO_clone);
  auto *copy = static_cast<FORMTABLE *>(clone ? clone(self, kCloneOutput, container) : nullptr);
  if (!copy) return FMERR_NOMEM;
  t->obj.cloneLink = nullptr;
  copy->obj.selFlags |= kPlacingMark;
  copy->obj.head.layoutFlags &= ~0x000C;
  copy->obj.head.rs2Values[0] = copy->obj.head.rs2Values[1] = 0;
  copy->header = nullptr, copy->record = nullptr;
  setRect(copy, RS2RECT{cont ? cont->x : x, cont ? 0 : y, (cont ? cont->x : x) + t->obj.head.width,
                        (cont ? 0 : y) + std::max(available, 1)});
  Rs2InsertChild(container, copy, nullptr);
  auto destroy = [&](uint16_t e) {
    Rs2RemoveChild(container, copy);
    Rs2DestroyObject(copy);
    return e;
  };
  int32_t at = TF_GAPY;
  if (headerOut) {
    if (uint16_t e = instantiateChild(header, available, 0, 0, copy); e && e != FMERR_NOOUTPUT)
      return destroy(e == FMERR_NOFIT && cut ? uint16_t(FMERR_NOOUTPUT) : e);
    at = header->head.height;
  }
  if (!cont && l && FMFIRSTRECORD(l) > ENGERR_EOF) l = nullptr;
  if (!cont && l && atEnd(l)) {
    if (headerOut && !(t->frameFlags & TFF_NOEMPTYHEADER)) return *out = copy, 0;
    return destroy(FMERR_NOOUTPUT);
  }
  uint16_t placed = 0;
  bool exhausted = false;
  if (uint16_t e = recordLoop(t, copy, l, &at, available, limit, done, &placed, cont != nullptr, &exhausted))
    return destroy(e);
  copy->obj.head.extentH = at;
  copy->obj.head.height = cut && !showsAll ? cut : std::min(at + TF_GAPY, std::max(available, at));
  copy->obj.selFlags &= ~kPlacingMark;
  bool more = !exhausted && moreRecords(l);
  if (more && cut) more = false;                                 // a frame of fixed height drops the rest
  if (more && !showsAll && done + placed >= limit) more = false; // its rows are all shown
  if (more) {
    if (!(t->obj.head.layoutFlags & kMayContinue) || !placed) {
      destroy(0);
      return cont && !showsAll ? FMERR_NOOUTPUT : FMERR_NOFIT;
    }
    auto *c = static_cast<TFCONTINUATION *>(SrvAlloc(sizeof(TFCONTINUATION)));
    if (!c) return destroy(FMERR_NOMEM);
    *c = TFCONTINUATION{heightOutput + copy->obj.head.height, cont ? cont->x : x, uint16_t(done + placed),
                        nullptr};
    if (next) *next = reinterpret_cast<FOLAYOUTENTRY *>(c);
  } else if (!placed && !(headerOut && !(t->frameFlags & TFF_NOEMPTYHEADER))) {
    return destroy(FMERR_NOOUTPUT);
  }
  if (out) *out = copy;
  return 0;
}

void TableFrame_freeLinks(void *self, FOLAYOUTENTRY *list, uint16_t) {
  auto *c = reinterpret_cast<TFCONTINUATION *>(list);
  if (!c) return;
  FORMTABLE *t = TFtable(self);
  if (c->record && t->record)
    if (auto f = slotOf<FO_FREECONT>(t->record, FO_freeContinuations))
      f(t->record, static_cast<FOLAYOUTENTRY *>(c->record), 0);
  SrvFree(c);
}

FOLAYOUTENTRY *TableFrame_copyLinks(void *self, FOLAYOUTENTRY *list) {
  auto *c = reinterpret_cast<TFCONTINUATION *>(list);
  if (!c) return nullptr;
  auto *n = static_cast<TFCONTINUATION *>(SrvAlloc(sizeof(TFCONTINUATION)));
  if (!n) return nullptr;
  *n = *c;
  FORMTABLE *t = TFtable(self);
  if (c->record && t->record)
    if (auto cp = slotOf<FO_COPYCONT>(t->record, FO_copyContinuations))
      n->record = cp(t->record, static_cast<FOLAYOUTENTRY *>(c->record));
  return reinterpret_cast<FOLAYOUTENTRY *>(n);
}

struct OutputSlots {
  OutputSlots() {
    TableFrameClass.slots[FO_instantiate] = reinterpret_cast<RS2PROC>(TableFrame_instantiate);
    TableFrameClass.slots[FO_freeContinuations] = reinterpret_cast<RS2PROC>(TableFrame_freeLinks);
    TableFrameClass.slots[FO_copyContinuations] = reinterpret_cast<RS2PROC>(TableFrame_copyLinks);
  }
} g_outputSlots;

} // namespace

extern "C" uint16_t TFinstantiateBand(FORMOBJ *frame, void *band, int32_t available,
                                      const int32_t position[2], uint16_t, void *container, void **out,
                                      void **continuation) {
  if (out) *out = nullptr;
  if (continuation) *continuation = nullptr;
  RS2OBJECT *b = Rs2Head(band);
  bool grows = b->layoutFlags & kShowsAll;
  if (!grows && b->height > available) return FMERR_NOFIT;
  auto clone = slotOf<RS2_CLONE>(band, FO_clone);
  void *copy = clone ? clone(band, kCloneBand, container) : nullptr;
  if (!copy) return FMERR_NOMEM;
  FMobj(band)->cloneLink = nullptr;
  setRect(copy, RS2RECT{position[0], position[1], position[0] + b->width, position[1] + b->height});
  Rs2Head(copy)->extentW = b->extentW, Rs2Head(copy)->extentH = b->extentH;
  FORMTABLE *into = container && isKindOf(container, CID_TABLEFRAME) ? TFtable(container) : nullptr;
  if (container) Rs2InsertChild(container, copy, nullptr);
  if (into && isKindOf(band, CID_HEADER)) into->header = FMobj(copy);
  if (into && isKindOf(band, CID_RECORD)) {
    FRrecord(copy)->nextCopy = nullptr;
    FRrecord(copy)->chainHead = into->record ? into->record : FRrecord(copy);
    if (FORMRECORD *last = lastOutput(into))
      last->nextCopy = FRrecord(copy);
    else
      into->record = FRrecord(copy);
  }
  (void)frame;
  for (RS2OBJECT *c = b->firstChild; c; c = c->next) {
    uint16_t e = instantiateChild(c, std::min(available, b->height) - c->top, c->left, c->top, copy);
    if (e && e != FMERR_NOOUTPUT && e != FMERR_NOTHERE && e != FMERR_NOFIT) return e;
  }
  if (out) *out = copy;
  return 0;
}

extern "C" int32_t TFbandOutputX(FORMOBJ *, void *, void *output) {
  // The output keeps the place it was given: the report lays the frame's
  // copy and its detached header's copy out side by side as in design.
  return Rs2Head(output)->left;
}

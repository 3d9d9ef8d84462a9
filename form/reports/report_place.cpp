// Placing design objects into report output (fmplace.h): FormObj's slot
// 41, which copies an object into an output container, lays its children
// out in layout order at their design positions, stretches or clips the
// copy and, where the page height runs out, hands back the continuation
// list from which the next page resumes; CAN_INSTANTIATE; the layout lists
// (count, build, copy, sort); shifting and adjusting the entries that
// follow a child that changed; and the default slots 43 and 44 that free
// and copy continuation lists.
//
// Lists are SrvAlloc'ed arrays of FOLAYOUTENTRY ended by an LE_END entry.
// Every entry array is bounded by its count; nothing is read past the end
// entry. Allocation failures answer SRVERR_NOMEM and destroy the partial
// copy.
#include "fmplace.h"

#include "cvwform.h"
#include "fmclipboard.h"
#include "fmneighbours.h"
#include "fmservices.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns a design object into output, one page at a time. FOinstantiate clones the object into the
// output container, obtains its layout entries and walks them; each child is placed through its
// own instantiate slot, so the work recurses down the tree. What doesn't fit is collected in the
// front of the same entry array and becomes the continuation list that the caller passes back for
// the next page. When a child comes out larger or smaller than designed, or moves to the next
// page, the entries after it are adjusted, which is why their order matters. Continuation data
// belongs to the child's class and is copied and freed through its slots.
template <class F> F own(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
RS2OBJECT *H(void *o) { return Rs2Head(o); }
uint16_t lf(const void *o) { return Rs2Head(o)->layoutFlags; }

// Measured from an empty rectangle, the right and bottom insets come out negative, so they are
// added to a size: height 1000 with b = -20 leaves 980 usable.
struct Inner {
  int32_t l = 0, t = 0, r = 0, b = 0;
};
// The inner values: what slot 31 makes of (0, 0, 0, 0).
Inner innerOf(void *o) {
  RS2RECT r{0, 0, 0, 0};
  if (auto in = own<FO_GETINNERRECT>(o, FO_getInnerRect)) in(o, &r);
  return {r.left, r.top, r.right, r.bottom};
}

// Allocates n entries plus the end entry, zeroed, so the entries start without object, flags or
// continuation. The caller frees the list.
FOLAYOUTENTRY *allocList(size_t n) {
  auto *e = static_cast<FOLAYOUTENTRY *>(SrvAlloc((n + 1) * sizeof(FOLAYOUTENTRY)));
  if (e) {
    std::memset(e, 0, (n + 1) * sizeof(FOLAYOUTENTRY));
    e[n].flags = LE_END;
  }
  return e;
}

// Gives an entry continuation data of its own. Null means there was none, the class has no copy
// slot, or the copy failed.
FOLAYOUTENTRY *copyData(FOLAYOUTENTRY &e) {
  if (!e.continuation || !e.object) return nullptr;
  auto copy = own<FO_COPYCONT>(e.object, FO_copyContinuations);
  return copy ? copy(e.object, static_cast<FOLAYOUTENTRY *>(e.continuation)) : nullptr;
}

void freeData(void *object, void *data, uint16_t flag) {
  if (!object || !data) return;
  if (auto f = own<FO_FREECONT>(object, FO_freeContinuations))
    f(object, static_cast<FOLAYOUTENTRY *>(data), flag);
}

bool isBand(const void *o) { return FOisKind(o, CID_BAND); }
bool isGroup(const void *o) { return FOisKind(o, CID_GROUP); }

// The print warning of string 230; true when the job is to stop.
bool cutWarning(void *object) {
  FORMMGR *d = FOdocumentOf(object);
  return d && PRINTERROR(d, d->window, 1, PL_STRING_CUT) == 0;
}

void destroyCopy(void *copy, FORMMGR *design, uint16_t result) {
  if (!copy) return;
  FORMMGR *linked = design ? design->companion : nullptr;
  // Only when the object didn't fit is the companion document marked during the destruction.
  // Afterwards that one bit gets its old value back, while changes to other bits are kept.
  bool mark = result == FMERR_NOFIT && linked;
  uint16_t saved = linked ? linked->runFlags : 0;
  if (mark) linked->runFlags |= RPF_DESTROYING;
  Rs2DestroyObject(copy);
  if (mark)
    linked->runFlags = static_cast<uint16_t>((linked->runFlags & ~RPF_DESTROYING) | (saved & RPF_DESTROYING));
}

// ---- one placement ----------------------------------------------------------------------------

struct Placed {
  void *copy;
  // The entry's index among the design's children, used by reorderPlaced to restore that order.
  uint16_t order;
};

// State of one placement. FOinstantiate fills the first six members by position, so their order
// must stay. H starts as the height offered and may shrink to the design height.
struct Placing {
  FORMOBJ *D;                 // design object
  FOLAYOUTENTRY *L;           // continuation list given, or null
  int32_t H;                  // available height
  int32_t px, py;             // position in the output container
  void *T;                    // output container
  void *C = nullptr;          // the copy
  FOLAYOUTENTRY *E = nullptr; // the working entries
  uint16_t n = 0;
  // Carried entries overwrite E from the front. That works because each step of the walk carries
  // at most one entry, so carried can't pass the entry being read, and the walk has already copied
  // that entry.
  uint16_t carried = 0; // entries of the next-page part (front of E)
  std::vector<Placed> placed;
  // final means that nothing of the object may go to the next page; cont means that something has
  // to.
  bool stretchW = false, stretchH = false, final = false, cont = false;
  int32_t usedW = 0, usedH = 0, IH = 0;
  Inner iD, iT;
  FOLAYOUTENTRY *next = nullptr;

  bool sorting() const { return D->selFlags & SEL_SORTLAYOUT; }
  void carry(const FOLAYOUTENTRY &e) {
    FOLAYOUTENTRY c = e;
    // The handled and bound marks apply to this page only and mustn't reach the next page's list.
    c.flags = 0;
    E[carried++] = c;
  }
  void adjust(uint16_t i, void *child, void *copy, int32_t bottom, int32_t right) {
    if (sorting() && i + 1u < n)
      FOadjustFollowing(static_cast<uint16_t>(n - i - 1), E + i + 1, child, copy, bottom, right);
  }
  void shift(uint16_t i, int32_t used, int32_t bottom, int32_t right, int32_t left, void *child) {
    if (i + 1u < n)
      FOshiftFollowing(E + i + 1, static_cast<uint16_t>(n - i - 1), used, bottom, right, left, child);
  }
};

// A leaf: the copy is cut to the available height, continued with its
// rest, or refused. On a continued page the copy is the rest (the first
// entry of the continuation list without an object carries its height).
uint16_t placeLeaf(Placing &p) {
  RS2OBJECT *c = H(p.C);
  if (p.L)
    for (const FOLAYOUTENTRY *e = p.L; !(e->flags & LE_END); ++e)
      if (!e->object) {
        c->height = e->y;
        break;
      }
  if (c->height <= p.H) return 0;
  // Clipping is tested before splitting, so an object with both flags is cut and has no
  // continuation.
  if (lf(p.D) & LF_CLIP) {
    c->height = p.H;
    return 0;
  }
  if (lf(p.D) & LF_SPLIT) {
    FOLAYOUTENTRY *list = allocList(1);
    if (!list) return SRVERR_NOMEM;
    // A leaf 900 high with 600 available shows 600 here and passes 300 on; on the next page the
    // loop above reads that 300 as the copy's height.
    list[0].y = c->height - p.H;
    c->height = p.H;
    p.next = list;
    return 0;
  }
  return FMERR_NOFIT;
}

uint16_t setupWidthAndHeight(Placing &p) {
  RS2OBJECT *c = H(p.C), *t = H(p.T);
  uint16_t d = lf(p.D), tl = lf(p.T);
  // Width left in the container from the object's position: width 10000, inset -100 and left 400
  // give 9500.
  int32_t AW = t->width + p.iT.r - p.px;
  if (d & LF_STRETCHW) {
    p.stretchW = true;
    if (!(tl & LF_STRETCHW)) {
      c->layoutFlags &= ~LF_STRETCHW;
      c->width = AW;
    }
  } else if (!(tl & LF_STRETCHW) && c->width > AW) {
    c->width = AW;
    if (cutWarning(p.D)) return FMERR_STOPPED;
  }
  // A stretching object that reaches the inner bottom of a container of fixed height takes exactly
  // the available height and ends here. Otherwise its height comes from the content.
  if (d & LF_FILLH) {
    p.stretchH = true;
    if (!(tl & LF_FILLH) && p.py + p.H >= t->height + p.iT.b) {
      c->layoutFlags &= ~(LF_FILLH | LF_SPLIT);
      c->height = p.H;
      p.final = true;
    }
  } else if (H(p.D)->height <= p.H) {
    // An object that fits is given no more than its design height, and dropping LF_SPLIT from the
    // copy marks it as complete.
    p.H = H(p.D)->height;
    p.final = true;
    c->layoutFlags &= ~LF_SPLIT;
  } else if (d & LF_SPLIT) {
    // The copy of a split object counts as filling its page, so CAN_INSTANTIATE refuses fixed
    // children that would stick out at the bottom, and they move to the next page.
    c->layoutFlags |= LF_FILLH;
  }
  p.IH = p.H + p.iD.b;
  return p.IH > 0 ? 0 : uint16_t(FMERR_NOFIT);
}

// An extent entry: the container's content size.
uint16_t walkExtent(Placing &p, FOLAYOUTENTRY &e) {
  p.usedW = std::max(p.usedW, e.x);
  if (e.y > p.usedH) {
    if (e.y <= p.IH) {
      p.usedH = e.y;
    } else {
      if (!p.final && !(lf(p.D) & (LF_SPLIT | LF_CLIP))) return FMERR_NOFIT;
      // Content 2500 high with 1000 usable fills this page and leaves 1500 for the next. With
      // clipping the remainder doesn't cause a further page.
      e.y -= p.IH;
      p.usedH = p.IH;
      if (!(lf(p.D) & LF_CLIP)) p.cont = true;
    }
  }
  p.carry(e);
  return 0;
}

// A child that starts below the usable height.
uint16_t walkBelow(Placing &p, uint16_t i, FOLAYOUTENTRY &e) {
  RS2OBJECT *child = H(e.object);
  int32_t B = e.y + child->height, x = e.x;
  if ((lf(p.D) & LF_SPLIT) && !p.final) {
    // The position becomes relative to the next page: 1300 with 1000 usable becomes 300. The entry
    // needs its own copy of the continuation because the present one belongs to the caller's list.
    e.y -= p.IH;
    if (e.continuation) e.continuation = copyData(e);
    p.carry(e);
    p.cont = true;
  } else if (!p.final) {
    if (p.stretchH) return FMERR_NOFIT;
    if ((lf(p.D) & LF_CLIP) && H(p.D)->height > p.H) return FMERR_NOFIT;
  }
  p.usedH = p.IH;
  p.shift(i, p.IH, B, x + child->width, x, e.object);
  return 0;
}

// A child within the usable height: its own slot 41 places it.
uint16_t walkChild(Placing &p, uint16_t i, FOLAYOUTENTRY &e) {
  // The child is offered the height from its own top to the usable bottom. Not fitting, producing
  // no output and not belonging on this device are handled here; other errors end the whole
  // placement.
  FORMOBJ *child = e.object;
  RS2OBJECT *ch = H(child);
  void *K = nullptr;
  FOLAYOUTENTRY *N = nullptr;
  auto inst = own<FO_INSTANTIATE>(child, FO_instantiate);
  uint16_t r =
      inst ? inst(child, static_cast<FOLAYOUTENTRY *>(e.continuation), p.IH - e.y, e.x, e.y, p.C, &K, &N)
           : uint16_t(FMERR_NOTHERE);
  int32_t BK = e.y + ch->height;
  // In a copy of fixed width, a child that starts beyond the usable right edge is removed together
  // with its continuation, and one that only crosses the edge is narrowed. Both give the print
  // warning.
  if (r == 0 && !(H(p.C)->layoutFlags & LF_STRETCHW)) {
    int32_t UW = H(p.C)->width + p.iD.r;
    RS2OBJECT *k = H(K);
    bool stop = false;
    if (k->left >= UW) {
      Rs2DestroyObject(K);
      K = nullptr;
      freeData(child, N, 1);
      N = nullptr;
      r = FMERR_NOOUTPUT;
      stop = cutWarning(p.D);
    } else if (k->left + k->width > UW) {
      k->width = UW - k->left;
      stop = cutWarning(p.D);
    }
    if (stop) {
      freeData(child, N, 1);
      return FMERR_STOPPED;
    }
  }
  // An empty copy with nothing to continue is dropped, and the entries after it close up as if the
  // child had no size.
  if (r == 0 && K && H(K)->width == 0 && H(K)->height == 0 && !N) {
    Rs2DestroyObject(K);
    K = nullptr;
    p.adjust(i, child, nullptr, e.y, e.x);
    r = FMERR_NOOUTPUT;
  } else if (r == 0) {
    p.placed.push_back({K, e.order});
    BK = H(K)->top + H(K)->height;
    int32_t right = H(K)->left + H(K)->width;
    p.usedW = std::max(p.usedW, right);
    p.adjust(i, child, K, BK, right);
  } else if (r == FMERR_NOTHERE || r == FMERR_NOOUTPUT) {
    p.adjust(i, child, nullptr, e.y, e.x);
  } else if (r != FMERR_NOFIT) {
    return r;
  }
  if (r == FMERR_NOFIT || (r == 0 && N)) {
    int32_t S = 0, x = e.x;
    if ((lf(p.D) & LF_SPLIT) && !p.final) {
      if (r == FMERR_NOFIT) {
        if (e.y < p.IH) {
          // A child that keeps its vertical place can't move to the top of the next page, so the
          // whole container is refused.
          if (lf(child) & LF_KEEPY) return FMERR_NOFIT;
          // The unused strip is taken off the shift below. With 1000 usable and the child at 800,
          // S is 200 and followers move up by 800: the child starts the next page at 0 and a
          // follower at 1400 goes to 600, keeping its distance.
          S = p.IH - e.y;
        }
        Inner ic = innerOf(child);
        BK = e.y + ((lf(child) & LF_FILLH) ? ch->extentH + ic.t + ic.b : ch->height);
        p.usedH = p.IH;
        e.y = e.y > p.IH ? e.y - p.IH : 0;
        e.continuation = copyData(e);
      } else {
        BK = H(K)->height + e.y;
        x = e.x = H(K)->left;
        e.y = 0;
        e.continuation = N;
      }
      p.carry(e);
      p.cont = true;
    } else {
      if (r == 0) {
        FORMMGR *dd = FOdocumentOf(p.D);
        uint16_t saved = dd ? dd->runFlags : 0;
        // The rest of the child is discarded here, with RPF_FREEING raised in the document
        // meanwhile; the bit then gets its old value back.
        if (dd) dd->runFlags |= RPF_FREEING;
        freeData(child, N, 0);
        if (dd) dd->runFlags = static_cast<uint16_t>((dd->runFlags & ~RPF_FREEING) | (saved & RPF_FREEING));
      }
      if (!p.final) {
        if (p.stretchH) return FMERR_NOFIT;
        if ((lf(p.D) & LF_CLIP) && H(p.D)->height > p.H) return FMERR_NOFIT;
      }
    }
    p.shift(i, p.usedH - S, BK, x + ch->width, x, child);
  }
  if (r == 0) p.usedH = std::max(p.usedH, BK);
  return 0;
}

uint16_t walk(Placing &p) {
  for (uint16_t i = 0; i < p.n; ++i) {
    // Worked on as a copy, since carry may overwrite this very slot of E.
    FOLAYOUTENTRY e = p.E[i];
    uint16_t r = 0;
    if (e.flags & LE_HANDLED) {
      // FOshiftFollowing has already given these entries their position on the next page, so they
      // pass through unchanged.
      if (!p.final) p.carry(e);
    } else if (!e.object) {
      r = walkExtent(p, e);
    } else if (e.y > p.IH) {
      r = walkBelow(p, i, e);
    } else {
      r = walkChild(p, i, e);
    }
    if (r) return r;
  }
  return 0;
}

// What is left for the next page.
uint16_t finishNextPage(Placing &p) {
  if (!p.carried) return 0;
  // A continued page that places nothing makes no progress and would lead to the same page again,
  // so it ends with an error naming the entry that blocks at the top. An empty first page is
  // allowed.
  if (p.placed.empty() && p.L && p.cont) {
    for (const FOLAYOUTENTRY *e = p.L; !(e->flags & LE_END); ++e) {
      if (e->y != 0 || !e->object) continue;
      void *named = e->object;
      if ((FOisKind(named, CID_TABLEFRAME) || FOisKind(named, CID_MULTIRECORD)) && (lf(named) & LF_SPLIT) &&
          e->object->recordObj)
        named = e->object->recordObj;
      char fmt[128], text[400];
      if (FMloadString(PL_STRING_TOOBIG, fmt, sizeof fmt) <= 0) std::snprintf(fmt, sizeof fmt, "%%s");
      std::snprintf(text, sizeof text, fmt, Rs2GetObjectName(named));
      if (FORMMGR *d = FOdocumentOf(p.D)) SrvErrorPostText(d->sessionRecord, FMERR_NOFIT, 1, text);
      break;
    }
    return FMERR_NOFIT;
  }
  // Extent entries alone carry nothing: the object ends on this page.
  bool objects = false;
  for (uint16_t i = 0; i < p.carried; ++i) objects = objects || p.E[i].object;
  if (!objects && !p.cont) {
    p.carried = 0;
    return 0;
  }
  Inner &iD = p.iD;
  if ((p.cont && p.stretchH) || ((lf(p.D) & LF_SPLIT) && p.usedH - iD.b < H(p.D)->height)) {
    p.next = allocList(p.carried);
    if (!p.next) return SRVERR_NOMEM;
    std::memcpy(p.next, p.E, p.carried * sizeof(FOLAYOUTENTRY));
    // The new list now owns the continuation data. With the count at 0, the error path in
    // FOinstantiate can't free it a second time; if the allocation above fails, the count stands
    // and that path does free it.
    p.carried = 0;
    return 0;
  }
  // The object may not continue, so what was carried is discarded, and the user is warned when
  // content is lost.
  bool warn = p.cont;
  for (uint16_t i = 0; i < p.carried; ++i)
    if (p.E[i].object) {
      freeData(p.E[i].object, p.E[i].continuation, 1);
      p.E[i].continuation = nullptr;
      warn = true;
    }
  p.carried = 0;
  return warn && cutWarning(p.D) ? uint16_t(FMERR_STOPPED) : uint16_t(0);
}

void reorderPlaced(Placing &p) {
  // Children were placed in layout order. Inserting them again at the end, sorted by order,
  // restores the design's child order: placed as 2, 0, 1 they end as 0, 1, 2. Copies that have
  // since died or moved elsewhere are skipped.
  std::stable_sort(p.placed.begin(), p.placed.end(),
                   [](const Placed &a, const Placed &b) { return a.order < b.order; });
  for (const Placed &k : p.placed)
    if (Rs2IsLiveObject(k.copy) && H(k.copy)->container == H(p.C)) Rs2InsertChild(p.C, k.copy, nullptr);
  p.placed.clear();
}

uint16_t placeContainer(Placing &p) {
  // The steps depend on each other: the height limits must exist before the walk, and the final
  // size needs the used height and width that the walk adds up.
  if (uint16_t e = setupWidthAndHeight(p)) return e;
  if (uint16_t e = walk(p)) return e;
  if (uint16_t e = finishNextPage(p)) return e;
  reorderPlaced(p);
  RS2OBJECT *c = H(p.C);
  if (p.stretchH) {
    // Subtracting the negative inset adds the border back: 980 used with b = -20 gives a height of
    // 1000.
    c->height = p.usedH - p.iD.b;
    c->extentH = p.usedH;
  } else if ((lf(p.D) & (LF_SPLIT | LF_CLIP)) && c->height > p.H) {
    c->height = p.H;
    c->extentH = p.H - p.iD.b;
  }
  if (!CHECKFORCANCEL(FOdocumentOf(p.T))) return FMERR_STOPPED;
  if (p.stretchW) {
    int32_t AW = H(p.T)->width + p.iT.r - p.px;
    if (!(lf(p.T) & LF_STRETCHW) && p.usedW - p.iD.r > AW) p.usedW = AW + p.iD.r;
    c->extentW = p.usedW;
    c->width = p.usedW + p.iD.r;
  }
  return 0;
}

void *copyInto(FORMOBJ *D, void *T, int32_t x, int32_t y) {
  // The clone is made with these class layout bits off in the design object; they are put back
  // before the result is tested, so a failed clone changes nothing in the design.
  uint16_t saved = D->head.classLayoutFlags;
  D->head.classLayoutFlags &= ~(PL_CLASSLAYOUT_OUTPUT | PL_CLASSLAYOUT_REFIT);
  auto clone = own<RS2_CLONE>(D, FO_clone);
  void *C = clone ? clone(D, 1, T) : nullptr;
  D->head.classLayoutFlags = saved;
  if (!C) return nullptr;
  AFTERCLONE(C, 0);
  FMobj(C)->selFlags |= SEL_OUTPUTCOPY;
  RS2OBJECT *c = H(C);
  c->left = x, c->top = y;
  c->classLayoutFlags &= PL_CLASSLAYOUT_KEEP;
  c->rs2Values[0] = c->rs2Values[1] = 0;
  // A nonzero result means the copy didn't get into the container, so it has no owner there and is
  // destroyed here.
  if (Rs2InsertChild(T, C, nullptr)) {
    Rs2DestroyObject(C);
    return nullptr;
  }
  return C;
}

} // namespace

// Decides before cloning whether an object can be placed at all. Objects that stretch, split or
// clip accept any height from 0 up. A fixed object is refused for lack of height only in a
// container that fills the page; elsewhere it may stick out.
uint16_t CAN_INSTANTIATE(void *object, void *container, int32_t available) {
  if (!object) return FMERR_NOTHERE;
  FORMMGR *d = FOdocumentOf(object);
  bool printer = d && (d->runFlags & RPF_PRINTDEVICE);
  uint16_t fo = FOisFormObj(object) ? FMobj(object)->foFlags : 0;
  if (((fo & FOF_NOPRINTDEVICE) && printer) || ((fo & FOF_NOSCREENDEVICE) && !printer)) return FMERR_NOTHERE;
  if (available < 0) return FMERR_NOFIT;
  if (lf(object) & (LF_FILLH | LF_SPLIT | LF_CLIP)) return 0;
  if (container && H(object)->height > available && (lf(container) & LF_FILLH)) return FMERR_NOFIT;
  return 0;
}

uint16_t FOinstantiate(void *self, FOLAYOUTENTRY *L, int32_t available, int32_t x, int32_t y, void *T,
                       void **copy, FOLAYOUTENTRY **next) {
  // Cleared first, so that the caller finds null in both after any error.
  if (copy) *copy = nullptr;
  if (next) *next = nullptr;
  if (uint16_t r = CAN_INSTANTIATE(self, T, available)) return r;
  Placing p{FMobj(self), L, available, x, y, T};
  p.C = copyInto(p.D, T, x, y);
  if (!p.C) return SRVERR_NOMEM;
  bool leaf = !p.D->head.firstChild;
  // The caller's list is copied without its continuation data, which stays the caller's; walking
  // and shifting therefore copy the data of entries they carry on.
  p.n = leaf ? 0 : L ? FOcopyLayoutEntries(L, &p.E, 0, p.D) : FObuildLayoutEntries(p.D, &p.E);
  uint16_t r = 0;
  if (p.n == 0 && L && !leaf) {
    r = SRVERR_NOMEM;
  } else if (p.n == 0) {
    r = placeLeaf(p);
  } else {
    p.iD = innerOf(p.D);
    p.iT = innerOf(T);
    r = placeContainer(p);
  }
  if (r) {
    // Entries carried so far own their data, so it has to be freed before the array goes.
    for (uint16_t i = 0; i < p.carried; ++i) freeData(p.E[i].object, p.E[i].continuation, 0);
    SrvFree(p.E);
    // The placed copies lie inside C and go with it.
    if (p.next) FOfreeContinuations(self, p.next, 0);
    destroyCopy(p.C, FOdocumentOf(self), r);
    return r;
  }
  SrvFree(p.E);
  if (FORMMGR *d = FOdocumentOf(self); d && d->window) UpdateWindow(reinterpret_cast<HWND>(d->window));
  FMobj(p.C)->selFlags &= ~SEL_OUTPUTCOPY;
  if (copy) *copy = p.C;
  if (next)
    *next = p.next;
  else if (p.next)
    FOfreeContinuations(self, p.next, 0);
  FMuniqueObjectName(p.C, self, 1);
  return 0;
}

// ---- layout lists -----------------------------------------------------------------------------

uint16_t FOlayoutEntryCount(const FORMOBJ *o, uint16_t *mask) {
  // The mask states what holds for the children: 0x01 all keep x, 0x02 all keep y, 0x04 none
  // stretches in width, 0x08 none fills in height. Table frames and multi-record objects clear the
  // last two, as their size depends on the data.
  uint16_t m = 0x0F, n = 0;
  for (RS2OBJECT *c = o->head.firstChild; c; c = c->next) {
    ++n;
    uint16_t f = c->layoutFlags;
    if (f & LF_STRETCHW) m &= ~0x04;
    if (f & LF_FILLH) m &= ~0x08;
    if (!(f & LF_KEEPY)) m &= ~0x02;
    if (!(f & LF_KEEPX)) m &= ~0x01;
    if (FOisKind(c, CID_TABLEFRAME) || FOisKind(c, CID_MULTIRECORD)) m &= ~0x0C;
  }
  // These two conditions must match those in FObuildLayoutEntries, which fills exactly as many
  // entries as are counted here.
  if ((o->head.layoutFlags & LF_STRETCHW) && !isBand(o) && !isGroup(o)) ++n;
  if ((o->head.layoutFlags & LF_FILLH) && !isGroup(o)) ++n;
  if (mask) *mask = m;
  return n;
}

uint16_t FObuildLayoutEntries(FORMOBJ *D, FOLAYOUTENTRY **out) {
  *out = nullptr;
  uint16_t mask = 0;
  uint16_t n = FOlayoutEntryCount(D, &mask);
  if (!n) return 0;
  FOLAYOUTENTRY *e = allocList(n);
  if (!e) return 0;
  // Sorting is needless when the children are fixed in both directions. If all keep x and none
  // fills in height, the mask holds 0x01 and 0x08, and the child order serves as it is.
  if ((mask & (0x02 | 0x08)) && (mask & (0x01 | 0x04)))
    D->selFlags &= ~SEL_SORTLAYOUT;
  else
    D->selFlags |= SEL_SORTLAYOUT;
  // A saved sorted list is used again as long as the number of entries still matches.
  if (D->orderList && ::FOlayoutEntryCount(D) == n) {
    std::memcpy(e, D->orderList, (n + 1) * sizeof(FOLAYOUTENTRY));
    *out = e;
    return n;
  }
  uint16_t i = 0;
  for (RS2OBJECT *c = D->head.firstChild; c; c = c->next, ++i) {
    e[i].x = c->left, e[i].y = c->top;
    e[i].object = FMobj(c);
    e[i].order = i;
  }
  // An extent entry has no object and sets only one coordinate. The shift and adjust functions
  // tell width from height by the other one being 0.
  if ((D->head.layoutFlags & LF_STRETCHW) && !isBand(D) && !isGroup(D)) e[i++].x = D->head.extentW;
  if ((D->head.layoutFlags & LF_FILLH) && !isGroup(D)) e[i++].y = D->head.extentH;
  if ((D->selFlags & SEL_SORTLAYOUT) && FOsortLayoutEntries(n, e, mask) == 0) {
    // The sorted result is saved for the next call. If that copy can't be allocated, orderList
    // stays null and the caller still gets its list.
    SrvFree(D->orderList);
    D->orderList = allocList(n);
    if (D->orderList) std::memcpy(D->orderList, e, (n + 1) * sizeof(FOLAYOUTENTRY));
    if (FORMMGR *d = FOdocumentOf(D)) d->docFlags2 &= ~DF2_FOCUSSTALE;
  }
  *out = e;
  return n;
}

uint16_t FOcopyLayoutEntries(const FOLAYOUTENTRY *list, FOLAYOUTENTRY **out, uint16_t withData,
                             FORMOBJ *object) {
  *out = nullptr;
  if (!list) return 0;
  uint16_t n = 0;
  while (!(list[n].flags & LE_END)) ++n;
  FOLAYOUTENTRY *e = allocList(n);
  if (!e) return 0;
  std::memcpy(e, list, (n + 1) * sizeof(FOLAYOUTENTRY));
  bool sort = false;
  for (uint16_t i = 0; i < n; ++i) {
    if (withData) e[i].continuation = copyData(e[i]);
    // The list needs sorting as soon as one object may move in either direction, or an extent
    // entry stands anywhere but first.
    if (e[i].object ? (lf(e[i].object) & (LF_KEEPX | LF_KEEPY)) != (LF_KEEPX | LF_KEEPY) : i > 0) sort = true;
  }
  if (withData && object) {
    if (sort)
      object->selFlags |= SEL_SORTLAYOUT;
    else
      object->selFlags &= ~SEL_SORTLAYOUT;
  }
  *out = e;
  return n;
}

namespace {
// Tells whether b lies below a. With equal tops this holds only if a has no height and b has some.
// The tolerance lets b reach slightly into a: height 1000 and tolerance 60 accept an overlap of
// 100, being under 120 and under half the height. With tolerance 0 no overlap passes.
bool liesBelow(const RS2OBJECT *a, const RS2OBJECT *b, bool overlap, int32_t tolerance) {
  if (b->top < a->top) return false;
  if (overlap && !(b->left < a->left + a->width && a->left < b->left + b->width)) return false;
  if (b->top == a->top) return a->height == 0 && b->height != 0;
  int32_t bottom = a->top + a->height;
  if (b->top >= bottom) return true;
  int32_t into = bottom - b->top;
  return into < 2 * tolerance && into < a->height / 2;
}
// The same test as liesBelow turned sideways, with left and width in place of top and height.
bool liesRightOf(const RS2OBJECT *a, const RS2OBJECT *b, bool overlap, int32_t tolerance) {
  if (b->left < a->left) return false;
  if (overlap && !(b->top < a->top + a->height && a->top < b->top + b->height)) return false;
  if (b->left == a->left) return a->width == 0 && b->width != 0;
  int32_t right = a->left + a->width;
  if (b->left >= right) return true;
  int32_t into = right - b->left;
  return into < 2 * tolerance && into < a->width / 2;
}
} // namespace

// The answer 1 means that a goes before b, and it is the only value on which FOsortLayoutEntries
// swaps. Where the mask fixes one direction, the other coordinate alone decides; otherwise below
// is tried before right of.
int FOlayoutOrder(const FOLAYOUTENTRY *a, const FOLAYOUTENTRY *b, uint16_t mask, const FORMMGR *) {
  if (!a->object || !b->object) return a->object ? 1 : 0; // extent entries last
  const RS2OBJECT *A = &a->object->head, *B = &b->object->head;
  if (mask & (0x02 | 0x08)) return A->left < B->left || (A->left == B->left && A->width == 0);
  if (mask & (0x01 | 0x04)) return A->top < B->top || (A->top == B->top && A->height == 0);
  if (liesBelow(A, B, true, 0)) return 1;
  if (liesBelow(B, A, true, 0)) return A->top <= B->top ? 2 : 0;
  if (liesRightOf(A, B, true, 0)) return 1;
  if (liesRightOf(B, A, true, 0)) return A->left <= B->left ? 2 : 0;
  return A->top < B->top || (A->top == B->top && A->left <= B->left);
}

uint16_t FOsortLayoutEntries(uint16_t count, FOLAYOUTENTRY *list, uint16_t mask) {
  // The entries whose objects keep their place come first, in their order.
  auto pinned = [mask](const FOLAYOUTENTRY &e) {
    if (!e.object) return false;
    uint16_t f = lf(e.object);
    // When no child can change size, every object counts as pinned and the child order stays, with
    // the extent entries behind it.
    if (mask & 0x08) return (mask & 0x04) ? true : (f & LF_KEEPX) != 0;
    if (mask & 0x04) return (f & LF_KEEPY) != 0;
    return (f & (LF_KEEPX | LF_KEEPY)) == (LF_KEEPX | LF_KEEPY);
  };
  FOLAYOUTENTRY *mid = std::stable_partition(list, list + count, pinned);
  // The rest by the layout order (insertion: the order need not be transitive).
  for (FOLAYOUTENTRY *i = mid; i < list + count; ++i)
    for (FOLAYOUTENTRY *j = i; j > mid && FOlayoutOrder(j, j - 1, mask, nullptr) == 1; --j)
      std::swap(*j, *(j - 1));
  return 0;
}

void FOshiftFollowing(FOLAYOUTENTRY *following, uint16_t count, int32_t used, int32_t bottom, int32_t right,
                      int32_t left, void *) {
  struct Frame {
    int32_t bottom, left, right;
  };
  // Starts with the area of the child that moved. Each entry that moves because of it adds its own
  // old area, so the shift spreads to whatever lies below that one too.
  std::vector<Frame> frames{{bottom, left, right}};
  for (uint16_t i = 0; i < count && !(following[i].flags & LE_END); ++i) {
    FOLAYOUTENTRY &e = following[i];
    if (e.flags & LE_HANDLED) continue;
    if (!e.object) {
      if (e.x == 0) e.y = std::max(0, e.y - used);
      continue;
    }
    if (lf(e.object) & LF_KEEPY) continue;
    int32_t w = e.object->head.width;
    for (const Frame &f : frames) {
      // An entry moves only if it starts at or below the frame's bottom and overlaps it sideways.
      // With used 1000 and bottom 1400, an entry at 1500 goes to 500.
      if (e.y < f.bottom || !(e.x < f.right && f.left < e.x + w)) continue;
      // push_back may reallocate the vector and leave f dangling, so the loop has to be left after
      // this without touching f again.
      frames.push_back({e.y + e.object->head.height, e.x, e.x + w});
      e.y = std::max(0, e.y - used);
      if (e.continuation) e.continuation = copyData(e);
      e.flags |= LE_HANDLED;
      break;
    }
  }
}

void FOadjustFollowing(uint16_t count, FOLAYOUTENTRY *following, void *child, void *copy, int32_t bottom,
                       int32_t right) {
  RS2OBJECT *O = H(child);
  // The change against the design: a child designed to end at 300 that ends at 450 gives dy = 150,
  // and an object below it designed at 400 goes to 550.
  int32_t dy = bottom - (O->top + O->height), dx = right - (O->left + O->width);
  RS2RECT R;
  if (copy)
    Rs2GetObjectRect(copy, &R);
  else
    R = RS2RECT{O->left, O->top, O->left + O->width, O->top + O->height};
  RS2OBJECT *C = O->container;
  for (uint16_t i = 0; i < count && !(following[i].flags & LE_END); ++i) {
    FOLAYOUTENTRY &e = following[i];
    if (e.flags & LE_HANDLED) continue;
    if (!e.object) {
      if (C && e.x == 0 && dy) e.y = C->height + dy;
      if (C && e.y == 0 && dx) e.x = C->width + dx;
      continue;
    }
    RS2OBJECT *o = &e.object->head;
    // Whether o lies below is judged in the design, so earlier moves don't alter it. The sideways
    // overlap may be met either by the output positions or by the design positions.
    if (dy && !(o->layoutFlags & LF_KEEPY) && liesBelow(O, o, false, 0) &&
        ((e.x < R.right && R.left < e.x + o->width) ||
         (o->left < O->left + O->width && O->left < o->left + o->width))) {
      // Computed from the design position rather than e.y, so several children pushing the same
      // entry don't add up. The first one sets the position, and later ones replace it only with a
      // larger value.
      int32_t y = o->top + dy;
      if (!(e.flags & LE_BOUNDV) || e.boundY < y) {
        e.y = y;
        e.flags |= LE_BOUNDV;
        e.boundY = std::max(e.boundY, y);
      }
    }
    if (dx && !(o->layoutFlags & LF_KEEPX) && liesRightOf(O, o, false, 0) &&
        ((e.y < R.bottom && R.top < e.y + o->height) ||
         (o->top < O->top + O->height && O->top < o->top + o->height))) {
      int32_t x = o->left + dx;
      if (!(e.flags & LE_BOUNDH) || e.boundX < x) {
        e.x = x;
        e.flags |= LE_BOUNDH;
        e.boundX = std::max(e.boundX, x);
      }
    }
  }
}

void FOfreeContinuations(void *, FOLAYOUTENTRY *list, uint16_t flag) {
  if (!list) return;
  // Each entry's data goes through its object's own slot before the array is freed, so nested
  // lists are released from the inside out.
  for (FOLAYOUTENTRY *e = list; !(e->flags & LE_END); ++e) freeData(e->object, e->continuation, flag);
  SrvFree(list);
}

FOLAYOUTENTRY *FOcopyContinuations(void *self, FOLAYOUTENTRY *list) {
  FOLAYOUTENTRY *out = nullptr;
  // A count of 0 for a list that has entries means that the allocation failed, and null is
  // returned.
  if (!FOcopyLayoutEntries(list, &out, 1, FOisFormObj(self) ? FMobj(self) : nullptr) && list &&
      !(list->flags & LE_END))
    return nullptr;
  if (!out && list) {
    // An empty list (the end entry alone) is copied as such.
    out = allocList(0);
  }
  return out;
}

namespace {
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }
struct Install {
  Install() {
    FormObjClass.slots[FO_instantiate] = P(FOinstantiate);
    FormObjClass.slots[FO_freeContinuations] = P(FOfreeContinuations);
    FormObjClass.slots[FO_copyContinuations] = P(FOcopyContinuations);
  }
} g_install;
} // namespace

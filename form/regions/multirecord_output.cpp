// The Multirecord in report output: each page gets an output region (a
// clone of the design region without children) that is filled cell by
// cell in fill order with output copies of the master Record, one per
// record of the region's node, each made by the master's own slot 41.
// Filling stops when the cells are used (unless the region grows with its
// data), when the records run out or when the page is full; a region that
// goes on hands the report engine an MRCONTINUATION, a region that does
// not fit moves wholly to the next page, and records that cannot be shown
// are skipped with the clipping warning (string 215).
//
// The records are stepped with the report-run node services; a record
// stepped over and then given back (the region moves to the next page, or
// a copy is dropped) steps the node back as many records. A region whose
// first record does not fit even at the top of an empty page is reported
// with the clipping warning and its record passed over, so that the run
// goes on instead of asking for page after page.
//
// Results of slot 41: 0 placed (with a continuation when it goes on),
// FMERR_NOFIT (0x8501) nothing fits on this page, FMERR_NOTHERE or
// FMERR_NOOUTPUT (0x8550, 0x8551) no output here, FMERR_UNDEFREGION
// (0x8504) a region without master, FMERR_STOPPED (0x8502) the job was
// cancelled at the warning, FMERR_NOMEM (0x8101).
#include "fmmultirecord.h"

#include "fmplace.h"
#include "fmreportrun.h"
#include "fmservices.h"
#include "multirecord_internal.h"
#include "tablelink.h"

#include <rs2report.h>
#include <srv.h>

#include <algorithm>
#include <vector>

using namespace mr;

namespace {

enum : uint16_t {
  kCloneOutput = 0x0001,     // clone flags of the output region: no children
  kClipWarning = 215,        // "Daten werden wegen des Abschneidens nicht sichtbar sein."
  kFilling = SEL_OUTPUTCOPY, // selFlags of the output region while it is being filled
  kFixedHeightFlag = MRO_GROWSH,
};

// One output piece being filled.
struct Fill {
  FORMMULTIREC *m = nullptr;           // the design region
  FORMMGR *D = nullptr;                // the running report
  FORMMGR *P = nullptr;                // its output document
  RMRUN *run = nullptr;                // D's run record
  TABLELINK *node = nullptr;           // the top of the master's virtual tuple, null when unbound
  bool own = false;                    // the region drives its node (a detail table)
  bool grows = false;                  // output flags 0x0004 / 0x0008: the region grows with its data
  bool flow = false;                   // column flow
  FORMMULTIREC *out = nullptr;         // the output region
  FOLAYOUTENTRY *masterCont = nullptr; // the master continuation to use once
  bool started = false;                // the first cell is taken as begun with the master continuation
  bool more = false;                   // records remain
  uint16_t placed = 0, cells = 0;
  int advanced = 0; // records the node stepped forward in this piece
  int32_t x = 0, y = 0, startX = 0, startY = 0, right = 0, bottom = 0, limit = 0, lastW = 0, lastH = 0;
  int column = 1;
  FORMRECORD *tail = nullptr;        // the last copy chained
  FOLAYOUTENTRY *copyCont = nullptr; // the continuation the last copy left
  bool noDataAtEntry = false;
  bool passedOver = false; // a record had no copy and nothing is chained yet
};

bool noData(const Fill &f) { return f.run && (f.run->state & RST_NODATA); }
void setNoData(Fill &f, bool on) {
  if (f.run) f.run->state = uint16_t(on ? f.run->state | RST_NODATA : f.run->state & ~RST_NODATA);
}
bool atEnd(const Fill &f) { return !f.node || Rs2NodeAtEnd(f.P, f.node) > 0 || (f.node->state & RS_EOF); }

void refreshLevels(Fill &f) {
  if (!f.node || !f.P) return;
  if (f.run && (f.run->runFlags & RRF_NEWPAGE)) RMapplyToTupleTops(f.P, f.node, 0);
  RMsetTreeLevels(f.P, f.node, nullptr);
}

// Gives back the records this piece stepped over.
void giveBack(Fill &f) {
  for (; f.node && f.advanced > 0; --f.advanced) Rs2NodePriorRecord(f.P, f.node);
}

void destroyOut(Fill &f, void *dest) {
  if (!f.out) return;
  Rs2RemoveChild(dest, f.out);
  Rs2DestroyObject(f.out);
  f.out = nullptr;
}

void freeCopyCont(Fill &f, uint16_t mode) {
  if (!f.copyCont) return;
  if (auto free = ownSlot<FO_FREECONT>(f.m->master, FO_freeContinuations))
    free(f.m->master, f.copyCont, mode);
  f.copyCont = nullptr;
}

// Chains a new output copy behind the output region's master.
void chain(Fill &f, FORMRECORD *copy) {
  copy->nextCopy = nullptr;
  if (!f.out->master) {
    f.out->master = copy;
    copy->row = int16_t(f.advanced + 1);
  } else if (f.tail) {
    f.tail->nextCopy = copy;
  }
  copy->chainHead = f.out->master;
  f.tail = copy;
}

// Moves the cell position on after a copy; false when the piece ends here.
bool advanceCell(Fill &f, uint16_t across, uint16_t down) {
  if (f.m->layoutFlags & MRL_ROWORDER) {
    if (f.placed % across) {
      f.x += f.lastW + f.m->gapX;
      return true;
    }
    if (!f.more && f.grows) return false;
    int32_t next = f.bottom + f.m->gapY;
    if (next >= f.limit) return false;
    f.y = next, f.x = f.startX, f.bottom = f.y;
    return true;
  }
  if (f.flow || f.placed % down) {
    f.y += f.lastH + f.m->gapY;
    return true;
  }
  if (!f.more && f.grows) return false;
  f.x = f.right + f.m->gapX, f.y = f.startY, f.right = f.x;
  return true;
}

enum class Step { Go, Stop, Fail };

// A record that does not fit (0x8501) by the fill order: go on, stop, or fail the piece.
Step noFit(Fill &f, void *dest, uint16_t *result) {
  bool rowOrder = f.m->layoutFlags & MRL_ROWORDER;
  bool breaks = f.out->obj.head.layoutFlags & MRO_BREAKS;
  bool fixed = !(f.out->obj.head.layoutFlags & kFixedHeightFlag);
  if (rowOrder && !f.more) return Step::Stop;
  if (rowOrder && (breaks || fixed || f.flow)) {
    if (f.advanced > 0 && f.node) Rs2NodePriorRecord(f.P, f.node), --f.advanced;
    return Step::Stop;
  }
  if (!rowOrder && f.flow && f.tail) {
    f.x = f.right + f.m->gapX, f.y = f.startY, f.right = f.x;
    if (f.advanced > 0 && f.node) Rs2NodePriorRecord(f.P, f.node), --f.advanced;
    if (++f.column > std::max<int16_t>(f.m->across, 1)) return Step::Stop;
    return Step::Go;
  }
  if (!rowOrder && !f.flow && !f.more) {
    ++f.placed;
    return Step::Go;
  }
  destroyOut(f, dest);
  giveBack(f);
  setNoData(f, f.noDataAtEntry);
  *result = FMERR_NOFIT;
  return Step::Fail;
}

// The cell loop of the piece; 0 or the result that ends the slot.
uint16_t fillCells(Fill &f, void *dest) {
  uint16_t across = uint16_t(std::max<int16_t>(f.m->across, 1)),
           down = uint16_t(std::max<int16_t>(f.m->down, 1));
  auto inst = ownSlot<FO_INSTANTIATE>(f.m->master, FO_instantiate);
  if (!inst) return FMERR_NOOUTPUT;
  for (int guard = 0; ((f.more && f.grows) || f.placed < f.cells) && guard < 0x7FFF; ++guard) {
    if (f.more && (f.tail || f.started) && f.node) {
      Rs2NodeNextRecord(f.P, f.node);
      ++f.advanced;
    }
    f.started = true;
    void *made = nullptr;
    FOLAYOUTENTRY *next = nullptr;
    FOLAYOUTENTRY *use = f.masterCont;
    f.masterCont = nullptr;
    uint16_t e = inst(f.m->master, use, f.limit - f.y, f.x, f.y, f.out, &made, &next);
    if (e == 0 && made && FRisRecord(made)) {
      RS2OBJECT *h = Rs2Head(made);
      f.right = std::max(f.right, h->left + h->width);
      f.bottom = std::max(f.bottom, h->top + h->height);
      ++f.placed;
      f.lastW = h->width, f.lastH = h->height;
      chain(f, FRrecord(made));
      f.copyCont = next;
    } else if (e == FMERR_NOFIT) {
      uint16_t result = 0;
      Step s = noFit(f, dest, &result);
      if (s == Step::Fail) return result;
      if (s == Step::Stop) break;
      continue;
    } else if (e == FMERR_NOTHERE || e == FMERR_NOOUTPUT || (e == 0 && !made)) {
      if (!f.tail) f.passedOver = true;
    } else {
      setNoData(f, f.noDataAtEntry);
      return e ? e : uint16_t(FMERR_NOOUTPUT);
    }
    if (f.node && f.more) refreshLevels(f);
    if (f.copyCont) break;
    if (!advanceCell(f, across, down)) {
      f.more = !atEnd(f);
      break;
    }
    f.more = !atEnd(f);
    if (!f.more) {
      setNoData(f, true);
      if (f.node && (f.m->master->recFlags & RECF_DROPEMPTY) && !f.own) break;
    }
  }
  return 0;
}

// Step 7: the records of a first page.
uint16_t firstRecords(Fill &f, bool *skipLoop) {
  *skipLoop = false;
  if (!f.node) return 0;
  uint16_t e = 0;
  if (f.own) {
    e = Rs2NodeFirstRecord(f.P, f.node);
  } else if (noData(f)) {
    return FMERR_NOOUTPUT;
  }
  if (e) {
    f.more = false;
    if (f.m->master->recFlags & RECF_DROPEMPTY)
      *skipLoop = true;
    else
      setNoData(f, true);
  } else {
    setNoData(f, false);
    f.more = !atEnd(f);
  }
  return 0;
}

// A copy of the region's output into the destination, set up for filling.
FORMMULTIREC *makeOut(FORMMULTIREC *m, void *dest) {
  auto clone = ownSlot<RS2_CLONE>(m, FO_clone);
  auto *o = clone ? static_cast<FORMMULTIREC *>(clone(m, kCloneOutput, dest)) : nullptr;
  if (!o) return nullptr;
  m->obj.cloneLink = nullptr;
  o->master = nullptr;
  o->obj.selFlags |= kFilling;
  o->obj.head.classLayoutFlags &= uint16_t(~0x000C);
  o->obj.head.rs2Values[0] = o->obj.head.rs2Values[1] = 0;
  return o;
}

// When nothing at all was placed at the top of a page: the record is reported and passed over.
bool hopeless(const Fill &f, void *dest, uint16_t e) {
  return e == FMERR_NOFIT && !f.placed && f.out && Rs2Head(dest)->firstChild == &f.out->obj.head &&
         !f.out->obj.head.next;
}

uint16_t skipHopeless(Fill &f) {
  if (PRINTERROR(f.P, f.P ? f.P->window : 0, 1, kClipWarning) && f.run && (f.run->state & RST_FAILED))
    return FMERR_STOPPED;
  if (f.node) Rs2NodeNextRecord(f.P, f.node);
  return FMERR_NOOUTPUT;
}

uint16_t Multirecord_instantiate(void *self, FOLAYOUTENTRY *contIn, int32_t available, int32_t x, int32_t y,
                                 void *dest, void **outPtr, FOLAYOUTENTRY **nextOut) {
  if (outPtr) *outPtr = nullptr;
  if (nextOut) *nextOut = nullptr;
  FORMMULTIREC *m = MRregion(self);
  if (!m->master) return FMERR_UNDEFREGION;
  if (uint16_t r = CAN_INSTANTIATE(self, dest, available); r == FMERR_NOTHERE) return r;
  auto *cont = reinterpret_cast<MRCONTINUATION *>(contIn);
  Fill f;
  f.m = m, f.D = docOf(self), f.P = docOf(dest), f.run = f.D ? RMrunOf(f.D) : nullptr;
  f.node = m->master->link ? FLTOPOFVTUPLE(m->master->link) : nullptr;
  f.own = !f.node || !f.D || f.node != f.D->dataModel;
  f.grows = m->obj.head.layoutFlags & (MRO_GROWSW | MRO_GROWSH);
  f.flow = m->layoutFlags & MRL_COLUMNFLOW;
  f.noDataAtEntry = noData(f);
  f.out = makeOut(m, dest);
  if (!f.out) return FMERR_NOMEM;
  RS2RECT inset{0, 0, 0, 0};
  FOBINNERBOX(f.out, &inset, f.out->frame);
  Rs2InsertChild(dest, f.out, nullptr);
  RS2RECT at{cont ? cont->left : x, cont ? -inset.top : y, 0, 0};
  at.right = at.left + m->obj.head.width, at.bottom = at.top + m->obj.head.height;
  Rs2SetObjectRect(f.out, &at);
  if (cont) f.masterCont = cont->master, f.started = cont->master != nullptr;
  f.out->obj.head.layoutFlags |= MRO_GROWSW | MRO_GROWSH;
  if ((m->layoutFlags & MRL_ROWORDER) == 0) f.out->obj.head.layoutFlags &= uint16_t(~MRO_BREAKS);
  if (m->across != 1) m->master->obj.head.layoutFlags &= uint16_t(~MRO_BREAKS);
  bool skipLoop = false;
  if (cont) {
    f.more = f.node != nullptr;
    if (!cont->master && f.node) f.started = true;
  } else if (uint16_t e = firstRecords(f, &skipLoop)) {
    destroyOut(f, dest);
    return e;
  }
  f.placed = cont ? cont->count : 0;
  f.cells = uint16_t(std::max<int16_t>(m->across, 1) * std::max<int16_t>(m->down, 1));
  f.x = f.startX = m->master->obj.head.left, f.y = f.startY = m->master->obj.head.top;
  f.right = f.x, f.bottom = f.y;
  f.limit = available + inset.bottom;
  uint16_t e = skipLoop ? 0 : fillCells(f, dest);
  setNoData(f, f.noDataAtEntry);
  if (e) {
    if (f.out && hopeless(f, dest, e)) {
      destroyOut(f, dest);
      return skipHopeless(f);
    }
    if (f.out) destroyOut(f, dest);
    return e;
  }
  if (!f.out->master) {
    if (f.more && (f.out->obj.head.layoutFlags & (MRO_GROWSH | MRO_BREAKS))) {
      bool top = Rs2Head(dest)->firstChild == &f.out->obj.head && !f.out->obj.head.next;
      destroyOut(f, dest);
      giveBack(f);
      if (top) return skipHopeless(f);
      return FMERR_NOFIT;
    }
  }
  if (!f.flow && f.out->master) {
    bool more = f.more;
    if (uint16_t a =
            MRarrangeOutputCopies(&f.out->obj, &m->obj, f.limit, &more, (m->layoutFlags & MRL_ROWORDER) != 0,
                                  &f.bottom, &f.right, &f.copyCont, &f.placed, cont && cont->master)) {
      freeCopyCont(f, 0);
      destroyOut(f, dest);
      giveBack(f);
      return a;
    }
    f.more = more;
  }
  // The continuation.
  FOLAYOUTENTRY *cc = f.copyCont;
  bool allUsed = f.placed >= f.cells && !f.grows;
  if (!f.more && !cc) {
    // nothing goes on
  } else if (!cc && ((!f.own && f.flow) || allUsed)) {
    if (f.own) MRskipRecords(f.D, f.P, f.node, f.out->master ? 1 : 0);
  } else if (!f.out->obj.head.firstChild) {
    destroyOut(f, dest);
    return FMERR_NOOUTPUT;
  } else if (!(m->obj.head.layoutFlags & MRO_BREAKS) && !f.flow) {
    freeCopyCont(f, 1);
    MRskipRecords(f.D, f.P, f.node, 1);
  } else {
    auto *c = static_cast<MRCONTINUATION *>(SrvAlloc(sizeof(MRCONTINUATION)));
    if (!c) {
      freeCopyCont(f, 0);
      destroyOut(f, dest);
      return FMERR_NOMEM;
    }
    c->left = f.out->obj.head.left;
    c->master = cc;
    c->count = f.grows ? 0 : f.placed;
    f.copyCont = nullptr;
    if (nextOut)
      *nextOut = reinterpret_cast<FOLAYOUTENTRY *>(c);
    else
      MRfreeContinuation(&m->obj, c, 0);
  }
  if (!f.out->obj.head.firstChild) {
    destroyOut(f, dest);
    return FMERR_NOOUTPUT;
  }
  f.out->obj.selFlags &= uint16_t(~kFilling);
  f.out->obj.head.extentW = f.right, f.out->obj.head.extentH = f.bottom;
  f.out->obj.head.height = f.bottom > f.limit ? available : f.bottom - inset.bottom;
  f.out->obj.head.width = f.right - inset.right;
  if (outPtr) *outPtr = f.out;
  return 0;
}

void Multirecord_freeLinks(void *self, FOLAYOUTENTRY *list, uint16_t mode) {
  MRfreeContinuation(FMobj(self), reinterpret_cast<MRCONTINUATION *>(list), mode);
}

FOLAYOUTENTRY *Multirecord_copyLinks(void *self, FOLAYOUTENTRY *list) {
  auto *c = reinterpret_cast<MRCONTINUATION *>(list);
  if (!c) return nullptr;
  auto *n = static_cast<MRCONTINUATION *>(SrvAlloc(sizeof(MRCONTINUATION)));
  if (!n) return nullptr;
  *n = *c;
  FORMRECORD *master = MRregion(self)->master;
  auto copy = c->master && master ? ownSlot<FO_COPYCONT>(master, FO_copyContinuations) : nullptr;
  n->master = copy ? copy(master, c->master) : nullptr;
  return reinterpret_cast<FOLAYOUTENTRY *>(n);
}

struct OutputSlots {
  OutputSlots() {
    OBJCLASS &c = MultirecordClass;
    c.slots[FO_instantiate] = P(Multirecord_instantiate);
    c.slots[FO_freeContinuations] = P(Multirecord_freeLinks);
    c.slots[FO_copyContinuations] = P(Multirecord_copyLinks);
  }
} g_outputSlots;

} // namespace

namespace {

// The copies of out's chain, in chain order.
std::vector<FORMRECORD *> outputChain(FORMMULTIREC *out) {
  std::vector<FORMRECORD *> v;
  for (FORMRECORD *r = out->master; r && v.size() < size_t(kMaxMembers); r = r->nextCopy) v.push_back(r);
  return v;
}

// The rows below the limit for copies of the height maxH (integer divisions).
int32_t rowsThatFit(const std::vector<FORMRECORD *> &v, int32_t limit, int16_t gapY, int32_t maxH,
                    bool withCont, bool continuingPiece) {
  if (maxH <= 0) return INT32_MAX;
  int32_t h = v.back()->obj.head.height;
  bool second = continuingPiece && v.size() > 1;
  int32_t top = second ? v[1]->obj.head.top : v[0]->obj.head.top;
  if (withCont) return (limit - h - gapY - top) / maxH + (second ? 2 : 1);
  return (limit - top) / maxH + (second ? 1 : 0);
}

} // namespace

extern "C" {

uint16_t MRarrangeOutputCopies(FORMOBJ *outObj, FORMOBJ *designObj, int32_t limit, bool *more, bool rowOrder,
                               int32_t *bottom, int32_t *right, FOLAYOUTENTRY **masterCont, uint16_t *count,
                               bool continuingPiece) {
  FORMMULTIREC *out = MRregion(outObj), *m = MRregion(designObj);
  if (!out->master || !m->master || !(m->master->obj.head.layoutFlags & (MRO_GROWSW | MRO_GROWSH))) return 0;
  std::vector<FORMRECORD *> v = outputChain(out);
  int32_t across = std::max<int16_t>(m->across, 1), down = std::max<int16_t>(m->down, 1);
  int32_t maxW = 0, maxH = 0;
  for (FORMRECORD *r : v) maxW = std::max(maxW, r->obj.head.width), maxH = std::max(maxH, r->obj.head.height);
  int32_t x0 = v[0]->obj.head.left, y0 = v[0]->obj.head.top;
  int32_t n = int32_t(v.size());
  int32_t rows = rowOrder ? (n + across - 1) / across : down;
  int32_t fit = rowsThatFit(v, limit, m->gapY, maxH, *masterCont != nullptr, continuingPiece);
  bool heightFollows = out->obj.head.layoutFlags & MRO_GROWSH;
  bool breaks = m->obj.head.layoutFlags & MRO_BREAKS;
  int32_t counted = n;
  if (fit < rows) {
    if (*masterCont && m->master)
      if (auto free = ownSlot<FO_FREECONT>(m->master, FO_freeContinuations)) free(m->master, *masterCont, 0);
    *masterCont = nullptr;
    if (rowOrder && breaks && rows > 1)
      counted = std::max<int32_t>(fit, 0) * across;
    else if (heightFollows)
      return FMERR_NOFIT;
  }
  FORMMGR *P = docOf(outObj);
  int32_t x = x0, y = y0, rowH = 0;
  FORMRECORD *prev = nullptr;
  for (int32_t j = 1; j <= n; ++j) {
    FORMRECORD *r = v[size_t(j - 1)];
    int32_t h = (j == 1 && continuingPiece) ? r->obj.head.height : maxH;
    bool drop = j > counted || (heightFollows && y + h > limit);
    if (drop) {
      if (rowOrder && breaks && j > 1) {
        if (prev) prev->nextCopy = nullptr;
        *more = true;
        for (int32_t k = j; k <= n; ++k) {
          FORMRECORD *c = v[size_t(k - 1)];
          Rs2RemoveChild(outObj, c);
          Rs2DestroyObject(c);
          if (m->master->link && P) Rs2NodePriorRecord(P, FLTOPOFVTUPLE(m->master->link));
          if (*count) --*count;
        }
        break;
      }
      if (heightFollows) return FMERR_NOFIT;
    }
    RS2RECT cell{x, y, x + maxW, y + h};
    Rs2SetObjectRect(r, &cell);
    *right = std::max(*right, cell.right), *bottom = std::max(*bottom, cell.bottom);
    rowH = std::max(rowH, h);
    if (rowOrder) {
      if (j % across) {
        x += maxW + m->gapX;
      } else {
        x = x0, y += rowH + m->gapY, rowH = 0;
      }
    } else if (j % down) {
      y += h + m->gapY;
    } else {
      x += maxW + m->gapX, y = y0;
    }
    prev = r;
  }
  return 0;
}

void MRfreeContinuation(FORMOBJ *region, MRCONTINUATION *c, uint16_t mode) {
  if (!c) return;
  FORMMULTIREC *m = MRregion(region);
  if (mode && m->master && m->master->link) {
    FORMMGR *D = docOf(region);
    MRskipRecords(D, D ? RMoutputOf(D) : nullptr, FLTOPOFVTUPLE(m->master->link), 0);
  }
  if (c->master && m->master)
    if (auto free = ownSlot<FO_FREECONT>(m->master, FO_freeContinuations)) free(m->master, c->master, mode);
  SrvFree(c);
}

uint16_t MRskipRecords(FORMMGR *report, FORMMGR *output, TABLELINK *node, uint16_t advanceFirst) {
  if (!node) return 0;
  RMRUN *run = report ? RMrunOf(report) : nullptr;
  PRINTERROR(report, report ? report->window : 0, 1, kClipWarning);
  if (run && (run->state & RST_FAILED)) return FMERR_STOPPED;
  if (run && (run->runFlags & RRF_NEWPAGE) && output) RMapplyToTupleTops(output, node, 0);
  for (int guard = 0; guard < 0x7FFFFFFF && !(Rs2NodeAtEnd(output, node) > 0) && !(node->state & RS_EOF);
       ++guard) {
    if (advanceFirst) {
      if (uint16_t e = Rs2NodeNextRecord(output, node)) return e == RS2RUN_END ? uint16_t(0) : e;
      if (output) RMsetTreeLevels(output, node, nullptr);
    }
    advanceFirst = 1;
  }
  return 0;
}

} // extern "C"

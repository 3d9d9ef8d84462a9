// The document's move-record slot of a running form (slot 41 of FormData)
// and the synchronisation of links with the rows their record regions show.
//
// A link shows a window of rowCount rows (1 without a record region); its
// currentRow is the row of the window its record stands in, regionRow the
// row the region shows as current, and the owner word says which row of its
// master a one-to-many detail belongs to (TL_ANYOWNER: every row). The slot
// moves the link (absolutely or by a count), keeps currentRow inside the
// window, brings the masters first and the other links afterwards to the
// rows their regions show, re-sets the engine's row window and tells the
// document (notification 24, or 25 when the move went to an end or left
// the window).
//
// Results: 0, the engine's result of the move (ENGERR_BOF and ENGERR_EOF at the
// ends), FMERR_SHORTMOVE when a relative move stopped short although the
// engine answered success, or the first error of a synchronisation.
#include "datamode_refresh_internal.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmobject.h"
#include "fmservices.h"
#include "formfield.h"

#include <cvcoedit.h>
#include <srv.h>

namespace {

// Third flag word: the summaries walk the link's table (set by the
// summaries); a short move then is no sign of stale rows.
constexpr uint16_t kSummaryWalk = 0x0040;

int16_t rows(const TABLELINK *l) { return l->rowCount ? static_cast<int16_t>(l->rowCount) : 1; }
bool isOneToOne(const TABLELINK *l) { return l->master && (l->linkFlags & TL_ONETOONE); }
bool isOneToMany(const TABLELINK *l) { return l->master && (l->linkFlags & TL_ONETOMANY); }
bool onRecord(const TABLELINK *l) { return (l->state & RS_VALID) && !(l->state & (RS_BOF | RS_EOF)); }
FORMMGR *docOf(void *object) { return object ? FMdoc(object) : nullptr; }

// The coedit layer edits or inserts the record the link holds locked.
bool editsLockedRecord(TABLELINK *l) {
  if (!(l->state & RS_LOCKED) || !l->cursor) return false;
  uint16_t mode = 0;
  if (KVIGETCOEDMODE(l->cursor, &mode) != 0) return false;
  return mode == COED_MODE_EDIT || mode == COED_MODE_INSERT;
}

// The link's cursor went back to a record it showed: the row is the region's.
void returnedToRegionRow(TABLELINK *l) {
  if (l->regionRow != -1) l->currentRow = l->regionRow;
  l->state &= static_cast<uint16_t>(~(RS_BOF | RS_EOF));
}

// Where a link whose current row is unknown starts counting from.
void findStartOfUnknownRow(TABLELINK *l) {
  if (isOneToOne(l)) {
    FMMOVEBOF(l);
    return;
  }
  if (editsLockedRecord(l)) {
    if (EngGotoBookmark(l->cursor, nullptr) == 0) returnedToRegionRow(l);
    return;
  }
  // The record the region showed, while it still belongs to the master's
  // current record (after the master moved it belongs to another).
  if (l->regionBookmark && EngGotoBookmark(l->cursor, l->regionBookmark) == 0 &&
      EngReadRecord(l->cursor, 0, l->record, nullptr) == 0 && DMrecordFitsMaster(l)) {
    returnedToRegionRow(l);
    return;
  }
  FMMOVEBOF(l);
}

// A relative move of the slot (step 4): sets MV_INWINDOW or MV_LEFTWINDOW
// in *f and keeps the current row inside the window.
uint16_t moveRelative(FORMMGR *d, TABLELINK *l, int16_t n, uint16_t *f, int16_t *moved) {
  uint16_t s = l->state;
  int16_t r0 = l->currentRow;
  int fits = FDMmoveFitsWindow(l, n);
  uint16_t e = FMMOVERECORD(l, n, moved);
  if (*moved != n) {
    if (fits && !(l->flags2 & TL2_NOTICERUNNING)) FDMrereadLink(d ? d : l->document, l, 1, 0, 0);
    if (e == 0) e = FMERR_SHORTMOVE;
  }
  int32_t t = int32_t{r0} + *moved;
  if (t < 0 || t >= rows(l))
    *f |= MV_LEFTWINDOW;
  else if (*moved != 0)
    *f |= MV_INWINDOW;
  else if (rows(l) <= 1 && n > 0 && ((l->state ^ s) & RS_EOF))
    *f |= MV_LEFTWINDOW;
  l->currentRow = (t >= 0 && t < rows(l)) ? static_cast<int16_t>(t) : r0;
  return e;
}

// An absolute move of the slot (step 3): the first that f names.
uint16_t moveAbsolute(TABLELINK *l, int32_t row, uint16_t *f) {
  uint16_t e;
  if (*f & (MV_BOF | MV_FIRST)) {
    e = (*f & MV_BOF) ? FMMOVEBOF(l) : FMFIRSTRECORD(l);
    if (!e) *f |= MV_LEFTWINDOW;
    return e;
  }
  e = (*f & MV_EOF) ? FMMOVEEOF(l) : FMLASTRECORD(l);
  if (e) return e;
  *f |= MV_LEFTWINDOW;
  if (row != MV_REGIONROW) l->currentRow = static_cast<int16_t>(row);
  return 0;
}

// FDMsyncOtherLinks over a sibling chain; *last: the last synchronisation's result.
void syncOthers(FORMMGR *d, TABLELINK *l, TABLELINK *skip, uint16_t options, uint16_t *last) {
  for (; l; l = l->next) {
    if (isOneToMany(l) && l->owner != TL_ANYOWNER &&
        static_cast<int16_t>(l->owner) != FOlinkTop(l->master)->currentRow)
      continue; // it belongs to another row of its master, with its details
    if (l != skip) {
      *last = FDMsyncLinkToRow(d, l, (l->state & RS_BOF) ? 0 : l->regionRow, 0);
      if (options & (MV_SETWINDOW | MV_REMEMBER)) FMsetEngineRowWindow(l, 0);
      if (options & MV_REMEMBER) FDMrememberRegionPosition(l);
    }
    syncOthers(d, l->oneToOne, skip, options, last);
    syncOthers(d, l->oneToMany, skip, options, last);
  }
}

} // namespace

extern "C" {

void FDMfreeRegionBookmark(TABLELINK *l) {
  if (!l) return;
  SrvFree(l->regionBookmark);
  l->regionBookmark = nullptr;
}

int FDMmoveFitsWindow(TABLELINK *l, int16_t delta) {
  if (!l || l->rowCount <= 1 || l->currentRow < 0) return 0;
  int32_t t = int32_t{l->currentRow} + delta;
  if (t < 0 || t > l->rowCount - 1) return 0;
  if (t <= l->currentRow) return 1;
  if (l->regionRow >= t) return 1;
  if (l->reposition >= 0 && static_cast<uint16_t>(l->regionRow + l->reposition) >= static_cast<uint16_t>(t))
    return 1;
  return 0;
}

uint16_t FDMmoveLinkToRow(TABLELINK *l, int16_t row, uint16_t *moved) {
  if (l->flags3 & TL3_REFRESHREQ) FDMENTERREFRESH(l);
  *moved = 0;
  int32_t delta = int32_t{row} - l->currentRow;
  if (delta == 0 && onRecord(l)) return 0;
  if (l->currentRow == -1) {
    findStartOfUnknownRow(l);
    delta = int32_t{row} - l->currentRow;
  }
  int16_t d16 = static_cast<int16_t>(delta);
  int fits = FDMmoveFitsWindow(l, d16);
  int16_t m = 0;
  uint16_t r = FMMOVERECORD(l, d16, &m);
  if ((l->state & RS_EOF) && d16 == 0 && r == ENGERR_EOF) r = 0;
  if (d16 != 0 && m != 0) *moved = 1;
  if (m == d16) return r;
  if (fits && !(l->flags2 & TL2_NOTICERUNNING) && !(l->flags3 & kSummaryWalk))
    FDMrereadLink(l->document, l, 1, 0, 0);
  return r ? r : uint16_t{FMERR_SHORTMOVE};
}

uint16_t FDMsyncLinkToRow(FORMMGR *d, TABLELINK *l, int32_t row, uint16_t f) {
  if (!l) return 0;
  if (l->master && (f & MV_SYNC)) {
    int32_t masterRow = isOneToOne(l) ? row : static_cast<int16_t>(l->owner);
    if (uint16_t r = FDMsyncLinkToRow(d, l->master, masterRow, MV_SYNC)) return r;
  }
  int16_t target = isOneToOne(l) ? 0 : row == MV_REGIONROW ? l->regionRow : static_cast<int16_t>(row);
  if (f & MV_ABSOLUTE) return 0;
  if (onRecord(l) && l->currentRow == target) return 0;
  uint16_t moved = 0;
  uint16_t r = FDMmoveLinkToRow(l, target, &moved);
  if ((f & MV_NOTIFY) && moved) FDMnotifyMoved(d, l, 1, MV_INWINDOW);
  return r;
}

void FDMrememberRegionPosition(TABLELINK *link) {
  TABLELINK *q = FOlinkTop(link);
  if (!q) return;
  if (!(q->state & RS_VALID)) FMMOVERECORD(q, 0, nullptr);
  if (q->state & RS_BOF) {
    q->regionRow = 0;
    FDMfreeRegionBookmark(q);
  } else {
    q->regionRow = q->currentRow;
    if (isOneToMany(q) && q->cursor) {
      if (!q->regionBookmark) q->regionBookmark = SrvAlloc(q->props.bookmarkSize ? q->props.bookmarkSize : 1);
      if (!q->regionBookmark || EngGetBookmark(q->cursor, q->regionBookmark) != 0) FDMfreeRegionBookmark(q);
    }
  }
  q->cachedPos = -1;
}

uint16_t FDMsyncOtherLinks(FORMMGR *d, TABLELINK *l, TABLELINK *skip, uint16_t options) {
  uint16_t last = 0;
  syncOthers(d, l, skip, options, &last);
  return last;
}

void FDMnotifyMoved(FORMMGR *d, TABLELINK *l, int16_t value, uint16_t flags) {
  if (!d) return;
  NOTIFYPACKET p{};
  p.type = (flags & MV_LEFTWINDOW) ? NP_TUPLEMOVEDEND : NP_TUPLEMOVED;
  p.answer = l;
  p.valueWord = static_cast<uint16_t>(value);
  FMNOTIFY(d, &p);
}

FMAPI uint16_t FormData_moveRecord(void *document, void *object, TABLELINK *l, int32_t row, int16_t n,
                                   uint16_t f) {
  if (!l) return 0;
  FORMMGR *d = docOf(document);
  if (f & MV_REMEMBER) FMsetLinkFlagsTree(l, TL2_SCROLLCACHE, 0);
  uint16_t result = 0;
  int16_t moved = 0;
  bool failed = false;
  if (f & MV_SYNC) {
    if (object && (FMobj(object)->selFlags & SEL_ROWFROMLINK)) row = FOlinkTop(l)->regionRow;
    result = FDMsyncLinkToRow(d, l, row, f);
    failed = result != 0;
  }
  if (!failed && (f & MV_ABSOLUTE)) {
    result = moveAbsolute(l, row, &f);
    failed = result != 0;
  } else if (!failed && (f & MV_RELATIVE)) {
    result = moveRelative(d, l, n, &f, &moved);
  }
  if (!failed && (f & (MV_SETWINDOW | MV_REMEMBER))) {
    if (f & (MV_KEEPFROMLAST | MV_KEEPROW))
      FMfixRowWindow(l, static_cast<uint16_t>(f & (MV_KEEPFROMLAST | MV_KEEPROW)));
    FMsetEngineRowWindow(l, 0);
    if (f & MV_REMEMBER) FDMrememberRegionPosition(l);
  }
  if ((f & MV_NOTIFY) && (f & (MV_INWINDOW | MV_LEFTWINDOW))) FDMnotifyMoved(d, l, moved, f);
  if (f & MV_SYNCOTHERS) FDMsyncOtherLinks(d, l, l, static_cast<uint16_t>(f & (MV_SETWINDOW | MV_REMEMBER)));
  if (f & MV_REMEMBER) FMsetLinkFlagsTree(l, 0, TL2_SCROLLCACHE);
  return result;
}

} // extern "C"

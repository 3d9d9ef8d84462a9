// Record navigation of table links: moves to the ends and by rows, the
// record state word (RS_*), the current row inside the row window a record
// region shows and the engine's row window of the refresh layer, sequence
// and record numbers, the cached record count, positioning by number, and
// the two bookends taken before an edit that later tell whether the posted
// record moved among its neighbours.
//
// Every move goes through the link's engine cursor, which carries the
// refresh and coedit layers when the link is edited. A failed move leaves
// RS_NOREC set, never a stale RS_VALID; ENGERR_BOF and ENGERR_EOF are the normal
// ends of a move and are returned to the caller.
//
// Counting: tables with sequence numbers answer positions and counts from
// the engine; the others count by stepping a read-only clone, and the
// count is cached until the link is repositioned. An engine count of -1
// or beyond 31 bits is unknown (-1), sums are taken in 64 bits and clamped
// where a 16-bit word keeps them. Clones, snapshots and bookmarks are
// always released, also on failure.
#include "fmrecord.h"

#include "fmclasses.h"
#include "fmobject.h"
#include "srv.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kCloneForCount = CL_BUFFER | CL_CURSOR | CL_READONLY; // 0x010A

bool hasRefresh(const TABLELINK *l) { return l->mode & LM_REFRESH; }
bool isReadOnly(const TABLELINK *l) { return l->flags2 & TL2_READONLY; }
void setBits(TABLELINK *l, uint16_t bits) { l->state |= bits; }
void clearBits(TABLELINK *l, uint16_t bits) { l->state &= static_cast<uint16_t>(~bits); }
uint16_t rows(const TABLELINK *l) { return l->rowCount ? l->rowCount : 1; }

void freeScrollCache(TABLELINK *l) {
  SrvFree(l->scrollCache);
  l->scrollCache = nullptr;
  l->flags2 &= static_cast<uint16_t>(~TL2_SCROLLCACHE);
}

// The record-state change of a repositioned master, passed to the links
// that depend on it (its details and theirs), not to the link itself.
void passToDependants(TABLELINK *l, uint16_t set, uint16_t clear) {
  for (TABLELINK *list : {l->oneToOne, l->oneToMany})
    for (TABLELINK *c = list; c; c = c->next) FMsetLinkState(c, set, clear);
}

int32_t clampCount(int64_t n) { return n < 0 ? -1 : n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n); }

// The engine's record count, or -1 when it answers none a count can be.
int32_t engineCount(ENGCUR cursor) {
  uint32_t n = 0;
  if (EngRecordCount(cursor, &n) != 0 || n > static_cast<uint32_t>(INT32_MAX)) return -1;
  return static_cast<int32_t>(n);
}

void refreshIfRequested(TABLELINK *l) {
  if (l->flags3 & TL3_REFRESHREQ) FDMENTERREFRESH(l);
}

// Steps the cursor by single records without buffers, at most n times;
// answers the steps made.
int64_t stepBare(ENGCUR cursor, bool forward, int64_t n) {
  int64_t i = 0;
  while (i < n && (forward ? EngNextRecord(cursor, 0, nullptr, nullptr)
                           : EngPriorRecord(cursor, 0, nullptr, nullptr)) == 0)
    ++i;
  return i;
}

// Runs walk(cursor) inside a refresh snapshot of the link and puts the
// cursor back: by leaving the snapshot when this call opened it, else by
// stepping back the way the walk went (back(steps)).
template <class Walk, class Back> int64_t inSnapshot(TABLELINK *l, Walk walk, Back back) {
  bool wasOpen = l->state & RS_SNAPSHOT;
  if (!wasOpen) FDMENTERREFRESH(l);
  int64_t steps = walk(l->cursor);
  if (!wasOpen)
    FDMEXITREFRESH(l);
  else
    back(steps);
  return steps;
}

// The sequence number of the cursor's position: s, or count + 1 after the
// last record; 0 when unknown.
int64_t currentSeqNo(TABLELINK *l) {
  ENGRECPROPS p{};
  uint16_t e = EngReadRecord(l->cursor, 0, nullptr, &p);
  if (e == 0) return p.seqNum;
  if (e == ENGERR_EOF) {
    int32_t n = engineCount(l->cursor);
    return n < 0 ? 0 : int64_t{n} + 1;
  }
  return 0;
}

// One step of a relative move (n is -1, 0 or 1); *counts is cleared for a
// re-read that succeeded at once.
uint16_t stepOnce(TABLELINK *l, int16_t n, int16_t *moved, bool *counts) {
  ENGCUR c = l->cursor;
  if (n < 0) {
    uint16_t e = EngPriorRecord(c, 0, l->record, nullptr);
    if (e) {
      if (EngNextRecord(c, 0, l->record, nullptr))
        setBits(l, RS_NOREC | RS_BOF | RS_EOF);
      else
        setBits(l, RS_ROWCHANGED);
      return e;
    }
    if (l->currentRow > 0) --l->currentRow;
    *moved = -1;
    return 0;
  }
  if (n == 0) {
    uint16_t e = EngReadRecord(c, 0, l->record, nullptr);
    if (e == 0) {
      *counts = false;
      clearBits(l, RS_BOF);
      return 0;
    }
    bool fromStart = l->currentRow < 0;
    if (e == ENGERR_BOF) setBits(l, RS_BOF);
    if (e != ENGERR_EOF) e = EngNextRecord(c, 0, l->record, nullptr);
    if (e) {
      setBits(l, RS_NOREC);
      if (e == ENGERR_EOF) setBits(l, RS_EOF);
      if (l->state & RS_ATSTART) setBits(l, RS_BOF);
    } else {
      clearBits(l, RS_BOF);
      if (fromStart) l->currentRow = 0; // the first record is the window's first row
    }
    return e;
  }
  uint16_t e = EngNextRecord(c, 0, l->record, nullptr);
  if (e == 0) {
    *moved = 1;
    if (++l->currentRow >= rows(l)) clearBits(l, RS_ROWCHANGED);
    return 0;
  }
  if (e == ENGERR_EOF) {
    setBits(l, RS_EOF);
    if (!isReadOnly(l)) {
      // The row after the last record, where a new record can be entered.
      *moved = 1;
      ++l->currentRow;
    } else {
      setBits(l, RS_NOREC);
      if (EngPriorRecord(c, 0, l->record, nullptr) == 0)
        clearBits(l, RS_EOF);
      else
        setBits(l, RS_BOF);
    }
  }
  return e;
}

// Positions by stepping from the start: n records forward.
uint16_t stepFromStart(TABLELINK *l, int32_t n) {
  uint16_t e = EngMoveToStart(l->cursor);
  for (int32_t i = 0; !e && i < n; ++i) e = EngNextRecord(l->cursor, 0, l->record, nullptr);
  return e;
}

bool hasCurrentIndex(const TABLELINK *l) {
  return l->index.indexId || l->index.name[0] || l->index.tagName[0] || l->index.fldsInKey;
}

// Shared tail of the moves by number: back to the kept bookmark on
// failure, then the link is re-read where it stands.
uint16_t finishNumberMove(TABLELINK *l, uint16_t e, void *kept) {
  if (e && kept) EngGotoBookmark(l->cursor, kept);
  SrvFree(kept);
  // The cursor stands on a record now (or where it stood): the re-read
  // below must not start from an end the state still names.
  if (!e) clearBits(l, RS_BOF | RS_EOF | RS_ATSTART);
  uint16_t r = FMRESYNCHRECORD(l, isReadOnly(l) ? 0 : 1);
  return e ? e : r;
}

uint16_t moveByNumber(TABLELINK *l, int32_t n, bool byRecNo) {
  if (!l || !l->cursor) return FMERR_BADTABLE;
  clearBits(l, RS_VALID);
  passToDependants(l, RS_BOF, RS_VALID);
  void *kept = FMsaveBookmark(l);
  uint16_t e;
  if (byRecNo || l->props.seqNums == 1) {
    e = byRecNo ? EngGotoRecNo(l->cursor, static_cast<uint32_t>(n))
                : EngGotoSeqNo(l->cursor, static_cast<uint32_t>(n));
    if (!e) e = EngReadRecord(l->cursor, 0, l->record, nullptr);
  } else {
    e = stepFromStart(l, n);
  }
  return finishNumberMove(l, e, kept);
}

bool anyState(TABLELINK *l, uint16_t bits, bool siblings) {
  for (; l; l = siblings ? l->next : nullptr) {
    if (l->state & bits) return true;
    if (anyState(l->oneToOne, bits, true) || anyState(l->oneToMany, bits, true)) return true;
  }
  return false;
}

bool linkIsReadOnly(const TABLELINK *l) {
  return (l->linkFlags & (TL_READONLY | TL_NOEDIT)) || l->props.rightsLevel <= 3;
}

// A cursor positioned like the link's own: a clone that the caller closes.
ENGCUR cloneAtLink(TABLELINK *l) {
  ENGCUR c = nullptr;
  if (EngCloneCursor(l->cursor, 1, 0, &c) != 0) return nullptr;
  if (EngMoveToCursor(c, l->cursor) != 0) {
    EngCloseCursor(&c);
    return nullptr;
  }
  return c;
}

void freeBookends(TABLELINK *l) {
  SrvFree(l->firstBookmark);
  SrvFree(l->lastBookmark);
  l->firstBookmark = l->lastBookmark = nullptr;
}

// Records the cursor's position into *slot, or drops the slot.
void keepPosition(ENGCUR c, void **slot) {
  if (EngGetBookmark(c, *slot) != 0) {
    SrvFree(*slot);
    *slot = nullptr;
  }
}

int compareAt(TABLELINK *l, const void *a, const void *b) {
  int16_t r = ENG_CMP_NOTCOMPARABLE;
  if (EngCompareBookmarks(l->cursor, a, b, &r) != 0) return ENG_CMP_NOTCOMPARABLE;
  return r;
}

} // namespace

extern "C" {

int FMhasSeqNos(const TABLELINK *l) {
  return l && l->props.seqNums == 1 && !l->filter && !(l->flags3 & TL3_NOSEQNOS);
}

uint16_t FMsetEngineRowWindow(TABLELINK *l, uint16_t options) {
  if (!l || !hasRefresh(l) || !l->cursor) return 0;
  if (options) FMfixRowWindow(l, options);
  if (l->state & RS_WINDOWSET) return 1;
  int r = std::max<int>(0, l->currentRow);
  if (r >= rows(l)) {
    r = rows(l) - 1;
    clearBits(l, RS_ROWCHANGED);
  }
  EngSetRowWindow(l->cursor, static_cast<uint16_t>(r), static_cast<uint16_t>(rows(l) - r - 1));
  l->toldRow = static_cast<int16_t>(r);
  setBits(l, RS_WINDOWSET);
  return 0;
}

uint16_t FMfixRowWindow(TABLELINK *l, uint16_t options) {
  if (!l || !hasRefresh(l) || !l->cursor || l->currentRow <= 0) return 1;
  int64_t t = (options & RW_FROMLAST) ? rows(l) - 1 : l->currentRow;
  int64_t i;
  if (!FMhasSeqNos(l)) {
    i = inSnapshot(
        l, [t](ENGCUR c) { return stepBare(c, false, t); },
        [l](int64_t steps) {
          int32_t moved = 0;
          EngMoveBy(l->cursor, static_cast<int32_t>(steps), 0, nullptr, nullptr, &moved);
        });
  } else {
    int64_t s = currentSeqNo(l);
    i = std::clamp<int64_t>(s - 1, 0, t);
  }
  int16_t old = l->currentRow;
  if (i != old) {
    l->reposition = -1;
    setBits(l, RS_ROWCHANGED);
    clearBits(l, RS_WINDOWSET);
  }
  l->currentRow = l->toldRow = static_cast<int16_t>(i);
  return i == old ? 1 : 0;
}

int16_t FMrowsBelowCurrent(TABLELINK *l) {
  if (!l) return -1;
  if (l->reposition >= 0) return l->reposition;
  if (l->currentRow < 0) return -1;
  int64_t w = int64_t{rows(l)} - l->currentRow - 1;
  int64_t below = 0;
  if (w > 0 && l->cursor) {
    if (!FMhasSeqNos(l)) {
      below = inSnapshot(
          l, [w](ENGCUR c) { return stepBare(c, true, w); },
          [l](int64_t steps) {
            int32_t moved = 0;
            EngMoveBy(l->cursor, static_cast<int32_t>(-steps), 0, nullptr, nullptr, &moved);
          });
    } else {
      int32_t n = engineCount(l->cursor);
      int64_t s = currentSeqNo(l);
      below = n < 0 ? 0 : std::clamp<int64_t>(int64_t{n} - s, 0, w);
    }
  }
  l->reposition = static_cast<int16_t>(std::min<int64_t>(below, INT16_MAX));
  return l->reposition;
}

uint16_t FMMOVEBOF(TABLELINK *l) {
  if (!l || !l->cursor) return FMERR_BADTABLE;
  refreshIfRequested(l);
  if ((l->state & RS_ATSTART) && l->document) return 0;
  FMsetLinkState(l, RS_BOF, RS_VALID | RS_WINDOWSET);
  uint16_t e = EngMoveToStart(l->cursor);
  setBits(l, e ? RS_NOREC : RS_ROWCHANGED | RS_ATSTART);
  l->currentRow = -1;
  l->reposition = -1;
  freeScrollCache(l);
  return e;
}

uint16_t FMFIRSTRECORD(TABLELINK *l) {
  if (uint16_t e = FMMOVEBOF(l)) return e;
  if (l->master && !(l->master->state & RS_VALID)) return FMERR_NOTHING;
  uint16_t e = EngNextRecord(l->cursor, 0, l->record, nullptr);
  clearBits(l, RS_ATSTART);
  if (e) {
    setBits(l, RS_NOREC);
    return e;
  }
  clearBits(l, RS_BOF | RS_EOF | RS_CHANGED | RS_WINDOWSET | RS_NOREC);
  setBits(l, RS_VALID | RS_POSITIONED);
  l->currentRow = 0;
  FMsetEngineRowWindow(l, 0);
  return 0;
}

uint16_t FMMOVEEOF(TABLELINK *l) {
  if (!l || !l->cursor) return FMERR_BADTABLE;
  refreshIfRequested(l);
  passToDependants(l, RS_BOF, RS_VALID);
  clearBits(l, RS_VALID | RS_BOF | RS_ATSTART | RS_ROWCHANGED | RS_WINDOWSET);
  setBits(l, RS_NOREC | RS_EOF);
  l->reposition = -1;
  l->cachedPos = -1;
  return EngMoveToEnd(l->cursor);
}

uint16_t FMLASTRECORD(TABLELINK *l) {
  if (uint16_t e = FMMOVEEOF(l)) return e;
  if (l->master && !(l->master->state & RS_VALID)) return FMERR_NOTHING;
  uint16_t e = EngPriorRecord(l->cursor, 0, l->record, nullptr);
  if (e) return e;
  clearBits(l, RS_BOF | RS_EOF | RS_CHANGED | RS_NOREC);
  setBits(l, RS_VALID | RS_POSITIONED);
  l->currentRow = static_cast<int16_t>(rows(l) - 1);
  FMsetEngineRowWindow(l, RW_FROMLAST);
  return 0;
}

uint16_t FMcheckRowMove(TABLELINK *l, int16_t n) {
  int t = l->currentRow + n;
  if (n > 0 && !((l->state & RS_BOF) && n == 1)) {
    if (l->state & RS_EOF) return ENGERR_EOF;
    bool inWindow = hasRefresh(l) && !(l->flags2 & TL2_NOCALLBACKS) && t < rows(l);
    if (inWindow && (l->state & RS_NOREC) && isReadOnly(l)) return ENGERR_EOF;
  } else if (n < 0 && t < 0 && (l->state & RS_BOF)) {
    return ENGERR_BOF;
  }
  if (n != 0 && (l->state & (RS_LOCKED | RS_SNAPSHOT)) == RS_LOCKED) return FMERR_LOCKEDHERE;
  return 0;
}

uint16_t FMMOVERELATIVE(TABLELINK *l, int16_t n, int16_t *moved) {
  if (moved) *moved = 0;
  if (!l || !l->cursor) return FMERR_BADTABLE;
  if (uint16_t e = FMcheckRowMove(l, n)) return e;
  if (l->state & RS_BOF) {
    if (!(l->state & RS_ATSTART)) {
      EngMoveToStart(l->cursor);
      setBits(l, RS_ATSTART);
    }
    l->currentRow = -1;
  }
  clearBits(l, RS_VALID | RS_BOF | RS_EOF | RS_NOREC);
  setBits(l, RS_POSITIONED);
  bool counts = true;
  int16_t total = 0;
  uint16_t e = 0;
  if (n >= -1 && n <= 1) {
    e = stepOnce(l, n, &total, &counts);
  } else {
    int16_t dir = n > 0 ? 1 : -1;
    for (int i = 0; i < (n > 0 ? n : -n); ++i) {
      int16_t step = 0;
      e = stepOnce(l, dir, &step, &counts);
      total = static_cast<int16_t>(total + step);
      if (e || step != dir) break;
    }
  }
  if (moved) *moved = total;
  if (counts && l->document) {
    passToDependants(l, RS_BOF, RS_VALID | RS_ATSTART | RS_WINDOWSET);
    clearBits(l, RS_ATSTART | RS_WINDOWSET);
  }
  if (counts) {
    // Positions cached with the row are stale once the record changed.
    l->reposition = -1;
    l->cachedPos = -1;
  }
  if (l->state & RS_BOF) {
    // RS_ATSTART promises the cursor stands at its start: a failed step
    // may have left it at the end (an empty table), where a record added
    // later would never be read.
    EngMoveToStart(l->cursor);
    l->currentRow = -1;
    setBits(l, RS_ROWCHANGED | RS_ATSTART);
  } else {
    clearBits(l, RS_ATSTART);
    if (!(l->state & RS_EOF)) {
      setBits(l, RS_VALID);
      if (!(l->state & RS_LOCKED)) clearBits(l, RS_CHANGED);
    }
  }
  return e;
}

uint16_t FMMOVERECORD(TABLELINK *l, int16_t n, int16_t *moved) {
  if (moved) *moved = 0;
  if (!l || !l->cursor || !l->record) return FMERR_NOTDATAMODE;
  refreshIfRequested(l);
  return FMMOVERELATIVE(l, n, moved);
}

int32_t FMSEQNO(TABLELINK *link) {
  TABLELINK *t = FOlinkTop(link);
  if (!t || !t->cursor || (t->state & RS_BOF) || !(t->state & RS_VALID)) return 0;
  if (t->props.seqNums == 1) {
    if (t->filter || (t->flags3 & TL3_NOSEQNOS)) return -1;
    ENGRECPROPS p{};
    if (EngReadRecord(t->cursor, 0, nullptr, &p) != 0 || p.seqNum > static_cast<uint32_t>(INT32_MAX))
      return -1;
    return static_cast<int32_t>(p.seqNum);
  }
  if (t->cachedPos >= 0 && t->cachedPosRow == t->currentRow) return t->cachedPos;
  TABLELINK *clone = FMCREATECLONEDCURSOR(t, kCloneForCount);
  if (!clone) return -1;
  // Every call counts, the failing one included: n - 1 records lie before.
  int64_t calls = 1 + stepBare(clone->cursor, false, INT64_MAX);
  FMDELETECLONEDCURSOR(clone);
  t->cachedPos = clampCount(calls);
  t->cachedPosRow = t->currentRow;
  return t->cachedPos;
}

int32_t FMRECNO(TABLELINK *link) {
  if (!link) return 0;
  if (link->props.seqNums == 1 || link->props.seqNums < 0) return FMSEQNO(link);
  TABLELINK *t = FOlinkTop(link);
  if (!t->cursor || !(t->state & RS_VALID) || (t->state & (RS_BOF | RS_EOF))) return 0;
  ENGRECPROPS p{};
  if (EngReadRecord(t->cursor, 0, nullptr, &p) != 0) return 0;
  return clampCount(p.recNum);
}

int FMRECDELETED(TABLELINK *link) {
  if (!link || !link->cursor || !link->props.softDeletes) return 0;
  if (!(link->state & RS_VALID) || (link->state & (RS_BOF | RS_EOF))) return 0;
  ENGRECPROPS p{};
  return EngReadRecord(link->cursor, 0, nullptr, &p) == 0 && p.deleted ? 1 : 0;
}

int32_t FMNUMBERRECORDS(TABLELINK *link) {
  TABLELINK *t = FOlinkTop(link);
  if (!t || !t->cursor) return 0;
  if (t->filter || (t->flags3 & TL3_NOSEQNOS)) return -1;
  if (t->props.seqNums == 1) return engineCount(t->cursor);
  if (t->cachedCount >= 0) return t->cachedCount;
  TABLELINK *clone = FMCREATECLONEDCURSOR(t, kCloneForCount);
  if (!clone) return -1;
  int64_t n = EngMoveToStart(clone->cursor) == 0 ? stepBare(clone->cursor, true, INT64_MAX) : 0;
  FMDELETECLONEDCURSOR(clone);
  if (t->state & RS_INSERTING) ++n; // the pending record is not in the table yet
  t->cachedCount = clampCount(n);
  return t->cachedCount;
}

uint16_t FMMOVESEQNO(TABLELINK *l, int32_t n) {
  if (l && l->props.seqNums != 1 && l->props.softDeletes && (l->linkFlags & TL_SHOWDELETED) && !l->master &&
      !l->rangeLength && !hasCurrentIndex(l))
    return moveByNumber(l, n, true);
  return moveByNumber(l, n, false);
}

uint16_t FMMOVERECNO(TABLELINK *l, int32_t n) {
  if (!l || !l->props.softDeletes) return FMMOVESEQNO(l, n);
  return moveByNumber(l, n, true);
}

uint16_t FMmoveToProportion(void *, TABLELINK *l, uint16_t position) {
  if (!l || !l->cursor) return FMERR_BADTABLE;
  uint64_t p = std::min<uint16_t>(position, 1024);
  TABLELINK *clone = FMCREATECLONEDCURSOR(l, kCloneForCount);
  if (!clone) return FMERR_NOMEM;
  int32_t count = FMNUMBERRECORDS(clone);
  uint64_t target = count > 0 ? (static_cast<uint64_t>(count) * p) >> 10 : 0;
  uint16_t e;
  if (target <= 1)
    e = FMFIRSTRECORD(clone);
  else if (target >= static_cast<uint64_t>(count))
    e = FMLASTRECORD(clone);
  else
    e = FMMOVESEQNO(clone, static_cast<int32_t>(target));
  if (!e) {
    // The form follows the clone: the link moves onto its record and is
    // re-read there; the links below re-read theirs.
    e = EngMoveToCursor(l->cursor, clone->cursor);
    if (!e) {
      FMsetLinkState(l, 0, RS_VALID | RS_WINDOWSET | RS_BOF | RS_EOF | RS_ATSTART);
      FMinvalidateLinksOf(l, l, 1);
      e = FMRESYNCHRECORD(l, 0);
    }
  }
  FMDELETECLONEDCURSOR(clone);
  return e;
}

uint16_t FMVALIDBUFFER(TABLELINK *l, uint16_t lock) {
  if (!l) return FMERR_BADTABLE;
  if ((l->mode & LM_CHANGEDNOTICE) && !(l->state & RS_SNAPSHOT)) FDMrereadLink(l->document, l, 1, 0, 1);
  if (lock && l->document && !(l->state & RS_LOCKED)) {
    if (uint16_t e = FMlockRecordTree(l->document, l)) return e;
    if (!(l->state & RS_LOCKED)) return FMERR_NOTLOCKED;
  }
  if (l->state & RS_BOF) return ENGERR_BOF;
  if (l->state & RS_EOF) return ENGERR_EOF;
  if (!(l->state & RS_VALID) || (l->state & RS_NOREC)) return ENGERR_NOCURRREC;
  return 0;
}

int FMBOOKENDS(TABLELINK *l, uint16_t insert) {
  if (!l || !l->cursor) return 0;
  freeBookends(l);
  size_t size = l->props.bookmarkSize ? l->props.bookmarkSize : 1;
  l->firstBookmark = SrvAlloc(size);
  l->lastBookmark = SrvAlloc(size);
  if (!l->firstBookmark || !l->lastBookmark) {
    freeBookends(l);
    return 0;
  }
  enum { kOwn, kSnapshot, kClone } how = kClone;
  bool noDetails = !l->oneToOne && !l->oneToMany;
  bool onEnd = l->state & (RS_BOF | RS_EOF);
  // The own cursor walks only from a record it can read: from one another
  // session removed, it could not come back, so a clone walks instead.
  if (l->document && !(l->state & RS_LOCKED) && noDetails &&
      (onEnd || EngReadRecord(l->cursor, 0, nullptr, nullptr) == 0))
    how = kOwn;
  else if (l->document && hasRefresh(l) && !(l->state & RS_SNAPSHOT) && FDMENTERREFRESH(l) == 0)
    how = kSnapshot;
  // The snapshot's walk re-reads the link's buffer; the buffer keeps what
  // it holds (a new record's blank values, an edit in progress).
  std::vector<uint8_t> buffer;
  if (how == kSnapshot && l->record) {
    const auto *record = static_cast<const uint8_t *>(l->record);
    buffer.assign(record, record + l->props.recordSize);
  }
  ENGCUR walk = how == kClone ? cloneAtLink(l) : l->cursor;
  if (!walk) {
    freeBookends(l);
    return 0;
  }
  // The own cursor returns by its bookmark: stepping back would land on a
  // neighbour when another session removed the current record meanwhile.
  void *home = how == kOwn && !onEnd ? FMsaveBookmark(l) : nullptr;
  uint16_t e = EngPriorRecord(walk, 0, nullptr, nullptr);
  if (e == 0 || e == ENGERR_BOF)
    keepPosition(walk, &l->firstBookmark);
  else
    SrvFree(l->firstBookmark), l->firstBookmark = nullptr;
  if (!insert) EngNextRecord(walk, 0, nullptr, nullptr);
  e = EngNextRecord(walk, 0, nullptr, nullptr);
  if (e == 0 || e == ENGERR_EOF)
    keepPosition(walk, &l->lastBookmark);
  else
    SrvFree(l->lastBookmark), l->lastBookmark = nullptr;
  if (how == kClone) {
    EngCloseCursor(&walk);
  } else if (how == kSnapshot) {
    FDMEXITREFRESH(l);
    if (!buffer.empty()) std::memcpy(l->record, buffer.data(), buffer.size());
  } else if (l->state & RS_BOF) {
    EngMoveToStart(walk);
  } else if (l->state & RS_EOF) {
    EngMoveToEnd(walk);
  } else if (home) {
    EngGotoBookmark(walk, home);
  } else if (!insert) {
    EngPriorRecord(walk, 0, nullptr, nullptr);
  }
  SrvFree(home);
  return 1;
}

int FMCHECKBOOKENDS(TABLELINK *l) {
  if (!l) return 2;
  int r = 2;
  bool server = l->mode & LM_SERVER;
  void *first = l->firstBookmark, *last = l->lastBookmark;
  if ((first || last) && l->cursor && (!server || FMserverEditsAllowed(l))) {
    void *c = SrvAlloc(l->props.bookmarkSize ? l->props.bookmarkSize : 1);
    if (c && EngGetBookmark(l->cursor, c) == 0) {
      int toFirst = first ? compareAt(l, c, first) : ENG_CMP_AFTER;
      if (server && first && !last) {
        r = toFirst == ENG_CMP_EQUAL ? 0 : 1;
      } else if (toFirst == ENG_CMP_AFTER) {
        int toLast = last ? compareAt(l, c, last) : ENG_CMP_NOTCOMPARABLE;
        if (toLast == ENG_CMP_AFTER || toLast == ENG_CMP_EQUAL)
          r = 1;
        else if (first && last && toLast == ENG_CMP_BEFORE)
          r = 0;
      } else if (toFirst != ENG_CMP_NOTCOMPARABLE) {
        r = -1;
      }
    }
    SrvFree(c);
  }
  freeBookends(l);
  return r;
}

uint16_t FMSYNCHDETAILS(TABLELINK *l) {
  if (!l) return 0;
  uint16_t e = FMMOVERELATIVE(l, 0, nullptr);
  if (!e) {
    FMsetEngineRowWindow(l, 0);
    FMSYNCHDETAILS(l->oneToOne);
    FMSYNCHDETAILS(l->oneToMany);
  }
  if (l->next && (l->next->state & (RS_BOF | RS_EOF))) FMSYNCHDETAILS(l->next);
  return e;
}

void FMresetPositions(TABLELINK *l, uint16_t recurse) {
  if (!l) return;
  l->state &= uint16_t(~(RS_VALID | RS_BOF | RS_EOF | RS_NOREC));
  l->reposition = -1;
  l->cachedCount = l->cachedPos = -1;
  if (recurse) {
    setBits(l, RS_BOF);
    l->regionRow = 0;
    l->currentRow = -1;
    freeScrollCache(l);
    FMresetPositions(l->next, 1);
  }
  FMresetPositions(l->oneToOne, 1);
  FMresetPositions(l->oneToMany, 1);
}

void FMsetLinkFlagsTree(TABLELINK *l, uint16_t set, uint16_t clear) {
  for (; l; l = l->next) {
    uint16_t c = linkIsReadOnly(l) ? static_cast<uint16_t>(clear & ~TL2_READONLY) : clear;
    l->flags2 = static_cast<uint16_t>((l->flags2 | set) & ~c);
    FMsetLinkFlagsTree(l->oneToOne, set, clear);
    FMsetLinkFlagsTree(l->oneToMany, set, clear);
  }
}

int FManyLinkState(TABLELINK *l, uint16_t bits) { return anyState(l, bits, false) ? 1 : 0; }

int FManyLinkInserting(TABLELINK *l) { return FManyLinkState(l, RS_INSERTING); }

void *FMsaveBookmark(TABLELINK *l) {
  if (!l || !l->cursor) return nullptr;
  void *b = SrvAlloc(l->props.bookmarkSize ? l->props.bookmarkSize : 1);
  if (b && EngGetBookmark(l->cursor, b) != 0) {
    SrvFree(b);
    b = nullptr;
  }
  return b;
}

uint16_t FMdocumentMoveRecord(FORMMGR *d, void *object, TABLELINK *l, int32_t row, int16_t n,
                              uint16_t flags) {
  if (!l) return 0;
  // The data mode's document class moves the records; the form class's own
  // slot only answers for design mode and reports, so without the data
  // mode's the link moves here.
  RS2PROC slot = d ? Rs2ResolveSlot(Rs2Head(d)->cls, SLOT_Form_moveRecord) : nullptr;
  if (slot && slot != FormClass.slots[SLOT_Form_moveRecord])
    return reinterpret_cast<FM_MOVERECORD>(slot)(d, object, l, row, n, flags);
  if (flags & MV_FIRST) return FMFIRSTRECORD(l);
  if (flags & MV_LAST) return FMLASTRECORD(l);
  if (flags & MV_BOF) return FMMOVEBOF(l);
  if (flags & MV_EOF) return FMMOVEEOF(l);
  if (flags & MV_RELATIVE) return FMMOVERECORD(l, n, nullptr);
  return 0;
}

} // extern "C"

/*
 * refresh.cpp - the refresh layer: the row window of a form and the
 * refresh passes in which the form re-reads the rows it shows.
 *
 * The window is the number of rows shown before and after the current
 * record.  Every move through the layer shifts it by the rows moved; where
 * the table does not have that many rows around the position, the lower
 * cursor's set-window slot lowers the counts and the layer moves the window
 * so that it keeps window-size rows where the table has them.  A move by
 * more rows than a 16-bit count holds is clamped to 32767 rows, so a long
 * jump pins the window to one end instead of wrapping around.
 *
 * A pass (slots 35 and 36, reached through EngSaveCursorState and
 * EngRestoreCursorState) remembers the position, the record and the window
 * at its start and puts them back at its end.  Moves run once per key press
 * or scroll of a form; passes once per change notice or timer tick.
 */
#include "layers.h"

#include <engbind.h>

#include <algorithm>
#include <cstring>

namespace coedit {

namespace {

/* Largest window shift a single move applies. */
constexpr int32_t kMaxShift = 32767;

ENGRESULT posState(ENGCUR lower) { return slotCall<ENGM_VOID>(lower, ENGSLOT_GETPOSSTATE); }

void reapplyWindow(ENGCUR layer) {
  RefreshState *s = refreshOf(layer);
  ENGCUR lower = layer->lower;
  uint16_t b = s->rowsBefore, a = s->rowsAfter;
  slotCall<ENGM_SETROWWINDOW>(lower, ENGSLOT_SETROWWINDOW, &b, &a);
  if (s->rowsAfter > a) {
    s->rowsAfter = a;
    s->rowsBefore = static_cast<uint16_t>(s->windowSize - a);
    b = s->rowsBefore;
    slotCall<ENGM_SETROWWINDOW>(lower, ENGSLOT_SETROWWINDOW, &b, &a);
  }
  if (s->rowsBefore > b) {
    s->rowsBefore = b;
    s->rowsAfter = static_cast<uint16_t>(s->windowSize - b);
    a = s->rowsAfter;
    slotCall<ENGM_SETROWWINDOW>(lower, ENGSLOT_SETROWWINDOW, &b, &a);
    /* A table shorter than the window has fewer rows on both sides. */
    if (s->rowsAfter > a) s->rowsAfter = a;
  }
}

ENGRESULT adjustWindow(ENGCUR layer, int32_t delta, bool force, ENGRESULT result) {
  RefreshState *s = refreshOf(layer);
  if (result != ENGERR_NONE || !s->windowActive) return result;
  delta = std::clamp(delta, -kMaxShift, kMaxShift);
  int32_t before = static_cast<int32_t>(s->rowsBefore) + delta;
  int32_t after = static_cast<int32_t>(s->rowsAfter) - delta;
  if (before < 0) {
    before = 0;
    after = s->windowSize;
    force = true;
  } else if (after < 0) {
    before = s->windowSize;
    after = 0;
    force = true;
  }
  s->rowsBefore = static_cast<uint16_t>(before);
  s->rowsAfter = static_cast<uint16_t>(after);
  if (force) reapplyWindow(layer);
  return result;
}

/* ---- moves ------------------------------------------------------------- */

ENGRESULT rNext(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  ENGRESULT st = posState(l->lower);
  ENGRESULT r = slotCall<ENGM_READ>(l->lower, ENGSLOT_NEXT, lock, buf, props);
  return adjustWindow(l, st == ENGERR_NONE ? 1 : 0, false, r);
}

ENGRESULT rPrior(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  ENGRESULT st = posState(l->lower);
  ENGRESULT r = slotCall<ENGM_READ>(l->lower, ENGSLOT_PRIOR, lock, buf, props);
  return adjustWindow(l, st == ENGERR_EOF ? 0 : -1, false, r);
}

ENGRESULT rMoveBy(ENGCUR l, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved) {
  ENGRESULT st = posState(l->lower);
  int64_t delta = n;
  if (st == ENGERR_EOF) {
    if (n < 0) delta = static_cast<int64_t>(n) + 1;
  } else if (st != ENGERR_NONE) {
    if (n > 0) delta = static_cast<int64_t>(n) - 1;
  }
  ENGRESULT r = slotCall<ENGM_MOVEBY>(l->lower, ENGSLOT_MOVEBY, n, lock, buf, props, moved);
  delta = std::clamp<int64_t>(delta, -kMaxShift, kMaxShift);
  adjustWindow(l, static_cast<int32_t>(delta), r != ENGERR_NONE, ENGERR_NONE);
  return r;
}

ENGRESULT rToStart(ENGCUR l) {
  ENGRESULT r = slotCall<ENGM_VOID>(l->lower, ENGSLOT_TOSTART);
  return adjustWindow(l, -16384, false, r);
}

ENGRESULT rToEnd(ENGCUR l) {
  ENGRESULT r = slotCall<ENGM_VOID>(l->lower, ENGSLOT_TOEND);
  return adjustWindow(l, 16384, false, r);
}

/* Operations after which the window is re-applied unchanged. */
ENGRESULT rInsert(ENGCUR l, uint16_t lock, void *buf, uint16_t w, uint16_t *out) {
  return adjustWindow(l, 0, true, slotCall<ENGM_INSERT>(l->lower, ENGSLOT_INSERT, lock, buf, w, out));
}
ENGRESULT rDelete(ENGCUR l, void *buf) {
  return adjustWindow(l, 0, true, slotCall<ENGM_DELETE>(l->lower, ENGSLOT_DELETE, buf));
}
ENGRESULT rModify(ENGCUR l, void *buf, uint16_t w, uint16_t release, uint16_t *out) {
  return adjustWindow(l, 0, true, slotCall<ENGM_MODIFY>(l->lower, ENGSLOT_MODIFY, buf, w, release, out));
}
ENGRESULT rToCursor(ENGCUR l, ENGCUR src) {
  return adjustWindow(l, 0, true, slotCall<ENGM_TOCURSOR>(l->lower, ENGSLOT_TOCURSOR, src));
}
ENGRESULT rGotoBookmark(ENGCUR l, const void *bm) {
  return adjustWindow(l, 0, true, slotCall<ENGM_GOTOBOOKMARK>(l->lower, ENGSLOT_GOTOBOOKMARK, bm));
}
ENGRESULT rSetToKey(ENGCUR l, uint16_t cond, uint16_t fields, uint16_t len, const void *key, uint16_t w) {
  return adjustWindow(l, 0, true,
                      slotCall<ENGM_SETTOKEY>(l->lower, ENGSLOT_SETTOKEY, cond, fields, len, key, w));
}
ENGRESULT rSetRange(ENGCUR l, uint16_t ks, uint16_t f1, uint16_t l1, const void *k1, uint16_t i1, uint16_t f2,
                    uint16_t l2, const void *k2, uint16_t i2) {
  return adjustWindow(
      l, 0, true, slotCall<ENGM_SETRANGE>(l->lower, ENGSLOT_SETRANGE, ks, f1, l1, k1, i1, f2, l2, k2, i2));
}
ENGRESULT rGotoSeqNo(ENGCUR l, uint32_t n) {
  return adjustWindow(l, 0, true, slotCall<ENGM_SETU32>(l->lower, ENGSLOT_GOTOSEQNO, n));
}
ENGRESULT rGotoRecNo(ENGCUR l, uint32_t n) {
  return adjustWindow(l, 0, true, slotCall<ENGM_SETU32>(l->lower, ENGSLOT_GOTORECNO, n));
}

ENGRESULT rSwitchIndex(ENGCUR l, const char *name, const char *tag, uint16_t id, uint16_t keep, ENGCUR *out) {
  RefreshState *s = refreshOf(l);
  if (s->passOpen) return ENGERR_NOTINSTATE;
  ENGCUR next = nullptr;
  ENGRESULT r = slotCall<ENGM_SWITCHINDEX>(l->lower, ENGSLOT_SWITCHINDEX, name, tag, id, keep, &next);
  if (r) return r;
  if (next) l->lower = next;
  if (out) *out = l;
  CURPROPS p{};
  if (slotCall<ENGM_GETPROPS>(l->lower, ENGSLOT_GETPROPS, &p) == ENGERR_NONE)
    s->bookmarkSize = p.bookmarkSize;
  return adjustWindow(l, 0, true, ENGERR_NONE);
}

ENGRESULT rClose(ENGCUR) { return ENGERR_NOTINSTATE; }

/* ---- the window ------------------------------------------------------- */

ENGRESULT rSetWindow(ENGCUR l, uint16_t *before, uint16_t *after) {
  RefreshState *s = refreshOf(l);
  s->rowsBefore = before ? *before : 0;
  s->rowsAfter = after ? *after : 0;
  uint32_t size = static_cast<uint32_t>(s->rowsBefore) + s->rowsAfter;
  if (size > 0xFFFF) { /* the two counts keep within one 16-bit window size */
    size = 0xFFFF;
    s->rowsAfter = static_cast<uint16_t>(size - s->rowsBefore);
  }
  s->windowSize = static_cast<uint16_t>(size);
  s->windowActive = 1;
  reapplyWindow(l);
  return ENGERR_NONE;
}

ENGRESULT rGetWindow(ENGCUR l, uint16_t ownOnly, uint16_t *before, uint16_t *after) {
  RefreshState *s = refreshOf(l);
  if (before) *before = s->rowsBefore;
  if (after) *after = s->rowsAfter;
  if (ownOnly == 0 && before && after)
    slotCall<ENGM_SETROWWINDOW>(l->lower, ENGSLOT_SETROWWINDOW, before, after);
  return ENGERR_NONE;
}

/* ---- passes ----------------------------------------------------------- */

void freePassBuffer(RefreshState *s) {
  if (s->passBuffer) EngMemFree(s->passBuffer);
  s->passBuffer = s->secondBookmark = s->savedRecord = nullptr;
}

ENGRESULT rBeginPass(ENGCUR l, uint16_t stay, void *buf) {
  RefreshState *s = refreshOf(l);
  if (s->passOpen) return ENGERR_NOTINSTATE;
  /* The caller's record has the size of the cursor's current field layout,
   * which may have changed since the layer was pushed. */
  CURPROPS p{};
  if (slotCall<ENGM_GETPROPS>(l->lower, ENGSLOT_GETPROPS, &p) == ENGERR_NONE) {
    s->bookmarkSize = p.bookmarkSize;
    s->recordSize = p.recordSize;
  }
  uint32_t size = 2u * s->bookmarkSize + (buf ? s->recordSize : 0u);
  void *block = nullptr;
  if (EngMemAlloc(size, &block) != ENGERR_NONE || !block) return ENGERR_NOMEMORY;
  s->passBuffer = static_cast<uint8_t *>(block);
  bool firstOk = slotCall<ENGM_GETBOOKMARK>(l->lower, ENGSLOT_GETBOOKMARK, s->passBuffer) == ENGERR_NONE;
  ENGRESULT r = slotCall<ENGM_BEGINREFRESH>(l->lower, ENGSLOT_BEGINREFRESH, stay, buf);
  if (r) {
    freePassBuffer(s);
    return r;
  }
  bool secondOk = slotCall<ENGM_GETBOOKMARK>(l->lower, ENGSLOT_GETBOOKMARK, s->passBuffer) == ENGERR_NONE;
  if (secondOk && firstOk && buf && posState(l->lower) == ENGERR_NONE) {
    s->secondBookmark = s->passBuffer + s->bookmarkSize;
  }
  if (buf) {
    s->savedRecord = s->passBuffer + 2u * s->bookmarkSize;
    std::memcpy(s->savedRecord, buf, s->recordSize);
  }
  s->savedBefore = s->rowsBefore;
  s->savedAfter = s->rowsAfter;
  s->passOpen = 1;
  if (stay == 0) {
    if (s->rowsBefore > 0) {
      slotCall<ENGM_MOVEBY>(l->lower, ENGSLOT_MOVEBY, -static_cast<int32_t>(s->rowsBefore), uint16_t(0),
                            static_cast<void *>(nullptr), static_cast<ENGRECPROPS *>(nullptr),
                            static_cast<int32_t *>(nullptr));
      s->rowsBefore = 0;
      s->rowsAfter = s->windowSize;
    }
    slotCall<ENGM_SETWORD>(l->lower, ENGSLOT_SETPOSSTATE, uint16_t(ENGERR_POSSTATE));
  }
  return ENGERR_NONE;
}

ENGRESULT rEndPass(ENGCUR l, void *buf) {
  RefreshState *s = refreshOf(l);
  if (!s->passOpen) return ENGERR_NOTINSTATE;
  slotCall<ENGM_GOTOBOOKMARK>(l->lower, ENGSLOT_GOTOBOOKMARK, static_cast<const void *>(s->passBuffer));
  if (buf && s->savedRecord) std::memcpy(buf, s->savedRecord, s->recordSize);
  freePassBuffer(s);
  s->rowsBefore = s->savedBefore;
  s->rowsAfter = s->savedAfter;
  s->passOpen = 0;
  ENGRESULT r = slotCall<ENGM_ENDREFRESH>(l->lower, ENGSLOT_ENDREFRESH, buf);
  if (s->windowActive) reapplyWindow(l);
  return r;
}

/* ---- BLOBs ------------------------------------------------------------ */

ENGRESULT rWriteBlob(ENGCUR l, void *buf, uint16_t field, uint32_t start, uint32_t count, const void *src) {
  if (refreshOf(l)->passOpen) return ENGERR_NOTINSTATE;
  return slotCall<ENGM_WRITEBLOB>(l->lower, ENGSLOT_WRITEBLOB, buf, field, start, count, src);
}
ENGRESULT rTruncBlob(ENGCUR l, void *buf, uint16_t field, uint32_t length) {
  if (refreshOf(l)->passOpen) return ENGERR_NOTINSTATE;
  return slotCall<ENGM_TRUNCBLOB>(l->lower, ENGSLOT_TRUNCBLOB, buf, field, length);
}

struct Table {
  ENGMETHOD slot[ENG_METHOD_SLOTS] = {};
  Table() {
    auto set = [&](int n, auto fn) { slot[n] = reinterpret_cast<ENGMETHOD>(fn); };
    set(ENGSLOT_NEXT, &rNext);
    set(ENGSLOT_PRIOR, &rPrior);
    set(ENGSLOT_MOVEBY, &rMoveBy);
    set(ENGSLOT_INSERT, &rInsert);
    set(ENGSLOT_DELETE, &rDelete);
    set(ENGSLOT_MODIFY, &rModify);
    set(ENGSLOT_TOSTART, &rToStart);
    set(ENGSLOT_TOEND, &rToEnd);
    set(ENGSLOT_TOCURSOR, &rToCursor);
    set(ENGSLOT_GOTOBOOKMARK, &rGotoBookmark);
    set(ENGSLOT_SWITCHINDEX, &rSwitchIndex);
    set(ENGSLOT_SETTOKEY, &rSetToKey);
    set(ENGSLOT_SETRANGE, &rSetRange);
    set(ENGSLOT_GOTOSEQNO, &rGotoSeqNo);
    set(ENGSLOT_CLOSE, &rClose);
    set(ENGSLOT_SETROWWINDOW, &rSetWindow);
    set(ENGSLOT_BEGINREFRESH, &rBeginPass);
    set(ENGSLOT_ENDREFRESH, &rEndPass);
    set(ENGSLOT_GETROWWINDOW, &rGetWindow);
    set(ENGSLOT_WRITEBLOB, &rWriteBlob);
    set(ENGSLOT_TRUNCBLOB, &rTruncBlob);
    set(ENGSLOT_GOTORECNO, &rGotoRecNo);
    /* 42, 43, 44 and 47 pass through unchanged. */
  }
};

} // namespace

const ENGMETHOD *refreshLayerMethods() {
  static const Table t;
  return t.slot;
}

ENGRESULT refreshSetup(ENGCUR layer) {
  RefreshState *s = refreshOf(layer);
  std::memset(s, 0, sizeof *s);
  CURPROPS p{};
  ENGRESULT r = slotCall<ENGM_GETPROPS>(layer->lower, ENGSLOT_GETPROPS, &p);
  if (r) return r;
  s->bookmarkSize = p.bookmarkSize;
  s->recordSize = p.recordSize;
  return ENGERR_NONE;
}

void refreshFree(ENGCUR layer) { freePassBuffer(refreshOf(layer)); }

} // namespace coedit

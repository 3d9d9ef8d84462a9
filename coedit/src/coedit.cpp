/*
 * coedit.cpp - the coedit layer: record editing as a pending image.
 *
 * Editing reads the current record with a lock into the layer's current
 * image; field puts change that image; the table sees nothing until the
 * change is posted, which the layer does by itself before the cursor moves
 * or when KVICOMMITCOEDRECORD asks.  An insert is pending the same way: the
 * new record lives only in the layer until it is posted, and record counts
 * and sequence numbers count it.  During a refresh pass the layer shows the
 * pending record in its place among the re-read rows (locate), and an undo
 * reverts one level: a pending change is cancelled, a posted one reverted.
 *
 * Before reverting a posted change the layer reads the record again and
 * compares it with what its post left; when another session changed it
 * meanwhile, the undo answers the lock-conflict code and changes nothing.
 *
 * Buffers: four record images (current, before, posted, work) of the
 * cursor's record size, four bookmarks, and a key area of three keys that
 * grows with the largest range set.  All come from the engine's allocator.
 */
#include "layers.h"

#include <engbind.h>

#include <algorithm>
#include <cstring>

namespace coedit {

namespace {

/* A record larger than this cannot have a key area of three keys. */
constexpr uint32_t kMaxKeyRecord = 21824;

// Shorthand for the state record of a coedit layer. Its argument must be the coedit layer itself,
// not a handle above it, since the methods below read both the state and l->lower from it.
CoeditState *S(ENGCUR l) { return coeditOf(l); }
// True while s->current holds a record image the table has not received. Many methods branch first
// on this and then on inPass: browsing passes through, a pending change outside a pass is posted
// or refused, and one inside a pass is merged into the rows being read.
bool pending(const CoeditState *s) { return s->mode == COED_MODE_EDIT || s->mode == COED_MODE_INSERT; }

/* ---- calls on the lower cursor and on the layer's own table ------------ */

ENGRESULT lowRead(ENGCUR l, int slot, uint16_t lock, void *buf, ENGRECPROPS *props) {
  // Serves the READ, NEXT and PRIOR slots alike, because they share one signature; the slot number
  // picks the movement. The call starts at l->lower, so it bypasses this layer and cannot trigger
  // a post.
  return slotCall<ENGM_READ>(l->lower, slot, lock, buf, props);
}
ENGRESULT lowGetBm(ENGCUR l, void *bm) {
  return slotCall<ENGM_GETBOOKMARK>(l->lower, ENGSLOT_GETBOOKMARK, bm);
}
ENGRESULT lowGotoBm(ENGCUR l, const void *bm) {
  return slotCall<ENGM_GOTOBOOKMARK>(l->lower, ENGSLOT_GOTOBOOKMARK, bm);
}
// The position comes back as the result code itself: callers compare it with ENGERR_BOF and
// ENGERR_EOF, which here are states and not failures.
ENGRESULT lowPosState(ENGCUR l) { return slotCall<ENGM_VOID>(l->lower, ENGSLOT_GETPOSSTATE); }
ENGRESULT lowWord(ENGCUR l, int slot, uint16_t w) { return slotCall<ENGM_SETWORD>(l->lower, slot, w); }
ENGRESULT lowCloseBlobs(ENGCUR l, void *image) {
  return slotCall<ENGM_CLOSEBLOB>(l->lower, ENGSLOT_CLOSEBLOB, image, uint16_t(0));
}
/* Drops what the engine holds for the pending image: its open BLOBs and
 * BLOB data written but not posted.  The engine keeps that data by buffer,
 * so without this a cancelled memo write would be posted with the next
 * record that passes through the image. */
void dropImageBlobs(ENGCUR l, void *image) {
  // The image is blanked as part of the drop, so a caller that still needs its bytes copies them
  // out first, as cDelete does, or restores them afterwards, as coedUndo does from the before
  // image.
  lowCloseBlobs(l, image);
  slotCall<ENGM_BLANK>(l->lower, ENGSLOT_BLANK, image);
}
// A failed property call counts as "deleted records are hidden".
bool deletedShown(ENGCUR l) {
  CURPROPS p{};
  return slotCall<ENGM_GETPROPS>(l->lower, ENGSLOT_GETPROPS, &p) == ENGERR_NONE && p.deletedOn != 0;
}

// These two enter at the layer's own slots rather than the lower cursor's, so the answer includes
// a pending insert. With 10 records in the table and one insert pending, ownCount gives 11 where
// the lower cursor gives 10.
ENGRESULT ownCount(ENGCUR l, uint32_t *n) { return slotCall<ENGM_GETU32>(l, ENGSLOT_RECCOUNT, n); }
ENGRESULT ownSeqNo(ENGCUR l, uint32_t *n) { return slotCall<ENGM_GETU32>(l, ENGSLOT_GETSEQNO, n); }

/* ---- buffers ----------------------------------------------------------- */

void freeBookmarks(CoeditState *s) {
  // Each pointer is cleared after it is freed, so a repeated call, or one on a state whose
  // allocation failed, does nothing.
  for (uint8_t **p : {&s->lastChangeBm, &s->pendingBm, &s->scratchBm, &s->postBm}) {
    if (*p) EngMemFree(*p);
    *p = nullptr;
  }
}

// The four pointers are written only after the whole allocation succeeded, and existing bookmarks
// are not freed here. cSwitchIndex depends on both: it calls this on a copy of the state while the
// original still owns the old blocks.
ENGRESULT allocBookmarks(CoeditState *s) {
  uint32_t sizes[4] = {s->bookmarkSize, s->bookmarkSize, s->bookmarkSize, s->bookmarkSize};
  void *blocks[4] = {};
  if (EngMemAllocArray(4, sizes, blocks) != ENGERR_NONE) return ENGERR_NOMEMORY;
  s->lastChangeBm = static_cast<uint8_t *>(blocks[0]);
  s->pendingBm = static_cast<uint8_t *>(blocks[1]);
  s->scratchBm = static_cast<uint8_t *>(blocks[2]);
  s->postBm = static_cast<uint8_t *>(blocks[3]);
  return ENGERR_NONE;
}

void freeAll(CoeditState *s) {
  for (uint8_t **p : {&s->current, &s->before, &s->posted, &s->work, &s->keyArea}) {
    if (*p) EngMemFree(*p);
    *p = nullptr;
  }
  // secondKey and thirdKey point into the keyArea block that was just freed, so they are cleared
  // but must not be freed themselves. keySize returns to 0 so that ensureKeyArea allocates again.
  s->secondKey = s->thirdKey = nullptr;
  s->keySize = 0;
  freeBookmarks(s);
}

/* Keeps the record as the last post left it in the table, for the check
 * before an undo. */
void capturePosted(ENGCUR l) {
  // Must run while the lower cursor still stands on the record just written. The read takes no
  // lock, and if it fails postedValid becomes 0, which makes checkUnchanged skip its comparison.
  CoeditState *s = S(l);
  s->postedValid = lowRead(l, ENGSLOT_READ, 0, s->posted, nullptr) == ENGERR_NONE ? 1 : 0;
}

/* The record at the lower cursor's position is still as the last post left
 * it: 0, or the lock-conflict code when another session changed it. */
ENGRESULT checkUnchanged(ENGCUR l) {
  // The comparison covers all recordSize bytes, so a change in one field is enough to refuse the
  // undo. The work image is overwritten here; a caller may not keep anything in it across this
  // call.
  CoeditState *s = S(l);
  if (!s->postedValid) return ENGERR_NONE;
  ENGRESULT r = lowRead(l, ENGSLOT_READ, 0, s->work, nullptr);
  if (r) return r;
  return std::memcmp(s->work, s->posted, s->recordSize) == 0 ? ENGERR_NONE : ENGERR_LOCKED;
}

/* ---- record properties of a pending insert ---------------------------- */

void fillRecProps(ENGCUR l, ENGRECPROPS *props, bool atInsert) {
  // The sequence number comes from cSeqNo, which reads atPending and relative, so during a pass
  // locate must have run before this. With atInsert the record gets the number after the last one:
  // 11 when the table holds 10. Fields not mentioned here keep what the caller or an earlier read
  // put in them.
  CoeditState *s = S(l);
  if (!props) return;
  if (atInsert) {
    if (s->recNumKind) {
      uint32_t n = 0;
      if (ownCount(l, &n) == ENGERR_NONE) props->recNum = n;
    }
    props->deleted = 0;
  }
  if (s->seqKind) {
    uint32_t n = 0;
    if (ownSeqNo(l, &n) == ENGERR_NONE) props->seqNum = n;
  }
}

/* ---- begin, post, insert ------------------------------------------------ */

ENGRESULT beginInsert(ENGCUR l, void *buf) {
  CoeditState *s = S(l);
  if (s->rights < COED_RIGHTS_INSERT) return ENGERR_NOTSUFFRIGHTS;
  /* A range change noticed during an earlier insert does not concern this one. */
  s->rangeChanged = 0;
  // The bookmark of the current record becomes the anchor of the insert: until it is posted, the
  // new record is shown directly before this one, or after the last one if insertAtEnd is set.
  lowGetBm(l, s->pendingBm);
  // In an empty table a cursor before the first record is moved behind the last, so that the
  // insert counts as one at the end. The mode is still browse here, so ownCount does not yet
  // include the new record and TOEND does not try to post it.
  if (lowPosState(l) == ENGERR_BOF) {
    uint32_t n = 0;
    if (ownCount(l, &n) == ENGERR_NONE && n == 0) slotCall<ENGM_VOID>(l, ENGSLOT_TOEND);
  }
  s->insertAtEnd = lowPosState(l) == ENGERR_EOF ? 1 : 0;
  if (buf)
    std::memcpy(s->current, buf, s->recordSize);
  else
    slotCall<ENGM_BLANK>(l->lower, ENGSLOT_BLANK, static_cast<void *>(s->current));
  // Set after the calls above, which would otherwise treat the half-built record as pending.
  s->mode = COED_MODE_INSERT;
  s->lastChange = COED_LAST_INSERTED;
  return ENGERR_NONE;
}

ENGRESULT finishPending(ENGCUR l, uint16_t returnToRecord) {
  return coedEndEdit(l, returnToRecord, 0, nullptr);
}

/* Moves the lower cursor by n, then posts the pending change from its own
 * position and comes back to where the move arrived. */
ENGRESULT postPending(ENGCUR l, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved) {
  // The move comes first so that a failing move leaves the change pending and unposted. BOF and
  // EOF do not count as failures: the post still happens and the code is returned afterwards.
  // scratchBm holds the arrival point across the post, which works because coedEndEdit uses postBm
  // and lastChangeBm but leaves scratchBm alone.
  CoeditState *s = S(l);
  ENGRESULT r = slotCall<ENGM_MOVEBY>(l->lower, ENGSLOT_MOVEBY, n, lock, buf, props, moved);
  if (r != ENGERR_NONE && r != ENGERR_BOF && r != ENGERR_EOF) return r;
  lowGetBm(l, s->scratchBm);
  lowGotoBm(l, s->pendingBm);
  ENGRESULT p = finishPending(l, 0);
  if (p == ENGERR_NONE) {
    lowGotoBm(l, s->scratchBm);
    return r;
  }
  // The post failed, so the change stays pending and the cursor stays at its anchor. If the move
  // had asked for a lock, the lock step is applied at the arrival record first, before coming
  // back.
  if (lock) {
    lowGotoBm(l, s->scratchBm);
    lowWord(l, ENGSLOT_LOCKSTEP, 1);
    lowGotoBm(l, s->pendingBm);
  }
  return p;
}

/* ---- locating the pending record in a pass ----------------------------- */

void locate(ENGCUR l, void *buf, int32_t direction) {
  // Decides what a pass shows at the lower cursor's new position. relative says where the shown
  // row lies: -1 before the pending record, 0 on it, 1 after it. atPending is 1 while the pending
  // record itself is shown, and 2 when the lower cursor is at the anchor with the pending record
  // next in the backward direction. The old atPending counts only for single steps; a longer move
  // or a jump treats it as 0.
  CoeditState *s = S(l);
  uint16_t st = (direction == 1 || direction == -1) ? s->atPending : 0;
  lowGetBm(l, s->scratchBm);
  int16_t c = 0;
  if (slotCall<ENGM_CMPBOOKMARKS>(l->lower, ENGSLOT_CMPBOOKMARKS, static_cast<const void *>(s->scratchBm),
                                  static_cast<const void *>(s->pendingBm), &c) != ENGERR_NONE)
    c = -1;
  // The previous side is needed below to notice that a step crossed the insert's place, so it is
  // read before anything is set. A failed comparison above counts as being before the pending
  // record.
  int16_t prev = s->relative;
  s->atPending = 0;
  // The range now differs from the one the insert was begun in, so the pending record has no place
  // among these rows and is not shown.
  if (s->rangeChanged) return;
  bool edit = s->mode == COED_MODE_EDIT;
  auto set = [&](uint16_t at, int16_t rel) {
    s->atPending = at;
    s->relative = rel;
  };
  // For rows A B C with an insert P before B, forward steps from the start give A (0, -1), then B
  // is reached from the left, so P is shown (1, 0), then B itself (2, 1), then C (0, 1), as
  // atPending and relative. Backward from C they give B (2, 1), P (1, 0) and A (0, -1). An edited
  // record takes the place of its own row and needs no extra stop.
  if (c == 0) {
    if (edit)
      set(1, 0);
    else if (direction > 0) {
      if (prev == -1)
        set(1, 0);
      else
        set(st != 0 ? 2 : 0, 1);
    } else if (direction < 0) {
      if (st == 2)
        set(1, 0);
      else if (prev == -1) { /* stays before the pending insert */
      } else if (s->insertAtEnd || st != 0)
        set(1, 0);
      else
        set(2, 1);
    } else {
      set(1, 0);
    }
  } else if (c == 1 || c == 2) {
    if (prev == -1 && !edit)
      set(1, 0);
    else
      set(0, 1);
  } else {
    if (prev == 1 && !edit)
      set(1, 0);
    else
      set(0, -1);
  }
  // The lower cursor has filled buf with a table row; it is replaced by the pending image when
  // that is what this position shows.
  if (buf && s->atPending == 1) std::memcpy(buf, s->current, s->recordSize);
}

/* ---- moves in a pass ---------------------------------------------------- */

ENGRESULT altRead(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CoeditState *s = S(l);
  // On the pending record nothing is read into buf from the table and the lock request is not
  // used. For an edit the properties still come from the table row, except that the deleted flag
  // follows the pending image, where '*' in the first byte marks a deleted record.
  if (s->atPending == 1) {
    if (buf) std::memcpy(buf, s->current, s->recordSize);
    if (props && s->mode == COED_MODE_EDIT) {
      lowRead(l, ENGSLOT_READ, 0, nullptr, props);
      if (deletedShown(l)) props->deleted = s->current[0] == '*' ? 1 : 0;
    }
    if (s->mode == COED_MODE_INSERT) fillRecProps(l, props, true);
    return ENGERR_NONE;
  }
  ENGRESULT r = lowRead(l, ENGSLOT_READ, lock, buf, props);
  if (s->mode == COED_MODE_INSERT) fillRecProps(l, props, false);
  return r;
}

// Runs for edits after a pass move. Reading through the layer's own READ slot ends in altRead, so
// the properties describe the pending image instead of the table row that the lower cursor filled
// in.
void rereadProps(ENGCUR l, ENGRESULT r, ENGRECPROPS *props) {
  if (r == ENGERR_NONE && props && S(l)->atPending == 1)
    slotCall<ENGM_READ>(l, ENGSLOT_READ, uint16_t(0), static_cast<void *>(nullptr), props);
}

ENGRESULT altNext(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CoeditState *s = S(l);
  if (s->mode == COED_MODE_INSERT) {
    ENGRESULT r;
    bool fromElsewhere = false;
    // While the insert is shown, the lower cursor already stands on the record after it, so
    // stepping forward re-reads that record without moving. In the other states it has to advance.
    if (s->atPending == 1)
      r = lowRead(l, ENGSLOT_READ, lock, buf, props);
    else if (s->atPending == 2)
      r = lowRead(l, ENGSLOT_NEXT, lock, buf, props);
    else {
      r = lowRead(l, ENGSLOT_NEXT, lock, buf, props);
      fromElsewhere = true;
    }
    locate(l, buf, 1);
    // With an insert at the end, the lower cursor runs into EOF exactly where the pending record
    // is shown. The caller receives a record, so the step counts as a success; the next one
    // reports EOF.
    if (fromElsewhere && r == ENGERR_EOF && s->atPending == 1) r = ENGERR_NONE;
    fillRecProps(l, props, s->atPending == 1);
    return r;
  }
  ENGRESULT r = lowRead(l, ENGSLOT_NEXT, lock, buf, props);
  locate(l, buf, 1);
  rereadProps(l, r, props);
  return r;
}

ENGRESULT altPrior(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CoeditState *s = S(l);
  if (s->mode == COED_MODE_INSERT) {
    ENGRESULT r = ENGERR_NONE;
    bool fromElsewhere = false;
    // The mirror image of altNext: from the insert the lower cursor moves up one record, while in
    // state 2 it stays where it is because the pending record comes next. locate then fills buf
    // with it.
    if (s->atPending == 1)
      r = lowRead(l, ENGSLOT_PRIOR, lock, buf, props);
    else if (s->atPending != 2) {
      r = lowRead(l, ENGSLOT_PRIOR, lock, buf, props);
      fromElsewhere = true;
    }
    locate(l, buf, -1);
    // BOF is a success when the step landed on the pending insert, as EOF is in altNext.
    if (fromElsewhere && r == ENGERR_BOF && s->atPending == 1) r = ENGERR_NONE;
    fillRecProps(l, props, s->atPending == 1);
    return r;
  }
  ENGRESULT r = lowRead(l, ENGSLOT_PRIOR, lock, buf, props);
  locate(l, buf, -1);
  rereadProps(l, r, props);
  return r;
}

ENGRESULT altMoveBy(ENGCUR l, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved) {
  CoeditState *s = S(l);
  ENGRESULT r = slotCall<ENGM_MOVEBY>(l->lower, ENGSLOT_MOVEBY, n, lock, buf, props, moved);
  locate(l, buf, n);
  if (s->mode == COED_MODE_INSERT) {
    if (s->atPending != 0) {
      lowRead(l, s->relative == 1 ? ENGSLOT_PRIOR : ENGSLOT_NEXT, lock, buf, props);
      locate(l, buf, n);
    }
    fillRecProps(l, props, s->atPending == 1);
    return r;
  }
  rereadProps(l, r, props);
  return r;
}

/* ---- slot methods ------------------------------------------------------ */

ENGRESULT cRead(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  // There are three sources for the record: the table while browsing, altRead in a pass, and
  // otherwise the pending image, whatever row the table holds. In that last case an edit still
  // takes its properties from the table, while an insert has them computed.
  CoeditState *s = S(l);
  if (!pending(s)) return lowRead(l, ENGSLOT_READ, lock, buf, props);
  if (s->inPass) return altRead(l, lock, buf, props);
  if (props) {
    if (s->mode == COED_MODE_INSERT)
      fillRecProps(l, props, true);
    else
      lowRead(l, ENGSLOT_READ, 0, nullptr, props);
  }
  if (buf) std::memcpy(buf, s->current, s->recordSize);
  return ENGERR_NONE;
}

ENGRESULT cNext(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CoeditState *s = S(l);
  if (!pending(s)) return lowRead(l, ENGSLOT_NEXT, lock, buf, props);
  if (s->inPass) return altNext(l, lock, buf, props);
  // After an edit the next record is one further on. An insert lies before the record the lower
  // cursor stands on, so posting it and moving by 0 already arrives at the next one.
  if (s->mode == COED_MODE_EDIT) return postPending(l, 1, lock, buf, props, nullptr);
  ENGRESULT r = postPending(l, 0, lock, buf, props, nullptr);
  if (r == ENGERR_NONE) fillRecProps(l, props, false);
  return r;
}

ENGRESULT cPrior(ENGCUR l, uint16_t lock, void *buf, ENGRECPROPS *props) {
  CoeditState *s = S(l);
  if (!pending(s)) return lowRead(l, ENGSLOT_PRIOR, lock, buf, props);
  if (s->inPass) return altPrior(l, lock, buf, props);
  // One step back is right for both modes, since the record before an insert is also the one
  // before its anchor.
  return postPending(l, -1, lock, buf, props, nullptr);
}

ENGRESULT cMoveBy(ENGCUR l, int32_t n, uint16_t lock, void *buf, ENGRECPROPS *props, int32_t *moved) {
  CoeditState *s = S(l);
  // A move by zero is a plain read and is handled before the pending check, so it does not post
  // the change.
  if (n == 0) {
    if (moved) *moved = 0;
    return cRead(l, lock, buf, props);
  }
  if (!pending(s)) return slotCall<ENGM_MOVEBY>(l->lower, ENGSLOT_MOVEBY, n, lock, buf, props, moved);
  if (s->inPass) return altMoveBy(l, n, lock, buf, props, moved);
  // The first step forward from an insert only reaches its anchor, where the lower cursor already
  // is. A move by 3 therefore becomes 2 below, and a move by 1 becomes 0, in agreement with cNext.
  if (s->mode == COED_MODE_INSERT && n > 0) --n;
  return postPending(l, n, lock, buf, props, moved);
}

ENGRESULT cInsert(ENGCUR l, uint16_t, void *buf, uint16_t, uint16_t *out) {
  CoeditState *s = S(l);
  if (pending(s)) {
    // The earlier change is posted first and the cursor asked back to its anchor, so the new
    // insert is placed there. If the post fails, that change stays pending and no new insert
    // begins.
    ENGRESULT r = coedEndEdit(l, 1, 0, out);
    if (r) return r;
  }
  return beginInsert(l, buf);
}

ENGRESULT cDelete(ENGCUR l, void *buf) {
  CoeditState *s = S(l);
  if (s->mode == COED_MODE_INSERT) { /* discards the pending insert; the table never saw it */
    // Copied before dropImageBlobs, which blanks the image.
    if (buf) std::memcpy(buf, s->current, s->recordSize);
    dropImageBlobs(l, s->current);
    s->lastChange = COED_LAST_DISCARDED;
    s->mode = COED_MODE_BROWSE;
    return ENGERR_NONE;
  }
  /* The deleted record always lands in the before image, so that an undo
   * can put it back whether or not the caller asked for it. */
  ENGRESULT r = slotCall<ENGM_DELETE>(l->lower, ENGSLOT_DELETE, static_cast<void *>(s->work));
  // The engine wrote the deleted record to the work image, so a refused delete leaves the before
  // image, the undo level and any edit in progress as they were.
  if (r) return r;
  if (s->mode == COED_MODE_EDIT) lowCloseBlobs(l, s->current);
  if (deletedShown(l)) lowWord(l, ENGSLOT_LOCKSTEP, 0);
  std::memcpy(s->before, s->work, s->recordSize);
  if (buf) std::memcpy(buf, s->work, s->recordSize);
  s->lastChange = COED_LAST_DELETED;
  s->mode = COED_MODE_BROWSE;
  return ENGERR_NONE;
}

ENGRESULT cModify(ENGCUR l, void *buf, uint16_t, uint16_t, uint16_t *) {
  CoeditState *s = S(l);
  if (s->rights < COED_RIGHTS_EDIT) return ENGERR_NOTSUFFRIGHTS;
  // Without a pending change this starts an edit, which locks and re-reads the record before buf
  // is laid over it. The table is not written here; the new content waits in the current image. A
  // null buf just begins the edit.
  if (!pending(s)) {
    ENGRESULT r = coedBeginEdit(l, nullptr, 1, 0);
    if (r) return r;
  }
  if (buf) std::memcpy(s->current, buf, s->recordSize);
  return ENGERR_NONE;
}

ENGRESULT cToStart(ENGCUR l) {
  CoeditState *s = S(l);
  // A refresh pass walks the table while the change stays pending, so in a pass the move resets
  // the relative position instead of posting. Outside a pass a failed post stops the move.
  if (s->inPass) {
    s->relative = -1;
    s->atPending = 0;
  } else if (pending(s)) {
    ENGRESULT r = finishPending(l, 0);
    if (r) return r;
  }
  return slotCall<ENGM_VOID>(l->lower, ENGSLOT_TOSTART);
}

ENGRESULT cToEnd(ENGCUR l) {
  CoeditState *s = S(l);
  if (s->inPass) {
    // With an insert at the end, state 2 makes the first step back show the pending record without
    // moving the lower cursor. Starting from 0, altPrior would step to the last table row first.
    s->atPending = s->mode == COED_MODE_INSERT && s->insertAtEnd ? 2 : 0;
    s->relative = 1;
  } else if (pending(s)) {
    ENGRESULT r = finishPending(l, 0);
    if (r) return r;
  }
  return slotCall<ENGM_VOID>(l->lower, ENGSLOT_TOEND);
}

ENGRESULT cToCursor(ENGCUR l, ENGCUR src) {
  // Refused instead of posted, unlike the other moves: the caller has to end the pending change
  // itself.
  if (pending(S(l))) return ENGERR_NOTSUPPORTED;
  return slotCall<ENGM_TOCURSOR>(l->lower, ENGSLOT_TOCURSOR, src);
}

ENGRESULT cGetBookmark(ENGCUR l, void *bm) {
  CoeditState *s = S(l);
  // A pending record outside a pass has no bookmark to give. In a pass the lower cursor's bookmark
  // is given, even while the pending record is shown in place of its row.
  if (pending(s) && !s->inPass) return ENGERR_NOTSUPPORTED;
  return lowGetBm(l, bm);
}

ENGRESULT cGotoBookmark(ENGCUR l, const void *bm) {
  CoeditState *s = S(l);
  // A null bookmark means "back to the pending record", so it is an error when nothing is pending.
  // Outside a pass it is the one accepted form; in a pass the bookmark goes to the lower cursor,
  // and locate with direction 0 shows the pending record if it is the anchor.
  if (!pending(s)) return bm ? lowGotoBm(l, bm) : ENGRESULT(ENGERR_NOTINSTATE);
  if (!s->inPass) {
    if (bm) return ENGERR_NOTSUPPORTED;
    ENGRESULT r = lowGotoBm(l, s->pendingBm);
    s->relative = 0;
    s->atPending = 1;
    return r;
  }
  ENGRESULT r = lowGotoBm(l, bm);
  locate(l, nullptr, 0);
  return r;
}

ENGRESULT cSwitchIndex(ENGCUR l, const char *name, const char *tag, uint16_t id, uint16_t keep, ENGCUR *out) {
  CoeditState *s = S(l);
  if (pending(s)) return ENGERR_NOTINSTATE;
  // The index in use is noted before the switch, because its names and id are needed to switch
  // back if the new bookmarks cannot be allocated.
  INDEXINFO kept{};
  slotCall<ENGM_GETINDEXINFO>(l, ENGSLOT_GETINDEXINFO, uint16_t(0), &kept);
  ENGCUR next = nullptr;
  ENGRESULT r = slotCall<ENGM_SWITCHINDEX>(l->lower, ENGSLOT_SWITCHINDEX, name, tag, id, keep, &next);
  if (r) return r;
  // The engine may answer with a different lower handle. The layer stays on top of it, which is
  // why the caller gets l and not next.
  if (next) l->lower = next;
  if (out) *out = l;
  CURPROPS p{};
  // The copy shares the record images and key area with *s; only its bookmark pointers are
  // replaced. The old bookmarks are freed through s before the assignment overwrites their
  // pointers.
  CoeditState fresh = *s;
  if (slotCall<ENGM_GETPROPS>(l->lower, ENGSLOT_GETPROPS, &p) == ENGERR_NONE) {
    fresh.rights = p.rightsLevel;
    fresh.stableBookmarks = p.stableBookmarks;
    fresh.bookmarkSize = p.bookmarkSize;
  }
  /* The new bookmarks are had before the old ones go, so that a layer
   * whose switch is undone for want of memory keeps working. */
  if (allocBookmarks(&fresh) == ENGERR_NONE) {
    freeBookmarks(s);
    *s = fresh;
  } else {
    ENGCUR back = nullptr;
    slotCall<ENGM_SWITCHINDEX>(l->lower, ENGSLOT_SWITCHINDEX, static_cast<const char *>(kept.name),
                               static_cast<const char *>(kept.tagName), kept.indexId, keep, &back);
    if (back) l->lower = back;
    return ENGERR_NOMEMORY;
  }
  return ENGERR_NONE;
}

/* Makes the key area hold keys of `need` bytes, keeping the kept bounds. */
ENGRESULT ensureKeyArea(CoeditState *s, uint32_t need) {
  // One block holds the low bound, the high bound and a scratch key, each `need` bytes long: for
  // 300 bytes they start at 0, 300 and 600. The area does not shrink. When it grows, both bounds
  // are copied to their new offsets before the old block, which they live in, is freed; the
  // scratch key is not kept.
  if (s->keyArea && s->keySize >= need) return ENGERR_NONE;
  void *block = nullptr;
  if (EngMemAlloc(3 * need, &block) != ENGERR_NONE || !block) return ENGERR_NOMEMORY;
  uint8_t *area = static_cast<uint8_t *>(block);
  if (s->keyArea) {
    std::memcpy(area, s->keyArea, s->keySize);
    std::memcpy(area + need, s->secondKey, s->keySize);
    EngMemFree(s->keyArea);
  }
  s->keyArea = area;
  s->secondKey = area + need;
  s->thirdKey = area + 2 * need;
  s->keySize = need;
  return ENGERR_NONE;
}

ENGRESULT cSetRange(ENGCUR l, uint16_t ks, uint16_t f1, uint16_t l1, const void *k1, uint16_t i1, uint16_t f2,
                    uint16_t l2, const void *k2, uint16_t i2) {
  CoeditState *s = S(l);
  if (s->recordSize > kMaxKeyRecord) return ENGERR_NOMEMORY;
  uint32_t fields = std::max(f1, f2);
  uint32_t partial = std::max(l1, l2);
  // Allows 255 bytes for each full key field plus the longer partial length, but no less than a
  // record. With 2 and 1 fields, partial lengths 0 and 3, and a 100-byte record, the result is 2 *
  // 255 + 3 = 513.
  uint32_t need = fields ? std::max<uint32_t>(fields * 255u + partial, s->recordSize)
                         : std::max<uint32_t>(255u, s->recordSize);
  ENGRESULT r = ensureKeyArea(s, need);
  if (r) return r;
  if (s->mode == COED_MODE_INSERT) {
    if (ks) return ENGERR_NOTSUPPORTED;
    // While an insert is pending, the new range is compared with the kept one to find out whether
    // the insert still belongs in it. A bound appearing or disappearing is already a change;
    // otherwise the keys are compared. The kept bounds are not replaced in this mode, so setting
    // the original range again makes the insert visible once more.
    bool changed = s->lowKept != (k1 != nullptr) || s->highKept != (k2 != nullptr);
    if (!changed) {
      struct Bound {
        const void *key;
        const uint8_t *kept;
        uint16_t fields, len;
      } bounds[2] = {{k1, s->keyArea, f1, l1}, {k2, s->secondKey, f2, l2}};
      for (const Bound &b : bounds) {
        if (!b.key) continue;
        // k1 and k2 are record buffers here, since ks is 0, so their keys are extracted into the
        // scratch key before they can be compared with the kept ones.
        slotCall<ENGM_EXTRACTKEY>(l, ENGSLOT_EXTRACTKEY, b.key, static_cast<void *>(s->thirdKey));
        int16_t cmp = 0;
        r = slotCall<ENGM_CMPKEYS>(l, ENGSLOT_CMPKEYS, static_cast<const void *>(s->thirdKey),
                                   static_cast<const void *>(b.kept), b.fields, b.len, &cmp);
        if (r) return r;
        if (cmp != 0) changed = true;
      }
    }
    s->rangeChanged = changed ? 1 : 0;
    if (changed) {
      s->atPending = 0;
      s->relative = -1;
    }
  } else {
    s->lowKept = k1 != nullptr;
    s->highKept = k2 != nullptr;
    // Clears both kept bounds in one go, which relies on secondKey directly following the first
    // key. Bounds are extracted only when ks is 0; for other values the kept keys stay zero.
    std::memset(s->keyArea, 0, 2 * s->keySize);
    if (k1 && ks == 0) slotCall<ENGM_EXTRACTKEY>(l, ENGSLOT_EXTRACTKEY, k1, static_cast<void *>(s->keyArea));
    if (k2 && ks == 0)
      slotCall<ENGM_EXTRACTKEY>(l, ENGSLOT_EXTRACTKEY, k2, static_cast<void *>(s->secondKey));
  }
  return slotCall<ENGM_SETRANGE>(l->lower, ENGSLOT_SETRANGE, ks, f1, l1, k1, i1, f2, l2, k2, i2);
}

ENGRESULT cSeqNo(ENGCUR l, uint32_t *out) {
  CoeditState *s = S(l);
  uint32_t n = 0;
  ENGRESULT r = slotCall<ENGM_GETU32>(l->lower, ENGSLOT_GETSEQNO, &n);
  if (s->mode != COED_MODE_INSERT) {
    if (out && r == ENGERR_NONE) *out = n;
    return r;
  }
  if (!out) return ENGERR_INVALIDPARAM;
  // An insert at the end takes the total count as its number, and a lower cursor at EOF may have
  // none to give, so its error is not looked at in this case. With 10 records the answer is 11.
  bool useCount = s->inPass ? (s->atPending == 1 && s->insertAtEnd) : s->insertAtEnd != 0;
  if (useCount) return ownCount(l, out);
  // An insert before record 4 is itself number 4, the number of its anchor. Rows shown after it in
  // a pass move up by one, so the old record 4 reports 5, while rows before it keep their numbers.
  if (r) return r;
  *out = s->inPass && s->atPending != 1 && s->relative == 1 ? n + 1 : n;
  return ENGERR_NONE;
}

ENGRESULT cGotoSeqNo(ENGCUR l, uint32_t n) {
  // The post comes first, so n is looked up in a table that already contains the pending insert. A
  // failed post leaves the cursor where the change is.
  if (pending(S(l))) {
    ENGRESULT r = finishPending(l, 0);
    if (r) return r;
  }
  return slotCall<ENGM_SETU32>(l->lower, ENGSLOT_GOTOSEQNO, n);
}

ENGRESULT cGotoRecNo(ENGCUR l, uint32_t n) {
  if (pending(S(l))) {
    ENGRESULT r = finishPending(l, 0);
    if (r) return r;
  }
  return slotCall<ENGM_SETU32>(l->lower, ENGSLOT_GOTORECNO, n);
}

ENGRESULT cRecCount(ENGCUR l, uint32_t *out) {
  uint32_t n = 0;
  ENGRESULT r = slotCall<ENGM_GETU32>(l->lower, ENGSLOT_RECCOUNT, &n);
  if (r) return r;
  // The insert counts as a record from the moment it is begun; posting it raises the lower count
  // and ends the mode, so the total stays the same.
  if (S(l)->mode == COED_MODE_INSERT) ++n;
  if (out) *out = n;
  return ENGERR_NONE;
}

ENGRESULT cClose(ENGCUR l) {
  // The lower cursor closes first: if it refuses, the layer still has its buffers and remains
  // usable. A pending change is not posted here.
  ENGRESULT r = slotCall<ENGM_VOID>(l->lower, ENGSLOT_CLOSE);
  if (r) return r;
  /* The layer record itself belongs to the engine, which retires it with
   * the cursor; only the layer's own buffers are freed here. */
  coeditFree(l);
  return ENGERR_NONE;
}

ENGRESULT cPutField(ENGCUR l, uint16_t field, void *buf, const void *value) {
  CoeditState *s = S(l);
  // The caller's buffer is changed first, and the pending image is only touched if that worked.
  // When buf is the image itself, the second put is left out because the first has already done
  // it.
  ENGRESULT r = slotCall<ENGM_PUTFIELD>(l->lower, ENGSLOT_PUTFIELD, field, buf, value);
  /* Outside a pass the put also reaches the pending record, edit or insert;
   * in a pass the caller's buffer may hold any re-read row. */
  if (r == ENGERR_NONE && pending(s) && !s->inPass && buf != s->current)
    r = slotCall<ENGM_PUTFIELD>(l->lower, ENGSLOT_PUTFIELD, field, static_cast<void *>(s->current), value);
  return r;
}

ENGRESULT cSetWindow(ENGCUR l, uint16_t *before, uint16_t *after) {
  CoeditState *s = S(l);
  // The engine overwrites both counts with what it could provide, so the requested ones are saved
  // to tell afterwards whether rows are lacking.
  uint16_t wantB = before ? *before : 0, wantA = after ? *after : 0;
  ENGRESULT r = slotCall<ENGM_SETROWWINDOW>(l->lower, ENGSLOT_SETROWWINDOW, before, after);
  if (r || s->mode != COED_MODE_INSERT || !before || !after) return r;
  // The pending insert can supply one row the table lacks, so a count is raised only when it fell
  // short. If 5 rows after an insert in mid-table are wanted and the lower cursor offers 3, the
  // answer is 4: its anchor also lies after it.
  bool fewerB = *before < wantB, fewerA = *after < wantA;
  if (s->inPass && s->relative == 1) {
    if (fewerB && s->atPending == 0) ++*before;
    if (fewerA && s->atPending == 1 && !s->insertAtEnd) ++*after;
  } else if (fewerA && ((s->inPass && s->atPending != 1) || !s->insertAtEnd)) {
    ++*after;
  }
  return ENGERR_NONE;
}

ENGRESULT cBeginPass(ENGCUR l, uint16_t stay, void *buf) {
  CoeditState *s = S(l);
  ENGRESULT r = slotCall<ENGM_BEGINREFRESH>(l->lower, ENGSLOT_BEGINREFRESH, stay, buf);
  if (r) return r;
  s->inPass = 1;
  // With stay the pass starts on the pending record; without it, before all rows, as after
  // cToStart.
  s->relative = stay ? 0 : -1;
  s->atPending = stay ? 1 : 0;
  // Where bookmarks are not stable, the saved anchor may no longer compare correctly with those
  // taken in this pass, so it is taken anew.
  if (pending(s) && !s->stableBookmarks) lowGetBm(l, s->pendingBm);
  return ENGERR_NONE;
}

ENGRESULT cEndPass(ENGCUR l, void *buf) {
  CoeditState *s = S(l);
  // The pass state is cleared before the lower call, so the layer has left the pass even if that
  // call fails.
  s->inPass = 0;
  s->relative = 0;
  s->passBlobField = 0;
  ENGRESULT r = slotCall<ENGM_ENDREFRESH>(l->lower, ENGSLOT_ENDREFRESH, buf);
  // A record under edit is read once more without a buffer to see whether it still exists after
  // the refresh. A failing read is reported as a deleted record; the pending image is left as it
  // is.
  if (r == ENGERR_NONE && s->mode == COED_MODE_EDIT &&
      lowRead(l, ENGSLOT_READ, 0, nullptr, nullptr) != ENGERR_NONE)
    return ENGERR_RECDELETED;
  return r;
}

ENGRESULT cGetWindow(ENGCUR, uint16_t, uint16_t *, uint16_t *) { return ENGERR_NOTSUPPORTED; }

/* BLOB calls while a change is pending go to the pending image (in a pass
 * only while the caller is shown the pending record). */
void *blobTarget(ENGCUR l, void *buf) {
  CoeditState *s = S(l);
  if (!pending(s)) return buf;
  if (!s->inPass || s->atPending == 1) return s->current;
  return buf;
}

ENGRESULT cOpenBlob(ENGCUR l, void *buf, uint16_t field, uint16_t mode) {
  CoeditState *s = S(l);
  void *target = blobTarget(l, buf);
  ENGRESULT r = slotCall<ENGM_OPENBLOB>(l->lower, ENGSLOT_OPENBLOB, target, field, mode);
  // A pass may find the BLOB already open for the pending image, which counts as success. The
  // field is remembered so that cCloseBlob closes the one opened for the pass.
  if (pending(s) && s->inPass && target == s->current) {
    if (r == ENGERR_BLOBOPENED) r = ENGERR_NONE;
    if (r == ENGERR_NONE) s->passBlobField = field;
  }
  return r;
}
ENGRESULT cBlobSize(ENGCUR l, void *buf, uint16_t field, uint32_t *size) {
  return slotCall<ENGM_BLOBSIZE>(l->lower, ENGSLOT_BLOBSIZE, blobTarget(l, buf), field, size);
}
ENGRESULT cReadBlob(ENGCUR l, void *buf, uint16_t field, uint32_t start, uint32_t count, void *dst,
                    uint32_t *got) {
  return slotCall<ENGM_READBLOB>(l->lower, ENGSLOT_READBLOB, blobTarget(l, buf), field, start, count, dst,
                                 got);
}
ENGRESULT cBlobOp(ENGCUR l, void *buf, uint16_t field, uint16_t a, uint16_t b) {
  return slotCall<ENGM_BLOBOP>(l->lower, ENGSLOT_BLOBOP, blobTarget(l, buf), field, a, b);
}
ENGRESULT cWriteBlob(ENGCUR l, void *buf, uint16_t field, uint32_t start, uint32_t count, const void *src) {
  CoeditState *s = S(l);
  // A pass only reads, so BLOB writes are refused for all its rows, not just for the pending
  // record.
  if (pending(s) && s->inPass) return ENGERR_NOTINSTATE;
  return slotCall<ENGM_WRITEBLOB>(l->lower, ENGSLOT_WRITEBLOB, blobTarget(l, buf), field, start, count, src);
}
ENGRESULT cTruncBlob(ENGCUR l, void *buf, uint16_t field, uint32_t length) {
  CoeditState *s = S(l);
  if (pending(s) && s->inPass) return ENGERR_NOTINSTATE;
  return slotCall<ENGM_TRUNCBLOB>(l->lower, ENGSLOT_TRUNCBLOB, blobTarget(l, buf), field, length);
}
ENGRESULT cCloseBlob(ENGCUR l, void *buf, uint16_t field) {
  CoeditState *s = S(l);
  if (pending(s) && s->inPass && s->atPending == 1) {
    // If the pass opened no BLOB on the pending record, the close is answered with success and not
    // passed on, so one opened before the pass stays open. Otherwise the remembered field is
    // closed, whatever field the caller names.
    if (!s->passBlobField) return ENGERR_NONE;
    uint16_t f = s->passBlobField;
    s->passBlobField = 0;
    return slotCall<ENGM_CLOSEBLOB>(l->lower, ENGSLOT_CLOSEBLOB, static_cast<void *>(s->current), f);
  }
  return slotCall<ENGM_CLOSEBLOB>(l->lower, ENGSLOT_CLOSEBLOB, blobTarget(l, buf), field);
}

ENGRESULT cLockStep(ENGCUR l, uint16_t w) {
  // While a change is pending, a lock step means posting it and returning to its record; w is not
  // used then.
  if (pending(S(l))) return finishPending(l, 1);
  return lowWord(l, ENGSLOT_LOCKSTEP, w);
}

ENGRESULT cEndEditStep(ENGCUR l, uint16_t w) {
  if (pending(S(l))) {
    // Saves the change but stays in edit. keepEditing makes the post hold its lock, so the new
    // edit is begun without asking for one. The before image is now the saved record, so a later
    // undo goes back to this point and not further. A saved insert continues as an edit.
    ENGRESULT r = coedEndEdit(l, 0, 1, nullptr);
    if (r) return r;
    r = coedBeginEdit(l, nullptr, 0, 1);
    if (r) return r;
  }
  return lowWord(l, ENGSLOT_ENDEDIT, w);
}

/* After a layout change the record must still fit the images. */
ENGRESULT afterLayout(ENGCUR l, ENGRESULT r) {
  CoeditState *s = S(l);
  if (r) return r;
  CURPROPS p{};
  r = slotCall<ENGM_GETPROPS>(l->lower, ENGSLOT_GETPROPS, &p);
  if (r) return r;
  // The images keep the size they got in coeditSetup, while recordSize says how much of them is
  // used. With 100-byte images a layout of 80 bytes is accepted and copies become shorter; one of
  // 120 would overrun them, so the field layout is reset and the call fails.
  if (p.recordSize <= s->imageSize) {
    s->recordSize = p.recordSize;
    return ENGERR_NONE;
  }
  slotCall<ENGM_SETFIELDLAYOUT>(l->lower, ENGSLOT_SETFIELDLAYOUT, uint16_t(0),
                                static_cast<const FLDDESC *>(nullptr));
  return ENGERR_NOTINSTATE;
}

ENGRESULT cSetLayout(ENGCUR l, uint16_t count, const FLDDESC *descs) {
  // A pending image is arranged by the present layout and could not be read by another one.
  if (pending(S(l))) return ENGERR_NOTINSTATE;
  return afterLayout(l, slotCall<ENGM_SETFIELDLAYOUT>(l->lower, ENGSLOT_SETFIELDLAYOUT, count, descs));
}
ENGRESULT cLayoutOp(ENGCUR l, uint16_t count, const FLDDESC *descs, uint16_t a, uint16_t b) {
  if (pending(S(l))) return ENGERR_NOTINSTATE;
  return afterLayout(l, slotCall<ENGM_FIELDLAYOUTOP>(l->lower, ENGSLOT_FIELDLAYOUTOP, count, descs, a, b));
}

ENGRESULT cRecordOp(ENGCUR l) {
  CoeditState *s = S(l);
  ENGRESULT r = slotCall<ENGM_VOID>(l->lower, ENGSLOT_RECORDOP);
  if (r) return r;
  if (deletedShown(l)) lowWord(l, ENGSLOT_LOCKSTEP, 0);
  /* No image of the record was kept, so there is nothing an undo could
   * put back. */
  s->lastChange = COED_LAST_NONE;
  s->mode = COED_MODE_BROWSE;
  return ENGERR_NONE;
}

// Method table of the layer, indexed by slot number. Entries that are not set stay null and mark
// operations the layer does not handle itself.
struct Table {
  ENGMETHOD slot[ENG_METHOD_SLOTS] = {};
  Table() {
    // The cast removes the function's type, so the compiler cannot check it. Each function must
    // have exactly the signature that slotCall uses for its slot.
    auto set = [&](int n, auto fn) { slot[n] = reinterpret_cast<ENGMETHOD>(fn); };
    set(ENGSLOT_NEXT, &cNext);
    set(ENGSLOT_PRIOR, &cPrior);
    set(ENGSLOT_READ, &cRead);
    set(ENGSLOT_MOVEBY, &cMoveBy);
    set(ENGSLOT_INSERT, &cInsert);
    set(ENGSLOT_DELETE, &cDelete);
    set(ENGSLOT_MODIFY, &cModify);
    set(ENGSLOT_TOSTART, &cToStart);
    set(ENGSLOT_TOEND, &cToEnd);
    set(ENGSLOT_TOCURSOR, &cToCursor);
    set(ENGSLOT_GETBOOKMARK, &cGetBookmark);
    set(ENGSLOT_GOTOBOOKMARK, &cGotoBookmark);
    set(ENGSLOT_SWITCHINDEX, &cSwitchIndex);
    set(ENGSLOT_SETRANGE, &cSetRange);
    set(ENGSLOT_GETSEQNO, &cSeqNo);
    set(ENGSLOT_GOTOSEQNO, &cGotoSeqNo);
    set(ENGSLOT_RECCOUNT, &cRecCount);
    set(ENGSLOT_CLOSE, &cClose);
    set(ENGSLOT_PUTFIELD, &cPutField);
    set(ENGSLOT_SETROWWINDOW, &cSetWindow);
    set(ENGSLOT_BEGINREFRESH, &cBeginPass);
    set(ENGSLOT_ENDREFRESH, &cEndPass);
    set(ENGSLOT_GETROWWINDOW, &cGetWindow);
    set(ENGSLOT_OPENBLOB, &cOpenBlob);
    set(ENGSLOT_BLOBSIZE, &cBlobSize);
    set(ENGSLOT_READBLOB, &cReadBlob);
    set(ENGSLOT_WRITEBLOB, &cWriteBlob);
    set(ENGSLOT_TRUNCBLOB, &cTruncBlob);
    set(ENGSLOT_CLOSEBLOB, &cCloseBlob);
    set(ENGSLOT_GOTORECNO, &cGotoRecNo);
    set(ENGSLOT_LOCKSTEP, &cLockStep);
    set(ENGSLOT_ENDEDIT, &cEndEditStep);
    set(ENGSLOT_BLOBOP, &cBlobOp);
    set(ENGSLOT_SETFIELDLAYOUT, &cSetLayout);
    set(ENGSLOT_RECORDOP, &cRecordOp);
    set(ENGSLOT_FIELDLAYOUTOP, &cLayoutOp);
  }
};

} // namespace

const ENGMETHOD *coeditLayerMethods() {
  // Built on the first call and shared by all coedit layers. It holds no per-cursor data; that is
  // kept in each layer's CoeditState.
  static const Table t;
  return t.slot;
}

ENGRESULT coeditSetup(ENGCUR l) {
  CoeditState *s = S(l);
  // Clears all pointers first, so that freeAll can be called after a setup that failed halfway.
  // CoeditState must therefore remain a type that can be zeroed bytewise.
  std::memset(s, 0, sizeof *s);
  s->mode = COED_MODE_BROWSE;
  s->lastChange = COED_LAST_NONE;
  CURPROPS p{};
  ENGRESULT r = slotCall<ENGM_GETPROPS>(l->lower, ENGSLOT_GETPROPS, &p);
  if (r) return r;
  s->rights = p.rightsLevel;
  s->stableBookmarks = p.stableBookmarks;
  // A cursor has either record numbers or sequence numbers to fill in for a pending insert,
  // depending on seqNums; fillRecProps consults these two flags.
  s->recNumKind = p.seqNums == 0 ? 1 : 0;
  s->seqKind = p.seqNums > 0 ? 1 : 0;
  s->noEndEditStep = p.noEndEditStep;
  s->recordSize = s->imageSize = p.recordSize;
  s->bookmarkSize = p.bookmarkSize;
  uint32_t sizes[4] = {s->imageSize, s->imageSize, s->imageSize, s->imageSize};
  void *blocks[4] = {};
  if (EngMemAllocArray(4, sizes, blocks) != ENGERR_NONE) return ENGERR_NOMEMORY;
  s->current = static_cast<uint8_t *>(blocks[0]);
  s->before = static_cast<uint8_t *>(blocks[1]);
  s->posted = static_cast<uint8_t *>(blocks[2]);
  s->work = static_cast<uint8_t *>(blocks[3]);
  // The images were already allocated at this point, so they are given back before failing.
  if (allocBookmarks(s) != ENGERR_NONE) {
    freeAll(s);
    return ENGERR_NOMEMORY;
  }
  return ENGERR_NONE;
}

void coeditFree(ENGCUR l) { freeAll(S(l)); }

void coeditDropPending(ENGCUR l) {
  CoeditState *s = S(l);
  // The test for current covers a layer without buffers. The mode is not changed, and the image is
  // blank afterwards, so this is for a layer whose pending change is being given up.
  if (pending(s) && s->current) dropImageBlobs(l, s->current);
}

ENGRESULT coedBeginEdit(ENGCUR l, void *buffer, uint16_t returnToRecord, uint16_t noLock) {
  CoeditState *s = S(l);
  // An earlier change is posted first; if that fails, it stays pending and the new edit does not
  // begin.
  if (pending(s)) {
    ENGRESULT r = coedEndEdit(l, returnToRecord, 0, nullptr);
    if (r) return r;
  }
  if (s->rights < COED_RIGHTS_EDIT) return ENGERR_NOTSUFFRIGHTS;
  ENGRESULT r = lowRead(l, ENGSLOT_READ, noLock ? 0 : 1, s->current, nullptr);
  if (r) return r;
  if (buffer) std::memcpy(buffer, s->current, s->recordSize);
  // The before image is what undo restores, both while the edit is pending and after it was
  // posted. Taking it here overwrites the one of the previous change, which is why undo reaches
  // back a single level.
  std::memcpy(s->before, s->current, s->recordSize);
  lowGetBm(l, s->pendingBm);
  s->rangeChanged = 0;
  // The mode changes last, so a refused lock or a failed read leaves the layer browsing.
  s->mode = COED_MODE_EDIT;
  s->lastChange = COED_LAST_EDITBEGUN;
  return ENGERR_NONE;
}

ENGRESULT coedEndEdit(ENGCUR l, uint16_t returnToRecord, uint16_t keepEditing, uint16_t *out) {
  CoeditState *s = S(l);
  if (!pending(s)) return ENGERR_NONE;
  uint16_t o = 0;
  ENGRESULT r;
  // The two engine calls take the wish to keep editing in opposite senses: MODIFY gets a flag to
  // release the lock, INSERT one to hold it.
  if (s->mode == COED_MODE_EDIT)
    r = slotCall<ENGM_MODIFY>(l->lower, ENGSLOT_MODIFY, static_cast<void *>(s->current), uint16_t(0),
                              uint16_t(keepEditing ? 0 : 1), &o);
  else
    r = slotCall<ENGM_INSERT>(l->lower, ENGSLOT_INSERT, keepEditing, static_cast<void *>(s->current),
                              uint16_t(0), &o);
  // A refused post, such as a duplicate key, changes nothing in the layer: mode and image stay, so
  // the user can correct the record or undo.
  if (r) return r;
  // Has to come before the jump to pendingBm below, while the lower cursor is still on the posted
  // record. The same holds for the bookmark taken in postBm, which a later undo uses to find the
  // record.
  capturePosted(l);
  lowCloseBlobs(l, s->current);
  if (out) *out = o;
  lowGetBm(l, s->postBm);
  // Reads the mode, so it must stay ahead of the line that sets it to browse.
  s->lastChange = s->mode == COED_MODE_EDIT ? COED_LAST_EDITPOSTED : COED_LAST_INSERTED;
  std::memcpy(s->lastChangeBm, s->postBm, s->bookmarkSize);
  if (o && returnToRecord) lowGotoBm(l, s->pendingBm);
  s->mode = COED_MODE_BROWSE;
  if (!s->noEndEditStep) lowWord(l, ENGSLOT_ENDEDIT, 0);
  return ENGERR_NONE;
}

/* Undo of the last change in browse mode. */
static ENGRESULT undoLast(ENGCUR l) {
  CoeditState *s = S(l);
  ENGRESULT r;
  /* A refused step leaves the cursor where it stood. */
  bool haveHere = lowGetBm(l, s->scratchBm) == ENGERR_NONE;
  auto refused = [&](ENGRESULT code) {
    if (haveHere) lowGotoBm(l, s->scratchBm);
    return code;
  };
  switch (s->lastChange) {
  // Undoing an insert deletes the record and notes that as a deletion, with its content in the
  // before image. Repeated undos therefore alternate: delete, insert again, delete again.
  case COED_LAST_INSERTED:
    r = lowGotoBm(l, s->lastChangeBm);
    if (!r) r = checkUnchanged(l);
    if (!r) r = slotCall<ENGM_DELETE>(l->lower, ENGSLOT_DELETE, static_cast<void *>(s->work));
    if (r) return refused(r);
    std::memcpy(s->before, s->work, s->recordSize);
    s->postedValid = 0;
    s->lastChange = COED_LAST_DELETED;
    return ENGERR_NONE;
  case COED_LAST_DELETED: {
    // The engine gets a copy, so that the before image stays intact if the insert fails and the
    // undo can be tried again.
    std::memcpy(s->work, s->before, s->recordSize);
    uint16_t o = 0;
    r = slotCall<ENGM_INSERT>(l->lower, ENGSLOT_INSERT, uint16_t(0), static_cast<void *>(s->work),
                              uint16_t(0), &o);
    if (r) return r;
    lowGetBm(l, s->lastChangeBm);
    std::memcpy(s->current, s->before, s->recordSize);
    capturePosted(l);
    s->lastChange = COED_LAST_INSERTED;
    return ENGERR_NONE;
  }
  // The old content is written over the posted record. Unlike an insert or delete, this leaves
  // nothing to undo: lastChange becomes none, and another undo answers ENGERR_NOTINSTATE.
  case COED_LAST_EDITPOSTED: {
    r = lowGotoBm(l, s->lastChangeBm);
    if (!r) r = checkUnchanged(l);
    uint16_t o = 0;
    if (!r)
      r = slotCall<ENGM_MODIFY>(l->lower, ENGSLOT_MODIFY, static_cast<void *>(s->before), uint16_t(0),
                                uint16_t(1), &o);
    if (r) return refused(r);
    std::memcpy(s->current, s->before, s->recordSize);
    s->postedValid = 0;
    s->lastChange = COED_LAST_NONE;
    return ENGERR_NONE;
  }
  default:
    /* Nothing posted or deleted since the last undo: no image to go back to. */
    return ENGERR_NOTINSTATE;
  }
}

ENGRESULT coedUndo(ENGCUR l) {
  CoeditState *s = S(l);
  ENGRESULT r = ENGERR_NONE;
  if (s->mode == COED_MODE_BROWSE) {
    r = undoLast(l);
  } else if (s->mode == COED_MODE_EDIT) {
    // The drop blanks the image, so the old content is copied in afterwards. The lock step goes
    // directly to the lower cursor, because the layer's own one would post the change being
    // cancelled.
    dropImageBlobs(l, s->current);
    std::memcpy(s->current, s->before, s->recordSize);
    lowWord(l, ENGSLOT_LOCKSTEP, 0);
  } else {
    // Goes through the layer's own DELETE slot, where cDelete discards a pending insert without
    // touching the table.
    r = slotCall<ENGM_DELETE>(l, ENGSLOT_DELETE, static_cast<void *>(nullptr));
  }
  s->mode = COED_MODE_BROWSE;
  return r;
}

} // namespace coedit

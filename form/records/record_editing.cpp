// Record editing of table links through the coedit layer: locking the
// record of a virtual tuple with the records it depends on (masters first,
// then one-to-one details), posting it (KVICOMMITCOEDRECORD, tried twice
// only after a post conflict outside a transaction) and cancelling it
// (KVIUNDOCOED), the master's link fields that post and re-tie the details
// tied by them, and the document's "a link is locked" run flag.
//
// Failures are posted to the document's error context; a link keeps its
// lock and buffer after a failed post, and a post refused with ENGERR_POSTREFUSED_A or
// ENGERR_POSTREFUSED_B keeps answering that code until the record is cancelled. A post
// never turns into a cancel of a changed record: a server table's post
// goes to the engine, and its refusal leaves the edit in place. A record
// deleted by another user while it is being locked answers ENGERR_RECDELETED after
// the link was resynchronised.
#include "fmrecord.h"

#include "cvcoedit.h"
#include "cvwform.h"
#include "fmobject.h"
#include "srv.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kLostLock = RS_LOCKED | RS_REJECTED_A | RS_REJECTED_B | RS_INTRANS;
constexpr uint16_t kPostAttempts = 2;

bool isReadOnly(const TABLELINK *l) { return l->flags2 & TL2_READONLY; }

bool subtreeModifiable(TABLELINK *l, bool siblings) {
  for (; l; l = siblings ? l->next : nullptr) {
    if (FMCANMODIFYTABLE(l) == 0) return true;
    if (subtreeModifiable(l->oneToOne, true) || subtreeModifiable(l->oneToMany, true)) return true;
  }
  return false;
}

void passToDependants(TABLELINK *l, uint16_t set, uint16_t clear) {
  for (TABLELINK *list : {l->oneToOne, l->oneToMany})
    for (TABLELINK *c = list; c; c = c->next) FMsetLinkState(c, set, clear);
}

// Locks one node on its record: bookends, the coedit layer's edit, the
// record read again under the lock. *bookends tells whether they were taken.
uint16_t lockOnRecord(TABLELINK *node, bool *bookends) {
  *bookends = FMBOOKENDS(node, 0) != 0;
  std::vector<uint8_t> before(static_cast<const uint8_t *>(node->record),
                              static_cast<const uint8_t *>(node->record) + node->props.recordSize);
  uint16_t e = KVIEDITCOEDRECORD(node->cursor, nullptr);
  if (!e) {
    SrvPrepareRecord(node->cursor, node->record);
    e = EngReadRecord(node->cursor, 0, node->record, nullptr);
  }
  if (e) return e;
  node->state &=
      static_cast<uint16_t>(~(RS_REJECTED_A | RS_REJECTED_B | RS_APPENDING | RS_INSERTING | RS_CHANGED));
  FMGETTRANSACTIONSTATE(node);
  if (FMrecordsDiffer(node, before.data(), node->record))
    FMnotifyDocument(node, NP_RECORDCANCELLED, 0, nullptr);
  return 0;
}

uint16_t lockFailed(TABLELINK *node, uint16_t e, bool bookends) {
  if (node->document) FMpostError(node->document, e, 1);
  if (bookends) FMCHECKBOOKENDS(node);
  if (e == ENGERR_RECDELETED) {
    FMRESYNCHRECORD(node, isReadOnly(node) ? 0 : 1);
    if (node->document)
      FDMrereadLink(node->document, node, 1, 0, 1);
    else
      FMrereadDetails(node, 1, 0, 1);
  }
  return e;
}

// The one node of FMlockRecords (step 2).
uint16_t lockNode(TABLELINK *node, int depth) {
  bool handled = depth < 2 || !node->master || subtreeModifiable(node, false);
  if (!handled || (node->state & RS_LOCKED)) return 0;
  if (node->master && !(node->master->state & RS_LOCKED)) return 0;
  bool bookends = false;
  uint16_t e = 0;
  if (node->state & (RS_BOF | RS_EOF)) {
    if ((node->linkFlags & TL_ONETOONE) && node->props.openMode == ENG_OPEN_READONLY) return 0;
    if (!(node->state & RS_EOF)) FMMOVEEOF(node);
    e = FMinsertRecordAt(node);
  } else {
    e = lockOnRecord(node, &bookends);
  }
  if (e) return lockFailed(node, e, bookends);
  node->state |= RS_LOCKED;
  node->state &= static_cast<uint16_t>(~(RS_REJECTED_A | RS_REJECTED_B));
  node->flags2 &= static_cast<uint16_t>(~TL2_IGNORENOTICE);
  return 0;
}

// Step 1 of FMfinishRecordEdit: the siblings and details it names.
uint16_t finishRelated(FORMMGR *d, TABLELINK *l, uint16_t flags) {
  if (!(flags & (FE_ONETOONE | FE_DETAILS | FE_ALLDETAILS))) return 0;
  bool sibling = !(flags & FE_NOSIBLING) && l->next &&
                 ((flags & FE_DETAILS) || (l->next->linkFlags & (TL_ONETOONE | TL_ONETOMANY)));
  if (sibling)
    if (uint16_t e = FMfinishRecordEdit(d, l->next, flags)) return e;
  uint16_t down = static_cast<uint16_t>(flags & ~FE_NOSIBLING);
  if (flags & (FE_ONETOONE | FE_ALLDETAILS))
    if (uint16_t e = FMfinishRecordEdit(d, l->oneToOne, down)) return e;
  if (flags & (FE_ONETOONE | FE_DETAILS))
    if (uint16_t e = FMfinishRecordEdit(d, l->oneToMany, down)) return e;
  return 0;
}

uint16_t postError(FORMMGR *d, uint16_t e) {
  if (d) FMpostError(d, e, 1);
  return e;
}

// Step 4: the post itself. *movedWord gets the coedit layer's answer.
uint16_t commit(FORMMGR *d, TABLELINK *l, uint16_t flags, uint16_t *movedWord) {
  if (!FMSAMETRANSACTIONSTATE(l)) return postError(d, FMERR_BADTRANSACTION);
  if (l->state & RS_REJECTED_A) return postError(d, ENGERR_POSTREFUSED_A);
  if (l->state & RS_REJECTED_B) return postError(d, ENGERR_POSTREFUSED_B);
  if (uint16_t e = FMcopyMasterFields(l, 0)) return e;
  bool keep = flags & FE_KEEPEDITING, stay = flags & (FE_STAY | FE_KEEPEDITING);
  uint16_t e = 0;
  for (uint16_t attempt = 0; attempt < kPostAttempts; ++attempt) {
    *movedWord = 0;
    e = KVICOMMITCOEDRECORD(l->cursor, stay ? 0 : 1, keep ? 1 : 0, movedWord);
    if (e != ENGERR_POSTCONFLICT || (l->state & RS_INTRANS)) break;
    if (attempt + 1 < kPostAttempts) EngRefreshCursor(l->cursor);
  }
  if (e) {
    if (e == ENGERR_POSTREFUSED_A) l->state |= RS_REJECTED_A;
    if (e == ENGERR_POSTREFUSED_B) l->state |= RS_REJECTED_B;
    return postError(d, e);
  }
  if (!keep) l->state &= static_cast<uint16_t>(~kLostLock);
  passToDependants(l, RS_BOF, RS_VALID);
  return 0;
}

// Step 5: the cancel. *posted turns true when the record vanished and the
// cancel is reported like a post.
uint16_t cancel(FORMMGR *d, TABLELINK *l, bool changed, bool *resync, bool *posted) {
  if (uint16_t e = KVIUNDOCOED(l->cursor)) return postError(d, e);
  bool inserted = l->state & RS_INSERTING;
  if (inserted || changed) *resync = true;
  l->state &= static_cast<uint16_t>(~kLostLock);
  if (EngReadRecord(l->cursor, 0, l->record, nullptr) == ENGERR_RECDELETED) {
    FMRESYNCHRECORD(l, 1);
    l->flags2 |= TL2_MOVEDAFTER | TL2_MOVEDBEFORE;
    *posted = true;
  }
  if (inserted || changed) {
    if (inserted && l->cachedCount > 0) --l->cachedCount;
    FMsetLinkState(l, 0, RS_VALID | RS_WINDOWSET);
    FMinvalidateLinksOf(l, l, 1);
  }
  return 0;
}

bool recordsDifferAt(TABLELINK *l, const FLDDESC &d, const void *a, const void *b) {
  std::vector<char> va(d.length + 8u, 0), vb(d.length + 8u, 0);
  uint16_t ba = 0, bb = 0;
  uint16_t ea = EngGetFieldValue(l->cursor, d.fieldNum, a, va.data(), &ba);
  uint16_t eb = EngGetFieldValue(l->cursor, d.fieldNum, b, vb.data(), &bb);
  if (ea || eb) return ea != eb;
  if (ba || bb) return ba != bb;
  if (d.type == ENG_FLD_ZSTRING) return std::strcmp(va.data(), vb.data()) != 0;
  return std::memcmp(va.data(), vb.data(), d.length) != 0;
}

template <class F> void forEachTiedDetail(TABLELINK *l, uint16_t n, F f) {
  for (TABLELINK *list : {l->oneToOne, l->oneToMany})
    for (TABLELINK *c = list; c; c = c->next)
      if (c->master == l && c->masterFields && FMwordInList(n, c->masterFields, c->pairCount)) f(c);
}

} // namespace

extern "C" {

int FMserverEditsAllowed(const TABLELINK *) { return 0; }

uint16_t FMlockRecords(TABLELINK *link, TABLELINK *node, int depth) {
  if (!node) return 0;
  if (depth < 0 && node->master)
    if (uint16_t e = FMlockRecords(link, node->master, depth)) return e;
  if (uint16_t e = lockNode(node, depth)) return e;
  if (depth > 0)
    for (TABLELINK *c = node->oneToOne; c; c = c->next) {
      uint16_t e = FMlockRecords(link, c, depth + 1);
      if (e && e != ENGERR_BOF && e != ENGERR_EOF) return e;
    }
  return 0;
}

uint16_t FMlockRecordTree(FORMMGR *d, TABLELINK *link) {
  TABLELINK *t = FOlinkTop(link);
  if (!t) return FMERR_BADTABLE;
  if (t->state & RS_SNAPSHOT) return FMERR_INREFRESH;
  uint16_t e = FMlockRecords(t, t, -1);
  if (!e) e = FMlockRecords(t, t, 1);
  if (e) FMfinishRecordEdit(d, t, FE_ONETOONE);
  FMupdateLockedFlag(d);
  return e;
}

uint16_t FMfinishRecordEdit(FORMMGR *d, TABLELINK *l, uint16_t flags) {
  if (!l) return 0;
  if (flags & FE_KEEPEDITING) flags |= FE_STAY;
  if (uint16_t e = finishRelated(d, l, flags)) return e;
  if (!(l->state & RS_LOCKED) || !l->cursor) return 0;
  l->flags2 &= static_cast<uint16_t>(~(TL2_MOVEDAFTER | TL2_MOVEDBEFORE));
  bool changed = l->state & RS_CHANGED;
  bool keep = flags & FE_KEEPEDITING;
  bool post = flags & FE_POST;
  if (post && !keep && (!changed || l->props.openMode == ENG_OPEN_READONLY)) post = false;
  if (keep && (l->state & RS_INSERTING) && !changed) return 0;
  bool resync = false, cancelledInsert = false, postedNotice = false;
  uint16_t moved = 0;
  if (post) {
    if (!changed) return 0; // keep editing, nothing to send yet
    if (uint16_t e = commit(d, l, flags, &moved)) return e;
    resync = postedNotice = true;
  } else {
    cancelledInsert = l->state & RS_INSERTING;
    if (uint16_t e = cancel(d, l, changed, &resync, &postedNotice)) return e;
  }
  if (resync) FMRESYNCHRECORD(l, 1);
  int b = FMCHECKBOOKENDS(l);
  if (post) {
    if (b >= 1)
      l->flags2 |= TL2_MOVEDAFTER;
    else if (b < 0)
      l->flags2 |= TL2_MOVEDBEFORE;
    else if (moved)
      l->flags2 |= TL2_MOVEDAFTER | TL2_MOVEDBEFORE;
    if ((l->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE)) && !keep) FMinvalidateLinksOf(l, l, 1);
  } else if (cancelledInsert) {
    l->flags2 |= TL2_MOVEDAFTER | TL2_MOVEDBEFORE;
  }
  if (resync) {
    l->state &= static_cast<uint16_t>(~RS_CHANGED);
    bool movedAway = (l->flags2 & (TL2_MOVEDAFTER | TL2_MOVEDBEFORE)) != 0;
    uint8_t code = post && movedAway ? NP_POSTEDMOVED
                   : cancelledInsert ? NP_INSERTCANCELLED
                   : postedNotice    ? NP_RECORDPOSTED
                                     : NP_RECORDCANCELLED;
    FMnotifyDocument(l, code, 0, nullptr);
  }
  l->state &= static_cast<uint16_t>(~(RS_APPENDING | RS_INSERTING));
  if (!keep) l->state &= static_cast<uint16_t>(~kLostLock);
  return 0;
}

uint16_t FMendRecordEdit(FORMMGR *d, TABLELINK *l, uint16_t flags) {
  FmErrorFrame frame(d);
  uint16_t e = !l ? uint16_t{FMERR_BADTABLE}
               : (l->state & RS_SNAPSHOT)
                   ? uint16_t{FMERR_INREFRESH}
                   : FMfinishRecordEdit(d, l, static_cast<uint16_t>(flags | FE_POST | FE_ONETOONE));
  if (e == FMERR_BADTABLE || e == FMERR_INREFRESH) FMpostError(d, e, 1);
  FMupdateLockedFlag(d);
  return e;
}

uint16_t FMcancelRecordEdit(FORMMGR *d, TABLELINK *l, uint16_t flags) {
  FmErrorFrame frame(d);
  uint16_t e = !l ? uint16_t{FMERR_BADTABLE}
               : (l->state & RS_SNAPSHOT)
                   ? uint16_t{FMERR_INREFRESH}
                   : FMfinishRecordEdit(d, l, static_cast<uint16_t>(flags | FE_ONETOONE));
  if (e == FMERR_BADTABLE || e == FMERR_INREFRESH) FMpostError(d, e, 1);
  FMupdateLockedFlag(d);
  return e;
}

TABLELINK *FMfindLockedLink(TABLELINK *l) {
  for (; l; l = l->next) {
    if (l->state & RS_LOCKED) return FOlinkTop(l);
    if (TABLELINK *x = FMfindLockedLink(l->oneToOne)) return x;
    if (TABLELINK *x = FMfindLockedLink(l->oneToMany)) return x;
  }
  return nullptr;
}

void FMupdateLockedFlag(FORMMGR *d) {
  if (!d) return;
  if (FMfindLockedLink(d->dataModel))
    d->runFlags |= RF_RECORDLOCKED;
  else
    d->runFlags &= static_cast<uint16_t>(~RF_RECORDLOCKED);
}

int FMrecordsDiffer(TABLELINK *l, const void *a, const void *b) {
  if (!l || !l->fields || !a || !b) return 0;
  for (uint16_t i = 0; i < l->props.fieldCount; ++i) {
    const FLDDESC &d = l->fields[i];
    if (d.type == ENG_FLD_BLOB || d.length >= 256) continue;
    if (recordsDifferAt(l, d, a, b)) return 1;
  }
  return 0;
}

uint16_t FMcheckMasterFieldChange(TABLELINK *l, uint16_t n, int *tied) {
  uint16_t e = 0;
  if (tied) *tied = 0;
  forEachTiedDetail(l, n, [&](TABLELINK *c) {
    if (tied) *tied = 1;
    if (!e) e = FMfinishRecordEdit(l->document, c, FE_POST | FE_ONETOONE | FE_NOSIBLING);
  });
  return e;
}

void FMrelinkDetails(TABLELINK *l, uint16_t n) {
  forEachTiedDetail(l, n, [&](TABLELINK *c) {
    if (c->owner != 0xFFFF && c->owner != static_cast<uint16_t>(l->regionRow)) return;
    l->flags2 |= TL2_IGNORENOTICE;
    FMinvalidateSubtree(c, 1);
    FMrereadDetails(c, 1, 1, 1);
  });
}

} // extern "C"

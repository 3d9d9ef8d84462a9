// Refresh snapshots of table links, the marks that make a link's next
// access take one, the refresh pass of a running document and its refresh
// slot (slot 40 of FormData), and re-reading a link after a change.
//
// A snapshot (FDMENTERREFRESH) saves a link's flags, record state, current
// row and cached sequence number and the engine cursor's state, for the
// link and every link of its tree; FDMEXITREFRESH puts them back and
// re-reads a link only when its position or validity changed meanwhile;
// the buffer of a locked link holds its pending edit and is never read
// over. A locked record that vanished meanwhile (ENGERR_RECDELETED from the restore)
// is not dropped here: message FDM_LOCKLOST asks the window to cancel and
// resynchronise it; an unlocked one is re-read (a record being inserted is
// in no table yet and has nothing to vanish).
//
// The refresh pass runs when the document was asked for one
// (DOF_NEEDSREFRESH): it marks the data model, recomputes the summaries
// marked for a rescan, tells the graph and crosstab users, sends notification
// NP_REFRESHVIEW (every object re-reads what it shows) and ends the
// snapshots the objects opened unless asked to keep them. It stops as soon
// as leaving data mode is requested.
//
// FDMrereadLink re-reads xBase tables (or any with force): without resync
// it marks the link (LM_CHANGEDNOTICE) and posts command 7459 once, which
// the window turns into the change notice; with resync it tells the
// document and re-reads the link at once. Results: the last engine or
// FMRESYNCHRECORD result; engine results of the snapshots are returned but
// change nothing.
#include "datamode_refresh_internal.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmquery.h"
#include "fmservices.h"
#include "fmsummary.h"
#include "fmwindow.h"

#include <srv.h>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }
bool isReadOnly(const TABLELINK *l) { return l->flags2 & TL2_READONLY; }

void enterOne(TABLELINK *l, uint16_t *result) {
  if (!(l->state & RS_SNAPSHOT) && l->cursor) {
    l->snapFlags = l->linkFlags;
    l->snapState = l->state;
    l->snapRow = l->currentRow;
    l->snapPos = l->cachedPos;
    *result = EngSaveCursorState(l->cursor, 1, (l->state & RS_VALID) ? l->record : nullptr);
    l->state |= RS_SNAPSHOT;
    l->state &= static_cast<uint16_t>(~RS_POSITIONED);
  }
  l->flags3 &= static_cast<uint16_t>(~TL3_REFRESHREQ);
}

void enterTree(TABLELINK *l, uint16_t *own) {
  if (!l) return;
  uint16_t ignored = 0;
  enterTree(l->oneToMany, &ignored);
  enterTree(l->oneToOne, &ignored);
  enterTree(l->next, &ignored);
  enterOne(l, own);
}

// The record vanished while the snapshot was open. Only a locked record
// is owed a cancel (LM_REFRESHPENDING until the window's FDM_LOCKLOST
// cancels it); an unlocked link is merely re-read, and no mark is left that
// would refuse its later edits.
void recordVanished(TABLELINK *l) {
  if (!(l->state & RS_LOCKED)) {
    FDMrereadLink(l->document, l, 1, 0, 0);
    return;
  }
  l->mode |= LM_REFRESHPENDING;
  if (l->document && l->document->window)
    SrvPostMessage(hwnd(l->document->window), FDM_LOCKLOST, 0, reinterpret_cast<intptr_t>(l));
}

void exitOne(TABLELINK *l) {
  l->flags3 &= static_cast<uint16_t>(~TL3_REFRESHREQ);
  if (!(l->state & RS_SNAPSHOT)) return;
  bool wasValid = l->snapState & RS_VALID;
  // The buffer of a locked link holds its edit: the restore must not read
  // the stored record over it.
  void *buffer = wasValid && !(l->snapState & RS_LOCKED) ? l->record : nullptr;
  uint16_t r = l->cursor ? EngRestoreCursorState(l->cursor, buffer) : 0;
  bool reread =
      (wasValid && !(l->state & RS_VALID)) || (l->state & RS_POSITIONED) || l->currentRow != l->snapRow;
  l->cachedPos = l->snapPos;
  l->currentRow = l->snapRow;
  l->linkFlags = l->snapFlags;
  l->state = static_cast<uint16_t>(l->snapState & ~RS_SNAPSHOT);
  if (reread) {
    l->state &= static_cast<uint16_t>(~RS_VALID);
    FMMOVERECORD(l, 0, nullptr);
    if (l->snapState & RS_CHANGED) l->state |= RS_CHANGED;
  }
  // A record being inserted is in no table yet: its restore finds nothing to read.
  if (r == ENGERR_RECDELETED && !(l->state & RS_INSERTING)) recordVanished(l);
}

uint16_t rereadOne(FORMMGR *d, TABLELINK *l, uint16_t force, uint16_t resync) {
  if (!resync && (l->mode & LM_CHANGEDNOTICE)) return 0;
  if (!force && !FMISXBASE(l)) return 0;
  FMsetLinkState(l, 0, RS_VALID);
  if (l->cursor) EngRefreshCursor(l->cursor);
  if (resync) {
    // The notice is consumed here: the link is re-read now (a command 7459
    // still queued finds nothing to do).
    l->mode &= static_cast<uint16_t>(~LM_CHANGEDNOTICE);
    l->flags2 &= static_cast<uint16_t>(~TL2_CHANGEPOSTED);
    l->cachedCount = l->cachedPos = -1;
    if (FORMMGR *own = l->document) {
      NOTIFYPACKET p{};
      p.type = FDMNP_TABLECHANGED;
      p.answer = l;
      FMNOTIFY(own, &p);
    }
    return FMRESYNCHRECORD(l, isReadOnly(l) ? 0 : 1);
  }
  l->mode |= LM_CHANGEDNOTICE;
  if (!(l->flags2 & TL2_CHANGEPOSTED) && d && d->window) {
    l->flags2 |= TL2_CHANGEPOSTED;
    SrvPostMessage(hwnd(d->window), WM_COMMAND, CMD_TABLECHANGED, reinterpret_cast<intptr_t>(l));
  }
  return 0;
}

bool snapshotOpen(const TABLELINK *root) {
  return root && ((root->state & RS_SNAPSHOT) || (root->flags3 & TL3_REFRESHREQ));
}

bool leaving(const FORMMGR *d) { return d->runModeFlags & RMF_LEAVEREQUEST; }

} // namespace

extern "C" {

uint16_t FDMENTERREFRESH(TABLELINK *link) {
  uint16_t result = 0;
  enterTree(link, &result);
  return result;
}

uint16_t FDMEXITREFRESH(TABLELINK *link) {
  if (!link) return 0;
  exitOne(link);
  FDMEXITREFRESH(link->next);
  FDMEXITREFRESH(link->oneToOne);
  FDMEXITREFRESH(link->oneToMany);
  return 0;
}

void FDMmarkLinksForRefresh(TABLELINK *l) {
  for (; l; l = l->next) {
    if (!(l->state & RS_SNAPSHOT)) l->flags3 |= TL3_REFRESHREQ;
    FDMmarkLinksForRefresh(l->oneToMany);
    FDMmarkLinksForRefresh(l->oneToOne);
  }
}

uint16_t FDMrereadLink(FORMMGR *d, TABLELINK *link, uint16_t force, uint16_t recurse, uint16_t resync) {
  if (!link) return 0;
  uint16_t r = rereadOne(d, link, force, resync);
  if (recurse)
    for (TABLELINK *list : {link->oneToOne, link->oneToMany, link->next})
      if (list) r = FDMrereadLink(d, list, force, 1, resync);
  return r;
}

void FDMrefreshPass(FORMMGR *d, uint16_t keep) {
  if (!d || !(d->objectFlags & DOF_NEEDSREFRESH) || !(d->runModeFlags & RMF_EVENTSLIVE) || leaving(d) ||
      (d->runFlags & RF_REFRESHING))
    return;
  d->runFlags |= RF_REFRESHING;
  bool dc = !(d->windowFlags & FW_PAINTING);
  if (dc) FMGETDC(d);
  FDMmarkLinksForRefresh(d->dataModel);
  FMsumRescanTree(d->dataModel);
  FLnotifyLinkUsers(d->dataModel);
  while ((d->objectFlags & DOF_NEEDSREFRESH) && !leaving(d)) {
    d->objectFlags &= static_cast<uint16_t>(~DOF_NEEDSREFRESH);
    NOTIFYPACKET p{};
    p.type = NP_REFRESHVIEW;
    FMNOTIFY(d, &p);
  }
  bool open = snapshotOpen(d->dataModel);
  if (keep && !open) FDMmarkLinksForRefresh(d->dataModel);
  if (!keep && open) FDMEXITREFRESH(d->dataModel);
  if (dc) FMRELEASEDC(d);
  d->runFlags &= static_cast<uint16_t>(~RF_REFRESHING);
  if (d->dataModeFlags & DMF_PAINTOWED)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent))
      extent(d, nullptr, nullptr, 1);
}

uint16_t FormData_refresh(void *document) {
  FORMMGR *d = FMdoc(document);
  if (d->runFlags & RF_REFRESHING) return 0;
  FDMrefreshPass(d, 1);
  uint16_t r = 0;
  if (auto parent = Rs2Slot<RS2_REFRESH>(&FormClass, SLOT_Form_refresh)) r = parent(d);
  FDMEXITREFRESH(d->dataModel);
  return r;
}

} // extern "C"

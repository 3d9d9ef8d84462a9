// What the record layer calls of the data mode and the resynchronisation
// of the data model, in the least form the record layer needs while those
// have no code of their own: refresh snapshots (a link walked and put back
// where it stood), re-reading a link after a change, re-reading one link
// at its position (FMRESYNCHRECORD), invalidating the links below a master
// and re-reading details. Further validity checks of a value do nothing
// yet (lookups on put are the lookup fill's, lookup_fill.cpp).
//
// Each is a weak definition: the data mode and the resynchronisation
// define the strong ones, which the linker takes instead. Record regions
// do not exist yet, so nothing here sends record notices; a re-read link
// re-reads its details directly.
#include "fmrecord.h"

#include "fmneighbours.h"
#include "srv.h"

#include <windows.h>

#define FM_RECORD_PENDING extern "C" __attribute__((weak, visibility("default")))

namespace {

constexpr unsigned kRecordVanishedMessage = 7375; // the data mode cancels and resynchronises the link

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

void enterTree(TABLELINK *l, uint16_t *own, bool first) {
  if (!l) return;
  uint16_t ignored = 0;
  enterTree(l->oneToMany, &ignored, false);
  enterTree(l->oneToOne, &ignored, false);
  enterTree(l->next, &ignored, false);
  enterOne(l, first ? own : &ignored);
}

void exitOne(TABLELINK *l) {
  l->flags3 &= static_cast<uint16_t>(~TL3_REFRESHREQ);
  if (!(l->state & RS_SNAPSHOT)) return;
  bool wasValid = l->snapState & RS_VALID;
  uint16_t r = l->cursor ? EngRestoreCursorState(l->cursor, wasValid ? l->record : nullptr) : 0;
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
  if (r == ENGERR_RECDELETED) {
    l->mode |= LM_REFRESHPENDING;
    if (l->state & RS_LOCKED) {
      if (l->document)
        SrvPostMessage(reinterpret_cast<HWND>(l->document->window), kRecordVanishedMessage, 0,
                       reinterpret_cast<intptr_t>(l));
    } else {
      FDMrereadLink(l->document, l, 1, 0, 0);
    }
  }
}

uint16_t rereadOne(FORMMGR *d, TABLELINK *l, uint16_t force, uint16_t resync) {
  if (!resync && (l->mode & LM_CHANGEDNOTICE)) return 0;
  if (!force && !FMISXBASE(l)) return 0;
  FMsetLinkState(l, 0, RS_VALID);
  if (l->cursor) EngRefreshCursor(l->cursor);
  if (resync) {
    // The notice is consumed here: the link is re-read now.
    l->mode &= static_cast<uint16_t>(~LM_CHANGEDNOTICE);
    l->flags2 &= static_cast<uint16_t>(~TL2_CHANGEPOSTED);
    l->cachedCount = l->cachedPos = -1;
    return FMRESYNCHRECORD(l, isReadOnly(l) ? 0 : 1);
  }
  l->mode |= LM_CHANGEDNOTICE;
  if (!(l->flags2 & TL2_CHANGEPOSTED) && d) {
    l->flags2 |= TL2_CHANGEPOSTED;
    SrvPostMessage(reinterpret_cast<HWND>(d->window), WM_COMMAND, CMD_TABLECHANGED,
                   reinterpret_cast<intptr_t>(l));
  }
  return 0;
}

bool hasMasterOnChain(const TABLELINK *l, const TABLELINK *master) {
  for (const TABLELINK *m = l->master; m; m = m->master)
    if (m == master) return true;
  return false;
}

} // namespace

FM_RECORD_PENDING uint16_t FDMENTERREFRESH(TABLELINK *link) {
  uint16_t result = 0;
  enterTree(link, &result, true);
  return result;
}

FM_RECORD_PENDING uint16_t FDMEXITREFRESH(TABLELINK *link) {
  if (!link) return 0;
  exitOne(link);
  FDMEXITREFRESH(link->next);
  FDMEXITREFRESH(link->oneToOne);
  FDMEXITREFRESH(link->oneToMany);
  return 0;
}

FM_RECORD_PENDING uint16_t FDMrereadLink(FORMMGR *d, TABLELINK *link, uint16_t force, uint16_t recurse,
                                         uint16_t resync) {
  if (!link) return 0;
  uint16_t r = rereadOne(d, link, force, resync);
  if (recurse) {
    for (TABLELINK *list : {link->oneToOne, link->oneToMany, link->next})
      if (uint16_t e = FDMrereadLink(d, list, force, 1, resync)) r = e;
  }
  return r;
}

FM_RECORD_PENDING uint16_t FMRESYNCHRECORD(TABLELINK *link, uint16_t stayAtEnd) {
  if (!link) return FMERR_BADTABLE;
  link->state &= static_cast<uint16_t>(~RS_VALID);
  for (TABLELINK *list : {link->oneToOne, link->oneToMany})
    for (TABLELINK *c = list; c; c = c->next) FMsetLinkState(c, RS_BOF, RS_VALID);
  link->cachedPos = link->cachedCount = -1;
  uint16_t e = FMMOVERECORD(link, 0, nullptr);
  if (e == ENGERR_EOF || (link->state & RS_EOF)) e = stayAtEnd ? 0 : FMMOVERECORD(link, -1, nullptr);
  if (link->document) {
    bool appendRow = (link->state & RS_ROWCHANGED) && (link->state & RS_APPENDING);
    FMsetEngineRowWindow(link, appendRow ? RW_KEEPROW | RW_FROMLAST : RW_KEEPROW);
  }
  return e;
}

FM_RECORD_PENDING void FMinvalidateSubtree(TABLELINK *link, uint16_t reset) {
  if (!link) return;
  if ((link->state & (RS_LOCKED | RS_SNAPSHOT)) == RS_LOCKED) FMfinishRecordEdit(link->document, link, 0);
  if (link->cursor) EngCursorOp59(link->cursor);
  SrvFree(link->scrollCache);
  link->scrollCache = nullptr;
  link->flags2 &= static_cast<uint16_t>(~TL2_SCROLLCACHE);
  if (reset) FMsetLinkState(link, RS_BOF, RS_VALID | RS_WINDOWSET);
  for (TABLELINK *list : {link->oneToOne, link->oneToMany})
    for (TABLELINK *c = list; c; c = c->next) FMinvalidateSubtree(c, reset);
}

FM_RECORD_PENDING void FMinvalidateLinksOf(TABLELINK *master, TABLELINK *tree, uint16_t reset) {
  for (TABLELINK *l = tree; l; l = l->next) {
    if (hasMasterOnChain(l, master)) {
      FMinvalidateSubtree(l, reset);
      continue;
    }
    FMinvalidateLinksOf(master, l->oneToOne, reset);
    FMinvalidateLinksOf(master, l->oneToMany, reset);
  }
}

FM_RECORD_PENDING uint16_t FMrereadDetails(TABLELINK *link, uint16_t, uint16_t resetPositions, uint16_t) {
  if (!link) return 0;
  if (resetPositions) FMresetPositions(link, 1);
  return FMSYNCHDETAILS(link);
}


FM_RECORD_PENDING uint16_t FMcheckFieldValue(TABLELINK *, uint16_t, const void *) { return 0; }

// Resynchronisation of links after a record of their data model was
// posted, deleted, cancelled or changed elsewhere: re-reading one link
// where it stands (FMRESYNCHRECORD), invalidating the links below a master,
// re-reading details with the record notice to the objects that show them,
// and the record notices themselves.
//
// A detail whose master moved is invalidated; a pending edit on it is never
// dropped silently: it is posted first, and when the post is refused the
// refusal is posted to the document's error context and the detail keeps
// its edit (and its position) untouched.
//
// Results: FMRESYNCHRECORD answers the engine's result of the re-read
// (0 when a writable link stays on the empty row after its last record);
// FMrecordNotice answers the action's result, FMERR_NOTHING when a record
// region has no record copy to take it, 0 without a document.
#include "datamode_refresh_internal.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmobject.h"

#include <srv.h>

#include <cstring>
#include <vector>

namespace {

bool onRecord(const TABLELINK *l) { return (l->state & RS_VALID) && !(l->state & (RS_BOF | RS_EOF)); }

void passToDependants(TABLELINK *l, uint16_t set, uint16_t clear) {
  for (TABLELINK *list : {l->oneToOne, l->oneToMany})
    for (TABLELINK *c = list; c; c = c->next) FMsetLinkState(c, set, clear);
}

bool hasMasterOnChain(const TABLELINK *l, const TABLELINK *master) {
  for (const TABLELINK *m = l->master; m; m = m->master)
    if (m == master) return true;
  return false;
}

// One field of the current records of two links: blank flag and bytes.
bool fieldDiffers(TABLELINK *detail, uint16_t df, TABLELINK *master, uint16_t mf) {
  const FLDDESC *d = FMFLDDESC(detail, df);
  if (!d || !detail->cursor || !master->cursor) return false;
  size_t size = d->length + 8u;
  std::vector<char> a(size, 0), b(size, 0);
  uint16_t blankA = 0, blankB = 0;
  uint16_t ea = EngGetFieldValue(detail->cursor, df, detail->record, a.data(), &blankA);
  uint16_t eb = EngGetFieldValue(master->cursor, mf, master->record, b.data(), &blankB);
  if (ea || eb) return ea != eb;
  if (blankA || blankB) return (blankA != 0) != (blankB != 0);
  return std::memcmp(a.data(), b.data(), d->length) != 0;
}

bool ownFieldsDiffer(TABLELINK *master, TABLELINK *l) {
  if (l->master != master || !l->masterFields || !l->detailFields) return false;
  if (!onRecord(l) || !onRecord(master)) return false;
  for (uint8_t i = 0; i < l->pairCount; ++i)
    if (fieldDiffers(l, l->detailFields[i], master, l->masterFields[i])) return true;
  return false;
}

// The detail's pending edit goes to the table before the detail is
// invalidated; false when the table refused it (the edit stays).
bool postedBeforeInvalidating(TABLELINK *l) {
  if ((l->state & (RS_LOCKED | RS_SNAPSHOT)) != RS_LOCKED) return true;
  return FMendRecordEdit(l->document, l, 0) == 0;
}

uint16_t noticeTo(void *target, TABLELINK *l, uint16_t action) {
  EVENTPACKET p;
  Rs2InitActionPacket(&p, action, l);
  FMCALLMETHOD(target, JOVEV_ACTION, &p);
  return static_cast<uint16_t>(p.result);
}

} // namespace

bool DMrecordFitsMaster(TABLELINK *l) {
  TABLELINK *m = l->master;
  if (!m || !l->masterFields || !l->detailFields) return true;
  if (!onRecord(m)) return false;
  for (uint8_t i = 0; i < l->pairCount; ++i)
    if (fieldDiffers(l, l->detailFields[i], m, l->masterFields[i])) return false;
  return true;
}

extern "C" {

uint16_t FMRESYNCHRECORD(TABLELINK *l, uint16_t stayAtEnd) {
  if (!l) return FMERR_BADTABLE;
  l->state &= static_cast<uint16_t>(~RS_VALID);
  passToDependants(l, RS_BOF, RS_VALID);
  l->cachedPos = l->cachedCount = -1;
  uint16_t e = FMMOVERECORD(l, 0, nullptr);
  if (e == ENGERR_EOF || (l->state & RS_EOF)) e = stayAtEnd ? 0 : FMMOVERECORD(l, -1, nullptr);
  if (l->document) {
    bool appendRow = (l->state & RS_ROWCHANGED) && (l->state & RS_APPENDING);
    FMsetEngineRowWindow(l, appendRow ? RW_KEEPROW | RW_FROMLAST : RW_KEEPROW);
    FDMrememberRegionPosition(l);
  }
  return e;
}

void FMinvalidateSubtree(TABLELINK *l, uint16_t reset) {
  if (!l || !postedBeforeInvalidating(l)) return;
  if (l->cursor) EngCursorOp59(l->cursor);
  SrvFree(l->scrollCache);
  l->scrollCache = nullptr;
  l->flags2 &= static_cast<uint16_t>(~TL2_SCROLLCACHE);
  if (reset) FMsetLinkState(l, RS_BOF, RS_VALID | RS_WINDOWSET);
  for (TABLELINK *list : {l->oneToOne, l->oneToMany})
    for (TABLELINK *c = list; c; c = c->next) FMinvalidateSubtree(c, reset);
}

void FMinvalidateLinksOf(TABLELINK *master, TABLELINK *tree, uint16_t reset) {
  for (TABLELINK *l = tree; l; l = l->next) {
    if (hasMasterOnChain(l, master)) {
      FMinvalidateSubtree(l, reset);
      continue;
    }
    FMinvalidateLinksOf(master, l->oneToOne, reset);
    FMinvalidateLinksOf(master, l->oneToMany, reset);
  }
}

int FMlinkFieldsDiffer(TABLELINK *master, TABLELINK *l, uint16_t recurse) {
  for (; l; l = recurse ? l->next : nullptr) {
    if (ownFieldsDiffer(master, l)) return 1;
    if (recurse && (FMlinkFieldsDiffer(l, l->oneToOne, 1) || FMlinkFieldsDiffer(l, l->oneToMany, 1)))
      return 1;
  }
  return 0;
}

int FMvtupleInChangeNotice(TABLELINK *link) {
  TABLELINK *t = FOlinkTop(link);
  if (!t) return 0;
  if (t->flags2 & TL2_NOTICERUNNING) return 1;
  for (TABLELINK *c = t->oneToOne; c; c = c->next)
    if (FMvtupleInChangeNotice(c)) return 1;
  return 0;
}

uint16_t FMrecordNotice(void *target, TABLELINK *link, uint16_t action) {
  TABLELINK *t = FOlinkTop(link);
  if (!t || !t->document) return 0;
  if (!target) {
    void *region = t->boundRegion;
    if (region && (FOisKind(region, CID_TABLEFRAME) || FOisKind(region, CID_MULTIRECORD))) {
      if ((link->state & RS_VALID) && action != ACT_NOTE_MOVED && link->currentRow != link->regionRow)
        FMdocumentMoveRecord(t->document, nullptr, link, MV_REGIONROW, 0, MV_SYNC);
      target = FRactiveRecordCopy(FMobj(region));
      if (!target) return FMERR_NOTHING;
    } else {
      target = t->document;
    }
  }
  return noticeTo(target, link, action);
}

uint16_t FMrereadDetails(TABLELINK *link, uint16_t recurse, uint16_t resetPositions, uint16_t skipCheck) {
  if (!link) return 0;
  FORMMGR *d = link->document;
  if (FMvtupleInChangeNotice(link)) return FDMrereadLink(d, link, 1, 0, 0);
  TABLELINK *root = d ? d->dataModel : nullptr;
  bool opened = root && !(root->state & RS_SNAPSHOT);
  if (opened) FDMENTERREFRESH(root);
  if (resetPositions) {
    FMresetPositions(link, 1);
  } else if (!skipCheck && !(link->state & RS_LOCKED)) {
    if (FMlinkFieldsDiffer(link->master, link, 0) || FMlinkFieldsDiffer(link, link->oneToOne, 1) ||
        FMlinkFieldsDiffer(link, link->oneToMany, 1))
      FMinvalidateSubtree(link, 1);
  }
  uint16_t r = 0;
  if (d && !(link->flags2 & TL2_NOTICERUNNING)) {
    link->flags2 |= TL2_NOTICERUNNING;
    r = FMrecordNotice(nullptr, link, ACT_RECORD_NOTICE);
    link->flags2 &= static_cast<uint16_t>(~TL2_NOTICERUNNING);
  }
  // Nobody re-read the link for its objects (no running document): it is re-read here.
  if (!(link->state & RS_VALID) && link->cursor && link->record) {
    FMMOVERECORD(link, 0, nullptr);
    FMsetEngineRowWindow(link, 0);
  }
  if (recurse)
    for (TABLELINK *list : {link->next, link->oneToOne, link->oneToMany})
      if (list) FMrereadDetails(list, 1, resetPositions, skipCheck);
  if (opened) FDMEXITREFRESH(root);
  return r;
}

} // extern "C"

// Inserting and deleting records of table links. A new record is begun in
// place: the record buffer is blanked, the master's link-field values are
// copied in, and the engine's insert entry is called, which on a coedit
// link only begins the coedit layer's pending insert; the record reaches
// the table when it is posted. Deleting cancels a pending edit of the
// record first, then removes it and repositions the link on the record
// that follows (after the last one: the empty row after the end on a
// writable link, the new last record on a read-only one).
//
// Both run inside an error frame of the link's document: every failure is
// posted there and returned. A failed insert leaves the link without
// RS_INSERTING and without a valid buffer; a failed delete leaves the
// record and invalidates the links below so that they re-read. A delete
// the engine was not asked to do (a server table without the session's
// permission) answers ENGERR_NOTSUPPORTED instead of reporting success.
#include "fmrecord.h"

#include "cvwform.h"
#include "srv.h"

#include <vector>

namespace {

constexpr uint16_t kLostEdit =
    RS_LOCKED | RS_REJECTED_A | RS_REJECTED_B | RS_INTRANS | RS_APPENDING | RS_INSERTING;
constexpr int32_t kRowOfRegion = -1; // the move-record slot's "region row"

bool masterOnRecord(const TABLELINK *m) {
  return m && (m->state & RS_VALID) && !(m->state & (RS_BOF | RS_EOF));
}

uint16_t posted(FORMMGR *d, uint16_t e) {
  if (e && d) FMpostError(d, e, 1);
  return e;
}

// The common start of FMINSERTRECORD and FMADDRECORD: may the table be
// changed, and the masters locked first.
uint16_t prepareInsert(FORMMGR *d, TABLELINK *l) {
  if (uint16_t e = FMCANMODIFYTABLE(l)) return posted(d, e);
  if (l->master) return FMlockRecords(l, l->master, -1);
  return 0;
}

uint16_t copyOneField(TABLELINK *l, uint16_t masterField, uint16_t detailField) {
  const FLDDESC *md = FMFLDDESC(l->master, masterField);
  if (!md) return FMERR_BADFIELD;
  std::vector<char> value(md->length + 8u, 0);
  uint16_t flags = 0;
  if (uint16_t e = FMFIELDGET(l->master, masterField, nullptr, value.data(), &flags)) return e;
  return FMFIELDPUT(l, detailField, (flags & FR_BLANK) ? nullptr : value.data());
}

} // namespace

extern "C" {

uint16_t FMcopyMasterFields(TABLELINK *l, uint16_t all) {
  if (!l || !masterOnRecord(l->master)) return 0;
  uint16_t saved = l->flags2 & TL2_INTERNALPUT;
  l->flags2 |= TL2_INTERNALPUT;
  uint16_t e = 0;
  for (uint8_t i = 0; !e && i < l->pairCount; ++i) {
    uint16_t mf = l->masterFields ? l->masterFields[i] : 0, df = l->detailFields ? l->detailFields[i] : 0;
    if (!mf || !df) continue;
    if (!all && !FMfieldIsBlank(l, df)) continue;
    e = copyOneField(l, mf, df);
  }
  l->flags2 = static_cast<uint16_t>((l->flags2 & ~TL2_INTERNALPUT) | saved);
  return e;
}

uint16_t FMINITRECORD(TABLELINK *l) {
  if (!l || !l->cursor || !l->record) return FMERR_BADTABLE;
  uint16_t e = EngBlankRecord(l->cursor, l->record);
  if (e)
    posted(l->document, e);
  else
    l->state |= RS_VALID | RS_POSITIONED;
  l->flags2 |= TL2_MASTERPUT;
  if (!e) e = FMcopyMasterFields(l, 1);
  l->state &= static_cast<uint16_t>(~RS_CHANGED);
  l->flags2 &= static_cast<uint16_t>(~TL2_MASTERPUT);
  if (e) l->state &= static_cast<uint16_t>(~RS_VALID);
  return e;
}

uint16_t FMinsertRecordAt(TABLELINK *l) {
  if (!l) return FMERR_BADTABLE;
  if (l->state & RS_INSERTING) return 0;
  if (uint16_t e = FMCANMODIFYTABLE(l)) return posted(l->document, e);
  bool afterLast = l->state & RS_EOF;
  l->state |= RS_INSERTING;
  if (uint16_t e = FMINITRECORD(l)) {
    l->state &= static_cast<uint16_t>(~(RS_INSERTING | RS_VALID));
    return e;
  }
  FMBOOKENDS(l, 1);
  if (uint16_t e = EngInsertRecord(l->cursor, 0, l->record)) {
    l->state &= static_cast<uint16_t>(~(RS_INSERTING | RS_VALID));
    posted(l->document, e);
    FMCHECKBOOKENDS(l);
    return e;
  }
  FMGETTRANSACTIONSTATE(l);
  if (l->document) l->document->runFlags |= RF_RECORDLOCKED;
  l->state |= RS_INSERTING | RS_LOCKED;
  if (afterLast)
    l->state |= RS_APPENDING;
  else
    l->state &= static_cast<uint16_t>(~RS_APPENDING);
  if (l->currentRow == -1) l->currentRow = 0;
  l->state &= static_cast<uint16_t>(~(RS_NOREC | RS_BOF | RS_EOF | RS_REJECTED_A | RS_REJECTED_B));
  l->flags2 &= static_cast<uint16_t>(~0x0001);
  int32_t count = l->cachedCount;
  FMresetPositions(l, 0);
  FMMOVERECORD(l, 0, nullptr);
  l->state |= RS_VALID;
  FMsetEngineRowWindow(l, 0);
  if (count >= 0) l->cachedCount = count < INT32_MAX ? count + 1 : count;
  return 0;
}

uint16_t FMINSERTRECORD(FORMMGR *d, TABLELINK *l) {
  if (!l) return posted(d, FMERR_BADTABLE);
  FmErrorFrame frame(d);
  if (uint16_t e = prepareInsert(d, l)) return e;
  return FMinsertRecordAt(l);
}

uint16_t FMADDRECORD(FORMMGR *d, TABLELINK *l) {
  if (!l) return posted(d, FMERR_BADTABLE);
  FmErrorFrame frame(d);
  if (uint16_t e = prepareInsert(d, l)) return e;
  if (!(l->state & RS_EOF))
    if (uint16_t e = FMdocumentMoveRecord(d, nullptr, l, kRowOfRegion, 0, MV_EOF | MV_NOTIFY | MV_SYNC))
      return posted(d, e);
  return FMinsertRecordAt(l);
}

uint16_t FMDELETERECORD(TABLELINK *l, uint16_t checkLock) {
  if (!l) return FMERR_BADTABLE;
  FORMMGR *d = l->document;
  FmErrorFrame frame(d);
  l->flags2 &= static_cast<uint16_t>(~(TL2_MOVEDAFTER | TL2_MOVEDBEFORE));
  bool soft = l->props.softDeletes && l->props.deletedOn;
  bool server = l->mode & LM_SERVER;
  if (uint16_t e = FMCANMODIFYTABLE(l)) return posted(d, e);
  if (l->mode & LM_REFRESHPENDING) return posted(d, ENGERR_RECDELETED);
  uint16_t locked = 0;
  if (checkLock && !server && EngIsRecordLocked(l->cursor, &locked) == 0 && locked)
    return posted(d, FMERR_LOCKEDHERE);
  if (d)
    if (uint16_t e = FMcancelRecordEdit(d, l, FE_ONETOONE | FE_NOSIBLING)) return e;
  if (server && !FMserverEditsAllowed(l)) return posted(d, ENGERR_NOTSUPPORTED);
  if (uint16_t e = EngDeleteRecord(l->cursor, nullptr)) {
    posted(d, e);
    FMinvalidateLinksOf(l, l, 1);
    return e;
  }
  l->state &= static_cast<uint16_t>(~kLostEdit);
  if (!soft) {
    int32_t count = l->cachedCount;
    l->flags2 |= TL2_MOVEDAFTER | TL2_MOVEDBEFORE;
    l->state &= static_cast<uint16_t>(~RS_VALID);
    FMsetLinkFlagsTree(l, TL2_SCROLLCACHE, 0);
    FMRESYNCHRECORD(l, (l->flags2 & TL2_READONLY) ? 0 : 1);
    FMsetLinkFlagsTree(l, 0, TL2_SCROLLCACHE);
    if (count > 0) l->cachedCount = count - 1;
  }
  FMupdateLockedFlag(d);
  return 0;
}

uint16_t FMUNDELETERECORD(TABLELINK *l) {
  if (!l || !l->cursor) return FMERR_BADTABLE;
  return EngUndeleteRecord(l->cursor);
}

} // extern "C"

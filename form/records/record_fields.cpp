// Field values of a table link's current record: reading (FMFIELDGET),
// writing (FMFIELDPUT) with the field's picture and validity checks, the
// check of a value against the table (FMFIELDVALID), whether the table may
// be changed now (FMCANMODIFYTABLE), and the transaction state of server
// tables.
//
// Non-BLOB values move through the host runtime (SrvFieldGet/SrvFieldPut:
// texts ANSI on this side, the table's character set in the record); BLOB
// values through the BLOB readers and writers of the field objects. A put
// runs in an error frame of the link's document: every failure is posted
// there and returned, and leaves the record buffer as it was. The first put
// on a coedit link locks the record (with the records it depends on); a put
// on a link after its last record begins a new record first.
//
// A put honours the field's rights whoever makes it (a user, a range, a
// lookup or the master's link values): a read-only field answers FMERR_FIELDREADONLY.
// A BLOB put marks the record changed as every put does, so that its post
// writes it.
#include "fmrecord.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "srv.h"
#include "fmhooks.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kPictureMode = 9, kPictureFill = 1;

SRVTABLEFIELD tableField(TABLELINK *l, const FLDDESC *d) {
  const void *ld = (l->linkFlags & TL_LDKIND2) ? nullptr : l->ld;
  return SRVTABLEFIELD{l->cursor, ld, d->type, d->length};
}

bool readOnlyBlob(TABLELINK *l) {
  return (l->state & RS_SNAPSHOT) || FMCANMODIFYTABLE(l) ||
         (l->document && (l->document->docFlags & DF_REPORT));
}

uint16_t readBlob(TABLELINK *l, const FLDDESC *d, uint16_t n, void *record, void *out, uint16_t *flags) {
  auto **value = static_cast<void **>(out);
  uint16_t ro = readOnlyBlob(l) ? 1 : 0;
  void *cursor = l->cursor;
  switch (d->subType) {
  case ENG_SUB_MEMO:
  case ENG_SUB_FMTMEMO: return FPGETMEMOBLOB(l, n, record, d->subType, value, flags, ro);
  case ENG_SUB_GRAPHIC: return FBREADBITMAPBLOB(cursor, record, n, d->subType, value, flags, ro);
  case ENG_SUB_OLEOBJ:
  case ENG_SUB_DBSOLEOBJ: return FBREADOLE2OBJBLOB(cursor, record, n, d->subType, value, flags, ro);
  default:
    if (SrvIsBinaryBlobField(d->type, d->subType))
      return FBREADBINARYBLOB(cursor, record, n, d->subType, value, flags, ro, l);
    return FMERR_NOTHING;
  }
}

uint16_t writeBlob(TABLELINK *l, const FLDDESC *d, uint16_t n, const void *value) {
  void *v = const_cast<void *>(value);
  void *cursor = l->cursor;
  switch (d->subType) {
  case ENG_SUB_MEMO:
  case ENG_SUB_FMTMEMO: return FPPUTMEMOBLOB(l, n, l->record, d->subType, v);
  case ENG_SUB_GRAPHIC: return FBWRITEBITMAPBLOB(cursor, l->record, n, d->subType, v);
  case ENG_SUB_OLEOBJ:
  case ENG_SUB_DBSOLEOBJ: return FBWRITEOLE2OBJBLOB(cursor, l->record, n, d->subType, v);
  default:
    if (SrvIsBinaryBlobField(d->type, d->subType))
      return FBWRITEBINARYBLOB(cursor, l->record, n, d->subType, v, l);
    return FMERR_NOTHING;
  }
}

// A pending table-change notice outside a snapshot is consumed by
// re-reading the link before its values are read.
void consumeChangeNotice(TABLELINK *l) {
  if ((l->mode & LM_CHANGEDNOTICE) && !(l->state & RS_SNAPSHOT)) FDMrereadLink(l->document, l, 1, 0, 1);
}

uint16_t pictureResult(int r) {
  if (r == SRV_PICTURE_BADCHAR) return FMERR_PICTURECHAR;
  if (r == SRV_PICTURE_INCOMPLETE) return FMERR_PICTUREINCOMPLETE;
  return r < 0 ? uint16_t{FMERR_PICTURECHAR} : uint16_t{0};
}

// Steps 5 and 6 of a put: picture, lookup, validity checks, the value.
uint16_t checkAndPut(TABLELINK *l, const FLDDESC *d, uint16_t n, const void *value) {
  char work[SRV_PICTURE_MAX];
  const VCHKDESC *v = FMvchkDesc(l, n);
  if (value && !(l->flags2 & TL2_LOOKUPPUT) && v) {
    if (d->type == ENG_FLD_ZSTRING && v->picture[0]) {
      int r = SrvApplyPicture(l->ld, v->picture, work, static_cast<const char *>(value), kPictureMode,
                              kPictureFill);
      if (uint16_t e = pictureResult(r)) return e;
      value = work;
    }
    if (v->lookupType == 2 || v->lookupType == 4) {
      l->flags2 |= TL2_LOOKUPPUT;
      l->flags3 &= static_cast<uint16_t>(~TL3_LOOKUPDONE);
      uint16_t e = FMlookupOnPut(l, n, value);
      l->flags2 &= static_cast<uint16_t>(~TL2_LOOKUPPUT);
      if (e) return e;
      if (l->flags3 & TL3_LOOKUPDONE) return 0;
    }
  }
  if (value)
    if (uint16_t e = FMcheckFieldValue(l, n, value)) return e;
  SRVTABLEFIELD t = tableField(l, d);
  return SrvFieldPut(&t, n, l->record, value);
}

bool fieldRefusesPut(TABLELINK *l, uint16_t n) {
  uint16_t rights = FMFIELDRIGHTS(l, n);
  return rights == 1 || rights == 2;
}

} // namespace

extern "C" {

int FMisBlobField(TABLELINK *l, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(l, n);
  return d && d->type == ENG_FLD_BLOB;
}

uint16_t FMFIELDGET(TABLELINK *l, uint16_t n, void *record, void *out, uint16_t *flags) {
  uint16_t f = 0;
  if (flags) *flags = 0;
  if (!l) return FMERR_BADTABLE;
  if (!l->record) return FMERR_NOTDATAMODE;
  consumeChangeNotice(l);
  if (!record || record == l->record) {
    f = FR_BLANK;
    record = l->record;
    if ((l->state & (RS_BOF | RS_EOF)) || !(l->state & RS_VALID)) {
      if (flags) *flags = f;
      return 0;
    }
  }
  const FLDDESC *d = FMFLDDESC(l, n);
  if (!d || !l->cursor) return FMERR_BADFIELD;
  uint16_t e;
  if (d->type != ENG_FLD_BLOB) {
    SRVTABLEFIELD t = tableField(l, d);
    e = SrvFieldGet(&t, n, record, out, &f);
  } else {
    e = readBlob(l, d, n, record, out, &f);
  }
  if ((f & FR_CHANGEDBELOW) && l->document && (l->mode & LM_REFRESH) && !(l->flags2 & TL2_CHANGEPOSTED)) {
    l->flags2 |= TL2_CHANGEPOSTED;
    SrvPostMessage(reinterpret_cast<HWND>(l->document->window), WM_COMMAND, CMD_TABLECHANGED,
                   reinterpret_cast<intptr_t>(l));
  }
  if (flags) *flags = f;
  return e;
}

int FMfieldIsBlank(TABLELINK *l, uint16_t n) {
  const FLDDESC *d = FMFLDDESC(l, n);
  if (!d) return 1;
  uint16_t flags = 0;
  uint16_t e;
  if (d->type == ENG_FLD_BLOB) {
    e = FMFIELDGET(l, n, nullptr, nullptr, &flags); // the reader frees the value itself
  } else {
    std::vector<char> value(d->length + 8u, 0);
    e = FMFIELDGET(l, n, nullptr, value.data(), &flags);
  }
  return e || (flags & FR_BLANK) ? 1 : 0;
}

uint16_t FMFIELDPUT(TABLELINK *l, uint16_t n, const void *value) {
  if (auto watch = fmhook::FMFIELDPUT) watch(l, n, value);
  if (!l) return FMERR_BADTABLE;
  FORMMGR *d = l->document;
  FmErrorFrame frame(d);
  std::vector<uint8_t> old;
  int tied = 0;
  const FLDDESC *desc = FMFLDDESC(l, n);
  uint16_t e = FMCANMODIFYTABLE(l);
  if (!e && (!desc || !l->record)) e = desc ? uint16_t{FMERR_NOTDATAMODE} : uint16_t{FMERR_BADFIELD};
  if (!e && fieldRefusesPut(l, n)) e = FMERR_FIELDREADONLY;
  bool reported = false; // the lock or the new record posted its own failure
  if (!e && !(l->state & RS_LOCKED) && (l->mode & LM_COEDIT) && d && !(l->flags2 & TL2_MASTERPUT)) {
    e = (l->state & RS_EOF) ? FMADDRECORD(d, l) : FMlockRecordTree(d, l);
    reported = e != 0;
    if (!e) FMUPDATEMODEWINDOW(d);
  }
  if (!e && desc->type == ENG_FLD_BLOB) {
    // A BLOB written is a change like any other: without the mark the post
    // would take the record as unchanged and cancel the written value.
    e = writeBlob(l, desc, n, value);
    if (!e) l->state |= RS_CHANGED;
  } else if (!e) {
    if (d) e = FMcheckMasterFieldChange(l, n, &tied);
    if (!e) {
      const auto *r = static_cast<const uint8_t *>(l->record);
      old.assign(r, r + l->props.recordSize);
      e = checkAndPut(l, desc, n, value);
    }
    if (!e) {
      l->state |= RS_CHANGED;
      if (d) {
        if (tied) FMrelinkDetails(l, n);
        FMnotifyDocument(l, FMISINDEXFIELD(l, n) ? NP_INDEXFIELDPUT : NP_FIELDPUT, n, old.data());
      }
    }
  }
  if (e && d && !reported) FMpostError(d, e, 1);
  return e;
}

uint16_t FMFIELDVALID(TABLELINK *l, uint16_t n, const char *text) {
  const FLDDESC *d = FMFLDDESC(l, n);
  if (!d || !l->cursor) return FMERR_BADFIELD;
  if (d->type == ENG_FLD_BLOB) return 0;
  std::vector<char> work;
  if (d->type == ENG_FLD_ZSTRING && text) {
    size_t len = std::strlen(text);
    if (len >= d->length) return FMERR_TEXTTOOLONG;
    if (!(l->linkFlags & TL_LDKIND2) && l->ld) {
      work.assign(len + 1, 0);
      uint16_t lossy = 0;
      uint16_t e = EngAnsiToNative(l->ld, work.data(), text, static_cast<uint32_t>(len), &lossy);
      if ((e || lossy) && (l->linkFlags & TL_KEYPUT)) return FMERR_TEXTLOSSY;
      text = work.data();
    }
  }
  uint16_t ok = 0;
  return EngCheckFieldValue(l->cursor, n, text, &ok);
}

uint16_t FMCANMODIFYTABLE(TABLELINK *l) {
  if (!l) return FMERR_BADTABLE;
  if (l->flags2 & TL2_INTERNALPUT) return 0;
  bool unmaintained = FMisNativeTable(l) && l->index.indexId && !l->index.primary && !l->index.maintained;
  if ((l->linkFlags & TL_READONLY) || l->props.openMode == ENG_OPEN_READONLY || unmaintained)
    return FMERR_TABLEREADONLY;
  if (l->state & RS_SNAPSHOT) return FMERR_INREFRESH;
  if (l->document && !(l->document->runFlags & RF_EDITMODE)) return FMERR_PRESSF9;
  return 0;
}

int FMISTRANSACTION(TABLELINK *l) {
  if (!l || !(l->mode & LM_SERVER) || !l->database) return 0;
  ENGXINFO info{};
  return EngTransactionInfo(l->database, 0, 0, &info) == 0 && info.state == 1;
}

int FMGETTRANSACTIONSTATE(TABLELINK *l) {
  int in = FMISTRANSACTION(l);
  if (l) {
    if (in)
      l->state |= RS_INTRANS;
    else
      l->state &= static_cast<uint16_t>(~RS_INTRANS);
  }
  return in;
}

int FMSAMETRANSACTIONSTATE(TABLELINK *l) {
  return l && (FMISTRANSACTION(l) != 0) == ((l->state & RS_INTRANS) != 0);
}

void FMnotifyDocument(TABLELINK *l, uint8_t code, uint16_t field, void *image) {
  if (!l || !l->document) return;
  NOTIFYPACKET p{};
  p.answer = l;
  p.valueWord = field;
  p.value = static_cast<uint32_t>(static_cast<int32_t>(l->currentRow));
  p.object = image;
  p.type = code;
  FMNOTIFY(l->document, &p);
}

} // extern "C"

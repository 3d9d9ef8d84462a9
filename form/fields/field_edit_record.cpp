// Field editing services that meet the record: the row synchronisation of
// a field with its table link, the check that the record shown still
// exists, leaving a field only when its editor can close and a required
// field is filled, the editing state of the active field carried across a
// refresh, property inspection in data mode, the lookup actions a field
// offers, the link of a summary's record context, and the unbound field's
// editor that follows the kind of value it is given.
//
// Errors: the move and read codes of the record layer (ENGERR_BOF and ENGERR_EOF
// at the ends of a table are no errors here), FMERR_REQUIREDBLANK for a blank required
// field, FMERR_NOACCESS for a field whose properties cannot be inspected. A saved
// editing state owns its kept value until FFrestoreEditState frees it.
#include "fmeditor.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmobject.h"
#include "fmrecactions.h"
#include "fmrecord.h"
#include "fmrefresh.h"
#include "fmsearch.h"
#include "ffvalue.h"

#include <rs2ole.h>
#include <rs2edit.h>

#include <cstring>

namespace {

FORMFIELD *fieldOf(FORMOBJ *o) { return o && FFisField(o) ? FFfield(o) : nullptr; }

enum : uint16_t {
  LM_NOTICED = LM_CHANGEDNOTICE, // mode word: the link noticed a change already
  TL2_NODETAILRESYNC = 0x0040,   // second flag word: a resync leaves the details
  LM_RESYNCHED = 0x8000,         // mode word: the record was resynchronised after it vanished
};

} // namespace

extern "C" {

uint16_t FFrefreshValueState(FORMOBJ *o, uint16_t arriving) {
  FORMFIELD *f = fieldOf(o);
  TABLELINK *l = f ? f->binding.link : nullptr;
  if (!f || !l || (f->binding.kind != FR_FIELD && f->binding.kind != FR_SPECIAL)) return 0;
  FORMMGR *d = FFdocument(f);
  int16_t row = FFrowOfField(o);
  uint16_t e = FMdocumentMoveRecord(d, o, l, row, 0, arriving ? uint16_t(MV_USUAL) : uint16_t(MV_SYNC));
  if (!Rs2IsLiveObject(o)) return e;
  if (!e && (l->state & RS_VALID))
    o->selFlags &= uint16_t(~SEL_NOVALIDRECORD);
  else
    o->selFlags |= SEL_NOVALIDRECORD;
  if (arriving && (o->selFlags & SEL_NOVALIDRECORD)) {
    uint16_t again = uint16_t(MV_USUAL & ~MV_NOTIFY);
    again |= row == 0 && (l->state & RS_BOF) ? MV_FIRST : MV_EOF;
    FMdocumentMoveRecord(d, o, l, row, 0, again);
    return 0;
  }
  return e;
}

uint16_t FFcheckRecordExists(FORMOBJ *o) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !FFhasTableLink(f) || f->binding.summaryOp) return 0;
  TABLELINK *l = f->binding.link;
  if (l->mode & LM_NOTICED) return 0;
  uint16_t e = FFrefreshValueState(o, 0);
  if (l->state & (RS_BOF | RS_EOF | RS_LOCKED | RS_SNAPSHOT) || e == ENGERR_BOF || e == ENGERR_EOF) return 0;
  if (!e && l->cursor) e = EngReadRecord(l->cursor, 0, nullptr, nullptr);
  if (e == ENGERR_RECDELETED) {
    FMRESYNCHRECORD(l, (l->flags2 & TL2_NODETAILRESYNC) ? 1 : 0);
    l->mode |= LM_RESYNCHED;
  } else if (e) {
    FDMrereadLink(FFdocument(f), l, 1, 0, 1);
  }
  return e;
}

uint16_t FFcanDepart(FORMOBJ *o, uint16_t argument) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return 0;
  bool editor = FFvalueObject(o) != nullptr;
  uint16_t e = 0;
  switch (FFREALDISPLAYTYPE(o)) {
  case FDT_PLAIN:
  case FDT_DROPDOWN:
  case FDT_LABELED:
    if (editor) e = JOVCANCLOSEEDIT(o, 1, argument);
    break;
  case FDT_GRAPHIC:
    if (editor) e = JOVcommitGraphicEdit(o, 1);
    break;
  case FDT_OLE:
    if (editor) e = JOVcommitOleEdit(o, 1);
    break;
  case FDT_RADIO:
  case FDT_CHECKBOX: e = FFcommitButtons(o); break;
  default: break; // lists check themselves when their value changes
  }
  if (e || !Rs2IsLiveObject(o)) return e;
  FORMMGR *d = FFdocument(f);
  if (!d || !(d->runFlags & RF_EDITMODE) || !FFhasTableLink(f)) return 0;
  TABLELINK *l = f->binding.link;
  const VCHKDESC *v = FMvchkDesc(l, f->binding.field);
  if (v && v->required && FMfieldIsBlank(l, f->binding.field) && editor &&
      (FFisEditing(o) || (l->state & RS_LOCKED))) {
    FMERROR(d, o, FMERR_REQUIREDBLANK, FF_SEVERITY_ERROR);
    return FMERR_REQUIREDBLANK;
  }
  return 0;
}

int FFsaveEditState(FORMOBJ *o, void *buffer, uint16_t keep) {
  auto *s = static_cast<FIELDEDITSTATE *>(buffer);
  if (!s) return 0;
  std::memset(s, 0, sizeof *s);
  Rs2InitValue(&s->value);
  FORMFIELD *f = fieldOf(o);
  void *vo = f ? FFvalueObject(o) : nullptr;
  if (!f || !(o->selFlags & SEL_HASEDITOR) || (f->valueFlags & FVL_COMMITTING) || !vo) return 0;
  if (!FFisEditing(o)) keep = 0;
  s->selFlags = o->selFlags;
  if (f->binding.kind == FR_FIELD) {
    s->link = f->binding.link;
    s->fieldNumber = f->binding.field;
  }
  if (keep) {
    if ((f->valueFlags & FVL_OLEOBJ) && FFboundToBlob(f, {FST_OLE, FST_OLE2})) {
      // A copy of its own: the value object may be gone before the restore.
      s->oleSite = Rs2CreateOleStorage(static_cast<RS2VALUEBLOB *>(FormOLE_getStorage(FMobj(vo))));
      s->valueKept = s->oleSite != nullptr;
    } else if (auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(vo)->cls, FO_getProperty)) {
      s->valueKept = get(vo, FFP_VALUE, 0, &s->value) == 0;
    }
  }
  s->textEditor = (f->valueFlags & FVL_TEXTEDITOR) ? 1 : 0;
  FORMMGR *d = FFdocument(f);
  s->fieldView = d && (d->runFlags & RF_FIELDVIEW) ? 1 : 0;
  s->memoView = d && (d->runFlags & RF_MEMOVIEW) ? 1 : 0;
  if (s->textEditor) {
    Rs2EditGetProperty(vo, RS2EP_SELSTART, &s->selStart);
    Rs2EditGetProperty(vo, RS2EP_SELEND, &s->selEnd);
    Rs2EditGetProperty(vo, RS2EP_VIEWPOS, s->viewPos);
  }
  return 1;
}

void FFrestoreEditState(FORMOBJ *o, void *buffer) {
  auto *s = static_cast<FIELDEDITSTATE *>(buffer);
  if (!s) return;
  FORMFIELD *f = fieldOf(o);
  bool same =
      f && (f->binding.kind == FR_FIELD ? f->binding.link == s->link && f->binding.field == s->fieldNumber
                                        : !s->link && !s->fieldNumber);
  if (same) {
    FFrefreshDisplay(o);
    FFopenEditor(o);
    void *vo = FFvalueObject(o);
    if (!(f->valueFlags & FVL_COMMITTING) && vo) {
      if (s->valueKept && s->oleSite) {
        FormOLE_setStorage(FMobj(vo), s->oleSite); // the object takes it over
        s->oleSite = nullptr;
      } else if (s->valueKept) {
        // The kept text goes back into the editor; the user has not
        // committed it, so the field's value is not set.
        if (s->textEditor)
          Rs2EditSetProperty(vo, RS2EP_VALUE, &s->value);
        else if (auto set = Rs2Slot<RS2_SETPROP>(Rs2Head(vo)->cls, FO_setProperty))
          set(vo, FFP_VALUE, 0, &s->value);
      }
      FFsetEditingFlag(o, (s->selFlags & SEL_EDITING) ? 1 : 0);
      // Memo or field view again, as their actions switch them on the field.
      FORMMGR *d = FFdocument(f);
      if (d && (s->memoView || s->fieldView)) {
        FFeditModeAction(o, 1);
        if (s->memoView)
          FDMsetMemoView(d, 1);
        else
          FDMsetFieldView(d, 1);
      }
      if (s->textEditor && Rs2IsLiveObject(o) && (vo = FFvalueObject(o))) {
        Rs2EditSetProperty(vo, RS2EP_SELSTART, &s->selStart);
        Rs2EditSetProperty(vo, RS2EP_SELEND, &s->selEnd);
        Rs2EditSetProperty(vo, RS2EP_VIEWPOS, s->viewPos);
      }
    }
  }
  Rs2FreeValue(&s->value);
  Rs2FreeOleStorage(static_cast<RS2VALUEBLOB *>(s->oleSite));
  s->oleSite = nullptr;
  s->valueKept = 0;
}

uint16_t FFinspectField(FORMOBJ *o, uint16_t) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return FMERR_NOACCESS;
  FORMMGR *d = FFdocument(f);
  FFopenEditor(o);
  void *vo = FFvalueObject(o);
  if (f->binding.kind == FR_FIELD && FFhasTableLink(f) && !FFboundToAnyBlob(f))
    return FDMinspectObject(d, o, nullptr);
  bool blobOrUnbound = (f->binding.kind == FR_FIELD && FFboundToAnyBlob(f)) || f->binding.kind == FR_UNBOUND;
  if (blobOrUnbound && vo && FFREALDISPLAYTYPE(o) != FDT_DROPDOWN) {
    if (uint16_t e = FFCANEDIT(o, 0)) return e;
    return FDMinspectObject(d, vo, nullptr);
  }
  if (d) FMsetStatusTextId(d, IDS_NOINSPECT);
  return FMERR_NOACCESS;
}

int FFcanDoAction(FORMOBJ *o, uint16_t action) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return 0;
  if (action == ACT_LOOKUP && FFhasTableLink(f)) {
    const VCHKDESC *v = FMvchkDesc(f->binding.link, f->binding.field);
    return v && (v->lookupType == 3 || v->lookupType == 4) ? 1 : 0;
  }
  if (action == ACT_LOOKUP_FILL) return FMfieldHasLookup(o);
  return 0;
}

int FFisLinkField(TABLELINK *l, TABLELINK *master, uint16_t n) {
  TABLELINK *at = l;
  while (at && at != master) at = at->master;
  if (!at || !at->detailFields) return 0;
  for (uint8_t i = 0; i < at->pairCount; ++i)
    if (at->detailFields[i] == n) return 1;
  return 0;
}

TABLELINK *FFCALCAGGCONTEXT(FORMOBJ *o, TABLELINK *l) {
  FORMFIELD *f = fieldOf(o);
  FORMMGR *d = f ? FFdocument(f) : nullptr;
  if (!f || !d || !l) return nullptr;
  l = FMresolveObjectLink(d->dataModel, l);
  if (!l) return nullptr;
  for (RS2OBJECT *c = o->head.container; c && !(c->objFlags & OF_DOCUMENT); c = c->container) {
    auto notify = Rs2Slot<FO_NOTIFY>(c->cls, FO_notify);
    if (!notify) continue;
    NOTIFYPACKET p{};
    p.type = NP_CONTEXT;
    notify(c, &p);
    auto *a = static_cast<TABLELINK *>(p.answer);
    if (a && FMlinkRelation(l, a) > 1) return a;
  }
  return nullptr;
}

uint16_t FFadaptUnboundEditor(FORMOBJ *o, FIELDVALUE *v) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !v || f->binding.kind != FR_UNBOUND || !(o->head.stateFlags & SF_FOCUSPATH) ||
      (f->valueFlags & FVL_COMMITTING))
    return 0;
  uint16_t t = f->displayType;
  if (t != FDT_PLAIN && t != FDT_LABELED && t != FDT_GRAPHIC && t != FDT_OLE) return 0;
  FORMOBJ *region = FFfindEditRegion(o);
  auto keep = [&](uint8_t type) {
    if (f->value.type == type) return;
    FIELDVALUE copy;
    if (Rs2CopyValue(&copy, v)) return;
    Rs2FreeValue(&f->value);
    f->value = copy;
  };
  if (v->type == FV_PICTURE || v->type == FV_OLE) {
    bool picture = v->type == FV_PICTURE;
    if (f->valueFlags & (picture ? FVL_GRAPHIC : FVL_OLEOBJ)) return 0;
    JOVCLOSEEDIT(o);
    keep(v->type);
    if (picture)
      JOVopenGraphicEdit(o, region, 1);
    else
      JOVopenOleEdit(o, region, 1);
    return 0;
  }
  if (f->valueFlags & FVL_GRAPHIC) JOVcloseGraphicEdit(o);
  if (f->valueFlags & FVL_OLEOBJ) JOVcloseOleEdit(o);
  if (f->value.type == FV_PICTURE || f->value.type == FV_OLE) {
    FIELDVALUE copy;
    if (!Rs2CopyValue(&copy, v)) {
      Rs2FreeValue(&f->value);
      f->value = copy;
    }
  }
  if (!FFvalueObject(o)) return JOVOPENEDIT(o, region, 1);
  return 0;
}

uint16_t FFpasteTextFile(FORMOBJ *o, void *stream, uint16_t format, void *ld, uint16_t *out) {
  if (out) *out = 0;
  FORMFIELD *f = fieldOf(o);
  if (!f) return 0;
  FFopenEditor(o);
  void *vo = FFvalueObject(o);
  if (!vo || !(f->valueFlags & FVL_TEXTEDITOR)) return 0;
  uint16_t e = Rs2LoadTextObject(vo, static_cast<SRVSTREAM *>(stream), format, ld, out);
  if (!e) {
    Rs2EditSetText(vo, Rs2EditGetText(vo, nullptr), std::strlen(Rs2EditGetText(vo, nullptr)));
    FFsetEditingFlag(o, 1);
  }
  return e;
}

} // extern "C"

// The questions fields, mode panes and the host ask about the records of a
// running form (may this object's data be edited now, is the current record
// locked or deleted, does any link hold a lock), the links an action works
// on, and the small services the record editing actions share.
//
// FDMCANEDITDATA is the edit check of the editing keys: outside edit mode
// it answers FMERR_PRESSF9; on a record that is not yet locked it locks it
// (ACT_LOCK_RECORD), on the empty row after the last record it starts a new
// one (ACT_INSERT_RECORD), and answers that action's result. FDMANYLOCKED
// asks every link of the data model, so a lock held by a second root link
// or a detail is seen as well as one of the first link.
#include "cvwform.h"
#include "datamode_recactions_internal.h"
#include "fieldservices.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmservices.h"

namespace dmrec {

FORMOBJ *activeField(const FORMMGR *d) {
  void *o = d ? d->activeObject : nullptr;
  return o && o != d && FOisKind(o, CID_FIELD) ? FMobj(o) : nullptr;
}

TABLELINK *fieldLink(const FORMOBJ *field) {
  if (!field || !FOisKind(field, CID_FIELD)) return nullptr;
  const FORMFIELD *f = FFfield(const_cast<FORMOBJ *>(field));
  return f->binding.kind == FR_FIELD ? f->binding.link : nullptr;
}

bool relatedTo(const FORMOBJ *field, const TABLELINK *link) {
  TABLELINK *own = fieldLink(field);
  return own && link && (own == link || FMlinkRelation(own, const_cast<TABLELINK *>(link)) != 0);
}

void refresh(FORMMGR *d) {
  if (auto slot = Rs2Slot<RS2_REFRESH>(d->head.cls, SLOT_Form_refresh)) slot(d);
}

void notifyRows(FORMMGR *d, uint8_t type, TABLELINK *link, void *target) {
  NOTIFYPACKET p{};
  p.type = type;
  p.answer = link;
  p.value = uint32_t(link->currentRow < 0 ? 0 : link->currentRow);
  p.object = target ? FDMrecordOf(target) : nullptr;
  FMNOTIFY(d, &p);
}

uint16_t moveRecord(FORMMGR *d, void *target, TABLELINK *link, uint16_t flags) {
  return FMdocumentMoveRecord(d, target == d ? nullptr : target, link, -1, 0, flags);
}

void status(FORMMGR *d, uint16_t stringId) { FMCALLSTATUSID(d, d, stringId); }

HeldDC::HeldDC(FORMMGR *d) : d_(d) { FMGETDC(d_); }
HeldDC::~HeldDC() { FMRELEASEDC(d_); }

} // namespace dmrec

using namespace dmrec;

namespace {

bool isDocument(const void *o) { return Rs2Head(o)->objFlags & RS2OF_DOCUMENT; }

// The link of the document's active object (of the document when none).
TABLELINK *activeLink(FORMMGR *d) {
  if (!d) return nullptr;
  return FDMlinkOfObject(d, d->activeObject ? d->activeObject : d, nullptr);
}

} // namespace

TABLELINK *FDMlinkOfObject(FORMMGR *d, void *o, int32_t *row) {
  if (row) *row = -1;
  if (!o || isDocument(o)) return d ? d->dataModel : nullptr;
  NOTIFYPACKET p{};
  p.type = NP_DATAMODEL;
  FOnotify(o, &p);
  auto *link = static_cast<TABLELINK *>(p.answer);
  if (link && row) *row = int32_t(p.value);
  return link;
}

TABLELINK *FDMmodifiableLinkOf(TABLELINK *link) {
  for (TABLELINK *l = link; l; l = l->master) {
    if (FMCANMODIFYTABLE(l) == 0) return l;
    if (!(l->linkFlags & TL_ONETOONE)) break;
  }
  return FOlinkTop(link);
}

int FDMlinkInRegion(TABLELINK *link) {
  TABLELINK *top = FOlinkTop(link);
  void *region = top ? top->boundRegion : nullptr;
  return region && (FOisKind(region, CID_TABLEFRAME) || FOisKind(region, CID_MULTIRECORD));
}

FMAPI int FDMRECORDDELETED(FORMMGR *d) {
  TABLELINK *l = activeLink(d);
  return l ? FMRECDELETED(l) : 0;
}

FMAPI int FDMRECORDLOCKED(FORMMGR *d) {
  TABLELINK *l = activeLink(d);
  return l && (l->state & RS_LOCKED) ? 1 : 0;
}

FMAPI int FDMANYLOCKED(FORMMGR *d) { return d && FMfindLockedLink(d->dataModel) ? 1 : 0; }

FMAPI uint16_t FDMCANEDITDATA(void *o, uint16_t check) {
  FORMMGR *d = o ? FOdocumentOf(o) : nullptr;
  if (!d) return FMERR_BADTABLE;
  bool field = !isDocument(o) && FOisKind(o, CID_FIELD);
  if (check && field)
    if (uint16_t e = FFCANEDIT(FMobj(o), 0)) return e;
  if (!editMode(d)) return FMERR_PRESSF9;
  TABLELINK *l = FDMlinkOfObject(d, o, nullptr);
  if (!l || (l->state & RS_LOCKED)) return 0;
  if (uint16_t e = FMCANMODIFYTABLE(l)) return e;
  bool emptyRow = false;
  if (field) {
    uint16_t e = FFrefreshValueState(FMobj(o), 0);
    if (e && e != ENGERR_EOF) return e;
    emptyRow = FMobj(o)->selFlags & SEL_NOVALIDRECORD;
  }
  // Without its code attached the document takes no events (the record
  // layer's callers outside a run): the first put locks the record itself.
  if (!(d->runFlags & RF_CODEATTACHED)) return 0;
  return FDMDOACTION(d, o, emptyRow ? ACT_INSERT_RECORD : ACT_LOCK_RECORD);
}

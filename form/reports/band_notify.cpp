// A band's answers to notifications (slot 42): the data-model query of a
// group band, the binding requests (a band binds its children to the
// report's master link), records per section (17), the re-checks after
// links changed (4, 11), the visit of data references (10) with the
// field-gone answer (12) and the records per section of the record band.
//
// A group band whose link left the master's virtual tuple either becomes
// a group of every record (while the user drags it) or is marked for
// deletion after the notification; nothing is destroyed inside a walk
// except on request 12, which names the band itself.
#include "fmreport.h"

#include "fmneighbours.h"
#include "fmservices.h"
#include "tablelink.h"

namespace {

enum : uint8_t {
  NP_REFERS = 1,
  NP_RECORDSPER = 17,
  NP_TYPECHANGED = 20,
  NP_RENUMBERED = 22,
  NP_TAKEGROUP = 29,
};
enum : uint32_t { ANSWER_BAND = 1, ANSWER_RECORDONE = 0x400, ANSWER_RECORDMANY = 0x500 };
enum : uint16_t { SF_DELETEAFTER = 0x0008, WSF_PENDINGDELETE = 0x0004, DF2_TRACKING = 0x0400 };

FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }

uint32_t base(void *self, NOTIFYPACKET *p) {
  return Rs2ParentSlot<FO_NOTIFY>(&BandClass, FO_notify)(self, p);
}

TABLELINK *master(FORMMGR *d) { return d ? d->dataModel : nullptr; }

bool tracked(FMBAND *b, FORMMGR *d) {
  return d && (d->docFlags2 & DF2_TRACKING) &&
         (d->changingObject == b || (b->partner && d->changingObject == b->partner));
}

void becomeCountGroup(FMBAND *b) {
  for (FMBAND *x : {b, b->partner}) {
    if (!x) continue;
    x->groupKind = GK_RECORDS;
    x->groupLink = nullptr;
    x->groupField = 0;
    x->value.records = 1;
    RMdropLabel(x);
  }
}

// Whether a group band may keep its grouping on its link.
bool keepsGrouping(FMBAND *b, FORMMGR *d) {
  TABLELINK *m = master(d);
  if (!b->groupLink || !m || FLTOPOFVTUPLE(b->groupLink) != m) return false;
  return !(m->linkFlags & TL_QUERY) || b->groupLink == m;
}

uint32_t apply(FMBAND *b, FORMMGR *d, NOTIFYPACKET *p) {
  if (b->kind == BAND_KIND_RECORD) {
    RMsortListRemoveField(d, nullptr, 0);
    uint32_t r = base(b, p);
    b->value.records = RMrecordsPerSection(b, nullptr);
    RMdropLabel(b);
    return r;
  }
  if (b->kind == BAND_KIND_GROUP && b->groupKind != GK_RECORDS && !keepsGrouping(b, d)) {
    if (tracked(b, d)) {
      becomeCountGroup(b);
    } else {
      b->obj.head.stateFlags |= SF_DELETEAFTER;
      if (d) d->windowState |= WSF_PENDINGDELETE;
    }
  }
  return base(b, p);
}

// Reports one reference through the visit's callback, on the visit's own
// packet (the callback finds its context behind it).
uint32_t report(NOTIFYPACKET *p, FMBAND *b, TABLELINK *link, uint16_t field) {
  void *answer = p->answer, *object = p->object;
  uint16_t word = p->valueWord;
  p->answer = link;
  p->valueWord = field;
  p->object = b;
  uint32_t r = p->visit(b, p);
  p->answer = answer, p->valueWord = word, p->object = object;
  return r;
}

uint32_t visit(FMBAND *b, FORMMGR *d, NOTIFYPACKET *p) {
  uint32_t r = 0;
  if (b->kind == BAND_KIND_GROUP && b->groupKind != GK_RECORDS && p->visit)
    r |= report(p, b, b->groupLink, b->groupField);
  if (b->kind == BAND_KIND_RECORD && b->sortList && p->visit) {
    RMSORTLIST *l = b->sortList;
    for (uint16_t i = 0; b->sortList == l && i < l->count; ++i) {
      b->reportEntry = static_cast<int16_t>(i);
      r |= report(p, b, l->entries[i].link, l->entries[i].field);
    }
    b->reportEntry = -1;
    RMsortListRemoveField(d, nullptr, 0);
  }
  return r | base(b, p);
}

// The sort entry a visit is reporting, or null.
FIELDREF *reported(FMBAND *b) {
  RMSORTLIST *l = b->sortList;
  return l && b->reportEntry >= 0 && b->reportEntry < l->count ? &l->entries[b->reportEntry] : nullptr;
}

// Request 12 for a reported reference: the band itself is named.
uint32_t fieldGone(FMBAND *b, FORMMGR *d) {
  if (b->kind == BAND_KIND_RECORD) {
    if (FIELDREF *e = reported(b)) e->link = nullptr;
    return 0;
  }
  if (b->kind != BAND_KIND_GROUP || b->groupKind == GK_RECORDS) return 0;
  if (tracked(b, d)) {
    becomeCountGroup(b);
    return 0;
  }
  Rs2DestroyObject(b);
  return 1;
}

uint32_t recordsPer(FMBAND *b, FORMMGR *d, NOTIFYPACKET *p) {
  if (!d || d->designType == 3) return 0;
  if (b->kind != BAND_KIND_RECORD) return 1;
  b->value.records = static_cast<int32_t>(p->value);
  RMdropLabel(b);
  Rs2InvalidateObject(b, 0, 0);
  return 1;
}

uint32_t context(FMBAND *b, FORMMGR *d, NOTIFYPACKET *p) {
  p->object = b;
  p->answer = master(d);
  if (b->kind != BAND_KIND_RECORD) return ANSWER_BAND;
  return b->value.records == 1 ? ANSWER_RECORDONE : ANSWER_RECORDMANY;
}

} // namespace

uint32_t RMbandNotify(void *self, NOTIFYPACKET *p) {
  if (!p) return 0;
  FMBAND *b = bd(self);
  FORMMGR *d = FOdocumentOf(self);
  switch (p->type) {
  case NP_REFERS: {
    uint32_t r = 0;
    if (b->kind == BAND_KIND_GROUP && b->groupLink && p->answer == b->groupLink && d &&
        d->activeObject != b && d->activeObject != b->partner)
      r = 1;
    return r | base(self, p);
  }
  case NP_DATAMODEL:
    if (b->kind != BAND_KIND_GROUP) return base(self, p);
    p->answer = b->groupKind == GK_RECORDS ? master(d) : b->groupLink;
    p->valueWord = b->groupKind == GK_RECORDS ? 0 : b->groupField;
    p->value = 0;
    return 0;
  case NP_NEXTBOUND:
    if (p->answer || p->object) {
      if (p->object == self) p->object = nullptr;
      return 0;
    }
    return context(b, d, p);
  case NP_CONTEXT: return context(b, d, p);
  case NP_RECHECK:
    if (b->kind == BAND_KIND_GROUP && b->groupLink) {
      b->groupLink = FMresolveObjectLink(master(d), b->groupLink);
      if (!keepsGrouping(b, d)) return 1;
      if (b->groupKind != GK_VALUE && b->groupKind != GK_RECORDS) RMdefaultGroupKind(b);
    }
    return base(self, p);
  case NP_APPLY: return apply(b, d, p);
  case NP_VISIT: return visit(b, d, p);
  case NP_GIVEUP: return p->object == self ? fieldGone(b, d) : base(self, p);
  case NP_RECORDSPER: return recordsPer(b, d, p);
  case NP_TYPECHANGED:
    if (FIELDREF *e = b->kind == BAND_KIND_RECORD ? reported(b) : nullptr)
      e->valueType = e->link ? FMFIELDTYPE(e->link, e->field) : e->valueType;
    if (b->kind == BAND_KIND_GROUP && b->groupKind != GK_VALUE && b->groupKind != GK_RECORDS)
      RMdefaultGroupKind(b);
    return base(self, p);
  case NP_RENUMBERED:
    if (p->object != self) return base(self, p);
    if (FIELDREF *e = b->kind == BAND_KIND_RECORD ? reported(b) : nullptr)
      e->field = p->valueWord;
    else if (b->kind != BAND_KIND_RECORD)
      b->groupField = p->valueWord;
    return 1;
  case NP_TAKEGROUP:
    if (p->object != self || b->kind != BAND_KIND_GROUP) return base(self, p);
    b->groupLink = static_cast<TABLELINK *>(p->answer);
    b->groupField = p->valueWord;
    RMdropLabel(b);
    return 1;
  default: return base(self, p);
  }
}

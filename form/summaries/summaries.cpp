// The summary registry of a document's data model: registering the objects
// that show a summary (one SUMMARYENTRY per operator, link and field,
// shared), leaving it, the incremental updates of puts and deletes, the
// marks of everything that cannot be incremental, reading a summary, and
// the summary result type of a reference. The rescan of marked entries is
// summaries_rescan.cpp, the aggregate summaries_aggregate.cpp.
//
// Entries live in the list of the top of their link's virtual tuple
// (FOlinkTop). An entry is freed with its last user; FMsumFreeList and
// FMsumFreeTree free every entry of a link or a tree (leaving data mode).
// A reference registered points back to its entry; leaving clears that.
//
// Errors: FMERR_NOMEM (nothing kept) when an entry or its users array
// cannot be allocated; everything else answers 0 and does what it can.
#include "fmsummary.h"

#include "ffvalue.h"
#include "fieldservices.h"
#include "fmdatamode.h"
#include "fmobject.h"
#include "fmrecord.h"
#include "formfield.h"

#include <srv.h>

#include <cstring>

namespace {

TABLELINK *home(TABLELINK *l) { return FOlinkTop(l); }

// The value type of a summary's result (RS2VT_*).
uint8_t resultValueType(const FIELDREF *r) {
  uint16_t type = FMsumFieldType(r);
  uint16_t sub = r->link && r->field ? FMFIELDSUBTYPE(r->link, r->field) : 0;
  uint8_t op = r->summaryOp & SUMOP_MASK;
  if (op == SUMOP_COUNT) sub = 0;
  return static_cast<uint8_t>(Rs2ValueTypeOfField(type, sub));
}

SUMMARYENTRY *findShared(TABLELINK *list, const FIELDREF *r) {
  for (SUMMARYENTRY *e = list->summaries; e; e = e->next) {
    const FIELDREF *o = e->reference;
    if (e->aggregate && !(e->flags & SUMF_OPERAND) && o->summaryOp == r->summaryOp &&
        o->summaryMods == r->summaryMods && o->link == r->link && o->field == r->field)
      return e;
  }
  return nullptr;
}

bool appendUser(SUMMARYENTRY *e, FORMOBJ *user, FIELDREF *r) {
  void *users = SrvRealloc(e->users, sizeof(FORMOBJ *) * (e->userCount + 1u));
  if (users) e->users = static_cast<FORMOBJ **>(users);
  void *refs = users ? SrvRealloc(e->userRefs, sizeof(FIELDREF *) * (e->userCount + 1u)) : nullptr;
  if (refs) e->userRefs = static_cast<FIELDREF **>(refs);
  if (!users || !refs) return false;
  e->users[e->userCount] = user;
  e->userRefs[e->userCount++] = r;
  return true;
}

void freeEntry(SUMMARYENTRY *e) {
  FMaggFree(e->aggregate);
  for (uint16_t i = 0; i < e->userCount; ++i)
    if (e->userRefs[i] && e->userRefs[i]->summary == e) e->userRefs[i]->summary = nullptr;
  SrvFree(e->reference);
  SrvFree(e->users);
  SrvFree(e->userRefs);
  SrvFree(e);
}

uint16_t registerEntry(FORMOBJ *user, FIELDREF *r, FORMOBJ *owner, bool fieldSummary, uint16_t index) {
  if (!r || !r->link) return 0;
  r->summaryMods = 0;
  r->summaryOp &= SUMOP_MASK;
  TABLELINK *list = home(r->link);
  if (fieldSummary) {
    if (SUMMARYENTRY *shared = findShared(list, r)) {
      if (!appendUser(shared, user, r)) return FMERR_NOMEM;
      r->summary = shared;
      r->valueType = shared->reference->valueType;
      return 0;
    }
  }
  auto *e = static_cast<SUMMARYENTRY *>(SrvAlloc(sizeof(SUMMARYENTRY)));
  auto *copy = static_cast<FIELDREF *>(SrvAlloc(sizeof(FIELDREF)));
  if (e) std::memset(e, 0, sizeof *e);
  if (!e || !copy || !appendUser(e, user, r)) {
    if (e) SrvFree(e->users), SrvFree(e->userRefs);
    SrvFree(e);
    SrvFree(copy);
    return FMERR_NOMEM;
  }
  *copy = *r;
  e->reference = copy;
  e->owner = owner;
  e->flags = SUMF_DIRTY;
  e->operandIndex = index;
  uint16_t result = 0;
  if (fieldSummary) {
    r->valueType = copy->valueType = FMsumFieldType(r);
    e->aggregate = FMaggNew(r->summaryOp, r->link, r->field, resultValueType(r));
    if (!e->aggregate) result = FMERR_NOMEM; // the entry is kept: the next register tries again
  } else {
    e->flags |= SUMF_OPERAND;
  }
  e->next = list->summaries;
  list->summaries = e;
  ++list->summaryCount;
  r->summary = copy->summary = e;
  return result;
}

// Every link of the tree: itself, its details, its next siblings.
template <class F> void eachLink(TABLELINK *l, F &&f) {
  for (; l; l = l->next) {
    f(l);
    eachLink(l->oneToOne, f);
    eachLink(l->oneToMany, f);
  }
}

void unlinkFrom(TABLELINK *list, SUMMARYENTRY *gone) {
  for (SUMMARYENTRY **p = &list->summaries; *p; p = &(*p)->next) {
    if (*p != gone) continue;
    *p = gone->next;
    if (list->summaryCount) --list->summaryCount;
    return;
  }
}

void repaintUsers(SUMMARYENTRY *e) {
  FMsumUsersChanged(e);
  for (uint16_t i = 0; i < e->userCount; ++i)
    if (Rs2IsLiveObject(e->users[i])) Rs2InvalidateObject(e->users[i], 0, 1);
}

void markEntry(SUMMARYENTRY *e) {
  repaintUsers(e);
  e->flags |= SUMF_DIRTY;
  if (e->userCount && Rs2IsLiveObject(e->users[0]))
    if (FORMMGR *d = FOdocumentOf(e->users[0])) FDMrequestRepaint(d);
}

// The value of field n of link in the record (null: the link's own buffer).
bool valueIn(TABLELINK *l, const void *record, uint16_t n, VALUEREC *v) {
  Rs2InitValue(v);
  void *buffer = const_cast<void *>(record ? record : l->record);
  if (!buffer) return false;
  return FMRECBUFGETVALUEPROPRPONLY(l, buffer, n, v) == 0;
}

// The entries whose link is link itself (in the list of its tuple's top).
template <class F> void entriesOn(TABLELINK *link, F &&f) {
  for (SUMMARYENTRY *e = home(link)->summaries, *next; e; e = next) {
    next = e->next;
    if (e->reference && e->reference->link == link) f(e);
  }
}

// Entries on link and on links below it.
void markRelated(TABLELINK *tree, TABLELINK *link) {
  eachLink(tree, [&](TABLELINK *l) {
    for (SUMMARYENTRY *e = l->summaries; e; e = e->next) {
      TABLELINK *el = e->reference ? e->reference->link : nullptr;
      if (el == link || FMlinkRelation(el, link)) markEntry(e);
    }
  });
}

TABLELINK *treeOf(TABLELINK *link) {
  if (link && link->document && link->document->dataModel) return link->document->dataModel;
  TABLELINK *root = FOlinkRoot(link);
  return root;
}

} // namespace

extern "C" {

uint16_t FMsumRegisterField(FORMOBJ *user, FIELDREF *reference, FORMOBJ *owner) {
  return registerEntry(user, reference, owner, true, 0);
}

uint16_t FMsumRegisterOperand(FORMOBJ *user, FIELDREF *reference, FORMOBJ *owner, uint16_t index) {
  return registerEntry(user, reference, owner, false, index);
}

uint16_t FMsumUnregisterField(FORMOBJ *user, TABLELINK *tree) {
  eachLink(tree, [&](TABLELINK *l) {
    for (SUMMARYENTRY *e = l->summaries, *next; e; e = next) {
      next = e->next;
      uint16_t kept = 0;
      for (uint16_t i = 0; i < e->userCount; ++i) {
        if (e->users[i] != user) {
          e->users[kept] = e->users[i];
          e->userRefs[kept++] = e->userRefs[i];
        } else if (e->userRefs[i] && e->userRefs[i]->summary == e) {
          e->userRefs[i]->summary = nullptr;
        }
      }
      e->userCount = kept;
      if (kept) continue;
      unlinkFrom(l, e);
      freeEntry(e);
    }
  });
  return 0;
}

void FMsumFreeList(TABLELINK *link) {
  if (!link) return;
  while (SUMMARYENTRY *e = link->summaries) {
    link->summaries = e->next;
    freeEntry(e);
  }
  link->summaryCount = 0;
}

void FMsumFreeTree(TABLELINK *link) {
  eachLink(link, [](TABLELINK *l) { FMsumFreeList(l); });
}

void FMsumRecordChanged(SUMMARYENTRY *e, const void *image) {
  if (!e) return;
  SUMAGGREGATE *a = e->aggregate;
  TABLELINK *l = e->reference ? e->reference->link : nullptr;
  if (image && a && l && a->field && !(e->flags & SUMF_OPERAND)) {
    VALUEREC before, after;
    bool read = valueIn(l, image, a->field, &before) && valueIn(l, nullptr, a->field, &after);
    bool done = read && FMaggRemove(a, &before);
    if (done) FMaggAdd(a, &after);
    Rs2FreeValue(&before);
    Rs2FreeValue(&after);
    if (done) {
      repaintUsers(e);
      return;
    }
  }
  markEntry(e);
}

void FMsumNotifyTree(TABLELINK *tree, TABLELINK *link, uint16_t field, const void *image,
                     uint16_t skipDirect) {
  if (!link) return;
  eachLink(tree, [&](TABLELINK *l) {
    for (SUMMARYENTRY *e = l->summaries, *next; e; e = next) {
      next = e->next;
      if (e->flags & SUMF_DIRTY) continue;
      TABLELINK *el = e->reference ? e->reference->link : nullptr;
      if (el == link) {
        if (skipDirect || (field && field != e->reference->field && !(e->flags & SUMF_OPERAND))) continue;
        FMsumRecordChanged(e, (link->state & RS_INSERTING) ? nullptr : image);
      } else if (el && FMlinkRelation(el, link)) {
        FMsumRecordChanged(e, nullptr);
      }
    }
  });
}

void FMsumMarkLink(TABLELINK *link) {
  if (link) markRelated(treeOf(link), link);
}

void FMsumRecordPosted(TABLELINK *link, uint16_t inserted) {
  if (!link) return;
  // A posted edit was counted by its puts already; a new record, and the
  // links below the posted one (a changed key ties other details), are not.
  if (inserted) {
    FMsumMarkLink(link);
    return;
  }
  eachLink(treeOf(link), [&](TABLELINK *l) {
    for (SUMMARYENTRY *e = l->summaries; e; e = e->next)
      if (e->reference && FMlinkRelation(e->reference->link, link)) markEntry(e);
  });
}

void FMsumRecordCancelled(TABLELINK *link) { FMsumMarkLink(link); }

void FMsumRecordDeleted(TABLELINK *link, const void *image) {
  if (!link) return;
  entriesOn(link, [&](SUMMARYENTRY *e) {
    SUMAGGREGATE *a = e->aggregate;
    VALUEREC gone;
    Rs2InitValue(&gone);
    bool done = image && a && a->field && !(e->flags & SUMF_OPERAND) && !(e->flags & SUMF_DIRTY) &&
                valueIn(link, image, a->field, &gone) && FMaggRemove(a, &gone);
    Rs2FreeValue(&gone);
    if (done)
      repaintUsers(e);
    else
      markEntry(e);
  });
  // The details of the deleted record go with it.
  eachLink(treeOf(link), [&](TABLELINK *l) {
    for (SUMMARYENTRY *e = l->summaries; e; e = e->next)
      if (e->reference && FMlinkRelation(e->reference->link, link)) markEntry(e);
  });
}

uint16_t FMsumGetValue(const FIELDREF *r, uint32_t, VALUEREC *out) {
  if (!out) return FMERR_NOTHING;
  Rs2InitValue(out);
  SUMMARYENTRY *e = r ? r->summary : nullptr;
  uint16_t result = 0;
  // The previous value belongs to where the link stands: after a move it is taken again.
  if (e && e->aggregate && e->aggregate->op == SUMOP_PREVIOUS && e->reference &&
      e->aggregate->anchorRec != FMsumAnchorOf(e->reference->link))
    e->flags |= SUMF_DIRTY;
  if (e && (e->flags & SUMF_DIRTY) && e->reference && e->reference->link)
    result = FMsumRescan(home(e->reference->link));
  if (!e || !e->aggregate) {
    out->type = r ? static_cast<uint8_t>(Rs2ValueTypeOfField(r->valueType, 0)) : uint8_t{RS2VT_NONE};
    out->flags = RS2VF_BLANK;
    return result;
  }
  FMaggRead(e->aggregate, out);
  return result;
}

uint16_t FMsumFieldType(const FIELDREF *r) {
  if (!r || r->kind != FR_FIELD || !r->link) return 0;
  uint8_t op = r->summaryOp & SUMOP_MASK;
  if (op < SUMOP_SUM || op > SUMOP_PREVIOUS) return 0;
  if (op == SUMOP_MIN || op == SUMOP_MAX || op >= SUMOP_FIRST) return FMFIELDTYPE(r->link, r->field);
  return FT_FLOAT;
}

uint16_t FMsumFieldLength(const FIELDREF *r) {
  if (!FMsumFieldType(r)) return 255;
  uint8_t op = r->summaryOp & SUMOP_MASK;
  if (op == SUMOP_MIN || op == SUMOP_MAX || op >= SUMOP_FIRST) return FMFIELDLENGTH(r->link, r->field);
  return 8;
}

void FMsumUsersChanged(SUMMARYENTRY *e) {
  for (uint16_t i = 0; e && i < e->userCount; ++i) {
    FORMOBJ *u = e->users[i];
    if (Rs2IsLiveObject(u) && FFisField(u) && FFfield(u)->binding.kind == FR_FORMULA)
      u->head.objFlags |= OF_CALCSTALE;
  }
}

uint32_t FMsumEntryCount(TABLELINK *link) {
  uint32_t n = 0;
  for (SUMMARYENTRY *e = link ? link->summaries : nullptr; e; e = e->next) ++n;
  return n;
}

} // extern "C"

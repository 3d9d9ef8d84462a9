// Where an object sits among the record regions and the chain of a
// Record: the nearest Record and record container of an object, the member
// of a chain that shows a row, the counterpart of an object in another
// row, the member that shows the link's current record, the last member
// that shows a record, and how the chain grows when a container makes a
// copy. None of the finders changes anything; each answers null for a
// null object.
//
// A chain is walked from its head through the next-copy pointers, at most
// as many steps as a row number can count (a broken chain that loops ends
// there instead of running for ever).
#include "fmrecord.h"

#include "record_internal.h"
#include "tablelink.h"

namespace {

using namespace frregions;

constexpr int kMaxMembers = 0x7FFF;

bool isRegion(const RS2OBJECT *o) {
  return o->cls && (o->cls->id == CID_TABLEFRAME || o->cls->id == CID_MULTIRECORD);
}

// The member of the chain with the row, or null.
FORMRECORD *memberWithRow(FORMRECORD *head, int16_t row) {
  int n = 0;
  for (FORMRECORD *m = head; m && n < kMaxMembers; m = m->nextCopy, ++n)
    if (m->row == row) return m;
  return nullptr;
}

FORMRECORD *lastMember(FORMRECORD *head) {
  int n = 0;
  FORMRECORD *m = head;
  while (m && m->nextCopy && n++ < kMaxMembers) m = m->nextCopy;
  return m;
}

} // namespace

namespace frregions {

TABLELINK *linkTop(TABLELINK *link) {
  while (link && link->master && (link->linkFlags & TL_ONETOONE)) link = link->master;
  return link;
}

// The window layer erases every invalidated area before it paints: erase
// and no erase differ only in what the caller expects.
void repaint(void *o, bool erase) {
  if (o) Rs2InvalidateObject(o, erase ? 1 : 0, 0);
}

} // namespace frregions

extern "C" {

FORMOBJ *FRfindRecord(FORMOBJ *object) {
  for (RS2OBJECT *o = object ? object->head.container : nullptr; o && !(o->objFlags & OF_DOCUMENT);
       o = o->container)
    if (o->cls && o->cls->id == CID_RECORD) return FMobj(o);
  return nullptr;
}

FMAPI uint16_t FRHASRECORDCONTAINER(FORMOBJ *object) { return FRfindRecord(object) ? 1 : 0; }

FORMOBJ *FRfindRecordContainer(FORMOBJ *object) {
  for (RS2OBJECT *o = object ? object->head.container : nullptr; o && !(o->objFlags & OF_DOCUMENT);
       o = o->container)
    if (isRegion(o)) return FMobj(o);
  return nullptr;
}

FORMOBJ *FRcopyWithRow(FORMOBJ *record, int16_t row) {
  if (!FRisRecord(record)) return nullptr;
  return FMobj(memberWithRow(headOf(FRrecord(record)), row));
}

FORMOBJ *FRobjectInRow(FORMOBJ *object, int16_t row) {
  FORMOBJ *rec = FRisRecord(object) ? object : FRfindRecord(object);
  if (!rec) return nullptr;
  FORMRECORD *head = headOf(FRrecord(rec));
  FORMRECORD *member = memberWithRow(head, row);
  if (!member) member = row < 0 ? head : lastMember(head);
  if (object == rec) return FMobj(member);
  return FMobj(FOcorrespondingObject(rec, member, object));
}

FORMOBJ *FRrecordOfCurrentRow(FORMOBJ *record) {
  if (!FRisRecord(record)) return nullptr;
  FORMRECORD *r = FRrecord(record);
  FORMRECORD *head = headOf(r);
  if (inDesign(docOf(r))) return FMobj(head);
  TABLELINK *l = r->link;
  if (!l) return nullptr;
  if (r->row == l->currentRow) return record;
  if (l->state & RS_BOF) return FMobj(head);
  return FMobj(memberWithRow(head, l->currentRow));
}

FORMOBJ *FRactiveRecordCopy(FORMOBJ *record) {
  if (FORMOBJ *c = FRrecordOfCurrentRow(record)) return c;
  if (!FRisRecord(record)) return nullptr;
  FORMRECORD *r = FRrecord(record);
  return isCopy(r) ? FMobj(headOf(r)) : record;
}

FORMOBJ *FRcurrentCopyOfLink(TABLELINK *link) {
  TABLELINK *top = linkTop(link);
  auto *region = top ? static_cast<RS2OBJECT *>(top->boundRegion) : nullptr;
  if (!region || !isRegion(region)) return nullptr;
  for (RS2OBJECT *c = region->firstChild; c; c = c->next)
    if (c->cls && c->cls->id == CID_RECORD && !isCopy(FRrecord(c)))
      return FMobj(memberWithRow(headOf(FRrecord(c)), top->regionRow));
  return nullptr;
}

FORMOBJ *FRlastFilledCopy(FORMOBJ *record) {
  if (!FRisRecord(record)) return nullptr;
  FORMRECORD *r = FRrecord(record);
  FORMRECORD *last = r;
  int n = 0;
  for (FORMRECORD *m = r->nextCopy; m && n < kMaxMembers; m = m->nextCopy, ++n) {
    if (showsNoRecord(m) || !FRrowReachable(m->link, m->row, 0)) break;
    last = m;
  }
  return FMobj(last);
}

int FRcopiesIdle(FORMOBJ *record) {
  if (!FRisRecord(record)) return 1;
  int n = 0;
  for (FORMRECORD *m = FRrecord(record)->nextCopy; m && n < kMaxMembers; m = m->nextCopy, ++n)
    if (Rs2IsObjectBusy(m) || (m->obj.head.stateFlags & SF_HASFOCUS)) return 0;
  return 1;
}

uint32_t FRbindingLevel(FORMOBJ *record) {
  return FRisRecord(record) && isCopy(FRrecord(record)) ? FR_LEVEL_COPY : FR_LEVEL_MASTER;
}

FORMOBJ *FRrecordOrigin(FORMOBJ *record) {
  if (!FRisRecord(record)) return record;
  FORMRECORD *r = FRrecord(record);
  return isCopy(r) ? FMobj(headOf(r)) : record;
}

void FRappendCopy(FORMOBJ *master, FORMOBJ *copy, int16_t row) {
  if (!FRisRecord(master) || !FRisRecord(copy) || master == copy) return;
  FORMRECORD *head = headOf(FRrecord(master));
  FORMRECORD *c = FRrecord(copy);
  c->recFlags |= RECF_COPY;
  c->chainHead = head;
  c->nextCopy = nullptr;
  lastMember(head)->nextCopy = c;
  FRsetRowNumber(copy, row);
  if (c->link && row >= 0) c->link->rowCount = uint16_t(row + 1);
}

} // extern "C"

void FRinstallSlots() {
  OBJCLASS &c = RecordClass;
  FRinstallClassSlots(c);
  FRinstallPropertySlots(c);
  FRinstallNotifySlots(c);
  FRinstallDrawSlots(c);
}

// Table links and the objects that show them: a link cloned into a
// document's data model for an object (a record copy of a repeating region
// that needs a link of its own, or the document), and the container-chain
// tests the region and focus code asks: whether an object lies inside a
// container (through the record copies of a region), and whether an object
// lies inside the Record it is bound to.
//
// The clone is shallow (LM_SHARED, with its one-to-one and one-to-many
// details): it shares the source's buffers and is dropped with the other
// shared links before the document's tables are closed. Its owner word is
// the object's identifier: for a record copy the row it shows (its place
// among the record copies of its container, the first showing row 0), for
// the document -1 (every row). The document is told with a packet of type
// NP_LINKADDED whose object is the object and whose answer is the clone.
//
// Results: 0, FMERR_NOMEM when the clone could not be made, FMERR_NOTHING
// for a null object or link or an object of no document.
#include "tablelink.h"

#include "fmclasses.h"
#include "fmobject.h"
#include "fmservices.h"

namespace {

bool isDocument(const void *o) { return Rs2Head(o)->objFlags & OF_DOCUMENT; }

// A record copy: a Record made by its region for one row, working for the
// region's master Record (its owner).
bool isRecordCopy(const void *o) {
  return FOisKind(o, CID_RECORD) && (Rs2Head(o)->stateFlags & SF_RECORDCOPY) &&
         FMobj(const_cast<void *>(o))->ownerObj;
}

// The row a record copy shows: its place among the record copies of its
// container, from 0.
uint16_t copyRow(const void *copy) {
  const RS2OBJECT *c = Rs2Head(copy)->container;
  uint16_t row = 0;
  for (const RS2OBJECT *o = c ? c->firstChild : nullptr; o && o != Rs2Head(copy); o = o->next)
    if (isRecordCopy(o)) ++row;
  return row;
}

} // namespace

extern "C" {

uint16_t FMobjectIdentifier(void *object) {
  if (!object || isDocument(object) || !isRecordCopy(object)) return TL_ANYOWNER;
  return copyRow(object);
}

uint16_t FMcloneLinkIntoModel(void *object, TABLELINK *link) {
  if (!object || !link) return FMERR_NOTHING;
  FORMMGR *document =
      isDocument(object) ? FMdoc(object) : reinterpret_cast<FORMMGR *>(Rs2Head(object)->document);
  if (!document) return FMERR_NOTHING;
  TABLELINK *clone = CLONETABLELINK(link, nullptr, CL_DETAILS);
  if (!clone) return FMERR_NOMEM;
  clone->owner = FMobjectIdentifier(object);
  link->owner = 0;
  if (link->master)
    FMADDTABLELINK(clone, link->master, link->linkFlags & (TL_ONETOONE | TL_ONETOMANY));
  else if (document->dataModel)
    FMADDTABLELINK(clone, document->dataModel, 0);
  else
    document->dataModel = clone;
  FMappendToLinkArray(document, clone);
  NOTIFYPACKET p{};
  p.type = NP_LINKADDED;
  p.object = object;
  p.answer = clone;
  FOnotify(document, &p);
  return 0;
}

int FMisObjectInside(void *object, void *container, uint16_t *viaRecord) {
  if (viaRecord) *viaRecord = 0;
  if (!object || !container) return 0;
  for (RS2OBJECT *o = Rs2Head(object)->container; o;) {
    if (o == Rs2Head(container)) return 1;
    if (isRecordCopy(o)) {
      // A record copy stands for its region's master Record: the chain goes
      // on from there.
      o = &FMobj(o)->ownerObj->head;
      if (viaRecord) *viaRecord = 1;
      continue;
    }
    if (o->objFlags & OF_DOCUMENT) break;
    o = o->container;
  }
  return 0;
}

int FMisWithinBoundRecord(void *object) {
  if (!object || isDocument(object)) return 0;
  FORMOBJ *record = FMobj(object)->recordObj;
  uint16_t via = 0;
  return record && FMisObjectInside(object, record, &via);
}

} // extern "C"

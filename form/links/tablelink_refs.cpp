// The data references of a document's objects: which (link, field) pairs
// the objects show, asked with a visit (notification 10) that every bound
// object answers by putting its link and field number into the packet and
// calling the packet's callback with itself. The used-field maps of the
// links are built from them (with the fields that have a stored filter),
// and so are the used-field blocks and the clipboard's choice of links.
//
// A reference to a link outside the model being asked about, or to field
// 0 (special fields), is handed on as given; callers decide.
#include "datamodel.h"

#include "fmobject.h"
#include "fmservices.h"

namespace {

// The packet of a visit with the caller's callback behind it: objects
// hand the same packet back, so the callback finds its context.
struct RefVisit {
  NOTIFYPACKET packet;
  FMDATAREFPROC proc;
  void *data;
};

uint32_t visited(void *object, NOTIFYPACKET *p) {
  auto *v = reinterpret_cast<RefVisit *>(p);
  if (v->proc) v->proc(v->data, object, static_cast<TABLELINK *>(p->answer), p->valueWord);
  p->answer = nullptr;
  p->valueWord = 0;
  return 0;
}

RefVisit newVisit(FMDATAREFPROC proc, void *data) {
  RefVisit v{};
  v.packet.type = NP_VISIT;
  v.packet.visit = visited;
  v.proc = proc;
  v.data = data;
  return v;
}

void markUsed(TABLELINK *l, uint16_t field) {
  if (l && l->usedMap && field >= 1 && field <= l->props.fieldCount) l->usedMap[field - 1] = 1;
}

int markFilterField(void *link, uint16_t, uint16_t field, const char *) {
  markUsed(static_cast<TABLELINK *>(link), field);
  return 0;
}

void markFilters(TABLELINK *l) {
  for (; l && !(l->mode & LM_SHARED); l = l->next) {
    FMenumStoredFilters(l, markFilterField, l);
    markFilters(l->oneToOne);
    markFilters(l->oneToMany);
  }
}

} // namespace

extern "C" {

void FMcollectDataRefs(FORMMGR *document, FMDATAREFPROC proc, void *data) {
  if (!document || !proc) return;
  RefVisit v = newVisit(proc, data);
  FMNOTIFY(document, &v.packet);
}

void FMcollectObjectRefs(void *const *objects, uint16_t count, FMDATAREFPROC proc, void *data) {
  if (!objects || !proc) return;
  for (uint16_t i = 0; i < count; ++i) {
    RefVisit v = newVisit(proc, data);
    FOnotify(objects[i], &v.packet);
  }
}

void FMmarkUsedFields(FORMMGR *document) {
  if (!document) return;
  TABLELINK *root = document->dataModel;
  FMcollectDataRefs(
      document,
      [](void *r, void *, TABLELINK *link, uint16_t field) {
        if (FMisLinkInTree(static_cast<TABLELINK *>(r), link)) markUsed(link, field);
      },
      root);
  markFilters(root);
}

} // extern "C"

// The data context of an object: where a binding of the object would
// belong. The container that answers the context request (NP_CONTEXT,
// routed up the container chain to the first Record, Field or other
// object that claims it; the document for an object at the top level),
// the link of that container lifted to the top of its virtual tuple, the
// container's answer word (BC_*), the object's own answer to the binding
// request (NP_NEXTBOUND) and two flags: the container's link lies outside
// the given data-model root or is missing (FMDC_FOREIGN), a Record of a
// document in design mode nested where its nesting check refuses it
// (FMDC_NESTEDRECORD). The binding checks of fields hand the context to
// the field's FO_canBind.
//
// The container's link is resolved against the given root (a link no
// longer in the model is found again by its moniker or table name); the
// document's own data model is not touched. Nothing is changed in the
// objects asked. No errors: a missing container, link or document leaves
// the context's fields at null and 0 with the flags that say so.
#include "fmrefresh.h"

#include "fmobject.h"

namespace {

bool isDocument(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

// The link leads back to root: it is root or lies below it.
bool leadsBack(TABLELINK *l, TABLELINK *root) { return l && root && (l == root || FMlinkRelation(l, root)); }

} // namespace

extern "C" {

void *FMobjectDataContext(TABLELINK *root, void *object, FMDATACONTEXT *out) {
  if (!out) return object;
  *out = FMDATACONTEXT{};
  if (!object) return nullptr;
  RS2OBJECT *container = Rs2Head(object)->container;
  if (!container || isDocument(container)) {
    out->container = container ? container : static_cast<void *>(FOdocumentOf(object));
    out->link = root;
    out->kind = static_cast<uint16_t>(BC_TOPLEVEL | (root ? 0u : uint32_t(BC_NOLINK)));
  } else {
    TABLELINK *link = nullptr;
    void *who = nullptr;
    uint32_t kind = FOaskContext(container, &link, &who);
    out->container = who;
    out->kind = static_cast<uint16_t>(kind);
    if (link) link = FOlinkTop(FMresolveObjectLink(root, link));
    out->link = link;
    if (!link || (!(kind & BC_TOPLEVEL) && !leadsBack(link, root))) out->flags |= FMDC_FOREIGN;
  }
  NOTIFYPACKET p{};
  p.type = NP_NEXTBOUND;
  out->answer = static_cast<uint16_t>(FOnotify(object, &p));
  void *answered = p.object ? p.object : object;
  FORMMGR *d = FOdocumentOf(answered);
  if (FOisKind(answered, CID_RECORD) && d && (d->docFlags & DF_DESIGNMODE) &&
      FOcheckRecordNesting(answered) == 2)
    out->flags |= FMDC_NESTEDRECORD;
  return answered;
}

} // extern "C"

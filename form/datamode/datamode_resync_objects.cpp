// Finding the link an object shows and related small services: the link
// of an object (FMGETOBJECTTABLE: a document answers its data-model root,
// any other object its notify slot's answer, else its container's), the
// flag of an object bound to a record outside its own container chain
// (FOBSETLINK2CURRENT), and doubling the "&" of a text shown in a menu.
#include "fmrefresh.h"

#include "fmclasses.h"
#include "fmobject.h"
#include "fmservices.h"
#include "formfield.h"

#include <cstring>

namespace {

bool isDocument(const void *o) { return o && (Rs2Head(o)->objFlags & OF_DOCUMENT); }

} // namespace

FMAPI TABLELINK *FMGETOBJECTTABLE(void *object) {
  for (RS2OBJECT *o = object ? Rs2Head(object) : nullptr; o; o = o->container) {
    if (o->objFlags & OF_DOCUMENT) return FMdoc(o)->dataModel;
    NOTIFYPACKET p{};
    p.type = NP_DATAMODEL;
    FOnotify(o, &p);
    if (p.answer) return static_cast<TABLELINK *>(p.answer);
  }
  return nullptr;
}

extern "C" {

void FOBSETLINK2CURRENT(void *object) {
  if (!object || isDocument(object)) return;
  FORMOBJ *o = FMobj(object);
  o->selFlags &= static_cast<uint16_t>(~SEL_ROWFROMLINK);
  if (o->recordObj && !FOisKind(o, CID_RECORD) && !FMisWithinBoundRecord(o)) o->selFlags |= SEL_ROWFROMLINK;
}

void FMdoubleAmpersands(char *text) {
  for (char *p = text ? std::strchr(text, '&') : nullptr; p; p = std::strchr(p + 2, '&'))
    std::memmove(p + 1, p, std::strlen(p) + 1);
}

} // extern "C"

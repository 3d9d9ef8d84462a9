// The virtual-tuple notice: after a virtual tuple moved (a link and its
// one-to-one details, which share one position), the record objects that
// show it and the tuples below it hear of it (action ACT_NOTE_MOVED,
// through the record notice of the data mode), or, where a bound record
// region asks for it (RGF_REREADONMOVE), their link is re-read.
//
// The walk starts at the top T of the moved link's tuple and visits T's
// subtree: every link that tops a tuple of its own (T, and each one-to-many
// detail below it) and is not already being told (TL3_VTNOTICE) is told,
// the first with the caller's target, the others with none (their record
// notice finds the region that shows them). A link that is re-read is not
// walked into (the re-read brings its details along). Each told link gets
// TL2_VTNOTICE, which the data mode reads when it enters. The first
// nonzero result of a notice ends the walk and is the result.
#include "fmrecord.h"

#include "fmactions.h"
#include "fmobject.h"
#include "fmrefresh.h"

namespace {

bool regionRereads(const TABLELINK *l) {
  auto *region = static_cast<const FORMOBJ *>(l->boundRegion);
  return region && (region->head.objFlags & RGF_REREADONMOVE);
}

uint16_t notifyTree(void *target, TABLELINK *l, TABLELINK *top);

uint16_t notifyList(TABLELINK *l, TABLELINK *top) {
  for (; l; l = l->next)
    if (uint16_t r = notifyTree(nullptr, l, top)) return r;
  return 0;
}

uint16_t notifyTree(void *target, TABLELINK *l, TABLELINK *top) {
  bool topOfTuple = !(l->linkFlags & TL_ONETOONE);
  if (topOfTuple && !(l->flags3 & TL3_VTNOTICE) && (l == top || FMlinkRelation(l, top))) {
    if (l != top && regionRereads(l)) {
      FDMrereadLink(l->document, l, 1, 0, 0);
      return 0;
    }
    l->flags3 |= TL3_VTNOTICE;
    uint16_t r = FMrecordNotice(target, l, ACT_NOTE_MOVED);
    l->flags2 |= TL2_VTNOTICE;
    l->flags3 &= static_cast<uint16_t>(~TL3_VTNOTICE);
    if (r) return r;
  }
  if (uint16_t r = notifyList(l->oneToOne, top)) return r;
  return notifyList(l->oneToMany, top);
}

} // namespace

extern "C" uint16_t FMnotifyVtupleMoved(void *target, TABLELINK *link) {
  TABLELINK *top = FOlinkTop(link);
  return top ? notifyTree(target, top, top) : 0;
}

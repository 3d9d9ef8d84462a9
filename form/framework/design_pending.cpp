// Placeholders of the selection services that the design operations
// (pages, groups, the clipboard) call and the selection code of the design
// mode defines. Each is a weak definition that already behaves as those
// callers need; the selection code's strong definition replaces it.
#include "fmdesignops.h"

#include "fmservices.h"

#define FM_PENDING extern "C" __attribute__((weak, visibility("default")))

FM_PENDING void FOBSELECTALL(void *object, uint16_t mode, uint16_t toggle) {
  if (!object) return;
  FORMMGR *d = FOdocumentOf(object);
  bool ownDc = d && !d->dc;
  if (ownDc) FMGETDC(d);
  struct Ctx {
    void *root;
    uint16_t mode, toggle;
  } ctx{object, mode, toggle};
  Rs2WalkTree(
      object, 0,
      [](void *o, void *p) -> int {
        auto *c = static_cast<Ctx *>(p);
        if ((Rs2Head(o)->objFlags & OF_DOCUMENT) || !FOisFormObj(o)) return 0;
        FORMOBJ *x = FMobj(o);
        if (!(x->selFlags & SEL_SELECTED)) return 0;
        uint16_t m = c->mode;
        if (c->toggle && ((x->selFlags & SEL_MARKED) != 0) == ((m & 2) != 0)) m ^= 2;
        if (auto s = Rs2Slot<FO_SELECT>(Rs2Head(o)->cls, FO_select)) s(o, m);
        return 0;
      },
      &ctx);
  if (ownDc) FMRELEASEDC(d);
}

// Placeholders of services that the design operations (pages, groups, the
// clipboard) call and other parts define: the selection walk of the design
// mode, and the data-model records of the clipboard of the table-link
// layer. Each is a weak definition that already behaves as those callers
// need (the clipboard then carries no links); the owner's strong
// definition replaces it.
#include "fmclipboard.h"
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

FM_PENDING uint16_t FMsaveClipDataModel(void *const *, uint16_t, TABLELINK *, void *stream) {
  const uint8_t none[2] = {0, 0};
  return SrvStreamWrite(static_cast<SRVSTREAM *>(stream), none, sizeof none);
}

FM_PENDING uint16_t FMloadClipDataModel(FORMMGR *, void *stream, uint16_t) {
  uint8_t count[2];
  if (uint16_t e = SrvStreamRead(static_cast<SRVSTREAM *>(stream), count, sizeof count)) return e;
  return count[0] || count[1] ? uint16_t(FMERR_READ) : uint16_t(0);
}

FM_PENDING void FMmergeClipUsedFields(FORMMGR *, TABLELINK *) {}

// The PageBreak object's report output (class id 26): laid out into a page
// it fills all the height left there, so that whatever follows it in its
// band begins the next page. Its output copy is a plain marker across the
// page, as wide as the page's printable width; a page break draws itself
// only in a design document.
#include "fmreport.h"

#include "cvwform.h"
#include "fmplace.h"

#include <rs2.h>
#include <srv.h>
#include <algorithm>

namespace {

// The printable width of the report's page (its right margin's position):
// a copy that wide reaches across the page and never widens its band's
// copy past the page (no clipping warning for a marker).
int32_t printableWidth(void *self, void *container) {
  FORMMGR *d = FOdocumentOf(self);
  return d && d->marginR > 0 ? d->marginR : Rs2Head(container)->width;
}

uint16_t PageBreak_instantiate(void *self, FOLAYOUTENTRY *, int32_t available, int32_t x, int32_t y,
                               void *page, void **copy, FOLAYOUTENTRY **next) {
  if (copy) *copy = nullptr;
  if (next) *next = nullptr;
  if (uint16_t r = CAN_INSTANTIATE(self, page, available)) return r;
  auto clone = Rs2Slot<RS2_CLONE>(Rs2Head(self)->cls, FO_clone);
  void *C = clone ? clone(self, 1, page) : nullptr;
  if (!C) return SRVERR_NOMEM;
  static_cast<FORMOBJ *>(self)->cloneLink = nullptr;
  RS2OBJECT *c = Rs2Head(C);
  c->left = 0, c->top = y;
  c->width = std::max<int32_t>(printableWidth(self, page) - x - 1, 0);
  c->height = available;
  c->extentW = c->width, c->extentH = c->height;
  if (Rs2InsertChild(page, C, nullptr)) {
    Rs2DestroyObject(C);
    return SRVERR_NOMEM;
  }
  if (copy) *copy = C;
  return 0;
}

struct Install {
  Install() { PageBreakClass.slots[FO_instantiate] = reinterpret_cast<RS2PROC>(PageBreak_instantiate); }
} g_install;

} // namespace

// The least of the record-region services that the default layout needs
// until the region classes run themselves: the instance records of Record
// and Multirecord (fmregion.h) and a Multirecord's master Record. The
// TableFrame binds itself (tableframe_bind.cpp).
//
// Errors: MRlayoutCopies answers 0x8101 when the master Record cannot be
// made.
#include "fflabel.h"
#include "layout_util.h"
#include "fmdesignsvc.h"
#include "fmlayout.h"
#include "fmneighbours.h"
#include "fmregion.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"
#include "fmtableframe.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace layoututil;

void setRect(void *o, int32_t left, int32_t top, int32_t width, int32_t height) {
  RS2RECT r{left, top, left + std::max(width, 0), top + std::max(height, 0)};
  Rs2SetObjectRect(o, &r);
}

FORMRECORD *newRecord(FORMMGR *d, TABLELINK *link) {
  auto *r = static_cast<FORMRECORD *>(FMCREATEOBJECTOFCLASS(d, &RecordClass));
  if (!r) return nullptr;
  r->fill = FM_TRANSPARENT;
  r->frame = FRAMEVALUE{FS_NONE, 0, 0};
  r->link = link;
  r->chainHead = r;
  return r;
}

} // namespace

// The region classes keep their records from the start.
namespace {
struct RegionSizes {
  RegionSizes() {
    RecordClass.instanceSize = std::max<uint32_t>(RecordClass.instanceSize, sizeof(FORMRECORD));
    MultirecordClass.instanceSize =
        std::max<uint32_t>(MultirecordClass.instanceSize, sizeof(FORMMULTIRECORD));
  }
} g_regionSizes;
} // namespace

FMAPI uint16_t MRlayoutCopies(FORMOBJ *multirecord, uint16_t) {
  FORMMULTIRECORD *m = MRregion(multirecord);
  if (m->master && Rs2IsLiveObject(m->master)) return 0;
  FORMMGR *d = FOdocumentOf(multirecord);
  FORMRECORD *r = newRecord(d, nullptr);
  if (!r) return FMERR_NOMEM;
  uint16_t across = std::max<uint16_t>(m->across, 1), down = std::max<uint16_t>(m->down, 1);
  int32_t w = (m->obj.head.width - m->gapX * (across + 1)) / across;
  int32_t h = (m->obj.head.height - m->gapY * (down + 1)) / down;
  setRect(r, m->gapX, m->gapY, w, h);
  insertInto(multirecord, r);
  m->master = r;
  return 0;
}

// The least of the record-region services that the default layout needs
// until the region classes draw and run themselves: the instance records
// of Record, Multirecord and TableFrame (fmregion.h), a Multirecord's
// master Record, binding a TableFrame to a table (its Header with one
// heading per field and its Record with one Field per column), finding
// the region around an object and naming a region after its table.
//
// A Record answers the data-binding walks of the framework through
// FormObj's slots; its link, row and chain are kept here. A TableFrame's
// content extent width is the width its columns need.
//
// Errors: MRlayoutCopies answers 0x8101 when the master Record cannot be
// made; TFbindTable leaves the frame without Record when it runs out of
// memory (the caller then removes the frame).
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

enum : int32_t {
  kColumnPad = 60, // twips around a column's text
  kHeaderPad = 45, // twips above and below a heading
};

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

// One column: a plain Field bound to the reference in the row and its
// heading (a label text) in the header, both as wide as the value needs.
int32_t addColumn(FORMMGR *d, FORMRECORD *row, FORMOBJ *header, const FIELDREF &ref, int32_t x,
                  int32_t rowHeight, int32_t headHeight) {
  auto *f = static_cast<FORMFIELD *>(FMCREATEOBJECTOFCLASS(d, &FieldClass));
  if (!f) return -1;
  int32_t size[2];
  FMfieldDisplayWidth(size, d, f->font.id, 0, &ref);
  const char *picture = f->binding.picture;
  f->binding = ref;
  f->binding.picture = picture;
  f->displayType = FDT_PLAIN;
  f->obj.foFlags &= ~FOF_FITCONTENTS;
  char name[256] = "";
  FMfieldRefDisplayName(&ref, name, sizeof name, FFL_NAME_FIELD);
  int32_t cell = FFlabelCharWidth(f);
  int32_t width = std::max<int32_t>(size[0], int32_t(std::strlen(name) + 2) * cell) + kColumnPad;
  setRect(f, x, 0, width, rowHeight);
  insertInto(row, f);
  FFnameFromBinding(&f->obj);
  OBJCLASS *text = Rs2ClassById(CID_TEXT);
  if (void *heading = text ? FMCREATEOBJECTOFCLASS(d, text) : nullptr) {
    FFsetLabelText(heading, name);
    setRect(heading, x + kColumnPad / 2, kHeaderPad, width - kColumnPad, headHeight);
    Rs2Head(heading)->owner = header;
    insertInto(header, heading);
  }
  return width;
}

} // namespace

// The region classes keep their records from the start.
namespace {
struct RegionSizes {
  RegionSizes() {
    RecordClass.instanceSize = std::max<uint32_t>(RecordClass.instanceSize, sizeof(FORMRECORD));
    MultirecordClass.instanceSize =
        std::max<uint32_t>(MultirecordClass.instanceSize, sizeof(FORMMULTIRECORD));
    TableFrameClass.instanceSize = std::max<uint32_t>(TableFrameClass.instanceSize, sizeof(FORMTABLE));
  }
} g_regionSizes;
} // namespace

FMAPI void TFsetTableNameProp(void *region, TABLELINK *link) {
  if (!link || !region) return;
  char name[256] = "";
  FMlinkDisplayName(link, name, sizeof name, FR_NAME_TABLE);
  Rs2SetObjectName(region, name);
}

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

FMAPI uint16_t TFbindTable(FORMOBJ *tableFrame, TABLELINK *link, const VTFIELD *fields, uint16_t) {
  FORMTABLE *t = TFtable(tableFrame);
  FORMMGR *d = FOdocumentOf(tableFrame);
  if (!fields || !fields->count || t->record) return 0;
  auto *header = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(d, &HeaderClass));
  FORMRECORD *row = newRecord(d, link);
  if (!header || !row) {
    Rs2DestroyObject(header);
    Rs2DestroyObject(row);
    return FMERR_NOMEM;
  }
  row->recFlags |= RECF_INTABLE;
  int32_t headHeight = FFlabelLineHeight(tableFrame);
  int32_t rowHeight = headHeight + kColumnPad;
  int32_t x = 0;
  for (uint16_t i = 0; i < fields->count; ++i) {
    if (!fields->refs[i].field && fields->refs[i].kind == FR_FIELD) continue;
    int32_t w = addColumn(d, row, header, fields->refs[i], x, rowHeight, headHeight);
    if (w < 0) break;
    x += w;
  }
  int32_t headerHeight = headHeight + 2 * kHeaderPad;
  setRect(header, 0, 0, x, headerHeight);
  setRect(row, 0, headerHeight, x, rowHeight);
  insertInto(tableFrame, header);
  insertInto(tableFrame, row);
  t->header = header;
  t->record = row;
  tableFrame->head.extentW = x;
  return 0;
}

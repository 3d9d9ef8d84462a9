// Detail regions of the default layout: with DL_DETAILS each one-to-many
// detail of a link becomes a region of its own, a table frame (one column
// per field) or a multi-record region (a Multirecord repeating a master
// Record that is filled by the same layout steps). Regions go side by side
// while at least half the usable width less an inch is left to the right
// of the last one, else below it (always below with DL_COLUMNS). Multi-
// record regions are fitted to their record's content and may get more
// record copies across and down; table frames show 2 to 5 rows (2 to 10
// for the last detail). The flat layout (DL_FLATDETAILS) puts every detail
// of the tree directly into the container.
//
// A record height of 0 never divides: such a frame shows the fewest rows.
// Too little height for the details in a container that can neither page
// nor grow is reported (FMERR_NODETAILROOM, string 1017 with the master's table name)
// and the remaining details are left out.
//
// Errors: 0x8101 when a region cannot be made (posted with severity 1).
#include "fmlayout.h"
#include "layout_util.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmregion.h"
#include "fmservices.h"
#include "tablelink.h"
#include "fmtableframe.h"

#include <srv.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

using namespace layoututil;

enum : uint16_t { kShown = 1 }; // severity 1: the user sees what was left out
enum : int32_t { kInch = 1440 };

void setChildRect(void *child, const RS2RECT &r) {
  RS2OBJECT *p = Rs2Head(child)->container;
  if (auto set = p ? slotOf<RS2_SETCHILDRECT>(p, FO_setChildRect) : nullptr)
    set(p, child, &r);
  else
    Rs2SetObjectRect(child, &r);
}

bool isDetailOf(TABLELINK *link, TABLELINK *master, uint16_t options) {
  if (!link) return false;
  if (!(options & DL_FLATDETAILS))
    return (link->linkFlags & TL_ONETOMANY) && FOlinkTop(link->master) == master;
  uint16_t rel = FMlinkRelation(link, master);
  return rel == 2 || (rel == 1 && !(options & DL_SINGLE));
}

// ---- a detail already shown ------------------------------------------------------------------

bool sameTable(TABLELINK *a, TABLELINK *b) {
  return a && b && a->tableName && b->tableName && strcasecmp(a->tableName, b->tableName) == 0;
}

// A Record in the subtree (the container itself included) whose link's
// virtual-tuple top has the table name of the detail being laid out. (The
// master's name would find the master's own record and leave every
// detail out of it.)
bool recordShows(RS2OBJECT *o, TABLELINK *detail) {
  if (isKind(o, CID_RECORD) && sameTable(FOlinkTop(FRrecord(o)->link), detail)) return true;
  for (RS2OBJECT *c = o->firstChild; c; c = c->next)
    if (recordShows(c, detail)) return true;
  return false;
}

bool detailPresent(FORMOBJ *container, TABLELINK *detail) { return recordShows(&container->head, detail); }

// ---- the walk of one call ----------------------------------------------------------------------

struct Walk {
  FORMMGR *d;
  FORMOBJ **container;
  RS2POINT *origin, gap;
  uint16_t options;
  RS2RECT area;
  int32_t availW = 0, availH = 0, rowY = 0, n = 0;
};

void startArea(Walk &w, int32_t details) {
  FMlayoutArea(*w.container, &w.area);
  w.availW = w.area.right - w.origin->x - 1;
  w.availH = w.area.bottom - w.origin->y - 1;
  if (details > 0 && !pageLike(*w.container)) {
    if (!(w.options & DL_MASTERFIRST)) w.availH /= 2;
    w.availH /= details;
  }
}

void postNoRoom(Walk &w, TABLELINK *master) {
  char table[256] = "", fmt[256] = "", text[520];
  FMlinkDisplayName(master, table, sizeof table, FR_NAME_TABLE);
  if (FMloadString(DL_STR_NODETAILROOM, fmt, sizeof fmt - 1) <= 0) std::strcpy(fmt, "%s");
  std::snprintf(text, sizeof text, fmt, table);
  SrvErrorPostText(w.d->sessionRecord, FMERR_NODETAILROOM, kShown, text);
  w.d->dataModeFlags |= DMF_ERRORPOSTED;
}

// Room for the next region: a new page, a taller band, or the end (false,
// *e set when no page can be made).
bool room(Walk &w, TABLELINK *master, uint16_t *e) {
  FORMOBJ *c = *w.container;
  if (w.area.bottom - w.origin->y < kInch && c->head.firstChild &&
      (isKind(c, CID_PAGE) || isKind(c, CID_BAND))) {
    if (isKind(c, CID_PAGE)) {
      void *page = FORMPAGEADD(w.d);
      if (!page) return !(*e = FMERR_NOMEM);
      *w.container = FMobj(page);
      FMlayoutMargins(&w.gap, *w.container, w.origin);
      startArea(w, 0);
    } else {
      RS2RECT r;
      Rs2GetObjectRect(c, &r);
      r.bottom += r.bottom - r.top;
      Rs2SetObjectRect(c, &r);
      FMlayoutArea(c, &w.area);
      w.availH = w.area.bottom - w.origin->y - 1;
    }
    return true;
  }
  if (w.origin->y >= w.area.bottom) {
    postNoRoom(w, master);
    return false;
  }
  return true;
}

bool asTable(FORMMGR *d, TABLELINK *detail, uint16_t options) {
  bool root = detail == d->dataModel;
  bool wanted = root ? (options & DL_MASTERTABLE) : (options & DL_DETAILTABLES);
  return wanted && ((options & DL_FLATDETAILS) || FMlinkDepth(detail) < 2);
}

void clipToArea(FORMOBJ *region, const RS2RECT &area) {
  RS2RECT r;
  Rs2GetObjectRect(region, &r);
  r.right = std::min(r.right, area.right);
  r.bottom = std::min(r.bottom, area.bottom);
  setChildRect(region, r);
}

uint16_t multirecordDetail(Walk &w, TABLELINK *detail, uint16_t count, VTFIELD *entries) {
  FORMOBJ *mr = FMlayoutMultirecord(*w.container, w.options, *w.origin, w.availH, w.availW, w.gap);
  if (!mr) return FMERR_NOMEM;
  FORMRECORD *record = MRregion(mr)->master;
  if (record) {
    record->link = detail;
    FMlayoutLink(detail, &record->obj, w.options, count, entries);
  }
  if (!record || !record->obj.head.firstChild) {
    Rs2DestroyObject(mr);
    return 0;
  }
  int32_t h = pageLike(*w.container) ? w.availH / (w.n + 1) : w.availH;
  FMsizeMultirecord(mr, w.options, h);
  clipToArea(mr, w.area);
  w.rowY = FMnextDetailOrigin(mr, w.origin, w.gap, &w.availW, &w.availH, w.rowY, pageLike(*w.container),
                              &w.area, w.options, w.n);
  return 0;
}

uint16_t tableDetail(Walk &w, TABLELINK *detail, VTFIELD *entry) {
  if (!entry || !entry->count) return 0;
  auto *tf = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(w.d, &TableFrameClass));
  if (!tf) return FMERR_NOMEM;
  RS2RECT r{w.origin->x, w.origin->y, w.origin->x + 100, w.origin->y + std::max(w.availH, 0)};
  Rs2SetObjectRect(tf, &r);
  insertInto(*w.container, tf);
  TFbindTable(tf, detail, entry, 1);
  FORMRECORD *row = TFtable(tf)->record;
  if (!row || !row->link) {
    Rs2DestroyObject(tf);
    return 0;
  }
  RS2RECT insets{0, 0, 0, 0};
  if (auto inner = slotOf<FO_GETINNERRECT>(tf, FO_getInnerRect)) inner(tf, &insets);
  r.right = r.left + std::max(0, std::min(tf->head.extentW - insets.left - insets.right, w.availW));
  if (w.d->objectFlags & DL_DOF_STRETCH) tf->head.layoutFlags |= DL_LAY_STRETCHW;
  int32_t rowH = row->obj.head.height;
  int32_t most = w.n > 0 ? 5 : 10;
  int32_t rows = FMtableFrameRows(rowH, most);
  r.bottom = r.top + std::min(r.bottom - r.top, rows * rowH + row->obj.head.top + DL_ROW_EXTRA);
  Rs2SetObjectRect(tf, &r);
  w.rowY = FMnextDetailOrigin(tf, w.origin, w.gap, &w.availW, &w.availH, w.rowY, pageLike(*w.container),
                              &w.area, w.options, w.n);
  if (auto *last = static_cast<FORMOBJ *>(w.d->lastPlaced)) {
    if (RS2OBJECT *first = row->obj.head.firstChild) {
      last->tabNext = FMobj(first);
      last->foFlags |= FOF_HASTABNEXT;
    }
    w.d->lastPlaced = nullptr;
  }
  return 0;
}

} // namespace

extern "C" uint16_t FMlayoutDetails(TABLELINK *master, FORMOBJ **container, RS2POINT *origin, RS2POINT gap,
                                    uint16_t options, uint16_t count, VTFIELD *entries) {
  FORMMGR *d = FOdocumentOf(*container);
  if (!d) return FMERR_NOTHING;
  Walk w{d, container, origin, gap, options, {}};
  RS2POINT start = *origin;
  w.rowY = origin->y - gap.y;
  for (uint16_t i = 0; i < count; ++i)
    if (isDetailOf(entries[i].link, master, options)) ++w.n;
  if (!w.n) return 0;
  startArea(w, w.n);
  uint16_t e = 0;
  for (uint16_t i = 0; i < count && w.n > 0; ++i) {
    if (!room(w, master, &e)) break;
    TABLELINK *detail = entries[i].link;
    if (!isDetailOf(detail, master, options)) continue;
    bool present = !(options & DL_FRESH) && detailPresent(*w.container, detail);
    --w.n;
    if (present) continue;
    e = asTable(d, detail, options) ? tableDetail(w, detail, &entries[i])
                                    : multirecordDetail(w, detail, count, entries);
    if (e) break;
  }
  if (e) {
    SrvErrorPost(d->sessionRecord, e, 1);
    return e;
  }
  *origin = RS2POINT{start.x, w.rowY + w.gap.y};
  return 0;
}

int32_t FMtableFrameRows(int32_t rowHeight, int32_t most) {
  return rowHeight > 0 ? std::clamp(DL_ROWS_SPAN / rowHeight, int32_t(2), std::max(most, int32_t(2))) : 2;
}

extern "C" FORMOBJ *FMlayoutMultirecord(FORMOBJ *container, uint16_t options, RS2POINT origin, int32_t height,
                                        int32_t width, RS2POINT gap) {
  FORMMGR *d = FOdocumentOf(container);
  auto *m = d ? static_cast<FORMMULTIREC *>(FMCREATEOBJECTOFCLASS(d, &MultirecordClass)) : nullptr;
  if (!m) return nullptr;
  m->layoutFlags |= MRL_ROWORDER;
  m->across = (options & DL_COPIESACROSS) ? 2 : 1;
  m->down = (options & DL_COPIESDOWN) ? 2 : 1;
  m->gapX = int16_t(std::clamp<int32_t>(gap.x, 0, INT16_MAX));
  m->gapY = int16_t(std::clamp<int32_t>(gap.y, 0, INT16_MAX));
  RS2RECT r{origin.x, origin.y, origin.x + std::max(width - gap.x, 0),
            origin.y + std::max(height - gap.y, 0)};
  Rs2SetObjectRect(m, &r);
  insertInto(container, m);
  if (MRlayoutCopies(&m->obj, 0)) {
    Rs2DestroyObject(m);
    return nullptr;
  }
  return &m->obj;
}

extern "C" void FMsizeMultirecord(FORMOBJ *multirecord, uint16_t options, int32_t availableHeight) {
  FORMMULTIREC *m = MRregion(multirecord);
  FORMRECORD *rec = m->master;
  if (!rec) return;
  RS2OBJECT &R = rec->obj.head;
  int32_t maxR = 0, maxB = 0;
  for (RS2OBJECT *c = R.firstChild; c; c = c->next) {
    maxR = std::max(maxR, c->left + c->width);
    maxB = std::max(maxB, c->top + c->height);
  }
  bool added = false;
  int32_t slack = R.width - maxR;
  if (slack > 0) {
    maxR += std::min(slack, int32_t(DL_SLACK_MAX));
    if (options & DL_COPIESACROSS) slack = (R.width - maxR) * 2;
    R.width = maxR;
  }
  if ((options & DL_COPIESACROSS) && maxR > 0 && slack >= maxR) {
    ++m->across;
    added = true;
    slack -= maxR;
    if (slack > 0) m->gapX = int16_t(std::min(slack / (m->across + 1), int32_t(DL_COPY_GAP_MAX)));
  }
  slack = R.height - maxB;
  if (slack > 0) {
    maxB += std::min(slack, int32_t(DL_SLACK_MAX));
    if (options & DL_COPIESDOWN) slack = availableHeight - R.top - 2 * (m->gapY + maxB);
    R.height = maxB;
  }
  if ((options & DL_COPIESDOWN) && maxB > 0 && slack >= maxB) {
    int32_t k = std::min(slack / maxB, int32_t(2));
    m->down = int16_t(m->down + k);
    added = true;
    slack -= k * maxB;
    if (slack > 0) m->gapY = int16_t(std::min(slack / (m->down + 1), int32_t(DL_COPY_GAP_MAX)));
  }
  RS2RECT r{R.left, R.top, R.left + R.width, R.top + R.height};
  setChildRect(rec, r);
  if (added) MRlayoutCopies(multirecord, 0);
  RS2OBJECT &M = multirecord->head;
  RS2RECT mr{M.left, M.top, M.left + (m->gapX + R.width) * m->across + m->gapX,
             M.top + (m->gapY + R.height) * m->down + m->gapY};
  setChildRect(multirecord, mr);
}

extern "C" int32_t FMnextDetailOrigin(FORMOBJ *region, RS2POINT *origin, RS2POINT gap, int32_t *availW,
                                      int32_t *availH, int32_t rowY, int pageLikeFlag, const RS2RECT *area,
                                      uint16_t options, int32_t n) {
  const RS2OBJECT &R = region->head;
  int32_t rightRoom = area->right - R.left - R.width - gap.x;
  if ((options & DL_COLUMNS) || rightRoom < (area->right - area->left) / 2 - kInch) {
    *origin = RS2POINT{R.left, R.top + R.height + gap.y};
    if (pageLikeFlag)
      *availH = area->bottom - origin->y - 1;
    else if (n > 0)
      *availH = (area->bottom - origin->y) / n;
    return std::max(rowY, origin->y);
  }
  *origin = RS2POINT{R.left + R.width + gap.x, R.top};
  *availW = area->right - origin->x - 1;
  return std::max(rowY, R.top + R.height);
}

extern "C" void FMlayoutFlat(TABLELINK *root, FORMOBJ *container, uint16_t options, uint16_t count,
                             VTFIELD *entries) {
  FORMMGR *d = container ? FOdocumentOf(container) : nullptr;
  if (!root || !d) return;
  d->objectFlags |= DL_DOF_LINKRUNNING;
  RS2POINT origin, gap;
  FMlayoutMargins(&gap, container, &origin);
  FMerrorFrameBegin(d);
  FORMOBJ *target = container;
  VTFIELD *entry = entryOf(root, count, entries);
  if (!(options & DL_SINGLE)) {
    FMlayoutDetails(root, &target, &origin, gap, options, count, entries);
  } else if (options & DL_MASTERFIRST) {
    uint16_t e = entry ? FMlayoutFields(entry, target, &origin, gap, options) : 0;
    target = lastPage(d, target);
    if (!e) FMlayoutDetails(root, &target, &origin, gap, options, count, entries);
  } else {
    uint16_t e = FMlayoutDetails(root, &target, &origin, gap, options, count, entries);
    if (!e && entry) FMlayoutFields(entry, lastPage(d, target), &origin, gap, options);
  }
  FMerrorFrameEnd(d);
  d->objectFlags &= ~DL_DOF_LINKRUNNING;
}

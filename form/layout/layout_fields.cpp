// Field placement of the default layout: one Field per FIELDREF of a
// table's entry, cloned from the style sheet's Field prototype, sized from
// the display width of its table field, wrapped when too wide (at most six
// lines), flowed left to right in lines or, with DL_COLUMNS, top to bottom
// in columns, optionally labeled (label plus edit region, the edit regions
// of a column aligned), a long column balanced into two, and when the
// container is full continued in a new column, on a new page (a Page) or
// in a grown container (a Band). A field never takes more than half the
// usable width of a page-like container.
//
// Each placed field joins the document's placement chain (its tab order).
// A field that fits nowhere is reported (FMERR_NOFIELDROOM, string 1018 with the
// field's name), dropped, and the layout goes on with the next field.
//
// Bounds: the column alignment collects at most DL_ALIGN_MAX fields; a
// label text is built in a fixed buffer of 256 bytes. A row height of 0
// never divides: the balance test needs a positive row height.
//
// Errors: 0x8101 when no prototype, field, edit region, label or page can
// be made (posted; the fields placed so far stay).
#include "fmlayout.h"
#include "layout_util.h"

#include "cvwform.h"
#include "fflabel.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmpages.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

using namespace layoututil;

enum : uint16_t { kCloneMode = 7, kShown = 1 }; // severity 1: the user sees what was left out
enum : int32_t { kEditMin = 100, kEditOverhang = 50 };

void *cloneOf(void *proto) {
  auto clone = slotOf<RS2_CLONE>(proto, FO_clone);
  void *copy = clone ? clone(proto, kCloneMode, nullptr) : nullptr;
  if (FOisFormObj(proto)) FMobj(proto)->cloneLink = nullptr;
  return copy;
}

void deleteObject(FORMMGR *d, void *o) {
  if (d && d->undoList)
    FMDELETETOUNDOSTACK(0, 0, o);
  else
    Rs2DestroyObject(o);
}

void *firstOfClass(void *tree, uint16_t id) {
  if (!tree) return nullptr;
  for (RS2OBJECT *c = Rs2Head(tree)->firstChild; c; c = c->next) {
    if (c->cls && c->cls->id == id) return c;
    if (void *inner = firstOfClass(c, id)) return inner;
  }
  return nullptr;
}

int32_t clipEdit(int32_t current, int32_t t) { return t <= kEditMin ? kEditMin : std::min(current, t); }

// ---- skipping fields already shown ---------------------------------------------------------

struct ShownVisit {
  NOTIFYPACKET packet; // first: the visited objects see only the packet
  FIELDREF *ref;
};

uint32_t shownCallback(void *object, NOTIFYPACKET *p) {
  auto *v = reinterpret_cast<ShownVisit *>(p);
  auto *link = static_cast<TABLELINK *>(p->answer);
  if (FFisField(object) && FFfield(object)->binding.kind == FR_FIELD && link && v->ref->link &&
      link->tableName && v->ref->link->tableName &&
      strcasecmp(link->tableName, v->ref->link->tableName) == 0 && p->valueWord == v->ref->field)
    v->ref->field = 0;
  return 0;
}

void skipIfShown(FORMOBJ *container, FIELDREF *ref) {
  ShownVisit v{};
  v.packet.type = NP_VISIT;
  v.packet.visit = shownCallback;
  v.ref = ref;
  FOnotify(container, &v.packet);
}

// ---- one field --------------------------------------------------------------------------------

// The state of one FMplaceField call.
struct Place {
  FORMMGR *d;
  FORMOBJ **container;
  RS2POINT *origin, *gap;
  int32_t *colLimit, *lineStart;
  int32_t next, remaining;
  bool columns, labeled, twoCol;
  RS2RECT area;
  FORMFIELD *f = nullptr;
  FORMOBJ *edit = nullptr;
  int32_t w = 0, h = 0;
};

void areaOf(Place &p) { FMlayoutArea(*p.container, &p.area); }

// Starts over in a new page after the current one; false when none can be made.
bool newPage(Place &p) {
  void *page = FORMPAGEADD(p.d);
  if (!page) return false;
  *p.container = FMobj(page);
  FMlayoutMargins(p.gap, *p.container, p.origin);
  areaOf(p);
  *p.colLimit = 0;
  return true;
}

// Grows a band (or another page-like container) for the fields still to come.
void growContainer(Place &p, int32_t height) {
  int32_t g = p.remaining * (height + p.gap->y);
  if (*p.colLimit) g = g / 2 + 1;
  RS2RECT r;
  Rs2GetObjectRect(*p.container, &r);
  r.bottom += std::max(g, 1);
  Rs2SetObjectRect(*p.container, &r);
  areaOf(p);
  RS2POINT o;
  FMlayoutMargins(p.gap, *p.container, &o);
  FMnextFreeOrigin(nullptr, o, *p.gap, *p.container, p.origin);
  *p.colLimit = 0;
}

// Line and column starts after a new page or a grown container.
void restart(Place &p, int32_t width, int32_t height) {
  if (p.columns) {
    p.next = p.origin->x + width + p.gap->x;
    *p.lineStart = p.origin->y;
  } else {
    p.next = p.origin->y + height + p.gap->y;
    *p.lineStart = p.origin->x;
  }
}

// Step 3: no room beside the fields already there.
bool findRoom(Place &p, int32_t &avail) {
  if (p.columns) {
    if (*p.colLimit) {
      RS2POINT o;
      FMlayoutMargins(p.gap, *p.container, &o);
      FMnextFreeOrigin(nullptr, o, *p.gap, *p.container, p.origin);
      avail = p.area.right - p.origin->x;
      if (p.labeled) avail /= 2;
    }
  } else {
    *p.origin = RS2POINT{*p.lineStart, p.next};
    avail = p.area.right - p.origin->x;
  }
  if (!pageLike(*p.container) || avail >= DL_MIN_ROOM || p.w <= avail) return true;
  if (isKind(*p.container, CID_PAGE)) {
    if ((*p.container)->head.firstChild) {
      if (!newPage(p)) return false;
      restart(p, -p.gap->x, -p.gap->y);
    }
  } else {
    growContainer(p, p.f->obj.head.height);
    restart(p, p.f->obj.head.width, p.f->obj.head.height);
  }
  avail = p.area.right - p.origin->x;
  return true;
}

void alignIfLabeled(Place &p) {
  if (p.labeled)
    p.next = std::max(p.next, FMalignColumn(*p.container, p.origin->x, *p.lineStart, p.gap->x, p.area.right));
}

// Step 6: a full column or a balanced split starts a new column; a full
// line starts a new line.
void position(Place &p) {
  if (p.columns) {
    int32_t need = p.h + (p.labeled ? 2 * p.gap->y : 0);
    bool full = p.origin->y + need > p.area.bottom || (*p.colLimit && p.origin->y + need > *p.colLimit);
    bool split = !full && !*p.colLimit && p.twoCol && need > 0 &&
                 (p.next - p.origin->x + p.w) / 2 < p.area.right - p.next &&
                 (p.origin->y - *p.lineStart) / need > p.remaining + 1;
    if (full || split) {
      alignIfLabeled(p);
      if (split) *p.colLimit = p.origin->y;
      *p.origin = RS2POINT{p.next, *p.lineStart};
    }
    return;
  }
  int32_t need = p.w + (p.labeled ? 2 * p.gap->x : 0);
  if (p.origin->x + need > p.area.right) *p.origin = RS2POINT{*p.lineStart, p.next};
}

void moveTo(FORMOBJ *o, RS2POINT at) {
  RS2RECT r;
  Rs2GetObjectRect(o, &r);
  Rs2OffsetRect(&r, at.x - r.left, at.y - r.top);
  Rs2SetObjectRect(o, &r);
}

// Step 7: the field in the container, bound to the reference.
void makeField(Place &p, const FIELDREF *ref, const uint16_t formats[5]) {
  FORMFIELD *f = p.f;
  f->obj.head.left = p.origin->x, f->obj.head.top = p.origin->y;
  f->obj.selFlags |= DL_SEL_PLACING;
  insertInto(*p.container, f);
  const char *picture = f->binding.picture;
  f->binding = *ref;
  f->binding.picture = picture;
  std::memcpy(f->formats, formats, sizeof f->formats);
  FFnameFromBinding(&f->obj);
  FFupdateReadOnly(&f->obj, 0);
  f->displayType = FDT_PLAIN;
  if (ref->kind == FR_FIELD && ref->link && FMFIELDTYPE(ref->link, ref->field) == FT_BLOB) {
    uint16_t sub = FMFIELDSUBTYPE(ref->link, ref->field);
    if (sub == FST_MEMO || sub == FST_FMTMEMO) f->fieldFlags |= FFF_MEMO;
  }
}

// Step 8: label and edit region; false when one of them cannot be made.
bool makeLabeled(Place &p, FORMOBJ *editProto) {
  FORMFIELD *f = p.f;
  auto *e = static_cast<FORMOBJ *>(cloneOf(editProto));
  if (!e) return false;
  e->head.left = e->head.top = 0;
  insertInto(f, e);
  RS2RECT off = FFframeOffsets(e);
  e->head.width = p.w - (off.right - off.left);
  e->head.height = p.h - (off.bottom - off.top);
  f->displayType = FDT_LABELED;
  f->fieldFlags |= FFF_TEXTLABEL;
  p.edit = e;
  FORMOBJ *label = FFcreateLabel(&f->obj);
  if (!label) return false;
  RS2OBJECT *l = Rs2Head(label);
  if (!p.columns) {
    if (l->width > p.w) {
      p.w = l->width;
      if (l->left * 2 + p.origin->x + p.w > p.area.right) {
        *p.origin = RS2POINT{*p.lineStart, p.next};
        moveTo(&f->obj, *p.origin);
      }
    } else {
      FFsetLabelWidth(label, p.w);
    }
    RS2RECT er{l->left, l->top + l->height + 2 * p.gap->y, 0, 0};
    er.right = er.left + p.w, er.bottom = er.top + p.h;
    Rs2SetObjectRect(e, &er);
    f->obj.head.width = 2 * l->left + l->width;
    f->obj.head.height = e->head.top + e->head.height + l->top;
  } else {
    // The label's re-layout may have refitted the edit region: it keeps
    // the size the placement gave it.
    e->head.width = p.w - (off.right - off.left);
    e->head.height = std::max(p.h - (off.bottom - off.top), l->height);
    f->obj.head.height = 2 * e->head.top + e->head.height;
    f->obj.head.width = e->head.left + e->head.width + l->left;
    if (p.origin->y + f->obj.head.height > p.area.bottom) {
      alignIfLabeled(p);
      *p.origin = RS2POINT{p.next, *p.lineStart};
      moveTo(&f->obj, *p.origin);
    }
  }
  FOfitToChildren(f);
  return true;
}

void clipWidth(Place &p) {
  RS2OBJECT &h = p.f->obj.head;
  h.width = p.area.right - p.origin->x;
  if (p.edit) p.edit->head.width = clipEdit(p.edit->head.width, h.width - p.edit->head.left - p.gap->x);
}

void clipHeight(Place &p) {
  RS2OBJECT &h = p.f->obj.head;
  h.height = p.area.bottom - p.origin->y;
  if (p.edit) p.edit->head.height = clipEdit(p.edit->head.height, h.height - p.edit->head.top - p.gap->y);
}

bool overhangs(Place &p) { return p.edit && p.edit->head.left + p.origin->x > p.area.right + kEditOverhang; }

// Steps 10 and 11: 1 fits (clipped), 0 overflows.
bool fitEdges(Place &p) {
  RS2OBJECT &h = p.f->obj.head;
  if (p.origin->x + h.width > p.area.right) {
    if (p.origin->x > p.area.right || overhangs(p)) return false;
    clipWidth(p);
  }
  if (p.origin->y + h.height > p.area.bottom) {
    if (p.origin->y > p.area.bottom || pageLike(*p.container)) return false;
    clipHeight(p);
  }
  return true;
}

// Step 12: a new page or a grown band for a field that overflows; false
// when it cannot be placed (or no page can be made: *fatal).
bool overflow(Place &p, bool *fatal) {
  FORMOBJ *field = &p.f->obj;
  for (int tries = 0; tries < 3; ++tries) {
    if ((*p.container)->head.firstChild == &field->head) return false;
    RS2OBJECT &h = field->head;
    if (isKind(*p.container, CID_PAGE)) {
      if (!newPage(p)) return !(*fatal = true);
    } else if (isKind(*p.container, CID_BAND)) {
      growContainer(p, h.height);
    } else {
      return false;
    }
    restart(p, h.width, h.height);
    Rs2RemoveChild(h.container, field);
    h.left = p.origin->x, h.top = p.origin->y;
    insertInto(*p.container, field);
    if (overhangs(p)) continue; // alone on the new page: dropped at the next turn
    if (p.origin->x + h.width > p.area.right) clipWidth(p);
    if (p.origin->y + h.height <= p.area.bottom) return true;
    if (p.origin->y <= p.area.bottom && !pageLike(*p.container)) {
      clipHeight(p);
      return true;
    }
  }
  return false;
}

// Step 13: the field joins the placement chain.
void chain(FORMMGR *d, FORMOBJ *field) {
  if (auto *last = static_cast<FORMOBJ *>(d->lastPlaced)) {
    last->tabNext = field;
    last->foFlags |= FOF_HASTABNEXT;
    field->tabPrev = last;
    field->foFlags |= FOF_TABTARGET;
  }
  d->lastPlaced = field;
  if (!d->firstPlaced) d->firstPlaced = field;
}

// Step 14: the field fits nowhere.
void dropField(Place &p, const FIELDREF *ref) {
  char name[32] = "", fmt[256] = "", text[320];
  if (ref->link) FMFIELDNAME(ref->link, ref->field, name);
  if (FMloadString(DL_STR_NOFIELDROOM, fmt, sizeof fmt - 1) <= 0) std::strcpy(fmt, "%s");
  std::snprintf(text, sizeof text, fmt, name);
  SrvErrorPostText(p.d->sessionRecord, FMERR_NOFIELDROOM, kShown, text);
  p.d->dataModeFlags |= DMF_ERRORPOSTED;
  deleteObject(p.d, p.f);
}

} // namespace

extern "C" uint16_t FMfitTextSize(int32_t maximum, int32_t size[2]) {
  if (maximum <= 0) maximum = 1;
  if (size[0] <= maximum) return 1;
  int32_t lines = std::min(size[0] / maximum, int32_t(5));
  if (int64_t(lines) * maximum < size[0]) ++lines;
  size[0] = std::min(size[0] / lines + 1, maximum);
  size[1] *= lines;
  return uint16_t(lines);
}

extern "C" FORMOBJ *FMprototypeField(FORMOBJ *object) {
  auto get = slotOf<FO_GETPROTO>(object, FO_getPrototype);
  void *proto = get ? get(object) : nullptr;
  return static_cast<FORMOBJ *>(firstOfClass(proto, CID_FIELD));
}

extern "C" int32_t FMlabelWidth(FORMOBJ *fieldProto, const FIELDREF *ref, FORMMGR *d) {
  char text[256 + 4] = "";
  int n = FMfieldRefDisplayName(ref, text, 256, FR_NAME_ALIASFORM);
  n = std::clamp(n, 0, 256);
  void *label = firstOfClass(fieldProto, CID_TEXT);
  if (!label && Rs2ClassById(CID_TEXT)) label = FMGETPROTO(d, Rs2ClassById(CID_TEXT));
  if (!label) label = fieldProto;
  RS2OBJECT *h = Rs2Head(label);
  RS2OBJECT *kept = h->document;
  h->document = &d->head;
  int32_t cell = FFlabelCharWidth(label);
  h->document = kept;
  return (n + 3 + 1) * cell; // the name, " : " and one more
}

extern "C" int32_t FMalignColumn(FORMOBJ *container, int32_t x, int32_t top, int32_t gapX,
                                 int32_t rightEdge) {
  FORMOBJ *fields[DL_ALIGN_MAX];
  FORMOBJ *edits[DL_ALIGN_MAX];
  int n = 0;
  int32_t maxEdit = 0;
  for (RS2OBJECT *c = container->head.firstChild; c && n < DL_ALIGN_MAX; c = c->next) {
    if (!FFisField(c) || FFfield(c)->displayType != FDT_LABELED || c->left != x || c->top < top) continue;
    FORMOBJ *e = FFfindEditRegion(FMobj(c));
    if (!e) continue;
    fields[n] = FMobj(c), edits[n++] = e;
    maxEdit = std::max(maxEdit, e->head.left);
  }
  int32_t right = maxEdit + gapX;
  for (int i = n - 1; i >= 0; --i) {
    RS2OBJECT &fh = fields[i]->head, &eh = edits[i]->head;
    if (eh.left < maxEdit) {
      eh.left = maxEdit;
      fh.width = std::min(rightEdge - fh.left, eh.width + maxEdit + gapX);
      eh.width = clipEdit(eh.width, fh.width - eh.left - gapX);
      FOfitToChildren(fields[i]);
    }
    right = std::max(right, fh.left + fh.width);
  }
  return right + gapX;
}

extern "C" int32_t FMplaceField(int twoCol, int32_t *colLimit, int32_t remaining, int columns,
                                int32_t *lineStart, int32_t next, FORMOBJ *editProto, FORMOBJ *fieldProto,
                                RS2POINT *gap, RS2POINT *origin, FORMOBJ **container, const FIELDREF *ref) {
  Place p{
      FOdocumentOf(*container), container,  origin, gap, colLimit, lineStart, next, remaining, columns != 0,
      editProto != nullptr,     twoCol != 0};
  auto *f = static_cast<FORMFIELD *>(cloneOf(fieldProto));
  if (!f || !p.d) return -1;
  p.f = f;
  areaOf(p);
  RS2POINT keptOrigin = *origin;
  int32_t keptLimit = *colLimit;
  uint16_t formats[5];
  std::memcpy(formats, FFfield(fieldProto)->formats, sizeof formats);
  int32_t size[2];
  FMfieldDisplayWidth(size, p.d, f->font.id, 0, ref);
  p.w = size[0], p.h = size[1];
  int32_t avail = p.area.right - origin->x;
  if (p.labeled && p.columns) avail -= FMlabelWidth(fieldProto, ref, p.d);
  if (avail < DL_MIN_ROOM && p.w > avail && !findRoom(p, avail)) {
    Rs2DestroyObject(f);
    return -1;
  }
  if (pageLike(*container)) avail = std::min(avail, (p.area.right - p.area.left) / 2);
  size[0] = p.w, size[1] = p.h;
  if (FMfitTextSize(avail, size) > 1) f->fieldFlags |= FFF_MEMO;
  p.w = size[0], p.h = size[1];
  position(p);
  makeField(p, ref, formats);
  if (p.labeled && !makeLabeled(p, editProto)) {
    deleteObject(p.d, f);
    return -1;
  }
  if (!p.labeled) {
    RS2RECT off = FFframeOffsets(f);
    f->obj.head.width = p.w + off.left - off.right;
    f->obj.head.height = p.h + off.top - off.bottom;
  }
  bool fatal = false;
  if (!fitEdges(p) && !overflow(p, &fatal)) {
    if (fatal) {
      deleteObject(p.d, f);
      return -1;
    }
    dropField(p, ref);
    *origin = keptOrigin;
    *colLimit = keptLimit;
    return next;
  }
  f->obj.selFlags &= ~DL_SEL_PLACING;
  chain(p.d, &f->obj);
  RS2OBJECT &h = f->obj.head;
  if (p.columns) {
    origin->y += h.height + gap->y;
    return std::max(p.next, h.left + h.width + gap->x);
  }
  origin->x += h.width + gap->x;
  return std::max(p.next, h.top + h.height + gap->y);
}

extern "C" uint16_t FMlayoutFields(VTFIELD *entry, FORMOBJ *container, RS2POINT *origin, RS2POINT gap,
                                   uint16_t options) {
  FORMMGR *d = FOdocumentOf(container);
  if (!entry || !d) return FMERR_NOTHING;
  bool columns = options & DL_COLUMNS;
  RS2POINT start = *origin;
  int32_t lineStart = columns ? origin->y : origin->x;
  int32_t next = columns ? origin->x : origin->y;
  int32_t colLimit = 0;
  bool twoCol = (options & DL_MASTERFIRST) && FMlinkDepth(entry->link) > 1;
  FORMOBJ *fieldProto = isKind(container, CID_RECORD) ? FMprototypeField(container) : nullptr;
  if (!fieldProto) fieldProto = static_cast<FORMOBJ *>(FMGETPROTO(d, &FieldClass));
  FORMOBJ *ownField = nullptr, *ownEdit = nullptr, *editProto = nullptr;
  if (!fieldProto) fieldProto = ownField = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(d, &FieldClass));
  if (fieldProto && (options & DL_LABELED)) {
    editProto = static_cast<FORMOBJ *>(firstOfClass(fieldProto, CID_EDITREGION));
    if (!editProto) editProto = static_cast<FORMOBJ *>(FMGETPROTO(d, &EditRegionClass));
    if (!editProto) editProto = ownEdit = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(d, &EditRegionClass));
  }
  uint16_t e = 0;
  if (!fieldProto || ((options & DL_LABELED) && !editProto)) {
    SrvErrorPost(d->sessionRecord, FMERR_NOMEM, 1);
    e = FMERR_NOMEM;
  }
  for (uint16_t i = 0; !e && i < entry->count; ++i) {
    FIELDREF *ref = &entry->refs[i];
    if (!(options & DL_FRESH)) skipIfShown(container, ref);
    if (ref->kind == FR_FIELD && !ref->field) continue;
    next = FMplaceField(twoCol, &colLimit, int32_t(entry->count) - i + 1, columns, &lineStart, next,
                        editProto, fieldProto, &gap, origin, &container, ref);
    if (next < 0) {
      SrvErrorPost(d->sessionRecord, FMERR_NOMEM, 1);
      e = FMERR_NOMEM;
    }
    if (isKind(container, CID_PAGE))
      if (FMPAGE *last = FMpageByIndex(d, INT32_MAX)) container = &last->obj;
  }
  if (!e && columns && editProto) {
    RS2RECT area;
    FMlayoutArea(container, &area);
    FMalignColumn(container, origin->x, lineStart, gap.x, area.right);
  }
  Rs2DestroyObject(ownField);
  Rs2DestroyObject(ownEdit);
  if (!(options & DL_MASTERFIRST) || e) {
    FOfitToChildren(container);
    return e;
  }
  FMnextFreeOrigin(entry->link, start, gap, container, origin);
  return 0;
}

// The columns of a TableFrame: their geometry from the column boundary
// array (fmtableframe.h) and the operations that change them. A column is
// a strip of the frame; its contents are the heading in that strip of the
// Header and the fields in that strip of the Record and every record copy.
// Insert and delete rebuild the arrays (never grow them in place); move,
// resize and fit rewrite the entries and move or size the strip's objects.
//
// Costs: every operation is linear in the column count and in the number
// of objects of the frame's bands; nothing is kept between calls.
//
// Errors: 0x8101 when an array or a new object cannot be made (the frame
// is left as it was); 0x8443 for a delete that would leave no column.
#include "fflabel.h"
#include "fieldservices.h"
#include "fmneighbours.h"
#include "formfield.h"
#include "tableframe_internal.h"
#include "tablelink.h"

#include <srv.h>

#include <algorithm>
#include <cstring>

using namespace tf;

namespace {

constexpr int32_t kInsertOffset = 52;     // an insertion x lies this far into the gap after a column
constexpr int32_t kLabelTop = 75;         // headings stand this far below the header's top
constexpr int32_t kHeaderExtra = 150;     // header height = label height + this
constexpr int32_t kFieldGap = 1;          // a field is this much lower than its row
constexpr int32_t kFarLeft = -0x3FFFFFFF; // left end of the strip that holds parked objects

// TFcolumnRect writes just left and right, so top 0 and bottom TF_STRIPBOTTOM set here survive and
// the strip spans the height of a band. With no columns it stays 0 wide.
RS2RECT strip(FORMOBJ *frame, int n) {
  RS2RECT r{0, 0, 0, TF_STRIPBOTTOM};
  TFcolumnRect(frame, n, &r);
  return r;
}

// Moves the objects of every band that overlap the rectangle by dx.
void moveObjects(FORMTABLE *t, const RS2RECT &in, int32_t dx) {
  RS2POINT delta{dx, 0};
  std::vector<void *> bands = childBands(t);
  if (FORMOBJ *h = detachedHeader(t)) bands.push_back(h);
  for (void *b : bands) FOremoveChildrenIn(b, &in, &delta);
}

// Unlike TFcolumnRect this does not clamp n: the caller must pass 1 to columnCount and have a
// boundary array.
int32_t widthOf(const FORMTABLE *t, int n) {
  int32_t left = n == 1 ? TF_GAPX : t->bounds[n - 2];
  return t->bounds[n - 1] - TF_GAPX - left;
}

// The boundaries of columns of the given widths, the first starting at 105.
void boundsFromWidths(FORMTABLE *t, const std::vector<int32_t> &widths) {
  int32_t left = TF_GAPX;
  for (size_t i = 0; i < widths.size(); ++i) {
    // A boundary is the left edge of the next column, so it includes the gap. With TF_GAPX 105,
    // widths 1000 and 500 give 105 + 1000 + 105 = 1210, then 1210 + 500 + 105 = 1815. The array
    // must already hold widths.size() entries.
    t->bounds[i] = left + widths[i] + TF_GAPX;
    left = t->bounds[i];
  }
}

void sizeChanged(void *object, const RS2RECT &old) {
  // The slot takes a pointer it could write through, so it gets a copy and the caller's rectangle
  // stays as it was.
  RS2RECT o = old;
  if (auto sc = slotOf<FO_SIZECHANGED>(object, FO_sizeChanged)) sc(object, &o);
}

// Makes the label and field of a column being inserted; false when one cannot be made.
bool makeColumnObjects(FORMTABLE *t, FORMMGR *d, void **label, FORMOBJ **field) {
  *label = nullptr, *field = nullptr;
  if (t->header) *label = newLabel(d);
  if (t->record) *field = newField(d);
  // An object counts as missing only if its band exists. When one of two fails, the other is
  // destroyed here, since neither has been put into a band yet.
  if ((t->header && !*label) || (t->record && !*field)) {
    Rs2DestroyObject(*label);
    Rs2DestroyObject(*field);
    return false;
  }
  return true;
}

void placeNewColumn(FORMTABLE *t, void *label, FORMOBJ *field, int32_t x, int32_t width) {
  if (label) {
    // The label fills the header less kHeaderExtra: a header 400 high gives a label 250 high, from
    // 75 to 325. A very low header still gives height 1.
    int32_t h = std::max<int32_t>(t->header->head.height - kHeaderExtra, 1);
    setRect(label, RS2RECT{x, kLabelTop, x + width, kLabelTop + h});
    Rs2InsertChild(t->header, label, nullptr);
    setupLabel(label, nullptr);
  }
  if (field) {
    RS2OBJECT *rec = &t->record->obj.head;
    setRect(field, RS2RECT{x, 0, x + width, std::max(rec->height - kFieldGap, 1)});
    Rs2InsertChild(rec, field, nullptr);
    field->recordObj = &t->record->obj;
  }
}

void removeColumnObjects(FORMTABLE *t, int p) {
  // Reads the strip from the current boundaries, so it has to run before they are shifted.
  RS2RECT s = strip(&t->obj, p);
  std::vector<void *> bands = childBands(t);
  if (FORMOBJ *h = detachedHeader(t)) bands.push_back(h);
  for (void *b : bands) FOdeleteChildrenIn(b, &s);
}

} // namespace

// ---- geometry ---------------------------------------------------------------------------------

extern "C" int TFcolumnRect(FORMOBJ *frame, int n, RS2RECT *out) {
  FORMTABLE *t = TFtable(frame);
  if (!t->columnCount || !t->bounds) return 0;
  // A number out of range means the nearest column, and the clamped number is the answer; 0 is
  // kept for a frame without columns, where out is not written.
  n = std::clamp(n, 1, int(t->columnCount));
  if (out) {
    out->left = n == 1 ? TF_GAPX : t->bounds[n - 2];
    out->right = t->bounds[n - 1] - TF_GAPX;
  }
  return n;
}

extern "C" int TFcolumnAtX(FORMOBJ *frame, int32_t x, RS2RECT *out) {
  FORMTABLE *t = TFtable(frame);
  if (!t->columnCount || !t->bounds) return 0;
  // The gap after a column counts as part of it. With boundaries 1210 and 1815, x 1150 is in the
  // gap after column 1 and gives 1, while 1210 gives 2. Positions beyond either end give the first
  // or last column.
  int n = 1;
  while (n < t->columnCount && t->bounds[n - 1] <= x) ++n;
  return TFcolumnRect(frame, n, out);
}

extern "C" int TFcolumnsInRect(FORMOBJ *frame, RS2RECT *out, const RS2RECT *in) {
  RS2RECT l{}, r{};
  int a = TFcolumnAtX(frame, in->left, &l);
  int b = TFcolumnAtX(frame, in->right, &r);
  if (!a) return 0;
  // Compares just the columns at the two ends and picks the one the rectangle covers more; a tie
  // goes to the left one. With columns 105 to 1105 and 1210 to 1710, a rectangle from 900 to 1500
  // covers 205 and 290, so column 2 wins.
  bool right = a != b && int64_t(in->right) - r.left > int64_t(l.right) - in->left;
  if (out) {
    out->left = right ? r.left : l.left;
    out->right = right ? r.right : l.right;
  }
  return right ? b : a;
}

extern "C" int TFcolumnOfObject(FORMOBJ *frame, const void *object) {
  const RS2OBJECT *o = Rs2Head(object);
  int64_t x = int64_t(o->left) + o->width / 2;
  // Carries the object's centre outwards into the frame's content coordinates, taking off each
  // container's scroll. The frame's own scroll is left out because the boundaries are not scrolled
  // either. An object that is not inside the frame gives 0.
  for (const RS2OBJECT *c = o->container; c != &frame->head; c = c->container) {
    if (!c || (c->objFlags & OF_DOCUMENT)) return 0;
    x += int64_t(c->left) - c->rs2Values[0];
  }
  return TFcolumnAtX(frame, int32_t(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), nullptr);
}

extern "C" int TFobjectInColumn(FORMOBJ *frame, const void *object) {
  if (!frame->head.container) return 0;
  int n = TFcolumnOfObject(frame, object);
  if (!n) return 0;
  RS2RECT col = strip(frame, n), f, o;
  Rs2GetObjectFormRect(frame, &f);
  // Column edges are content coordinates; this shift turns them into form coordinates, with the
  // frame's scroll taken off. The centre chose the column, but both edges must fit too, so an
  // object reaching into the gap answers 0.
  int32_t shift = f.left - frame->head.rs2Values[0];
  Rs2GetObjectFormRect(object, &o);
  return o.left >= col.left + shift && o.right <= col.right + shift;
}

extern "C" uint16_t TFcurrentColumn(FORMOBJ *frame) {
  FORMTABLE *t = TFtable(frame);
  // The answer counts from 0, or is columnCount when nothing is selected. Used as the p of
  // TFinsertOrDeleteColumn, as the Insert key does, it puts the new column before the selected
  // one, or after the last.
  for (uint16_t i = 0; t->selection && i < t->columnCount; ++i)
    if (t->selection[i]) return i;
  return t->columnCount;
}

extern "C" void TFselectColumn(FORMOBJ *frame, uint16_t column, uint16_t exclusive) {
  FORMTABLE *t = TFtable(frame);
  if (!t->columnCount) return;
  if (!t->selection) t->selection = static_cast<uint8_t *>(SrvAlloc(t->columnCount));
  if (!t->selection) return;
  // An exclusive call with a column out of range, such as 0, just clears the selection; without
  // exclusive such a call changes nothing.
  if (exclusive) {
    std::memset(t->selection, 0, t->columnCount);
    if (column >= 1 && column <= t->columnCount) t->selection[column - 1] = 1;
  } else if (column >= 1 && column <= t->columnCount) {
    t->selection[column - 1] = !t->selection[column - 1];
  }
}

// ---- insert and delete -------------------------------------------------------------------

extern "C" uint16_t TFinsertOrDeleteColumn(FORMOBJ *frame, uint16_t p, int32_t width) {
  FORMTABLE *t = TFtable(frame);
  FORMMGR *d = docOf(frame);
  bool insert = width > 0;
  uint16_t count = t->columnCount;
  // For an insert, p is the column after which the new one goes, with 0 for the front; for a
  // delete it is the column itself, from 1.
  if (insert ? p > count : (p < 1 || p > count)) return FMERR_BADVALUE;
  if (!insert && count <= 1) return FMERR_NOACCESS;
  undoCopy(frame);
  uint16_t n = insert ? count + 1 : count - 1;
  // Everything that can fail is made before the first change to the frame, so the error return has
  // only these new pieces to release.
  auto *bounds = static_cast<int32_t *>(SrvAlloc(size_t(n) * 4));
  auto *sel = static_cast<uint8_t *>(SrvAlloc(n));
  void *label = nullptr;
  FORMOBJ *field = nullptr;
  if (!bounds || !sel || (insert && !makeColumnObjects(t, d, &label, &field))) {
    SrvFree(bounds);
    SrvFree(sel);
    return FMERR_NOMEM;
  }
  std::vector<int32_t> old(t->bounds, t->bounds + count);
  int32_t shift, x;
  if (insert) {
    shift = width + TF_GAPX;
    // The point lies inside the gap, so TFlayoutColumns finds column p there but moves only
    // objects to the right of it: the objects of column p end before the point.
    x = p == 0 ? TF_GAPX : old[p - 1] - TF_GAPX + kInsertOffset;
  } else {
    RS2RECT col = strip(frame, p);
    // Must come before the layout call, which pulls the columns on the right into this strip;
    // their objects would then be deleted as well.
    removeColumnObjects(t, p);
    shift = -(col.right - col.left + TF_GAPX);
    x = col.left;
  }
  const int32_t point[2] = {x, 0}, growth[2] = {shift, 0};
  if (count) TFlayoutColumns(frame, point, growth, 0);
  for (uint16_t i = 0, j = 0; i < n; ++i) {
    if (insert && i == p) {
      bounds[i] = p == 0 ? width + 2 * TF_GAPX : old[p - 1] + width + TF_GAPX;
      sel[i] = 0;
      continue;
    }
    if (!insert && j == p - 1) ++j;
    // The layout has already shifted the boundaries from column p on. On insert, column p itself
    // keeps its place, so entries before the new one come from old. Inserting width 300 after
    // column 1 of 1210, 1815 shifts them to 1615, 2220 and yields 1210, 1615, 2220. Deleting
    // column 1 instead leaves 105, 710, and skipping the first gives 710.
    bounds[i] = insert && i < p ? old[j] : t->bounds[j];
    sel[i] = t->selection ? t->selection[j] : 0;
    ++j;
  }
  SrvFree(t->bounds);
  SrvFree(t->selection);
  t->bounds = bounds, t->selection = sel, t->columnCount = n;
  // The new objects go in after the layout, or they would be shifted along with the columns to
  // their right.
  if (insert) placeNewColumn(t, label, field, p == 0 ? TF_GAPX : old[p - 1], width);
  frame->head.extentW = lastBound(t);
  repaint(frame);
  if (t->header) repaint(t->header);
  if (d) FMmarkLayoutDirty(d, frame);
  return 0;
}

// ---- move ---------------------------------------------------------------------------------

extern "C" uint16_t TFmoveColumn(FORMOBJ *frame, uint16_t from, uint16_t to) {
  FORMTABLE *t = TFtable(frame);
  uint16_t count = t->columnCount;
  if (from == to) return 0;
  if (from < 1 || to < 1 || from > count || to > count) return FMERR_BADVALUE;
  if (!t->selection) t->selection = static_cast<uint8_t *>(SrvAlloc(count));
  if (!t->selection) return FMERR_NOMEM;
  repaint(frame);
  if (FORMOBJ *h = detachedHeader(t)) repaint(h);
  t->frameFlags |= TFF_RELAYOUT;
  RS2RECT f = strip(frame, from), target = strip(frame, to);
  int32_t wf = f.right - f.left;
  // Parking clears the strip first, so the columns moved next cannot mix with the objects of this
  // one. The shift puts the strip's right edge at 0, left of where any column starts.
  moveObjects(t, f, -f.right); // parked left of the frame
  if (to < from) {
    RS2RECT between{target.left, 0, strip(frame, from - 1).right, TF_STRIPBOTTOM};
    moveObjects(t, between, wf + TF_GAPX);
  } else {
    RS2RECT between{strip(frame, from + 1).left, 0, target.right, TF_STRIPBOTTOM};
    moveObjects(t, between, -(wf + TF_GAPX));
  }
  RS2RECT parked{kFarLeft, 0, 1, TF_STRIPBOTTOM};
  // The parked strip runs from -wf to 0, and this shift brings it to its final place. Moving
  // column 1 to 3 with columns 105 to 1105, 1210 to 1710 and 1815 to 2615: the two others move by
  // -1105, and the parked strip moves by 2615 to 1615 to 2615.
  moveObjects(t, parked, to < from ? wf + target.left : target.right);
  std::vector<int32_t> widths;
  for (int n = 1; n <= count; ++n) widths.push_back(widthOf(t, n));
  std::vector<uint8_t> sel(t->selection, t->selection + count);
  int32_t w = widths[from - 1];
  uint8_t s = sel[from - 1];
  // Taking the entry out before putting it back makes "to" the final position in both directions.
  // The selection mark travels with its column, and the total width does not change, so the frame
  // needs no new fit.
  widths.erase(widths.begin() + from - 1), sel.erase(sel.begin() + from - 1);
  widths.insert(widths.begin() + to - 1, w), sel.insert(sel.begin() + to - 1, s);
  boundsFromWidths(t, widths);
  std::copy(sel.begin(), sel.end(), t->selection);
  t->frameFlags &= ~TFF_RELAYOUT;
  return 0;
}

// ---- resize ------------------------------------------------------------------------------

namespace {

// Fits the children of a band that overlap the strip to the strip changed by delta.
void shiftChildren(void *band, const RS2RECT &s, RS2POINT delta, bool leftEdge) {
  for (RS2OBJECT *c = Rs2Head(band)->firstChild; c; c = c->next) {
    RS2RECT r, old;
    Rs2GetObjectRect(c, &r);
    if (!FOrectsOverlap(&r, &s)) continue;
    old = r;
    // n is the room left between the child's edge and the strip's new edge. With a strip 105 to
    // 1105 and delta -300, a child ending at 1105 has n = -300 and is cut to 805; one ending at
    // 700 has 105 left and stays. When growing, only a child flush with the moving edge grows
    // along.
    int32_t n = leftEdge ? delta.x + (r.left - s.left) : delta.x + (s.right - r.right);
    if (n < 0) {
      if (leftEdge)
        r.left -= n;
      else
        r.right += n;
    } else if (delta.x > 0 && (leftEdge ? r.left == s.left : r.right == s.right)) {
      if (leftEdge)
        r.left -= delta.x;
      else
        r.right += delta.x;
    }
    // Height is only ever cut, when the child would stick out below the strip; a taller band does
    // not stretch its children.
    int32_t v = delta.y + (s.bottom - r.bottom);
    if (v < 0) r.bottom += v;
    if (std::memcmp(&r, &old, sizeof r) == 0) continue;
    Rs2SetObjectRect(c, &r);
    sizeChanged(c, old);
  }
}

bool repaintsAllowed(FORMTABLE *t) { return !(t->frameFlags & TFF_RESIZING); }

void repaintFrameAndHeader(FORMTABLE *t) {
  if (!repaintsAllowed(t)) return;
  repaint(&t->obj);
  if (FORMOBJ *h = detachedHeader(t)) repaint(h);
}

uint16_t applyResize(FORMOBJ *frame, RS2RECT s, const int32_t point[2], RS2POINT delta) {
  FORMTABLE *t = TFtable(frame);
  const int32_t growth[2] = {delta.x, delta.y};
  bool grows = delta.x > 0 || delta.y > 0;
  // Growing makes room first: a field widened before the layout would reach past the point and be
  // moved with the neighbours. Shrinking trims the children first, because the layout would pull
  // neighbours into the strip and they would be trimmed too.
  if (grows) {
    TFlayoutColumns(frame, point, growth, 0);
    // A left edge grows by moving all columns right, so the strip follows; shiftChildren then
    // extends the flush children back to the left.
    if (!t->trackColumn) Rs2OffsetRect(&s, delta.x, delta.y);
  } else {
    repaintFrameAndHeader(t);
  }
  FORMOBJ *h = attachedHeader(t);
  // For a height change, point[1] tells which band is meant: the header's top selects the header,
  // anything else the record. A width change concerns both.
  bool atHeader = h && point[1] == h->head.top;
  if (h && (delta.x || atHeader)) shiftChildren(h, s, delta, !t->trackColumn);
  if (t->record && (delta.x || !atHeader || !h)) shiftChildren(t->record, s, delta, !t->trackColumn);
  if (delta.x >= 0 && delta.y >= 0)
    repaintFrameAndHeader(t);
  else
    TFlayoutColumns(frame, point, growth, 0);
  return 0;
}

} // namespace

extern "C" uint16_t TFresizeColumn(FORMOBJ *frame, int32_t delta) {
  FORMTABLE *t = TFtable(frame);
  if (!delta || !t->columnCount) return 0;
  RS2RECT s = strip(frame, t->trackColumn ? t->trackColumn : 1);
  FORMOBJ *h = attachedHeader(t);
  int32_t y = h ? h->head.top : t->record ? t->record->obj.head.top : 0;
  // trackColumn 0 stands for the left edge of column 1, with the point at 0 so that all columns
  // shift. In both cases a positive delta widens the column.
  const int32_t point[2] = {t->trackColumn ? s.right : 0, y};
  return applyResize(frame, s, point, RS2POINT{delta, 0});
}

extern "C" uint16_t TFsetColumnWidth(FORMOBJ *frame, int32_t width) {
  FORMTABLE *t = TFtable(frame);
  if (width <= 0) return FMERR_BADVALUE;
  if (detachedHeader(t)) return FMERR_NOACCESS;
  uint16_t current = 0;
  if (auto get = slotOf<RS2_GETPROP>(frame, FO_getProperty))
    if (uint16_t e = get(frame, TFP_CURRENTCOLUMN, 0, &current)) return e;
  // This property counts from 1, unlike TFcurrentColumn, so 0 means there is no current column.
  if (!current || current > t->columnCount) return FMERR_NOACCESS;
  t->trackColumn = current;
  uint16_t e = TFresizeColumn(frame, width - widthOf(t, current));
  TFsyncCurrentRow(frame);
  return e;
}

extern "C" uint16_t TFresizeBand(FORMOBJ *frame, void *band, int32_t delta) {
  if (!delta || !band) return 0;
  RS2OBJECT *b = Rs2Head(band);
  // A header's strip stops TF_GAPY above its bottom, so its children are cut before they reach
  // that gap.
  int32_t h = b->height - (isKindOf(band, CID_HEADER) ? TF_GAPY : 0);
  RS2RECT s{0, 0, b->width, std::max(h, 0)};
  const int32_t point[2] = {0, b->top};
  uint16_t kept = TFtable(frame)->trackColumn;
  // With 0 here, applyResize would take the change for one at the left edge and offset the strip
  // by delta when growing.
  TFtable(frame)->trackColumn = 1; // a band change moves no column edge
  uint16_t e = applyResize(frame, s, point, RS2POINT{0, delta});
  TFtable(frame)->trackColumn = kept;
  return e;
}

// ---- layout and fitting ----------------------------------------------------------------------

namespace {

void layoutHorizontal(FORMOBJ *frame, int32_t x, int32_t dx, bool stretch) {
  FORMTABLE *t = TFtable(frame);
  int i = 1;
  while (i < t->columnCount && t->bounds[i - 1] <= x) ++i;
  RS2RECT before = strip(frame, i);
  // The column at x and all after it get new right edges; those before keep theirs. With 1210 and
  // 1815, x 1105 and dx 200 give 1410 and 2015.
  for (int k = i - 1; k < t->columnCount; ++k) t->bounds[k] += dx;
  // Bands are widened before their objects move right, and in the shrinking case narrowed after
  // the objects have moved left, so the objects are not left beyond a band's edge in between.
  if (dx > 0) TFfitToColumns(frame, x == 0);
  t->frameFlags |= TFF_RELAYOUT;
  RS2RECT right{x, kFarLeft, 0x3FFFFFFF, 0x3FFFFFFF};
  std::vector<void *> bands = childBands(t);
  if (FORMOBJ *h = detachedHeader(t)) bands.push_back(h);
  RS2POINT delta{dx, 0};
  for (void *b : bands) {
    FOremoveChildrenIn(b, &right, &delta);
    if (stretch && dx > 0) shiftChildren(b, before, delta, false);
  }
  t->frameFlags &= ~TFF_RELAYOUT;
  if (dx < 0) TFfitToColumns(frame, x == 0);
}

void layoutVertical(FORMOBJ *frame, int32_t y, int32_t dy) {
  frame->head.extentH += dy;
  for (RS2OBJECT *c = frame->head.firstChild; c; c = c->next) {
    RS2RECT old;
    Rs2GetObjectRect(c, &old);
    // The band whose top is exactly y changes height, those below it move, and those above are
    // passed over without a notice.
    if (c->top == y) {
      c->height = std::max(c->height + dy, 0), c->extentH = std::max(c->extentH + dy, 0);
    } else if (c->top > y) {
      c->top += dy;
    } else {
      continue;
    }
    sizeChanged(c, old);
  }
}

void limitScroll(RS2OBJECT *o, int32_t last, int32_t margins) {
  // The furthest scroll that still fills the view: last 2000, width 1500 and margins 100 give 600.
  // It is negative when the columns are narrower than the view, hence the test against 0 comes
  // second.
  int32_t most = last - (o->width - margins);
  if (o->rs2Values[0] > most) o->rs2Values[0] = most;
  if (o->rs2Values[0] < 0) o->rs2Values[0] = 0;
}

} // namespace

extern "C" void TFlayoutColumns(FORMOBJ *frame, const int32_t point[2], const int32_t growth[2],
                                uint16_t stretch) {
  FORMTABLE *t = TFtable(frame);
  if (growth[0] && t->columnCount && t->bounds) layoutHorizontal(frame, point[0], growth[0], stretch);
  if (growth[1]) layoutVertical(frame, point[1], growth[1]);
}

extern "C" void TFfitToColumns(FORMOBJ *frame, uint16_t leftEdge) {
  FORMTABLE *t = TFtable(frame);
  if ((t->frameFlags & TFF_FITTING) || !t->columnCount || !t->bounds) return;
  // The flag stops a nested call, and also TFfollowFrameResize, from reacting to the sizes set
  // below. It must be cleared on each way out after this point.
  t->frameFlags |= TFF_FITTING;
  int32_t ml, mr;
  innerMargins(frame, &ml, &mr);
  int32_t margins = ml + mr, last = lastBound(t);
  RS2OBJECT *f = &frame->head;
  f->extentW = last;
  for (void *b : childBands(t)) {
    Rs2Head(b)->width = Rs2Head(b)->extentW = last - 1;
    if (auto up = slotOf<FO_UPDATELAYOUT>(b, FO_updateLayout)) up(b);
  }
  FORMOBJ *dh = detachedHeader(t);
  if (dh) dh->head.extentW = last - 1;
  // Without TFB_FITCOLUMNS the frame can only shrink here, to drop empty space after the last
  // column; with it the frame also grows. Last 1815, margins 30 and width 2000 give diff -155 and
  // width 1845.
  if ((frame->foFlags & TFB_FITCOLUMNS) || last + margins < f->width) {
    int32_t diff = last + margins - f->width;
    // Keeps the right edge where it was, so the change shows at the left.
    if (leftEdge) f->left -= diff;
    f->width += diff;
    if (dh) {
      if (leftEdge) dh->head.left -= diff;
      dh->head.width = f->width;
      limitScroll(&dh->head, last, margins);
    }
    limitScroll(f, last, margins);
  } else if (f->rs2Values[0] > 0 && last - f->rs2Values[0] < f->width - margins) {
    // The frame keeps its width but is scrolled too far: with last 3000, a view of 1500 and scroll
    // 1700, the scroll goes back to 1500 so that the last column ends at the view's edge.
    f->rs2Values[0] = std::max(0, last - (f->width - margins));
    if (dh) {
      dh->head.rs2Values[0] = std::max(0, last - (dh->head.width - margins));
      if (auto up = slotOf<FO_UPDATELAYOUT>(dh, FO_updateLayout)) up(dh);
    }
  }
  t->frameFlags &= ~TFF_FITTING;
}

// ---- headings ----------------------------------------------------------------------------------

extern "C" void TFrenameColumnHeading(FORMOBJ *field) {
  FORMOBJ *frame = FRfindRecordContainer(field);
  if (!frame || !isKindOf(frame, CID_TABLEFRAME)) return;
  FORMTABLE *t = TFtable(frame);
  if (!t->header || !t->record) return;
  int n = TFcolumnOfObject(frame, field);
  if (!n) return;
  RS2RECT s = strip(frame, n);
  void *inRecord = nullptr, *inHeader = nullptr;
  FOfindUniqueChild(t->record, &s, &inRecord);
  FOfindUniqueChild(t->header, &s, &inHeader);
  // The heading is renamed only when the field is alone in its strip of the record, the strip has
  // a single heading, and that heading is still marked automatic.
  if (inRecord != field || !inHeader || !(Rs2Head(inHeader)->objFlags & TF_LABEL_AUTOMATIC)) return;
  undoCopy(t->header);
  const FIELDREF &b = FFfield(field)->binding;
  char name[40] = "";
  // An unbound field, or a failed name lookup, leaves the name empty, and the heading gets the
  // unbound text instead.
  if (b.kind != FR_FIELD || !b.link || FMFIELDNAME(b.link, b.field, name)) std::strcpy(name, "");
  // Limits the heading to 31 characters.
  name[31] = 0;
  RS2RECT r;
  // The rectangle is saved and put back around the text change, so the heading keeps its place and
  // size whatever the new text's length.
  Rs2GetObjectRect(inHeader, &r);
  FFsetLabelText(inHeader, name[0] ? name : unboundText());
  Rs2SetObjectRect(inHeader, &r);
}

// The helpers the Crosstab's and the Cell's files share
// (crosstab_internal.h): the area cells, rectangles applied through the
// containers' slot 30, undo copies, repaints, device sizes and the walk
// over a subtree.
#include "crosstab_internal.h"

#include "fmservices.h"
#include "formfield.h"

namespace ct {

// A null cell gives the empty rectangle 0,0,0,0.
RS2RECT cellRect(const FORMCELL *c) {
  RS2RECT r{0, 0, 0, 0};
  if (c) Rs2GetObjectRect(c, &r);
  return r;
}

// Takes the slot of CrosstabClass's parent, not the Crosstab's own, so the cell gets exactly this
// rectangle and the Crosstab's handling, which pulls the other cells along, is not entered again.
// The callee gets a copy, so r stays as passed.
void applyChildRect(FORMCROSSTAB *t, FORMCELL *c, const RS2RECT &r) {
  RS2RECT n = r;
  if (auto set = Rs2ParentSlot<RS2_SETCHILDRECT>(&CrosstabClass, FO_setChildRect))
    set(t, c, &n);
  else
    Rs2SetObjectRect(c, &n);
}

// Unlike applyChildRect this asks the container's own class, so a Crosstab does realign its other
// cells.
void tellChildRect(void *container, void *child, const RS2RECT &r) {
  RS2RECT n = r;
  if (auto set = slotOf<RS2_SETCHILDRECT>(container, FO_setChildRect))
    set(container, child, &n);
  else
    Rs2SetObjectRect(child, &n);
}

void undoCopy(void *object) {
  FORMMGR *d = object ? FOdocumentOf(object) : nullptr;
  if (d && d->undoList) FMCLONETOUNDOSTACK(d, object);
}

void setExtent(void *object, const RS2RECT *rect) {
  FORMMGR *d = object ? FOdocumentOf(object) : nullptr;
  if (!d || !d->head.cls) return;
  if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, object, rect, 1);
}

void invalidate(void *object) {
  if (auto inv = slotOf<RS2_INVALIDATE>(object, FO_invalidate)) inv(object, nullptr);
}

RS2POINT pixelTwips(const FORMMGR *d) { return d ? RS2POINT{d->pixelW, d->pixelH} : RS2POINT{0, 0}; }

// Converts the origin and the point (twipsX, twipsY) together and subtracts, so an offset of the
// mapping cancels out. At 15 twips a pixel, 1500 twips give 100. Without a document the size is
// 0,0.
RS2POINT deviceSize(FORMMGR *d, int32_t twipsX, int32_t twipsY) {
  int32_t in[4] = {0, 0, twipsX, twipsY}, out[4] = {0, 0, 0, 0};
  if (d) Rs2FormToDevice(d, out, in, 2);
  return RS2POINT{out[2] - out[0], out[3] - out[1]};
}

// Visits object before its children. fn answers -2 to end the whole walk, -1 to skip this object's
// children, and another value to go on into them. If fn destroys the object it was given, it must
// answer -1 or -2, because the children are read from it afterwards.
int walk(void *object, int (*fn)(void *object, void *data), void *data) {
  if (!object) return 0;
  int r = fn(object, data);
  if (r == -2) return -2;
  if (r == -1) return 0;
  for (RS2OBJECT *c = Rs2Head(object)->firstChild; c;) {
    // Read before the call, since fn may unlink or destroy c.
    RS2OBJECT *next = c->next;
    if (walk(c, fn, data) == -2) return -2;
    c = next;
  }
  return 0;
}

} // namespace ct

// Looks only at the direct container: a Field inside a cell gives null.
extern "C" FORMCROSSTAB *CTcrosstabOfCell(const void *cell) {
  RS2OBJECT *c = cell ? Rs2Head(cell)->container : nullptr;
  return ct::isKind(c, CID_CROSSTAB) ? CTcrosstab(c) : nullptr;
}

namespace {
struct FirstField {
  bool any;
  FORMOBJ *found;
};
int firstFieldTest(void *o, void *data) {
  auto *w = static_cast<FirstField *>(data);
  if (!ct::isKind(o, CID_FIELD)) return 0;
  if (w->any || FFfield(o)->binding.kind == FR_FIELD) {
    w->found = FMobj(o);
    return -2;
  }
  // A Field that does not qualify is passed over together with its children.
  return -1;
}
} // namespace

// Starts at the children, so object itself is never the answer. The loop must test w.found too: -2
// ends only the walk of one child's subtree.
extern "C" FORMOBJ *CTfirstField(void *object, bool anyBinding) {
  FirstField w{anyBinding, nullptr};
  for (RS2OBJECT *c = object ? Rs2Head(object)->firstChild : nullptr; c && !w.found; c = c->next)
    ct::walk(c, firstFieldTest, &w);
  return w.found;
}

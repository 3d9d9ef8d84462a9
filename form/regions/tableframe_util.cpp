// The helpers the TableFrame's files share (tableframe_internal.h): the
// repaint and undo copy of an object, the bands of a frame, its margins,
// and the making of the heading labels and fields of new columns from the
// style sheet's prototypes or the class defaults.
#include "fflabel.h"
#include "formfield.h"
#include "tableframe_internal.h"

#include <cvwform.h>

#include <cstring>

namespace tf {

// Sends the repaint through the setExtent slot of the document's class. An object without a
// document, a document without a class or a class without that slot is silently skipped, so
// callers need no checks of their own.
void repaint(void *object) {
  FORMMGR *d = object ? FOdocumentOf(object) : nullptr;
  if (!d || !d->head.cls) return;
  if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, object, nullptr, 1);
}

// Does nothing when the document keeps no undo list.
void undoCopy(void *object) {
  FORMMGR *d = object ? FOdocumentOf(object) : nullptr;
  if (d && d->undoList) FMCLONETOUNDOSTACK(d, object);
}

// Liveness is tested before the flags are read, because t->header may name an object that is no
// longer live. For a given header at most one of this function and detachedHeader returns it; a
// missing or dead one gives null from both.
FORMOBJ *attachedHeader(FORMTABLE *t) {
  FORMOBJ *h = t->header;
  return h && Rs2IsLiveObject(h) && !(HDheader(h)->hdrFlags & HDF_DETACHED) ? h : nullptr;
}

FORMOBJ *detachedHeader(FORMTABLE *t) {
  FORMOBJ *h = t->header;
  return h && Rs2IsLiveObject(h) && (HDheader(h)->hdrFlags & HDF_DETACHED) ? h : nullptr;
}

// The cap of 0x7FFF entries ends the walk even if the nextCopy chain runs in a circle.
std::vector<FORMRECORD *> recordChain(FORMTABLE *t) {
  std::vector<FORMRECORD *> out;
  for (FORMRECORD *r = t->record; r && out.size() < 0x7FFF; r = r->nextCopy) out.push_back(r);
  return out;
}

// The order is fixed: the attached header first, then the Records in chain order. A detached
// header is left out.
std::vector<void *> childBands(FORMTABLE *t) {
  std::vector<void *> out;
  if (FORMOBJ *h = attachedHeader(t)) out.push_back(h);
  for (FORMRECORD *r : recordChain(t)) out.push_back(r);
  return out;
}

// The rectangle holds offsets from the frame's edges, so the right one is negated: r.right of -80
// gives a margin of 80. A frame without the slot yields 0 for both, and either output pointer may
// be null.
void innerMargins(void *frame, int32_t *left, int32_t *right) {
  RS2RECT r{0, 0, 0, 0};
  if (auto inner = slotOf<FO_GETINNERRECT>(frame, FO_getInnerRect)) inner(frame, &r);
  if (left) *left = r.left;
  if (right) *right = -r.right;
}

void setRect(void *object, const RS2RECT &r) {
  RS2RECT n = r;
  Rs2SetObjectRect(object, &n);
}

namespace {

// The first child of the given class inside the TableFrame prototype's child of class band.
void *protoChild(FORMMGR *d, uint16_t band, uint16_t cls) {
  // Only two levels are searched, the prototype's bands and their direct children. A band without
  // a matching child does not end the search; the next band of that class is tried.
  void *proto = d ? FMGETPROTO(d, &TableFrameClass) : nullptr;
  for (RS2OBJECT *b = proto ? Rs2Head(proto)->firstChild : nullptr; b; b = b->next) {
    if (!isKindOf(b, band)) continue;
    // Asking for the band's own class returns the band itself.
    if (cls == band) return b;
    for (RS2OBJECT *c = b->firstChild; c; c = c->next)
      if (isKindOf(c, cls)) return c;
  }
  return nullptr;
}

void *cloneProto(FORMMGR *d, void *proto) {
  auto clone = slotOf<RS2_CLONE>(proto, FO_clone);
  void *c = clone ? clone(proto, 7, d) : nullptr;
  if (!c) return nullptr;
  // The clone must belong to the document it is made for, which need not be the prototype's. The
  // cloneLink is then cleared on both sides, so no link set while cloning outlives this call.
  Rs2Head(c)->document = &d->head;
  if (FOisFormObj(c)) FMobj(c)->cloneLink = nullptr;
  if (FOisFormObj(proto)) FMobj(proto)->cloneLink = nullptr;
  return c;
}

} // namespace

void *newLabel(FORMMGR *d) {
  void *l = nullptr;
  if (void *p = protoChild(d, CID_HEADER, CID_TEXT)) l = cloneProto(d, p);
  if (!l) {
    // Without a usable prototype the text class is looked up by its id; if that fails too, the
    // caller gets null.
    OBJCLASS *text = Rs2ClassById(CID_TEXT);
    l = text ? FMCREATEOBJECTOFCLASS(d, text) : nullptr;
  }
  if (l) Rs2Head(l)->objFlags |= TF_LABEL_AUTOMATIC;
  return l;
}

FORMOBJ *newField(FORMMGR *d) {
  void *f = nullptr;
  if (void *p = protoChild(d, CID_RECORD, CID_FIELD)) f = cloneProto(d, p);
  if (!f) f = FMCREATEOBJECTOFCLASS(d, &FieldClass);
  // Set on both paths, so a display type brought along from the prototype is overridden.
  if (f) FFfield(f)->displayType = FDT_PLAIN;
  return FMobj(f);
}

const char *unboundText() {
  static char text[FFL_TEXTMAX + 1] = "";
  // The text is loaded on the first call and kept in the static buffer, as is the fallback.
  // Callers share that buffer and must not free it.
  if (!text[0] && FMloadString(FFL_STR_UNBOUND, text, sizeof text) <= 0) std::strcpy(text, "LABEL");
  return text;
}

void setupLabel(void *label, const char *text) {
  RS2RECT r;
  // The rectangle is read before the text changes, since setting the text may resize the label.
  // Width and height are then put back from it and the extents follow: a label of 1200 by 300 ends
  // at that size whatever its text. A null text means the unbound text, while an empty string is
  // used as given.
  Rs2GetObjectRect(label, &r);
  Rs2Head(label)->stateFlags &= ~0x0004; // no longer being edited
  FFsetLabelText(label, text ? text : unboundText());
  FFsetLabelWidth(label, r.right - r.left);
  RS2OBJECT *h = Rs2Head(label);
  h->height = r.bottom - r.top;
  h->extentW = h->width, h->extentH = h->height;
}

} // namespace tf

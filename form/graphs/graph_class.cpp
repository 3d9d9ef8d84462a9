// The Graph class (class id 10): create, destroy, clone, layout, inner
// rectangle, invalidation, run-mode changes, clipboard and selection, and
// the class record's slots and property table.
//
// A new Graph holds table data with three unbound columns, window size,
// minimum points and maximum groups 8, and draws sample values until run
// mode gathers its rows. A clone owns everything it points at: its chart
// record, its columns, definitions and labels, and (sound form) no summary
// answer of the source: the copy builds its own when it needs one, so
// closing either never leaves the other reading a freed answer.
#include "fmgraph.h"
#include "graph_internal.h"

#include "fieldservices.h"
#include "fmerrors.h"
#include "formfield.h"
#include "fmneighbours.h"
#include "fmquery.h"
#include "fmservices.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

namespace {

// The cast drops the signature, so nothing checks a slot function against its slot. Each function
// put in the table must match by hand the type its callers use, such as RS2_CREATE or RS2_CLONE,
// because a call through another type is undefined.
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

bool inDesign(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
// A null document answers false here and in inDesign, so Graph_setRunMode takes the run branch for
// a graph without a document.
bool inReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }

// Sets the plain fields only. The chart, the label offsets, the data kind and the graph type are
// set by Graph_create around this call.
void initFields(GRAPHOBJ *g) {
  g->frameColor = 0xFFFFFFFFu;
  g->fill = FILLVALUE{0, 0, 0};
  g->frame = FRAMEVALUE{0, 0, 0};
  g->boundLink = g->dataLink = nullptr;
  g->answerDesc = nullptr;
  g->answerPosition = 0;
  g->dataMatrix = nullptr;
  g->labelChars = nullptr;
  g->labelOffsets = nullptr;
  g->windowOffset = 0;
  g->savedRunPosition = 0;
  g->deviceOrigin[0] = g->deviceOrigin[1] = g->chartOrigin[0] = g->chartOrigin[1] = 0;
  g->curSeries = g->curPoint = 0;
  g->newColumnRef = FIELDREF{};
  g->rowStride = 0;
  g->sourceRows = 0;
  g->rowsRead = 0;
  g->matrixRows = 0;
  g->userLink = nullptr;
  // A plain assignment that drops whatever bits were there, so GS_VALID can only be added after
  // this function has run.
  g->graphState = GS_CHARTDIRTY;
  g->labelPool = nullptr;
  g->labelPoolSize = 0;
  // The count must agree with the null arrays below until GRsetColumnCount makes the first
  // columns.
  g->columnCount = 0;
  g->defRefs = g->columnRefs = nullptr;
  g->minPoints = g->windowSize = g->maxGroups = GR_DEFAULTCOUNT;
  g->customLabelMask = 0;
  g->walkColumn = -1;
}

// Returns null on failure. Both blocks are allocated before the parent's create, so running out of
// memory there leaves no half-made object to undo.
void *Graph_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  CHARTREC *chart = GRallocChart();
  // The offsets array holds columnCount + 3 entries, and the count is still 0 here. With 3 columns
  // it needs 6: four titles (labels 0 to 3) and two series (labels 4 and 5).
  auto *offsets = static_cast<uint16_t *>(SrvAlloc(3 * sizeof(uint16_t)));
  if (!chart || !offsets) {
    GRfreeChart(chart);
    SrvFree(offsets);
    return nullptr;
  }
  void *made = GRparent<RS2_CREATE>(FO_create)(self, ctx, a, b);
  if (!made) {
    GRfreeChart(chart);
    SrvFree(offsets);
    return nullptr;
  }
  GRAPHOBJ *g = GRgraph(made);
  g->obj.foFlags &= uint16_t(~FOF_NOTHINGVISIBLE);
  g->dataKind = GK_TABLE;
  initFields(g);
  g->chart = chart;
  g->labelPoolOffsets = offsets;
  GRinitChart(g);
  // The type is read back from the chart record, so the graph starts with the engine's own
  // default. GRinitChart must have run before this, and GRtypeRefresh follows because typeFlags
  // depends on graphType.
  g->graphType = GRchartWord(g, GRkey(0, GRP_TYPE));
  GRtypeRefresh(g);
  g->graphState |= GS_VALID;
  GRreset(g);
  GRchartDefaults(g);
  // Column 0 is the category and columns 1 and 2 are values. A nonzero result means failure.
  if (GRsetColumnCount(g, 3)) {
    GRparent<RS2_DESTROY>(FO_destroy)(made);
    GRfreeChart(chart);
    SrvFree(offsets);
    return nullptr;
  }
  return made;
}

// Returns 0 when the parent refuses to destroy the object, which then keeps its chart and arrays,
// and 1 when it is gone.
int Graph_destroy(void *self) {
  GRAPHOBJ *g = GRgraph(self);
  if ((g->graphState & GS_ANSWEROPEN) && GRgetKind(g) != GK_TABLE) {
    GRcloseAnswer(g);
    g->graphState &= uint16_t(~GS_ANSWEROPEN);
  }
  GRleaveLinkUsers(g);
  GRfreeData(g);
  // The record cannot be read once the parent has destroyed it, so the pointers still to be freed
  // are kept in this local copy. Anything freed or closed through g must come before this line, or
  // the copy would hold stale pointers.
  GRAPHOBJ copy = *g;
  g->graphState &= uint16_t(~GS_VALID);
  if (!GRparent<RS2_DESTROY>(FO_destroy)(self)) {
    // The object lives on, so it counts as fully constructed again.
    g->graphState |= GS_VALID;
    return 0;
  }
  GRfreeChart(copy.chart);
  SrvFree(copy.columnRefs);
  SrvFree(copy.defRefs);
  SrvFree(copy.labelPool);
  SrvFree(copy.labelPoolOffsets);
  return 1;
}

// An empty source is a success that leaves null. The bytes are copied as they lie, so pointers
// inside the elements, such as a column's link, still point where the source's do.
template <class T> bool copyBlock(T *&to, const T *from, size_t count) {
  to = nullptr;
  if (!from || !count) return true;
  to = static_cast<T *>(SrvAlloc(count * sizeof(T)));
  if (to) memcpy(static_cast<void *>(to), from, count * sizeof(T));
  return to != nullptr;
}

// The copy's own arrays; false without memory (what was copied is freed).
bool copyArrays(GRAPHOBJ *c, const GRAPHOBJ *s) {
  // Grouped data has 3 definitions whatever the column count, while summary data has one per
  // column.
  uint16_t defs = GRgetKind(s) == GK_GROUPED ? 3 : s->columnCount;
  // The label offsets are relative to the start of the pool, so they stay right in the copied pool
  // without adjustment.
  bool ok = copyBlock(c->columnRefs, s->columnRefs, s->columnCount) &&
            copyBlock(c->defRefs, s->defRefs, s->defRefs ? defs : 0) &&
            copyBlock(c->labelPool, s->labelPool, s->labelPoolSize) &&
            copyBlock(c->labelPoolOffsets, s->labelPoolOffsets, size_t(s->columnCount) + 3);
  if (!ok) {
    SrvFree(c->columnRefs), SrvFree(c->defRefs), SrvFree(c->labelPool), SrvFree(c->labelPoolOffsets);
    c->columnRefs = c->defRefs = nullptr, c->labelPool = nullptr, c->labelPoolOffsets = nullptr;
  }
  return ok;
}

// A copy of a summary graph does not share the source's answer: its
// columns from that answer are cleared and it builds its own answer.
void detachAnswer(GRAPHOBJ *c, const GRAPHOBJ *s) {
  // Table data has no answer: its links belong to the form's tables, and the copy may go on using
  // them.
  if (GRgetKind(s) == GK_TABLE) return;
  // This writes to the columns, so it must run after copyArrays; earlier, it would clear the links
  // of the source's own columns.
  for (uint16_t i = 0; i < c->columnCount; ++i)
    if (s->dataLink && c->columnRefs[i].link == s->dataLink) c->columnRefs[i].link = nullptr;
  c->dataLink = nullptr;
  c->answerDesc = nullptr;
  // An answer open in the source becomes one still to be built in the copy. The pending bit is set
  // before the open bit is cleared, because the test reads the open bit.
  if (c->graphState & GS_ANSWEROPEN) c->graphState |= GS_ANSWERPENDING;
  c->graphState &= uint16_t(~GS_ANSWEROPEN);
}

void *Graph_clone(void *self, uint16_t flags, void *arg) {
  GRAPHOBJ *s = GRgraph(self);
  CHARTREC *chart = GRallocChart();
  if (!chart) return nullptr;
  void *made = GRparent<RS2_CLONE>(FO_clone)(self, flags, arg);
  if (!made) {
    GRfreeChart(chart);
    return nullptr;
  }
  GRAPHOBJ *c = GRgraph(made);
  FORMOBJ head = c->obj;
  // Everything after the FORMOBJ part is copied, pointers included, so for a moment both graphs
  // name the same blocks. A field added to GRAPHOBJ arrives here by itself, but one that owns
  // memory must also be replaced below, or both graphs would free it.
  memcpy(static_cast<void *>(&c->boundLink), &s->boundLink, sizeof(GRAPHOBJ) - offsetof(GRAPHOBJ, boundLink));
  c->obj = head;
  // A zero thickness takes the document's default in the copy, while the source keeps its zero.
  if (c->frame.thickness == 0) c->frame.thickness = int16_t(FMGETDEFAULTTHICKNESS(FOdocumentOf(made)));
  c->chart = chart;
  // Needs c->chart to be the new record already, since it saves that record's work block and
  // writes the copy's owner over the source's.
  GRcopyChart(c, s->chart);
  // The gathered rows stay with the source. The copy gathers its own, as GS_REGATHER below
  // demands.
  c->dataMatrix = nullptr;
  c->labelChars = nullptr;
  c->labelOffsets = nullptr;
  s->graphState |= GS_REGATHER;
  if (!copyArrays(c, s)) {
    GRparent<RS2_DESTROY>(FO_destroy)(made);
    GRfreeChart(chart);
    return nullptr;
  }
  // The link's user list holds the source and not the copy, so the copy starts outside it and has
  // to join for itself.
  c->graphState = uint16_t((c->graphState | GS_CHARTDIRTY | GS_REGATHER) & ~GS_LINKUSER);
  c->userLink = nullptr;
  detachAnswer(c, s);
  if (flags & 0x20) GRreset(c);
  return made;
}

// Keeps the device point of the object's top left corner, cut to 16 bits. Without a document the
// last origin stays.
uint16_t Graph_updateLayout(void *self) {
  GRAPHOBJ *g = GRgraph(self);
  if (FORMMGR *d = FOdocumentOf(self)) {
    RS2RECT r;
    Rs2GetObjectFormRect(self, &r);
    int32_t in[2] = {r.left, r.top}, out[2] = {0, 0};
    Rs2FormToDevice(d, out, in, 1);
    g->deviceOrigin[0] = int16_t(out[0]);
    g->deviceOrigin[1] = int16_t(out[1]);
  }
  return GRparent<FO_UPDATELAYOUT>(FO_updateLayout)(self);
}

// The frame is taken off first, so the parent, if it has this slot, works on the reduced
// rectangle.
void Graph_getInnerRect(void *self, RS2RECT *rect) {
  if (!rect) return;
  FOBINNERBOX(self, rect, GRgraph(self)->frame);
  if (auto parent = GRparent<FO_GETINNERRECT>(FO_getInnerRect)) parent(self, rect);
}

// A plain repaint: the 0 says the data is unchanged, so the gathered rows are kept.
uint16_t Graph_invalidate(void *self, const RS2RECT *rect) {
  GRinvalidate(GRgraph(self), rect, 0);
  return 0;
}

// The parent goes first, and the branches below then read the mode from the document's flags, not
// from the argument. A zero flag ends the work after the band notice.
uint16_t Graph_setRunMode(void *self, uint16_t flag) {
  uint16_t r = GRparent<RS2_SETRUNMODE>(FO_setRunMode)(self, flag);
  GRAPHOBJ *g = GRgraph(self);
  FORMMGR *d = FOdocumentOf(self);
  bool hidden = g->obj.head.stateFlags & 0x0060;
  if (d && inDesign(d) && inReport(d) && (g->graphState & GS_BOUND) && GRgetKind(g) == GK_TABLE && !hidden &&
      FLTOPOFVTUPLE(g->boundLink) == d->dataModel)
    GRmasterBandNotice(g, false);
  if (!flag) return r;
  if (inDesign(d)) {
    if (inReport(d) && GRgetKind(g) != GK_TABLE) {
      if (g->graphState & GS_ANSWEROPEN) GRcloseAnswer(g);
      g->graphState &= uint16_t(~GS_ANSWEROPEN);
      GRleaveLinkUsers(g);
    }
    // Design mode shows sample values, so the gathered rows can go.
    GRfreeData(g);
    GRdesignDefaults(g);
  } else if (g->graphState & GS_BOUND) {
    // The window starts again at the document's current record. Outside reports the rows are
    // gathered at the next paint; in a report this bit is not set here, and a summary graph joins
    // its link's users instead.
    g->windowOffset = 0;
    if (!inReport(d)) g->graphState |= GS_REGATHER;
    if (inReport(d) && GRgetKind(g) != GK_TABLE) GRjoinLinkUsers(g);
  }
  return r;
}

// Requests other than 1 leave *out untouched, and the result is 0 either way.
uint16_t Graph_clipboard(void *, uint16_t *out, uint16_t request) {
  if (request == 1 && out) *out = 12;
  return 0;
}

uint16_t Graph_select(void *self, uint16_t mode, uint16_t c) {
  GRAPHOBJ *g = GRgraph(self);
  // Series and point properties act on curSeries and curPoint, so after such a selection they
  // address the first series and its first point.
  if (mode & 1) g->curSeries = g->curPoint = 0;
  return GRparent<uint16_t (*)(void *, uint16_t, uint16_t)>(FO_select)(self, mode, c);
}

// The unnamed slot after the detach: an operation that does nothing.
uint16_t Graph_nothing(void *, void *) { return 0; }

// The property table (in table order): every value is handled by the set
// and get slots; the type bytes say how each value lies (word, long, text).
constexpr uint8_t W = RS2PT_WORD, L = RS2PT_LONG, T = RS2PT_TEXT, B = RS2PT_BOOL;
// Property 50 is the one entry with a real offset into the record.
const PROPDESC kProps[] = {
    {134, 0, nullptr, T, 0x03},
    {37, 0, nullptr, L, 0x0B},
    {36, 0, nullptr, W, 0x0B},
    {2, 0, nullptr, T, 0x03},
    {5, 0, nullptr, T, 0x0B},
    {126, 0, nullptr, W, 0x03},
    {99, 0, nullptr, W, 0x03},
    {101, 0, nullptr, W, 0x03},
    {102, 0, nullptr, W, 0x03},
    {103, 0, nullptr, W, 0x03},
    {29, 0, nullptr, W, 0x03},
    {13, 0, nullptr, W, 0x03},
    {124, 0, nullptr, W, 0x03},
    {125, 0, nullptr, W, 0x03},
    {14, 0, nullptr, W, 0x03},
    {15, 0, nullptr, W, 0x03},
    {19, 0, nullptr, W, 0x03},
    {20, 0, nullptr, W, 0x03},
    {16, 0, nullptr, W, 0x03},
    {17, 0, nullptr, W, 0x03},
    {18, 0, nullptr, W, 0x03},
    {22, 0, nullptr, W, 0x03},
    {23, 0, nullptr, W, 0x03},
    {24, 0, nullptr, W, 0x03},
    {21, 0, nullptr, W, 0x03},
    {141, 0, nullptr, W, 0x0F},
    {51, 0, nullptr, B, 0x03},
    {52, 0, nullptr, B, 0x03},
    {50, uint16_t(offsetof(FORMOBJ, head.objFlags)), nullptr, W, 0x0B},
    {151, 0, nullptr, W, 0x0B},
    {237, 0, nullptr, T, 0x03},
    {238, 0, nullptr, T, 0x03},
    {239, 0, nullptr, T, 0x03},
    {240, 0, nullptr, T, 0x03},
    {241, 0, nullptr, T, 0x03},
};
static_assert(sizeof kProps / sizeof kProps[0] == 35, "the Graph has 35 properties");

// The constructor of g_install fills the class record during static initialisation. Slots not
// named here keep what GraphClass already holds.
struct Install {
  Install() {
    OBJCLASS &c = GraphClass;
    // The size only ever grows, so a larger size already in the record is kept.
    c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(GRAPHOBJ));
    c.slots[FO_create] = P(Graph_create);
    c.slots[FO_destroy] = P(Graph_destroy);
    c.slots[FO_load] = P(GRloadSlot);
    c.slots[FO_fixup] = P(GRfixupSlot);
    c.slots[FO_save] = P(GRsaveSlot);
    c.slots[FO_clone] = P(Graph_clone);
    c.slots[FO_draw] = P(GRdrawSlot);
    c.slots[FO_updateLayout] = P(Graph_updateLayout);
    c.slots[FO_setProperty] = P(GRsetProperty);
    c.slots[FO_getProperty] = P(GRgetProperty);
    c.slots[FO_invalidate] = P(Graph_invalidate);
    c.slots[FO_setRunMode] = P(Graph_setRunMode);
    c.slots[FO_clipboard] = P(Graph_clipboard);
    c.slots[FO_getInnerRect] = P(Graph_getInnerRect);
    c.slots[FO_select] = P(Graph_select);
    c.slots[FO_instantiate] = P(GRinstantiateSlot);
    c.slots[FO_notify] = P(GRnotifySlot);
    c.slots[FO_detachFromDocument] = P(GRdetachSlot);
    c.slots[FO_attachToDocument] = P(Graph_nothing);
    c.slots[FO_canBind] = P(GRcanBindSlot);
    c.props = kProps;
    c.propCount = sizeof kProps / sizeof kProps[0];
  }
} g_install;

} // namespace

// Accepts null, an object without a class and classes derived from the Graph's.
bool GRisGraph(const void *o) { return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &GraphClass); }

// The flags are set before any repaint is asked for, so a paint that follows at once already finds
// them. For bound summary or grouped data the answer itself is out of date, and gathering again
// from it would show old values, so it is marked for building too.
void GRinvalidate(GRAPHOBJ *g, const RS2RECT *rect, uint16_t dataChanged) {
  if (dataChanged) {
    g->graphState |= GS_REGATHER;
    if ((g->graphState & GS_BOUND) && GRgetKind(g) != GK_TABLE) {
      g->graphState |= GS_ANSWERPENDING;
      if (FORMMGR *d = FOdocumentOf(g)) FDMrequestRepaint(d);
    }
  }
  // The document repaints the graph's area (or the rectangle given).
  FORMMGR *d = FOdocumentOf(g);
  // A document being destroyed is not asked to repaint, but the parent's invalidate below still
  // runs.
  if (d && !(d->objectFlags & DOF_DESTROYING))
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) extent(d, g, rect, 1);
  if (auto parent = GRparent<RS2_INVALIDATE>(FO_invalidate)) parent(g, rect);
}

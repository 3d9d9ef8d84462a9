// Gathering a Graph's rows: before a run-mode paint (and when a report
// places the graph) the rows of its data link are read into one matrix of
// doubles and, for every type but XY, one category label per row.
//
// A graph reads through a deep clone of its source (the data link climbed
// through one-to-one masters), so the document's own cursors and a
// report's run never move; its columns point at the clone's links while the rows are read and
// get their own back afterwards. Window types read windowSize records
// around the current record (windowOffset, clamped to the table's ends by
// the counting); the all-records types read from the first record.
//
// Limits: n doubles per row (series, plus the x value of an XY graph);
// at most 7679 / n - 1 rows, and at most 2046 for every type but XY, so
// the matrix stays below 61,440 bytes and the labels below 61,380. Rows
// beyond the cap are left out, and the graph says so: sourceRows keeps
// the source's count and GRcappedNote words the status text. Rows below
// minPoints (window types) are blank: the blank value, an empty label.
#include "fmgraph.h"
#include "graph_internal.h"

#include "ffvalue.h"
#include "fmerrors.h"
#include "fmrecord.h"
#include "tablelink.h"

#include <rs2value.h>
#include <srv.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A read-only deep clone of the engine cursors with record buffers of its
// own, the one-to-one details with it, tied to no document.
constexpr uint16_t CLONE_OPTIONS = CL_READONLY | CL_CURSOR | CL_ONETOONE | CL_BUFFER | CL_NODOCUMENT;
constexpr int64_t MOVE_STEP = 32000;

struct Pair {
  TABLELINK *source, *clone;
};

struct Gathering {
  GRAPHOBJ *g;
  FORMMGR *document;
  TABLELINK *source;
  TABLELINK *cursor;
  bool cloned = false;
  std::vector<Pair> pairs;
  uint16_t n = 0;         // doubles per row
  uint16_t format = 0;    // display format of category values
  uint32_t freeLabel = 0; // next free byte of labelChars
  bool xy = false;
};

void walk(TABLELINK *l, bool siblings, std::vector<TABLELINK *> &out) {
  for (; l; l = siblings ? l->next : nullptr) {
    out.push_back(l);
    if (l->oneToOne && (l->oneToOne->linkFlags & TL_ONETOONE)) walk(l->oneToOne, true, out);
  }
}

bool makePairs(Gathering &s) {
  std::vector<TABLELINK *> a, b;
  walk(s.source, false, a);
  walk(s.cursor, false, b);
  size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    s.pairs.push_back({i < a.size() ? a[i] : nullptr, i < b.size() ? b[i] : nullptr});
  return true;
}

TABLELINK *partner(const Gathering &s, TABLELINK *l, bool toClone) {
  for (const Pair &p : s.pairs)
    if ((toClone ? p.source : p.clone) == l) return toClone ? p.clone : p.source;
  return nullptr;
}

// Points every column at the clone's link (toClone) or back at the source's.
bool retarget(Gathering &s, bool toClone) {
  GRAPHOBJ *g = s.g;
  for (uint16_t i = 0; i < g->columnCount; ++i) {
    FIELDREF &c = g->columnRefs[i];
    if (!c.link) continue;
    TABLELINK *other = partner(s, c.link, toClone);
    if (!other) return false;
    c.link = other;
  }
  return true;
}

bool inReport(const FORMMGR *d) { return d && (d->docFlags & DF_REPORT); }

uint16_t prepare(Gathering &s) {
  GRAPHOBJ *g = s.g;
  int n = GRchartWord(g, GRkey(0, GRP_SERIESCOUNT));
  if (n < 1) n = 1, s.source = s.cursor = nullptr;
  if (s.xy) ++n;
  s.n = uint16_t(n);
  // A report reads through a clone as a form does: the report run's own
  // position is never moved by a graph on its page.
  if (!s.source) return 0;
  while (s.source->master && (s.source->linkFlags & TL_ONETOONE)) s.source = s.source->master;
  s.cursor = FMCREATECLONEDCURSOR(s.source, CLONE_OPTIONS);
  if (!s.cursor) return FMERR_NOMEM;
  s.cloned = true;
  makePairs(s);
  if (!retarget(s, true)) return FMERR_NOMEM;
  return 0;
}

void cleanUp(Gathering &s) {
  if (!s.cloned) return;
  retarget(s, false);
  FMDELETECLONEDCURSOR(s.cursor);
  s.cloned = false;
}

int16_t moveBy(TABLELINK *l, int16_t n) {
  int16_t moved = 0;
  FMMOVERECORD(l, n, &moved);
  return moved;
}

// Rows of the record window (the caller caps them); moves windowOffset to the table's ends.
int32_t countWindow(Gathering &s) {
  GRAPHOBJ *g = s.g;
  if (FMdocumentMoveRecord(s.document, g, s.cursor, 0, 0, MV_SYNC)) return 0;
  int64_t size = std::max<uint16_t>(g->windowSize, 1);
  int64_t t = int64_t(g->windowOffset) + size - 1;
  while (t) {
    int16_t step = int16_t(t > MOVE_STEP ? MOVE_STEP : t < -MOVE_STEP ? -MOVE_STEP : t);
    int16_t moved = moveBy(s.cursor, step);
    t -= moved;
    if (moved != step) break;
  }
  int64_t e = int64_t(g->windowOffset) + size - 1 - t;
  int16_t back = moveBy(s.cursor, int16_t(1 - size));
  g->windowOffset = int32_t(std::clamp<int64_t>(e + back, INT32_MIN, INT32_MAX));
  int64_t c = size;
  if (back != 1 - size) {
    int16_t d = moveBy(s.cursor, int16_t(size - 1));
    moveBy(s.cursor, int16_t(1 - size));
    c = d + 1;
  }
  FMSYNCHDETAILS(s.cursor);
  return int32_t(c);
}

// The rows the source offers, before the cap (all-records types count at
// most cap + 1: enough to know that rows are left out).
int32_t countRows(Gathering &s, uint32_t cap) {
  GRAPHOBJ *g = s.g;
  if (!s.cursor) return 0;
  if (inReport(s.document)) {
    int32_t n = FMNUMBERRECORDS(s.cursor);
    FMFIRSTRECORD(s.cursor);
    return std::clamp<int32_t>(n, 0, int32_t(cap) + 1);
  }
  if (!(g->typeFlags & GTF_ALLRECORDS)) return countWindow(s);
  if (FMFIRSTRECORD(s.cursor)) return 0;
  int16_t d = moveBy(s.cursor, int16_t(std::min<uint32_t>(cap, 0x7FFF)));
  FMFIRSTRECORD(s.cursor);
  FMSYNCHDETAILS(s.cursor);
  return d + 1;
}

// The value of one column at the cursor's record as a number or as text.
bool readValue(Gathering &s, const FIELDREF &c, bool text, double *number, char *label) {
  if (!c.link) return false;
  VALUEREC v;
  Rs2InitValue(&v);
  for (uint16_t &f : v.formats) f = s.format;
  if (FMFIELDGETVALUEPROP(c.link, c.field, &v) || (v.flags & RS2VF_BLANKMASK)) {
    Rs2FreeValue(&v);
    return false;
  }
  for (uint16_t &f : v.formats) f = s.format;
  VALUEREC out;
  Rs2InitValue(&out);
  bool ok = Rs2ConvertValue(&v, &out, text ? RS2VT_TEXT : RS2VT_NUMBER, text ? s.format : 0, nullptr) == 0 &&
            !(out.flags & RS2VF_BLANKMASK);
  if (ok && text) GRcopyText(label, out.data.text ? out.data.text : "", GR_LABELMAX + 1);
  if (ok && !text) *number = out.data.number;
  Rs2FreeValue(&out);
  Rs2FreeValue(&v);
  return ok;
}

void fetchRow(Gathering &s, uint32_t row, bool withSource) {
  GRAPHOBJ *g = s.g;
  double *slots = g->dataMatrix + size_t(row) * s.n;
  uint16_t next = 0;
  for (uint16_t i = 0; i < g->columnCount; ++i) {
    const FIELDREF &c = g->columnRefs[i];
    bool text = i == 0 && !s.xy;
    double v = GR_BLANK;
    char label[GR_LABELMAX + 1] = "";
    bool has = withSource && readValue(s, c, text, &v, label);
    if (text) {
      if (!has) label[0] = 0;
      size_t len = strlen(label);
      memcpy(g->labelChars + s.freeLabel, label, len + 1);
      g->labelOffsets[row] = uint16_t(s.freeLabel);
      s.freeLabel += uint32_t(len + 1);
    } else if (i == 0) {
      slots[s.n - 1] = has ? v : GR_BLANK;
    } else if (next < s.n - (s.xy ? 1 : 0)) {
      slots[next++] = has ? v : GR_BLANK;
    }
  }
  for (; next < s.n - (s.xy ? 1 : 0); ++next) slots[next] = GR_BLANK;
}

uint16_t advance(Gathering &s) {
  int16_t moved = 0;
  uint16_t e = FMMOVERECORD(s.cursor, 1, &moved);
  if (!inReport(s.document)) FMSYNCHDETAILS(s.cursor);
  if (!e && moved != 1) e = FMERR_SHORTMOVE;
  return e;
}

uint16_t allocate(Gathering &s, uint32_t w) {
  GRAPHOBJ *g = s.g;
  g->dataMatrix = static_cast<double *>(SrvAlloc(std::max<size_t>(1, size_t(s.n) * w * sizeof(double))));
  g->rowStride = s.n;
  if (!s.xy) {
    g->labelChars = static_cast<char *>(SrvAlloc(std::max<size_t>(1, size_t(w) * GR_LABELROOM)));
    g->labelOffsets = static_cast<uint16_t *>(SrvAlloc(std::max<size_t>(1, size_t(w) * 2)));
    const FIELDREF &c0 = g->columnRefs[0];
    s.format = c0.valueType != ENG_FLD_ZSTRING
                   ? GRchartWord(g, GRkey(GRpath(GRC_XAXIS, GRC_AXISLABELS), GRP_FORMAT87))
                   : 0;
  }
  if (!g->dataMatrix || (!s.xy && (!g->labelChars || !g->labelOffsets))) {
    GRfreeData(g);
    return FMERR_NOMEM;
  }
  return 0;
}

uint16_t readRows(Gathering &s, uint32_t r) {
  for (uint32_t i = 0; i < r; ++i) {
    fetchRow(s, i, true);
    if (i + 1 == r) break;
    if (uint16_t e = advance(s)) {
      GRfreeData(s.g);
      return e;
    }
  }
  return 0;
}

} // namespace

bool GRisBlank(double v) {
  uint64_t bits = 0, blank = 0;
  memcpy(&bits, &v, 8);
  double b = GR_BLANK;
  memcpy(&blank, &b, 8);
  return bits == blank;
}

void GRfreeData(GRAPHOBJ *g) {
  SrvFree(g->dataMatrix);
  SrvFree(g->labelChars);
  SrvFree(g->labelOffsets);
  g->dataMatrix = nullptr;
  g->labelChars = nullptr;
  g->labelOffsets = nullptr;
  g->matrixRows = 0;
}

uint16_t GRgather(GRAPHOBJ *g, FORMMGR *document, void *band, uint16_t runFlag) {
  (void)band, (void)runFlag;
  GRfreeData(g);
  if (!g->columnRefs || !g->columnCount) return FMERR_NOTHING;
  Gathering s{g, document, g->dataLink, g->dataLink};
  s.xy = g->graphType == GT_XY;
  uint16_t e = prepare(s);
  if (e) {
    cleanUp(s);
    return e;
  }
  uint32_t cap = GR_MATRIXLIMIT / s.n - 1;
  if (!s.xy) cap = std::min<uint32_t>(cap, GR_ROWCAP);
  int32_t counted = std::max(countRows(s, cap), 0);
  int32_t c = std::min<int32_t>(counted, int32_t(cap));
  uint32_t w = (g->typeFlags & GTF_ALLRECORDS) ? uint32_t(c) : std::max<uint32_t>(uint32_t(c), g->minPoints);
  w = std::min(w, cap);
  // Rows left out by the cap are said, not dropped silently.
  g->sourceRows = counted;
  if (counted > c && s.cursor && (g->typeFlags & GTF_ALLRECORDS)) {
    int32_t total = FMNUMBERRECORDS(s.cursor);
    g->sourceRows = total > counted ? total : counted;
  }
  e = allocate(s, w);
  uint32_t r = std::min<uint32_t>(uint32_t(c), w);
  if (!e) e = readRows(s, r);
  cleanUp(s);
  if (e) return e;
  for (uint32_t i = r; i < w; ++i) fetchRow(s, i, false);
  g->rowsRead = uint16_t(r);
  g->matrixRows = uint16_t(w);
  GRsetChartWord(g, GRkey(0, GRP_POINTCOUNT), uint16_t(w));
  g->graphState &= uint16_t(~GS_REGATHER);
  return 0;
}

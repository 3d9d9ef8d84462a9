// The record window of a form Graph (the windowSize records it shows
// around the document's current record) and its moves, the sample values
// the chart shows while no data is gathered, and the default titles.
//
// windowOffset is a signed 32-bit offset from the current record. The
// first- and last-record actions move it to the ends of the 32-bit range
// so that the next gathering stops at the table's first or last record;
// their deltas are computed in unsigned arithmetic, so no move overflows.
#include "fmgraph.h"
#include "graph_internal.h"

#include "cvwform.h"
#include "fmerrors.h"
#include "fmevents.h"
#include "fmrecactions.h"
#include "tablelink.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>

namespace {

// Ids of string resources read with FMloadString. STR_CAPPED is a printf format that GRcappedNote
// fills, STR_GROUPEDBY is a prefix to which subTitle appends the field name, and the others are
// used whole.
enum : uint16_t {
  STR_UNDEFINED = 551,
  STR_YAXIS = 554,
  STR_XUNDEFINED = 563,
  STR_YUNDEFINED = 564,
  STR_GROUPEDBY = 562,
  STR_NOGROUP = 565,
  STR_CAPPED = 566,
};

// Fits a raw sample value into the axis limits when the axis has a fixed scale, and returns it as
// it is under autoscale. The raw range is first brought to a fraction: x runs from 1 to 8, y up to
// 15, and a stacked y up to 15 for each value column. With limits 0 and 100, a y of 3 becomes 3 /
// 15 = 0.2 and so 20.
double scaled(GRAPHOBJ *g, uint16_t axis, double v, bool xMode) {
  uint16_t path = GRpath(axis, GRC_SCALE);
  if (GRchartWord(g, GRkey(path, GRP_AUTOSCALE))) return v;
  double lo = GRchartDouble(g, GRkey(path, GRP_SCALEMIN)), hi = GRchartDouble(g, GRkey(path, GRP_SCALEMAX));
  // Limits entered the wrong way round are accepted; without the swap the samples would run
  // downwards.
  if (lo > hi) std::swap(lo, hi);
  if (xMode)
    v = (v - 1) / 7;
  else if ((g->typeFlags & GTF_STACKED) && g->columnCount > 2)
    v = v / ((g->columnCount - 1) * 15.0);
  else
    v = v / 15;
  return v * (hi - lo) + lo;
}

// The field name of a column into out (32 bytes), "" without one.
bool fieldName(const FIELDREF &f, char *out) {
  *out = 0;
  if (!f.link || !f.field) return false;
  return FMFIELDNAME(f.link, f.field, out) == 0 && *out;
}

// Writes a default text unless the user has set the label. Label 0, the main title, is the
// exception: a custom but empty text there gives way to the default again. The label numbers used
// here are 0 main, 1 sub, 2 y axis and 3 x axis.
void title(GRAPHOBJ *g, uint16_t path, uint16_t label, const char *text) {
  if (GRlabelCustom(g, label) && (label != 0 || *GRlabelText(g, 0))) return;
  char cut[GR_TITLEMAX + 1];
  GRcopyText(cut, text, sizeof cut);
  GRsetChartText(g, GRkey(path, GRP_TEXT), cut);
}

// out must have room for GR_TITLEMAX + 1 bytes.
void loaded(uint16_t id, char *out) { FMloadString(id, out, GR_TITLEMAX + 1); }

void mainTitle(GRAPHOBJ *g) {
  char t[64] = "";
  if ((g->graphState & GS_BOUND) && g->boundLink) {
    FMlinkDisplayName(g->boundLink, t, GR_TITLEMAX + 1, 160);
    // Lower the whole name, then raise its first character: "UMSATZ" becomes "Umsatz".
    AnsiLower(t);
    AnsiUpperBuff(t, 1);
  } else {
    loaded(STR_UNDEFINED, t);
  }
  title(g, GRpath(GRC_TITLE, GRC_TITLETEXT), 0, t);
}

// One bound value column gives the axis its field name, two or more give the general axis text,
// and none gives the undefined text. Grouped data has a single value, in defRefs[2]; the other
// kinds count from column 1, since column 0 is the category.
void yTitle(GRAPHOBJ *g) {
  uint16_t bound = 0;
  const FIELDREF *one = nullptr;
  uint16_t kind = GRgetKind(g);
  if (kind == GK_GROUPED) {
    if (g->defRefs && g->defRefs[2].link) bound = 1, one = &g->defRefs[2];
  } else {
    FIELDREF *a = kind == GK_TABLE ? g->columnRefs : g->defRefs;
    for (uint16_t i = 1; a && i < g->columnCount; ++i)
      if (a[i].link) ++bound, one = one ? one : &a[i];
  }
  char t[64] = "";
  if (bound >= 2)
    loaded(STR_YAXIS, t);
  else if (!bound || !fieldName(*one, t))
    loaded(STR_YUNDEFINED, t);
  title(g, GRpath(GRC_YAXIS, GRC_TITLETEXT), 2, t);
}

void subTitle(GRAPHOBJ *g) {
  char t[96] = "";
  if (GRgetKind(g) == GK_GROUPED) {
    loaded(STR_GROUPEDBY, t);
    char name[40] = "";
    // The length left in t is computed after the prefix is loaded, so a long field name is cut
    // rather than written past the end. Without a group field the prefix is overwritten, not
    // extended.
    if (g->defRefs && fieldName(g->defRefs[1], name))
      strncat(t, name, sizeof t - strlen(t) - 1);
    else
      loaded(STR_NOGROUP, t);
  }
  // Kinds other than grouped arrive here with an empty text, which clears a subtitle left from an
  // earlier grouping.
  title(g, GRpath(GRC_TITLE, GRC_SUBTITLE), 1, t);
}

} // namespace

double GRsampleValue(GRAPHOBJ *g, uint16_t p, uint16_t s) {
  double v;
  if (g->graphType == 12 || g->graphType == 17 || g->graphType == GT_XY) {
    int a = p & 7;
    // Points rise and fall in a cycle of eight: a runs 0 1 2 3 3 2 1 0. Series do the same in a
    // cycle of seven, b ending as 0 1 3 4 3 1 0. Point 5 of series 4 gives a = 2 and b = 3, hence
    // 5 + 3 + 1 = 9; the largest value is 11.
    if (a > 3) a = 7 - a;
    static const int base[4] = {0, 3, 5, 6};
    int b = s % 7;
    if (b > 3) b = 6 - b;
    if (b > 1) ++b;
    v = base[a] + b + 1;
  } else {
    v = 3.0 * p + s + 3;
  }
  return scaled(g, GRC_YAXIS, v, false);
}

double GRsampleX(GRAPHOBJ *g, uint16_t p) {
  // Points count from 0 and sample x values from 1, the start of the range that scaled() expects
  // in x mode.
  double v = p + 1;
  return g->graphType == GT_XY ? scaled(g, GRC_XAXIS, v, true) : v;
}

void GRdefaultTitles(GRAPHOBJ *g) {
  if (!g->chart) return;
  mainTitle(g);
  subTitle(g);
  char t[64] = "";
  if (!g->columnRefs || !fieldName(GRgetKind(g) == GK_TABLE ? g->columnRefs[0]
                                   : g->defRefs             ? g->defRefs[0]
                                                            : g->columnRefs[0],
                                   t))
    loaded(STR_XUNDEFINED, t);
  title(g, GRpath(GRC_XAXIS, GRC_TITLETEXT), 3, t);
  yTitle(g);
}

// Added to windowOffset with wraparound, the delta lands on the smallest 32-bit value: from offset
// 5 it is 2147483643.
int32_t GRfirstRecordDelta(const GRAPHOBJ *g) { return int32_t(0x80000000u - uint32_t(g->windowOffset)); }

// The window size is taken off as well, so that offset plus size ends exactly at 2147483647.
int32_t GRlastRecordDelta(const GRAPHOBJ *g) {
  return int32_t(0x7FFFFFFFu - uint32_t(g->windowOffset) - uint32_t(g->windowSize));
}

uint16_t GRmoveWindow(GRAPHOBJ *g, int32_t delta) {
  FORMMGR *d = FOdocumentOf(g);
  if (!d) return FMERR_NOTHANDLED;
  // Focus and record are settled before the offset changes, so a refused focus move or a record
  // that cannot be left keeps the window where it is.
  if (uint16_t e = JOVMOVETO(d, g, 1)) return e;
  if (d->activeObject != g) return FMERR_NOTHANDLED;
  if (uint16_t e = FDMleaveRecordOf(d, d->dataModel, 0, nullptr)) return e;
  if (g->typeFlags & GTF_ALLRECORDS) return 0;
  g->windowOffset = int32_t(uint32_t(g->windowOffset) + uint32_t(delta));
  g->graphState |= GS_REGATHER;
  GRinvalidate(g, nullptr, 0);
  if (auto refresh = Rs2Slot<RS2_REFRESH>(Rs2Head(d)->cls, SLOT_Form_refresh)) refresh(d);
  return 0;
}

void GRrealignWindow(GRAPHOBJ *g, uint16_t insert, int32_t count) {
  if ((g->typeFlags & GTF_ALLRECORDS) || !g->dataLink || GRgetKind(g) != GK_TABLE) return;
  TABLELINK *l = GRclimbOneToOne(g->dataLink);
  int32_t size = g->windowSize, n = l->rowCount, r = l->currentRow;
  bool repaint = insert == 0;
  if (n == size) return;
  // 64-bit, because windowOffset may stand at either end of the 32-bit range and the sums below
  // would overflow there.
  int64_t start = g->windowOffset, end = start + size - 1, lo = r, hi = r;
  if (insert == 0 && n < size) {
    if (count == 0) {
      start = r, end = r + size - 1;
    } else {
      // With fewer rows than the window holds, the window follows the count and is then held
      // against the whole table. Size 8, 5 rows, offset 3 and count 2 give rows 1 to 8; row 0 lies
      // outside, so the shift is -1 and the offset becomes 0. Without a shift the new offset is
      // stored but nothing is gathered again.
      start -= count, end -= count;
      lo = 0, hi = n ? n - 1 : 0;
      repaint = false;
    }
  }
  int16_t shift = int16_t(lo < start ? lo - start : hi > end ? hi - end : 0);
  g->windowOffset = int32_t(start + shift);
  if (repaint || shift) {
    g->graphState |= GS_REGATHER;
    GRinvalidate(g, nullptr, 0);
  }
}

// Leaves out empty unless fewer rows were read than the source has. size must be at least 1, as
// the terminator is written first.
void GRcappedNote(const GRAPHOBJ *g, char *out, size_t size) {
  *out = 0;
  if (!g->dataMatrix || g->sourceRows <= int32_t(g->rowsRead)) return;
  char format[64] = "";
  FMloadString(STR_CAPPED, format, sizeof format);
  // The resource text must take an unsigned and then a long, in this order: rows read, rows in the
  // source.
  snprintf(out, size, format, unsigned(g->rowsRead), long(g->sourceRows));
}

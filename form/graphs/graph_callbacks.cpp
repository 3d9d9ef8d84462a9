// The exported callbacks the chart engine calls to pull a Graph's values,
// labels, number texts and fonts (fgcallbacks.h).
//
// In design mode, or while nothing is gathered, the data callbacks answer
// the sample values. A point or series index outside the gathered matrix
// answers blank, a label index outside the columns the empty text: the
// engine's indexes are never trusted to address memory.
//
// Fonts: font id GR_FONT_TITLE is the title style (12 points, bold), any
// other id the body text (8 points); each is made once per device height
// and kept for the library's lifetime.
#include "fgcallbacks.h"
#include "fmgraph.h"
#include "graph_internal.h"

#include "cvwform.h"
#include "tablelink.h"

#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <tuple>

namespace {

enum : uint16_t {
  STR_SAMPLEX = 559,
  STR_SERIES = 560,
  STR_GROUP = 561,
  STR_FAILED = 1000,
};
constexpr int32_t SAMPLE_DAY = 727198;    // 1 January 1992 in the day numbering of date values
constexpr uint16_t FONTTYPE_TRUETYPE = 4; // the type word of the fonts FGGETFONT makes

bool hasData(GRAPHOBJ *g) {
  FORMMGR *d = FOdocumentOf(g);
  return d && !(d->docFlags & DF_DESIGNMODE) && g->dataMatrix;
}

bool printing(GRAPHOBJ *g) {
  FORMMGR *d = FOdocumentOf(g);
  return d && (d->objectFlags & DOF_OUTPUTDEVICE);
}

int32_t zoomScale(GRAPHOBJ *g) {
  FORMMGR *d = FOdocumentOf(g);
  return d && d->zoomScale > 0 && !printing(g) ? d->zoomScale : 1024;
}

int16_t give(char *out, uint16_t limit, const char *text) {
  if (!out || !limit) return 0;
  GRcopyText(out, text, limit);
  return *out ? 1 : 0;
}

int16_t valueLabel(GRAPHOBJ *g, int16_t k, int16_t i, char *out, uint16_t limit) {
  if (i < 0) return give(out, limit, "");
  double v = 0;
  if (!FGGETGRAPHDATA(g, uint16_t(k), uint16_t(i), &v)) return give(out, limit, "");
  char text[64] = "";
  SrvFormatNumber(text, 0, v, GRchartWord(g, GRkey(GRpath(GRC_VALUELABELS), GRP_FORMAT87)));
  give(out, limit, text);
  return 1;
}

int16_t legendLabel(GRAPHOBJ *g, int16_t i, char *out, uint16_t limit) {
  if (i < 0) return give(out, limit, "");
  uint32_t label = uint32_t(i) + 4;
  if (label < 32 && GRlabelCustom(g, uint16_t(label))) {
    give(out, limit, GRlabelText(g, uint16_t(label)));
    return 1;
  }
  uint16_t kind = GRgetKind(g);
  if (kind != GK_TABLE || g->dataLink) {
    FIELDREF *a = kind != GK_TABLE ? g->defRefs : g->columnRefs;
    uint16_t n = kind == GK_GROUPED ? 3 : g->columnCount;
    uint32_t c = uint32_t(i) + 1;
    if (a && c < n && a[c].link) {
      char name[40] = "";
      FMFIELDNAME(a[c].link, a[c].field, name);
      give(out, limit, *name ? name : "?");
      return 1;
    }
  }
  char text[48] = "";
  FMloadString(kind == GK_GROUPED ? STR_GROUP : STR_SERIES, text, 31);
  char full[64];
  snprintf(full, sizeof full, "%s%d", text, i + 1);
  give(out, limit, full);
  return 1;
}

int16_t categoryLabel(GRAPHOBJ *g, int16_t i, char *out, uint16_t limit) {
  if (i < 0) return give(out, limit, "");
  if (hasData(g) && g->dataLink && g->labelChars && g->labelOffsets) {
    if (uint16_t(i) >= g->matrixRows) return give(out, limit, "");
    uint16_t o = g->labelOffsets[i];
    if (o >= uint32_t(g->matrixRows) * GR_LABELROOM) return give(out, limit, "");
    give(out, limit, g->labelChars + o);
    return 1;
  }
  uint16_t format = GRchartWord(g, GRkey(GRpath(GRC_XAXIS, GRC_AXISLABELS), GRP_FORMAT));
  const FIELDREF *c0 = g->columnRefs ? &g->columnRefs[0] : nullptr;
  bool bound = (g->graphState & GS_BOUND) && c0 && c0->link;
  char text[64] = "";
  uint16_t t = bound ? c0->valueType : 0;
  if (bound && GRisNumericType(t)) {
    SrvFormatShort(text, 0, int16_t(i + 1), format);
  } else if (bound && (t == 2 || (t == 11 && GRgetKind(g) != GK_TABLE))) {
    SrvFormatDate(text, 0, SAMPLE_DAY + i, format);
  } else {
    char x[8] = "";
    FMloadString(STR_SAMPLEX, x, sizeof x);
    snprintf(text, sizeof text, "%s%d", x, i + 1);
  }
  give(out, limit, text);
  return 1;
}

} // namespace

extern "C" {

int16_t FGGETGRAPHDATA(void *graph, uint16_t p, uint16_t s, double *out) {
  if (!graph || !out) return 0;
  GRAPHOBJ *g = GRgraph(graph);
  if (!hasData(g)) {
    *out = GRsampleValue(g, p, s);
    return 1;
  }
  // The slots of the values: the x slot of an XY row is not a series.
  uint16_t series = g->graphType == GT_XY && g->rowStride ? uint16_t(g->rowStride - 1) : g->rowStride;
  if (p >= g->matrixRows || s >= series) {
    *out = GR_BLANK;
    return 0;
  }
  *out = g->dataMatrix[size_t(p) * g->rowStride + s];
  return GRisBlank(*out) ? 0 : 1;
}

int16_t FGGETGRAPHDATAX(void *graph, uint16_t p, uint16_t, double *out) {
  if (!graph || !out) return 0;
  GRAPHOBJ *g = GRgraph(graph);
  if (!hasData(g)) {
    *out = GRsampleX(g, p);
    return 1;
  }
  if (p >= g->matrixRows || !g->rowStride) {
    *out = GR_BLANK;
    return 0;
  }
  *out = g->dataMatrix[(size_t(p) + 1) * g->rowStride - 1];
  return GRisBlank(*out) ? 0 : 1;
}

int16_t FGGETGRAPHLABEL(void *graph, int16_t k, int16_t i, char *out, uint16_t limit, void *) {
  if (!graph) return give(out, limit, "");
  GRAPHOBJ *g = GRgraph(graph);
  if (k >= 0) return valueLabel(g, k, i, out, limit);
  if (k == -1) return legendLabel(g, i, out, limit);
  if (k == -2) return categoryLabel(g, i, out, limit);
  return give(out, limit, "");
}

int16_t FGREALTOSTR(void *, double value, char *out, uint16_t, uint16_t format) {
  if (!out) return 0;
  if (SrvFormatNumber(out, 0, value, format) == 0) return 1;
  FMloadString(STR_FAILED, out, 64);
  return 0;
}

HFONT FGGETFONT(void *graph, uint16_t id, uint16_t escapement) {
  static std::map<std::tuple<uint16_t, int, uint16_t>, HFONT> fonts;
  int points = id == GR_FONT_TITLE ? 12 : 8;
  int32_t scale = graph ? zoomScale(GRgraph(graph)) : 1024;
  int ppi = graph && printing(GRgraph(graph)) ? 300 : 96;
  int height = -int(int64_t(points) * ppi * scale / (72 * 1024));
  HFONT &f = fonts[{id, height, escapement}];
  if (!f)
    f = CreateFont(height, 0, int16_t(escapement), int16_t(escapement),
                   id == GR_FONT_TITLE ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                   "MS Sans Serif");
  return f;
}

uint16_t FGGETFONTTYPE(void *, uint16_t) { return FONTTYPE_TRUETYPE; }

int16_t FGEXPANDSTRING(void *, const char *source, char *out, uint16_t) {
  if (out) GRcopyText(out, source ? source : "", 256);
  return 1;
}

int16_t FGSETPAGE(uint16_t, uint16_t, uint16_t) { return 0; }
int16_t FGERROR(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 1; }
int16_t FGGETGRAPHSTRING(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
int16_t FGBINDFIELD(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {
  return 0;
}
int16_t FGBINDDIALOG(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {
  return 0;
}
int16_t FGNUMBERDIALOG(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {
  return 0;
}

} // extern "C"

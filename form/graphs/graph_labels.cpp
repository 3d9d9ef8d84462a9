// Custom label texts of a Graph, kept outside the chart record: label 0
// the main title, 1 the subtitle, 2 the y-axis title, 3 the x-axis title,
// 4 + s the legend label of series s.
//
// labelPool is one block of zero-ended texts whose first byte is 0 (the
// empty text at offset 0) and whose last byte is 0; labelPoolOffsets has
// columnCount + 3 entries, the offset of each label's text or 0 for none.
// A text is replaced in place when the pool keeps its size, else the pool
// is built again with the text's bytes moved; every size is computed in
// 32 bits and checked, so no pool size goes negative or past 65535, and a
// label whose custom bit lies beyond the 32-bit mask has no custom text.
#include "fmgraph.h"
#include "graph_internal.h"

#include "fmerrors.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>
#include <vector>

namespace {

bool indexValid(const GRAPHOBJ *g, uint32_t i) {
  return i < uint32_t(g->columnCount) + 3 && i < 32 && g->labelPoolOffsets;
}

// The length of the text at offset o, bounded by the pool.
uint32_t textLength(const GRAPHOBJ *g, uint16_t o) {
  if (!g->labelPool || o >= g->labelPoolSize) return 0;
  return uint32_t(strnlen(g->labelPool + o, g->labelPoolSize - o));
}

} // namespace

uint16_t GRlabelIndex(const GRAPHOBJ *g, uint16_t path) {
  uint16_t middle = (path >> 5) & 0x1F, inner = path & 0x1F;
  switch (middle ? middle : inner) {
  case GRC_TITLE: return inner == GRC_SUBTITLE ? 1 : 0;
  case GRC_XAXIS: return 3;
  case GRC_YAXIS: return 2;
  case GRC_SERIES: return uint16_t(g->curSeries + 4);
  default: return 0;
  }
}

const char *GRlabelText(const GRAPHOBJ *g, uint16_t i) {
  if (!indexValid(g, i) || !g->labelPool) return "";
  uint16_t o = g->labelPoolOffsets[i];
  return o && o < g->labelPoolSize ? g->labelPool + o : "";
}

bool GRlabelCustom(const GRAPHOBJ *g, uint16_t i) { return i < 32 && (g->customLabelMask >> i & 1u); }

void GRsetLabelCustom(GRAPHOBJ *g, uint16_t i, bool on) {
  if (i >= 32) return;
  if (on)
    g->customLabelMask |= 1u << i;
  else
    g->customLabelMask &= ~(1u << i);
}

uint16_t GRsetLabelText(GRAPHOBJ *g, uint16_t i, const char *text, bool *changed) {
  *changed = false;
  if (!indexValid(g, i)) return 0;
  if (!text) text = "";
  uint32_t len = uint32_t(strnlen(text, 255));
  uint32_t add = len ? len + 1 : 0;
  uint16_t o = g->labelPoolOffsets[i];
  uint32_t old = o ? textLength(g, o) + 1 : 0;
  int64_t wanted = int64_t(g->labelPoolSize) + add - old;
  int64_t size = wanted <= 1 ? 0 : wanted + (g->labelPoolSize ? 0 : 1);
  if (size < 0 || size > 0xFFFF) return FMERR_NOMEM;
  if (size == g->labelPoolSize && size) {
    *changed = strncmp(g->labelPool + o, text, len + 1) != 0;
    if (len) memcpy(g->labelPool + o, text, len + 1);
    return 0;
  }
  *changed = true;
  char *pool = size ? static_cast<char *>(SrvAlloc(size_t(size))) : nullptr;
  if (size && !pool) return FMERR_NOMEM;
  // The pool without the old text, the new text appended before the final 0.
  uint32_t at = 1;
  if (pool) pool[0] = 0;
  uint16_t n = uint16_t(g->columnCount + 3);
  uint16_t *offs = g->labelPoolOffsets;
  std::vector<uint16_t> placed(n, 0);
  for (uint16_t k = 0; k < n; ++k) {
    if (k == i || !offs[k] || !g->labelPool || offs[k] >= g->labelPoolSize) continue;
    uint32_t l = textLength(g, offs[k]) + 1;
    if (!pool || at + l > size) continue; // a text the pool has no room for is dropped
    memcpy(pool + at, g->labelPool + offs[k], l);
    placed[k] = uint16_t(at);
    at += l;
  }
  uint16_t mine = 0;
  if (add && pool && at + add <= size) {
    memcpy(pool + at, text, add);
    mine = uint16_t(at);
    at += add;
  }
  if (pool) memset(pool + at, 0, size_t(size) - at);
  for (uint16_t k = 0; k < n; ++k) offs[k] = k == i ? mine : placed[k];
  SrvFree(g->labelPool);
  g->labelPool = pool;
  g->labelPoolSize = uint16_t(size);
  return 0;
}

void GRapplyLabel(GRAPHOBJ *g, uint32_t key, uint16_t i) {
  if (i > 3) return;
  if (!GRlabelCustom(g, i)) {
    if (!(g->graphState & GS_LOADED)) GRdefaultTitles(g);
    return;
  }
  const char *t = GRlabelText(g, i);
  if (i == 0 && !*t) return;
  GRsetChartText(g, GRkey(uint16_t(key >> 16), GRP_TEXT), t);
}

void GRapplyTitles(GRAPHOBJ *g) {
  static const uint16_t paths[4] = {GRpath(GRC_TITLE, GRC_TITLETEXT), GRpath(GRC_TITLE, GRC_SUBTITLE),
                                    GRpath(GRC_YAXIS, GRC_TITLETEXT), GRpath(GRC_XAXIS, GRC_TITLETEXT)};
  for (uint16_t i = 0; i < 4; ++i) GRapplyLabel(g, GRkey(paths[i], GRP_LABELTEXT), i);
}

// The Graph's stored records, after the FormObj part of its object record
// (little-endian; each length counts the 4-byte header):
//
//   23  main record: the 32 bytes of the Graph's own fields, then the
//       chart's look read through the property map (titles, legend,
//       chart, value labels, both axes, plot and point styles, points);
//       220 data bytes in versions 6 to 9, 222 in 5, 213 in 4, 169 in 3,
//       167 in 2
//   45  a word: the value labels' kind (property 122 of path 29)
//   24  16 series blocks: 20 bytes of the series value (22 in version
//       8), 6 more bytes in version 4, a 32-bit explode mask; versions
//       below 5 hold 13 blocks, each with a 4-byte word after the value
//   57  16 words: the word at offset 20 of each series value
//   25  the custom label pool (only with custom labels): first and last byte 0
//   26  its columnCount + 3 offsets, each inside the pool
//   27  one per column or definition while the graph is bound: index,
//       link number, value type, field number, operator, modifiers
//
// Every length is checked before a byte is read: the series record must
// have 16 x (value + extra + 4) bytes and hold the blocks read in every
// version; a pool not framed by zero bytes, an offset outside the pool, a
// column index beyond the columns, or any other malformed record refuses
// the load with SRVERR_OLDVERSION (0x811A). A record of a newer version is
// skipped when its tag is unknown.
#include "fmgraph.h"
#include "graph_internal.h"

#include "fmerrors.h"
#include "formfile.h"
#include "tablelink.h"

#include <srv.h>
#include <win/le.h>

#include <cstring>
#include <vector>

namespace {

enum : uint16_t { BAD = SRVERR_OLDVERSION, SERIES = 16, OLDSERIES = 13, MASKSLICES = 32 };

struct Reader {
  const uint8_t *p;
  size_t n, at = 0;
  const uint8_t *take(size_t k) {
    if (n - at < k) return nullptr;
    at += k;
    return p + at - k;
  }
};

// Property values as packed bytes: a compound's record, or a simple value's bytes.
void getBytes(GRAPHOBJ *g, uint16_t path, uint16_t id, uint8_t *out, size_t size) {
  uint8_t buf[32] = {};
  GRgetProperty(g, id, path, buf);
  memcpy(out, buf, size);
}

uint16_t setBytes(GRAPHOBJ *g, uint16_t path, uint16_t id, const uint8_t *in, size_t size) {
  uint8_t buf[32] = {};
  GRgetProperty(g, id, path, buf);
  memcpy(buf, in, size);
  uint16_t e = GRsetProperty(g, id, path, buf);
  return e == FMERR_NOACCESS || e == FMERR_BADPROPERTY ? 0 : e;
}

const uint16_t P14 = GRpath(GRC_TITLE), P1425 = GRpath(GRC_TITLE, GRC_TITLETEXT),
               P1426 = GRpath(GRC_TITLE, GRC_SUBTITLE);

void putRaw(const GRAPHOBJ *g, uint8_t *o) {
  CvPutLe32(o, g->frameColor);
  CvPutLe32(o + 4, g->fill.colour);
  o[8] = g->fill.pattern;
  CvPutLe16(o + 9, g->graphType);
  o[11] = g->frame.style;
  CvPutLe32(o + 12, g->frame.colour);
  CvPutLe16(o + 16, uint16_t(g->frame.thickness));
  CvPutLe16(o + 18, g->minPoints);
  CvPutLe16(o + 20, g->windowSize);
  CvPutLe16(o + 22, g->columnCount);
  CvPutLe16(o + 24, g->maxGroups);
  CvPutLe32(o + 26, g->customLabelMask);
  CvPutLe16(o + 30, g->dataKind);
}

// The raw part over the fields; answers the stored column count and kind.
void takeRaw(GRAPHOBJ *g, const uint8_t *o, size_t size, uint16_t *count, uint16_t *kind) {
  g->frameColor = CvGetLe32(o);
  g->fill.colour = CvGetLe32(o + 4);
  g->fill.pattern = o[8];
  g->graphType = CvGetLe16(o + 9);
  g->frame.style = o[11];
  g->frame.colour = CvGetLe32(o + 12);
  g->frame.thickness = int16_t(CvGetLe16(o + 16));
  g->minPoints = CvGetLe16(o + 18);
  g->windowSize = CvGetLe16(o + 20);
  *count = CvGetLe16(o + 22);
  g->maxGroups = CvGetLe16(o + 24);
  g->customLabelMask = CvGetLe32(o + 26);
  *kind = size >= 32 ? uint16_t(CvGetLe16(o + 30) & GK_MASK) : uint16_t(GK_TABLE);
  if (size >= 32) g->dataKind = uint16_t((CvGetLe16(o + 30) & ~GK_MASK) | (g->dataKind & GK_MASK));
}

uint16_t writeMain(GRAPHOBJ *g, SRVSTREAM *s) {
  uint8_t o[220] = {};
  putRaw(g, o);
  uint32_t colour = 0;
  GRgetProperty(g, GRP_COLOUR, P14, &colour);
  CvPutLe32(o + 32, colour);
  getBytes(g, P14, GRP_FILL, o + 36, 5);
  getBytes(g, P1425, GRP_TEXTSTYLE, o + 41, 6);
  getBytes(g, P1426, GRP_TEXTSTYLE, o + 47, 6);
  getBytes(g, 0, GRC_LEGEND, o + 53, 17);
  getBytes(g, 0, GRC_CHART, o + 70, 14);
  getBytes(g, 0, GRC_VALUELABELS, o + 84, 10);
  for (int k = 0; k < 2; ++k) {
    uint16_t axis = k ? GRC_YAXIS : GRC_XAXIS;
    uint8_t *a = o + (k ? 138 : 94);
    getBytes(g, GRpath(axis), GRC_SCALE, a, 28);
    getBytes(g, GRpath(axis), GRC_AXISLABELS, a + 28, 10);
    getBytes(g, GRpath(axis, GRC_TITLETEXT), GRP_TEXTSTYLE, a + 38, 6);
  }
  for (int k = 0; k < 4; ++k) getBytes(g, 0, uint16_t(GRC_PLOT + k), o + 182 + 9 * k, 9);
  CvPutLe16(o + 218, GRchartWord(g, GRkey(0, GRP_POINTCOUNT)));
  for (uint16_t at : {86, 124, 168}) SrvFormatTableMark(CvGetLe16(o + at));
  return SrvStreamWriteRecord(s, GRREC_MAIN, o, sizeof o);
}

uint32_t explodeMask(GRAPHOBJ *g) {
  uint32_t mask = 0;
  for (uint16_t j = 0; j < MASKSLICES; ++j) {
    uint16_t saved = g->curPoint, w = 0;
    g->curPoint = j;
    GRgetChartProperty(g, GRkey(GRpath(GRC_POINT), GRP_EXPLODE), &w);
    g->curPoint = saved;
    if (w) mask |= 1u << j;
  }
  return mask;
}

uint16_t writeSeries(GRAPHOBJ *g, SRVSTREAM *s) {
  uint16_t series = g->curSeries, point = g->curPoint;
  std::vector<uint8_t> blocks(SERIES * 24), words(SERIES * 2);
  for (uint16_t i = 0; i < SERIES; ++i) {
    g->curSeries = g->curPoint = i;
    uint8_t value[32] = {};
    getBytes(g, 0, GRC_SERIES, value, 22);
    memcpy(&blocks[i * 24], value, 20);
    g->curPoint = point;
    CvPutLe32(&blocks[i * 24 + 20], explodeMask(g));
    memcpy(&words[i * 2], value + 20, 2);
  }
  g->curSeries = series, g->curPoint = point;
  if (uint16_t e = SrvStreamWriteRecord(s, GRREC_SERIES, blocks.data(), blocks.size())) return e;
  return SrvStreamWriteRecord(s, GRREC_SERIESWORDS, words.data(), words.size());
}

uint16_t writeColumns(GRAPHOBJ *g, SRVSTREAM *s) {
  if (!g->boundLink) return 0;
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  for (uint16_t i = 0; i < n; ++i) {
    uint8_t o[9];
    CvPutLe16(o, i);
    o[2] = a[i].link ? uint8_t(a[i].link->number) : 0;
    CvPutLe16(o + 3, a[i].valueType);
    CvPutLe16(o + 5, a[i].field);
    o[7] = a[i].summaryOp;
    o[8] = a[i].summaryMods;
    if (uint16_t e = SrvStreamWriteRecord(s, GRREC_COLUMN, o, sizeof o)) return e;
  }
  return 0;
}

// ---- reading -------------------------------------------------------------------------------------

size_t mainSize(uint16_t v) {
  size_t axis = v < 4 ? 32 : 38, styles = v < 4 ? 0 : 6;
  return (v < 3 ? 30 : 32) + (v < 4 ? 11 : 9) + 2 * styles + (v < 4 ? 13 : 17) + (v < 6 ? 2 : 0) + 14 +
         (v < 4 ? 4 : 10) + 2 * (axis + styles) + 9 * (v < 5 ? 3 : 4) + 2;
}

uint16_t readLegend(GRAPHOBJ *g, Reader &r, uint16_t v) {
  uint8_t legend[17] = {};
  getBytes(g, 0, GRC_LEGEND, legend, 17);
  if (v >= 4) {
    memcpy(legend, r.take(17), 17);
  } else {
    const uint8_t *b = r.take(13);
    memcpy(legend, b, 2);
    memcpy(legend + 2, b + 4, 4);
    memcpy(legend + 6, b + 8, 5);
    getBytes(g, GRpath(GRC_LEGEND), GRP_TEXTSTYLE, legend + 11, 6);
  }
  return setBytes(g, 0, GRC_LEGEND, legend, 17);
}

void readAxis(GRAPHOBJ *g, Reader &r, uint16_t v, uint16_t axis) {
  uint8_t block[38] = {};
  if (v >= 4) {
    memcpy(block, r.take(38), 38);
    setBytes(g, GRpath(axis, GRC_TITLETEXT), GRP_TEXTSTYLE, r.take(6), 6);
  } else {
    memcpy(block, r.take(32), 32);
    getBytes(g, GRpath(axis, GRC_AXISLABELS), GRP_TEXTSTYLE, block + 32, 6);
  }
  setBytes(g, GRpath(axis), GRC_SCALE, block, 28);
  setBytes(g, GRpath(axis), GRC_AXISLABELS, block + 28, 10);
}

uint16_t readMain(GRAPHOBJ *g, const uint8_t *data, size_t size, uint16_t v) {
  if (size != mainSize(v)) return BAD;
  Reader r{data, size};
  uint16_t point = g->curPoint, count = 0, kind = GK_TABLE;
  size_t raw = v < 3 ? 30 : 32;
  takeRaw(g, r.take(raw), raw, &count, &kind);
  if (v < 3) kind = (g->obj.foFlags & GR_FOF_SUMMARY) ? GK_GROUPED : GK_TABLE;
  if (!count || count > GR_MAXCOLUMNS) return BAD; // a count no graph writes: the record is damaged
  if (uint16_t e = GRsetColumnCount(g, count)) return e;
  if (uint16_t e = GRsetDataKind(g, kind)) return e;
  GRsetChartWord(g, GRkey(0, GRP_TYPE), g->graphType);
  GRtypeRefresh(g);
  if (v < 4) r.take(2);
  setBytes(g, P14, GRP_COLOUR, r.take(4), 4);
  setBytes(g, P14, GRP_FILL, r.take(5), 5);
  if (v >= 4) {
    setBytes(g, P1425, GRP_TEXTSTYLE, r.take(6), 6);
    setBytes(g, P1426, GRP_TEXTSTYLE, r.take(6), 6);
  }
  if (uint16_t e = readLegend(g, r, v)) return e;
  if (v < 6) r.take(2);
  if (uint16_t e = setBytes(g, 0, GRC_CHART, r.take(14), 14)) return e;
  uint8_t labels[10] = {};
  getBytes(g, 0, GRC_VALUELABELS, labels, 10);
  memcpy(labels, r.take(v < 4 ? 4 : 10), v < 4 ? 4 : 10);
  if (uint16_t e = setBytes(g, 0, GRC_VALUELABELS, labels, 10)) return e;
  readAxis(g, r, v, GRC_XAXIS);
  readAxis(g, r, v, GRC_YAXIS);
  for (uint16_t k = v < 5 ? 1 : 0; k < 4; ++k)
    if (uint16_t e = setBytes(g, 0, uint16_t(GRC_PLOT + k), r.take(9), 9)) return e;
  GRsetChartWord(g, GRkey(0, GRP_POINTCOUNT), CvGetLe16(r.take(2)));
  g->curPoint = point;
  return 0;
}

uint16_t readSeries(GRAPHOBJ *g, const uint8_t *data, size_t size, uint16_t v) {
  size_t a = v == 8 ? 22 : 20, e = v == 4 ? 6 : 0, skip = v < 5 ? 4 : 0;
  size_t blocks = v < 5 ? OLDSERIES : SERIES, each = a + skip + e + 4;
  // One rule for every version: the stored length, and room for what is read.
  if (size != SERIES * (a + e + 4) || blocks * each > size) return BAD;
  uint16_t series = g->curSeries, point = g->curPoint;
  for (uint16_t i = 0; i < blocks; ++i) {
    const uint8_t *b = data + i * each;
    g->curSeries = g->curPoint = i;
    uint8_t value[32] = {};
    getBytes(g, 0, GRC_SERIES, value, 22);
    memcpy(value, b, a);
    setBytes(g, 0, GRC_SERIES, value, 22);
    uint32_t mask = CvGetLe32(b + a + skip + e);
    for (uint16_t j = 0; j < MASKSLICES; ++j) {
      if (!(mask >> j & 1u)) continue;
      g->curPoint = j;
      uint16_t on = 1;
      GRsetChartProperty(g, GRkey(GRpath(GRC_POINT), GRP_EXPLODE), &on);
    }
  }
  g->curSeries = series, g->curPoint = point;
  return 0;
}

uint16_t readSeriesWords(GRAPHOBJ *g, size_t size) {
  if (size != SERIES * 2) return BAD;
  uint16_t series = g->curSeries, point = g->curPoint;
  for (uint16_t i = 0; i < SERIES; ++i) {
    g->curSeries = g->curPoint = i;
    uint8_t value[32] = {};
    getBytes(g, 0, GRC_SERIES, value, 22);
    CvPutLe16(value + 20, i);
    setBytes(g, 0, GRC_SERIES, value, 22);
  }
  g->curSeries = series, g->curPoint = point;
  return 0;
}

uint16_t readPool(GRAPHOBJ *g, const uint8_t *data, size_t size) {
  SrvFree(g->labelPool);
  g->labelPool = nullptr;
  g->labelPoolSize = 0;
  if (!size || size > 0xFFFF || data[0] || data[size - 1]) return BAD;
  g->labelPool = static_cast<char *>(SrvAlloc(size));
  if (!g->labelPool) return BAD;
  memcpy(g->labelPool, data, size);
  g->labelPoolSize = uint16_t(size);
  return 0;
}

uint16_t readOffsets(GRAPHOBJ *g, const uint8_t *data, size_t size) {
  if (size != (size_t(g->columnCount) + 3) * 2 || !g->labelPoolOffsets) return BAD;
  for (size_t i = 0; i < size / 2; ++i)
    if (CvGetLe16(data + 2 * i) >= g->labelPoolSize && CvGetLe16(data + 2 * i)) return BAD;
  // An offset of 0 is "no text"; every other one lies inside the pool.
  for (size_t i = 0; i < size / 2; ++i) g->labelPoolOffsets[i] = CvGetLe16(data + 2 * i);
  return 0;
}

uint16_t readColumn(GRAPHOBJ *g, const uint8_t *data, size_t size) {
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  if (!a || size != 9) return BAD;
  uint16_t i = CvGetLe16(data);
  if (i >= n) return BAD;
  FIELDREF f{};
  f.row = -1;
  f.kind = FR_FIELD;
  f.valueType = CvGetLe16(data + 3);
  f.field = CvGetLe16(data + 5);
  f.summaryOp = data[7];
  f.summaryMods = data[8];
  // The link number waits in the special word until the fix-up resolves it.
  f.special = data[2];
  a[i] = f;
  return 0;
}

uint16_t readRecord(GRAPHOBJ *g, const SRVRECORD &rec, const uint8_t *data, uint16_t v) {
  size_t n = rec.dataLength;
  switch (rec.tag) {
  case GRREC_MAIN: return readMain(g, data, n, v);
  case GRREC_SERIES: return readSeries(g, data, n, v);
  case GRREC_SERIESWORDS: return readSeriesWords(g, n);
  case GRREC_POOL: return readPool(g, data, n);
  case GRREC_POOLOFFSETS: return readOffsets(g, data, n);
  case GRREC_COLUMN: return readColumn(g, data, n);
  case GRREC_LABELKIND: {
    if (n != 2) return BAD;
    uint16_t w = CvGetLe16(data);
    return GRsetProperty(g, 122, GRpath(GRC_VALUELABELS), &w) == FMERR_NOMEM ? BAD : 0;
  }
  default: return v > GR_VERSION ? 0 : BAD;
  }
}

} // namespace

uint16_t GRsaveRecords(GRAPHOBJ *g, SRVSTREAM *s) {
  if (uint16_t e = writeMain(g, s)) return e;
  uint8_t kind[2];
  CvPutLe16(kind, GRchartWord(g, GRkey(GRpath(GRC_VALUELABELS), 122)));
  if (uint16_t e = SrvStreamWriteRecord(s, GRREC_LABELKIND, kind, 2)) return e;
  if (uint16_t e = writeSeries(g, s)) return e;
  if (g->labelPoolSize) {
    if (uint16_t e = SrvStreamWriteRecord(s, GRREC_POOL, g->labelPool, g->labelPoolSize)) return e;
    std::vector<uint8_t> o((size_t(g->columnCount) + 3) * 2);
    for (size_t i = 0; i < o.size() / 2; ++i) CvPutLe16(&o[2 * i], g->labelPoolOffsets[i]);
    if (uint16_t e = SrvStreamWriteRecord(s, GRREC_POOLOFFSETS, o.data(), o.size())) return e;
  }
  if (uint16_t e = writeColumns(g, s)) return e;
  return FOBTAGENDOFRECORD(s);
}

uint16_t GRloadRecords(GRAPHOBJ *g, SRVSTREAM *s, uint16_t v) {
  uint16_t e = SrvStreamReadRecords(s, FOREC_END, [&](const SRVRECORD &rec, const uint8_t *data) -> uint16_t {
    uint16_t r = readRecord(g, rec, data, v);
    if (r) return BAD;
    GRapplyTitles(g);
    return 0;
  });
  if (e) return BAD;
  g->graphState |= GS_CHARTDIRTY;
  GRdesignDefaults(g);
  return 0;
}

uint16_t GRfixup(GRAPHOBJ *g) {
  FORMMGR *d = FOdocumentOf(g);
  uint16_t n = 0;
  FIELDREF *a = GRkindArray(g, &n);
  for (uint16_t i = 0; i < n; ++i) {
    if (a[i].kind != FR_FIELD || a[i].link || !a[i].special) continue;
    a[i].link = d ? FMTABLEFROMID(d, a[i].special) : nullptr;
    a[i].special = 0;
  }
  GRrecomputeLinks(g);
  GRdropOtherTables(g, g->boundLink);
  GRrecomputeLinks(g);
  for (uint16_t path :
       {GRpath(GRC_VALUELABELS), GRpath(GRC_XAXIS, GRC_AXISLABELS), GRpath(GRC_YAXIS, GRC_AXISLABELS)}) {
    uint16_t id = GRchartWord(g, GRkey(path, GRP_FORMAT));
    if (id) GRsetChartWord(g, GRkey(path, GRP_FORMAT), SrvFormatTableMap(id));
  }
  return 0;
}

uint16_t GRloadSlot(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return GRparent<RS2_LOAD>(FO_load)(self, stream, mode);
  GRAPHOBJ *g = GRgraph(self);
  g->graphState |= GS_LOADED;
  uint16_t v = FMGETLOADVERSION(stream, CID_GRAPH);
  if (!v) return BAD;
  if (uint16_t e = GRparent<RS2_LOAD>(FO_load)(self, stream, mode)) return e;
  GRreset(g);
  return GRloadRecords(g, static_cast<SRVSTREAM *>(stream), v);
}

uint16_t GRsaveSlot(void *self, void *stream, uint16_t mode) {
  if (uint16_t e = GRparent<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  return GRsaveRecords(GRgraph(self), static_cast<SRVSTREAM *>(stream));
}

uint16_t GRfixupSlot(void *self, void *arg) {
  uint16_t r = GRparent<RS2_FIXUP>(FO_fixup)(self, arg);
  GRfixup(GRgraph(self));
  return r;
}

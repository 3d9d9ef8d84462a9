// The Graph's stored records: a hand-built record set of every stream
// version 2 to 9 read into the current layout, a graph saved, loaded and
// saved again byte for byte, and the malformed records refused (lengths,
// the label pool's framing, offsets outside the pool, column indexes).
#include "fmgraph.h"

#include "formtest.h"

#include <srv.h>
#include <win/le.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
// The length word counts the 4 header bytes as well as the data, so two data bytes give a length
// of 6. It is cut to 16 bits, so data must stay within 65531 bytes or the stored length wraps.
Bytes record(uint16_t tag, const Bytes &data) {
  Bytes out = le16(tag);
  Bytes len = le16(uint16_t(data.size() + 4));
  out.insert(out.end(), len.begin(), len.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Tag 0 with no data, thus the four bytes 0, 0, 4, 0. Each hand-built stream below closes with it.
const Bytes kEnd = record(0, {});

// The 32 raw bytes: type, minimum points, window, columns, groups, kind.
Bytes raw(uint16_t type, uint16_t minPoints, uint16_t window, uint16_t columns, uint16_t groups,
          uint16_t kind, size_t size = 32) {
  // Built at the full 32 bytes whatever size asks for, so that every write below stays in bounds;
  // the cut comes last.
  Bytes o(32, 0);
  CvPutLe32(&o[0], 0x00FFFFFF);
  // The type word sits at an odd offset, bytes 9 and 10, directly before the frame style at 11.
  CvPutLe16(&o[9], type);
  o[11] = 0; // frame style
  CvPutLe16(&o[16], 15);
  CvPutLe16(&o[18], minPoints);
  CvPutLe16(&o[20], window);
  CvPutLe16(&o[22], columns);
  CvPutLe16(&o[24], groups);
  CvPutLe16(&o[30], kind);
  // A size of 30 drops exactly the kind word at offset 30, which gives the raw part of version 2.
  o.resize(size);
  return o;
}

// The sizes do not simply grow with the version: 5 is the longest with 222 bytes, and 6 to 9 share
// the default of 220.
size_t mainSize(uint16_t v) {
  switch (v) {
  case 2: return 167;
  case 3: return 169;
  case 4: return 213;
  case 5: return 222;
  default: return 220;
  }
}

// A main record of version v with the raw part and the point count (its last word).
Bytes mainRecord(uint16_t v, const Bytes &rawPart, uint16_t points) {
  Bytes o = rawPart;
  // Pads the 30 or 32 raw bytes with zeros up to the version's size. The point count then lands at
  // offset 165 for version 2 and 218 for version 9.
  o.resize(mainSize(v), 0);
  CvPutLe16(&o[o.size() - 2], points);
  return o;
}

// Sixteen zeroed blocks whose size depends on the version: 24 bytes normally (384 in all), 26 for
// version 8 (416) and 30 for version 4 (480). Passing another version's number therefore gives a
// record of the wrong length.
Bytes seriesRecord(uint16_t v) {
  size_t a = v == 8 ? 22 : 20, e = v == 4 ? 6 : 0;
  return Bytes(16 * (a + e + 4), 0);
}

class GraphRecords : public formtest::FormFixture {
 protected:
  // The document is made on the first call and shared by all graphs of one test.
  GRAPHOBJ *make() {
    if (!doc_) doc_ = makeDoc();
    return GRgraph(FMCREATEOBJECTOFCLASS(doc_, &GraphClass));
  }
  uint16_t load(GRAPHOBJ *g, const Bytes &bytes, uint16_t v) {
    SRVSTREAM *s = nullptr;
    SrvStreamOpenMemory(&s, bytes.data(), bytes.size(), SRVSTREAM_READ);
    // Set before GRreset and still set when load returns; a test that saves the graph afterwards
    // has to clear it itself.
    g->graphState |= GS_LOADED;
    GRreset(g);
    uint16_t e = GRloadRecords(g, s, v);
    SrvStreamClose(s);
    return e;
  }
  Bytes save(GRAPHOBJ *g) {
    SRVSTREAM *s = nullptr;
    SrvStreamOpenMemory(&s, nullptr, 0, SRVSTREAM_WRITE);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(GRsaveRecords(g, s), 0);
    const void *data = nullptr;
    size_t size = 0;
    SrvStreamMemoryData(s, &data, &size);
    // The bytes are copied before the stream is closed, so the result does not depend on the
    // stream's memory.
    Bytes out(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    SrvStreamClose(s);
    return out;
  }
  FORMMGR *doc_ = nullptr;
};

TEST_F(GraphRecords, EveryStreamVersionLoadsIntoTheCurrentLayout) {
  struct Case {
    uint16_t version;
    uint16_t storedKind; // in the raw part (versions 3 on)
    // Version 2 stores no kind, so the flag already on the object decides: set gives GK_GROUPED,
    // clear gives GK_TABLE.
    uint16_t summaryFlag;
    uint16_t kind; // after the load
  } cases[] = {
      {9, GK_TABLE, 0, GK_TABLE},     {8, GK_SUMMARY, 0, GK_SUMMARY},     {7, GK_TABLE, 0, GK_TABLE},
      {6, GK_GROUPED, 0, GK_GROUPED}, {5, GK_TABLE, 0, GK_TABLE},         {4, GK_TABLE, 0, GK_TABLE},
      {3, GK_SUMMARY, 0, GK_SUMMARY}, {2, 0, GR_FOF_SUMMARY, GK_GROUPED}, {2, 0, 0, GK_TABLE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version);
    GRAPHOBJ *g = make();
    // From version 3 on the flag starts clear, so finding it set after the load shows that it was
    // derived from the stored kind.
    g->obj.foFlags = uint16_t((g->obj.foFlags & ~GR_FOF_SUMMARY) | c.summaryFlag);
    uint16_t columns = c.kind == GK_GROUPED ? 5 : 4;
    Bytes rawPart = raw(5, 12, 12, columns, 6, c.storedKind, c.version < 3 ? 30 : 32);
    Bytes bytes =
        cat({record(GRREC_MAIN, mainRecord(c.version, rawPart, 7)),
             record(GRREC_SERIES, seriesRecord(c.version)), record(GRREC_SERIESWORDS, Bytes(32, 0)), kEnd});
    ASSERT_EQ(load(g, bytes, c.version), 0);
    EXPECT_EQ(g->graphType, 5);
    EXPECT_EQ(g->minPoints, 12);
    EXPECT_EQ(g->windowSize, 12);
    EXPECT_EQ(g->maxGroups, 6);
    EXPECT_EQ(g->columnCount, columns);
    EXPECT_EQ(GRgetKind(g), c.kind);
    EXPECT_EQ(bool(g->obj.foFlags & GR_FOF_SUMMARY), c.kind != GK_TABLE);
    EXPECT_EQ(GRchartWord(g, GRkey(0, GRP_POINTCOUNT)), 7);
    // One column is not a series: 4 columns give 3 series, and the 5 of a grouped graph give 4.
    EXPECT_EQ(GRchartWord(g, GRkey(0, GRP_SERIESCOUNT)), columns - 1);
    Rs2DestroyObject(g);
  }
}

TEST_F(GraphRecords, AGraphSavedLoadedAndSavedAgainIsByteIdentical) {
  GRAPHOBJ *g = make();
  uint16_t type = 9, points = 12;
  ASSERT_EQ(GRsetProperty(g, GRP_TYPE, 0, &type), 0);
  ASSERT_EQ(GRsetProperty(g, GRP_MINPOINTS, 0, &points), 0);
  ASSERT_EQ(
      GRsetProperty(g, GRP_LABELTEXT, GRpath(GRC_TITLE, GRC_TITLETEXT), const_cast<char *>("Umsatz 1992")),
      0);
  // curSeries picks the series that a GRC_SERIES path addresses, so "Nord" goes to the second
  // series and the colour below to the first.
  g->curSeries = 1;
  ASSERT_EQ(GRsetProperty(g, GRP_LABELTEXT, GRpath(GRC_SERIES, GRC_TITLETEXT), const_cast<char *>("Nord")),
            0);
  g->curSeries = 0;
  uint32_t red = 0x000000FF;
  ASSERT_EQ(GRsetProperty(g, GRP_COLOUR, GRpath(GRC_SERIES), &red), 0);
  double lo = 10, hi = 90;
  uint16_t off = 0;
  ASSERT_EQ(GRsetProperty(g, GRP_AUTOSCALE, GRpath(GRC_YAXIS, GRC_SCALE), &off), 0);
  ASSERT_EQ(GRsetProperty(g, GRP_SCALEMIN, GRpath(GRC_YAXIS, GRC_SCALE), &lo), 0);
  ASSERT_EQ(GRsetProperty(g, GRP_SCALEMAX, GRpath(GRC_YAXIS, GRC_SCALE), &hi), 0);
  g->curPoint = 2;
  uint16_t on = 1;
  ASSERT_EQ(GRsetProperty(g, GRP_EXPLODE, GRpath(GRC_POINT), &on), 0);
  g->curPoint = 0;
  Bytes first = save(g);
  GRAPHOBJ *c = make();
  ASSERT_EQ(load(c, first, GR_VERSION), 0);
  // load() left GS_LOADED set; it is dropped before the copy is saved.
  c->graphState &= uint16_t(~GS_LOADED);
  EXPECT_EQ(save(c), first);
  EXPECT_STREQ(GRlabelText(c, 0), "Umsatz 1992");
  EXPECT_STREQ(GRlabelText(c, 5), "Nord");
  EXPECT_EQ(c->graphType, 9);
  EXPECT_EQ(GRchartDouble(c, GRkey(GRpath(GRC_YAXIS, GRC_SCALE), GRP_SCALEMAX)), 90);
  // The point selection must match the one used when the property was set, or another point would
  // be read.
  c->curPoint = 2;
  // The property was set with 1, but the chart word behind it reads 40.
  EXPECT_EQ(GRchartWord(c, GRkey(GRpath(GRC_POINT), GRP_EXPLODE)), 40);
  Rs2DestroyObject(g);
  Rs2DestroyObject(c);
}

TEST_F(GraphRecords, AGraphWithoutLabelsOrBindingWritesNeitherPoolNorColumns) {
  GRAPHOBJ *g = make();
  Bytes b = save(g);
  // Walks the records by their own lengths, which include the header, so adding len reaches the
  // next tag.
  for (size_t at = 0; at + 4 <= b.size();) {
    uint16_t tag = CvGetLe16(&b[at]), len = CvGetLe16(&b[at + 2]);
    EXPECT_NE(tag, GRREC_POOL);
    EXPECT_NE(tag, GRREC_POOLOFFSETS);
    EXPECT_NE(tag, GRREC_COLUMN);
    // A length below 4 cannot cover its own header, and 0 would keep the loop on the same spot
    // forever.
    if (len < 4) break;
    at += len;
  }
  Rs2DestroyObject(g);
}

TEST_F(GraphRecords, MalformedRecordsAreRefused) {
  // A valid main record with 3 columns; most cases add a single defect to it, so the refusal can
  // be put down to that defect.
  Bytes good = record(GRREC_MAIN, mainRecord(9, raw(1, 8, 8, 3, 8, GK_TABLE), 3));
  Bytes pool = {0, 'T', 'i', 't', 'e', 'l', 0};
  Bytes offsets(12, 0); // columnCount 3 + 3 offsets
  // Offset 1 skips the pool's leading zero and points at "Titel"; the offsets left at 0 point at
  // that zero and so read as empty text.
  CvPutLe16(&offsets[0], 1);
  Bytes column = {0, 0, 1, 6, 0, 2, 0, 0, 0};
  struct Case {
    const char *what;
    Bytes bytes;
    uint16_t version;
  } cases[] = {
      {"main record one byte short", cat({record(GRREC_MAIN, Bytes(219, 0)), kEnd}), 9},
      {"main record of version 5 in a version 9 file", cat({record(GRREC_MAIN, Bytes(222, 0)), kEnd}), 9},
      {"series of version 9 with version 8 blocks", cat({good, record(GRREC_SERIES, seriesRecord(8)), kEnd}),
       9},
      {"series words of 30 bytes", cat({good, record(GRREC_SERIESWORDS, Bytes(30, 0)), kEnd}), 9},
      {"pool without its leading zero", cat({good, record(GRREC_POOL, {'T', 0}), kEnd}), 9},
      {"pool without its final zero", cat({good, record(GRREC_POOL, {0, 'T'}), kEnd}), 9},
      {"offsets before the pool",
       cat({good, record(GRREC_POOLOFFSETS, offsets), record(GRREC_POOL, pool), kEnd}), 9},
      {"offsets of the wrong count",
       cat({good, record(GRREC_POOL, pool), record(GRREC_POOLOFFSETS, Bytes(10, 0)), kEnd}), 9},
      {"column index beyond the columns",
       cat({good,
            record(GRREC_COLUMN,
                   [&] {
                     // With 3 columns the valid indexes are 0 to 2, so 3 is the first one out of
                     // range.
                     Bytes c = column;
                     c[0] = 3;
                     return c;
                   }()),
            kEnd}),
       9},
      {"column record of 8 bytes", cat({good, record(GRREC_COLUMN, Bytes(8, 0)), kEnd}), 9},
      {"a column count of 0", cat({record(GRREC_MAIN, mainRecord(9, raw(1, 8, 8, 0, 8, GK_TABLE), 3)), kEnd}),
       9},
      {"an unknown tag of this version", cat({good, record(99, {1, 2}), kEnd}), 9},
  };
  // Each case gets a fresh graph, so nothing from a refused load reaches the next one.
  for (const Case &c : cases) {
    GRAPHOBJ *g = make();
    EXPECT_EQ(load(g, c.bytes, c.version), SRVERR_OLDVERSION) << c.what;
    Rs2DestroyObject(g);
  }
  // The same records well formed load, and a newer version's unknown tag is skipped.
  GRAPHOBJ *g = make();
  // The pool has to come before its offsets; the reverse order is one of the refused cases above.
  EXPECT_EQ(load(g,
                 cat({good, record(GRREC_POOL, pool), record(GRREC_POOLOFFSETS, offsets),
                      record(GRREC_COLUMN, column), kEnd}),
                 9),
            0);
  EXPECT_STREQ(GRlabelText(g, 0), "Titel");
  Rs2DestroyObject(g);
  g = make();
  // The same bytes were refused as version 9; only the version passed in differs.
  EXPECT_EQ(load(g, cat({good, record(99, {1, 2}), kEnd}), 10), 0);
  Rs2DestroyObject(g);
}

} // namespace

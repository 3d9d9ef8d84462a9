// The Line: its point list with arrow heads, its hit and zone tests, its
// end-point properties and dragging an end across the other, its stored
// bytes (with the longer records of version 1), drawing of straight lines,
// arrow heads and the four quadrants of a curve on the screen and on the
// 300-dpi page, and report output cut at the page bottom and continued.
#include "shapetest.h"

#include "formfile.h"

using namespace shapetest;

namespace {

using Points = std::vector<std::pair<int32_t, int32_t>>;

// The buffer holds ten points, the length of the longest list expected below (heads at both ends),
// and must grow if a head ever gets more points. Copying into pairs lets EXPECT_EQ compare count,
// order and values at once.
Points pointsOf(RS2RECT r, int8_t dx, int8_t dy, uint8_t arrows) {
  RS2POINT out[10];
  int n = SHPlinePoints(r, dx, dy, arrows, out);
  Points p;
  for (int i = 0; i < n; ++i) p.push_back({out[i].x, out[i].y});
  return p;
}

// A head is 225 long and reaches 75 to either side, so on a line of 1000 its base lies at 1000 -
// 225 = 775. The list walks base, side, tip, side, base: the head closes on itself and the shaft
// stops at the base, not at the tip. On the line of 100 the head shrinks to 50 while its sides
// stay at 75.
TEST(LineGeometry, PointListsWithArrowHeads) {
  struct Case {
    const char *what;
    RS2RECT r;
    int8_t dx, dy;
    uint8_t arrows;
    Points points;
  } cases[] = {
      {"no heads", {0, 0, 1000, 0}, 1, 1, 0, {{0, 0}, {1000, 0}}},
      {"a value other than 1 and 2 draws no heads", {0, 0, 1000, 0}, 1, 1, 7, {{0, 0}, {1000, 0}}},
      {"reversed directions", {0, 0, 1000, 500}, -1, -1, 0, {{1000, 500}, {0, 0}}},
      {"a head at the second end",
       {0, 0, 1000, 0},
       1,
       1,
       1,
       {{0, 0}, {775, 0}, {775, 75}, {1000, 0}, {775, -75}, {775, 0}}},
      {"heads at both ends",
       {0, 0, 1000, 0},
       1,
       1,
       2,
       {{775, 0},
        {775, 75},
        {1000, 0},
        {775, -75},
        {775, 0},
        {225, 0},
        {225, -75},
        {0, 0},
        {225, 75},
        {225, 0}}},
      {"a short line takes half its length",
       {0, 0, 0, 100},
       1,
       1,
       1,
       {{0, 0}, {0, 50}, {-75, 50}, {0, 100}, {75, 50}, {0, 50}}},
      {"coinciding ends collapse the head",
       {500, 500, 500, 500},
       1,
       1,
       1,
       {{500, 500}, {500, 500}, {500, 500}, {500, 500}, {500, 500}, {500, 500}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pointsOf(c.r, c.dx, c.dy, c.arrows), c.points);
  }
}

// The tolerance is 100. At x = 500 the diagonal passes y = 500, so 560 hits and 700 misses; (1200,
// 1200) lies on the extended diagonal but past the box grown to 1100. The flat line passes about
// 137 from its point, yet the grown box reaches y = -100 and that is enough. The steep line is at
// x = 100 when y = 1000, so 170 is 70 away and 300 is 200 away.
TEST(LineGeometry, StraightAndCurvedHits) {
  struct Case {
    const char *what;
    RS2POINT p0, p1, q;
    bool hit;
  } cases[] = {
      {"on a diagonal", {0, 0}, {1000, 1000}, {500, 500}, true},
      {"within the tolerance", {0, 0}, {1000, 1000}, {500, 560}, true},
      {"beyond the tolerance", {0, 0}, {1000, 1000}, {500, 700}, false},
      {"outside the grown box", {0, 0}, {1000, 1000}, {1200, 1200}, false},
      {"a flat line is hit anywhere in its box", {0, 0}, {2000, 50}, {1900, -90}, true},
      {"steep: measured across", {0, 0}, {200, 2000}, {170, 1000}, true},
      {"steep: too far", {0, 0}, {200, 2000}, {300, 1000}, false},
      {"near 32767 twips", {32000, 0}, {32767, 32767}, {32383, 16383}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SHPhitStraight(c.p0, c.p1, c.q, 100), c.hit);
  }
  // The curve from (0, 0) to (100, 100) is centred at (0, 100).
  struct Curve {
    const char *what;
    RS2POINT q;
    bool hit;
  } curves[] = {{"on the arc", {71, 29}, true},
                {"at the first end", {0, 0}, true},
                {"inside, near the centre", {20, 80}, false},
                {"outside the arc", {95, 5}, false}};
  // With radius 100 and tolerance 6, (71, 29) lies about 100.4 from the centre and hits, (20, 80)
  // about 28 and (95, 5) about 134, so both miss.
  for (const Curve &c : curves) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SHPhitCurve({0, 0}, {100, 100}, c.q, 6, 6, 1, 1), c.hit);
  }
  // The point coincides with both ends and still misses: a curve without extent has radii of zero
  // and must be answered before they can serve as divisors.
  EXPECT_FALSE(SHPhitCurve({0, 0}, {0, 0}, {0, 0}, 0, 0, 0, 0)) << "an empty curve holds nothing";
}

struct Line : ShapePaint {
  // Takes a position and a size, not right and bottom edges; without a parent the line goes into
  // doc_. The cast relies on the FORMOBJ part standing first in FORMLINE.
  FORMLINE *line(int32_t l, int32_t t, int32_t w, int32_t h, void *in = nullptr) {
    return reinterpret_cast<FORMLINE *>(add(in ? in : doc_, &LineClass, l, t, w, h));
  }
  // Reads the ends through the properties instead of the fields, so the getters are tested along
  // with whatever moved the line. Either property fills two int32_t, x then y.
  Points ends(FORMLINE *l) {
    int32_t a[2], b[2];
    EXPECT_EQ(get(l, SHP_P_FIRSTEND, a), 0);
    EXPECT_EQ(get(l, SHP_P_SECONDEND, b), 0);
    return {{a[0], a[1]}, {b[0], b[1]}};
  }
};

TEST_F(Line, CreationValuesAndRefusedProperties) {
  FORMLINE *l = line(0, 0, 1000, 500);
  EXPECT_EQ(l->dirX, 1);
  EXPECT_EQ(l->dirY, 1);
  EXPECT_EQ(l->pen.thickness, 0);
  EXPECT_FALSE(l->obj.foFlags & (FOF_OUTLINE | FOF_TEXTINPUT | FOF_CONTAINER));
  // These ids must be refused for writing and for reading alike, with the same error.
  for (uint16_t id : {33, 53, 54, 97, 127, 139, 141, 144, 181, 187}) {
    SCOPED_TRACE(id);
    uint16_t v = 0;
    EXPECT_EQ(set(l, id, &v), FMERR_BADPROPERTY);
    EXPECT_EQ(get(l, id, &v), FMERR_BADPROPERTY);
  }
  // The flag is set while the line is still straight, so that the change to a curve below has
  // something to clear.
  uint16_t on = 1;
  EXPECT_EQ(set(l, 56, &on), 0);
  EXPECT_TRUE(l->obj.head.layoutFlags & OUTF_BREAKABLE);
  uint8_t curve = SHP_LINE_CURVE;
  EXPECT_EQ(set(l, SHP_P_LINEKIND, &curve), 0);
  EXPECT_FALSE(l->obj.head.layoutFlags & OUTF_BREAKABLE) << "a curve never breaks";
  EXPECT_EQ(set(l, 56, &on), FMERR_NOACCESS);
  EXPECT_FALSE(l->obj.head.layoutFlags & OUTF_BREAKABLE);
}

TEST_F(Line, EndPointsMoveAndCrossEachOther) {
  FORMLINE *l = line(1000, 1000, 2000, 1000);
  EXPECT_EQ(ends(l), (Points{{1000, 1000}, {3000, 2000}}));
  struct Step {
    const char *what;
    uint16_t end;
    int32_t to[2];
    Points ends;
    int8_t dx, dy;
  } steps[] = {
      {"the second end moves", SHP_P_SECONDEND, {4000, 1500}, {{1000, 1000}, {4000, 1500}}, 1, 1},
      {"past the first end to the left", SHP_P_SECONDEND, {500, 1500}, {{1000, 1000}, {500, 1500}}, -1, 1},
      {"the first end goes above", SHP_P_FIRSTEND, {1000, 2000}, {{1000, 2000}, {500, 1500}}, -1, -1},
  };
  // The steps build on one another: each starts from the ends the previous one left, so their
  // order matters. In the second, x = 500 falls left of the first end at 1000, and dirX turns to
  // -1 while the rectangle becomes 500 to 1000.
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(set(l, s.end, s.to), 0);
    EXPECT_EQ(ends(l), s.ends);
    EXPECT_EQ(l->dirX, s.dx);
    EXPECT_EQ(l->dirY, s.dy);
    // Direction is kept in dirX and dirY alone; a crossing must never show up as a negative size.
    EXPECT_GE(l->obj.head.width, 0) << "the rectangle stays normal";
    EXPECT_GE(l->obj.head.height, 0);
  }
  l->obj.head.objFlags |= OF_DETACHED; // a style-sheet prototype
  int32_t far[2] = {9000, 9000};
  // The set answers 0 although nothing moves, so a caller cannot tell from the result that the
  // ends were kept.
  EXPECT_EQ(set(l, SHP_P_SECONDEND, far), 0);
  EXPECT_EQ(ends(l), steps[2].ends) << "a prototype keeps its ends";
}

TEST_F(Line, ZonesAreTheBodyAndTheTwoEnds) {
  FORMLINE *l = line(1000, 1000, 2000, 1000);
  // Folds the two answers of the hit test into one number: the zone when an object is returned, -1
  // when it is null.
  auto zone = [&](int32_t x, int32_t y) -> int {
    uint16_t z = 0;
    RS2POINT p{x, y};
    void *hit = Rs2Slot<FO_HITZONE>(&LineClass, FO_hitTestZone)(l, &p, &z);
    return hit ? z : -1;
  };
  EXPECT_EQ(zone(1000, 1000), ZONE_BODY) << "unselected: only the body";
  // The end zones exist only on a selected line; the same corner gave ZONE_BODY just above. The
  // line runs to (3000, 2000), so at x = 2800 it passes y = 1900, and the last case at y = 1100 is
  // far off it.
  l->obj.selFlags |= SEL_SELECTED;
  struct Case {
    const char *what;
    int32_t x, y;
    int zone;
  } cases[] = {{"the first end", 1005, 1005, ZONE_TOPLEFT},
               {"the second end", 2995, 1998, ZONE_BOTTOMRIGHT},
               {"the middle", 2000, 1500, ZONE_BODY},
               {"inside the box, off the line", 2800, 1100, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zone(c.x, c.y), c.zone);
  }
  // Flipping dirX without touching the rectangle moves the first end to (3000, 1000). The zone
  // names the corner where an end lies, not which end it is.
  l->dirX = -1; // the first end on the right edge: top-right
  EXPECT_EQ(zone(2995, 1005), ZONE_TOPRIGHT);
}

TEST_F(Line, StoredBytesAndTheLongerRecordsOfVersionOne) {
  FORMLINE *l = line(0, 0, 1000, 500);
  l->pen = {2, 0x00123456, 30}, l->kind = SHP_LINE_CURVE, l->arrows = 2, l->dirX = -1;
  Bytes raw = written([&](SRVSTREAM *st) { Rs2Slot<RS2_SAVE>(&LineClass, FO_save)(l, st, 1); });
  // Must stop the test here, since the next line steps back 11 bytes from the end.
  ASSERT_GE(raw.size(), 11u);
  // The Line's own record is the tail: a pen byte, the colour in four bytes with the low byte
  // first, the thickness 30 in two, then kind and arrows (both 2), dirX as 0xFF for -1, and dirY.
  EXPECT_EQ(Bytes(raw.end() - 11, raw.end()), (Bytes{2, 0x56, 0x34, 0x12, 0, 30, 0, 2, 2, 0xFF, 1}));
  struct Case {
    const char *what;
    uint16_t version;
    size_t extra;
    uint16_t result;
  } cases[] = {{"version 2", 2, 0, 0},
               {"version 1 skips 16 more bytes", 1, 16, 0},
               {"an unreadable version", 0, 0, SRVERR_OLDVERSION}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The bytes were written by the current code, so FORMOBJ is given its current version and the
    // Line's version alone varies.
    FMLOADVERSIONS table{};
    table.met[CID_FORMOBJ] = table.met[CID_LINE] = true;
    table.stored[CID_FORMOBJ] = FormObjClass.curVersion;
    table.stored[CID_LINE] = c.version;
    FmLoadVersionScope scope(&table);
    Bytes file = raw;
    // The 16 fillers stand where a version 1 record is longer. Skipping too few would make the
    // read below find 0xAA instead of 0x77, skipping too many would pass the marker.
    file.insert(file.end(), c.extra, 0xAA);
    file.push_back(0x77); // what follows the Line stays unread
    // A fresh line is straight with dirX 1, so the values checked below can only come from the
    // stream.
    FORMLINE *back = line(0, 0, 10, 10);
    SRVSTREAM *st = nullptr;
    SrvStreamOpenMemory(&st, file.data(), file.size(), SRVSTREAM_READ);
    EXPECT_EQ(Rs2Slot<RS2_LOAD>(&LineClass, FO_load)(back, st, 1), c.result);
    if (!c.result) {
      EXPECT_EQ(back->pen.colour, 0x00123456u);
      EXPECT_EQ(back->kind, SHP_LINE_CURVE);
      EXPECT_EQ(back->dirX, -1);
      uint8_t next = 0;
      EXPECT_EQ(SrvStreamRead(st, &next, 1), 0);
      EXPECT_EQ(next, 0x77);
    }
    SrvStreamClose(st);
  }
}

// The source keeps its creation thickness of 0, which the copy turns into 15 twips; dirX is set to
// -1 first so that keeping and resetting it can be told apart.
TEST_F(Line, ACopyWithoutThicknessAndAPrototypesCopy) {
  FORMLINE *l = line(0, 0, 1000, 500);
  l->dirX = -1;
  auto clone = Rs2Slot<RS2_CLONE>(&LineClass, FO_clone);
  auto *copy = static_cast<FORMLINE *>(clone(l, 0, doc_));
  Rs2InsertChild(doc_, copy, nullptr);
  EXPECT_EQ(copy->pen.thickness, 15) << "one screen pixel";
  EXPECT_EQ(copy->dirX, -1);
  auto *fresh = static_cast<FORMLINE *>(clone(l, 0x20, doc_));
  Rs2InsertChild(doc_, fresh, nullptr);
  EXPECT_EQ(fresh->dirX, 1) << "mode 0x20 resets the directions";
}

// At 15 twips to a pixel, 300 to 3300 becomes pixels 20 to 220. The head's base lies at 3300 - 225
// = 3075, pixel 205, with sides 5 pixels away; (212, 40) stays white because the head is an
// outline and the shaft ends at its base. A curve has radius 100: in the first quadrant, centred
// at (20, 120), its middle is 71 right and 71 up, at (91, 49).
TEST_F(Line, DrawingLinesHeadsAndCurves) {
  struct Case {
    const char *what;
    RS2RECT r; // twips
    int8_t dx, dy;
    uint8_t kind, arrows;
    std::vector<std::pair<int, int>> on, off; // pixels
  } cases[] = {
      {"a straight line", {300, 300, 3300, 300}, 1, 1, 0, 0, {{20, 20}, {120, 20}, {219, 20}}, {{20, 25}}},
      {"a head at the second end",
       {300, 600, 3300, 600},
       1,
       1,
       0,
       1,
       {{100, 40}, {205, 43}, {205, 37}},
       {{212, 40}}},
      {"heads at both ends", {300, 600, 3300, 600}, 1, 1, 0, 2, {{205, 37}, {35, 37}, {35, 43}}, {{100, 45}}},
      // The rectangle spans pixels 20..120 both ways; each quarter is
      // centred at a corner and passes through both ends.
      {"curve, first quadrant",
       {300, 300, 1800, 1800},
       1,
       1,
       SHP_LINE_CURVE,
       0,
       {{25, 20}, {120, 115}, {91, 49}},
       {{20, 120}, {49, 91}}},
      {"curve, second quadrant",
       {300, 300, 1800, 1800},
       -1,
       1,
       SHP_LINE_CURVE,
       0,
       {{120, 25}, {25, 120}, {91, 91}},
       {{49, 49}, {120, 120}}},
      {"curve, third quadrant",
       {300, 300, 1800, 1800},
       -1,
       -1,
       SHP_LINE_CURVE,
       0,
       {{115, 120}, {20, 25}, {49, 91}},
       {{91, 49}}},
      {"curve, fourth quadrant",
       {300, 300, 1800, 1800},
       1,
       -1,
       SHP_LINE_CURVE,
       0,
       {{20, 115}, {115, 20}, {49, 49}},
       {{91, 91}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Wipes the previous case, whose black pixels could otherwise pass for this one's.
    paint(RGB(255, 255, 255));
    FORMLINE *l = line(c.r.left, c.r.top, c.r.right - c.r.left, c.r.bottom - c.r.top);
    l->pen = {0, RGB(0, 0, 0), 15}, l->dirX = c.dx, l->dirY = c.dy, l->kind = c.kind, l->arrows = c.arrows;
    draw(l);
    for (auto [x, y] : c.on) EXPECT_EQ(px(x, y), RGB(0, 0, 0)) << x << "," << y;
    for (auto [x, y] : c.off) EXPECT_EQ(px(x, y), RGB(255, 255, 255)) << x << "," << y;
    Rs2DestroyObject(l);
  }
}

TEST_F(Line, ThickLinesOnThePrinterPage) {
  printer();
  FORMLINE *l = line(0, 1440, 2880, 0); // a horizontal line one inch down
  l->pen = {0, RGB(255, 0, 0), 20};     // 4 pixels at 300 dpi
  draw(l);
  // The run goes down column 300 from row 296 to 304. 20 twips are 20 * 300 / 1440, about 4
  // pixels, and they lie around row 300: rows 298 to 301.
  EXPECT_EQ(run(300, 296, 304, RGB(255, 0, 0), true), "..####...");
}

// ---- report output -----------------------------------------------------------------------------

struct LineOutput : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    design = makeDoc(&ReportClass);
    design->docFlags |= DF_REPORT;
    output = makeDoc(&ReportPrintClass);
  }
  using Pieces = std::vector<std::vector<int32_t>>; // left, top, right, bottom, arrows
  // Plays the report's page loop: a new part 12000 wide for each page, the line placed in it at x,
  // and the continuation handed to the next round. It returns the ends of the pieces in drawing
  // order, first end first; result keeps the code of the last page tried.
  Pieces pieces(void *D, int32_t pageHeight, uint16_t containerFlags, uint16_t *result = nullptr,
                int32_t x = 0) {
    Pieces out;
    FOLAYOUTENTRY *rest = nullptr;
    // The limit ends the test even if a line kept asking for another page.
    for (int page = 0; page < 20; ++page) {
      FORMOBJ *part = add(output, plainClass(), 0, 0, 12000, pageHeight);
      part->head.layoutFlags = containerFlags;
      void *piece = nullptr;
      FOLAYOUTENTRY *next = nullptr;
      uint16_t r =
          Rs2Slot<FO_INSTANTIATE>(&LineClass, FO_instantiate)(D, rest, pageHeight, x, 0, part, &piece, &next);
      // The continuation is freed after the call that reads it and before the exits below, so a
      // refused page does not leak it.
      if (rest) Rs2Slot<FO_FREECONT>(&LineClass, FO_freeContinuations)(D, rest, 0);
      if (result) *result = r;
      if (r || !piece) break;
      auto *l = static_cast<FORMLINE *>(piece);
      RS2POINT a, b;
      RS2RECT rect;
      Rs2GetObjectRect(l, &rect);
      SHPlineEnds(rect, l->dirX, l->dirY, &a, &b);
      out.push_back({a.x, a.y, b.x, b.y, l->arrows});
      rest = next;
      if (!rest) break;
    }
    return out;
  }
  FORMMGR *design = nullptr, *output = nullptr;
};

// The cut follows the slope: 5000 of 12000 down, the line is 3000 * 5000 / 12000 = 1250 across.
// The third page gets the remaining 2000 down and 500 across. Cut pieces lose their arrow heads,
// even the last one, which holds the end that had it.
TEST_F(LineOutput, ALineTallerThanAPageIsCutAndContinued) {
  FORMLINE *l = reinterpret_cast<FORMLINE *>(add(design, &LineClass, 1000, 0, 3000, 12000));
  l->obj.head.layoutFlags = OUTF_BREAKABLE;
  l->arrows = SHP_ARROWS_SECOND;
  EXPECT_EQ(pieces(l, 5000, OUTF_FITHEIGHT),
            (LineOutput::Pieces{{0, 0, 1250, 5000, 0}, {1250, 0, 2500, 5000, 0}, {2500, 0, 3000, 2000, 0}}))
      << "ends: first x, y, second x, y; arrows";
  l->dirX = -1; // running down to the left
  EXPECT_EQ(pieces(l, 5000, OUTF_FITHEIGHT),
            (LineOutput::Pieces{{3000, 0, 1750, 5000, 0}, {1750, 0, 500, 5000, 0}, {500, 0, 0, 2000, 0}}));
  l->dirX = 1;
  uint16_t r = 0;
  l->obj.head.layoutFlags = 0;
  EXPECT_EQ(pieces(l, 5000, OUTF_FITHEIGHT, &r), LineOutput::Pieces{});
  EXPECT_EQ(r, FMERR_NOFIT) << "an unbreakable line goes to the next page whole";
  // Without OUTF_FITHEIGHT the unbreakable line is cut at 5000 and no continuation follows, so the
  // rest is dropped with result 0.
  EXPECT_EQ(pieces(l, 5000, 0, &r), (LineOutput::Pieces{{0, 0, 1250, 5000, 0}}))
      << "a container that cannot grow keeps what fits";
  EXPECT_EQ(r, 0);
  EXPECT_EQ(pieces(l, 20000, OUTF_FITHEIGHT), (LineOutput::Pieces{{0, 0, 3000, 12000, 1}}))
      << "fits: kept whole";
}

TEST_F(LineOutput, PartsOfNoHeightOrWidthAreGuarded) {
  FORMLINE *l = reinterpret_cast<FORMLINE *>(add(design, &LineClass, 1000, 0, 3000, 12000));
  l->obj.head.layoutFlags = OUTF_BREAKABLE;
  uint16_t r = 0;
  EXPECT_EQ(pieces(l, 0, OUTF_FITHEIGHT, &r), LineOutput::Pieces{});
  EXPECT_EQ(r, FMERR_NOFIT) << "a page part of no height takes nothing";
  // Called directly, since pieces() makes its parts 12000 wide. Both outputs start null and must
  // stay so.
  FORMOBJ *narrow = add(output, plainClass(), 0, 0, 0, 5000);
  void *piece = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  EXPECT_EQ(
      Rs2Slot<FO_INSTANTIATE>(&LineClass, FO_instantiate)(l, nullptr, 5000, 0, 0, narrow, &piece, &next),
      FMERR_NOOUTPUT)
      << "a container of no width: nothing to place";
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(next, nullptr);
  FORMLINE *flat = reinterpret_cast<FORMLINE *>(add(design, &LineClass, 0, 0, 20000, 0));
  EXPECT_EQ(pieces(flat, 5000, OUTF_FITHEIGHT), (LineOutput::Pieces{{0, 0, 12000, 0, 0}}))
      << "a flat line is cut at the right edge without dividing by its height";
}

// From x = 10000 there is room for 2000 of the 4000 across, so half the height, 500, remains. The
// part beyond the edge is not continued on another page.
TEST_F(LineOutput, ALineBeyondTheRightEdgeIsCut) {
  FORMLINE *l = reinterpret_cast<FORMLINE *>(add(design, &LineClass, 10000, 0, 4000, 1000));
  EXPECT_EQ(pieces(l, 5000, OUTF_FITHEIGHT, nullptr, 10000), (LineOutput::Pieces{{10000, 0, 12000, 500, 0}}))
      << "the container is 12000 wide and cannot grow";
}

} // namespace

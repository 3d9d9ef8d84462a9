// Design drags of a TableFrame against its column boundary array and its
// bands: column edges (down to the minimum and onto the left edge, which
// deletes), column moves, header and row heights with their limits.
#include "fmdesign.h"
#include "fmdesignsvc.h"
#include "tftest.h"

namespace {

using tftest::FrameFixture;

// Plays a drag as two calls of the frame's track method, one press and one release, and then
// compares the finished layout. No moves are sent in between.
class Drags : public FrameFixture {
 protected:
  // Zone and column are planted by hand in place of a hit test, so they come from the test case
  // and not from the point pressed. A refused press returns 0 before any release is sent.
  uint16_t drag(FORMTABLE *t, uint16_t zone, uint16_t column, RS2POINT from, RS2POINT to) {
    doc_->lastHitZone = zone;
    t->trackColumn = column;
    auto track = Rs2Slot<FO_TRACKMOUSE>(&TableFrameClass, FO_trackMouse);
    if (!track(t, ME_DOWN | ME_LEFT, &from, 0)) return 0;
    // A press in TFZ_COLUMNCLICK has to become a column move at once, while other zones are kept
    // as they were hit.
    EXPECT_EQ(t->trackZone, zone == TFZ_COLUMNCLICK ? uint16_t(TFZ_COLUMNMOVE) : zone);
    uint16_t changed = track(t, ME_UP | ME_LEFT, &to, 0);
    EXPECT_EQ(t->trackZone, 0) << "the drag ended";
    EXPECT_EQ(t->track, nullptr);
    return changed;
  }
};

// With a gap of 105, column 1 runs from 105 to 1105 and ends at boundary 1210; column 2 follows
// with boundary 1815. Pulling edge 1 right by 200 shifts both boundaries to 1410 and 2015. Pulling
// it to 200 would leave a width of 95, so it stops at 120, giving 105 + 120 + 105 = 330.
TEST_F(Drags, ColumnEdgesAndMoves) {
  struct Case {
    const char *what;
    uint16_t zone, column;
    RS2POINT from, to;
    std::vector<int32_t> bounds;
    std::string fields;
  } cases[] = {
      {"widen column 1",
       TFZ_COLUMNEDGE,
       1,
       {1105, 400},
       {1305, 400},
       {1410, 2015},
       "F1@105+1200 F2@1410+500"},
      {"narrow to the minimum",
       TFZ_COLUMNEDGE,
       1,
       {1105, 400},
       {200, 400},
       {330, 935},
       "F1@105+120 F2@330+500"},
      {"onto its own left edge deletes it", TFZ_COLUMNEDGE, 1, {1105, 400}, {100, 400}, {710}, "F2@105+500"},
      {"widen the last column",
       TFZ_COLUMNEDGE,
       2,
       {1710, 400},
       {1810, 400},
       {1210, 1915},
       "F1@105+1000 F2@1210+600"},
      {"move column 1 behind column 2",
       TFZ_COLUMNMOVE,
       1,
       {500, 400},
       {1500, 400},
       {710, 1815},
       "F1@710+1000 F2@105+500"},
      {"move over itself",
       TFZ_COLUMNMOVE,
       1,
       {500, 400},
       {600, 400},
       {1210, 1815},
       "F1@105+1000 F2@1210+500"},
      {"a click selects, then moves",
       TFZ_COLUMNCLICK,
       2,
       {1300, 400},
       {300, 400},
       {710, 1815},
       "F1@710+1000 F2@105+500"},
  };
  for (const Case &c : cases) {
    FORMTABLE *t = frame({1000, 500});
    drag(t, c.zone, c.column, c.from, c.to);
    EXPECT_EQ(bounds(t), c.bounds) << c.what;
    // The names come in child order, so after a move F1 is still listed first although it now
    // stands to the right of F2.
    EXPECT_EQ(fields(), c.fields) << c.what;
    Rs2RemoveChild(doc_, t);
    Rs2DestroyObject(t);
  }
}

// Moving the header's bottom carries the record's top with it, while moving the record's bottom
// leaves its top at 250.
TEST_F(Drags, BandHeightsStopAtTheirObjects) {
  struct Case {
    const char *what;
    uint16_t zone;
    int32_t dy;
    int32_t headerHeight, recordTop, recordHeight;
  } cases[] = {
      {"a taller row", TFZ_RECORDBOTTOM, 200, tftest::kHeaderHeight, tftest::kHeaderHeight, 500},
      // The row's field is 299 high: the bottom stops one twip below it.
      {"a row no lower than its field", TFZ_RECORDBOTTOM, -200, tftest::kHeaderHeight, tftest::kHeaderHeight,
       300},
      {"a taller header moves the row down", TFZ_HEADERBOTTOM, 100, 350, 350, tftest::kRowHeight},
      // The headings end at 175: the header keeps 176.
      {"a header no lower than its headings", TFZ_HEADERBOTTOM, -150, 176, 176, tftest::kRowHeight},
  };
  for (const Case &c : cases) {
    FORMTABLE *t = frame({1000, 500});
    // The press lies on the bottom edge being dragged: 250 for the header, 250 + 300 = 550 for the
    // row.
    int32_t y =
        c.zone == TFZ_HEADERBOTTOM ? tftest::kHeaderHeight : tftest::kHeaderHeight + tftest::kRowHeight;
    drag(t, c.zone, 0, {500, y}, {500, y + c.dy});
    EXPECT_EQ(header_->head.height, c.headerHeight) << c.what;
    EXPECT_EQ(record_->obj.head.top, c.recordTop) << c.what;
    EXPECT_EQ(record_->obj.head.height, c.recordHeight) << c.what;
    EXPECT_EQ(bounds(t), (std::vector<int32_t>{1210, 1815})) << c.what << ": columns unchanged";
    Rs2RemoveChild(doc_, t);
    Rs2DestroyObject(t);
  }
}

// Sends the press alone: it must return 0 and leave no tracking state behind, so no release is
// needed.
TEST_F(Drags, ZonesOutsideTheFrameDragsStartNothing) {
  FORMTABLE *t = frame({1000});
  for (uint16_t zone : {uint16_t(0), uint16_t(ZONE_BODY), uint16_t(TFZ_COLUMNAREA)}) {
    doc_->lastHitZone = zone;
    RS2POINT p{500, 400};
    EXPECT_EQ(Rs2Slot<FO_TRACKMOUSE>(&TableFrameClass, FO_trackMouse)(t, ME_DOWN | ME_LEFT, &p, 0), 0)
        << zone;
    EXPECT_EQ(t->trackZone, 0) << zone;
  }
}

} // namespace

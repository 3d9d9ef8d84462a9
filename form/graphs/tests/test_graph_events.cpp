// The Graph's language events on a real table: record actions move the
// record window (next, previous, sets, first and last), a type that
// gathers every record does not move, an unbound graph hands record
// actions up, and the arrival test lets only a focus object with a record
// window take the focus.
#include "graphtest.h"

#include "fmactions.h"
#include "fmerrors.h"
#include "fmevents.h"

namespace {

class GraphEvents : public graphtest::GraphTables {
 protected:
  GraphEvents() : GraphTables("graph_events") {}
  uint32_t act(uint16_t code) {
    EVENTPACKET p{};
    p.eventId = JOVEV_ACTION;
    p.u.action.code = code;
    return FMevent_Graph(g_, &p);
  }
  // The first gathered row's Menge names the record: 100 - row.
  int32_t firstRow() {
    EXPECT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
    return int32_t(100 - g_->dataMatrix[0]);
  }
};

TEST_F(GraphEvents, RecordActionsMoveTheWindow) {
  table(graphtest::rowsOf(30), true);
  graph(1, {4});
  g_->obj.foFlags |= FOF_FOCUSOBJECT;
  ASSERT_EQ(firstRow(), 0);
  const struct {
    uint16_t action;
    int32_t first;
  } steps[] = {
      {ACT_NEXT_RECORD, 1},  {ACT_NEXT_SET, 9},     {ACT_PAGEDOWN, 17},
      {ACT_NEXT_SET10, 22}, // clamped at the end
      {ACT_PREV_RECORD, 21}, {ACT_FIRST_RECORD, 0}, {ACT_PREV_SET, 0},
      {ACT_LAST_RECORD, 22}, {ACT_PAGEUP, 14},
  };
  for (auto s : steps) {
    EXPECT_EQ(act(s.action), 0u) << s.action;
    EXPECT_EQ(doc_->activeObject, g_);
    EXPECT_EQ(firstRow(), s.first) << s.action;
  }
}

TEST_F(GraphEvents, AllRecordTypesAndUnboundGraphsDoNotMove) {
  table(graphtest::rowsOf(5));
  g_ = place();
  EVENTPACKET p{};
  p.eventId = JOVEV_CANARRIVE;
  FMevent_Graph(g_, &p);
  EXPECT_EQ(p.result, FMERR_NOTHANDLED) << "not a focus object";
  g_->obj.foFlags |= FOF_FOCUSOBJECT;
  p.result = 0;
  FMevent_Graph(g_, &p);
  EXPECT_EQ(p.result, 0u);
  int32_t before = g_->windowOffset;
  act(ACT_NEXT_RECORD); // unbound: handed up
  EXPECT_EQ(g_->windowOffset, before);
  Rs2DestroyObject(g_);
  graph(20, {4});
  g_->obj.foFlags |= FOF_FOCUSOBJECT;
  p.result = 0;
  FMevent_Graph(g_, &p);
  EXPECT_EQ(p.result, FMERR_NOTHANDLED) << "a pie shows every record: no window to move";
  act(ACT_NEXT_SET);
  EXPECT_EQ(g_->windowOffset, 0);
}

} // namespace

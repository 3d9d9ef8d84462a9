// The Graph's notifications and its report side on a real table: the
// column walk with its callback, a column reset by its walk index, a put
// to a column's field, the record window realigned when the document's
// record moves out of it, the data-model query; the column records saved
// with their link numbers and resolved by the fix-up; and a graph without
// a table that places nothing on a report page.
#include "graphtest.h"

#include "fmerrors.h"
#include "fmplace.h"

#include <srv.h>

#include <vector>

namespace {

class GraphNotify : public graphtest::GraphTables {
 protected:
  GraphNotify() : GraphTables("graph_notify") {}
  uint32_t notify(NOTIFYPACKET &p) { return Rs2Slot<FO_NOTIFY>(Rs2Head(g_)->cls, FO_notify)(g_, &p); }
};

std::vector<std::pair<TABLELINK *, uint16_t>> g_visited;
uint32_t visit(void *, NOTIFYPACKET *p) {
  g_visited.emplace_back(static_cast<TABLELINK *>(p->answer), p->valueWord);
  return 0;
}

TEST_F(GraphNotify, TheColumnWalkVisitsEveryBoundColumn) {
  table(graphtest::rowsOf(4));
  graph(1, {3, 4});
  g_visited.clear();
  NOTIFYPACKET p{};
  p.type = NP_VISIT;
  p.visit = visit;
  notify(p);
  ASSERT_EQ(g_visited.size(), 3u);
  EXPECT_EQ(g_visited[0], std::make_pair(link_, uint16_t(2)));
  EXPECT_EQ(g_visited[2], std::make_pair(link_, uint16_t(4)));
  EXPECT_EQ(g_->walkColumn, -1);
  // A reset addressed to the graph during a walk clears that column only.
  g_->walkColumn = 1;
  NOTIFYPACKET reset{};
  reset.type = NP_GIVEUP;
  reset.object = g_;
  EXPECT_EQ(notify(reset) & 1, 1u);
  EXPECT_EQ(g_->columnRefs[1].link, nullptr);
  EXPECT_EQ(g_->columnRefs[2].field, 4);
  g_->walkColumn = -1;
  NOTIFYPACKET model{};
  model.type = NP_DATAMODEL;
  notify(model);
  EXPECT_EQ(model.answer, link_);
}

TEST_F(GraphNotify, APutToAColumnsFieldGathersAgain) {
  table(graphtest::rowsOf(4));
  graph(1, {3});
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  ASSERT_FALSE(g_->graphState & GS_REGATHER);
  NOTIFYPACKET other{};
  other.type = 21;
  other.answer = link_;
  other.valueWord = 4; // Menge: not a column
  notify(other);
  EXPECT_FALSE(g_->graphState & GS_REGATHER);
  NOTIFYPACKET put = other;
  put.valueWord = 3;
  notify(put);
  EXPECT_TRUE(g_->graphState & GS_REGATHER);
}

TEST_F(GraphNotify, AMoveOutOfTheWindowRealignsIt) {
  table(graphtest::rowsOf(20));
  graph(1, {4});
  g_->windowSize = 4;
  link_->rowCount = 1; // the form shows one record at a time
  struct Case {
    uint8_t type;  // 24 a record inserted, 25 a move
    int16_t moved; // rows moved (the packet's word)
    int32_t offsetBefore, offsetAfter;
  } cases[] = {
      {24, 0, 0, 0},   // the record inside the window: nothing moves
      {24, 0, 2, 0},   // before the window's start: it starts at the record
      {24, 0, -6, -3}, // after its end: it ends at the record
      {25, 0, 5, 0},   // an absolute move: the window starts at the record
      {25, 1, 0, -1},  // one record on: the window keeps its records
      {25, 1, -3, -3}, // one on from the window's end: it slides along
      {25, -1, 0, 0},  // one back from its start: it slides back
  };
  link_->currentRow = 0;
  for (const Case &c : cases) {
    g_->windowOffset = c.offsetBefore;
    NOTIFYPACKET p{};
    p.type = c.type;
    p.answer = link_;
    p.valueWord = uint16_t(c.moved);
    notify(p);
    EXPECT_EQ(g_->windowOffset, c.offsetAfter) << int(c.type) << " " << c.moved << " " << c.offsetBefore;
  }
}

TEST_F(GraphNotify, ColumnRecordsKeepTheirLinkNumbersAcrossAFixup) {
  table(graphtest::rowsOf(3));
  graph(1, {3, 4});
  link_->number = 1;
  SRVSTREAM *s = nullptr;
  SrvStreamOpenMemory(&s, nullptr, 0, SRVSTREAM_WRITE);
  ASSERT_EQ(GRsaveRecords(g_, s), 0);
  const void *data = nullptr;
  size_t size = 0;
  SrvStreamMemoryData(s, &data, &size);
  std::vector<uint8_t> bytes(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
  SrvStreamClose(s);
  GRAPHOBJ *c = place();
  SrvStreamOpenMemory(&s, bytes.data(), bytes.size(), SRVSTREAM_READ);
  c->graphState |= GS_LOADED;
  GRreset(c);
  ASSERT_EQ(GRloadRecords(c, s, GR_VERSION), 0);
  SrvStreamClose(s);
  EXPECT_EQ(c->columnRefs[1].link, nullptr) << "resolved by the fix-up";
  ASSERT_EQ(GRfixup(c), 0);
  for (uint16_t i = 0; i < 3; ++i) EXPECT_EQ(c->columnRefs[i].link, link_) << i;
  EXPECT_EQ(c->columnRefs[2].field, 4);
  EXPECT_TRUE(c->graphState & GS_BOUND);
  EXPECT_EQ(c->boundLink, link_);
  Rs2DestroyObject(c);
}

TEST_F(GraphNotify, AGraphWithoutATablePlacesNothing) {
  table(graphtest::rowsOf(2));
  g_ = place();
  auto instantiate = Rs2Slot<FO_INSTANTIATE>(Rs2Head(g_)->cls, FO_instantiate);
  void *copy = reinterpret_cast<void *>(1);
  EXPECT_EQ(instantiate(g_, nullptr, 10000, 0, 0, doc_, &copy, nullptr), FMERR_NOOUTPUT);
  EXPECT_EQ(copy, nullptr);
}

} // namespace

// The engine's orders against a plain model: random inserts, key changes and
// deletes through two cursors (two sessions) on one table, with walks in
// both index orders, counts, sequence numbers and a range compared with a
// sorted copy of the model after every step.
#include "engtest.h"

#include <algorithm>
#include <map>
#include <random>

using namespace engtest;

namespace {

// Runs 400 steps, each changing the table through one randomly chosen cursor and mirroring the
// change in a std::map, which is compared with what the engine returns. Changes the engine must
// refuse leave the map alone, so the walks that follow also show that a refused change stored
// nothing.
class Model : public EngineTest {};

struct Rec {
  int32_t key;
  int32_t group;
};

TEST_F(Model, OrdersFollowEveryChange) {
  TableDef t;
  t.name = "MODELL";
  t.fields = {{"Schl", ENG_FLD_INT32}, {"Gruppe", ENG_FLD_INT32}};
  t.indexes = {primaryKey(1), secondaryIndex("Gruppe", {2})};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR a = nullptr, b = nullptr, g = nullptr;
  ASSERT_EQ(openTable(db_, "MODELL", &a), 0);
  ENGSESSION other = 0;
  ASSERT_EQ(EngStartSession(&other), 0);
  ASSERT_EQ(openTable(db_, "MODELL", &b), 0);
  ASSERT_EQ(openTable(db_, "MODELL", &g, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_SHARED, "Gruppe"), 0);
  ASSERT_EQ(EngSelectSession(0), 0);

  std::map<int32_t, int32_t> model; // key -> group
  // The fixed seed gives the same draws on each run, so the step printed by a failure can be
  // reached again.
  std::mt19937 rng(20240229);
  auto walkKeys = [&](ENGCUR c) {
    std::vector<std::pair<int32_t, int32_t>> v;
    Record r(c);
    EngMoveToStart(c);
    ENGRECPROPS p{};
    uint32_t seq = 0;
    while (EngNextRecord(c, 0, r.data(), &p) == 0) {
      // Numbers must run 1, 2, 3 without a gap in the order walked, also when a range is set on
      // the cursor.
      EXPECT_EQ(p.seqNum, ++seq);
      v.emplace_back(r.get<int32_t>(1), r.get<int32_t>(2));
    }
    return v;
  };
  for (int step = 0; step < 400; ++step) {
    ENGCUR c = rng() % 2 ? a : b;
    ASSERT_EQ(EngSelectSession(c == a ? 0 : other), 0);
    int op = static_cast<int>(rng() % 10);
    int32_t key = static_cast<int32_t>(rng() % 60);
    Record r(c);
    // Draws 0 to 4 insert, 5 to 7 change and 8 to 9 delete. An empty model forces an insert, as
    // the modulo by its size below would divide by zero.
    if (op < 5 || model.empty()) { // insert
      int32_t group = static_cast<int32_t>(rng() % 5);
      r.put<int32_t>(1, key);
      r.put<int32_t>(2, group);
      ENGRESULT rc = EngInsertRecord(c, 0, r.data());
      if (model.count(key)) {
        EXPECT_EQ(rc, ENGERR_KEYVIOL) << step;
      } else {
        ASSERT_EQ(rc, 0) << step;
        model[key] = group;
      }
    } else {
      // Go to the n-th record of the model in key order.
      auto it = model.begin();
      std::advance(it, rng() % model.size());
      // Sequence numbers start at 1: two entries past the beginning is record 3.
      uint32_t seq = static_cast<uint32_t>(std::distance(model.begin(), it) + 1);
      ASSERT_EQ(EngGotoSeqNo(c, seq), 0) << step;
      ASSERT_EQ(EngReadRecord(c, 0, r.data(), nullptr), 0) << step;
      ASSERT_EQ(r.get<int32_t>(1), it->first) << step;
      if (op < 8) { // change group, sometimes the key
        int32_t group = static_cast<int32_t>(rng() % 5);
        r.put<int32_t>(2, group);
        // Only draw 7 uses the random key. It may equal the record's own key, which is no
        // violation.
        int32_t newKey = op == 7 ? key : it->first;
        r.put<int32_t>(1, newKey);
        ENGRESULT rc = EngWriteRecord(c, r.data(), 0);
        if (newKey != it->first && model.count(newKey)) {
          EXPECT_EQ(rc, ENGERR_KEYVIOL) << step;
        } else {
          ASSERT_EQ(rc, 0) << step;
          // The old entry goes first, since the key may have changed; the iterator is invalid from
          // here on.
          model.erase(it);
          model[newKey] = group;
        }
      } else { // delete
        ASSERT_EQ(EngDeleteRecord(c, nullptr), 0) << step;
        model.erase(it);
      }
    }
    ASSERT_EQ(EngSelectSession(0), 0);
    std::vector<std::pair<int32_t, int32_t>> byKey(model.begin(), model.end());
    ASSERT_EQ(walkKeys(a), byKey) << step;
    std::vector<std::pair<int32_t, int32_t>> byGroup = byKey;
    std::stable_sort(byGroup.begin(), byGroup.end(),
                     [](const auto &x, const auto &y) { return x.second < y.second; });
    auto seenGroup = walkKeys(g);
    // Sizes must match first, as the loop below indexes both lists. It compares groups only,
    // leaving the order of keys within a group open.
    ASSERT_EQ(seenGroup.size(), byGroup.size()) << step;
    for (size_t i = 0; i < seenGroup.size(); ++i) ASSERT_EQ(seenGroup[i].second, byGroup[i].second) << step;
    uint32_t n = 0;
    ASSERT_EQ(EngRecordCount(b, &n), 0);
    ASSERT_EQ(n, model.size()) << step;
    if (step % 50 == 0) {
      // Group 2 only, as a range on the group index.
      Record lo(g);
      lo.put<int32_t>(2, 2);
      // One record serves as both bounds, leaving just the rows whose group is 2.
      ASSERT_EQ(EngSetRange(g, 0, 1, 0, lo.data(), 1, 1, 0, lo.data(), 1), 0);
      size_t expected = static_cast<size_t>(
          std::count_if(model.begin(), model.end(), [](const auto &kv) { return kv.second == 2; }));
      ASSERT_EQ(walkKeys(g).size(), expected) << step;
      // Lifts the range again, or the next step's walk of this cursor would miss the other groups.
      ASSERT_EQ(EngSetRange(g, 0, 0, 0, nullptr, 1, 0, 0, nullptr, 1), 0);
    }
  }
  EngCloseCursor(&a);
  EngCloseCursor(&g);
  ASSERT_EQ(EngSelectSession(other), 0);
  EngCloseCursor(&b);
  EngCloseSession(other);
}

} // namespace

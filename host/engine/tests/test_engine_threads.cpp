// The engine's own thread (it ends idle read transactions of native tables
// and settles the pending seeks of every cursor) against calls that reach
// a cursor's method slots directly, as the layers of other libraries do
// (the coedit and refresh layers call the cursor below them without an
// engine entry). Every base slot must run under the engine's mutex, or the
// thread works on the cursors and tables beside it.
#include "engtest.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

using namespace engtest;

namespace {

// Calls slot s of c's method table, as a foreign layer does.
template <class F, class... A> ENGRESULT direct(ENGCUR c, int s, A... a) {
  return reinterpret_cast<F>(c->methods->slot[s])(c, a...);
}

class EngineThreadTest : public EngineTest {
 protected:
  void makeTables() {
    TableDef d;
    d.name = "FILL.DBF";
    d.driver = ENG_DRV_DBASE;
    d.fields = {{"NR", ENG_FLD_FLOAT, 10}, {"NAME", ENG_FLD_ZSTRING, 20}};
    ASSERT_EQ(createTable(db_, d), 0);
    TableDef n;
    n.name = "KEYS";
    n.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}};
    n.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, n), 0);
  }
};

// While another thread is inside the engine (a change notice's callback
// runs under the engine's mutex), a direct slot call waits for it: the
// call returns only after the callback has ended.
std::atomic<bool> g_holding{false}, g_released{false};
ENGRESULT holdInsideTheEngine(uint16_t kind, uintptr_t, void *) {
  if (kind != 5) return 0;
  g_holding = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  g_released = true;
  return 0;
}

TEST_F(EngineThreadTest, DirectSlotCallsWaitForACallInsideTheEngine) {
  makeTables();
  ENGCUR watched = nullptr, c = nullptr, o = nullptr;
  ASSERT_EQ(openTable(db_, "KEYS", &watched), 0);
  ASSERT_EQ(EngSetNotify(watched, 5, 1, 0, nullptr, &holdInsideTheEngine), 0);
  ASSERT_EQ(openTable(db_, "FILL.DBF", &c), 0);
  Record r(c);
  r.put<double>(1, 1.0);
  r.putText(2, "eins");
  ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  ASSERT_EQ(EngMoveToStart(c), 0);
  ENGSESSION other = 0;
  ASSERT_EQ(EngStartSession(&other), 0);
  ASSERT_EQ(openTable(db_, "KEYS", &o), 0);
  ASSERT_EQ(EngSelectSession(0), 0);

  struct Case {
    const char *slot;
    std::function<ENGRESULT()> call;
  };
  CURPROPS props{};
  std::vector<uint8_t> buf(512);
  const Case cases[] = {
      {"get properties", [&] { return direct<ENGM_GETPROPS>(c, ENGSLOT_GETPROPS, &props); }},
      {"blank", [&] { return direct<ENGM_BLANK>(c, ENGSLOT_BLANK, static_cast<void *>(r.data())); }},
      {"next",
       [&] {
         return direct<ENGM_READ>(c, ENGSLOT_NEXT, uint16_t(0), static_cast<void *>(buf.data()),
                                  static_cast<ENGRECPROPS *>(nullptr));
       }},
      {"read",
       [&] {
         return direct<ENGM_READ>(c, ENGSLOT_READ, uint16_t(0), static_cast<void *>(buf.data()),
                                  static_cast<ENGRECPROPS *>(nullptr));
       }},
      {"insert",
       [&] {
         return direct<ENGM_INSERT>(c, ENGSLOT_INSERT, uint16_t(0), static_cast<void *>(r.data()),
                                    uint16_t(0), static_cast<uint16_t *>(nullptr));
       }},
  };
  int32_t key = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.slot);
    // Another session changes KEYS: the next poll runs the watched
    // cursor's callback inside the engine.
    ASSERT_EQ(EngSelectSession(other), 0);
    Record n(o);
    n.put<int32_t>(1, ++key);
    ASSERT_EQ(EngInsertRecord(o, 0, n.data()), 0);
    ASSERT_EQ(EngSelectSession(0), 0);
    g_holding = g_released = false;
    std::thread holder([] { EngPollNotify(); });
    while (!g_holding) std::this_thread::yield();
    k.call();
    EXPECT_TRUE(g_released.load()) << "the slot ran beside another call inside the engine";
    holder.join();
  }
  ASSERT_EQ(EngCloseCursor(&c), 0);
  ASSERT_EQ(EngCloseCursor(&watched), 0);
  ASSERT_EQ(EngSelectSession(other), 0);
  ASSERT_EQ(EngCloseCursor(&o), 0);
  ASSERT_EQ(EngSelectSession(0), 0);
  EXPECT_EQ(EngCloseSession(other), 0);
}

// The reported failure's shape: a fill of a dBASE table through direct slot
// calls (a layer's post) while a native table of the same process keeps
// its read held and a seek pending, so that the engine's thread ends the
// hold and settles the seek again and again during the fill. Every insert
// lands, the table has them all in order.
TEST_F(EngineThreadTest, FillThroughDirectSlotsBesideHeldNativeReads) {
  makeTables();
  ENGCUR keys = nullptr, fill = nullptr;
  ASSERT_EQ(openTable(db_, "KEYS", &keys), 0);
  {
    Record k(keys);
    for (int32_t i = 1; i <= 50; ++i) {
      k.put<int32_t>(1, i);
      k.putText(2, "k");
      ASSERT_EQ(EngInsertRecord(keys, 0, k.data()), 0);
    }
  }
  ASSERT_EQ(openTable(db_, "FILL.DBF", &fill), 0);
  Record r(fill), probe(keys);
  constexpr int kRows = 1500;
  for (int i = 1; i <= kRows; ++i) {
    // A keyed seek on the native table leaves its position pending and its
    // read held; the engine's thread settles and ends both after 2 ms idle.
    if (i % 8 == 1) {
      probe.put<int32_t>(1, 1 + i % 50);
      ASSERT_EQ(EngSetToKey(keys, 0, 1, 0, probe.data()), 0);
    }
    ASSERT_EQ(direct<ENGM_BLANK>(fill, ENGSLOT_BLANK, static_cast<void *>(r.data())), 0);
    double nr = i;
    ASSERT_EQ(direct<ENGM_PUTFIELD>(fill, ENGSLOT_PUTFIELD, uint16_t(1), static_cast<void *>(r.data()),
                                    static_cast<const void *>(&nr)),
              0);
    std::string name = "Zeile " + std::to_string(i);
    ASSERT_EQ(direct<ENGM_PUTFIELD>(fill, ENGSLOT_PUTFIELD, uint16_t(2), static_cast<void *>(r.data()),
                                    static_cast<const void *>(name.c_str())),
              0);
    ASSERT_EQ(direct<ENGM_INSERT>(fill, ENGSLOT_INSERT, uint16_t(0), static_cast<void *>(r.data()),
                                  uint16_t(0), static_cast<uint16_t *>(nullptr)),
              0)
        << "insert " << i;
    if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  uint32_t count = 0;
  ASSERT_EQ(EngRecordCount(fill, &count), 0);
  EXPECT_EQ(count, uint32_t(kRows));
  ASSERT_EQ(EngMoveToStart(fill), 0);
  for (int i = 1; i <= kRows; ++i) {
    ASSERT_EQ(EngNextRecord(fill, 0, r.data(), nullptr), 0);
    ASSERT_EQ(r.get<double>(1), double(i));
  }
  ASSERT_EQ(EngCloseCursor(&fill), 0);
  ASSERT_EQ(EngCloseCursor(&keys), 0);
}

} // namespace

// The object list side by side with a plain model: random loads (by path,
// by name from the library or from LDPATH), usage increments and unloads,
// checked after every step against a map from identity to holders; and
// loads and unloads from several threads at once.
#include "ld_fixture.h"

#include <map>
#include <random>
#include <thread>

using namespace ldtest;

namespace {

class LdObjectModel : public ::testing::Test {
 protected:
  void TearDown() override { releaseAll(); }
  DriverDir dir;
};

int listed() {
  int n = 0;
  for (LdObject *o = LDFINDFIRSTLDOBJ(); o; o = LDFINDNEXTLDOBJ(o)) ++n;
  return n;
}

} // namespace

TEST_F(LdObjectModel, UsageFollowsTheModel) {
  /* Three identities: two fixtures (each under two file names) and a
     * shipped driver (from the library and from a file copy). */
  FixtureOptions b;
  b.id = 88;
  b.name = "OTHER";
  std::vector<std::string> paths = {dir.add("A1.LD", buildFixture()), dir.add("A2.LD", buildFixture()),
                                    dir.add("B1.LD", buildFixture(b)), dir.add("B2.LD", buildFixture(b)),
                                    dir.add("N1.LD", readBytes(shippedDriverPath("NORDIC")))};
  const int identityOfPath[] = {0, 0, 1, 1, 2};
  std::map<int, int> model;                     /* identity -> usage */
  std::vector<std::pair<int, LdObject *>> held; /* what the "client" holds */
  std::map<int, LdObject *> objectOf;
  std::mt19937 rng(4711);
  for (int step = 0; step < 3000; ++step) {
    int op = (int)(rng() % 4);
    if (op <= 1 || held.empty()) {
      int k = (int)(rng() % 6);
      LdObject *o = nullptr;
      uint8_t flags = (uint8_t)(rng() & 0xFF);
      int id;
      if (k < 5) {
        ASSERT_EQ(LDLOADOBJ(&o, paths[k].c_str(), &flags), 0);
        id = identityOfPath[k];
      } else {
        ASSERT_EQ(LDLOADRESOBJ(&o, "NORDIC", &flags, nullptr), 0);
        id = 2;
      }
      if (objectOf.count(id)) { ASSERT_EQ(objectOf[id], o) << "step " << step; }
      objectOf[id] = o;
      ++model[id];
      held.push_back({id, o});
      /* every flag bit asked for is loaded now */
      for (int bit = 0; bit < 8; ++bit) {
        if (flags & (1 << bit)) { ASSERT_TRUE(o->loaded & (1 << bit)) << "step " << step; }
      }
    } else if (op == 2) {
      size_t i = rng() % held.size();
      LdObject *o = held[i].second;
      int id = held[i].first;
      ASSERT_EQ(LDUNLOADOBJ(&o), 0);
      if (--model[id] == 0) {
        ASSERT_EQ(o, nullptr);
        model.erase(id);
        objectOf.erase(id);
      } else {
        ASSERT_EQ(o, held[i].second);
      }
      held.erase(held.begin() + (long)i);
    } else {
      size_t i = rng() % held.size();
      ASSERT_EQ(LDINCLDOBJUSAGE(held[i].second), model[held[i].first] + 1);
      ++model[held[i].first];
      held.push_back(held[i]);
    }
    ASSERT_EQ(listed(), (int)model.size()) << "step " << step;
    for (auto &[id, usage] : model) ASSERT_EQ(LDGETLDOBJUSAGE(objectOf[id]), usage) << "step " << step;
  }
  for (auto &h : held) LDUNLOADOBJ(&h.second);
  EXPECT_EQ(listed(), 0);
}

TEST_F(LdObjectModel, ThreadsShareObjectsSafely) {
  std::string path = dir.add("T.LD", buildFixture());
  auto worker = [&](unsigned seed) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 200; ++i) {
      LdObject *o = nullptr;
      uint8_t flags = (uint8_t)((rng() & 0x7E) | LD_LOAD_COLL); /* table 5 for the compare below */
      uint16_t rc =
          (rng() & 1) ? LDLOADOBJ(&o, path.c_str(), &flags) : LDLOADRESOBJ(&o, "DEUTSCH", &flags, nullptr);
      if (rc != 0 || !o) {
        ADD_FAILURE() << "load failed " << rc;
        return;
      }
      if (LDSTRCOLL_(o, "a", "b") >= 0) ADD_FAILURE() << "order";
      LDUNLOADOBJ(&o);
    }
  };
  std::vector<std::thread> ts;
  for (unsigned k = 0; k < 4; ++k) ts.emplace_back(worker, 100 + k);
  for (auto &t : ts) t.join();
  EXPECT_EQ(listed(), 0);
}

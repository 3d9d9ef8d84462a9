// The virtual-tuple notice on trees of links without tables: which links
// hear that a tuple moved (the top of the moved link's tuple and every
// tuple below it, never a one-to-one detail, never a link beside the
// tuple), a detail whose bound region asks to be re-read instead (and is
// not walked into), and a link already being told (passed over, its
// details still reached).
#include "formtest.h"
#include "fmrecord.h"

#include <map>
#include <set>
#include <string>

namespace {

// A -1:1- A1 -1:n- E;  A -1:n- B -1:n- C;  B -1:1- B1;  then root sibling D.
struct Model {
  std::map<std::string, TABLELINK *> links;
  FORMOBJ region{}; // a record region bound to a link, by its object flags only
  Model() {
    for (const char *n : {"A", "A1", "B", "B1", "C", "D", "E"}) links[n] = FMNEWTABLELINK(n);
    FMADDTABLELINK(links["A1"], links["A"], TL_ONETOONE);
    FMADDTABLELINK(links["E"], links["A1"], TL_ONETOMANY);
    FMADDTABLELINK(links["B"], links["A"], TL_ONETOMANY);
    FMADDTABLELINK(links["C"], links["B"], TL_ONETOMANY);
    FMADDTABLELINK(links["B1"], links["B"], TL_ONETOONE);
    FMADDTABLELINK(links["D"], links["A"], 0);
  }
  ~Model() { FMFREETABLELINK(links["A"]); }
  std::set<std::string> told() {
    std::set<std::string> out;
    for (auto &[name, l] : links)
      if (l->flags2 & TL2_VTNOTICE) out.insert(name);
    return out;
  }
};

TEST(VtupleNotice, TellsTheMovedTupleAndTheTuplesBelowIt) {
  struct Case {
    const char *what;
    const char *moved;
    const char *rereads; // the link whose bound region asks to be re-read, or null
    const char *busy;    // a link already being told, or null
    std::set<std::string> told;
  } cases[] = {
      {"from the root", "A", nullptr, nullptr, {"A", "B", "C", "E"}},
      {"from a one-to-one detail: its tuple's top", "A1", nullptr, nullptr, {"A", "B", "C", "E"}},
      {"from a detail: nothing above it", "B", nullptr, nullptr, {"B", "C"}},
      {"from the last detail", "C", nullptr, nullptr, {"C"}},
      {"a region that re-reads its link is not walked into", "A", "B", nullptr, {"A", "E"}},
      {"the moved tuple itself is told even when its region re-reads", "B", "B", nullptr, {"B", "C"}},
      {"a link being told is passed over, its details are not", "A", nullptr, "B", {"A", "C", "E"}},
  };
  for (const Case &c : cases) {
    Model m;
    if (c.rereads) {
      m.region.head.objFlags = RGF_REREADONMOVE;
      m.links[c.rereads]->boundRegion = &m.region;
    }
    if (c.busy) m.links[c.busy]->flags3 |= TL3_VTNOTICE;
    EXPECT_EQ(FMnotifyVtupleMoved(nullptr, m.links[c.moved]), 0) << c.what;
    EXPECT_EQ(m.told(), c.told) << c.what;
    for (auto &[name, l] : m.links)
      if (!c.busy || name != c.busy) { EXPECT_FALSE(l->flags3 & TL3_VTNOTICE) << c.what << ": " << name; }
  }
}

TEST(VtupleNotice, ANullLinkTellsNobody) { EXPECT_EQ(FMnotifyVtupleMoved(nullptr, nullptr), 0); }

} // namespace

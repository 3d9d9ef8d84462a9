// The object list without windows: the kinds table, the sorted ring built
// by AddObjectEntry (checked against a plain reference model on random
// names, fixed seed), the move of ":" names to the end, and freeing.
#include "internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Tests the sorted ring on its own: names go in through AddObjectEntry, and order() reads them
// back while checking the links. The constructor fills the kinds table before any name is added,
// as entries receive their kind on insertion. The destructor frees the list, so a Record must not
// be copied: two copies would free the same entries.
struct Record {
  TAGFILEVIEWINFO info{};
  Record() { fvw::FillKindsTable(&info); }
  ~Record() { fvw::FreeObjectList(info.first); }
  void add(const std::vector<std::string> &names) {
    for (const std::string &n : names) ASSERT_TRUE(fvw::AddObjectEntry(&info, n.c_str()));
  }
  // Names in ring order, checking the links on the way.
  std::vector<std::string> order() const {
    std::vector<std::string> out;
    const FVOBJECTENTRY *first = info.first;
    if (!first) return out;
    // A lone entry does not point to itself, so the walk below would follow a null pointer; it is
    // answered here.
    if (!first->previous) {
      EXPECT_EQ(first->next, nullptr) << "a list of one entry has null links";
      return {first->name};
    }
    const FVOBJECTENTRY *e = first;
    do {
      // This also covers the step from the last entry back to the first, so first->previous must
      // be the last entry.
      EXPECT_EQ(e->next->previous, e);
      out.push_back(e->name);
      e = e->next;
    } while (e != first && out.size() <= size_t(info.count));
    return out;
  }
};

TEST(ObjectKinds, ExtensionsGiveTheirKindWithoutRegardToCase) {
  struct Case {
    const char *name;
    uint16_t kind;
  };
  // Only the part after the last dot decides, and it must match as a whole: ARCHIV.DB.BAK is no
  // table, and neither is x.dbff although it begins like dbf. An empty extension or an empty name
  // gives FVKIND_OTHER.
  const Case cases[] = {
      {"A.DB", FVKIND_TABLE},
      {"kunden.dbf", FVKIND_TABLE},
      {"b.fsl", FVKIND_FORM},
      {"B.FDL", FVKIND_FORM},
      {"q.Qbe", FVKIND_QUERY},
      {"r.rsl", FVKIND_REPORT},
      {"r.RDL", FVKIND_REPORT},
      {"s.ssl", FVKIND_SCRIPT},
      {"s.sdl", FVKIND_SCRIPT},
      {"l.lsl", FVKIND_LIBRARY},
      {"l.ldl", FVKIND_LIBRARY},
      {"q.sql", FVKIND_SQL},
      {"readme.txt", FVKIND_TEXT},
      {"c.xls", FVKIND_SHEET},
      {"c.wb1", FVKIND_SHEET},
      {"c.WK1", FVKIND_SHEET},
      {"c.wkt", FVKIND_SHEET},
      {"c.wks", FVKIND_SHEET},
      {"c.wt1", FVKIND_SHEET},
      {"noextension", FVKIND_OTHER},
      {"x.bak", FVKIND_OTHER},
      {"ARCHIV.DB.BAK", FVKIND_OTHER},
      {":WORK:ORDERS.DB", FVKIND_TABLE},
      {"x.", FVKIND_OTHER},
      {"x.dbff", FVKIND_OTHER},
      {"", FVKIND_OTHER},
  };
  Record r;
  for (const Case &c : cases) EXPECT_EQ(fvw::ObjectKindOf(&r.info, c.name), c.kind) << c.name;
  r.add({"b.fsl", "A.DB", "c.xls"});
  ASSERT_EQ(r.order(), (std::vector<std::string>{"A.DB", "b.fsl", "c.xls"}));
  EXPECT_EQ(r.info.first->kind, FVKIND_TABLE);
  EXPECT_EQ(r.info.first->next->kind, FVKIND_FORM);
  EXPECT_EQ(r.info.first->previous->kind, FVKIND_SHEET);
}

// The reference model of the insertion: a vector kept in lstrcmpi order;
// an equal name goes before the existing one, except after a single entry.
std::vector<std::string> modelInsert(std::vector<std::string> v, const std::string &name) {
  // The strict comparison sends an equal name behind a lone entry, while the <= below stops at the
  // first equal entry and inserts before it.
  if (v.size() == 1) {
    v.insert(lstrcmpi(name.c_str(), v[0].c_str()) < 0 ? v.begin() : v.end(), name);
    return v;
  }
  auto at = std::find_if(v.begin(), v.end(),
                         [&](const std::string &e) { return lstrcmpi(name.c_str(), e.c_str()) <= 0; });
  // If no entry is equal or greater, the search ends at end() and the name is appended.
  v.insert(at, name);
  return v;
}

TEST(ObjectRing, InsertionMatchesTheModelOnRandomNames) {
  std::mt19937 rng(4711);
  // Stems and extensions that differ only in case make equal names frequent: kunden.db alone can
  // appear in six spellings, which tests the rule for equal names.
  const char *stems[] = {"kunden", "KUNDEN", "Kunden", "artikel", "zahl", "a", "b", "B", "\xC4rger", "ost"};
  const char *exts[] = {".db", ".DB", ".fsl", ".xls", ""};
  for (int round = 0; round < 60; ++round) {
    Record r;
    std::vector<std::string> model;
    int n = 1 + int(rng() % 25);
    for (int i = 0; i < n; ++i) {
      std::string name = std::string(stems[rng() % 10]) + exts[rng() % 5];
      ASSERT_TRUE(fvw::AddObjectEntry(&r.info, name.c_str()));
      model = modelInsert(model, name);
      // Comparing after each insertion, not once per round, shows which name broke the order.
      ASSERT_EQ(r.order(), model) << "round " << round << " after " << name;
    }
    EXPECT_EQ(r.info.count, n);
  }
}

TEST(ObjectRing, EqualNamesGoAfterASingleEntryAndBeforeInLongerLists) {
  Record two;
  two.add({"abc", "ABC"});
  EXPECT_EQ(two.order(), (std::vector<std::string>{"abc", "ABC"}));
  Record three;
  // With "x" the list already has two entries when "ABC" arrives, so it goes before "abc", not
  // after it as above.
  three.add({"abc", "x", "ABC"});
  EXPECT_EQ(three.order(), (std::vector<std::string>{"ABC", "abc", "x"}));
}

TEST(ObjectRing, ColonNamesMoveToTheEndInTheirOrder) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  // In the second case sorting first gives :A:Y.DB, :B:X.DB, artikel.db, kunden.db; the colon
  // block then moves behind kunden.db with its own order unchanged. Lists with only colon names,
  // or with none, must stay as they are.
  const Case cases[] = {
      {{":WORK:ORDERS.DB", "CUSTOMER.DB"}, {"CUSTOMER.DB", ":WORK:ORDERS.DB"}},
      {{":B:X.DB", ":A:Y.DB", "kunden.db", "artikel.db"}, {"artikel.db", "kunden.db", ":A:Y.DB", ":B:X.DB"}},
      // Digits sort before ':', so the block lies inside the list.
      {{"0.TXT", ":A:X.DB", "B.DB"}, {"0.TXT", "B.DB", ":A:X.DB"}},
      {{":A:X.DB", ":B:Y.DB"}, {":A:X.DB", ":B:Y.DB"}},
      {{":A:X.DB"}, {":A:X.DB"}},
      {{"a.db", "b.db"}, {"a.db", "b.db"}},
  };
  for (const Case &c : cases) {
    Record r;
    r.add(c.names);
    fvw::MoveColonNamesToEnd(&r.info);
    EXPECT_EQ(r.order(), c.expected);
    // Checked separately because a lone entry has no previous link that leads to the last one.
    EXPECT_EQ(fvw::lastEntry(&r.info)->name, c.expected.back());
  }
}

TEST(ObjectRing, FreeingReturnsEveryBlockAndAFailedAllocationAddsNothing) {
  size_t before = SrvAllocatedBlocks();
  {
    Record r;
    r.add({"a", "b", "c", "d"});
    // Four entries account for eight blocks, two for each.
    EXPECT_EQ(SrvAllocatedBlocks(), before + 8);
    SrvTestFailAllocations(1);
    EXPECT_FALSE(fvw::AddObjectEntry(&r.info, "e"));
    SrvTestFailAllocations(0);
    EXPECT_EQ(r.info.count, 4);
    EXPECT_EQ(r.order().size(), 4u);
  }
  // The inner scope has ended, so the destructor has freed the ring. An equal count also shows
  // that the failed insertion of "e" left no block behind.
  EXPECT_EQ(SrvAllocatedBlocks(), before);
}

} // namespace

// The link tree without tables: creating links, hanging and unhanging,
// numbering (with shared links ending a chain), relations and nesting
// levels, record-state changes passed down, monikers, names, and the clone
// option matrix (deep and shallow copies, read-only rules, freeing the
// source first).
#include "formtest.h"
#include "tablelink.h"

#include <cstring>
#include <string>

using namespace formtest;

namespace {

// A small model: A -1:1- A1, A -1:n- B -1:n- C, then root sibling D.
struct Model {
  TABLELINK *a, *a1, *b, *c, *d;
  // The last argument decides the place: with a kind the link goes under the given master, with 0
  // it becomes a root sibling, so D has no master and is reached through A's next.
  Model() {
    a = FMNEWTABLELINK("A.DB");
    a1 = FMNEWTABLELINK("A1.DB");
    b = FMNEWTABLELINK("B.DB");
    c = FMNEWTABLELINK("C.DB");
    d = FMNEWTABLELINK("D.DB");
    FMADDTABLELINK(a1, a, TL_ONETOONE);
    FMADDTABLELINK(b, a, TL_ONETOMANY);
    FMADDTABLELINK(c, b, TL_ONETOMANY);
    FMADDTABLELINK(d, a, 0);
  }
  // One call frees the whole model, D included, so a test must leave its links reachable from A,
  // and must itself free whatever it creates outside the tree.
  ~Model() { FMFREETABLELINK(a); }
};

std::string moniker(const TABLELINK *l) {
  // Room for 31 characters and the closing zero, the longest text that FMisValidMonikerText
  // accepts below.
  char m[32];
  FMGETTABLEMONICKER(l, m);
  return m;
}

} // namespace

TEST(TableLinkTree, NewLinkDefaultsAndLongNames) {
  std::string longName(200, 'x');
  TABLELINK *l = FMNEWTABLELINK(longName.c_str());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(std::strlen(l->tableName), 143u) << "names are cut to 143 characters";
  EXPECT_EQ(l->rowCount, 1);
  EXPECT_EQ(l->recWords[0], 1);
  EXPECT_EQ(l->recWords[1], 0);
  EXPECT_TRUE(l->linkFlags & TL_KEYPUT);
  FMFREETABLELINK(l);
  EXPECT_EQ(FMFREETABLELINK(nullptr), 0) << "a null link is allowed";
}

TEST(TableLinkTree, HangingSetsMastersAndKinds) {
  Model m;
  struct Case {
    TABLELINK *link, *master;
    uint16_t kind;
  } cases[] = {{m.a, nullptr, 0},
               {m.a1, m.a, TL_ONETOONE},
               {m.b, m.a, TL_ONETOMANY},
               {m.c, m.b, TL_ONETOMANY},
               {m.d, nullptr, 0}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.link->master, c.master) << c.link->tableName;
    EXPECT_EQ(c.link->linkFlags & (TL_ONETOONE | TL_ONETOMANY), c.kind) << c.link->tableName;
  }
  EXPECT_EQ(m.a->next, m.d);
  // B was A's only one-to-many detail, so A's list is empty afterwards, while C stays under B.
  FMunlinkTableLink(&m.a, m.b);
  EXPECT_EQ(m.a->oneToMany, nullptr);
  EXPECT_EQ(m.b->master, nullptr);
  EXPECT_EQ(m.b->oneToMany, m.c) << "the subtree goes with it";
  // Hanging B again also puts it and C back within reach of A, from which the model is freed.
  FMADDTABLESUBTREE(m.b, m.a1, TL_ONETOMANY);
  EXPECT_EQ(m.a1->oneToMany, m.b);
  EXPECT_EQ(m.b->master, m.a1);
}

TEST(TableLinkTree, NumberingIsDepthFirstAndFillsTheLinkArray) {
  Model m;
  FORMMGR doc{};
  doc.dataModel = m.a;
  // The result is the last number given. A link's one-to-one details come before its one-to-many
  // details, and root siblings come last: A 1, A1 2, B 3, C 4, D 5.
  EXPECT_EQ(FMNUMBERTABLELINKS(m.a, &doc, 0), 5);
  const TABLELINK *order[] = {m.a, m.a1, m.b, m.c, m.d};
  for (uint16_t i = 0; i < 5; ++i) {
    EXPECT_EQ(order[i]->number, i + 1);
    // The array counts from 0 and the numbers from 1, so link number 1 is links[0]; the ids 0 and
    // 6 tested below fall just outside.
    EXPECT_EQ(doc.links[i], order[i]);
    EXPECT_EQ(FMTABLEFROMID(&doc, static_cast<uint16_t>(i + 1)), order[i]);
  }
  EXPECT_EQ(FMTABLEFROMID(&doc, 0), nullptr);
  EXPECT_EQ(FMTABLEFROMID(&doc, 6), nullptr);
  // The numbering allocated the array, and this bare FORMMGR has nothing that would release it.
  SrvFree(doc.links);
}

TEST(TableLinkTree, SharedRootSiblingEndsTheNumbering) {
  Model m;
  m.d->mode |= LM_SHARED;
  // Without a document the links are numbered but no array is filled.
  EXPECT_EQ(FMNUMBERTABLELINKS(m.a, nullptr, 0), 4) << "only the first root subtree";
  EXPECT_EQ(m.d->number, 0);
  // The mark is taken off before the model is freed, since it stands for a link that shares its
  // contents with a source, and D owns its own.
  m.d->mode &= ~LM_SHARED;
}

TEST(TableLinkTree, RelationsAndNestingLevels) {
  // The relation is 1 for a one-to-one step and 2 once the path holds a one-to-many step. It is 0
  // when the link is not below the other: the same link, its own detail, or a root sibling.
  Model m;
  struct Case {
    TABLELINK *link, *ancestor;
    uint16_t relation;
  } cases[] = {{m.a1, m.a, 1}, {m.b, m.a, 2}, {m.c, m.a, 2}, {m.c, m.b, 2},
               {m.a, m.a, 0},  {m.a, m.b, 0}, {m.d, m.a, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(FMlinkRelation(c.link, c.ancestor), c.relation)
        << c.link->tableName << " under " << c.ancestor->tableName;
  EXPECT_TRUE(FMsameVtuple(m.a, m.a1));
  EXPECT_FALSE(FMsameVtuple(m.a, m.b));
  EXPECT_EQ(FMlinkNestingLevel(m.a, m.a, 1), 1);
  EXPECT_EQ(FMlinkNestingLevel(m.a1, m.a, 1), 1);
  // Only one-to-many steps deepen the level: from 1 at A, B makes it 2 and C 3, while A1 stays at
  // 1 with its master.
  EXPECT_EQ(FMlinkNestingLevel(m.c, m.a, 1), 3);
  EXPECT_TRUE(FMisLinkInTree(m.a, m.c));
  TABLELINK *stray = FMNEWTABLELINK("X");
  EXPECT_FALSE(FMisLinkInTree(m.a, stray));
  FMFREETABLELINK(stray);
}

TEST(TableLinkTree, RepositioningPassesDownAndLockedLinksStay) {
  Model m;
  // C starts out valid, at the end and on row 4, so that each part of the reset shows. It hangs
  // below the locked B, which proves that the lock protects B alone and does not stop the change
  // on its way down.
  m.c->state = RS_VALID | RS_EOF;
  m.c->currentRow = 4;
  m.b->state = RS_LOCKED | RS_VALID;
  // The second argument is set and the third cleared. RS_EOF is in neither, yet C loses it,
  // because its old position means nothing once a master has moved.
  FMsetLinkState(m.a, RS_BOF, RS_VALID);
  EXPECT_EQ(m.a->state & (RS_BOF | RS_VALID), RS_BOF);
  EXPECT_EQ(m.b->state, RS_LOCKED | RS_VALID) << "a locked record is not repositioned";
  EXPECT_EQ(m.c->state & (RS_EOF | RS_VALID), 0) << "RS_EOF cleared, RS_VALID cleared";
  EXPECT_EQ(m.c->currentRow, -1);
  EXPECT_EQ(m.c->cachedCount, -1);
}

TEST(TableLinkMonikers, SequencesStayUnique) {
  TABLELINK *root = FMNEWTABLELINK("CUSTOMER.DB");
  FMmakeUniqueMoniker(root, root);
  EXPECT_EQ(moniker(root), "customer");
  std::vector<TABLELINK *> more;
  for (int i = 0; i < 120; ++i) {
    more.push_back(FMNEWTABLELINK("CUSTOMER.DB"));
    // Hanging a link also gives it a free moniker: the base text is taken by the root, so link i
    // gets the number i + 1.
    FMADDTABLELINK(more.back(), root, TL_ONETOMANY);
  }
  EXPECT_EQ(moniker(more[0]), "customer1");
  EXPECT_EQ(moniker(more[1]), "customer2");
  EXPECT_EQ(moniker(more[119]), "customer120") << "monikers stay unique past 100";
  FMPUTTABLEMONICKER(root, more[0], "orders7");
  // Putting a moniker does not check for duplicates, so two links now hold "orders7". Making the
  // second unique drops the digits and finds "orders" free; the third link, set to "orders", then
  // has to take "orders1".
  FMPUTTABLEMONICKER(root, more[1], "orders7");
  FMmakeUniqueMoniker(root, more[1]);
  EXPECT_EQ(moniker(more[1]), "orders") << "a used text falls back to its base";
  FMPUTTABLEMONICKER(root, more[2], "orders");
  FMmakeUniqueMoniker(root, more[2]);
  EXPECT_EQ(moniker(more[2]), "orders1");
  // The 120 details hang under the root and go with it; the vector only holds plain pointers.
  FMFREETABLELINK(root);
}

TEST(TableLinkMonikers, ValidTexts) {
  // A text starts with a letter or an underscore, has no blanks, is not empty and has at most 31
  // characters: the last two rows are 32 and 31 long.
  struct Case {
    const char *text;
    int valid;
  } cases[] = {{"kunden", 1},
               {"_k2", 1},
               {"2k", 0},
               {"a b", 0},
               {"", 0},
               {"abcdefghijabcdefghijabcdefghij12", 0},
               {"abcdefghijabcdefghijabcdefghij1", 1}};
  for (const Case &c : cases) EXPECT_EQ(FMisValidMonikerText(c.text), c.valid) << c.text;
}

TEST(TableLinkNames, FoundByNameMonikerAndWithoutExtension) {
  Model m;
  FORMMGR doc{};
  doc.dataModel = m.a;
  FMPUTTABLEMONICKER(m.a, m.b, "bestell");
  struct Case {
    const char *name;
    uint16_t moniker;
    TABLELINK *found;
  } cases[] = {{"B.DB", 0, m.b},        {"b", 0, m.b},    {"bestell", 1, m.b},
               {"bestell", 0, nullptr}, {"c.db", 0, m.c}, {"nothere", 1, nullptr}};
  // The flag picks what is searched: "bestell" is found as a moniker but not as a table name.
  // Table names match in any case, with or without the extension.
  for (const Case &c : cases) EXPECT_EQ(FMTABLEFROMNAME(&doc, c.name, c.moniker), c.found) << c.name;
  m.c->flags3 |= TL3_PASTED;
  TABLELINK *pasted = FMTABLEFROMNAME(&doc, "C.DB", 0);
  EXPECT_EQ(pasted, nullptr) << "a pasted link is skipped: " << (pasted ? pasted->tableName : "");
}

TEST(TableLinkClone, OptionMatrix) {
  struct Case {
    const char *what;
    uint16_t options;
    uint16_t sourceFlags;
    bool shared, readOnly;
    // CL_MODEL brings all five links; CL_DETAILS brings A, A1, B and C but not the root sibling D;
    // CL_ONETOONE brings A and A1.
    int links; // links in the cloned tree
  } cases[] = {
      {"deep, model", CL_MODEL, 0, false, false, 5},
      {"shallow alone", 0, 0, true, false, 1},
      {"deep alone", CL_DEEP, 0, false, false, 1},
      {"read-only asked", CL_DEEP | CL_READONLY, 0, false, true, 1},
      {"read-only source", CL_DEEP, TL_READONLY, false, true, 1},
      {"no document drops inherited read-only", CL_DEEP | CL_NODOCUMENT, TL_READONLY, false, false, 1},
      {"no document but read-only asked", CL_DEEP | CL_NODOCUMENT | CL_READONLY, TL_READONLY, false, true, 1},
      {"with one-to-one list", CL_DEEP | CL_ONETOONE, 0, false, false, 2},
      {"with both detail lists", CL_DEEP | CL_DETAILS, 0, false, false, 4},
  };
  for (const Case &c : cases) {
    // A fresh model for each case, as the flags set below would otherwise carry over to the next.
    Model m;
    m.a->linkFlags |= c.sourceFlags;
    m.a->state |= RS_LOCKED | RS_INSERTING;
    m.a->mode |= LM_COEDIT | LM_REFRESH | LM_LINKED;
    m.a->rangeLength = 4;
    m.a->rangeTexts = static_cast<char *>(SrvAlloc(4));
    // Two texts in one block, "A" and "M", each with its closing zero. A string copy would stop
    // after the first, hence memcpy with the full 4 bytes.
    std::memcpy(m.a->rangeTexts, "A\0M", 4);
    TABLELINK *clone = CLONETABLELINK(m.a, nullptr, c.options);
    ASSERT_NE(clone, nullptr) << c.what;
    EXPECT_EQ((clone->mode & LM_SHARED) != 0, c.shared) << c.what;
    EXPECT_EQ((clone->linkFlags & TL_READONLY) != 0, c.readOnly) << c.what;
    EXPECT_EQ(clone->state & (RS_LOCKED | RS_INSERTING), 0) << c.what;
    EXPECT_EQ(clone->mode & (LM_COEDIT | LM_REFRESH | LM_LINKED), 0) << c.what;
    EXPECT_EQ(clone->cloneSource, m.a) << c.what;
    // A shallow clone is itself marked shared, and numbering stops at a shared root link, so it
    // counts 0 instead of 1.
    EXPECT_EQ(FMNUMBERTABLELINKS(clone, nullptr, 0), c.shared ? 0 : c.links) << c.what;
    if (c.shared) {
      EXPECT_EQ(clone->rangeTexts, m.a->rangeTexts) << c.what;
    } else {
      EXPECT_NE(clone->rangeTexts, m.a->rangeTexts) << c.what;
      EXPECT_NE(clone->tableName, m.a->tableName) << c.what;
    }
    FMFREETABLELINK(clone); // a shallow clone goes before its source
  }
}

TEST(TableLinkClone, DeepCloneOutlivesItsSource) {
  // Made on the heap so that the source can be destroyed in the middle of the test, while the
  // clone is still in use.
  auto *m = new Model;
  m->a->masterExpr = SrvStrDup("ID");
  m->a->queryText = SrvStrDup("query text");
  m->a->query = 77;
  TABLELINK *clone = CLONETABLELINK(m->a, nullptr, CL_MODEL);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->query, 0u) << "a deep clone runs its own query";
  // From here on each text and link read through the clone must be its own copy, as the five
  // source links are gone.
  delete m;
  EXPECT_STREQ(clone->tableName, "A.DB");
  EXPECT_STREQ(clone->masterExpr, "ID");
  EXPECT_STREQ(clone->queryText, "query text");
  EXPECT_STREQ(clone->oneToMany->oneToMany->tableName, "C.DB");
  EXPECT_STREQ(clone->next->tableName, "D.DB");
  FMFREETABLELINK(clone);
}

// Services of the table links that objects and the language call: the
// table-and-field parser (FMPARSETABLEFIELD) as a table of texts, making
// a link read-only (and stepping back from its end), the used-field maps
// built from the objects' references and the stored filters, the stored
// filter texts themselves, and dBASE index file names relative to their
// table.
#include "boundtest.h"
#include "datamodel.h"
#include "fmhooks.h"
#include "tablelinktest.h"

#include <memory>
#include <string>
#include <vector>

using namespace formtest;

namespace {

struct ActionCall {
  FORMMGR *document;
  void *object;
  uint16_t action;
};
// Shared by the whole program because the hook is a plain function without a context; tests that
// read it clear it first.
std::vector<ActionCall> g_actions;

} // namespace

// The data mode's action entry, as this test sees it called (the recorder
// stands in for FDMDOACTION in every test of the program).
static uint16_t recordAction(FORMMGR *document, void *object, uint16_t action) {
  g_actions.push_back({document, object, action});
  return 0;
}
// The constant exists so that its initializer runs before main, which puts the recorder in place
// ahead of the first test. Its value is never read.
[[maybe_unused]] static const bool g_hooksSet = [] {
  FMsetHook_FDMDOACTION(recordAction);
  return true;
}();

namespace {

class TableFieldParse : public tltest::TableLinkFixture {};

TEST_F(TableFieldParse, TextsResolvedInTheModel) {
  // Puts KUNDEN in as link 1 and AUFTRAG as link 2; the link numbers expected below follow from
  // that.
  masterDetail();
  FORMOBJ *object = add(doc_, &FieldClass, 0, 0, 100, 100);
  struct Case {
    const char *table, *field;
    uint16_t op, modifiers;
    uint16_t result, link, number, type;
  } cases[] = {
      {"AUFTRAG", "Artikel", 0, 0, FMPT_FOUND, 2, 3, ENG_FLD_ZSTRING},
      {"\"auftrag\"", "\"ARTIKEL\"", 0, 0, FMPT_FOUND, 2, 3, ENG_FLD_ZSTRING},
      {"", "Name", 0, 0, FMPT_FIRSTTABLE, 1, 2, ENG_FLD_ZSTRING},
      {"KEINE", "Kundennr", 0, 0, FMPT_FIRSTTABLE, 1, 1, ENG_FLD_INT32},
      {"AUFTRAG", "Fehlt", 0, 0, FMPT_NOFIELD, 2, 0, 0},
      {"KUNDEN", "Name", 0, 0x40, FMPT_FOUND, 1, 2, ENG_FLD_ZSTRING}, // modifiers without operator: ignored
      {"KUNDEN", "Name", 33, 0, FMPT_NOSUMMARY, 0, 0, 0},             // report operators outside a report
      {"KUNDEN", "Name", 2, 0x40, FMPT_NOSUMMARY, 0, 0, 0},           // modifiers outside a report
  };
  // An empty or unknown table name falls back to the first table: "KEINE" with "Kundennr" gives
  // link 1, field 1. A known table with an unknown field keeps its link number, 2, and reports
  // field 0.
  for (const Case &c : cases) {
    // The outputs start at 9, a value no case expects, so an expected 0 proves that the parser
    // wrote it.
    uint16_t link = 9, number = 9, type[2] = {9, 9};
    EXPECT_EQ(FMPARSETABLEFIELD(object, c.table, c.field, c.op, c.modifiers, &link, &number, type), c.result)
        << c.table << "." << c.field;
    EXPECT_EQ(link, c.link) << c.table << "." << c.field;
    EXPECT_EQ(number, c.number) << c.table << "." << c.field;
    EXPECT_EQ(type[0], c.type) << c.table << "." << c.field;
  }
  EXPECT_NE(doc_->dataModel->cursor, nullptr) << "the model was opened for the lookup";
  FMfreeDataModel(doc_);
  // Set to 9 again to show that the link number is cleared even without a model. The two null
  // pointers show that a caller may leave out the outputs it does not need.
  uint16_t link = 9;
  EXPECT_EQ(FMPARSETABLEFIELD(object, "KUNDEN", "Name", 0, 0, &link, nullptr, nullptr), FMPT_NOMODEL);
  EXPECT_EQ(link, 0);
}

TEST_F(TableFieldParse, ChecksAndKeysWithAndWithoutACursor) {
  engtest::TableDef t{"ARTIKEL",
                      ENG_DRV_NATIVE,
                      {{"Nr", ENG_FLD_INT32}, {"Gruppe", ENG_FLD_ZSTRING, 10}, {"Preis", ENG_FLD_FLOAT}},
                      {engtest::primaryKey(1), engtest::secondaryIndex("NACHGRUPPE", {2})}};
  // The check belongs to field 2 alone, which is why fields 1 and 3 have no description below.
  VCHKDESC group{};
  group.fieldNum = 2;
  group.required = 1;
  group.lookupType = 1;
  std::strcpy(group.lookupTable, "GRUPPEN.DB");
  t.checks = {group};
  ASSERT_EQ(engtest::createTable(db_, t), 0);
  TABLELINK *l = FMCREATETABLELINK(session_, "ARTIKEL");
  doc_->dataModel = l;
  FMSETTABLESESSION(doc_, l);
  // The index must be named before the open, which looks it up and fills in its key fields.
  std::strcpy(l->index.name, "NACHGRUPPE");
  ASSERT_EQ(FMOPENTABLE(l, 0), 0);
  EXPECT_EQ(l->index.keyFields[0], 2) << "the named index found";
  // The same questions are put twice, first with an open cursor and then without one. Both ways
  // must give the same answers.
  for (bool cursor : {true, false}) {
    if (!cursor) {
      FMCLOSETABLE(l); // the database stays: lists are read through it
      ASSERT_EQ(l->cursor, nullptr);
      // With the cursor gone the checks and the index information are fetched by explicit calls
      // before they are asked for again.
      ASSERT_EQ(FMloadVchkDescs(l), 0);
      ASSERT_EQ(FMGETINDEXINFO(l), 0);
      EXPECT_EQ(l->index.keyFields[0], 2) << "found in the index list";
    }
    const VCHKDESC *v = FMvchkDesc(l, 2);
    ASSERT_NE(v, nullptr) << cursor;
    EXPECT_EQ(v->required, 1);
    // Stored as a bare GRUPPEN.DB, the lookup table comes back with the directory of the table
    // that refers to it.
    std::string lookup = v->lookupTable;
    EXPECT_EQ(lookup, work_->path() + "/GRUPPEN.DB") << "beside the table";
    EXPECT_EQ(FMvchkDesc(l, 1), nullptr);
    EXPECT_EQ(FMvchkDesc(l, 3), nullptr);
    // The link is ordered by NACHGRUPPE over field 2, yet field 1 is the key field. FMISKEYFIELD
    // looks at the primary key, FMISINDEXFIELD at the index in use, so the two differ for field 2.
    EXPECT_TRUE(FMISKEYFIELD(l, 1)) << cursor << ": the primary key decides";
    EXPECT_FALSE(FMISKEYFIELD(l, 2)) << cursor;
    EXPECT_TRUE(FMISINDEXFIELD(l, 2)) << cursor;
  }
}

// The tests on this fixture open no tables. They build links in memory and set by hand the
// properties an open would have filled in.
class LinkServices : public FormFixture {
 protected:
  void SetUp() override {
    // The base comes first because makeDoc() builds on what it sets up. The recorded actions are
    // cleared since they are global and may hold another test's calls.
    FormFixture::SetUp();
    doc_ = makeDoc();
    g_actions.clear();
  }
  FORMMGR *doc_ = nullptr;
};

TEST_F(LinkServices, ReadOnlyLinkStepsBackFromItsEnd) {
  TABLELINK master{}, detail{};
  // Tied one to one, the two links form one tuple with master on top, which is why the detail's
  // step can go to the master's region.
  FMADDTABLELINK(&detail, &master, TL_ONETOONE);
  int region = 0;
  // The region and the object are plain ints because just their addresses are compared; nothing
  // here reads them as real objects.
  master.boundRegion = &region;
  int object = 0;
  struct Case {
    const char *what;
    bool atEnd;
    void *object;
    bool region;
    void *expected; // the action's object; null: no action
  } cases[] = {
      {"inside the table: no step", false, &object, true, nullptr},
      {"for the object", true, &object, true, &object},
      {"for the region of the tuple's top link", true, nullptr, true, &region},
      {"else for the document", true, nullptr, false, doc_},
  };
  for (const Case &c : cases) {
    g_actions.clear();
    detail.document = doc_;
    // RS_EOF is what calls for a step: a read-only link cannot stay past its last record, where a
    // new one would be entered.
    detail.state = c.atEnd ? RS_EOF : RS_VALID;
    master.boundRegion = c.region ? &region : nullptr;
    // The action goes to the object if there is one, else to the region of the top link, else to
    // the document. The second case has both an object and a region, and the object wins.
    FMsetLinkEditable(c.object, &detail, 0);
    EXPECT_TRUE(detail.linkFlags & TL_NOEDIT) << c.what;
    EXPECT_TRUE(detail.flags2 & TL2_READONLY) << c.what;
    // Fatal on purpose: the lines below read g_actions[0], which must exist.
    ASSERT_EQ(g_actions.size(), c.expected ? 1u : 0u) << c.what;
    if (c.expected) {
      EXPECT_EQ(g_actions[0].object, c.expected) << c.what;
      EXPECT_EQ(g_actions[0].action, ACT_PREV_RECORD) << c.what;
    }
  }
  // Allowing edits again clears TL_NOEDIT in any case, but TL2_READONLY goes just when TL2_MAYEDIT
  // is set, as the second call shows.
  FMsetLinkEditable(nullptr, &detail, 1);
  EXPECT_FALSE(detail.linkFlags & TL_NOEDIT);
  EXPECT_TRUE(detail.flags2 & TL2_READONLY) << "read-only by the table's rights stays";
  detail.flags2 |= TL2_MAYEDIT;
  FMsetLinkEditable(nullptr, &detail, 1);
  EXPECT_FALSE(detail.flags2 & TL2_READONLY);
}

TEST_F(LinkServices, UsedFieldMapsFromReferencesAndFilters) {
  boundtest::BoundObjects objects;
  TABLELINK *m = FMCREATETABLELINK(session_, "KUNDEN.DB");
  TABLELINK *d = FMCREATETABLELINK(session_, "AUFTRAG.DB");
  // A used-field map has one byte per field, so the count has to be known before the maps are
  // built.
  for (TABLELINK *l : {m, d}) l->props.fieldCount = 4;
  // A single pair ties master field 1 to detail field 2, so each array holds one 16-bit number, 2
  // bytes.
  d->pairCount = 1;
  d->masterFields = static_cast<uint16_t *>(SrvAlloc(2));
  d->detailFields = static_cast<uint16_t *>(SrvAlloc(2));
  d->masterFields[0] = 1;
  d->detailFields[0] = 2;
  FMADDTABLELINK(d, m, TL_ONETOMANY);
  doc_->dataModel = m;
  // Stays outside the model: an object that refers to it must not mark a field in the maps of m or
  // d.
  TABLELINK foreign{};
  foreign.props.fieldCount = 4;
  // Objects show field 3 of m and field 4 of d. The last two references must leave no mark: one
  // names a foreign link, the other field 0, which is no field.
  for (auto [l, f] :
       {std::pair{m, uint16_t{3}}, {d, uint16_t{4}}, {&foreign, uint16_t{1}}, {m, uint16_t{0}}}) {
    FORMOBJ *o = add(doc_, &FieldClass, 0, 0, 10, 10);
    boundtest::bound()[o] = {l, f};
  }
  ASSERT_EQ(FMsetStoredFilterText(d, 4, 3, ">10"), 0);
  // Numbering the links also builds their maps, so the objects and the filter have to be in place
  // before this call.
  FMNUMBERTABLELINKS(m, doc_, 1);
  ASSERT_NE(m->usedMap, nullptr);
  // Field n is marked at index n - 1. Fields 1 and 3 of the master give {1, 0, 1, 0}; fields 2, 3
  // and 4 of the detail give {0, 1, 1, 1}.
  EXPECT_EQ(std::vector<uint8_t>(m->usedMap, m->usedMap + 4), (std::vector<uint8_t>{1, 0, 1, 0}))
      << "master field and the object's field";
  EXPECT_EQ(std::vector<uint8_t>(d->usedMap, d->usedMap + 4), (std::vector<uint8_t>{0, 1, 1, 1}))
      << "detail field, filtered field, the object's field";
  // Detached first, so the document does not keep a pointer to a link that is about to be freed.
  doc_->dataModel = nullptr;
  FMFREETABLELINK(m);
}

TEST_F(LinkServices, StoredFilterTexts) {
  TABLELINK *l = FMCREATETABLELINK(session_, "KUNDEN.DB");
  // The second argument is the field count and the third a field number counted from 1, so with 3
  // fields both 0 and 4 are refused.
  EXPECT_EQ(FMsetStoredFilterText(l, 3, 0, "x"), FMERR_READ);
  EXPECT_EQ(FMsetStoredFilterText(l, 3, 4, "x"), FMERR_READ);
  ASSERT_EQ(FMsetStoredFilterText(l, 3, 3, ">5"), 0);
  ASSERT_EQ(FMsetStoredFilterText(l, 3, 1, "A.."), 0);
  ASSERT_EQ(FMsetStoredFilterText(l, 3, 3, "<9"), 0); // replaces
  std::vector<std::string> seen;
  // The visitor gets the field count, the field and its text, and returning 0 lets the walk go on.
  // Field 3 was stored before field 1, so the order seen comes from the list, not from the calls.
  FMenumStoredFilters(
      l,
      [](void *v, uint16_t count, uint16_t field, const char *text) {
        static_cast<std::vector<std::string> *>(v)->push_back(std::to_string(count) + ":" +
                                                              std::to_string(field) + "=" + text);
        return 0;
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<std::string>{"3:1=A..", "3:3=<9"})) << "ascending by field";
  EXPECT_STREQ(FMstoredFilterText(l, 3), "<9");
  ASSERT_EQ(FMsetStoredFilterText(l, 3, 1, ""), 0); // an empty text removes it
  EXPECT_EQ(FMstoredFilterText(l, 1), nullptr);
  TABLELINK *copy = CLONETABLELINK(l, nullptr, CL_DEEP);
  ASSERT_NE(copy, nullptr);
  // The original is freed before the clone is read; a filter text shared between the two would be
  // gone by then.
  FMFREETABLELINK(l);
  EXPECT_STREQ(FMstoredFilterText(copy, 3), "<9") << "a deep clone keeps its own copy";
  FMFREETABLELINK(copy);
}

TEST(DbaseIndexNames, RelativeInFilesFullWhileOpen) {
  struct Case {
    const char *table, *stored, *open;
  } cases[] = {
      {"/daten/kunden/KUNDEN.DBF", "KUNDEN.MDX", "/daten/kunden/KUNDEN.MDX"},
      {"/daten/kunden/KUNDEN.DBF", "idx/NAME.NDX", "/daten/kunden/idx/NAME.NDX"},
      {"/daten/kunden/KUNDEN.DBF", "/anderswo/NAME.NDX", "/anderswo/NAME.NDX"},
  };
  // Both functions rewrite the buffer in place. "idx/NAME.NDX" gains the table's directory and
  // loses it again, while a full path outside that directory stays the same both ways.
  for (const Case &c : cases) {
    char name[TL_INDEXNAMEMAX];
    std::snprintf(name, sizeof name, "%s", c.stored);
    ASSERT_EQ(FMindexPathOfTable(c.table, name), 0);
    EXPECT_STREQ(name, c.open);
    ASSERT_EQ(FMrelativeIndexName(c.table, name), 0);
    EXPECT_STREQ(name, c.stored) << "what was read is written";
  }
  char longName[TL_INDEXNAMEMAX];
  // The table's directory takes 14 characters, so the full name would need 134 and a terminator,
  // more than the buffer holds. The call must fail before it touches the name.
  std::snprintf(longName, sizeof longName, "%s", std::string(120, 'x').c_str());
  EXPECT_EQ(FMindexPathOfTable("/daten/kunden/KUNDEN.DBF", longName), FMERR_NOTHING);
  EXPECT_EQ(std::string(longName), std::string(120, 'x')) << "a name that does not fit stays";
}

} // namespace

namespace {

TEST_F(LinkServices, LinksFoundForObjectsAndTheHost) {
  boundtest::BoundObjects objects;
  // Gives the bare table names a directory, so that KUNDEN.DB and the host's full paths can be
  // compared.
  SrvSetWorkingDirectory(session_, "/daten");
  TABLELINK *m = FMCREATETABLELINK(session_, "KUNDEN.DB");
  TABLELINK *d = FMCREATETABLELINK(session_, "AUFTRAG.DB");
  FMADDTABLELINK(d, m, TL_ONETOMANY);
  TABLELINK *other = FMCREATETABLELINK(session_, "ARTIKEL.DB");
  FMADDTABLELINK(other, m, 0);
  doc_->dataModel = m;
  FMSETTABLESESSION(doc_, m);
  // A link of another model, by moniker and by table name.
  TABLELINK *foreign = FMCREATETABLELINK(session_, "AUFTRAG.DB");
  // foreign is a separate link with the same table as d, so the match must come from what it names
  // and not from its address.
  EXPECT_EQ(FMfindLinkByMoniker(m, foreign), d);
  EXPECT_EQ(FMfindLinkByTableName(m, foreign), d);
  EXPECT_EQ(FMfindLinkLike(m, d), d) << "a link of the model is itself";
  TABLELINK *stranger = FMCREATETABLELINK(session_, "FREMD.DB");
  EXPECT_EQ(FMfindLinkByTableName(m, stranger), nullptr);
  // Without a counterpart in the model FMfindLinkLike hands back the link it was given, where
  // FMfindLinkByTableName gives null.
  EXPECT_EQ(FMfindLinkLike(m, stranger), stranger);
  // Objects that show a link or a link below it.
  FORMOBJ *o = add(doc_, &FieldClass, 0, 0, 10, 10);
  boundtest::bound()[o] = {d, 1};
  EXPECT_EQ(FMwalkObjectsForLink(doc_, d), 1);
  EXPECT_EQ(FMwalkObjectsForLink(doc_, m), 1) << "the detail lies below the master";
  EXPECT_EQ(FMwalkObjectsForLink(doc_, other), 0);
  // The host's question.
  FMTABLEREQUEST inUse{"/daten/artikel.db", nullptr, 0, session_};
  FMTABLEREQUEST notUsed{"/daten/fremd.db", nullptr, 0, session_};
  // The request's address travels as an integer parameter. Its lower-case artikel.db matches the
  // link to ARTIKEL.DB, so letter case does not count.
  EXPECT_EQ(FMtableInUseQuery(doc_, 0, reinterpret_cast<intptr_t>(&inUse)), FMTR_INUSE);
  EXPECT_EQ(FMtableInUseQuery(doc_, 0, reinterpret_cast<intptr_t>(&notUsed)), 0);
  // These two were never added to the model, so freeing m would not reach them.
  for (TABLELINK *l : {foreign, stranger}) FMFREETABLELINK(l);
  doc_->dataModel = nullptr;
  FMFREETABLELINK(m);
}

} // namespace

// The field lists of virtual tuples on real tables: which fields count,
// one entry per virtual tuple (one-to-one details join their master's),
// and a list whose growth runs out of memory keeping what it had.
#include "../fmrecord.h"
#include "datatest.h"

#include <srv.h>

namespace {

class TupleFields : public datatest::DataFixture {
 protected:
  void TearDown() override {
    freeList();
    SrvTestFailAllocations(0);
    DataFixture::TearDown();
  }
  // KUNDEN with AUFTRAG below it as kind (one-to-many or one-to-one), opened.
  TABLELINK *openModel(uint16_t kind, bool twoDetails = false) {
    TABLELINK *m = tablestest::primaryLink(session_, kunden_.c_str());
    tablestest::tie(FMCREATETABLELINK(session_, auftrag_.c_str()), m, 1, 1, kind);
    if (twoDetails) tablestest::tie(FMCREATETABLELINK(session_, auftrag_.c_str()), m, 1, 1, kind);
    tablestest::setModel(doc_, m);
    EXPECT_EQ(FMOPENALLTABLES(doc_), 0);
    return m;
  }
  void freeList() {
    for (uint16_t i = 0; i < list_.count; ++i) SrvFree(list_.entries[i].refs);
    SrvFree(list_.entries);
    list_ = VTLIST{0, nullptr};
  }
  VTLIST list_{0, nullptr};
};

TEST_F(TupleFields, ADetailLeavesOutItsLinkFieldsAndHiddenFields) {
  TABLELINK *m = openModel(TL_ONETOMANY);
  TABLELINK *detail = m->oneToMany;
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(FRcountTupleFields(m), 3);
  EXPECT_EQ(FRcountTupleFields(detail), 2) << "Kundennr ties it to its master";
  m->fields[1].rights = 2; // Name may not be seen
  EXPECT_EQ(FRcountTupleFields(m), 2);
  EXPECT_EQ(FRcountTupleFields(nullptr), 0);
  FIELDREF refs[2];
  FRfillTupleFields(detail, refs);
  EXPECT_EQ(refs[0].field, 2);
  EXPECT_EQ(refs[1].field, 3);
  EXPECT_EQ(refs[0].kind, FR_FIELD);
  EXPECT_EQ(refs[0].link, detail);
  EXPECT_EQ(refs[1].valueType, FMFIELDTYPE(detail, 3));
}

TEST_F(TupleFields, OneEntryPerVirtualTuple) {
  struct Case {
    const char *what;
    uint16_t kind;
    bool twoDetails;
    std::vector<uint16_t> counts; // per entry
  };
  const Case cases[] = {
      {"a one-to-many detail makes its own entry", TL_ONETOMANY, false, {3, 2}},
      {"a one-to-one detail joins its master's", TL_ONETOONE, false, {5}},
      {"two one-to-one details join their master's", TL_ONETOONE, true, {7}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    freeList();
    freeModel();
    TABLELINK *m = openModel(c.kind, c.twoDetails);
    ASSERT_EQ(FRcollectVtList(m, &list_), 0);
    ASSERT_EQ(list_.count, c.counts.size());
    for (size_t i = 0; i < c.counts.size(); ++i) EXPECT_EQ(list_.entries[i].count, c.counts[i]) << i;
    EXPECT_EQ(list_.entries[0].link, m);
  }
}

TEST_F(TupleFields, AListThatCannotGrowKeepsItsEntries) {
  TABLELINK *m = openModel(TL_ONETOMANY);
  ASSERT_EQ(FRcollectVtList(m, &list_), 0);
  ASSERT_EQ(list_.count, 2);
  SrvTestFailAllocations(1);
  EXPECT_EQ(FRcollectVtList(m, &list_), SRVERR_NOMEM);
  SrvTestFailAllocations(0);
  EXPECT_EQ(list_.count, 2) << "the entries collected before stay counted";
  EXPECT_EQ(list_.entries[1].count, 2);
  // An entry whose field array cannot be had keeps count 0 and no array.
  freeList();
  SrvTestFailAllocationAfter(1);
  EXPECT_EQ(FRcollectVtList(m, &list_), SRVERR_NOMEM);
  SrvTestFailAllocations(0);
  ASSERT_EQ(list_.count, 1);
  EXPECT_EQ(list_.entries[0].count, 0);
  EXPECT_EQ(list_.entries[0].refs, nullptr);
}

} // namespace

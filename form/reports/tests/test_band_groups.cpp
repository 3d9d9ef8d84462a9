// Group band operations and the record band's sort list, on a report
// whose master link carries the field descriptors of a small table
// (Name text, Datum date, Anzahl short, Nummer long, Betrag number, Notiz
// memo): group fields and the kinds their types allow, intervals, records
// per group, the range-group rules of nested pairs, moving a pair, the
// default group kind, the sortable fields and the sort list's upkeep.
#include "formtest.h"

#include "fmreport.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>
#include <string>
#include <vector>

using namespace formtest;

namespace {

// Field numbers count from 1 and follow the order of the table in SetUp, so the descriptor of
// F_SHORT (3) is fields[2].
enum : uint16_t { F_NAME = 1, F_DATE, F_SHORT, F_LONG, F_NUMBER, F_MEMO };

FMBAND *bd(RS2OBJECT *o) { return static_cast<FMBAND *>(static_cast<void *>(o)); }

// The field descriptors are written by hand, so the tests can depend on field types without
// reading records. The report is put into design mode, which the band operations need: outside it
// RMsetRecordsPerGroup answers FMERR_NOACCESS.
class BandGroups : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    master_ = FMCREATETABLELINK(session_, "KUNDEN");
    const struct {
      const char *name;
      uint16_t type;
    } fields[] = {{"Name", ENG_FLD_ZSTRING}, {"Datum", ENG_FLD_DATE},   {"Anzahl", ENG_FLD_INT16},
                  {"Nummer", ENG_FLD_INT32}, {"Betrag", ENG_FLD_FLOAT}, {"Notiz", ENG_FLD_BLOB}};
    master_->props.fieldCount = 6;
    master_->fields = static_cast<FLDDESC *>(SrvAlloc(6 * sizeof(FLDDESC)));
    std::memset(master_->fields, 0, 6 * sizeof(FLDDESC));
    for (uint16_t i = 0; i < 6; ++i) {
      master_->fields[i].fieldNum = uint16_t(i + 1);
      std::strcpy(master_->fields[i].name, fields[i].name);
      master_->fields[i].type = fields[i].type;
    }
    // The descriptors and the data model are in place before RMDESIGNMODE is called, so the bands
    // are made on a report that already has its master link.
    master_->number = 1;
    r_ = makeDoc(&ReportClass);
    r_->docFlags |= DF_REPORT;
    r_->designType = DT_REPORT;
    r_->dataModel = master_;
    ASSERT_EQ(RMDESIGNMODE(r_), 0);
  }
  void TearDown() override {
    // The report lets go of the link before it is freed; otherwise the fixture's own teardown
    // would meet a document with a dangling dataModel.
    r_->dataModel = nullptr;
    FMFREETABLELINK(master_);
    FormFixture::TearDown();
  }
  // Returns the header of a new group; its footer is reached through partner. A second call puts
  // its pair inside the first.
  FMBAND *pair() { return RMCREATEBAND(r_, 1); }
  std::vector<FMBAND *> bands() {
    std::vector<FMBAND *> v;
    // Casts the children without asking RMisBand, so it holds only while the report has nothing
    // but bands as direct children.
    for (RS2OBJECT *o = r_->head.firstChild; o; o = o->next) v.push_back(bd(o));
    return v;
  }
  TABLELINK *master_ = nullptr;
  FORMMGR *r_ = nullptr;
};

// Setting a field keeps the group kind if the field's type supports it and otherwise falls back to
// GK_VALUE. GK_RECORDS falls back too, since a group that counts records has no field.
TEST_F(BandGroups, AGroupFieldKeepsTheKindItsTypeAllows) {
  struct Case {
    const char *what;
    uint8_t kindBefore;
    uint16_t field;
    uint8_t kindAfter;
  } cases[] = {
      {"every n records becomes by value", GK_RECORDS, F_NAME, GK_VALUE},
      {"characters of a text field stay", GK_CHARS, F_NAME, GK_CHARS},
      {"characters of a date field do not", GK_CHARS, F_DATE, GK_VALUE},
      {"date intervals of a date field", GK_DATE, F_DATE, GK_DATE},
      {"short ranges of a short field", GK_SHORT, F_SHORT, GK_SHORT},
      {"long ranges of a short field do not", GK_LONG, F_SHORT, GK_VALUE},
      {"number ranges of a number field", GK_RANGE, F_NUMBER, GK_RANGE},
      {"long ranges of a long field", GK_LONG, F_LONG, GK_LONG},
  };
  FMBAND *h = pair();
  ASSERT_NE(h, nullptr);
  for (const Case &c : cases) {
    // Header and footer carry their own copies of the grouping, so a starting state is written to
    // both.
    h->groupKind = h->partner->groupKind = c.kindBefore;
    ASSERT_EQ(RMsetGroupField(h, master_, c.field), 0) << c.what;
    EXPECT_EQ(h->groupKind, c.kindAfter) << c.what;
    EXPECT_EQ(h->partner->groupKind, c.kindAfter) << c.what << " (the footer too)";
    EXPECT_EQ(h->partner->groupField, c.field) << c.what;
  }
}

// The cases run in order on one pair and build on each other: the refused date code 5 must still
// read 2 from the case before, and the refused short range 0 must still read 4.
TEST_F(BandGroups, IntervalsByKindAndTheirRanges) {
  FMBAND *h = pair();
  struct Case {
    const char *what;
    uint16_t field;
    uint8_t kind; // before
    double value;
    uint16_t result;
    uint8_t kindAfter;
    int32_t read; // property 235 afterwards
  } cases[] = {
      {"a value group of a text field takes characters", F_NAME, GK_VALUE, 3, 0, GK_CHARS, 3},
      {"a value group of a date field takes an interval", F_DATE, GK_VALUE, 2, 0, GK_DATE, 2},
      {"an interval code above 4", F_DATE, GK_DATE, 5, FMERR_BADVALUE, GK_DATE, 2},
      {"a short range of 0 keeps the old size", F_SHORT, GK_VALUE, 4, 0, GK_SHORT, 4},
      {"... then 0", F_SHORT, GK_SHORT, 0, FMERR_BADVALUE, GK_SHORT, 4},
      {"a long range of 5", F_LONG, GK_VALUE, 5, 0, GK_LONG, 5},
      {"a number range of 2.5", F_NUMBER, GK_VALUE, 2.5, 0, GK_RANGE, 2},
      {"a negative number range", F_NUMBER, GK_RANGE, -1, FMERR_BADVALUE, GK_RANGE, 2},
      {"a memo field takes no interval", F_MEMO, GK_VALUE, 1, FMERR_NOACCESS, GK_VALUE, 0},
  };
  for (const Case &c : cases) {
    h->groupLink = h->partner->groupLink = master_;
    // Written directly instead of through RMsetGroupField, which could change the kind the case
    // wants to start from.
    h->groupField = h->partner->groupField = c.field;
    if (c.kind != h->groupKind) h->groupKind = h->partner->groupKind = c.kind;
    double v = c.value;
    EXPECT_EQ(RMsetGroupInterval(h, &v), c.result) << c.what;
    EXPECT_EQ(h->groupKind, c.kindAfter) << c.what;
    EXPECT_EQ(h->partner->groupKind, c.kindAfter) << c.what;
    int32_t got = 0;
    // The interval is read through the band class's property slot into a 32-bit integer, which is
    // why the range of 2.5 reads back as 2.
    uint16_t e = Rs2Slot<RS2_GETPROP>(&BandClass, FO_getProperty)(h, BP_INTERVAL, 0, &got);
    // A plain value group is left out here, so the 0 in the memo case's read column is not
    // compared.
    if (c.kindAfter != GK_VALUE) {
      EXPECT_EQ(e, 0) << c.what;
      EXPECT_EQ(got, c.read) << c.what;
      // The raw bytes are compared because the property is read from the header alone, and a
      // footer left with the old interval would go unnoticed.
      EXPECT_EQ(std::memcmp(&h->value, &h->partner->value, sizeof h->value), 0) << c.what << ": both bands";
    }
  }
}

// A count must be at least 1. With the accepted 10, the run source's keyOf computes (position - 1)
// / 10, so records 1 to 10 share key 0 and record 11 starts key 1.
TEST_F(BandGroups, RecordsPerGroupRefusesZeroAndNegativeCounts) {
  FMBAND *h = pair();
  // Starts as a field group so that the null groupLink checked below shows the switch to counting
  // has dropped the field.
  h->groupLink = master_, h->groupField = F_NAME, h->groupKind = GK_VALUE;
  struct Case {
    int32_t n;
    uint16_t result;
  } cases[] = {{0, FMERR_BADVALUE}, {-3, FMERR_BADVALUE}, {10, 0}};
  for (const Case &c : cases) EXPECT_EQ(RMsetRecordsPerGroup(h, c.n), c.result) << c.n;
  EXPECT_EQ(h->groupKind, GK_RECORDS);
  EXPECT_EQ(h->partner->value.records, 10);
  EXPECT_EQ(h->groupLink, nullptr);
  FMBAND *record = static_cast<FMBAND *>(FMrecordBand(r_));
  EXPECT_EQ(RMsetRecordsPerGroup(record, 3), FMERR_BADPROPERTY) << "not a group band";
  // Design mode is switched off last, as the earlier calls depend on it. The count 3 is valid in
  // itself, so the refusal comes from the mode.
  r_->docFlags &= ~DF_DESIGNMODE;
  EXPECT_EQ(RMsetRecordsPerGroup(h, 3), FMERR_NOACCESS) << "outside design";
}

// Which options a pair gets depends on its neighbours. A range group outside takes the inner pair
// from 0x06 to 0x00, while a value group outside leaves it at 0x06; a value or long-range group
// inside takes the outer pair from 0x06 to 0x02.
TEST_F(BandGroups, ARangeGroupBindsThePairsAroundIt) {
  FMBAND *outer = pair(), *inner = pair();
  // Indices 0 and 1 are the report and page headers, so the outer group header is at 2 and the
  // inner one at 3.
  ASSERT_EQ(bands()[2], outer);
  ASSERT_EQ(bands()[3], inner);
  struct Case {
    const char *what;
    uint8_t outerKind, innerKind;
    uint16_t innerOptions, outerOptions;
  } cases[] = {
      {"two count groups", GK_RECORDS, GK_RECORDS, 0x06, 0x06},
      {"a range group outside", GK_RANGE, GK_RECORDS, 0x00, 0x06},
      {"a value group outside", GK_VALUE, GK_RECORDS, 0x06, 0x06},
      {"a value group inside", GK_RECORDS, GK_VALUE, 0x06, 0x02},
      {"a range group inside", GK_RECORDS, GK_LONG, 0x06, 0x02},
  };
  for (const Case &c : cases) {
    outer->groupKind = outer->partner->groupKind = c.outerKind;
    inner->groupKind = inner->partner->groupKind = c.innerKind;
    EXPECT_EQ(RMgroupOptions(inner), c.innerOptions) << c.what;
    // Asks the outer footer, while the line above asks the inner header: either band of a pair may
    // be passed.
    EXPECT_EQ(RMgroupOptions(outer->partner), c.outerOptions) << c.what;
  }
  outer->groupKind = outer->partner->groupKind = GK_RANGE;
  inner->groupKind = inner->partner->groupKind = GK_RECORDS;
  // The refusal must come before anything is written. The inner pair has had no field so far, so a
  // link found here could only stem from the refused call.
  EXPECT_EQ(RMsetGroupField(inner, master_, F_NAME), FMERR_BADVALUE) << "no field group inside a range group";
  EXPECT_EQ(inner->groupLink, nullptr) << "the refused pair stays as it was";
}

TEST_F(BandGroups, MovingAPair) {
  FMBAND *outer = pair(), *inner = pair();
  auto kinds = [&] {
    std::string s;
    for (FMBAND *b : bands()) {
      bool header = b->bandFlags & BNF_HEADER;
      if (b == outer || b == outer->partner)
        s += header ? 'O' : 'o';
      else if (b == inner || b == inner->partner)
        s += header ? 'I' : 'i';
      else
        s += "DSGR"[b->kind];
    }
    return s;
  };
  ASSERT_EQ(kinds(), "RSOIDioSR");
  struct Case {
    const char *what;
    FMBAND *band;
    uint16_t position;
    uint16_t result;
    // The cases share one report, so the last one expects the order left by the successful move
    // before it.
    const char *after;
  } cases[] = {
      {"to position 1", inner, 1, FMERR_BADVALUE, "RSOIDioSR"},
      {"to position 2", inner, 2, FMERR_BADVALUE, "RSOIDioSR"},
      {"to its own position", inner, 4, 0, "RSOIDioSR"},
      {"inner outside the outer", inner, 3, 0, "RSIODoiSR"},
      {"past the page footer", inner, 12, FMERR_BADVALUE, "RSIODoiSR"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(RMmoveGroupBand(c.band, c.position), c.result) << c.what;
    EXPECT_EQ(kinds(), c.after) << c.what;
    // Bands must lie without gaps: a band's top equals the sum of the heights above it. This is
    // checked after refused moves as well, which must not shift anything.
    int32_t y = 0;
    for (FMBAND *b : bands()) {
      EXPECT_EQ(b->obj.head.top, y) << c.what;
      y += b->obj.head.height;
    }
  }
}

TEST_F(BandGroups, TheDefaultKindFollowsTheFieldsType) {
  FMBAND *h = pair();
  struct Case {
    uint16_t type;
    uint8_t kind;
  } cases[] = {{ENG_FLD_ZSTRING, GK_CHARS}, {ENG_FLD_DATE, GK_DATE},   {ENG_FLD_INT16, GK_SHORT},
               {ENG_FLD_INT32, GK_LONG},    {ENG_FLD_FLOAT, GK_RANGE}, {ENG_FLD_TIMESTAMP, GK_RECORDS},
               {ENG_FLD_BLOB, GK_RECORDS}};
  for (const Case &c : cases) {
    // One descriptor is retyped in place for each case, so the field number stays the same and
    // only the type can decide the kind.
    master_->fields[F_SHORT - 1].type = c.type;
    h->groupLink = h->partner->groupLink = master_;
    h->groupField = h->partner->groupField = F_SHORT;
    // Puts the pair back to GK_SHORT, so a kind left by the previous case can't pass for the
    // result.
    h->groupKind = h->partner->groupKind = GK_SHORT;
    h->value.count = h->partner->value.count = 3;
    RMdefaultGroupKind(h);
    EXPECT_EQ(h->groupKind, c.kind) << c.type;
    EXPECT_EQ(h->partner->groupKind, c.kind) << c.type;
  }
}

// The expected texts are single-byte strings in which \xE4 is the umlaut in Datensätze. A records
// group needs no field, hence field 0, and date interval 2 is shown as Monat.
TEST_F(BandGroups, LabelsNameTheGrouping) {
  struct Case {
    uint8_t kind;
    uint16_t field;
    BANDVALUE value;
    const char *label;
  } cases[] = {
      {GK_VALUE, F_NAME, {}, " Gruppieren nach KUNDEN:Name "},
      {GK_RECORDS, 0, {.records = 3}, " Gruppieren nach 3 Datens\xE4tzen"},
      {GK_CHARS, F_NAME, {.count = 2}, " Gruppieren nach 2 Zeichen von KUNDEN:Name "},
      {GK_DATE, F_DATE, {.count = 2}, " Gruppieren nach Monat (KUNDEN:Datum) "},
      {GK_LONG, F_LONG, {.records = 100}, " Gruppiert nach 100 (KUNDEN:Nummer) "},
  };
  for (const Case &c : cases) {
    char text[BAND_LABEL_MAX];
    RMbandLabelText(text, sizeof text, master_, c.field, BAND_KIND_GROUP, c.kind, c.value);
    EXPECT_STREQ(text, c.label);
  }
  // The size passed includes the terminator, so a buffer of 8 holds 7 characters of the label.
  char small[8];
  RMbandLabelText(small, sizeof small, master_, F_NAME, BAND_KIND_GROUP, GK_VALUE, BANDVALUE{});
  EXPECT_EQ(std::strlen(small), 7u) << "cut to its buffer";
  BANDVALUE twelve{};
  twelve.records = 12;
  char rec[BAND_LABEL_MAX];
  RMbandLabelText(rec, sizeof rec, nullptr, 0, BAND_KIND_RECORD, 0, twelve);
  EXPECT_STREQ(rec, " 12 Datens\xE4tze ");
}

// ---- the sort list ---------------------------------------------------------------------------------

TEST_F(BandGroups, SortableFieldsLeaveOutMemosAndGroupFields) {
  uint16_t candidates = 0;
  // RMcountSortFields stops once it has more than one candidate and at least one sortable field.
  // Here that happens after Name and Datum, so the result is no total and is only compared with 0.
  EXPECT_GT(RMcountSortFields(master_, r_, &candidates), 0);
  std::vector<uint16_t> fields;
  for (const FIELDREF &f : RMsortableFields(master_, r_, nullptr)) fields.push_back(f.field);
  EXPECT_EQ(fields, (std::vector<uint16_t>{F_NAME, F_DATE, F_SHORT, F_LONG, F_NUMBER})) << "no memo";
  FMBAND *h = pair();
  // isGroupField finds the new header ahead of the record band, so Datum drops out of the sortable
  // fields.
  ASSERT_EQ(RMsetGroupField(h, master_, F_DATE), 0);
  fields.clear();
  for (const FIELDREF &f : RMsortableFields(master_, r_, nullptr)) fields.push_back(f.field);
  EXPECT_EQ(fields, (std::vector<uint16_t>{F_NAME, F_SHORT, F_LONG, F_NUMBER})) << "no group field";
  EXPECT_EQ(RMcanSort(r_), 1);
}

// RMsortListRemoveField removes the first entry that is stale or matches the given field, and
// stops there. The list therefore shrinks by one per call, and entries 1 and 3 need two calls.
TEST_F(BandGroups, TheSortListLosesOneStaleEntryPerCallAndKeepsTheRest) {
  auto *record = static_cast<FMBAND *>(FMrecordBand(r_));
  // A link outside the report's data model, so its top is not the master. It has to stay alive
  // until the first removal, which still follows the entry's pointer to it.
  TABLELINK *gone = FMCREATETABLELINK(session_, "ALT");
  FIELDREF e[5] = {};
  const uint16_t order[5] = {F_NAME, F_SHORT, F_LONG, F_NUMBER, F_DATE};
  for (int i = 0; i < 5; ++i) e[i].kind = FR_FIELD, e[i].link = master_, e[i].field = order[i];
  e[1].link = gone; // left the master's virtual tuple
  e[3].link = nullptr;
  RMSORTLIST l{5, e};
  // The band needs a copy from SrvAlloc, because emptying the list releases it with SrvFree, which
  // must not be given the local array.
  record->sortList = RMcopySortList(&l);
  // Passes the document instead of a band; the lookup accepts both and ends at the record band.
  ASSERT_EQ(static_cast<RMSORTLIST *>(RMrecordBandSortList(FMobj(r_))), record->sortList);
  auto fields = [&] {
    std::vector<uint16_t> v;
    for (uint16_t i = 0; record->sortList && i < record->sortList->count; ++i)
      v.push_back(record->sortList->entries[i].field);
    return v;
  };
  // A null link matches no named field, so this call and the next can only take stale entries:
  // first F_SHORT, then F_NUMBER, which has moved from index 3 to 2.
  RMsortListRemoveField(r_, nullptr, 0);
  EXPECT_EQ(fields(), (std::vector<uint16_t>{F_NAME, F_LONG, F_NUMBER, F_DATE}));
  RMsortListRemoveField(r_, nullptr, 0);
  EXPECT_EQ(fields(), (std::vector<uint16_t>{F_NAME, F_LONG, F_DATE}));
  // No stale entry is left, so the named field goes. One standing ahead of F_LONG would have been
  // taken in its place.
  RMsortListRemoveField(r_, master_, F_LONG);
  EXPECT_EQ(fields(), (std::vector<uint16_t>{F_NAME, F_DATE}));
  FMBAND *h = pair();
  ASSERT_EQ(RMsetGroupField(h, master_, F_DATE), 0);
  EXPECT_EQ(fields(), (std::vector<uint16_t>{F_NAME})) << "a new group field leaves the sort list";
  RMsortListRemoveField(r_, master_, F_NAME);
  EXPECT_EQ(record->sortList, nullptr) << "an emptied list is freed";
  FMFREETABLELINK(gone);
}

} // namespace

// Filter structures on a link: the records a filter text shows, the range
// derived from the filters of the key field (and that it never loses a
// matching record), stale structures, reopening, dropping, the setters,
// and a link's range turned into filter texts.
#include "datamodel.h"
#include "filtertest.h"

using namespace flttest;

namespace {

// Seven records whose numbers jump from 5 to 20, so that conditions on the key have a gap to work
// across.
class FilterStruct : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    // Columns are Nr, Name, Betrag, Datum, Menge and Aktiv. A null name, a date of 0 and a Menge
    // of -1 stand for blanks, as the expectations for BLANK and leer show; the 0 in Betrag of
    // record 5 is a real value.
    insert({{1, "Smith", 1.5, day(1, 5, 2020), 8, 1},
            {2, "Smithers", 100, day(2, 5, 2020), 3, 0},
            {3, "Miller", -5, 0, -1, 1},
            {4, "New York", 250, day(1, 1, 2021), 10, -1},
            {5, nullptr, 0, 0, 2, 0},
            {20, "O\"Brien", 20, day(3, 5, 2020), 20, 1},
            {21, "back\\slash", 21, day(4, 5, 2020), 21, 0}});
    open();
  }
};

TEST_F(FilterStruct, FilterTextsShowTheMatchingRecords) {
  // AND binds tighter than OR: "> 3 AND < 21 OR 1" takes 4, 5 and 20, then adds 1. A text without
  // an operator tests equality, so "[Nr] * 2 + 6" on Menge finds record 1, where 1 * 2 + 6 is its
  // Menge 8. Backslashes are doubled once more for C++: the filter itself reads a backslash before
  // the quote in O"Brien.
  struct Case {
    uint16_t field;
    const char *text;
    std::vector<int32_t> shown;
  } cases[] = {
      {F_NR, "> 1, < 4", {2, 3}},
      {F_NR, "<> 2", {1, 3, 4, 5, 20, 21}},
      {F_NR, "-[Nr] < -4", {5, 20, 21}},
      {F_NR, "> 3 AND < 21 OR 1", {1, 4, 5, 20}},
      {F_NR, "NOT (> 3)", {1, 2, 3}},
      {F_NAME, "Smith", {1}},
      {F_NAME, "Sm..", {1, 2}},
      {F_NAME, "sm..", {1, 2}},
      {F_NAME, "BLANK", {5}},
      {F_NAME, "NOT BLANK", {1, 2, 3, 4, 20, 21}},
      {F_NAME, "New York or Miller", {3, 4}},
      {F_NAME, "\"O\\\"Brien\"", {20}},
      {F_NAME, "\"back\\\\slash\"", {21}},
      {F_BETRAG, "1.5", {1}},
      {F_BETRAG, "< 0", {3}},
      {F_BETRAG, "-5", {3}},
      {F_BETRAG, "[Nr] = [Betrag]", {20, 21}},
      {F_DATUM, "1.5.2020", {1}},
      {F_DATUM, "> 1.5.2020, < 1.1.2021", {2, 20, 21}},
      {F_DATUM, "leer", {3, 5}},
      {F_MENGE, "5 + 3", {1}},
      {F_MENGE, "[Nr] * 2 + 6", {1}},
      {F_MENGE, "[Nr] % 2 = 0, > 5", {4, 20}},
      {F_MENGE, "BLANK", {3}},
      {F_AKTIV, "Wahr", {1, 3, 20}},
      {F_AKTIV, "<> True", {2, 4, 5, 21}},
  };
  for (const Case &c : cases) {
    // Each apply replaces the filter of the case before, so every result stands for its own text
    // alone.
    ASSERT_EQ(applyTexts({{c.field, c.text}}), 0) << c.text;
    EXPECT_EQ(shown(), c.shown) << c.text;
    if (c.field != F_NR) { EXPECT_EQ(rangeOfLink(), "") << c.text << ": no range without a key condition"; }
    uint32_t n = 0;
    EXPECT_EQ(EngRecordCount(link_->cursor, &n), 0);
    EXPECT_EQ(n, c.shown.size()) << c.text << ": the count sees only matching records";
  }
}

TEST_F(FilterStruct, FiltersOfSeveralFieldsAllHold) {
  // Records 3 and 5 fail on Betrag, 5 also on its blank name, and 20 and 21 fail on Menge; what
  // remains is 1, 2 and 4.
  ASSERT_EQ(applyTexts({{F_NAME, "NOT BLANK"}, {F_BETRAG, ">= 1.5"}, {F_MENGE, "< 20"}}), 0);
  EXPECT_EQ(shown(), (std::vector<int32_t>{1, 2, 4}));
  // Sequence numbers count the records shown.
  EngMoveToStart(link_->cursor);
  ENGRECPROPS props{};
  ASSERT_EQ(EngNextRecord(link_->cursor, 0, link_->record, &props), 0);
  ASSERT_EQ(EngNextRecord(link_->cursor, 0, link_->record, &props), 0);
  EXPECT_EQ(props.seqNum, 2u);
}

// Range texts are values that each end in a zero byte, with the low and the high bound last. Two
// empty bounds after a value mean an exact match ("= 20"), and one empty bound leaves that side
// open ("> 20"). The lengths are given explicitly because the zeros would otherwise end the
// string.
TEST_F(FilterStruct, DerivedRangesOfTheKeyField) {
  // The literals "1\0" and "4\0" stay apart because "\04" in one literal would be read as a single
  // octal escape.
  struct Case {
    const char *text;
    std::string range; // the link's range texts
    std::vector<int32_t> shown;
  } cases[] = {
      {"= 20", std::string("20\0\0\0", 5), {20}},
      {"> 20", std::string("20\0\0", 4), {21}},
      {"<> 20", "", {1, 2, 3, 4, 5, 21}},
      {"> 1, <= 4",
       std::string("1\0"
                   "4\0",
                   4),
       {2, 3, 4}},
      {"NOT (< 3 OR > 4)",
       std::string("3\0"
                   "4\0",
                   4),
       {3, 4}},
      // The key under a minus: -Nr < -4 bounds Nr from below by 4.
      {"-[Nr] < -4", std::string("4\0\0", 3), {5, 20, 21}},
      {"4 < [Nr]", std::string("4\0\0", 3), {5, 20, 21}},
      {"> 3 OR 1", "", {1, 4, 5, 20, 21}},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(applyTexts({{F_NR, c.text}}), 0) << c.text;
    EXPECT_EQ(rangeOfLink(), c.range) << c.text;
    // A range includes its bounds and is therefore coarser than the text: "> 1, <= 4" gives the
    // range 1 to 4, and only the filter removes record 1.
    EXPECT_EQ(shown(), c.shown) << c.text << ": the filter stays installed";
    EXPECT_EQ(link_->filter != nullptr, true);
  }
}

TEST_F(FilterStruct, AllTextsEmptyLeavesNoStructure) {
  // Installs a filter first, so that the null pointer below shows a removal and not just the
  // initial state.
  ASSERT_EQ(applyTexts({{F_NR, "> 3"}}), 0);
  ASSERT_NE(link_->filter, nullptr);
  ASSERT_EQ(applyTexts({{F_NR, ""}}, true), 0);
  EXPECT_EQ(link_->filter, nullptr);
  EXPECT_EQ(shown().size(), 7u);
  EXPECT_EQ(rangeOfLink(), "") << "the derived range went with the filter";
}

// Syntax is checked when a text is set, while the kind of its constants is checked only when the
// structure is applied. Both refusals must leave the earlier state untouched.
TEST_F(FilterStruct, InvalidTextsAreRefusedAtOnceOrWhenApplied) {
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
  ASSERT_NE(s, nullptr);
  uint16_t pos = 0;
  // The prefix form is not accepted after "<>"; pos reports where the text went wrong.
  EXPECT_EQ(FLSETFLDFILTEREXPR(s, session_, F_NAME, "<> Sm..", &pos), FMERR_BADFILTER);
  EXPECT_GT(pos, 0);
  EXPECT_EQ(FLGETFLDFILTEREXPR(s, F_NAME), nullptr) << "a refused text leaves the field unchanged";
  // The field's type takes no filter at all, which has its own code, separate from that of a
  // malformed text.
  EXPECT_EQ(FLSETFLDFILTEREXPR(s, session_, F_NOTIZ, "abc", &pos), FLERR_NOFILTERTYPE);
  // A constant of the wrong kind passes the check and fails the apply.
  EXPECT_EQ(FLSETFLDFILTEREXPR(s, session_, F_DATUM, "abc", &pos), 0);
  SrvErrorBegin(session_);
  EXPECT_EQ(FLAPPLYFILTERSTRUCT(link_, nullptr, 0, s, &pos), FMERR_FIELDFILTER);
  SrvErrorReset(session_);
  SrvErrorEnd(session_);
  EXPECT_EQ(link_->filter, nullptr) << "the link keeps what it had";
  EXPECT_EQ(shown().size(), 7u);
  // After the refused apply the structure still belongs to the test.
  FLFREEFILTERSTRUCT(s);
}

TEST_F(FilterStruct, StaleStructuresDoNothing) {
  // Three is not the link's field count, and this mismatch is what marks the structure stale. The
  // calls below still report success but change nothing on the link.
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(link_, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->flags & FS_STALE);
  EXPECT_EQ(FLSETFLDFILTEREXPR(s, session_, F_NR, "> 3", nullptr), 0);
  EXPECT_EQ(FLAPPLYFILTERSTRUCT(link_, nullptr, 0, s, nullptr), 0);
  EXPECT_EQ(link_->filter, nullptr);
  EXPECT_EQ(FLSWITCHFILTERSTRUCT(link_, s), 0);
  EXPECT_EQ(shown().size(), 7u);
  FLFREEFILTERSTRUCT(s);
}

TEST_F(FilterStruct, ReopeningReinstallsWithoutCompilingAgain) {
  ASSERT_EQ(applyTexts({{F_NAME, "Sm.."}}), 0);
  // The address of the compiled tree serves as its identity: finding the same pointer after
  // closing and opening shows that nothing was compiled anew.
  const uint8_t *tree = link_->filter->fields[F_NAME]->tree;
  ASSERT_NE(tree, nullptr);
  FMCLOSETABLE(link_);
  ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
  EXPECT_EQ(link_->filter->fields[F_NAME]->tree, tree) << "the kept tree is installed again";
  EXPECT_EQ(shown(), (std::vector<int32_t>{1, 2}));
  // The stored texts follow the structure, so a link made from them (a
  // loaded document) gets the same filter.
  TABLELINK *other = FMCREATETABLELINK(session_, "FLT");
  // The field count comes from the open link, because the new link has not been opened yet when it
  // receives its text.
  ASSERT_EQ(FMsetStoredFilterText(other, link_->props.fieldCount, F_NAME, FMstoredFilterText(link_, F_NAME)),
            0);
  ASSERT_EQ(FMOPENTABLE(other, OT_DATA), 0);
  ASSERT_NE(other->filter, nullptr);
  EXPECT_EQ(tablestest::numbersShown(other, F_NR), (std::vector<int32_t>{1, 2}));
  FMFREETABLELINK(other);
}

TEST_F(FilterStruct, DroppingRemovesFilterAndDerivedRange) {
  ASSERT_EQ(applyTexts({{F_NR, "> 4"}}), 0);
  ASSERT_FALSE(rangeOfLink().empty());
  EXPECT_EQ(FLDROPFILTERSTRUCT(link_), 0);
  EXPECT_EQ(link_->filter, nullptr);
  EXPECT_EQ(rangeOfLink(), "");
  // Brings the link's range, now empty, to the open cursor before the records are counted.
  ASSERT_EQ(FMSETRANGECURSOR(link_), 0);
  EXPECT_EQ(shown().size(), 7u);
}

TEST_F(FilterStruct, SettersOfIndexAndRange) {
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
  // The text must come from SrvAlloc, as it is handed to the structure and not released here.
  char *text = static_cast<char *>(SrvAlloc(5));
  // Copied by length, since a string copy would stop at the zero after "3".
  std::memcpy(text,
              "3\0"
              "5\0",
              4);
  EXPECT_EQ(FLSETORDERRANGE(s, text, 4, 0), 0);
  // Setting a range also selects the structure's own index, because range texts have meaning only
  // for a certain index.
  EXPECT_EQ(s->flags & FS_INDEXMASK, FS_OWNINDEX);
  EXPECT_TRUE(s->flags & FS_EXPLICITRANGE);
  char *copy = nullptr;
  uint16_t length = 0, flag = 9;
  EXPECT_EQ(FLGETORDERRANGE(s, &copy, &length, &flag), 0);
  EXPECT_EQ(std::string(copy, length), std::string("3\0"
                                                   "5\0",
                                                   4));
  // The getter hands out a separate copy that the caller has to release.
  SrvFree(copy);
  ASSERT_EQ(FLAPPLYFILTERSTRUCT(link_, nullptr, 0, s, nullptr), 0);
  EXPECT_EQ(shown(), (std::vector<int32_t>{3, 4, 5})) << "an explicit range without field filters";
  // The same index again keeps the range; natural order drops it.
  FILTERSTRUCT *t = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->flags & FS_EXPLICITRANGE) << "the link's explicit range is copied in";
  EXPECT_EQ(FLSETFILTERINDEX(t, FS_OWNINDEX, &link_->index), 0);
  EXPECT_TRUE(t->flags & FS_EXPLICITRANGE);
  // Range values belong to the key of one index, so going without an index cannot keep them.
  EXPECT_EQ(FLSETFILTERINDEX(t, FS_NOINDEX, nullptr), 0);
  EXPECT_EQ(t->flags & FS_INDEXMASK, FS_NOINDEX);
  FLFREEFILTERSTRUCT(t);
  char desc[128];
  FMindexDescription(link_, &link_->index, desc, sizeof desc);
  EXPECT_STREQ(desc, "*Nr (Prim\xe4r, Gro\xdf-/Kleinschreibung beachten)");
  FMindexDescription(link_, nullptr, desc, sizeof desc);
  EXPECT_STREQ(desc, "KEIN INDEX");
  // Two missing indexes count as the same, a missing one and a real one do not.
  EXPECT_TRUE(FMsameIndex(link_, nullptr, nullptr));
  EXPECT_FALSE(FMsameIndex(link_, &link_->index, nullptr));
}

TEST_F(FilterStruct, RangeAsFilterTextsEscapesQuotesAndBackslashes) {
  // A value with two empty bounds becomes a quoted constant in which double quotes and backslashes
  // are escaped but an apostrophe is not; the value "blank" becomes the keyword. Bounds become >=
  // and <= conditions, joined by AND to a text the field already had, so "x.." keeps its effect.
  struct Case {
    std::string range;
    const char *before; // the key field's text before, or null
    const char *after;
  } cases[] = {
      {std::string("O'Brien\0\0\0", 10), nullptr, "\"O'Brien\""},
      {std::string("O\"B\\r\0\0\0", 8), nullptr, "\"O\\\"B\\\\r\""},
      {std::string("blank\0\0\0", 8), nullptr, "BLANK"},
      {std::string("a\0m\0", 4), "x..", "((x..) AND ( >= \"a\")) AND ( <= \"m\")"},
      {std::string("a\0\0", 3), nullptr, "(>= \"a\")"},
  };
  // An index on Name to carry the range.
  INDEXINFO byName = engtest::secondaryIndex("ByName", {F_NAME});
  for (const Case &c : cases) {
    FILTERSTRUCT *s = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
    if (c.before) { ASSERT_EQ(FLSETFLDFILTEREXPR(s, session_, F_NAME, c.before, nullptr), 0); }
    // The conversion reads index and range from the link, so the test lends it a Name index and
    // the case's bytes for one call.
    INDEXINFO keep = link_->index;
    char *keepText = link_->rangeTexts;
    uint16_t keepLength = link_->rangeLength;
    link_->index = byName;
    link_->rangeTexts = const_cast<char *>(c.range.data());
    link_->rangeLength = uint16_t(c.range.size());
    EXPECT_EQ(FLrangeToFilters(link_, s, session_), 0);
    // Put back at once: the borrowed range points into the case's own string, which the link must
    // not keep or release.
    link_->index = keep;
    link_->rangeTexts = keepText;
    link_->rangeLength = keepLength;
    const char *got = FLGETFLDFILTEREXPR(s, F_NAME);
    EXPECT_STREQ(got ? got : "", c.after);
    // The text reads back exactly the range's value.
    FLCOMPILERESULT r{};
    if (got) {
      // Compiles the produced text again, which shows that the escaping is valid filter syntax and
      // not just the expected spelling.
      EXPECT_EQ(FLexplainFilterText(s, F_NAME, got, 1, &r, nullptr), 0) << got << ": " << r.message;
    }
    FLFREEFILTERSTRUCT(s);
  }
  // The escaped text also has to apply cleanly as a filter; no record has that name, so nothing is
  // shown.
  ASSERT_EQ(applyTexts({{F_NAME, "\"O\\\"B\\\\r\""}}), 0);
  EXPECT_TRUE(shown().empty());
}

} // namespace

namespace {

// A table keyed on a date: the derived range carries the date.
class DateKeyFilter : public FilterFixture {};

TEST_F(DateKeyFilter, DerivedRangeOfADateKey) {
  // The key is the first field, Datum, and this table has its own layout, so the test uses plain
  // field numbers instead of the F_ constants.
  engtest::TableDef t{
      "DATK", ENG_DRV_NATIVE, {{"Datum", ENG_FLD_DATE}, {"Nr", ENG_FLD_INT32}}, {engtest::primaryKey(1)}};
  ASSERT_EQ(engtest::createTable(db_, t), 0);
  ENGCUR c = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "DATK", &c), 0);
  engtest::Record r(c);
  // Nr equals the day of the month, so the expected lists read as days in May 2020.
  for (int d = 1; d <= 6; ++d) {
    r.blank();
    r.put<int32_t>(1, day(d, 5, 2020));
    r.put<int32_t>(2, d);
    ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
  }
  EngCloseCursor(&c);
  // Stored in the fixture's link_, because applyTexts and rangeOfLink work on that member.
  link_ = FMCREATETABLELINK(session_, "DATK");
  ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
  // Dates in a range are padded to ten characters: "3.5.2020" becomes "03.05.2020". The lengths
  // follow from that: 12 with one open bound, 13 for an exact value with two empty bounds, and 22
  // for two bounds.
  struct Case {
    const char *text;
    std::string range;
    std::vector<int32_t> shown; // Nr
  } cases[] = {
      {"> 3.5.2020", std::string("03.05.2020\0\0", 12), {4, 5, 6}},
      {"= 2.5.2020", std::string("02.05.2020\0\0\0", 13), {2}},
      {">= 2.5.2020, <= 4.5.2020",
       std::string("02.05.2020\0"
                   "04.05.2020\0",
                   22),
       {2, 3, 4}},
  };
  for (const Case &k : cases) {
    ASSERT_EQ(applyTexts({{1, k.text}}), 0) << k.text;
    EXPECT_EQ(rangeOfLink(), k.range) << k.text;
    EXPECT_EQ(tablestest::numbersShown(link_, 2), k.shown) << k.text;
  }
}

} // namespace

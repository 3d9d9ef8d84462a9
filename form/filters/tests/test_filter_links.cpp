// Filters that come from elsewhere than the filter dialogs: the display
// format of a Field bound to the filtered field reads the filter's
// constants; a link inherits another link's index, range and filter
// (FMINHERITFILTER); and a filter kept with a Field of a loaded document is
// installed when the document's tables open.
#include "filtertest.h"

#include "fmrefresh.h"
#include "formfield.h"
#include "formobj.h"

#include <functional>
#include <string>
#include <vector>

using namespace flttest;

namespace {

class FilterLinks : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    insert({{1, "Anna", 10, 0, 1, 1},
            {2, "Bernd", 20, 0, 2, 0},
            {3, "Clara", 30, 0, 3, 1},
            {4, "Dora", 40, 0, 4, 1}});
  }
  void TearDown() override {
    if (doc_ && doc_->dataModel == link_) link_ = nullptr; // the fixture frees the model
    FilterFixture::TearDown();
  }
  // FLT as the document's data model, its tables open.
  void openInDocument() {
    link_ = FMCREATETABLELINK(session_, "FLT");
    doc_->dataModel = link_;
    FMSETTABLESESSION(doc_, link_);
    FMNUMBERTABLELINKS(link_, doc_, 0);
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    filter_ = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
  }
  FORMFIELD *boundField(uint16_t field) {
    FORMFIELD *f = FFfield(add(doc_, &FieldClass, 720, 720, 2880, 360));
    f->binding.kind = FR_FIELD;
    f->binding.link = link_;
    f->binding.field = field;
    return f;
  }
};

TEST_F(FilterLinks, ABoundFieldsDisplayFormatReadsTheConstants) {
  openInDocument();
  ASSERT_NE(filter_, nullptr);
  // Formats of the Fields: date, number, time, timestamp, logical.
  FORMFIELD *first = boundField(F_DATUM), *second = boundField(F_DATUM), *betrag = boundField(F_BETRAG);
  FORMFIELD *aktiv = boundField(F_AKTIV);
  const uint16_t formats[5] = {SRVFMT_DATE, SRVFMT_NUMBER, SRVFMT_TIME, SRVFMT_TIMESTAMP, SRVFMT_YESNO};
  for (FORMFIELD *f : {first, betrag, aktiv}) std::memcpy(f->formats, formats, sizeof formats);
  second->formats[0] = 99;
  struct Case {
    const char *what;
    int16_t field;
    uint16_t format;
  } cases[] = {
      {"a date field: the first Field's date format", F_DATUM, SRVFMT_DATE},
      {"a number field: the number format", F_BETRAG, SRVFMT_NUMBER},
      {"a logical field: the logical format", F_AKTIV, SRVFMT_YESNO},
      {"a field no Field shows", F_MENGE, 0},
      {"no field", -1, 0},
  };
  for (const Case &c : cases) EXPECT_EQ(FLfieldFormat(filter_, c.field), c.format) << c.what;
  FLCOMPILERESULT r{};
  EXPECT_EQ(FLexplainFilterText(filter_, F_AKTIV, "Ja", 1, &r, nullptr), 0) << "read with the Field's format";
  // A format array wins over the Fields.
  std::vector<uint16_t> own(link_->props.fieldCount, SRVFMT_INTEGER);
  FLsetFormatArray(filter_, own.data());
  EXPECT_EQ(FLfieldFormat(filter_, F_DATUM), SRVFMT_INTEGER);
  for (FORMFIELD *f : {first, second, betrag, aktiv}) Rs2DestroyObject(f);
}

// Two links on FLT: the source with a filter and a range, the link with
// filters of its own.
class InheritFilter : public FilterLinks {
 protected:
  void SetUp() override {
    FilterLinks::SetUp();
    open();
    source_ = FMCREATETABLELINK(session_, "FLT");
    ASSERT_EQ(FMOPENTABLE(source_, OT_DATA), 0);
  }
  void TearDown() override {
    FMFREETABLELINK(source_);
    FilterLinks::TearDown();
  }
  uint16_t filterOn(TABLELINK *l, uint16_t field, const char *text) {
    FILTERSTRUCT *s = FLGETFILTERSTRUCT(l, FL_LINKFIELDCOUNT);
    uint16_t e = FLSETFLDFILTEREXPR(s, session_, field, text, nullptr);
    if (!e) e = FLAPPLYFILTERSTRUCT(l, nullptr, 0, s, nullptr);
    if (l->filter != s) FLFREEFILTERSTRUCT(s);
    return e;
  }
  void rangeOn(TABLELINK *l, const std::string &texts) {
    SrvFree(l->rangeTexts);
    l->rangeTexts = static_cast<char *>(SrvAlloc(texts.size()));
    std::memcpy(l->rangeTexts, texts.data(), texts.size());
    l->rangeLength = static_cast<uint16_t>(texts.size());
  }
  TABLELINK *source_ = nullptr;
};

TEST_F(InheritFilter, TheLinkShowsWhatTheSourceShows) {
  const std::string range("2\0\0", 3); // Nr from 2 on
  struct Case {
    const char *what;
    const char *sourceText; // the source's filter on Menge (null: none)
    bool sourceRange;
    uint16_t copyRange;
    std::vector<int32_t> shown; // by the link after the inherit and its index switch
    bool filter;                // the link holds a filter afterwards
    bool ownRange = false;      // the link has a range of its own (Nr from 3 on)
  } cases[] = {
      {"filter and range", "< 4", true, 1, {2, 3}, true},
      {"the filter alone", "< 4", false, 1, {1, 2, 3}, true},
      {"the filter without the range keeps the link's own range", "< 4", true, 0, {3}, true, true},
      {"a source without filter keeps the inherited range", nullptr, true, 1, {2, 3, 4}, false},
      {"a source without filter takes the link's own", nullptr, false, 0, {1, 2, 3, 4}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FLDROPFILTERSTRUCT(source_);
    ASSERT_EQ(filterOn(link_, F_NAME, "Anna"), 0) << "the link's own filter, replaced by the inherit";
    if (c.sourceText) { ASSERT_EQ(filterOn(source_, F_MENGE, c.sourceText), 0); }
    rangeOn(source_, c.sourceRange ? range : std::string());
    if (c.ownRange) {
      FLDROPFILTERSTRUCT(link_);
      rangeOn(link_, std::string("3\0\0", 3));
    }
    EXPECT_EQ(FMINHERITFILTER(link_, source_, 1, c.copyRange), 0);
    EXPECT_EQ(link_->filter != nullptr, c.filter);
    if (link_->filter) {
      EXPECT_NE(link_->filter, source_->filter) << "a copy of its own";
      EXPECT_EQ(link_->filter->owner, link_);
      EXPECT_STREQ(FLGETFLDFILTEREXPR(link_->filter, F_MENGE), c.sourceText);
    }
    ASSERT_EQ(FMSWITCHINDEX(link_, 1), 0);
    EXPECT_EQ(shown(), c.shown);
    FLDROPFILTERSTRUCT(link_);
    rangeOn(link_, std::string());
    FMSWITCHINDEX(link_, 1);
  }
}

TEST_F(InheritFilter, ASourceFilterForAnotherFieldCountIsNotTaken) {
  ASSERT_EQ(filterOn(source_, F_MENGE, "< 4"), 0);
  ASSERT_EQ(filterOn(link_, F_NAME, "Anna"), 0);
  source_->filter->fieldCount = static_cast<uint16_t>(source_->filter->fieldCount - 1);
  EXPECT_EQ(FMINHERITFILTER(link_, source_, 0, 0), 0);
  source_->filter->fieldCount = static_cast<uint16_t>(source_->filter->fieldCount + 1);
  EXPECT_EQ(link_->filter, nullptr);
  EXPECT_EQ(shown(), (std::vector<int32_t>{1, 2, 3, 4})) << "the link's own filter went from the cursor";
}

// A Field of a loaded document that kept a filter: the fix-up hands it to
// the link, whose tables then open with it.
TEST_F(FilterLinks, AFieldsStoredFilterIsInstalledWhenTheTablesOpen) {
  struct Case {
    const char *what;
    bool tablesOpen; // the tables are open at the fix-up (a paste)
    const char *text;
    std::vector<int32_t> shown;
  } cases[] = {
      {"opened after the load", false, "> 2", {3, 4}},
      {"open already", true, "<= 2", {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    link_ = FMCREATETABLELINK(session_, "FLT");
    doc_->dataModel = link_;
    FMSETTABLESESSION(doc_, link_);
    FMNUMBERTABLELINKS(link_, doc_, 0);
    if (c.tablesOpen) { ASSERT_EQ(FMOPENALLTABLES(doc_), 0); }
    FORMFIELD *f = FFfield(add(doc_, &FieldClass, 720, 720, 2880, 360));
    f->binding.kind = FR_FIELD;
    f->binding.field = F_NR;
    f->storedLink = link_->number;
    std::vector<uint8_t> block = {0, 0, 7, 0};
    block.insert(block.end(), c.text, c.text + std::strlen(c.text) + 1);
    block[0] = static_cast<uint8_t>(block.size() - 2);
    ASSERT_EQ(FFreadFilterRecord(f, block.data(), block.size()), 0);
    void *objects[] = {doc_, f};
    FOFIXUPTABLE table{objects, 2};
    EXPECT_EQ(Rs2Slot<RS2_FIXUP>(&FieldClass, FO_fixup)(f, &table), 0);
    if (!c.tablesOpen) { ASSERT_EQ(FMOPENALLTABLES(doc_), 0); }
    ASSERT_NE(link_->filter, nullptr);
    EXPECT_FALSE(link_->filter->flags & FS_STALE);
    EXPECT_STREQ(FLGETFLDFILTEREXPR(link_->filter, F_NR), c.text);
    EXPECT_EQ(shown(), c.shown);
    Rs2DestroyObject(f);
    FMfreeDataModel(doc_);
    link_ = nullptr;
  }
}

// Applying a filter to a link of a document moves the link onto the first
// record of its new view, its details re-read.
TEST_F(FilterLinks, ApplyingMovesTheLinkOntoItsFirstMatchingRecord) {
  openInDocument();
  struct Case {
    const char *text;
    int32_t nr; // the link's current record afterwards (0: after its end)
  } cases[] = {{"> 2", 3}, {"<= 2", 1}, {"> 99", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    FILTERSTRUCT *s = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
    ASSERT_EQ(FLSETFLDFILTEREXPR(s, session_, F_NR, c.text, nullptr), 0);
    EXPECT_EQ(FLAPPLYFILTERSTRUCT(link_, doc_, 0, s, nullptr), 0);
    if (link_->filter != s) FLFREEFILTERSTRUCT(s);
    int32_t nr = 0;
    uint16_t blank = 1;
    if (c.nr) {
      EXPECT_FALSE(link_->state & RS_EOF);
      EngGetFieldValue(link_->cursor, F_NR, link_->record, &nr, &blank);
      EXPECT_EQ(nr, c.nr);
    } else {
      EXPECT_TRUE(link_->state & (RS_EOF | RS_BOF)) << "nothing matches: the link stands at its end";
    }
  }
}

} // namespace

// The fixture of the filter tests: the table-link fixture's working
// directory and document, and a table FLT of every kind of field the
// filters take (keyed on Nr), opened as a standalone link with a filter
// structure, and helpers to compile a text, apply a structure and list
// the records the link's cursor shows.
#pragma once

#include "fmfilter.h"
#include "tablelinktest.h"

#include <iomanip>
#include <sstream>

namespace flttest {

// Fields of FLT.
enum : uint16_t { F_NR = 1, F_NAME, F_BETRAG, F_DATUM, F_MENGE, F_AKTIV, F_NOTIZ };

struct Row {
  int32_t nr;
  const char *name; // null: blank
  double betrag;
  int32_t datum; // day number, 0 blank
  int16_t menge; // -1 blank
  int16_t aktiv; // -1 blank
};

inline int32_t day(int d, int m, int y) { return SrvDayFromDate(y, m, d); }

class FilterFixture : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    engtest::TableDef t{"FLT",
                        ENG_DRV_NATIVE,
                        {{"Nr", ENG_FLD_INT32},
                         {"Name", ENG_FLD_ZSTRING, 20},
                         {"Betrag", ENG_FLD_FLOAT},
                         {"Datum", ENG_FLD_DATE},
                         {"Menge", ENG_FLD_INT16},
                         {"Aktiv", ENG_FLD_BOOL},
                         {"Notiz", ENG_FLD_BLOB, 0, ENG_SUB_MEMO}},
                        {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
  }
  void TearDown() override {
    FLFREEFILTERSTRUCT(filter_);
    filter_ = nullptr;
    FMFREETABLELINK(link_);
    link_ = nullptr;
    TableLinkFixture::TearDown();
  }
  void insert(const std::vector<Row> &rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "FLT", &c), 0);
    engtest::Record r(c);
    for (const Row &x : rows) {
      r.blank();
      r.put<int32_t>(F_NR, x.nr);
      if (x.name) r.putText(F_NAME, x.name);
      r.put<double>(F_BETRAG, x.betrag);
      if (x.datum) r.put<int32_t>(F_DATUM, x.datum);
      if (x.menge >= 0) r.put<int16_t>(F_MENGE, x.menge);
      if (x.aktiv >= 0) r.put<int16_t>(F_AKTIV, x.aktiv);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
  }
  // Opens FLT as a link with an empty filter structure.
  void open() {
    link_ = FMCREATETABLELINK(session_, "FLT");
    ASSERT_NE(link_, nullptr);
    ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
    filter_ = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
    ASSERT_NE(filter_, nullptr);
  }
  // The tree of a text as hex bytes ("" and the code on failure).
  std::string treeHex(uint16_t field, const char *text, FLCOMPILERESULT *result = nullptr) {
    FLCOMPILERESULT r{};
    uint8_t *tree = nullptr;
    FLexplainFilterText(filter_, field, text, 1, &r, &tree);
    if (result) *result = r;
    if (!tree) return "";
    std::ostringstream o;
    for (uint16_t i = 0; i < FtWord(tree, FT_OFF_SIZE); ++i)
      o << (i ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << unsigned(tree[i]);
    SrvFree(tree);
    return o.str();
  }
  std::string expression(uint16_t field, const char *text) {
    FLCOMPILERESULT r{};
    uint8_t *tree = nullptr;
    FLexplainFilterText(filter_, field, text, 1, &r, &tree);
    if (!tree) return "error " + std::to_string(r.messageId);
    char out[1024];
    FLformatFilterTree(tree, out, sizeof out);
    SrvFree(tree);
    return out;
  }
  // Sets the texts on a copy of the link's structure (after dropping the
  // link's filters, unless keep) and applies it.
  uint16_t applyTexts(const std::vector<std::pair<uint16_t, std::string>> &texts, bool keep = false) {
    if (!keep) FLDROPFILTERSTRUCT(link_);
    FILTERSTRUCT *s = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
    if (!s) return FMERR_NOMEM;
    for (const auto &[field, text] : texts)
      if (uint16_t e = FLSETFLDFILTEREXPR(s, session_, field, text.c_str(), nullptr)) {
        FLFREEFILTERSTRUCT(s);
        return e;
      }
    uint16_t pos = 0;
    uint16_t e = FLAPPLYFILTERSTRUCT(link_, nullptr, 0, s, &pos);
    if (e && link_->filter != s) FLFREEFILTERSTRUCT(s);
    return e;
  }
  // The Nr of every record the link's cursor shows, in order.
  std::vector<int32_t> shown() { return tablestest::numbersShown(link_, F_NR); }
  std::string rangeOfLink() const {
    return link_->rangeTexts ? std::string(link_->rangeTexts, link_->rangeLength) : std::string();
  }
  TABLELINK *link_ = nullptr;
  FILTERSTRUCT *filter_ = nullptr;
};

} // namespace flttest

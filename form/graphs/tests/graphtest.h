// graphtest.h - the table of the Graph's tests: UMSATZ (Nr key, Monat,
// Betrag with blank values, Menge) in a data-mode document, references to
// its fields, and a graph of a type bound to a category and value fields.
#pragma once

#include "fmgraph.h"

#include "fieldref.h"
#include "fmrecord.h"
#include "tablelink.h"
#include "tablestest.h"

#include <optional>
#include <string>
#include <vector>

namespace graphtest {

struct Row {
  std::string month;
  std::optional<double> amount;
  int32_t count;
};

inline std::vector<Row> rowsOf(int n) {
  std::vector<Row> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({"Monat " + std::to_string(i + 1), (i % 5 == 3) ? std::nullopt : std::optional(i * 2.5),
                    int32_t(100 - i)});
  return rows;
}

class GraphTables : public tablestest::TablesFixture {
 protected:
  explicit GraphTables(const char *prefix) : TablesFixture(prefix) {}
  void TearDown() override {
    if (g_) Rs2DestroyObject(g_);
    TablesFixture::TearDown();
  }
  // UMSATZ(Nr key, Monat, Betrag, Menge) with the rows, the document's model on it.
  // running: the document is of the data-mode class, where focus moves run.
  void table(const std::vector<Row> &rows, bool running = false) {
    rows_ = rows;
    engtest::TableDef t{"UMSATZ",
                        ENG_DRV_NATIVE,
                        {{"Nr", ENG_FLD_INT32},
                         {"Monat", ENG_FLD_ZSTRING, 40},
                         {"Betrag", ENG_FLD_FLOAT},
                         {"Menge", ENG_FLD_INT32}},
                        {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "UMSATZ", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    int32_t nr = 0;
    for (const Row &r : rows) {
      engtest::Record rec(c);
      rec.put<int32_t>(1, ++nr);
      rec.putText(2, r.month.c_str());
      if (r.amount) rec.put<double>(3, *r.amount);
      rec.put<int32_t>(4, r.count);
      ASSERT_EQ(EngInsertRecord(c, 0, rec.data()), 0);
    }
    EngCloseCursor(&c);
    if (running) {
      doc_ = makeDoc(&FormDataClass);
      doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
      doc_->runModeFlags |= RMF_TABLESOPENED;
      doc_->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS;
    } else {
      makeDataDoc();
    }
    link_ = tablestest::setModel(doc_, tablestest::primaryLink(session_, "UMSATZ"));
    ASSERT_EQ(FMOPENTABLE(link_, OT_DATA | OT_RECURSE), 0);
    ASSERT_EQ(FMFIRSTRECORD(link_), 0);
  }
  FIELDREF ref(uint16_t field) {
    FIELDREF f{};
    f.row = -1;
    f.kind = FR_FIELD;
    f.link = link_;
    f.field = field;
    f.valueType = FMFIELDTYPE(link_, field);
    return f;
  }
  // A graph of the type with Monat (or Nr for XY) as category and the value fields.
  GRAPHOBJ *graph(uint16_t type, std::vector<uint16_t> values) {
    g_ = place();
    uint16_t t = type;
    EXPECT_EQ(GRsetProperty(g_, GRP_TYPE, 0, &t), 0);
    FIELDREF cat = ref(type == GT_XY ? 1 : 2);
    EXPECT_EQ(GRbindColumn(g_, GRC_XAXIS, GRP_COLUMNREF, &cat), 0);
    for (size_t i = 0; i < values.size(); ++i) {
      FIELDREF v = ref(values[i]);
      if (i == 0) {
        g_->curSeries = 0;
        EXPECT_EQ(GRbindColumn(g_, GRC_SERIES, GRP_COLUMNREF, &v), 0);
      } else {
        EXPECT_EQ(GRbindColumn(g_, GRC_YAXIS, GRP_COLUMNREF, &v), 0);
      }
    }
    // The columns of the design defaults that stayed unbound go.
    while (g_->columnCount > values.size() + 1) {
      g_->curSeries = uint16_t(g_->columnCount - 2);
      GRremoveColumn(g_);
    }
    EXPECT_TRUE(g_->graphState & GS_BOUND);
    return g_;
  }
  // A new graph placed in the document.
  GRAPHOBJ *place() {
    auto *g = GRgraph(FMCREATEOBJECTOFCLASS(doc_, &GraphClass));
    EXPECT_NE(g, nullptr);
    auto insert = Rs2Slot<RS2_INSERTCHILD>(doc_->head.cls, FO_insertChild);
    EXPECT_TRUE(g && insert && insert(doc_, g, 1, nullptr, 0) == 0);
    return g;
  }
  double value(size_t row, uint16_t field) {
    const Row &r = rows_[row];
    if (field == 1) return double(row + 1);
    if (field == 3) return r.amount ? *r.amount : GR_BLANK;
    return r.count;
  }
  void moveTo(int32_t row) {
    ASSERT_EQ(FMFIRSTRECORD(link_), 0);
    int16_t moved = 0;
    if (row) FMMOVERECORD(link_, int16_t(row), &moved);
  }

  std::vector<Row> rows_;
  TABLELINK *link_ = nullptr;
  GRAPHOBJ *g_ = nullptr;
};

} // namespace graphtest

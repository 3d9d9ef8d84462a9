// The Graph's data definition on a real table: binding a table by name,
// the slots' acceptance rules, adding and removing value columns, binding
// by text with its errors, the change of data kind with its conversions,
// the design defaults, and a clone that owns everything it points at.
#include "graphtest.h"

#include "fmerrors.h"
#include "fmservices.h"

#include <cvchart.h>

#include <string>

namespace {

// Every test starts with five UMSATZ rows and a freshly placed graph with nothing bound. The base
// class destroys g_ in TearDown, so a test has to destroy only the further graphs it makes, such
// as clones.
class GraphDefinition : public graphtest::GraphTables {
 protected:
  GraphDefinition() : GraphTables("graph_definition") {}
  void SetUp() override {
    GraphTables::SetUp();
    table(graphtest::rowsOf(5));
    g_ = place();
  }
  // The field number of each column, category first, with 0 for an unbound one. Fields count from
  // 1 (Nr 1, Monat 2, Betrag 3, Menge 4), so 0 cannot be mistaken for a field.
  std::vector<uint16_t> fields() {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < g_->columnCount; ++i)
      out.push_back(g_->columnRefs[i].link ? g_->columnRefs[i].field : 0);
    return out;
  }
  // GRsetProperty takes the address of the value, hence the by-value parameter as its storage.
  uint16_t setWord(uint16_t id, uint16_t value, uint16_t path = 0) {
    return GRsetProperty(g_, id, path, &value);
  }
};

using Fields = std::vector<uint16_t>;

TEST_F(GraphDefinition, ANewGraphHoldsThreeUnboundColumns) {
  EXPECT_EQ(g_->columnCount, 3);
  EXPECT_EQ(fields(), (Fields{0, 0, 0}));
  EXPECT_EQ(g_->minPoints, 8);
  EXPECT_EQ(g_->windowSize, 8);
  EXPECT_EQ(g_->maxGroups, 8);
  EXPECT_EQ(g_->windowOffset, 0);
  EXPECT_FALSE(g_->graphState & GS_BOUND);
  EXPECT_EQ(GRgetKind(g_), GK_TABLE);
  // The category is no series, so three columns make two series.
  EXPECT_EQ(GRchartWord(g_, GRkey(0, GRP_SERIESCOUNT)), 2);
}

TEST_F(GraphDefinition, BindingATableByNameTakesItsNumericFields) {
  ASSERT_EQ(GRsetProperty(g_, GRP_TABLENAME, 0, const_cast<char *>("UMSATZ")), 0);
  EXPECT_EQ(fields(), (Fields{1, 3, 4})) << "Nr the category, Betrag and Menge the values; Monat is text";
  EXPECT_TRUE(g_->graphState & GS_BOUND);
  EXPECT_EQ(g_->boundLink, link_);
  EXPECT_EQ(g_->dataLink, link_);
  char name[256];
  ASSERT_EQ(GRgetProperty(g_, GRP_TABLENAME, 0, name), 0);
  // The name reads back with its extension although it was set without one, so the two texts do
  // not compare equal.
  EXPECT_STREQ(name, "UMSATZ.DB");
  // An empty name is the way to unbind the table, and it must clear boundLink together with the
  // bound flag.
  ASSERT_EQ(GRsetProperty(g_, GRP_TABLENAME, 0, const_cast<char *>("")), 0);
  EXPECT_FALSE(g_->graphState & GS_BOUND);
  EXPECT_EQ(g_->boundLink, nullptr);
}

TEST_F(GraphDefinition, SlotsAcceptTheirFieldsOnly) {
  FIELDREF monat = ref(2), betrag = ref(3);
  // curSeries counts from 0 and column 0 is the category, so series 0 is column 1.
  g_->curSeries = 0;
  EXPECT_EQ(GRbindColumn(g_, GRC_SERIES, GRP_COLUMNREF, &monat), FMERR_BADFIELD) << "text as a value";
  EXPECT_EQ(g_->columnRefs[1].field, 0) << "the column stays as it was";
  EXPECT_EQ(GRbindColumn(g_, GRC_XAXIS, GRP_COLUMNREF, &monat), 0) << "text as a category";
  uint16_t xy = GT_XY;
  ASSERT_EQ(GRsetProperty(g_, GRP_TYPE, 0, &xy), 0);
  EXPECT_EQ(GRbindColumn(g_, GRC_XAXIS, GRP_COLUMNREF, &monat), FMERR_BADFIELD)
      << "text as the x of an XY graph";
  FIELDREF summed = betrag;
  summed.summaryOp = SUMOP_SUM;
  // The same mistake entered as text is reported as FMERR_BADVALUE instead; see
  // BindingByTextReportsItsErrors.
  EXPECT_EQ(GRbindColumn(g_, GRC_SERIES, GRP_COLUMNREF, &summed), FMERR_BADFIELD)
      << "an operator in table data";
  g_->curSeries = 7; // no such series: nothing happens
  EXPECT_EQ(GRbindColumn(g_, GRC_SERIES, GRP_COLUMNREF, &betrag), 0);
  // The text category bound before the change to XY survives both the change of type and the
  // refused rebinding.
  EXPECT_EQ(fields(), (Fields{2, 0, 0}));
}

TEST_F(GraphDefinition, AddingAValueColumnDropsTheUnboundOnes) {
  FIELDREF nr = ref(1), betrag = ref(3), menge = ref(4);
  ASSERT_EQ(GRbindColumn(g_, GRC_XAXIS, GRP_COLUMNREF, &nr), 0);
  // Series 1 is column 2, which leaves a gap at column 1 for the next binding to close.
  g_->curSeries = 1;
  ASSERT_EQ(GRbindColumn(g_, GRC_SERIES, GRP_COLUMNREF, &betrag), 0);
  ASSERT_EQ(fields(), (Fields{1, 0, 3}));
  g_->curSeries = 0;
  // Binding through the y axis appends a value column, whereas binding through the series replaces
  // the current one. The unbound column 1 is dropped at the same time, so the count stays at
  // three.
  ASSERT_EQ(GRbindColumn(g_, GRC_YAXIS, GRP_COLUMNREF, &menge), 0);
  EXPECT_EQ(fields(), (Fields{1, 3, 4}));
  EXPECT_EQ(g_->curSeries, 0) << "kept";
  EXPECT_EQ(GRchartWord(g_, GRkey(0, GRP_SERIESCOUNT)), 2);
}

TEST_F(GraphDefinition, RemovingValueColumnsNeverLeavesABoundGraphWithoutOne) {
  ASSERT_EQ(GRsetProperty(g_, GRP_TABLENAME, 0, const_cast<char *>("UMSATZ")), 0);
  ASSERT_EQ(fields(), (Fields{1, 3, 4}));
  // The property counts series from 1 and the member from 0: 3 is stored as 2, though the two
  // series present are 0 and 1. The removal that follows must cope with this position.
  ASSERT_EQ(setWord(GRP_CURSERIES, 3), 0); // one past the last series
  EXPECT_EQ(g_->curSeries, 2);
  ASSERT_EQ(setWord(GRP_REMOVECOLUMN, 1), 0);
  EXPECT_EQ(fields(), (Fields{1, 3})) << "the last column went";
  ASSERT_EQ(setWord(GRP_CURSERIES, 1), 0);
  ASSERT_EQ(setWord(GRP_REMOVECOLUMN, 1), 0);
  EXPECT_EQ(g_->columnCount, 2) << "the last value column is cleared, not dropped";
  EXPECT_EQ(fields(), (Fields{1, 0}));
  EXPECT_FALSE(g_->graphState & GS_BOUND);
  // With its only value column already cleared, a further removal still succeeds and changes
  // nothing.
  ASSERT_EQ(setWord(GRP_REMOVECOLUMN, 1), 0);
  EXPECT_EQ(g_->columnCount, 2);
}

TEST_F(GraphDefinition, BindingByTextReportsItsErrors) {
  struct Case {
    uint16_t path;
    const char *text;
    uint16_t result;
  } cases[] = {
      {GRC_XAXIS, "UMSATZ.Monat", 0}, // names the table: the graph has none yet
      {GRC_SERIES, "Betrag", 0},
      {GRC_SERIES, "Gibtsnicht", FMERR_BADFIELD},
      {GRC_SERIES, "UNBEKANNT.Betrag", FMERR_BADTABLE},
      {GRC_SERIES, "Summe(Betrag)", FMERR_BADVALUE}, // an operator in table data
      {GRC_XAXIS, "Summe(Betrag)", FMERR_BADVALUE},
  };
  // All series cases aim at column 1. The order of the cases matters: the first one gives the
  // graph its table, so that a bare "Betrag" can be resolved, and the failing ones come after the
  // good ones.
  g_->curSeries = 0;
  for (const Case &c : cases) {
    // Aliases 239 (path 16) and 237 (path 19) name property 184 of their paths.
    uint16_t alias = c.path == GRC_XAXIS ? 239 : 237;
    EXPECT_EQ(GRsetProperty(g_, alias, 0, const_cast<char *>(c.text)), c.result) << c.text;
  }
  // Betrag is still in column 1 after three refused texts, so a failed binding leaves the earlier
  // one alone.
  EXPECT_EQ(fields(), (Fields{2, 3, 0}));
  char text[256];
  ASSERT_EQ(GRgetProperty(g_, GRP_BINDTEXT, GRC_XAXIS, text), 0);
  EXPECT_NE(std::string(text).find("Monat"), std::string::npos) << text;
  ASSERT_EQ(GRsetProperty(g_, 239, 0, const_cast<char *>("")), 0);
  EXPECT_EQ(fields(), (Fields{0, 3, 0})) << "an empty text unbinds";
}

TEST_F(GraphDefinition, ChangingTheDataKindConvertsTheValues) {
  ASSERT_EQ(GRsetProperty(g_, GRP_TABLENAME, 0, const_cast<char *>("UMSATZ")), 0);
  ASSERT_EQ(setWord(GRP_DATAKIND, GK_SUMMARY), 0);
  ASSERT_EQ(GRgetKind(g_), GK_SUMMARY);
  EXPECT_TRUE(g_->obj.foFlags & GR_FOF_SUMMARY);
  ASSERT_EQ(g_->columnCount, 3);
  EXPECT_EQ(g_->defRefs[0].field, 1);
  EXPECT_EQ(g_->defRefs[0].summaryOp, 0) << "the category keeps no operator";
  // Every value column receives a sum when table data turns into summary data, since a summary
  // value needs an operator.
  EXPECT_EQ(g_->defRefs[1].summaryOp, SUMOP_SUM);
  EXPECT_EQ(g_->defRefs[2].summaryOp, SUMOP_SUM);
  // A count of a text field as a summary value, then back to table data: it goes.
  FIELDREF count = ref(2);
  count.summaryOp = SUMOP_COUNT;
  // ref() fills in the type of the field itself, here text; the result of a count is a number, so
  // the type is set by hand.
  count.valueType = ENG_FLD_INT32;
  ASSERT_EQ(GRbindColumn(g_, GRC_YAXIS, GRP_COLUMNREF, &count), 0);
  ASSERT_EQ(g_->columnCount, 4);
  ASSERT_EQ(setWord(GRP_DATAKIND, GK_TABLE), 0);
  EXPECT_EQ(GRgetKind(g_), GK_TABLE);
  // Going back strips the operators. Betrag and Menge remain valid without theirs, but the count
  // stands on Monat, a text field that table data refuses as a value, so that column is dropped
  // and four become three.
  EXPECT_EQ(fields(), (Fields{1, 3, 4}));
  for (uint16_t i = 0; i < g_->columnCount; ++i) EXPECT_EQ(g_->columnRefs[i].summaryOp, 0) << i;
  EXPECT_EQ(setWord(GRP_DATAKIND, 4), FMERR_BADVALUE);
  EXPECT_EQ(GRgetKind(g_), GK_TABLE);
}

TEST_F(GraphDefinition, DesignDefaultsFollowTheType) {
  // The document of the fixture is in data mode; the default column and point counts checked here
  // are those of design mode.
  doc_->docFlags |= DF_DESIGNMODE;
  ASSERT_EQ(setWord(GRP_TYPE, 5), 0);
  EXPECT_EQ(g_->columnCount, 3);
  EXPECT_EQ(GRchartWord(g_, GRkey(0, GRP_POINTCOUNT)), 3);
  ASSERT_EQ(setWord(GRP_TYPE, 12), 0);
  // One category and eight series.
  EXPECT_EQ(g_->columnCount, 9);
  ASSERT_EQ(setWord(GRP_DATAKIND, GK_GROUPED), 0);
  EXPECT_EQ(g_->columnCount, 13);
  EXPECT_EQ(GRchartWord(g_, GRkey(0, GRP_POINTCOUNT)), 8);
  EXPECT_EQ(setWord(GRP_TYPE, 2), FMERR_BADVALUE) << "type 2 is not drawn";
  // The refused type must leave the previous one in place.
  EXPECT_EQ(g_->graphType, 12);
  doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
}

TEST_F(GraphDefinition, ACloneOwnsItsChartColumnsAndLabels) {
  ASSERT_EQ(GRsetProperty(g_, GRP_TABLENAME, 0, const_cast<char *>("UMSATZ")), 0);
  ASSERT_EQ(GRsetProperty(g_, GRP_LABELTEXT, GRpath(GRC_TITLE, GRC_TITLETEXT), const_cast<char *>("Quelle")),
            0);
  // Cleared first, so that finding the flag set below proves that cloning the source set it.
  g_->graphState &= uint16_t(~GS_REGATHER);
  auto clone = Rs2Slot<RS2_CLONE>(Rs2Head(g_)->cls, FO_clone);
  GRAPHOBJ *c = GRgraph(clone(g_, 0, nullptr));
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c->chart, g_->chart);
  EXPECT_NE(c->columnRefs, g_->columnRefs);
  EXPECT_NE(c->labelPool, g_->labelPool);
  EXPECT_NE(c->labelPoolOffsets, g_->labelPoolOffsets);
  // The copied chart must point back to the clone; an owner left at the source would tie it to the
  // wrong graph.
  EXPECT_EQ(c->chart->links.owner, c);
  EXPECT_TRUE(g_->graphState & GS_REGATHER) << "the source gathers again";
  EXPECT_STREQ(GRlabelText(c, 0), "Quelle");
  uint16_t bars = 3;
  ASSERT_EQ(GRsetProperty(c, GRP_TYPE, 0, &bars), 0);
  ASSERT_EQ(GRsetProperty(c, GRP_LABELTEXT, GRpath(GRC_TITLE, GRC_TITLETEXT), const_cast<char *>("Kopie")),
            0);
  // Changing the clone to type 3 must not reach the chart of the source, which still has the type
  // it was created with.
  EXPECT_EQ(GRchartWord(g_, GRkey(0, GRP_TYPE)), 1);
  EXPECT_STREQ(GRlabelText(g_, 0), "Quelle");
  // Destroyed while the source is alive: had the two shared their columns, the next line would
  // read freed memory.
  Rs2DestroyObject(c);
  EXPECT_EQ(g_->columnRefs[1].field, 3) << "the source's columns live on";
}

TEST_F(GraphDefinition, ACloneOfASummaryGraphBuildsItsOwnAnswer) {
  ASSERT_EQ(setWord(GRP_DATAKIND, GK_SUMMARY), 0);
  FIELDREF cat = ref(2), sum = ref(4);
  sum.summaryOp = SUMOP_SUM;
  // Menge is an integer field, but the sum is declared as a float, so the type from ref() is
  // replaced.
  sum.valueType = ENG_FLD_FLOAT;
  ASSERT_EQ(GRbindColumn(g_, GRC_XAXIS, GRP_COLUMNREF, &cat), 0);
  ASSERT_EQ(GRbindColumn(g_, GRC_YAXIS, GRP_COLUMNREF, &sum), 0);
  // Marks the answer as due, so that GRrebuildAnswer builds one now.
  g_->graphState |= GS_ANSWERPENDING;
  ASSERT_EQ(GRrebuildAnswer(g_), 0);
  ASSERT_TRUE(g_->graphState & GS_ANSWEROPEN);
  auto clone = Rs2Slot<RS2_CLONE>(Rs2Head(g_)->cls, FO_clone);
  GRAPHOBJ *c = GRgraph(clone(g_, 0, nullptr));
  ASSERT_NE(c, nullptr);
  // The clone starts without an answer or a data link. Sharing those of the source would let the
  // destruction of one graph close the answer under the other.
  EXPECT_EQ(c->answerDesc, nullptr);
  EXPECT_EQ(c->dataLink, nullptr);
  EXPECT_FALSE(c->graphState & GS_ANSWEROPEN);
  ASSERT_EQ(GRrebuildAnswer(c), 0) << "pending: the copy builds its own";
  EXPECT_NE(c->dataLink, g_->dataLink);
  Rs2DestroyObject(c); // closes the copy's answer only
  ASSERT_TRUE(g_->graphState & GS_ANSWEROPEN);
  // Gathering from the source after the clone is gone shows that its answer is still usable. The
  // five rows have five different months, so grouping by Monat gives five answer rows.
  ASSERT_EQ(GRgather(g_, doc_, nullptr, 1), 0);
  EXPECT_EQ(g_->rowsRead, 5);
}

} // namespace

namespace {

TEST_F(GraphDefinition, DefaultTitlesFollowTheColumns) {
  // The texts are read through lambdas because each binding rewrites them; a string taken once
  // would go stale. The expected words are those of the German string resources.
  auto title = [&] { return std::string(g_->chart->title.text); };
  auto sub = [&] { return std::string(g_->chart->subtitle.text); };
  auto x = [&] { return std::string(g_->chart->xTitle.text); };
  auto y = [&] { return std::string(g_->chart->yTitle.text); };
  EXPECT_EQ(title(), "Undefiniertes Diagramm");
  EXPECT_EQ(y(), "Y-Undefiniert");
  FIELDREF monat = ref(2), betrag = ref(3), menge = ref(4);
  ASSERT_EQ(GRbindColumn(g_, GRC_XAXIS, GRP_COLUMNREF, &monat), 0);
  EXPECT_EQ(x(), "Monat");
  // The main title is checked only from here on: it takes the table's name once the graph counts
  // as bound, which needs a value column besides the category.
  ASSERT_EQ(GRbindColumn(g_, GRC_YAXIS, GRP_COLUMNREF, &betrag), 0);
  EXPECT_EQ(title(), "Umsatz") << "the table's name, capitalised";
  EXPECT_EQ(y(), "Betrag");
  ASSERT_EQ(GRbindColumn(g_, GRC_YAXIS, GRP_COLUMNREF, &menge), 0);
  EXPECT_EQ(y(), "Y-Achse") << "two value columns";
  EXPECT_EQ(sub(), "");
  ASSERT_EQ(setWord(GRP_DATAKIND, GK_GROUPED), 0);
  // Grouped data without a group field shows the undefined text alone, without the prefix for a
  // grouping.
  EXPECT_EQ(sub(), "Undefinierte Gruppe");
  FIELDREF nr = ref(1);
  // In grouped data the title slot binds the group field, which is the one the subtitle names.
  ASSERT_EQ(GRbindColumn(g_, GRC_TITLE, GRP_COLUMNREF, &nr), 0);
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // b and e of "ber" would become part of the character code.
  EXPECT_EQ(sub(), "Gruppiert \xfc"
                   "ber Nr");
}

} // namespace

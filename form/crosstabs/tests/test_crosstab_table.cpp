// The Crosstab defined from a table (property 134): one column, one
// category and one summary field chosen from the table's fields and
// placed in the cells; the same table again changes nothing, an empty
// name unbinds, a table without a summary field is refused.
#include "cttest.h"

#include "fmclasses.h"

#include <vector>

using namespace cttest;

namespace {

// Describes one table field. Its number is not given here but follows from its position in the
// list.
struct Def {
  const char *name;
  uint16_t type, sub;
};

// Gives the form a made-up table as its data model, sets the table property and compares the
// resulting cells as one line of text. The links made on the way are collected in extra_ and freed
// at the end.
class CrosstabTable : public CrosstabFixture {
 protected:
  void TearDown() override {
    // The form gets its first link back before the others are freed; otherwise its data model
    // would point to freed memory during the fixture's own TearDown.
    doc_->dataModel = link_;
    for (TABLELINK *l : extra_) FMFREETABLELINK(l);
    CrosstabFixture::TearDown();
  }
  // A table of the given fields as the form's data model.
  void model(const char *table, std::vector<Def> defs) {
    TABLELINK *l = FMCREATETABLELINK(session_, table);
    l->fields = static_cast<FLDDESC *>(SrvAlloc(defs.size() * sizeof(FLDDESC)));
    // Clears the members that are not set below, since the loop fills in just number, name, type
    // and subtype.
    std::memset(l->fields, 0, defs.size() * sizeof(FLDDESC));
    for (size_t i = 0; i < defs.size(); ++i) {
      // Field numbers start at 1, so the field at index 0 gets number 1. shown takes the 1 off
      // again to find the name.
      l->fields[i].fieldNum = uint16_t(i + 1);
      std::strcpy(l->fields[i].name, defs[i].name);
      l->fields[i].type = defs[i].type, l->fields[i].subType = defs[i].sub;
    }
    l->props.fieldCount = uint16_t(defs.size());
    l->linkFlags |= TL_PRIMARY;
    extra_.push_back(l);
    doc_->dataModel = l;
  }
  uint16_t setTable(const char *name) {
    // The property routine takes a plain void pointer, so the const has to be cast away to pass a
    // literal.
    return Rs2Slot<RS2_SETPROP>(&CrosstabClass, FO_setProperty)(ct_, CTP_TABLE, 0, const_cast<char *>(name));
  }
  // "field(op)" of each bound Field of the cell, in order.
  std::string shown(FORMCELL *c) {
    std::string s;
    for (RS2OBJECT *o = c->obj.head.firstChild; o; o = o->next) {
      if (!FOisKind(o, CID_FIELD)) continue;
      const FIELDREF &b = FFfield(o)->binding;
      if (!s.empty()) s += " ";
      s += b.kind == FR_FIELD ? std::string(b.link->fields[b.field - 1].name) : "unbound";
      // The operator is added as a number and left out when it is 0, so a counted Artikel reads
      // "Artikel(2)" and a column or category just shows its name.
      if (b.summaryOp) s += "(" + std::to_string(b.summaryOp) + ")";
    }
    // A dash means the cell has no Field at all, which is different from "unbound", a Field
    // without a table field.
    return s.empty() ? "-" : s;
  }
  // The order is column, category, summary, and the expected texts below rely on it.
  std::string definition() { return shown(column()) + " | " + shown(category()) + " | " + shown(summary()); }
  std::vector<TABLELINK *> extra_;
  FORMCROSSTAB *fresh_ = nullptr;
};

TEST_F(CrosstabTable, TheFieldsAreChosenFromTheTable) {
  // In the third case A becomes the column, B the category although it is a number, and C the
  // summary, counted because it is text; D is not used. When just two fields are usable, the
  // summary comes before the category, whose cell is left without a Field.
  struct Case {
    const char *what;
    std::vector<Def> fields;
    const char *expected; // column | category | summary (1 sum, 2 count)
  } cases[] = {
      {"a text and a number: no category, the number summed", {{"A", 1, 0}, {"B", 6, 0}}, "A | - | B(1)"},
      {"four fields, the last a memo", {{"A", 1, 0}, {"B", 1, 0}, {"C", 5, 0}, {"D", 3, 22}}, "A | B | C(1)"},
      {"a text summary is counted", {{"A", 1, 0}, {"B", 6, 0}, {"C", 1, 0}, {"D", 1, 0}}, "A | B | C(2)"},
      {"a leading memo is no column", {{"M", 3, 22}, {"A", 1, 0}, {"B", 7, 0}}, "A | - | B(1)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // fresh_ keeps the fixture's Crosstab while ct_ is the new one that the helpers work on. The
    // second swap puts the first one back, so each case starts with untouched default cells.
    std::swap(ct_, fresh_);
    ct_ = newCrosstab();
    ASSERT_EQ(CTcreateDefaultCells(&ct_->obj), 0);
    model("T", c.fields);
    ASSERT_EQ(setTable("T"), 0);
    EXPECT_EQ(definition(), c.expected);
    EXPECT_EQ(ct_->link, doc_->dataModel);
    std::swap(ct_, fresh_);
  }
}

TEST_F(CrosstabTable, TheCellsAreSizedToTheirFieldsAndStayAligned) {
  ASSERT_EQ(setTable("AUFTRAG"), 0);
  EXPECT_EQ(definition(), "Kundennr | Auftragsnr | Artikel(2)");
  RS2OBJECT *cf = column()->obj.head.firstChild;
  // 150 is a margin of 75 on either side of the Field.
  EXPECT_GE(column()->obj.head.width, cf->width + 150);
  EXPECT_EQ(summary()->obj.head.left, column()->obj.head.left);
  EXPECT_EQ(summary()->obj.head.left + summary()->obj.head.width,
            column()->obj.head.left + column()->obj.head.width);
  EXPECT_EQ(summary()->obj.head.top, category()->obj.head.top);
  EXPECT_EQ(summary()->obj.head.top, column()->obj.head.top + column()->obj.head.height + 75);
  // Neighbouring cells are 75 apart, here across and in the check before downwards.
  EXPECT_EQ(category()->obj.head.left + category()->obj.head.width + 75, summary()->obj.head.left);
}

TEST_F(CrosstabTable, TheSameTableAgainChangesNothingAndAnEmptyNameUnbinds) {
  ASSERT_EQ(setTable("AUFTRAG"), 0);
  std::string before = definition();
  // The choice gave a count, so if the fields were chosen again this operator would be overwritten
  // and the text would read "Artikel(2)".
  FFfield(CTfirstField(summary(), true))->binding.summaryOp = SUMOP_MAX; // a change the user made
  ASSERT_EQ(setTable("AUFTRAG"), 0);
  EXPECT_EQ(shown(summary()), "Artikel(4)") << "the definition stays";
  ASSERT_EQ(setTable(""), 0);
  EXPECT_EQ(ct_->link, nullptr);
  // Unbinding clears the bindings but removes no Field; an emptied cell would show a dash.
  EXPECT_EQ(definition(), "unbound | unbound | unbound") << "the cells keep unbound Fields";
  (void)before;
}

TEST_F(CrosstabTable, ATableWithoutASummaryFieldIsRefused) {
  // Neither field can serve as a summary. The refusal has to come before any cell or the link is
  // touched, as the two checks below require.
  model("NURMEMO", {{"M", 3, 22}, {"G", 3, 24}});
  EXPECT_EQ(setTable("NURMEMO"), FMERR_QDINCOMPLETE);
  EXPECT_EQ(definition(), "unbound | unbound | unbound") << "nothing changed";
  EXPECT_EQ(ct_->link, nullptr);
}

} // namespace

// The TableFrame's table binding: default columns without a table, one
// column per field of a link in replace mode, add mode adding only the
// fields not shown, unbinding (automatic headings back to "LABEL", typed
// ones kept) and renaming a heading after its field.
#include "datatest.h"
#include "fieldservices.h"
#include "fmregion.h"
#include "fmtableframe.h"
#include "formfield.h"

#include <string>
#include <vector>

namespace {

using datatest::DataFixture;

class Bind : public DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    link_ = open();
    doc_->docFlags |= DF_DESIGNMODE;
    frame_ = FMobj(FMCREATEOBJECTOFCLASS(doc_, &TableFrameClass));
    RS2RECT r{360, 360, 360 + 4000, 360 + 2000};
    Rs2SetObjectRect(frame_, &r);
    Rs2InsertChild(doc_, frame_, nullptr);
    for (uint16_t n = 1; n <= 3; ++n) {
      FIELDREF ref{};
      ref.kind = FR_FIELD, ref.link = link_, ref.field = n, ref.row = -1;
      ref.valueType = FMFIELDTYPE(link_, n);
      refs_.push_back(ref);
    }
  }
  VTFIELD list(size_t n) { return VTFIELD{link_, uint16_t(n), refs_.data()}; }
  FORMTABLE *t() { return TFtable(frame_); }
  std::vector<std::string> headings() {
    std::vector<std::string> out;
    for (RS2OBJECT *c = t()->header->head.firstChild; c; c = c->next) {
      size_t n = 0;
      const char *text = Rs2GetObjectText(c, &n);
      out.emplace_back(text, n);
    }
    return out;
  }
  TABLELINK *link_ = nullptr;
  FORMOBJ *frame_ = nullptr;
  std::vector<FIELDREF> refs_;
};

TEST_F(Bind, DefaultColumnsFillTheFrame) {
  ASSERT_EQ(TFbuildDefaultColumns(frame_), 0);
  // Width 4000 and a sample label narrower than 1336: two columns of 1440,
  // the last ending at the inner right edge.
  int32_t l = 0, r = 0;
  RS2RECT in{0, 0, 0, 0};
  if (auto inner = Rs2Slot<FO_GETINNERRECT>(&TableFrameClass, FO_getInnerRect)) inner(frame_, &in);
  l = in.left, r = -in.right;
  ASSERT_EQ(t()->columnCount, 2);
  EXPECT_EQ(t()->bounds[0], 1545);
  EXPECT_EQ(t()->bounds[1], 4000 - l - r);
  EXPECT_EQ(headings(), (std::vector<std::string>{"LABEL", "LABEL"}));
  ASSERT_NE(t()->record, nullptr);
  EXPECT_TRUE(t()->record->recFlags & RECF_INTABLE);
}

TEST_F(Bind, ReplaceAddAndUnbind) {
  VTFIELD two = list(2), three = list(3);
  ASSERT_EQ(TFbindTable(frame_, link_, &two, 1), 0);
  EXPECT_EQ(t()->columnCount, 2);
  EXPECT_EQ(headings(), (std::vector<std::string>{"Kundennr", "Name"}));
  EXPECT_EQ(t()->record->link, link_);
  std::vector<int32_t> before(t()->bounds, t()->bounds + 2);
  // Add mode: only the field not shown yet gets a column; the old ones keep their boundaries.
  ASSERT_EQ(TFbindTable(frame_, link_, &three, 0), 0);
  ASSERT_EQ(t()->columnCount, 3);
  EXPECT_EQ(t()->bounds[0], before[0]);
  EXPECT_EQ(headings(), (std::vector<std::string>{"Kundennr", "Name", "Ort"}));
  ASSERT_EQ(TFbindTable(frame_, link_, &three, 0), 0);
  EXPECT_EQ(t()->columnCount, 3) << "every field shown: no column added";
  // A heading the user typed stays; the automatic ones say "LABEL" again.
  RS2OBJECT *typed = t()->header->head.firstChild->next;
  typed->objFlags &= uint16_t(~TF_LABEL_AUTOMATIC);
  ASSERT_EQ(TFunbindTable(frame_), 0);
  EXPECT_EQ(headings(), (std::vector<std::string>{"LABEL", "Name", "LABEL"}));
  EXPECT_EQ(t()->record->link, link_) << "the record keeps its link";
}

TEST_F(Bind, ARenamedFieldRenamesItsAutomaticHeading) {
  VTFIELD two = list(2);
  ASSERT_EQ(TFbindTable(frame_, link_, &two, 1), 0);
  FORMFIELD *f = FFfield(t()->record->obj.head.firstChild);
  f->binding.field = 3; // now bound to Ort
  TFrenameColumnHeading(&f->obj);
  EXPECT_EQ(headings(), (std::vector<std::string>{"Ort", "Name"}));
  t()->header->head.firstChild->next->objFlags &= uint16_t(~TF_LABEL_AUTOMATIC);
  FFfield(t()->record->obj.head.firstChild->next)->binding.field = 1;
  TFrenameColumnHeading(&FFfield(t()->record->obj.head.firstChild->next)->obj);
  EXPECT_EQ(headings(), (std::vector<std::string>{"Ort", "Name"})) << "a typed heading stays";
}

} // namespace

// The fields a Crosstab's grid is computed from: which cells must hold
// which Fields, the order of the collected bindings, the limit of 255
// fields, and the marks the collected Fields get.
#include "cttest.h"

#include "fmclasses.h"

#include <memory>

using namespace cttest;

namespace {

// Binds the default Fields directly and then runs CTcollectFieldRefs over the Crosstab. The two
// lists belong to the fixture, so a test can look into them after the call.
class CrosstabFields : public CrosstabFixture {
 protected:
  // Writes the binding straight into the cell's first Field, which must still exist. No property
  // routine runs, so the Crosstab's link stays as it was.
  void bindDefault(FORMCELL *c, const FIELDREF &b) { FFfield(CTfirstField(c, true))->binding = b; }
  uint16_t collect(FIELDREF **refs = nullptr, FORMOBJ **column = nullptr) {
    return CTcollectFieldRefs(&ct_->obj, summaries_.get(), categories_.get(), column, refs);
  }
  std::unique_ptr<CTFIELDLIST> summaries_ = std::make_unique<CTFIELDLIST>();
  std::unique_ptr<CTFIELDLIST> categories_ = std::make_unique<CTFIELDLIST>();
};

TEST_F(CrosstabFields, AGridNeedsASummaryAndACategoryOrAColumn) {
  EXPECT_EQ(collect(), FMERR_QDINCOMPLETE) << "nothing bound";
  bindDefault(summary(), ref(kMenge, SUMOP_SUM));
  EXPECT_EQ(collect(), FMERR_QDINCOMPLETE) << "only summaries";
  bindDefault(column(), ref(kArtikel));
  EXPECT_EQ(collect(), 0) << "a column and a summary";
  // An empty binding takes the summary away again. The column is still bound and a category is
  // added, so only the missing summary can explain the refusal.
  bindDefault(summary(), FIELDREF{});
  bindDefault(category(), ref(kKundennr));
  EXPECT_EQ(collect(), FMERR_QDINCOMPLETE) << "no summary";
  Rs2DestroyObject(ct_->columnCell);
  // The pointer is cleared by hand, so that the next call finds no cell instead of a destroyed
  // one.
  ct_->columnCell = nullptr;
  bindDefault(summary(), ref(kMenge, SUMOP_SUM));
  EXPECT_EQ(collect(), FMERR_QDINCOMPLETE) << "no column cell";
}

TEST_F(CrosstabFields, TheBindingsComeInTheGridsOrder) {
  // Set here because bindDefault does not do it; the 0x0800 mark checked at the end depends on it.
  ct_->link = link_;
  bindDefault(category(), ref(kKundennr));
  field(category(), ref(kAuftragsnr), 75, 390);
  bindDefault(column(), ref(kArtikel));
  bindDefault(summary(), ref(kMenge, SUMOP_SUM));
  field(summary(), ref(kPreis, SUMOP_AVERAGE), 75, 390);
  FIELDREF *refs = nullptr;
  FORMOBJ *columnField = nullptr;
  ASSERT_EQ(collect(&refs, &columnField), 0);
  ASSERT_NE(refs, nullptr);
  EXPECT_EQ(columnField, CTfirstField(column(), true));
  // Categories come first, then the column, then the summaries. The column was bound after both
  // categories but before the summaries, and each group keeps the order of its Fields.
  const uint16_t order[] = {kKundennr, kAuftragsnr, kArtikel, kMenge, kPreis};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(refs[i].field, order[i]) << i;
  EXPECT_EQ(summaries_->count, 2);
  ASSERT_EQ(categories_->count, 5) << "the category list goes on with the column and the summaries";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(categories_->refs[i]->field, order[i]) << i;
  // On success the array of copies belongs to the caller.
  SrvFree(refs);
  FORMFIELD *sum = FFfield(CTfirstField(summary(), true)), *cat = FFfield(CTfirstField(category(), true));
  EXPECT_TRUE(sum->obj.foFlags & 0x0080) << "a summary takes no focus of its own";
  EXPECT_TRUE(sum->fieldFlags & FFF_READONLY);
  EXPECT_TRUE(cat->obj.foFlags & 0x0800) << "the Crosstab has a link";
  EXPECT_TRUE(category()->obj.head.stateFlags & 0x0100);
}

TEST_F(CrosstabFields, AtMost255FieldsAndNoneWrittenBeyond) {
  bindDefault(summary(), ref(kMenge, SUMOP_SUM));
  bindDefault(category(), ref(kKundennr));
  // Counting starts at 1 because the default Field is already there: 1 + 199 gives 200 categories,
  // and 1 + 54 below gives 55 summaries.
  for (int i = 1; i < 200; ++i) field(category(), ref(kArtikel), 75, 75 + 300 * i);
  for (int i = 1; i < 55; ++i) field(summary(), ref(kMenge, SUMOP_COUNT), 75, 75 + 300 * i);
  EXPECT_EQ(collect(), 0) << "200 categories and 55 summaries are 255 fields";
  field(summary(), ref(kMenge, SUMOP_MAX), 75, 75 + 300 * 56);
  // Starts as a non-null value that is never followed, so a null afterwards must have been written
  // by the call.
  FIELDREF *refs = reinterpret_cast<FIELDREF *>(1);
  EXPECT_EQ(collect(&refs), FMERR_QDTOOMANYFIELDS) << "256";
  EXPECT_EQ(refs, nullptr) << "no copies";
  EXPECT_LE(categories_->count, CT_MAXFIELDS);
}

} // namespace

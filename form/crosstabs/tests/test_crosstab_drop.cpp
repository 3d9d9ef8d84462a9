// Which Fields a Crosstab takes into which cell: table fields only, no
// BLOB, one column field, no field twice in the column and category cells,
// and only the summary operators a crosstab computes; and where a
// Crosstab may take a new table binding.
#include "cttest.h"

#include "fieldservices.h"
#include "fmclasses.h"

using namespace cttest;

namespace {

// Names the parent a test Field is created in. With kOnForm the parent is the document, so the
// Field is a child of the form and not of a cell.
enum Where { kInColumn, kInCategory, kInSummary, kOnForm };
enum : uint16_t { kSummaryFlag = CT_DROP_ASSUMMARY };

// Sets up one drop at a time: a Field is created in the chosen place, given to CTfieldDropTest and
// destroyed again. The tests differ in the bindings they put into the default Fields beforehand,
// since those are what a new Field can clash with.
class CrosstabDrop : public CrosstabFixture {
 protected:
  void *place(Where w) {
    switch (w) {
    case kInColumn: return column();
    case kInCategory: return category();
    case kInSummary: return summary();
    default: return doc_;
    }
  }
  // The drop test for a new Field of the binding at the place.
  int drop(Where w, const FIELDREF &b, uint16_t flags, uint16_t display = FDT_PLAIN,
           bool byContainment = true) {
    // A cell or the document comes back as a plain pointer, so comparing it with doc_ is enough to
    // tell which coordinates apply.
    void *into = place(w);
    // Positions count from the parent. In a cell 100,100 will do. On the form the summary cell
    // starts at 1740,540 within the Crosstab, so the added 100 and 50 put the Field's corner a
    // little inside that cell.
    FORMFIELD *f = field(into, b, into == doc_ ? kLeft + 1740 + 100 : 100,
                         into == doc_ ? kTop + 540 + 50 : 100, display);
    // The last argument selects how the cell is found: 1 by the Field's container, 0 by its
    // rectangle.
    int r = CTfieldDropTest(&ct_->obj, &f->obj, flags, byContainment ? 1 : 0);
    // The Field goes before the result is returned. If it stayed, the next case would meet it as a
    // duplicate or as a second column field.
    Rs2DestroyObject(f);
    return r;
  }
  FIELDREF unbound() {
    FIELDREF r{};
    r.row = -1;
    return r;
  }
  // The kind alone sets this binding apart from a table field. It is tried in the summary cell
  // with the summary flag set, so that nothing else can be the cause of the refusal.
  FIELDREF formula() {
    FIELDREF r{};
    r.kind = FR_FORMULA;
    r.formula = "1+1";
    return r;
  }
};

TEST_F(CrosstabDrop, FieldKindsAndOperatorsByCell) {
  // The category cell already shows Kundennr.
  FFfield(CTfirstField(category(), true))->binding = ref(kKundennr);
  // The cases share one Crosstab in which only the category is bound. Hence Artikel is accepted as
  // a new category and Kundennr is not, while Kundennr may still be summed: a summary may repeat a
  // header field. The column refuses Artikel because its default Field, though unbound, already
  // fills the cell.
  struct Case {
    const char *what;
    Where where;
    FIELDREF binding;
    uint16_t flags, display;
    int expected;
  } cases[] = {
      {"an unbound plain field anywhere", kInColumn, unbound(), 0, FDT_PLAIN, 1},
      {"an unbound labeled field as a summary", kInSummary, unbound(), 0, FDT_LABELED, 1},
      {"an unbound labeled field as a category", kInCategory, unbound(), 0, FDT_LABELED, 0},
      {"a calculated field", kInSummary, formula(), kSummaryFlag, FDT_PLAIN, 0},
      {"a memo as a category", kInCategory, ref(kNotiz), 0, FDT_PLAIN, 0},
      {"a memo as a summary", kInSummary, ref(kNotiz, SUMOP_COUNT), kSummaryFlag, FDT_PLAIN, 0},
      {"a new category", kInCategory, ref(kArtikel), 0, FDT_PLAIN, 1},
      {"a labeled category", kInCategory, ref(kArtikel), 0, FDT_LABELED, 0},
      {"a category coming as a summary", kInCategory, ref(kArtikel), kSummaryFlag, FDT_PLAIN, 0},
      {"a number category", kInCategory, ref(kPreis), 0, FDT_PLAIN, 1},
      {"the category field twice", kInCategory, ref(kKundennr), 0, FDT_PLAIN, 0},
      {"a second column field", kInColumn, ref(kArtikel), 0, FDT_PLAIN, 0},
      {"a summary without the summary flag", kInSummary, ref(kMenge, SUMOP_SUM), 0, FDT_PLAIN, 0},
      {"sum", kInSummary, ref(kMenge, SUMOP_SUM), kSummaryFlag, FDT_PLAIN, 1},
      {"count", kInSummary, ref(kArtikel, SUMOP_COUNT), kSummaryFlag, FDT_PLAIN, 1},
      {"min", kInSummary, ref(kMenge, SUMOP_MIN), kSummaryFlag, FDT_PLAIN, 1},
      {"max", kInSummary, ref(kMenge, SUMOP_MAX), kSummaryFlag, FDT_PLAIN, 1},
      {"average", kInSummary, ref(kPreis, SUMOP_AVERAGE), kSummaryFlag, FDT_PLAIN, 1},
      {"standard deviation", kInSummary, ref(kMenge, SUMOP_STD), kSummaryFlag, FDT_PLAIN, 0},
      {"variance", kInSummary, ref(kMenge, SUMOP_VAR), kSummaryFlag, FDT_PLAIN, 0},
      {"unique count", kInSummary, ref(kMenge, SUMOP_COUNT | SUMOP_UNIQUE), kSummaryFlag, FDT_PLAIN, 1},
      {"a category field summed", kInSummary, ref(kKundennr, SUMOP_SUM), kSummaryFlag, FDT_PLAIN, 1},
      {"outside every cell", kOnForm, ref(kMenge, SUMOP_SUM), kSummaryFlag, FDT_PLAIN, 0},
  };
  // EXPECT lets the remaining cases run after a failure, and the text tells which one failed.
  for (const Case &c : cases) EXPECT_EQ(drop(c.where, c.binding, c.flags, c.display), c.expected) << c.what;
}

TEST_F(CrosstabDrop, TheColumnTakesOneFieldAndNeverACategoryOrAnIeeeNumber) {
  FORMFIELD *columnField = FFfield(CTfirstField(column(), true));
  columnField->binding = ref(kArtikel);
  // The Field is tested where it already sits, so it must not count itself as the one field the
  // column may hold.
  EXPECT_EQ(CTfieldDropTest(&ct_->obj, &columnField->obj, 0, 1), 1) << "the column field within its own cell";
  // Empties the column. With the default Field still there, the later drops would be refused as a
  // second field, whatever their type.
  Rs2DestroyObject(columnField);
  FFfield(CTfirstField(category(), true))->binding = ref(kKundennr);
  EXPECT_EQ(drop(kInColumn, ref(kKundennr), 0), 0) << "already a category";
  EXPECT_EQ(drop(kInColumn, ref(kPreis), 0), 0) << "an IEEE number is no column";
  EXPECT_EQ(drop(kInColumn, ref(kAuftragsnr), 0), 1);
  EXPECT_EQ(drop(kInColumn, ref(kAuftragsnr), kSummaryFlag), 0) << "a summary is no column";
  // Auftragsnr was accepted for the column two checks earlier and is still free here, because drop
  // leaves no Field behind.
  EXPECT_EQ(drop(kInCategory, ref(kAuftragsnr), 0), 1);
}

TEST_F(CrosstabDrop, ADraggedFieldIsPlacedByItsRectangle) {
  // A Field on the form whose rectangle lies wholly inside the summary cell.
  EXPECT_EQ(drop(kOnForm, ref(kMenge, SUMOP_SUM), kSummaryFlag, FDT_PLAIN, false), 1);
  // Field, position and flags are the same as before. Only the way of finding the cell differs,
  // and the container is now the form.
  EXPECT_EQ(drop(kOnForm, ref(kMenge, SUMOP_SUM), kSummaryFlag, FDT_PLAIN, true), 0)
      << "by containment it lies in no cell";
}

TEST_F(CrosstabDrop, DesignFreedomSkipsTheTypeAndOperatorChecks) {
  // The flag belongs to the document, not to the Crosstab, and changes the answer for the same
  // memo that is refused as a category without it.
  doc_->docFlags2 |= DF2_DESIGNFREEDOM;
  EXPECT_EQ(drop(kInCategory, ref(kNotiz), 0), 1) << "a memo";
  EXPECT_EQ(drop(kInCategory, ref(kArtikel), 0, FDT_LABELED), 0) << "the display type still counts";
  EXPECT_EQ(drop(kInSummary, ref(kMenge, SUMOP_STD), kSummaryFlag), 0)
      << "nor is a standard deviation computed";
  // The complement is computed as an int, so the cast brings the mask back to the sixteen bits of
  // the flags.
  doc_->docFlags2 &= uint16_t(~DF2_DESIGNFREEDOM);
}

// Here the dragged object is a Cell, which has no binding to check, and the answer is 1.
TEST_F(CrosstabDrop, ACellIsAlwaysTaken) { EXPECT_EQ(CTfieldDropTest(&ct_->obj, &summary()->obj, 0, 1), 1); }

TEST_F(CrosstabDrop, AFieldShownTwiceIsFoundLeavingOutTheDraggedOne) {
  FORMFIELD *cat = FFfield(CTfirstField(category(), true));
  cat->binding = ref(kArtikel);
  // The result reads the other way round from the function's name: 0 means the field is already
  // shown, 1 means it is free. Passing the cell instead of a Field leaves no Field out of the
  // search.
  EXPECT_EQ(CTfieldAlreadyUsed(&ct_->obj, category(), link_, kArtikel), 0);
  EXPECT_EQ(CTfieldAlreadyUsed(&ct_->obj, cat, link_, kArtikel), 1) << "the field itself is left out";
  EXPECT_EQ(CTfieldAlreadyUsed(&ct_->obj, category(), link_, kMenge), 1);
  FFfield(CTfirstField(summary(), true))->binding = ref(kMenge, SUMOP_SUM);
  EXPECT_EQ(CTfieldAlreadyUsed(&ct_->obj, summary(), link_, kMenge), 1)
      << "summaries are not searched for a summary";
  // The same Menge in the summary cell gives 1 when asked for the summary cell and 0 when asked
  // for a category Field, so the object passed also decides which cells are searched.
  EXPECT_EQ(CTfieldAlreadyUsed(&ct_->obj, cat, link_, kMenge), 0) << "but for a field in the header cells";
}

} // namespace

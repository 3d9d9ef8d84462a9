// The label and re-layout of a Field: the edit region a labeled field gets
// (its text width by the field's inner width), the label's caption by the
// binding kind, a label above its edit region, and the re-layout rules
// (when nothing is laid out, a radio field's extra height, a table-frame
// row never narrower, a labeled field that lost its edit region).
#include "fmregion.h"
#include "layouttest.h"
#include "fmtableframe.h"

#include <cstring>
#include <string>

namespace {

using layouttest::Layout;

// Fixture for a labeled field's text region, caption and re-layout. SetUp makes one form document
// whose data model holds the table ARTIKEL; each test then places fields on the page with field()
// and calls the FF functions on them directly, so a test sees the work of one step and not of a
// whole layout run.
class FieldLabel : public Layout {
 protected:
  void SetUp() override {
    Layout::SetUp();
    // Tests choose a field by its one-based number here: 2 is the long text that needs several
    // lines, 3 is the short one whose caption becomes "Name : ".
    table("ARTIKEL",
          {{"Nr", ENG_FLD_INT32}, {"Bezeichnung", ENG_FLD_ZSTRING, 200}, {"Name", ENG_FLD_ZSTRING, 8}});
    doc_ = form();
    model(doc_, {"ARTIKEL"});
  }
  // A field of w x h at (360, 360) on the page, bound to field n (0: unbound).
  FORMFIELD *field(uint16_t n, int32_t w = 3000, int32_t h = 600, bool fit = true) {
    auto *f = FFfield(FMCREATEOBJECTOFCLASS(doc_, &FieldClass));
    RS2RECT r{360, 360, 360 + w, 360 + h};
    Rs2SetObjectRect(f, &r);
    EXPECT_EQ(Rs2Slot<RS2_INSERTCHILD>(page_->head.cls, FO_insertChild)(page_, f, 1, nullptr, 0), 0);
    // n counts from one and refs from zero, so field(3) takes refs[2], "Name". With 0 the binding
    // stays as the new object has it.
    if (n) f->binding = entries_[0].refs[n - 1];
    f->displayType = FDT_LABELED;
    // Without the fit bit a re-layout leaves the size alone, so tests that measure a given width
    // or position pass false.
    if (!fit) f->obj.foFlags &= ~FOF_FITCONTENTS;
    return f;
  }
  static std::string text(void *label) {
    size_t n = 0;
    const char *t = Rs2GetObjectText(label, &n);
    return std::string(t, n);
  }
  FORMMGR *doc_ = nullptr;
};

// The available text width by the inner width W of a field that keeps its
// size: W up to 720, 720 up to 1440, W - 720 beyond (inner widths are
// whole device pixels, so W is measured).
TEST_F(FieldLabel, EditRegionTextWidthFollowsTheInnerWidth) {
  // One width for each branch of the rule: about 700 stays as it is, 1000 gives 720, and 2000
  // gives about 1280.
  for (int32_t width : {700, 1000, 2000}) {
    FORMFIELD *f = field(2, width, 3000, false);
    RS2RECT inner;
    // The slot gets the field's own rectangle in inner and leaves the inner one in the same
    // variable, so it has to be filled first.
    Rs2GetObjectRect(f, &inner);
    Rs2Slot<FO_GETINNERRECT>(f->obj.head.cls, FO_getInnerRect)(f, &inner);
    int32_t w = inner.right - inner.left;
    int32_t expected = w <= 720 ? w : w <= 1440 ? 720 : w - 720;
    FORMOBJ *e = nullptr;
    ASSERT_EQ(FFcreateEditRegion(doc_, &f->obj, &e), 0);
    ASSERT_NE(e, nullptr);
    RS2RECT eo = FFframeOffsets(e);
    // The region's own frame offsets are added back to its outer width, since the rule speaks of
    // the text width inside the frame.
    EXPECT_EQ(e->head.width + (eo.right - eo.left), expected) << "inner width " << w;
    // Checks the measured width against the nominal one: within 15 units the rounding to pixels
    // has not pushed a case into another branch of the rule.
    EXPECT_NEAR(expected, width <= 720 ? width : width <= 1440 ? 720 : width - 720, 15);
    EXPECT_EQ(e->head.left, FFL_INSET);
    EXPECT_EQ(e->head.top, FFL_INSET);
    EXPECT_TRUE(e->foFlags & FFL_FOF_GENERATED);
    EXPECT_TRUE(f->fieldFlags & FFF_MEMO) << "the long text needs several lines";
    EXPECT_EQ(FFfindEditRegion(&f->obj), e);
  }
}

TEST_F(FieldLabel, CaptionByBindingKind) {
  FORMFIELD *bound = field(3);
  FORMOBJ *e = nullptr;
  // The edit region comes first: with neither a label nor an edit region FFcreateLabel returns
  // nullptr, as ChildOfAnotherKindGivesNoLabel checks.
  ASSERT_EQ(FFcreateEditRegion(doc_, &bound->obj, &e), 0);
  FORMOBJ *label = FFcreateLabel(&bound->obj);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(text(label), "Name : ");
  EXPECT_EQ(bound->child, label);
  EXPECT_EQ(Rs2Head(label)->owner, bound);
  EXPECT_GE(e->head.left, Rs2Head(label)->left + Rs2Head(label)->width)
      << "the edit region is right of the label";

  FORMFIELD *unbound = field(0);
  ASSERT_EQ(FFcreateEditRegion(doc_, &unbound->obj, &e), 0);
  EXPECT_EQ(text(FFcreateLabel(&unbound->obj)), "LABEL");

  FORMFIELD *calc = field(0);
  // A formula has no table field to name it, so the caption comes from the object's name: "Summe"
  // gives "Summe : ".
  calc->binding.kind = FR_FORMULA;
  Rs2SetObjectName(calc, "Summe");
  ASSERT_EQ(FFcreateEditRegion(doc_, &calc->obj, &e), 0);
  FORMOBJ *calcLabel = FFcreateLabel(&calc->obj);
  EXPECT_EQ(text(calcLabel), "Summe : ");
  // The second call must find the existing label and return it, not make another one, and must
  // leave the text set by hand alone.
  FFsetLabelText(calcLabel, "Eigener Text");
  EXPECT_EQ(FFcreateLabel(&calc->obj), calcLabel);
  EXPECT_EQ(text(calcLabel), "Eigener Text") << "a calculated field's existing label keeps its text";

  FFsetLabelText(label, "alt");
  FFcreateLabel(&bound->obj);
  EXPECT_EQ(text(label), "Name : ") << "a table field's label always gets the display name";
}

TEST_F(FieldLabel, LabelAboveItsEditRegionIsRecaptionedButNotMoved) {
  FORMFIELD *f = field(3, 3000, 1200, false);
  FORMOBJ *e = nullptr;
  ASSERT_EQ(FFcreateEditRegion(doc_, &f->obj, &e), 0);
  FORMOBJ *label = FFcreateLabel(&f->obj);
  ASSERT_NE(label, nullptr);
  // The label ends at 255 and the edit region starts at 600 with the same left edge, so the label
  // lies wholly above it.
  RS2RECT above{15, 15, 600, 255}, below{15, 600, 1000, 840};
  Rs2SetObjectRect(label, &above);
  Rs2SetObjectRect(e, &below);
  FFsetLabelText(label, "alt");
  // Setting the rectangle again after the caption fixes the starting position, so the checks of
  // left and top measure FFcreateLabel alone.
  Rs2SetObjectRect(label, &above);
  FFcreateLabel(&f->obj);
  EXPECT_EQ(text(label), "Name : ");
  RS2RECT l, r;
  Rs2GetObjectRect(label, &l);
  Rs2GetObjectRect(e, &r);
  EXPECT_EQ(l.left, 15);
  EXPECT_EQ(l.top, 15);
  EXPECT_EQ(r.left, below.left);
  EXPECT_EQ(r.top, below.top);
}

TEST_F(FieldLabel, ChildOfAnotherKindGivesNoLabel) {
  FORMFIELD *f = field(3);
  FORMOBJ *box = add(f, &BoxClass, 0, 0, 100, 100);
  // The child pointer names a Box, which is no label, so the call must refuse it and not write a
  // caption into it.
  f->child = box;
  EXPECT_EQ(FFcreateLabel(&f->obj), nullptr);
  f->child = nullptr;
  EXPECT_EQ(FFcreateLabel(&f->obj), nullptr) << "neither label nor edit region";
}

TEST_F(FieldLabel, RelayoutOfLabeledFieldWithoutEditRegionMakesItPlain) {
  FORMFIELD *f = field(3, 100, 100);
  FFrelayout(&f->obj, 1);
  EXPECT_EQ(f->displayType, FDT_PLAIN);
  EXPECT_GT(f->obj.head.width, 100) << "fitted to its text as a plain field";
}

TEST_F(FieldLabel, NothingIsLaidOutWhileTrackedForPrototypesAtTopLevelOrWithoutFit) {
  struct Case {
    const char *what;
    void (*prepare)(FORMMGR *, FORMFIELD *);
  } cases[] = {
      {"tracked",
       [](FORMMGR *d, FORMFIELD *f) {
         // Both parts are set: the document is in the moving state and this very field is its
         // active object.
         d->designState |= DS_MOVING;
         d->activeObject = f;
       }},
      {"prototype", [](FORMMGR *, FORMFIELD *f) { f->obj.head.stateFlags |= 0x0020; }},
      {"no fit bit", [](FORMMGR *, FORMFIELD *f) { f->obj.foFlags &= ~FOF_FITCONTENTS; }},
  };
  for (const Case &c : cases) {
    FORMFIELD *f = field(2, 100, 100);
    f->displayType = FDT_PLAIN;
    c.prepare(doc_, f);
    FFrelayout(&f->obj, 1);
    EXPECT_EQ(f->obj.head.width, 100) << c.what;
    EXPECT_EQ(f->obj.head.height, 100) << c.what;
    // The cases share doc_, so its state is undone each time; otherwise a later case could pass
    // because of the first one's flags.
    doc_->designState &= ~DS_MOVING;
    doc_->activeObject = nullptr;
  }
}

TEST_F(FieldLabel, RadioFieldIsTallerThanItsButtons) {
  FORMFIELD *f = field(0, 100, 100);
  f->displayType = FDT_RADIO;
  // The buttons reach 800 and 600 to the right and 300 and 600 down, so the extent is 800 x 600
  // and only the height gets the extra.
  add(f, &ButtonClass, 0, 0, 800, 300);
  add(f, &ButtonClass, 0, 300, 600, 300);
  FFrelayout(&f->obj, 1);
  EXPECT_EQ(f->obj.head.width, 800);
  EXPECT_EQ(f->obj.head.height, 600 + FFL_RADIO_EXTRA);
}

TEST_F(FieldLabel, FieldInATableRowNeverGetsNarrower) {
  auto *tf = static_cast<FORMOBJ *>(FMCREATEOBJECTOFCLASS(doc_, &TableFrameClass));
  RS2RECT r{360, 360, 9000, 3000};
  Rs2SetObjectRect(tf, &r);
  Rs2Slot<RS2_INSERTCHILD>(page_->head.cls, FO_insertChild)(page_, tf, 1, nullptr, 0);
  TFbindTable(tf, entries_[0].link, &entries_[0], 1);
  FORMRECORD *row = TFtable(tf)->record;
  ASSERT_NE(row, nullptr);
  // Binding the frame builds its record row, and the row's first child is the field under test.
  FORMFIELD *nr = FFfield(row->obj.head.firstChild);
  ASSERT_TRUE(FFisField(nr));
  // With the bit cleared the width would stay 5000 anyway, so it is set to make the row rule the
  // thing tested.
  nr->obj.foFlags |= FOF_FITCONTENTS;
  nr->obj.head.width = 5000;
  FFrelayout(&nr->obj, 1);
  EXPECT_EQ(nr->obj.head.width, 5000);
}

TEST_F(FieldLabel, NameFromBinding) {
  FORMFIELD *bound = field(3), *unbound = field(0);
  // The result tells whether a name was taken: 1 for the table field, 0 for the unbound one, whose
  // name stays empty.
  EXPECT_EQ(FFnameFromBinding(&bound->obj), 1);
  EXPECT_STREQ(Rs2GetObjectName(bound), "Name");
  EXPECT_EQ(FFnameFromBinding(&unbound->obj), 0);
  EXPECT_STREQ(Rs2GetObjectName(unbound), "");
}

TEST_F(FieldLabel, ChildExtentLeavesOutChildrenMarkedForDeletion) {
  FORMFIELD *f = field(0);
  add(f, &BoxClass, 10, 20, 100, 200);
  FORMOBJ *gone = add(f, &BoxClass, 0, 0, 5000, 5000);
  // The marked child is still in the field's list. The extent runs from the field's origin to the
  // far edges of the others: 10 + 100 = 110 and 20 + 200 = 220.
  gone->head.stateFlags |= 0x0008;
  int32_t size[2] = {0, 0};
  FFchildExtent(&f->obj, size);
  EXPECT_EQ(size[0], 110);
  EXPECT_EQ(size[1], 220);
}

} // namespace

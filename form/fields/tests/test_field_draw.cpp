// Field painting and geometry on a window of the Windows layer: the
// drop-down field's button zone left out of frame and text, the binding's
// description drawn in design mode, the inner rectangle, the one-line
// limit of a drag, the hit test of a drop-down list, the growth of a
// fitting field around a child placed left of or above it, and the label
// of a field whose value is drawn as a memo.
#include "fieldservices.h"
#include "fmdesignsvc.h"
#include "formfield.h"
#include "painttest.h"

using namespace formtest;

namespace {

class FieldDraw : public PaintFixture {
 protected:
  FieldDraw() : PaintFixture(300, 150) {}
  void SetUp() override {
    PaintFixture::SetUp();
    doc_->viewFlags[0] &= ~VF_OUTLINES;
  }
  int darkIn(int l, int t, int r, int b) {
    int n = 0;
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x)
        if (GetRValue(at(x, y)) < 128) ++n;
    return n;
  }
  FORMFIELD *field(int32_t l, int32_t t, int32_t w, int32_t h) {
    return FFfield(add(doc_, &FieldClass, l, t, w, h));
  }
  void draw(FORMFIELD *f) {
    RS2RECT r;
    Rs2GetObjectFormRect(f, &r);
    Rs2Slot<FO_DRAW>(&FieldClass, FO_draw)(f, &r);
  }
};

// A drop-down field (15 px = 1440 / 96 twips per pixel) of 3600 x 720
// twips: 240 x 48 pixels, its button zone the rightmost 24 pixels.
TEST_F(FieldDraw, ADropDownFieldLeavesItsButtonZoneToTheList) {
  struct Case {
    uint8_t style;
    bool zoneFilled; // the frame and fill reach into the button zone
  } cases[] = {{FS_SOLID, false}, {FS_NONE, false}, {2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    FORMFIELD *f = field(0, 0, 3600, 720);
    f->displayType = FDT_DROPDOWN;
    f->colors = RGB(0, 0, 0);
    f->frame = FRAMEVALUE{c.style, RGB(0, 0, 0), 15};
    draw(f);
    EXPECT_EQ(darkIn(100, 20, 110, 30), 100) << "the fill";
    EXPECT_EQ(darkIn(225, 20, 235, 30) == 100, c.zoneFilled) << "the button zone";
    Rs2DestroyObject(f);
    HDC dc = GetDC(window_);
    RECT all{0, 0, 300, 150};
    HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &all, b);
    DeleteObject(b);
    ReleaseDC(window_, dc);
  }
}

TEST_F(FieldDraw, DesignModeShowsTheBindingsDescription) {
  FORMFIELD *f = field(150, 150, 3000, 450);
  f->displayType = FDT_PLAIN;
  f->binding.kind = FR_SPECIAL;
  f->binding.special = SPF_TODAY;
  draw(f);
  EXPECT_GT(darkIn(10, 10, 210, 40), 20) << "the text \"Heutiges Datum\"";
  // A labeled field leaves the value to its edit region, which paints the
  // field's text in its own rectangle.
  FORMFIELD *g = field(150, 1200, 3000, 450);
  g->binding = f->binding;
  add(g, &EditRegionClass, 0, 0, 3000, 450);
  draw(g);
  EXPECT_GT(darkIn(10, 80, 210, 110), 20) << "the edit region's text";
}

// A child that counts its paints.
int g_probePaints = 0;
uint16_t probeDraw(void *, const RS2RECT *) { return ++g_probePaints, 0; }

// In data mode an unbound labeled field shows its value as a memo in its
// edit region and skips the inherited draw, but its label still paints.
TEST_F(FieldDraw, AMemoFieldsLabelStillPaints) {
  OBJCLASS probe = FormObjClass;
  probe.name = "Probe";
  probe.id = 402;
  probe.parent = &FormObjClass;
  probe.slots[FO_draw] = slotOf(probeDraw);
  ASSERT_EQ(Rs2RegisterClass(&probe, "Probe"), 0);
  doc_->docFlags &= ~DF_DESIGNMODE;
  doc_->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS;
  FORMFIELD *f = field(150, 150, 3000, 450);
  f->displayType = FDT_LABELED;
  FORMOBJ *label = add(f, &probe, 0, 0, 900, 450);
  add(f, &EditRegionClass, 900, 0, 2100, 450);
  f->child = label;
  ASSERT_EQ(Rs2SetTextValue(&f->value, "MMMMMMMM"), 0);
  g_probePaints = 0;
  draw(f);
  EXPECT_EQ(g_probePaints, 1) << "the label paints once";
  EXPECT_TRUE(f->fieldFlags & FFF_CHILDPAINTS) << "the value went the memo way";
  // The value shows in the edit region (pixels 70 to 210), not over the
  // label (pixels 10 to 70); the field's top left is at pixel 10, 10.
  EXPECT_GT(darkIn(72, 10, 210, 40), 20) << "the memo in its edit region";
  EXPECT_EQ(darkIn(10, 10, 68, 40), 0) << "nothing over the label";
  Rs2DestroyObject(f);
  Rs2UnregisterClass(&probe);
}

TEST_F(FieldDraw, TheInnerRectangleLiesInsideTheFrame) {
  FORMFIELD *f = field(0, 0, 1440, 720);
  f->frame = FRAMEVALUE{FS_SOLID, 0, 30};
  RS2RECT r = FFframeInsets(f);
  EXPECT_GT(r.left, 0);
  EXPECT_GT(r.top, 0);
  EXPECT_LT(r.right, 0);
  EXPECT_LT(r.bottom, 0);
  f->frame.style = FS_NONE;
  r = FFframeInsets(f);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 0);
}

TEST_F(FieldDraw, DraggingTheBottomEdgeUpStopsAtOneLine) {
  doc_->docFlags &= ~DF_DESIGNMODE;
  FORMFIELD *f = field(720, 720, 2880, 720);
  f->displayType = FDT_PLAIN;
  auto drag = Rs2Slot<FO_DRAGRECT>(&FieldClass, FO_dragRect);
  // One text line of the field's font (no frame).
  int32_t size[2] = {0, 0};
  FMfieldDisplayWidth(size, doc_, f->font.id, 0, &f->binding);
  const int32_t line = size[1];
  ASSERT_GT(line, 100);
  ASSERT_LT(line, 600);
  struct Case {
    uint16_t zone;
    int32_t dy;
    RS2RECT expected;
  } cases[] = {
      {ZONE_BOTTOM, -100, {720, 720, 3600, 1340}},       // still higher than a line
      {ZONE_BOTTOM, -700, {720, 720, 3600, 720 + line}}, // one line: the bottom is pushed down
      {ZONE_TOP, 700, {720, 1440 - line, 3600, 1440}},   // the top pulled up to one line
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.zone);
    RS2POINT delta{0, c.dy};
    RS2RECT r;
    drag(f, c.zone, &delta, &r);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // A labeled field has no such limit.
  f->displayType = FDT_LABELED;
  RS2POINT delta{0, -700};
  RS2RECT r;
  drag(f, ZONE_BOTTOM, &delta, &r);
  EXPECT_EQ(r.bottom, 740);
}

TEST_F(FieldDraw, AClickOnTheListOfADropDownFieldHitsTheList) {
  doc_->docFlags &= ~DF_DESIGNMODE;
  FORMFIELD *f = field(0, 0, 2880, 1440);
  f->displayType = FDT_DROPDOWN;
  FORMOBJ *list = add(f, &ListClass, 0, 360, 2880, 1080);
  f->child = list;
  f->obj.selFlags |= SEL_SELECTED; // FormObj's hit test answers a selected object itself
  auto hit = Rs2Slot<FO_HITTEST>(&FieldClass, FO_hitTest);
  RS2POINT onList{100, 720}, onField{100, 100};
  EXPECT_EQ(hit(f, &onList), list);
  EXPECT_EQ(hit(f, &onField), f);
  f->displayType = FDT_PLAIN;
  EXPECT_EQ(hit(f, &onList), f);
}

TEST_F(FieldDraw, AFittingFieldGrowsAroundAChildPlacedLeftOrAbove) {
  FORMFIELD *f = field(1440, 1440, 2880, 720);
  FORMOBJ *child = add(f, &BoxClass, 100, 100, 500, 300);
  auto place = Rs2Slot<RS2_PLACECHILD>(&FieldClass, FO_placeChild);
  RS2RECT r{-200, 100, 300, 400};
  RS2POINT delta{-300, 0};
  uint16_t flags = place(f, child, &delta, &r, 1);
  EXPECT_EQ(flags & 0x000C, 0x000C);
  EXPECT_EQ(f->obj.head.left, 1440 - 200);
  EXPECT_EQ(r.left, 0) << "the child's rectangle in the grown field";
  EXPECT_EQ(delta.x, -100);
  // Without the fit bit the field stays.
  f->obj.foFlags &= ~FOF_FITCONTENTS;
  RS2RECT r2{-200, 100, 300, 400};
  RS2POINT d2{-300, 0};
  place(f, child, &d2, &r2, 1);
  EXPECT_EQ(f->obj.head.left, 1240);
}

} // namespace

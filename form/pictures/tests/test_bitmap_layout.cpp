// The Bitmap's geometry: the dragged handles of a frame that fits its
// picture snap to the picture with its frame (a table of handles), and
// other drags follow the mouse; the zone cursor over a picture larger than
// its frame; the screen cache kept only where it is used and drawing the
// same pixels; size changes that keep the scroll position when the
// document asks for it; the copy in report output showing the same part of
// the picture.
#include "fmbitmap.h"
#include "fmdesignsvc.h"
#include "fmplace.h"
#include "formtest.h"

#include <cvtest/dib.h>
#include <win/le.h>
#include <windows.h>

#include <vector>

namespace {

// Checks where a Bitmap's edges, scroll position and pixels end up, in twips and in device pixels.
// Most tests change the frame, zoom, flags or scroll position directly, then call a class slot or
// one of the BM functions and compare the result with values worked out beside it. The pictures
// made here have colours that depend on the position, so a shifted or wrongly scrolled drawing
// shows up in the pixels. At 15 twips to a pixel, 20 x 10 pixels make 300 x 150 twips, which is
// smaller than the fixture's frame of 900 x 600.
std::vector<uint8_t> makeDib(int w, int h) {
  return cvtest::makeDib24(
      w, h, [](int x, int y, uint8_t *p) { p[0] = uint8_t(20 * x), p[1] = uint8_t(30 * y), p[2] = 90; });
}

class BitmapLayout : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    b_ = place(doc_, {1440, 1440, 1440 + 900, 1440 + 600});
  }
  // Takes the document as a parameter because the report test places its Bitmap in a document of
  // its own. The object is inserted before its rectangle is set.
  FORMBITMAP *place(FORMMGR *d, RS2RECT r) {
    FORMBITMAP *b = BMbitmap(FMCREATEOBJECTOFCLASS(d, &BitmapClass));
    auto insert = Rs2Slot<RS2_INSERTCHILD>(d->head.cls, FO_insertChild);
    EXPECT_TRUE(insert && insert(d, b, 1, nullptr, 0) == 0);
    Rs2SetObjectRect(b, &r);
    return b;
  }
  // A w x h picture set without refitting the frame.
  void givePicture(FORMBITMAP *b, int w, int h) {
    auto dib = makeDib(w, h);
    ASSERT_EQ(SrvBitmapSetDIB(&b->picture, dib.data(), dib.size()), 0);
    // SrvBitmapSetDIB sees only the picture, so the object's content size has to be worked out
    // again here.
    BMcontentSize(b);
  }
  // The delta goes in as the mouse movement and may come back changed. The result tells which
  // edges moved, as RD_ bits.
  uint16_t drag(uint16_t zone, RS2POINT *delta, RS2RECT *out) {
    return Rs2Slot<FO_DRAGRECT>(&BitmapClass, FO_dragRect)(b_, zone, delta, out);
  }
  FORMMGR *doc_ = nullptr;
  FORMBITMAP *b_ = nullptr;
};

// The picture is 20 x 10 pixels: 300 x 150 twips; the frame 30 twips.
TEST_F(BitmapLayout, HandlesOfAFrameThatFitsThePictureSnapToIt) {
  // Snapping needs BMF_FITFRAME, which this test does not set: it relies on a new Bitmap having
  // it.
  givePicture(b_, 20, 10);
  b_->frame = FRAMEVALUE{FS_SOLID, 0, 30};
  // The frame was written directly, so the content size must be brought up to date before the
  // drags.
  BMcontentSize(b_);
  RS2RECT in{0, 0, 0, 0};
  // Shrinking an empty rectangle yields the insets themselves, with the right and bottom ones
  // negative. If each inset were 30, the box would be {30, 30, -30, -30}, giving w = 30 + 300 + 30
  // = 360 and h = 30 + 150 + 30 = 210.
  FOBINNERBOX(b_, &in, b_->frame);
  int32_t w = in.left + 300 - in.right, h = in.top + 150 - in.bottom; // the frame's outer size
  const int32_t L = 1440, T = 1440, R = 1440 + 900, B = 1440 + 600;
  struct Case {
    uint16_t zone;
    RS2RECT want;
    uint16_t edges;
  } cases[] = {
      {ZONE_TOPLEFT, {R - w, B - h, R, B}, RD_LEFT | RD_TOP},
      {ZONE_TOP, {L, B - h, R, B}, RD_TOP},
      {ZONE_TOPRIGHT, {L, B - h, L + w, B}, RD_TOP | RD_RIGHT},
      {ZONE_RIGHT, {L, T, L + w, B}, RD_RIGHT},
      {ZONE_BOTTOMRIGHT, {L, T, L + w, T + h}, RD_RIGHT | RD_BOTTOM},
      {ZONE_BOTTOM, {L, T, R, T + h}, RD_BOTTOM},
      {ZONE_BOTTOMLEFT, {R - w, T, R, T + h}, RD_BOTTOM | RD_LEFT},
      {ZONE_LEFT, {R - w, T, R, B}, RD_LEFT},
  };
  for (const Case &c : cases) {
    // Must not influence the result, and has to be overwritten by the slot.
    RS2POINT delta{777, -333}; // whatever the mouse did
    RS2RECT out{};
    EXPECT_EQ(drag(c.zone, &delta, &out), c.edges) << c.zone;
    EXPECT_EQ(out.left, c.want.left) << c.zone;
    EXPECT_EQ(out.top, c.want.top) << c.zone;
    EXPECT_EQ(out.right, c.want.right) << c.zone;
    EXPECT_EQ(out.bottom, c.want.bottom) << c.zone;
    // The delta must come back as the distance the dragged edge really moved, and 0 on an axis
    // that was not dragged. With w = 360, dragging the right edge puts it at 1440 + 360 = 1800, so
    // delta.x is 1800 - 2340 = -540.
    int32_t dx = (c.edges & RD_LEFT) ? out.left - L : (c.edges & RD_RIGHT) ? out.right - R : 0;
    int32_t dy = (c.edges & RD_TOP) ? out.top - T : (c.edges & RD_BOTTOM) ? out.bottom - B : 0;
    EXPECT_EQ(delta.x, dx) << c.zone;
    EXPECT_EQ(delta.y, dy) << c.zone;
  }
}

TEST_F(BitmapLayout, OtherDragsFollowTheMouse) {
  givePicture(b_, 20, 10);
  // Each row breaks a single condition for snapping and keeps the others.
  struct Case {
    const char *what;
    bool fit, picture, suspended;
    uint16_t zone;
  } cases[] = {
      {"the frame does not fit the picture", false, true, false, ZONE_RIGHT},
      {"no picture", true, false, false, ZONE_RIGHT},
      {"snapping suspended", true, true, true, ZONE_RIGHT},
      {"the body moves", true, true, false, ZONE_BODY},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    b_->obj.foFlags =
        c.fit ? uint16_t(b_->obj.foFlags | BMF_FITFRAME) : uint16_t(b_->obj.foFlags & ~BMF_FITFRAME);
    if (!c.picture) SrvBitmapClear(&b_->picture);
    doc_->head.classLayoutFlags = c.suspended ? BMDOC_FITSUSPEND : 0;
    RS2POINT delta{300, 0};
    RS2RECT out{};
    drag(c.zone, &delta, &out);
    // Both the right handle and the moved body carry the right edge along by the full 300 twips,
    // from 2340 to 2640.
    EXPECT_EQ(out.right, 1440 + 900 + 300);
    // The next case needs the picture that this one cleared.
    if (!c.picture) givePicture(b_, 20, 10);
  }
}

TEST_F(BitmapLayout, TheZoneCursorShowsOverAPictureLargerThanItsFrame) {
  // The frame of 900 x 600 twips holds 60 x 40 pixels at most, so 100 pixels in either direction
  // are too many and 20 x 10 fit.
  struct Case {
    const char *what;
    int w, h;
    uint16_t selFlags, zone;
    bool own;
  } cases[] = {
      {"larger, selected and edited", 100, 10, SEL_SELECTED | SEL_CURRENT, ZONE_BODY, true},
      {"larger in height", 10, 100, SEL_SELECTED | SEL_CURRENT, ZONE_BODY, true},
      {"smaller than the frame", 20, 10, SEL_SELECTED | SEL_CURRENT, ZONE_BODY, false},
      {"not being edited", 100, 10, SEL_SELECTED, ZONE_BODY, false},
      {"a handle", 100, 10, SEL_SELECTED | SEL_CURRENT, ZONE_RIGHT, false},
  };
  auto slot = Rs2Slot<FO_ZONECURSOR>(&BitmapClass, FO_setZoneCursor);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    givePicture(b_, c.w, c.h);
    b_->obj.selFlags = c.selFlags;
    // Clears the cursor so that one set by the previous case cannot count for this one.
    SetCursor(nullptr);
    slot(b_, c.zone);
    EXPECT_EQ(GetCursor() == reinterpret_cast<HCURSOR>(BMmoduleCursor()), c.own);
  }
}

TEST_F(BitmapLayout, TheCacheIsKeptWhereItIsUsedAndDrawsTheSamePixels) {
  givePicture(b_, 20, 10);
  struct Case {
    const char *what;
    bool design;
    int16_t zoom;
    bool cached;
  } cases[] = {
      {"design mode at 200 %", true, 200, true},
      {"a picture fitted to the frame", true, BM_ZOOMFIT, false},
      {"data mode", false, 100, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    doc_->docFlags =
        c.design ? uint16_t(doc_->docFlags | DF_DESIGNMODE) : uint16_t(doc_->docFlags & ~DF_DESIGNMODE);
    b_->zoom = c.zoom;
    // The cases share one Bitmap, so the second row also proves that building drops a cache left
    // by the first when the zoom no longer uses one.
    BMbuildCache(b_);
    EXPECT_EQ(b_->cache != 0, c.cached);
    if (c.cached) { EXPECT_EQ(b_->cacheZoom, c.zoom); }
  }
  // Drawn from the cache and drawn afresh: the same pixels.
  doc_->docFlags |= DF_DESIGNMODE;
  b_->zoom = 100;
  int32_t corner[2] = {0, 0};
  // Fresh drops the cache before drawing, Cached builds it, and Keep draws with the cache as it
  // stands.
  enum Mode { Fresh, Cached, Keep };
  auto pixels = [&](Mode mode) {
    if (mode == Cached) BMbuildCache(b_);
    if (mode == Fresh) BMdropCache(b_);
    EXPECT_EQ(b_->cache != 0, mode != Fresh);
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateBitmap(300, 300, 1, 24, nullptr);
    HGDIOBJ old = SelectObject(mem, target);
    // Drawing goes to the document's device context, so the memory one is put in its place by
    // hand. Context and nesting count are put back after the pixels are read.
    doc_->dc = reinterpret_cast<uintptr_t>(mem);
    ++doc_->dcNesting;
    Rs2SetDeviceMapping(doc_, doc_->dc, FMdeviceScale(doc_));
    Rs2Slot<FO_DRAW>(&BitmapClass, FO_draw)(b_, nullptr);
    RS2RECT in;
    Rs2GetObjectFormRect(b_, &in);
    FOBINNERBOX(b_, &in, b_->frame);
    int32_t at[2] = {in.left, in.top};
    // Turns the top-left corner of the frame's inner box from form units into device pixels, where
    // the sampling starts.
    Rs2FormToDevice(doc_, corner, at, 1);
    std::vector<COLORREF> got;
    for (int y = corner[1]; y < corner[1] + 12; ++y)
      for (int x = corner[0]; x < corner[0] + 20; ++x) got.push_back(GetPixel(mem, x, y));
    --doc_->dcNesting;
    doc_->dc = 0;
    // The bitmap must be deselected before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(target);
    DeleteDC(mem);
    return got;
  };
  b_->scrollX = 2 * BM_TWIPS_PER_PIXEL;
  auto cached = pixels(Cached), fresh = pixels(Fresh);
  EXPECT_EQ(cached, fresh);
  // GetPixel returns a COLORREF with red in the lowest byte, so the channels are taken apart and
  // rebuilt with RGB before comparing.
  uint32_t want = SrvBitmapPixel(&b_->picture, 2, 0); // 0x00RRGGBB
  EXPECT_EQ(cached[0], RGB(want >> 16, (want >> 8) & 0xFF, want & 0xFF))
      << "the scrolled-to column at the inner box's left";
  // What the screen shows is the cache: a picture changed behind its back
  // still shows as it was cached.
  BMbuildCache(b_);
  std::vector<uint8_t> white(makeDib(20, 10));
  // The pixels follow the 40-byte header directly, as a 24-bit DIB made here has no colour table.
  for (size_t i = 40; i < white.size(); ++i) white[i] = 0xFF;
  ASSERT_EQ(SrvBitmapSetDIB(&b_->picture, white.data(), white.size()), 0);
  // Keep comes first, since Fresh throws the cache away and then shows the white picture.
  EXPECT_EQ(pixels(Keep), cached);
  EXPECT_NE(pixels(Fresh), cached);
}

TEST_F(BitmapLayout, SizeChangesKeepTheScrollPositionWhenAsked) {
  givePicture(b_, 200, 100); // 3000 x 1500 twips in a frame of 900 x 600
  auto changed = Rs2Slot<FO_SIZECHANGED>(&BitmapClass, FO_sizeChanged);
  // 450 lies well inside the scroll range, and both settings of the flag are expected to leave it
  // alone.
  for (bool keep : {false, true}) {
    doc_->head.classLayoutFlags = keep ? BMDOC_KEEPSCROLL : 0;
    b_->scrollX = 450, b_->scrollY = 300;
    changed(b_, nullptr);
    EXPECT_EQ(b_->scrollX, 450) << keep;
    EXPECT_EQ(b_->obj.head.extentW, 3000) << keep;
  }
  // The position never lies past the picture's end.
  RS2RECT in{0, 0, 900, 600};
  FOBINNERBOX(b_, &in, b_->frame);
  b_->scrollX = 99999;
  changed(b_, nullptr);
  // The largest position is the picture's width less that of the inner box; a box 900 wide would
  // give 3000 - 900 = 2100.
  EXPECT_EQ(b_->scrollX, 3000 - (in.right - in.left));
}

TEST_F(BitmapLayout, TheReportCopyShowsTheSamePartOfThePicture) {
  FORMMGR *design = makeDoc(&ReportClass);
  design->docFlags |= DF_REPORT;
  FORMMGR *output = makeDoc(&ReportPrintClass);
  FORMBITMAP *b = place(design, {0, 0, 900, 600});
  givePicture(b, 200, 100);
  b->scrollX = 600, b->scrollY = 150;
  FORMOBJ *part = add(output, formtest::plainClass(), 0, 0, 12000, 15000);
  void *copy = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  ASSERT_EQ(
      Rs2Slot<FO_INSTANTIATE>(&BitmapClass, FO_instantiate)(b, nullptr, 15000, 0, 0, part, &copy, &next), 0);
  // Must hold before the copy is treated as a Bitmap below.
  ASSERT_TRUE(BMisBitmap(copy));
  EXPECT_EQ(BMbitmap(copy)->scrollX, 600);
  EXPECT_EQ(BMbitmap(copy)->scrollY, 150);
  EXPECT_EQ(BMbitmap(copy)->picture.width, 200);
}

} // namespace

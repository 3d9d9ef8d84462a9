// The Box: its creation values and stored bytes, the copy's thickness, the
// frame checks and refused properties, drawing (frames of each style and
// thickness, fills and patterns, on the screen and on the 300-dpi printer
// page, the design outline of a Box that shows nothing), report output
// split over pages, and the Box a labeled field's report output makes.
#include "shapetest.h"

using namespace shapetest;

namespace {

// Exercises the Box through the slots of its class and through its own functions, in two kinds of
// fixture. The drawing and property tests put a Box in the shared document, change its fields or
// properties, draw it and read pixels back, so a test that draws several times paints the window
// white in between. The report tests keep a design document and an output document and place a Box
// from the first in the second. What does not fit a page travels from one call to the next in a
// continuation record, which the caller has to free.
struct Box : ShapePaint {
  FORMBOX *box(int32_t l = 150, int32_t t = 150, int32_t w = 1500, int32_t h = 900) {
    return reinterpret_cast<FORMBOX *>(add(doc_, &BoxClass, l, t, w, h));
  }
};

// A save followed by a load must give the same Box. The byte list pins the stored layout as well,
// since a change made to both save and load would still pass the round trip.
TEST_F(Box, CreationValuesAndTheStoredBytes) {
  FORMBOX *b = box();
  EXPECT_EQ(b->fill, FM_TRANSPARENT);
  EXPECT_EQ(b->frame.style, FS_SOLID);
  EXPECT_EQ(b->frame.colour, 0u);
  EXPECT_EQ(b->pattern.code, SHP_PATTERN_NONE);
  EXPECT_FALSE(b->obj.foFlags & FOF_OUTLINE);
  EXPECT_EQ(b->obj.head.layoutFlags & 0x4C, 0x4C) << "fit width, fit height, 0x40";
  b->fill = 0x00112233, b->frame = {2, 0x00445566, 15}, b->pattern = {0x00778899, 3};
  Bytes raw = written([&](SRVSTREAM *st) { SHPsaveBox(&BoxClass, b, st, 1); });
  ASSERT_GE(raw.size(), 16u);
  // The Box's own part is the last 16 bytes of the record: fill 4, style 1, frame colour 4,
  // thickness 2, pattern colour 4, pattern code 1. Numbers are stored low byte first, so the fill
  // 0x00112233 becomes 33 22 11 00. Whatever stands before these bytes is not compared.
  Bytes own(raw.end() - 16, raw.end());
  EXPECT_EQ(own,
            (Bytes{0x33, 0x22, 0x11, 0x00, 2, 0x66, 0x55, 0x44, 0x00, 15, 0, 0x99, 0x88, 0x77, 0x00, 3}));
  FORMBOX *back = box();
  SRVSTREAM *st = nullptr;
  SrvStreamOpenMemory(&st, raw.data(), raw.size(), SRVSTREAM_READ);
  // Mode 2 has to succeed without moving the stream: the next load, with mode 1, reads the same
  // stream without reopening it and must find the record from its beginning.
  EXPECT_EQ(Rs2Slot<RS2_LOAD>(&BoxClass, FO_load)(back, st, 2), 0) << "another mode reads nothing";
  EXPECT_EQ(back->fill, FM_TRANSPARENT);
  ASSERT_EQ(Rs2Slot<RS2_LOAD>(&BoxClass, FO_load)(back, st, 1), 0);
  SrvStreamClose(st);
  EXPECT_EQ(back->fill, 0x00112233u);
  EXPECT_EQ(back->frame.thickness, 15);
  EXPECT_EQ(back->pattern.colour, 0x00778899u);
  // A record cut short is an error, not a half-read Box.
  SrvStreamOpenMemory(&st, raw.data(), raw.size() - 3, SRVSTREAM_READ);
  // Three bytes less cut the record inside the pattern colour, after 0x99 and 0x88, so the fields
  // before it are complete and the load must still answer an error.
  EXPECT_NE(Rs2Slot<RS2_LOAD>(&BoxClass, FO_load)(box(), st, 1), 0);
  SrvStreamClose(st);
}

// A thickness of 0 means that none was set. The copy then gets a real one that depends on the
// document's kind: 15 twips, one pixel at 96 pixels per inch, on the screen, and 20 twips for the
// printer. A thickness other than 0 is copied as it is.
TEST_F(Box, ACopyWithoutThicknessTakesTheDocumentsDefault) {
  struct Case {
    const char *what;
    bool printer;
    int16_t thickness, copied;
  } cases[] = {
      {"screen: one pixel", false, 0, 15}, {"printer: 20 twips", true, 0, 20}, {"set: kept", false, 45, 45}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.printer) doc_->viewFlags[0] &= ~VF_SCREEN;
    FORMBOX *b = box();
    b->frame.thickness = c.thickness;
    auto *copy = static_cast<FORMBOX *>(Rs2Slot<RS2_CLONE>(&BoxClass, FO_clone)(b, 0, doc_));
    ASSERT_NE(copy, nullptr);
    Rs2InsertChild(doc_, copy, nullptr);
    EXPECT_EQ(copy->frame.thickness, c.copied);
    // All cases share one document, so the screen flag is put back here; otherwise the case after
    // the printer one would run as a printer document too.
    doc_->viewFlags[0] |= VF_SCREEN;
  }
}

// Broken line styles are accepted only with a thin frame, so the order of changes counts. With 45
// twips the style is refused, whether it is set alone or as part of a whole frame; after the
// thickness has gone down to 15 the same style is taken.
TEST_F(Box, FrameChecksAndRefusedProperties) {
  FORMBOX *b = box();
  b->frame.thickness = 45; // three pixels
  uint8_t dotted = 2;
  EXPECT_EQ(set(b, SHP_P_FRAMESTYLE, &dotted, SHP_P_FRAME), FMERR_BADVALUE) << "broken style, thick pen";
  FRAMEVALUE whole{1, 0, 45};
  EXPECT_EQ(set(b, SHP_P_FRAME, &whole), FMERR_BADVALUE) << "the whole frame is checked the same";
  EXPECT_EQ(b->frame.style, FS_SOLID) << "the object is unchanged";
  int16_t thin = 15;
  EXPECT_EQ(set(b, SHP_P_THICKNESS, &thin, SHP_P_FRAME), 0);
  EXPECT_EQ(set(b, SHP_P_FRAMESTYLE, &dotted, SHP_P_FRAME), 0);
  EXPECT_EQ(b->frame.style, 2);
  uint32_t fill = 0x00FF0000;
  EXPECT_EQ(set(b, SHP_P_COLOUR, &fill), 0);
  // The fill's highest byte has a property of its own. Setting it leaves the colour below alone:
  // 0x00FF0000 with a top byte of 0xFF reads 0xFFFF0000.
  uint8_t top = 0xFF;
  EXPECT_EQ(set(b, SHP_P_FILLTOP, &top), 0);
  EXPECT_EQ(b->fill, 0xFFFF0000u);
  struct Key {
    uint16_t id, part, setAnswer, getAnswer;
  } keys[] = {{33, 0, FMERR_BADPROPERTY, FMERR_BADPROPERTY},
              {97, 8, FMERR_BADPROPERTY, FMERR_BADPROPERTY},
              {141, 8, FMERR_BADPROPERTY, FMERR_BADPROPERTY},
              {139, 9, FMERR_BADPROPERTY, FMERR_BADPROPERTY},
              {187, 8, FMERR_BADPROPERTY, FMERR_BADPROPERTY}};
  // Refused keys must answer the same error for reading as for writing. Some carry a part number,
  // which must not turn a refused property into an accepted one.
  for (const Key &k : keys) {
    SCOPED_TRACE(k.id);
    uint16_t v = 0;
    EXPECT_EQ(set(b, k.id, &v, k.part), k.setAnswer);
    EXPECT_EQ(get(b, k.id, &v, k.part), k.getAnswer);
  }
  // Property 56 is not a field of the Box but the breakable bit in its layout flags, the bit that
  // the report tests below set directly to let a Box continue on the next page.
  uint16_t on = 1, read = 0;
  EXPECT_EQ(set(b, 56, &on), 0);
  EXPECT_TRUE(b->obj.head.layoutFlags & OUTF_BREAKABLE);
  EXPECT_EQ(get(b, 56, &read), 0);
  EXPECT_EQ(read, 1);
}

TEST_F(Box, FramesOfEachStyleAndThickness) {
  // The Box spans pixels 10..109 x 10..69 on the screen; row 40 crosses
  // its left edge, row 10 runs along its top edge.
  struct Case {
    const char *what;
    uint8_t style;
    int16_t thickness;
    int row, from, to;
    const char *pixels;
  } cases[] = {
      {"solid, one pixel", 0, 15, 40, 8, 14, "..#...."},
      {"solid, three pixels", 0, 45, 40, 8, 14, "..###.."},
      {"dotted", 1, 15, 10, 10, 17, "#.#.#.#."},
      {"dashed", 2, 15, 10, 10, 17, "####..##"},
      {"dash-dot", 3, 15, 10, 10, 19, "####.#..##"},
      {"no frame: the grey design outline only", 5, 45, 40, 8, 14, "..?...."},
  };
  // The expected text starts at pixel c.from. In the row of the three-pixel frame that is pixel 8,
  // so "..###.." puts the red at 10, 11 and 12: a thick frame grows inwards from the edge. The
  // broken styles are read along the top edge from the corner at pixel 10, so their patterns must
  // start there with a drawn pixel.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    paint(RGB(255, 255, 255));
    FORMBOX *b = box();
    b->frame = {c.style, RGB(255, 0, 0), c.thickness};
    draw(b);
    EXPECT_EQ(run(c.row, c.from, c.to, RGB(255, 0, 0)), c.pixels);
    Rs2DestroyObject(b);
  }
}

TEST_F(Box, FramesOnThePrinterPage) {
  printer();
  // 300 dpi: the Box spans 31..343 x 31..218; 20 twips are 4 pixels.
  FORMBOX *b = box();
  b->frame = {0, RGB(0, 0, 255), 20};
  draw(b);
  // Both runs show pixels 31 to 34. The first starts at 29 and has two white pixels before the
  // frame, the second starts at 27 and has four.
  EXPECT_EQ(run(100, 29, 37, RGB(0, 0, 255)), "..####...");
  EXPECT_EQ(run(200, 27, 36, RGB(0, 0, 255), true), "....####..") << "top edge, column 200";
}

// Fill and pattern are two layers, the pattern drawn last. A solid pattern therefore hides the
// fill completely, a hatch leaves it visible between its lines, and with a transparent fill the
// white ground shows there instead.
TEST_F(Box, FillsAndPatterns) {
  struct Case {
    const char *what;
    uint32_t fill;
    FILLPATTERN pattern;
    bool fillSeen, patternSeen;
  } cases[] = {
      {"fill only", RGB(0, 0, 255), {RGB(0, 255, 0), SHP_PATTERN_NONE}, true, false},
      {"solid pattern covers the fill", RGB(0, 0, 255), {RGB(0, 255, 0), SHP_PATTERN_SOLID}, false, true},
      {"cross hatch over the fill", RGB(0, 0, 255), {RGB(0, 255, 0), SHP_PATTERN_CROSS}, true, true},
      {"falling hatch, no fill", FM_TRANSPARENT, {RGB(0, 255, 0), SHP_PATTERN_FALLING}, false, true},
      {"horizontal lines", RGB(0, 0, 255), {RGB(0, 255, 0), SHP_PATTERN_HORIZONTAL}, true, true},
      {"an unknown code draws no pattern", RGB(0, 0, 255), {RGB(0, 255, 0), 40}, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    paint(RGB(255, 255, 255));
    FORMBOX *b = box();
    // The frame is switched off so that the fill and the pattern are the only things the Box
    // itself draws.
    b->fill = c.fill, b->pattern = c.pattern, b->frame = {FS_NONE, 0, 0};
    draw(b);
    bool fillSeen = false, patternSeen = false;
    // A hatch cannot be checked at a single pixel, which may be a line or a gap. Looking through a
    // block of 8 x 8 pixels well inside the Box answers for each colour whether it occurs at all.
    for (int y = 20; y < 28; ++y)
      for (int x = 20; x < 28; ++x) {
        fillSeen |= px(x, y) == RGB(0, 0, 255);
        patternSeen |= px(x, y) == RGB(0, 255, 0);
      }
    EXPECT_EQ(fillSeen, c.fillSeen);
    EXPECT_EQ(patternSeen, c.patternSeen);
    Rs2DestroyObject(b);
  }
}

// Creation leaves the Box without fill and pattern, so a thickness of 0 takes away the last
// visible thing. The outline bit is worked out while drawing: it is tested after a draw call, and
// a new thickness shows in it only once the Box has been drawn again.
TEST_F(Box, ABoxThatShowsNothingIsOutlinedInDesignOnly) {
  doc_->viewFlags[0] |= VF_OUTLINES;
  FORMBOX *b = box();
  b->frame.thickness = 0;
  draw(b);
  EXPECT_TRUE(b->obj.foFlags & FOF_OUTLINE) << "nothing visible";
  EXPECT_EQ(px(10, 40), COLORREF(FM_OUTLINE_RGB)) << "the light-grey design outline";
  paint(RGB(255, 255, 255));
  doc_->docFlags &= ~DF_DESIGNMODE;
  draw(b);
  EXPECT_EQ(px(10, 40), RGB(255, 255, 255)) << "no outline at run time";
  b->frame.thickness = 15;
  draw(b);
  EXPECT_FALSE(b->obj.foFlags & FOF_OUTLINE) << "a frame clears the bit at the next drawing";
}

// A hidden Box in a report must still be findable in the designer. Its area is inverted there
// instead of being filled, so the blue fill set here must not appear.
TEST_F(Box, AReportBoxNotDrawnAtRunTimeShowsInvertedInDesign) {
  doc_->docFlags |= DF_REPORT;
  doc_->viewFlags[0] &= ~VF_OUTLINES;
  FORMBOX *b = box();
  b->fill = RGB(0, 0, 255);
  b->obj.head.layoutFlags |= OUTF_HIDDEN;
  draw(b);
  EXPECT_EQ(px(50, 40), RGB(0, 0, 0)) << "white inverted: black, not the fill";
  // The black left by the first drawing has to go, or the run-time check would read the old pixel
  // instead of an untouched one.
  paint(RGB(255, 255, 255));
  doc_->docFlags &= ~DF_DESIGNMODE;
  draw(b);
  EXPECT_EQ(px(50, 40), RGB(255, 255, 255)) << "not drawn at run time";
}

// ---- report output -----------------------------------------------------------------------------

struct BoxOutput : FormFixture {
  // Two documents are needed: the design document owns the Box being placed, and the output
  // document takes the parts and the pieces made from it.
  void SetUp() override {
    FormFixture::SetUp();
    design = makeDoc(&ReportClass);
    design->docFlags |= DF_REPORT;
    output = makeDoc(&ReportPrintClass);
  }
  // Places D page after page (each page part of the height given) until
  // nothing is left; the height of each page's piece.
  std::vector<int32_t> pieces(void *D, int32_t pageHeight) {
    std::vector<int32_t> heights;
    FOLAYOUTENTRY *rest = nullptr;
    // The limit of 20 pages keeps a Box that never reports its end from hanging the test; the
    // longest case here needs three.
    for (int page = 0; page < 20; ++page) {
      FORMOBJ *part = add(output, plainClass(), 0, 0, 12000, pageHeight);
      // Assigning the flags, not adding to them, leaves the part with nothing but its fit-height
      // bit, whatever its creation set.
      part->head.layoutFlags = OUTF_FITHEIGHT;
      void *piece = nullptr;
      FOLAYOUTENTRY *next = nullptr;
      uint16_t r = Rs2Slot<FO_INSTANTIATE>(Rs2Head(D)->cls, FO_instantiate)(D, rest, pageHeight, 0, 0, part,
                                                                            &piece, &next);
      // The record handed in is used up once the call returns, so it is freed before the result is
      // looked at and does not leak when the placing fails. The new record in next is a different
      // one and must survive for the next page.
      if (rest) Rs2Slot<FO_FREECONT>(Rs2Head(D)->cls, FO_freeContinuations)(D, rest, 0);
      EXPECT_EQ(r, 0);
      if (r || !piece) break;
      heights.push_back(Rs2Head(piece)->height);
      rest = next;
      if (!rest) break;
    }
    return heights;
  }
  FORMMGR *design = nullptr, *output = nullptr;
};

// The heights must add up to the Box's own: 12000 on pages of 5000 gives 5000, 5000 and 2000. With
// exactly 10000 the second piece has to report the end at once, or an empty third piece would
// follow.
TEST_F(BoxOutput, ABoxTallerThanAPageIsPlacedAPiecePerPage) {
  struct Case {
    const char *what;
    int32_t height, page;
    uint16_t flags;
    std::vector<int32_t> heights;
  } cases[] = {
      {"two full pages and the rest", 12000, 5000, OUTF_BREAKABLE, {5000, 5000, 2000}},
      {"exactly two pages", 10000, 5000, OUTF_BREAKABLE, {5000, 5000}},
      {"fits on one page", 3000, 5000, OUTF_BREAKABLE, {3000}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMOBJ *b = add(design, &BoxClass, 0, 0, 2000, c.height);
    b->head.layoutFlags = c.flags;
    EXPECT_EQ(pieces(b, c.page), c.heights);
  }
}

TEST_F(BoxOutput, ABoxThatEndsWhileItsChildrenGoOnDropsTheirRest) {
  // Breakable, not fitting its height: 3000 high, a child reaching 6000.
  FORMOBJ *b = add(design, &BoxClass, 0, 0, 2000, 3000);
  b->head.layoutFlags = OUTF_BREAKABLE;
  FORMOBJ *child = add(b, &BoxClass, 0, 0, 1000, 6000);
  child->head.layoutFlags = OUTF_BREAKABLE;
  FORMOBJ *part = add(output, plainClass(), 0, 0, 12000, 5000);
  void *piece = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  ASSERT_EQ(SHPboxInstantiate(b, nullptr, 5000, 0, 0, part, &piece, &next), 0);
  ASSERT_NE(piece, nullptr);
  // The Box's 3000 fit in the 5000 of the part, while the child's 6000 would leave 1000 over. The
  // Box's own end decides, so no continuation comes back for the child.
  EXPECT_EQ(Rs2Head(piece)->height, 3000) << "the Box whole";
  EXPECT_EQ(next, nullptr) << "the children's rest is dropped, not carried";
}

// A piece of height 0 would bring the Box no further and the caller would go on for ever, so the
// answer is an error, with both results left null.
TEST_F(BoxOutput, APartOfNoHeightTakesNoPiece) {
  FORMOBJ *b = add(design, &BoxClass, 0, 0, 2000, 12000);
  b->head.layoutFlags = OUTF_BREAKABLE;
  FORMOBJ *part = add(output, plainClass(), 0, 0, 12000, 0);
  void *piece = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  EXPECT_EQ(SHPboxInstantiate(b, nullptr, 0, 0, 0, part, &piece, &next), FMERR_NOFIT);
  EXPECT_EQ(piece, nullptr);
  EXPECT_EQ(next, nullptr);
}

// Without the breakable bit the 12000 are cut to the 5000 of the page and no continuation comes
// back, so the loop ends after one piece.
TEST_F(BoxOutput, AnUnbreakableBoxIsLeftToTheInheritedPlacement) {
  FORMOBJ *b = add(design, &BoxClass, 0, 0, 2000, 12000);
  b->head.layoutFlags = LF_CLIP;
  EXPECT_EQ(pieces(b, 5000), std::vector<int32_t>{5000}) << "clipped, never continued";
}

TEST_F(BoxOutput, ContinuationsAreCopiedAndFreed) {
  FORMOBJ *b = add(design, &BoxClass, 0, 0, 2000, 12000);
  b->head.layoutFlags = OUTF_BREAKABLE;
  FORMOBJ *part = add(output, plainClass(), 0, 0, 12000, 5000);
  void *piece = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  ASSERT_EQ(SHPboxInstantiate(b, nullptr, 5000, 0, 0, part, &piece, &next), 0);
  ASSERT_NE(next, nullptr);
  // Callers see the continuation as a plain layout entry, but for a Box it is a BOXCONT: how much
  // of the height has been placed, the width of the piece, and a children's record, which exists
  // even for this Box without children.
  auto *rec = reinterpret_cast<BOXCONT *>(next);
  EXPECT_EQ(rec->placed, 5000);
  EXPECT_EQ(rec->pieceWidth, 2000);
  EXPECT_NE(rec->children, nullptr);
  auto *copy = reinterpret_cast<BOXCONT *>(SHPboxCopyLinks(b, next));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->placed, rec->placed);
  // Copy and original are freed one after the other below, so a shared children's record would be
  // freed twice.
  EXPECT_NE(copy->children, rec->children) << "a copy of its own";
  EXPECT_EQ(SHPboxCopyLinks(b, nullptr), nullptr);
  SHPboxFreeLinks(b, reinterpret_cast<FOLAYOUTENTRY *>(copy), 0);
  SHPboxFreeLinks(b, next, 0);
}

// The text comes from the string table by its number, so this also notices a wrong number or a
// broken entry. It warns that parts of the report are cut off and not printed.
TEST_F(BoxOutput, TheCutWarningReadsRight) {
  char text[128] = "";
  FMloadString(PL_STRING_CUT, text, sizeof text);
  EXPECT_STREQ(text, "Teile des Reports werden abgeschnitten und daher nicht gedruckt.");
}

TEST_F(BoxOutput, ALabeledFieldsBoxCarriesTheFieldsFrame) {
  // The label box of a labeled field's output is a real Box now: the
  // field's colours, frame and pattern are kept in it.
  FORMBOX *b = reinterpret_cast<FORMBOX *>(add(design, &BoxClass, 0, 0, 2000, 400));
  FRAMEVALUE frame{0, 0x000000FF, 30};
  FILLPATTERN pattern{0x0000FF00, SHP_PATTERN_CROSS};
  uint32_t colour = 0x00FFFF00;
  // The Field's property numbers are sent straight to the Box's slot and must land in its own
  // frame, pattern and fill, without a translation by the caller.
  EXPECT_EQ(set(b, FFP_FRAME, &frame), 0);
  EXPECT_EQ(set(b, FFP_PATTERN, &pattern), 0);
  EXPECT_EQ(set(b, FFP_COLOR, &colour), 0);
  EXPECT_EQ(b->frame.thickness, 30);
  EXPECT_EQ(b->pattern.code, SHP_PATTERN_CROSS);
  EXPECT_EQ(b->fill, colour);
}

} // namespace

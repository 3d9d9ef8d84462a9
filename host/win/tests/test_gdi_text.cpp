// Fonts and text: the face table gives the same metrics on every machine,
// extents agree with character widths, and TextOut / ExtTextOut / DrawText
// place and clip their pixels as asked.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

namespace {

// Checks GDI fonts and text output by drawing into an in-memory bitmap and reading the pixels
// back. Canvas owns a white 24-bit surface and reports where ink landed, either as a bounding box
// or as a count of one colour. FontSel selects a font into a canvas's DC for one scope, so it has
// to be declared after the Canvas it draws on and is then undone before that DC is deleted. The
// tests first pin metrics, extents and widths, then compare drawn pixels with positions computed
// from those same measurements.
struct Canvas {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  int w, h;
  Canvas(int w_, int h_) : w(w_), h(h_) {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(w, h, 1, 24, nullptr);
    old = SelectObject(dc, bmp);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~Canvas() {
    // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  // Bounding box of the pixels that are not white.
  RECT ink() const {
    // The box starts inside out, so a blank canvas returns {w, h, 0, 0} and right == 0 means no
    // ink. Right and bottom are exclusive: a single dot at (3, 4) gives {3, 4, 4, 5}.
    RECT r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    return r;
  }
  int count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += GetPixel(dc, x, y) == c;
    return n;
  }
};

// Creates a font and keeps it selected until the scope ends. The destructor puts the previous font
// back before deleting its own, so nested selections on one DC unwind in reverse order.
struct FontSel {
  HDC dc;
  HFONT f;
  HGDIOBJ old;
  FontSel(HDC d, int height, const char *face, int weight = FW_NORMAL, BYTE underline = 0) : dc(d) {
    f = CreateFont(height, 0, 0, 0, weight, 0, underline, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
    old = SelectObject(dc, f);
  }
  ~FontSel() {
    SelectObject(dc, old);
    DeleteObject(f);
  }
};

// The metrics each mapped face gives. These numbers are what the project's
// fonts produce; a change here means text moves on every picture.
TEST(GdiText, MetricsOfEachMappedFaceAreStable) {
  // A negative height asks for a character height and a positive one for the whole cell. Arial at
  // -13 therefore gives a 15 pixel cell, while MS Sans Serif at 16 gives exactly 16. Helv is
  // mapped to another face, and an unknown name falls back to Arial with the same numbers as the
  // Arial row.
  struct Case {
    const char *face;
    int height;
    const char *realised;
    int tmHeight, tmAscent, avgWidth, extentHalloWelt;
  } cases[] = {
      {"Helv", -11, "MS Sans Serif", 13, 11, 5, 49},
      {"MS Sans Serif", 16, "MS Sans Serif", 16, 13, 6, 62},
      {"System", 16, "System", 16, 13, 8, 68},
      {"Arial", -13, "Arial", 15, 12, 8, 60},
      {"Times New Roman", -13, "Times New Roman", 15, 12, 7, 57},
      {"Courier New", -13, "Courier New", 15, 11, 8, 80},
      {"Courier", 13, "Courier", 13, 11, 8, 80},
      {"NoSuchFace", -13, "Arial", 15, 12, 8, 60},
  };
  Canvas cv(4, 4);
  for (const Case &c : cases) {
    FontSel fs(cv.dc, c.height, c.face);
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(cv.dc, &tm));
    char face[LF_FACESIZE] = {};
    GetTextFace(cv.dc, sizeof face, face);
    EXPECT_STREQ(face, c.realised) << c.face;
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.face;
    EXPECT_EQ(tm.tmAscent, c.tmAscent) << c.face;
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent) << c.face;
    EXPECT_EQ(tm.tmAveCharWidth, c.avgWidth) << c.face;
    SIZE sz{};
    GetTextExtentPoint(cv.dc, "Hallo Welt", 10, &sz);
    EXPECT_EQ(sz.cx, c.extentHalloWelt) << c.face;
    // The height of an extent is the cell height of the font, whatever characters the string
    // holds.
    EXPECT_EQ(sz.cy, tm.tmHeight) << c.face;
  }
}

TEST(GdiText, StockFonts) {
  struct Case {
    int stock;
    const char *face;
    int height;
  } cases[] = {{SYSTEM_FONT, "System", 16},
               {ANSI_VAR_FONT, "MS Sans Serif", 13},
               {ANSI_FIXED_FONT, "Courier", 13},
               {OEM_FIXED_FONT, "Terminal", 15},
               {DEVICE_DEFAULT_FONT, "System", 16}};
  Canvas cv(4, 4);
  for (const Case &c : cases) {
    // Stock fonts belong to the system, so they are selected without FontSel and not deleted.
    SelectObject(cv.dc, GetStockObject(c.stock));
    TEXTMETRIC tm{};
    GetTextMetrics(cv.dc, &tm);
    char face[LF_FACESIZE] = {};
    GetTextFace(cv.dc, sizeof face, face);
    EXPECT_STREQ(face, c.face);
    EXPECT_EQ(tm.tmHeight, c.height) << c.face;
  }
  SelectObject(cv.dc, GetStockObject(ANSI_FIXED_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(cv.dc, &tm);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0); // clear bit: fixed pitch
  SelectObject(cv.dc, GetStockObject(SYSTEM_FONT));
}

TEST(GdiText, ExtentIsTheSumOfCharacterWidths) {
  Canvas cv(4, 4);
  FontSel fs(cv.dc, -13, "Arial");
  // The literal is split after \xDF because a hex escape takes every hex digit that follows, and
  // the next letter, e, is one.
  const char *text = "Gr\xFC\xDF"
                     "e, Welt! \x80 100";
  int widths[256];
  ASSERT_TRUE(GetCharWidth(cv.dc, 0, 255, widths));
  int sum = 0;
  // The cast keeps bytes from 0x80 up as indexes 128 to 255; where char is signed they would
  // otherwise index before the array.
  for (const char *p = text; *p; ++p) sum += widths[static_cast<unsigned char>(*p)];
  EXPECT_EQ(LOWORD(GetTextExtent(cv.dc, text, int(std::strlen(text)))), sum);
  EXPECT_GT(widths[0xFC], 0); // 1252 letters have glyphs
  EXPECT_GT(widths[0x80], 0); // the euro sign
  EXPECT_LT(widths['i'], widths['W']);
  // Character extra widens every character; justification only the breaks.
  SetTextCharacterExtra(cv.dc, 2);
  // Three characters with 2 extra units each add 6, so the last character gets its extra too.
  EXPECT_EQ(LOWORD(GetTextExtent(cv.dc, "abc", 3)), widths['a'] + widths['b'] + widths['c'] + 6);
  SetTextCharacterExtra(cv.dc, 0);
  // The 10 units are shared by 2 break characters, 5 for each space in "a b c". The character
  // extra has to be back at 0 here or it would add to the sum.
  SetTextJustification(cv.dc, 10, 2);
  EXPECT_EQ(LOWORD(GetTextExtent(cv.dc, "a b c", 5)),
            widths['a'] * 1 + widths['b'] + widths['c'] + 2 * widths[' '] + 10);
}

TEST(GdiText, TextAlignmentPlacesTheCell) {
  struct Case {
    UINT align;
    int x, y;
  } cases[] = {{TA_LEFT | TA_TOP, 20, 10},
               {TA_RIGHT | TA_TOP, 80, 10},
               {TA_CENTER | TA_BASELINE, 50, 30},
               {TA_LEFT | TA_BOTTOM, 20, 40}};
  for (const Case &c : cases) {
    Canvas cv(100, 50);
    SelectObject(cv.dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(cv.dc, OPAQUE);
    SetBkColor(cv.dc, RGB(255, 0, 0)); // the opaque cell shows where the text went
    SetTextAlign(cv.dc, c.align);
    TextOut(cv.dc, c.x, c.y, "Mm", 2);
    TEXTMETRIC tm{};
    GetTextMetrics(cv.dc, &tm);
    SIZE sz{};
    GetTextExtentPoint(cv.dc, "Mm", 2, &sz);
    RECT ink = cv.ink();
    // TA_CENTER contains the TA_RIGHT bit, so it is compared as a full mask and tested before
    // TA_RIGHT; a plain bit test would take centred text for right-aligned.
    int left = (c.align & TA_CENTER) == TA_CENTER ? c.x - sz.cx / 2
               : (c.align & TA_RIGHT)             ? c.x - sz.cx
                                                  : c.x;
    // TA_BASELINE contains the TA_BOTTOM bit, hence the same order. For the bottom case at y = 40,
    // a 13 pixel cell covers rows 27 to 39.
    int top = (c.align & TA_BASELINE) == TA_BASELINE ? c.y - tm.tmAscent
              : (c.align & TA_BOTTOM)                ? c.y - tm.tmHeight
                                                     : c.y;
    EXPECT_EQ(ink.left, left) << c.align;
    EXPECT_EQ(ink.right, left + sz.cx) << c.align;
    EXPECT_EQ(ink.top, top) << c.align;
    EXPECT_EQ(ink.bottom, top + tm.tmHeight) << c.align;
  }
}

TEST(GdiText, TransparentModeLeavesTheBackground) {
  Canvas cv(60, 20);
  SetBkMode(cv.dc, TRANSPARENT);
  SetTextColor(cv.dc, RGB(0, 0, 255));
  TextOut(cv.dc, 2, 2, "Test", 4);
  EXPECT_GT(cv.count(RGB(0, 0, 255)), 10);
  // The two counts must add up to all 1200 pixels, so a blended edge pixel or a filled background
  // would fail here.
  EXPECT_EQ(cv.count(RGB(0, 0, 255)) + cv.count(RGB(255, 255, 255)), 60 * 20); // no other colour
}

// A synthesized bold stays bold whichever style of the same file and size
// was made first, and the regular stays regular after a bold.
TEST(GdiText, SynthesizedBoldDoesNotDependOnTheOrderFontsWereMade) {
  // Each call makes and deletes its own font on a new canvas, so the sequence of calls is the
  // order in which the styles are made. Text is drawn in the DC's default black, which is the
  // colour counted.
  auto inkOf = [](int weight) {
    Canvas cv(120, 24);
    SetBkMode(cv.dc, TRANSPARENT);
    FontSel f(cv.dc, 13, "MS Sans Serif", weight);
    TextOut(cv.dc, 2, 2, "Arbeitsverzeichnis", 18);
    return cv.count(RGB(0, 0, 0));
  };
  int regular = inkOf(FW_NORMAL);
  int bold = inkOf(FW_BOLD);
  EXPECT_GT(bold, regular) << "bold made after the regular";
  // Both weights are made again after the other one, and the counts must match exactly, not just
  // stay in the same order.
  EXPECT_EQ(inkOf(FW_NORMAL), regular) << "the regular after the bold";
  EXPECT_EQ(inkOf(FW_BOLD), bold);
}

TEST(GdiText, ExtTextOutOpaqueAndClipped) {
  Canvas cv(60, 20);
  SetBkColor(cv.dc, RGB(0, 255, 0));
  SetBkMode(cv.dc, TRANSPARENT);
  RECT r{5, 5, 15, 15};
  // ETO_OPAQUE fills the rectangle with the background colour even in TRANSPARENT mode, and
  // ETO_CLIPPED cuts off the glyphs that start at (0, 0). The ink box is therefore exactly the
  // rectangle.
  ExtTextOut(cv.dc, 0, 0, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWW", 6, nullptr);
  RECT ink = cv.ink();
  EXPECT_EQ(ink.left, 5);
  EXPECT_EQ(ink.top, 5);
  EXPECT_EQ(ink.right, 15);
  EXPECT_EQ(ink.bottom, 15);
  // A dx array sets the distance between character origins.
  Canvas cv2(100, 20);
  // The origins fall at 0, 30 and 60, so ink from the third letter takes the right edge to 60 or
  // beyond, far past the natural width of "iii".
  int dx[3] = {30, 30, 30};
  SetBkMode(cv2.dc, TRANSPARENT);
  ExtTextOut(cv2.dc, 0, 0, 0, nullptr, "iii", 3, dx);
  EXPECT_GE(cv2.ink().right, 60);
}

TEST(GdiText, DrawTextCalcRectAndWordBreak) {
  Canvas cv(200, 100);
  SelectObject(cv.dc, GetStockObject(ANSI_VAR_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(cv.dc, &tm);
  SIZE one{};
  GetTextExtentPoint(cv.dc, "Hallo Welt", 10, &one);
  // DT_CALCRECT writes the measured size back: the right edge shrinks from 1000 to the text width,
  // and the return value is the height.
  RECT r{0, 0, 1000, 0};
  int h = DrawText(cv.dc, "Hallo Welt", -1, &r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(h, tm.tmHeight);
  EXPECT_EQ(r.right, one.cx);
  EXPECT_EQ(cv.ink().right, 0); // nothing drawn
  // Word break: three words in a box two words wide give two lines.
  SIZE two{};
  GetTextExtentPoint(cv.dc, "aaa bbb", 7, &two);
  // One pixel more than "aaa bbb" needs leaves no room for the third word. The returned width is
  // that of the widest line, not of the box passed in.
  RECT w{0, 0, two.cx + 1, 0};
  h = DrawText(cv.dc, "aaa bbb ccc", -1, &w, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  EXPECT_EQ(w.right, two.cx);
  // Explicit line breaks.
  RECT m{0, 0, 500, 0};
  // The pair \r\n counts as one break and a lone \n as another, which makes three lines.
  EXPECT_EQ(DrawText(cv.dc, "a\r\nb\nc", -1, &m, DT_CALCRECT), 3 * tm.tmHeight);
  // A prefix is not counted; "&&" is one ampersand.
  RECT p1{0, 0, 500, 0}, p2{0, 0, 500, 0};
  DrawText(cv.dc, "&Datei", -1, &p1, DT_CALCRECT | DT_SINGLELINE);
  DrawText(cv.dc, "Datei", -1, &p2, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(p1.right, p2.right);
  RECT p3{0, 0, 500, 0}, p4{0, 0, 500, 0};
  DrawText(cv.dc, "a&&b", -1, &p3, DT_CALCRECT | DT_SINGLELINE);
  // DT_NOPREFIX takes the single ampersand literally, giving the width that "&&" must have when
  // prefixes are processed.
  DrawText(cv.dc, "a&b", -1, &p4, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(p3.right, p4.right);
}

TEST(GdiText, DrawTextAlignsAndClips) {
  struct Case {
    UINT fmt;
    bool right, vcenter;
  } cases[] = {{DT_LEFT | DT_SINGLELINE, false, false},
               {DT_RIGHT | DT_SINGLELINE, true, false},
               {DT_CENTER | DT_VCENTER | DT_SINGLELINE, false, true}};
  for (const Case &c : cases) {
    Canvas cv(120, 60);
    SelectObject(cv.dc, GetStockObject(ANSI_VAR_FONT));
    SetBkMode(cv.dc, OPAQUE);
    SetBkColor(cv.dc, RGB(255, 0, 0));
    RECT r{10, 10, 110, 50};
    DrawText(cv.dc, "Text", -1, &r, c.fmt);
    SIZE sz{};
    GetTextExtentPoint(cv.dc, "Text", 4, &sz);
    RECT ink = cv.ink();
    // DT_LEFT is 0 and cannot be tested as a bit, so it is what remains after the other two. The
    // rectangle is 100 wide and 40 high, starting at (10, 10).
    if (c.right)
      EXPECT_EQ(ink.right, 110);
    else if (c.fmt & DT_CENTER)
      EXPECT_EQ(ink.left, 10 + (100 - sz.cx) / 2);
    else
      EXPECT_EQ(ink.left, 10);
    // With a 13 pixel cell the centred top is 10 + (40 - 13) / 2 = 23; the division rounds down.
    if (c.vcenter)
      EXPECT_EQ(ink.top, 10 + (40 - sz.cy) / 2);
    else
      EXPECT_EQ(ink.top, 10);
  }
  // Clipped to the rectangle unless DT_NOCLIP.
  for (UINT extra : {0u, UINT(DT_NOCLIP)}) {
    Canvas cv(120, 30);
    SetBkMode(cv.dc, OPAQUE);
    SetBkColor(cv.dc, RGB(255, 0, 0));
    // Five W's are much wider than 10 pixels, so ink passes x = 10 exactly when clipping is off.
    RECT r{0, 0, 10, 30};
    DrawText(cv.dc, "WWWWW", -1, &r, DT_SINGLELINE | extra);
    EXPECT_EQ(cv.ink().right > 10, extra == DT_NOCLIP);
  }
}

TEST(GdiText, PrefixUnderlinesItsCharacter) {
  // Both canvases get the same text at the same place, so the pixels that differ are the underline
  // alone.
  Canvas a(80, 20), b(80, 20);
  SelectObject(a.dc, GetStockObject(ANSI_VAR_FONT));
  SelectObject(b.dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(a.dc, TRANSPARENT);
  SetBkMode(b.dc, TRANSPARENT);
  RECT r{0, 0, 80, 20};
  DrawText(a.dc, "&Datei", -1, &r, DT_SINGLELINE);
  DrawText(b.dc, "Datei", -1, &r, DT_SINGLELINE);
  int widths[256];
  // The range holds one character, so its width lands in widths[0], not at index 'D'.
  GetCharWidth(a.dc, 'D', 'D', widths);
  int diff = 0, outside = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x)
      if (GetPixel(a.dc, x, y) != GetPixel(b.dc, x, y)) {
        ++diff;
        outside += x >= widths[0];
      }
  EXPECT_GE(diff, widths[0] - 1); // the line under "D"
  EXPECT_EQ(outside, 0);
}

TEST(GdiText, FontSizeFollowsTheMapping) {
  Canvas cv(4, 4);
  SetMapMode(cv.dc, MM_TWIPS);
  // The height is in logical units: 240 twips are 12 points, and at 1440 twips per inch and 96 dpi
  // that is 16 pixels.
  FontSel fs(cv.dc, -240, "Arial"); // 12 points
  TEXTMETRIC tm{};
  GetTextMetrics(cv.dc, &tm);
  // The metrics above were read while twips were in force. The mode must change before the second
  // font is made, so that its -16 means pixels.
  SetMapMode(cv.dc, MM_TEXT);
  FontSel px(cv.dc, -16, "Arial"); // 12 points at 96 dpi
  TEXTMETRIC tp{};
  GetTextMetrics(cv.dc, &tp);
  // The tolerance of 15 twips allows one pixel of rounding between the two heights.
  EXPECT_NEAR(tm.tmHeight, tp.tmHeight * 15, 15); // 15 twips per pixel
}

} // namespace

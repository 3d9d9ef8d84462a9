// FTwrapText: the break rules as a table of cases, on a screen DC (96 ppi)
// and on the printer (300 ppi), in a fixed-pitch font so that a rectangle
// is a whole number of characters wide; alignment and justification; the
// fitting measure that finds where a text splits, whose pieces joined give
// the text back; lines longer than the drawing buffer; the 32767 limit.
#include "fmfasttext.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Device {
  const char *name;
  bool printer;
};

// Each test runs once for each device. Measurements are expressed in the character size found in
// SetUp, so the same cases hold at both resolutions.
class Wrap : public ::testing::TestWithParam<Device> {
 protected:
  void SetUp() override {
    // The printer gets an information context, which can measure text but not draw it; the drawing
    // tests therefore use a fixture of their own.
    dc_ = GetParam().printer ? CreateIC("WINSPOOL", "PDF", nullptr, nullptr) : CreateCompatibleDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    // Ten points are 10 * 300 / 72 = 41.7 pixels on the printer and 10 * 96 / 72 = 13.3 on the
    // screen, rounded. The minus sign below asks for character height, not cell height.
    int px = GetParam().printer ? 42 : 13; // 10 points
    font_ = CreateFont(-px, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans Mono");
    old_ = SelectObject(dc_, font_);
    SIZE one{0, 0};
    // In a fixed-pitch font the width of one letter holds for all of them.
    GetTextExtentPoint(dc_, "M", 1, &one);
    cw_ = one.cx, ch_ = one.cy;
    ASSERT_GT(cw_, 0);
  }
  void TearDown() override {
    // The font must be out of the DC before it is deleted.
    SelectObject(dc_, old_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  uintptr_t dc() const { return reinterpret_cast<uintptr_t>(dc_); }
  FTRECT rect(int chars, int lines) const {
    return FTRECT{0, 0, static_cast<int16_t>(chars * cw_), static_cast<int16_t>(lines * ch_)};
  }
  // The lines of text in a rectangle `chars` wide, measured.
  std::vector<std::string> lines(const std::string &text, int chars, uint16_t flags = 0) {
    FTRECT r = rect(chars, 100);
    // Only measuring is asked for, so the lines come back without drawing. Start and end are
    // offsets into the text with the end excluded, and what lies between two lines is left out of
    // the result.
    std::vector<FTLINE> out;
    FTwrapLines(dc(), text.c_str(), -1, &r, uint16_t(FTW_MEASURE | FTW_WRAP | flags), nullptr, 0, nullptr,
                &out);
    std::vector<std::string> v;
    for (const FTLINE &l : out) v.push_back(text.substr(size_t(l.start), size_t(l.end - l.start)));
    return v;
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ old_ = nullptr;
  int cw_ = 0, ch_ = 0;
};

using Lines = std::vector<std::string>;

TEST_P(Wrap, BreakRules) {
  struct Case {
    const char *what, *text;
    int chars;
    // Worked through: "abc  def" at 6 characters loses the one blank at the break, so the second
    // blank opens the next line. After a full stop both blanks go. A hyphen stays with the line it
    // ends, and ten letters at width 4 are cut into 4, 4 and 2.
    Lines expect;
  } cases[] = {
      {"one blank between two words", "abc def", 6, {"abc", "def"}},
      {"two blanks after a full stop", "Ende.  Weiter", 8, {"Ende.", "Weiter"}},
      {"one blank after a letter, the second stays", "abc  def", 6, {"abc", " def"}},
      {"a break character ends the line", "abc-def", 5, {"abc-", "def"}},
      {"a word longer than the line is cut", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"CR LF is one hard break", "ab\r\ncd", 10, {"ab", "cd"}},
      {"an empty line between hard breaks", "ab\n\ncd", 10, {"ab", "", "cd"}},
      {"a whole text that fits", "kurz", 10, {"kurz"}},
      {"a question mark", "wer? ja", 5, {"wer?", "ja"}},
  };
  for (const Case &c : cases) EXPECT_EQ(lines(c.text, c.chars), c.expect) << c.what;
}

TEST_P(Wrap, EmptyTextsAndNarrowRectanglesDrawNothing) {
  FTRECT r = rect(10, 3);
  EXPECT_EQ(FTwrapText(dc(), "", -1, &r, FTW_WRAP, nullptr, 0, nullptr), 0);
  EXPECT_EQ(FTwrapText(dc(), nullptr, -1, &r, FTW_WRAP, nullptr, 0, nullptr), 0);
  // One pixel less than a character: nothing can be set, and the call must end without lines
  // instead of looping on a cut of no characters.
  FTRECT narrow{0, 0, static_cast<int16_t>(cw_ - 1), static_cast<int16_t>(3 * ch_)};
  std::vector<FTLINE> out;
  FTwrapLines(dc(), "abc", -1, &narrow, FTW_WRAP, nullptr, 0, nullptr, &out);
  EXPECT_TRUE(out.empty()) << "narrower than one character";
}

TEST_P(Wrap, MeasuringGivesTheHeightOfTheLines) {
  // The rectangle has no height; measuring ignores that and writes the needed bottom into it. Six
  // characters hold "abc" but not the seven of "abc def", so each word takes a line.
  FTRECT r = rect(6, 0);
  uint16_t count = 0;
  uint16_t h = FTwrapText(dc(), "abc def ghi", -1, &r, FTW_MEASURE | FTW_WRAP, nullptr, 0, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(h, 3 * ch_);
  EXPECT_EQ(r.bottom, 3 * ch_);
  FTRECT fixed = rect(6, 0);
  // The given height of 20 replaces the font's own: two lines make 40, and the text breaks here
  // although FTW_WRAP is not passed.
  EXPECT_EQ(FTwrapText(dc(), "abc def", -1, &fixed, FTW_MEASURE, nullptr, 20, nullptr), 40)
      << "a given line height";
}

TEST_P(Wrap, AlignmentAndJustification) {
  FTRECT r = rect(10, 5);
  struct Case {
    uint16_t flags;
    int32_t x;
    bool justified;
  } cases[] = {
      {0, 0, false},
      {FTW_RIGHT, 5 * cw_, false},
      {FTW_CENTRE, 5 * cw_ / 2, false},
      {FTW_JUSTIFY, 0, true},
  };
  // "ab cd" takes five of the ten characters, leaving five to share out: all of them on the left
  // for right alignment, half for centring. A justified line starts at 0 and spreads the space
  // between its words.
  for (const Case &c : cases) {
    std::vector<FTLINE> out;
    // Each case works on a copy, since the call may write to the rectangle.
    FTRECT rr = r;
    FTwrapLines(dc(), "ab cd efghij", -1, &rr, uint16_t(FTW_WRAP | c.flags), nullptr, 0, nullptr, &out);
    ASSERT_EQ(out.size(), 2u) << c.flags;
    EXPECT_EQ(out[0].end - out[0].start, 5) << "\"ab cd\"";
    EXPECT_EQ(out[0].x, c.x) << c.flags;
    EXPECT_EQ(out[0].justified, c.justified) << c.flags;
    EXPECT_FALSE(out[1].justified) << "the last line is never justified";
  }
}

// The pieces of a text split by fitting measures, each into a rectangle
// of `lines` lines, meet exactly and join to the text.
TEST_P(Wrap, PiecesOfASplitTextJoinToTheText) {
  // The text mixes single blanks, two blanks after a full stop and hard breaks, the places where a
  // cut could drop or repeat a character.
  std::string text;
  for (int i = 0; i < 60; ++i)
    text += "Wort" + std::to_string(i) + (i % 7 == 3 ? ".  " : i % 11 == 5 ? "\r\n" : " ");
  for (int lines : {1, 2, 5}) {
    std::string joined;
    size_t at = 0;
    for (int guard = 0; at < text.size() && guard < 500; ++guard) {
      FTRECT r = rect(12, lines);
      uint16_t cut = 0;
      // The cut counts from the pointer passed in, not from the start of the text, so it is added
      // to the running position.
      FTwrapText(dc(), text.c_str() + at, -1, &r, FTW_MEASURE | FTW_FIT | FTW_WRAP, &cut, 0, nullptr);
      // A cut of 0 would leave the position where it is and repeat the same piece until the guard
      // stops it.
      ASSERT_GT(cut, 0) << "every piece takes something";
      joined += text.substr(at, cut);
      at += cut;
    }
    EXPECT_EQ(joined, text) << lines << " lines per piece";
  }
}

// Between the lines only blanks and hard breaks are left out.
TEST_P(Wrap, LinesLeaveOutOnlyBlanksAndBreaks) {
  std::string text = "Der Kunde, der zahlt.  Ein sehr-langes-Wort-ohne-Ende\r\nund danach? Nichts!";
  FTRECT r = rect(9, 100);
  std::vector<FTLINE> out;
  FTwrapLines(dc(), text.c_str(), -1, &r, FTW_MEASURE | FTW_WRAP, nullptr, 0, nullptr, &out);
  int32_t at = 0;
  // The gap from the end of one line to the start of the next is checked character by character;
  // the check after the loop makes sure nothing is left behind the last line.
  for (const FTLINE &l : out) {
    for (int32_t i = at; i < l.start; ++i)
      EXPECT_TRUE(std::string(" \r\n").find(text[size_t(i)]) != std::string::npos) << i;
    at = std::max(at, l.end);
  }
  EXPECT_EQ(at, int32_t(text.size()));
}

// The device name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Devices, Wrap,
                         ::testing::Values(Device{"Bildschirm", false}, Device{"Drucker", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Drawing on a screen bitmap.
class WrapDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFont(-8, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "DejaVu Sans Mono");
    old_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    // SelectObject puts the old bitmap back and returns the one it replaces, which is then free to
    // be deleted. A test that made no canvas skips this.
    if (bmp_) DeleteObject(SelectObject(dc_, oldBmp_));
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  void canvas(int w, int h) {
    bmp_ = CreateCompatibleBitmap(dc_, w, h);
    oldBmp_ = SelectObject(dc_, bmp_);
    RECT all{0, 0, w, h};
    // A new bitmap's contents are undefined, and inkIn counts whatever is not white as ink.
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc_, RGB(0, 0, 0));
    SetBkMode(dc_, TRANSPARENT);
  }
  // The right edge is excluded. The mask keeps the three colour bytes, so only they decide what is
  // white.
  bool inkIn(int left, int right, int h) {
    for (int x = left; x < right; ++x)
      for (int y = 0; y < h; ++y)
        if ((GetPixel(dc_, x, y) & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr, oldBmp_ = nullptr;
};

TEST_F(WrapDrawing, ALineLongerThanTheBufferIsDrawnWhole) {
  std::string text(1500, 'X');
  SIZE whole{0, 0};
  GetTextExtentPoint(dc_, text.c_str(), int(text.size()), &whole);
  // The rectangle's coordinates are 16 bits wide, so the line has to stay below 32767 pixels for
  // the cast to hold.
  ASSERT_LT(whole.cx, 32000);
  canvas(whole.cx + 10, 20);
  FTRECT r{0, 0, static_cast<int16_t>(whole.cx + 5), 20};
  std::vector<FTLINE> out;
  FTwrapLines(reinterpret_cast<uintptr_t>(dc_), text.c_str(), -1, &r, FTW_WRAP, nullptr, 0, nullptr, &out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].end, 1500);
  // Only the last six pixels of the line's width are searched: ink there shows that drawing went
  // on to the end.
  EXPECT_TRUE(inkIn(whole.cx - 6, whole.cx, 12)) << "the last characters are drawn";
}

TEST_F(WrapDrawing, YStaysWithinItsRange) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "ab ";
  // From 32000 only 767 units are left below the 16-bit limit, so the text has to stop early,
  // while from 0 it has the full range. In both cases the cut tells where the rest begins.
  for (int16_t top : {0, 32000}) {
    FTRECT r{0, top, 20, top};
    uint16_t cut = 0;
    FTwrapText(reinterpret_cast<uintptr_t>(dc_), text.c_str(), -1, &r, FTW_MEASURE | FTW_WRAP, &cut, 0,
               nullptr);
    EXPECT_GE(r.bottom, top) << "never a negative height";
    EXPECT_LE(r.bottom, FTW_YMAX);
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, text.size()) << "the rest goes on from the cut";
  }
}

} // namespace

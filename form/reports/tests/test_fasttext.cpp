// FastText in report output: a text that fits is placed whole; one that
// does not is split, and the pieces placed page after page meet exactly
// and join to the text; when not even one line fits, nothing is placed
// and the answer is "next page". The FT services set and fit the text.
#include "formtest.h"

#include "fieldservices.h"
#include "fmfasttext.h"
#include "fmplace.h"

#include <string>

using namespace formtest;

namespace {

// Two documents take part: the design holds the text object that is never placed itself, and the
// output holds the page that receives the copies.
class FastTextOutput : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    design_ = makeDoc(&ReportClass);
    design_->docFlags |= DF_REPORT;
    output_ = makeDoc(&ReportClass);
    // A box serves as the page: 12240 by 15840 twips is 8.5 by 11 inches.
    page_ = add(output_, &BoxClass, 0, 0, 12240, 15840);
    text_ = static_cast<FMFASTTEXT *>(static_cast<void *>(add(design_, &FastTextClass, 720, 720, 2000, 300)));
    text_->flags |= FTF_TEXTOBJECT; // wraps
  }
  // A null continuation starts at the beginning of the text; otherwise placing goes on from the
  // entry the last call returned. The local copy starts as null, so a refusal that makes nothing
  // shows as null in the caller's pointer.
  uint16_t place(int32_t avail, FOLAYOUTENTRY *cont, FMFASTTEXT **out, FOLAYOUTENTRY **next) {
    void *copy = nullptr;
    uint16_t r = Rs2Slot<FO_INSTANTIATE>(&FastTextClass, FO_instantiate)(text_, cont, avail, 720, 0, page_,
                                                                         &copy, next);
    *out = static_cast<FMFASTTEXT *>(copy);
    return r;
  }
  size_t pageObjects() const {
    size_t n = 0;
    for (RS2OBJECT *c = page_->head.firstChild; c; c = c->next) ++n;
    return n;
  }
  FORMMGR *design_ = nullptr, *output_ = nullptr;
  FORMOBJ *page_ = nullptr;
  FMFASTTEXT *text_ = nullptr;
};

TEST_F(FastTextOutput, ATextThatFitsIsPlacedWhole) {
  ASSERT_EQ(FTsetText(&text_->obj, "kurz"), 0);
  FMFASTTEXT *out = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  ASSERT_EQ(place(5000, nullptr, &out, &next), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(next, nullptr);
  EXPECT_STREQ(out->text, "kurz");
  // A piece is a half-open range of offsets into the source text, so the four characters of "kurz"
  // are 0 to 4.
  EXPECT_EQ(out->pieceStart, 0);
  EXPECT_EQ(out->pieceEnd, 4);
}

TEST_F(FastTextOutput, PiecesOverPagesJoinToTheText) {
  std::string text;
  for (int i = 0; i < 80; ++i) text += "Zeile" + std::to_string(i) + (i % 9 == 4 ? "\r\n" : " ");
  ASSERT_EQ(FTsetText(&text_->obj, text.c_str()), 0);
  std::string joined;
  FOLAYOUTENTRY *cont = nullptr;
  int pages = 0;
  // The limit ends the test should the continuations never run out.
  for (; pages < 200; ++pages) {
    FMFASTTEXT *out = nullptr;
    FOLAYOUTENTRY *next = nullptr;
    ASSERT_EQ(place(1000, cont, &out, &next), 0) << pages;
    ASSERT_NE(out, nullptr);
    // The piece is cut from the source by its offsets, not read from the copy, so a blank or line
    // break lost between two pieces would show in the joined text.
    joined += text.substr(size_t(out->pieceStart), size_t(out->pieceEnd - out->pieceStart));
    // The entry just used is released only after its piece has been placed, and before the next
    // one takes over. In the first round it is null.
    Rs2Slot<FO_FREECONT>(&FastTextClass, FO_freeContinuations)(text_, cont, 0);
    cont = next;
    if (!cont) break;
  }
  // The loop leaves before counting the last page, so a value above 1 means at least three pieces.
  EXPECT_GT(pages, 1) << "the text needs more than one page";
  EXPECT_EQ(joined, text) << "no character dropped between pieces";
}

TEST_F(FastTextOutput, NotEvenOneLineGoesToTheNextPage) {
  ASSERT_EQ(FTsetText(&text_->obj, "ein Text"), 0);
  FMFASTTEXT *out = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  size_t before = pageObjects();
  // A height of 10 twips is less than one line of text.
  EXPECT_EQ(place(10, nullptr, &out, &next), FMERR_NOFIT);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(next, nullptr);
  EXPECT_EQ(pageObjects(), before) << "no output left behind";
}

TEST_F(FastTextOutput, SetTextReplacesTheOldText) {
  ASSERT_EQ(FTsetText(&text_->obj, "alt"), 0);
  ASSERT_EQ(FTsetText(&text_->obj, "neu"), 0);
  EXPECT_STREQ(text_->text, "neu");
  // The page is a box, so the service refuses it by its class.
  EXPECT_EQ(FTsetText(page_, "kein FastText"), SRVERR_FAILED);
}

} // namespace

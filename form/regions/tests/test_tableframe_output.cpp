// Report output of a TableFrame over 200 customers: page after page, the
// records each page holds and the continuation handed to the next, the
// last page ending the output; a frame of fixed height drops what does not
// fit; a frame without Record is refused.
#include "datatest.h"
#include "fmplace.h"
#include "fmregion.h"

#include <string>
#include <vector>

namespace {

using datatest::DataFixture;

class Output : public DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    // The customers in one batch of a table opened exclusively.
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "KUNDEN", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    engtest::Record rec(c);
    for (int i = 1; i <= 200; ++i) {
      rec.blank();
      rec.put<int32_t>(1, i);
      rec.putText(2, ("Kunde " + std::to_string(i)).c_str());
      ASSERT_EQ(EngInsertRecord(c, 0, rec.data()), 0);
    }
    EngCloseCursor(&c);
    link_ = open();
    frame_ = FMobj(FMCREATEOBJECTOFCLASS(doc_, &TableFrameClass));
    RS2RECT r{360, 360, 8000, 3360};
    Rs2SetObjectRect(frame_, &r);
    Rs2InsertChild(doc_, frame_, nullptr);
    doc_->docFlags |= DF_DESIGNMODE; // bound as in design: no rows of its own
    ASSERT_EQ(Rs2Slot<RS2_SETPROP>(&TableFrameClass, FO_setProperty)(frame_, TFP_TABLE, 0,
                                                                     const_cast<char *>("KUNDEN")),
              0);
    doc_->docFlags &= uint16_t(~DF_DESIGNMODE);
    // The fields of a form place no text of their own here: every row is kept.
    TFtable(frame_)->record->recFlags &= uint16_t(~RECF_DROPEMPTY);
  }
  struct Piece {
    uint16_t result;
    int rows;
    int recordsOutput; // in the continuation, -1 without one
  };
  // The pieces of output of pages of the given height until the frame ends.
  std::vector<Piece> pages(int32_t height) {
    std::vector<Piece> out;
    auto inst = Rs2Slot<FO_INSTANTIATE>(&TableFrameClass, FO_instantiate);
    auto freeCont = Rs2Slot<FO_FREECONT>(&TableFrameClass, FO_freeContinuations);
    FOLAYOUTENTRY *cont = nullptr;
    for (int page = 0; page < 50; ++page) {
      FORMOBJ *box = FMobj(FMCREATEOBJECTOFCLASS(doc_, &GroupClass));
      Rs2InsertChild(doc_, box, nullptr);
      void *made = nullptr;
      FOLAYOUTENTRY *next = nullptr;
      uint16_t e = inst(frame_, cont, height, 0, 0, box, &made, &next);
      int rows = 0;
      for (FORMRECORD *r = made ? TFtable(made)->record : nullptr; r; r = r->nextCopy) ++rows;
      auto *c = reinterpret_cast<TFCONTINUATION *>(next);
      out.push_back({e, rows, c ? c->recordsOutput : -1});
      if (cont) freeCont(frame_, cont, 0);
      cont = next;
      Rs2RemoveChild(doc_, box);
      Rs2DestroyObject(box);
      if (e || !next) break;
    }
    if (cont) freeCont(frame_, cont, 0);
    return out;
  }
  TABLELINK *link_ = nullptr;
  FORMOBJ *frame_ = nullptr;
};

TEST_F(Output, RecordsGoOnPageAfterPage) {
  int32_t row = TFtable(frame_)->record->obj.head.height;
  std::vector<Piece> got = pages(10000);
  ASSERT_FALSE(got.empty());
  // A page holds as many rows as fit below the header, and no more.
  int perPage = got[0].rows;
  EXPECT_GT(perPage, 10000 / row - 3);
  EXPECT_LE(perPage * row, 10000);
  int total = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].result, 0) << "page " << i + 1;
    total += got[i].rows;
    bool last = i + 1 == got.size();
    EXPECT_EQ(got[i].rows, last ? 200 - perPage * int(i) : perPage) << "page " << i + 1;
    EXPECT_EQ(got[i].recordsOutput, last ? -1 : perPage * int(i + 1)) << "page " << i + 1;
  }
  EXPECT_EQ(total, 200);
  EXPECT_EQ(got.size(), size_t((200 + perPage - 1) / perPage));
}

TEST_F(Output, AFixedHeightFrameDropsWhatDoesNotFit) {
  frame_->head.layoutFlags &= uint16_t(~0x0008); // no longer shows all records
  std::vector<Piece> got = pages(10000);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].result, 0);
  EXPECT_EQ(got[0].recordsOutput, -1) << "no continuation";
  EXPECT_GT(got[0].rows, 0);
  EXPECT_LT(got[0].rows, 200);
}

TEST_F(Output, AFrameWithoutRecordIsRefused) {
  FORMOBJ *empty = FMobj(FMCREATEOBJECTOFCLASS(doc_, &TableFrameClass));
  void *made = nullptr;
  FOLAYOUTENTRY *next = nullptr;
  EXPECT_EQ(Rs2Slot<FO_INSTANTIATE>(&TableFrameClass, FO_instantiate)(empty, nullptr, 10000, 0, 0, doc_,
                                                                      &made, &next),
            FMERR_UNDEFREGION);
  EXPECT_EQ(made, nullptr);
  Rs2DestroyObject(empty);
}

} // namespace

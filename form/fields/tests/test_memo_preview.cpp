// The memo painter on a native table whose memo keeps its first 10 bytes
// in the record: a short memo shows whole, a long one its first 10 bytes,
// each followed by " . . . "; a blank memo draws nothing. The in-record
// reader (FPGETMEMOTUPLE) answers 0x2202 at the end of the table.
#include "datatest.h"
#include "fmeditor.h"
#include "fieldservices.h"
#include "formfield.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_drawn;

class MemoPreview : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    engtest::TableDef t{"NOTIZ",
                        ENG_DRV_NATIVE,
                        {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_BLOB, 10, ENG_SUB_MEMO}},
                        {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    link_ = model(false, "NOTIZ");
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
    FFobserveDrawnTexts([](FORMOBJ *, const char *text, void *) { g_drawn.push_back(text); }, nullptr);
    dc_ = CreateCompatibleDC(nullptr);
  }
  void TearDown() override {
    FFobserveDrawnTexts(nullptr, nullptr);
    DeleteDC(dc_);
    DataFixture::TearDown();
  }
  void addNote(int32_t nr, const char *text) {
    FMLASTRECORD(link_); // an empty table has no last record: the move below begins one anyway
    ASSERT_EQ(FMMOVERECORD(link_, 1, nullptr), ENGERR_EOF);
    ASSERT_EQ(FMFIELDPUT(link_, 1, &nr), 0);
    ASSERT_EQ(FMFIELDPUT(link_, 2, text), 0);
    ASSERT_EQ(FMendRecordEdit(doc_, link_, 0), 0);
  }
  // What the memo painter draws for a Field on the memo.
  std::string paint(FORMOBJ *field) {
    g_drawn.clear();
    RS2RECT r{0, 0, 2880, 720};
    JOVDRAWMEMO(field, field, reinterpret_cast<uintptr_t>(dc_), &r);
    return g_drawn.empty() ? "<nothing>" : g_drawn.back();
  }
  TABLELINK *link_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(MemoPreview, TheRecordsPartOfEachMemoIsDrawn) {
  addNote(1, "kurz");
  addNote(2, "Eine lange Notiz \xFC"
             "ber alles");
  addNote(3, nullptr);
  auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 2880, 720));
  f->binding.kind = FR_FIELD;
  f->binding.link = link_;
  f->binding.field = 2;
  f->binding.valueType = FT_BLOB;
  struct Case {
    int32_t nr;
    const char *drawn;
  } cases[] = {{1, "kurz . . . "}, {2, "Eine lange . . . "}, {3, "<nothing>"}};
  ASSERT_EQ(FMFIRSTRECORD(link_), 0);
  for (const Case &c : cases) {
    ASSERT_EQ(datatest::DataFixture::number(link_, 1), c.nr);
    EXPECT_EQ(paint(&f->obj), c.drawn) << c.nr;
    FMMOVERECORD(link_, 1, nullptr);
  }
  char out[FF_MEMOPREVIEW] = "";
  EXPECT_EQ(FPGETMEMOTUPLE(link_, 2, link_->record, out), ENGERR_EOF) << "after the last record";
}

} // namespace

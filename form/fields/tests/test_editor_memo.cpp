// The memo painter of fields that are not being edited: the beginning of
// a table memo kept in the record, with " . . . " when the preview has 1 to
// 248 characters, "[MEMO]" for dBASE memos and memos without a record part.
// The in-record reader is this program's own (a hook stands in for what
// the BLOB readers answer for the record), so each length can be given
// exactly.
#include "fieldtest.h"
#include "fmhooks.h"
#include "fmeditor.h"
#include "ffvalue.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
std::string g_tuple;
uint16_t g_tupleError = 0;
std::vector<std::string> g_drawn;
} // namespace

// The record's part of the memo, as the test wants it: it stands in for
// FPGETMEMOTUPLE in every test of the program.
static uint16_t answerMemoTuple(TABLELINK *, uint16_t, void *, void *out) {
  std::memcpy(out, g_tuple.c_str(), g_tuple.size() + 1);
  return g_tupleError;
}
[[maybe_unused]] static const bool g_hooksSet = [] {
  FMsetHook_FPGETMEMOTUPLE(answerMemoTuple);
  return true;
}();

namespace {

class MemoPainter : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    d_ = docWithModel("NOTIZEN");
    d_->docFlags &= uint16_t(~DF_DESIGNMODE);
    d_->runFlags |= RF_LANGEVENTS;
    link_ = d_->dataModel;
    link_->fields = static_cast<FLDDESC *>(SrvAlloc(sizeof(FLDDESC)));
    std::memset(link_->fields, 0, sizeof(FLDDESC));
    link_->fields[0].fieldNum = 1;
    link_->fields[0].type = FT_BLOB;
    link_->fields[0].subType = FST_MEMO;
    link_->fields[0].units1 = 240; // bytes kept in the record
    link_->props.fieldCount = 1;
    link_->record = SrvAlloc(16);
    f_ = boundField(d_, FR_FIELD, link_, 1);
    g_drawn.clear();
    g_tupleError = 0;
    FFobserveDrawnTexts([](FORMOBJ *, const char *text, void *) { g_drawn.push_back(text); }, nullptr);
    dc_ = reinterpret_cast<uintptr_t>(CreateCompatibleDC(nullptr));
  }
  void TearDown() override {
    FFobserveDrawnTexts(nullptr, nullptr);
    DeleteDC(reinterpret_cast<HDC>(dc_));
    SrvFree(link_->record);
    link_->record = nullptr;
    FieldFixture::TearDown();
  }
  std::string paint() {
    g_drawn.clear();
    RS2RECT r{0, 0, 2880, 720};
    JOVDRAWMEMO(&f_->obj, &f_->obj, dc_, &r);
    return g_drawn.empty() ? "<nothing>" : g_drawn.back();
  }
  FORMMGR *d_ = nullptr;
  TABLELINK *link_ = nullptr;
  FORMFIELD *f_ = nullptr;
  uintptr_t dc_ = 0;
};

TEST_F(MemoPainter, TheContinuationMarkFollowsShortPreviewsOnly) {
  struct Case {
    size_t length;
    bool marked;
  } cases[] = {{1, true}, {248, true}, {249, false}, {255, false}};
  for (const Case &c : cases) {
    g_tuple = std::string(c.length, 'x');
    std::string want = g_tuple + (c.marked ? " . . . " : "");
    EXPECT_EQ(paint(), want) << c.length << " characters";
  }
  g_tuple.clear();
  EXPECT_EQ(paint(), "<nothing>") << "an empty memo shows nothing";
  g_tuple = "Abc";
  g_tupleError = ENGERR_EOF;
  EXPECT_EQ(paint(), "Abc") << "no mark when the read failed";
}

TEST_F(MemoPainter, ADbaseMemoOrOneWithoutARecordPartShowsTheMemoMark) {
  g_tuple = "never read";
  std::snprintf(link_->driverType, sizeof link_->driverType, "%s", ENG_DRV_DBASE);
  EXPECT_EQ(paint(), "[MEMO] . . . ");
  link_->driverType[0] = 0;
  link_->fields[0].units1 = 1;
  EXPECT_EQ(paint(), "[MEMO] . . . ");
}

TEST_F(MemoPainter, AnUnboundValueIsDrawnWhole) {
  f_->binding.kind = FR_UNBOUND;
  f_->binding.link = nullptr;
  ASSERT_EQ(Rs2SetTextValue(&f_->value, "Zeile eins"), 0);
  EXPECT_EQ(paint(), "Zeile eins");
}

} // namespace

// The field filter dialog on a real table link: a text accepted and applied
// to the link, a refused text that keeps the dialog open, cancel, and the
// one-to-one detail that gets no dialog.
#include "tablelinktest.h"

#include "fieldservices.h"
#include "fmfilter.h"
#include "fmwindow.h"

#include <string>
#include <vector>

using namespace formtest;

namespace {

// The dialogs run without a user: dialog_ is called for each round a dialog asks for input, and it
// types, presses buttons and records what it saw. Tests then compare the return value, the
// recorded rounds and the filter left on the link.
class FieldFilterDialog : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    CvRegisterHostClasses(nullptr); // the dialog's buttons
  }
  void TearDown() override {
    // The link goes before the base fixture is torn down. Tests that build a whole data model
    // leave link_ null, so nothing is freed here for them.
    if (link_) FMFREETABLELINK(link_);
    TableLinkFixture::TearDown();
  }
  // Answers the dialog's rounds with texts in turn: a text is typed and OK
  // pressed; past the last one Cancel is pressed.
  void answer(std::vector<std::string> texts) {
    // The texts are captured by value because the callback runs after answer has returned.
    dialog_ = [this, texts](const CvDialogInfo &info) {
      captions_.push_back(info.caption);
      char group[128] = {0};
      GetDlgItemText(info.hwnd, 219, group, sizeof group);
      groups_.push_back(group);
      // i is the round's index from 0, while rounds_ ends as the number of rounds shown, the
      // cancelled one included.
      size_t i = rounds_++;
      if (i < texts.size()) {
        CvDriverType(info.hwnd, 220, texts[i].c_str());
        CvDriverPress(info.hwnd, IDOK);
        return true; // asked again while the dialog stays open
      }
      CvDriverPress(info.hwnd, IDCANCEL);
      return false;
    };
  }
  TABLELINK *link_ = nullptr;
  std::vector<std::string> captions_, groups_;
  size_t rounds_ = 0;
};

TEST_F(FieldFilterDialog, AcceptedTextIsAppliedToTheLink) {
  link_ = FMCREATETABLELINK(session_, "AUFTRAG");
  ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
  answer({"> 10"});
  EXPECT_EQ(FMFIELDFILTERDIALOG(nullptr, link_, 2, 0, 0), 1);
  // One caption means one round, so the dialog closed on the first OK. The assert also protects
  // the index 0 below.
  ASSERT_EQ(captions_.size(), 1u);
  EXPECT_EQ(captions_[0], "Feldfilter");
  EXPECT_EQ(groups_[0], " Filter f\xFCr Auftragsnr:");
  ASSERT_NE(link_->filter, nullptr);
  EXPECT_STREQ(FLGETFLDFILTEREXPR(link_->filter, 2), "> 10");
}

TEST_F(FieldFilterDialog, RefusedTextKeepsTheDialogOpen) {
  link_ = FMCREATETABLELINK(session_, "AUFTRAG");
  ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
  // Round 0 types this text and presses OK. Round 1 finds no further text and cancels, which gives
  // the two rounds, the result 0 and a link still without a filter.
  answer({"<> (("});
  EXPECT_EQ(FMFIELDFILTERDIALOG(nullptr, link_, 2, 0, 0), 0);
  EXPECT_EQ(rounds_, 2u) << "asked again after the refusal, then cancelled";
  EXPECT_EQ(link_->filter, nullptr);
}

TEST_F(FieldFilterDialog, OneToOneDetailGetsNoDialog) {
  TABLELINK *m = masterDetail();
  TABLELINK *d = m->oneToMany;
  d->linkFlags = static_cast<uint16_t>((d->linkFlags & ~TL_ONETOMANY) | TL_ONETOONE);
  // With no texts, a dialog that did appear would be cancelled at once and counted, so the test
  // would fail rather than wait.
  answer({});
  EXPECT_EQ(FMFIELDFILTERDIALOG(nullptr, d, 1, 0, 0), 0);
  EXPECT_EQ(rounds_, 0u);
  // The link still hangs on oneToMany, so its flags are put back to match before the teardown. The
  // checks above are not fatal, so this line runs even if they fail.
  d->linkFlags = static_cast<uint16_t>((d->linkFlags & ~TL_ONETOONE) | TL_ONETOMANY);
}

TEST_F(FieldFilterDialog, TableFilterDialogAppliesTheChangedTables) {
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  std::vector<std::string> tables;
  int range = -1;
  dialog_ = [&](const CvDialogInfo &info) {
    EXPECT_EQ(info.caption, "Tabellen filtern");
    for (int i = 0;; ++i) {
      char item[160] = {0};
      // A negative result marks the end of the list, so the loop needs no count beforehand.
      if (SendDlgItemMessage(info.hwnd, 223, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item)) < 0) break;
      tables.push_back(item);
    }
    int lo = 0, hi = 0;
    GetScrollRange(GetDlgItem(info.hwnd, 220), SB_CTL, &lo, &hi);
    // A hidden scroll bar counts as 0 whatever range it holds. The initial -1 would show that the
    // callback never ran.
    range = IsWindowVisible(GetDlgItem(info.hwnd, 220)) ? hi : 0;
    char label[64] = {0};
    GetDlgItemText(info.hwnd, 226, label, sizeof label);
    EXPECT_STREQ(label, "Name");
    // The rows' controls go in pairs: 226 is the label of row 2 and 227 its input. No table was
    // picked in the list, so the text goes to the master, as its field 2.
    CvDriverType(info.hwnd, 227, "Anna");
    CvDriverPress(info.hwnd, IDOK);
    return false;
  };
  EXPECT_EQ(FMTABLEFILTERDLG(doc_), 1);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(range, 0) << "two fields need no scroll bar";
  ASSERT_NE(m->filter, nullptr);
  EXPECT_STREQ(FLGETFLDFILTEREXPR(m->filter, 2), "Anna");
  EXPECT_EQ(m->oneToMany->filter, nullptr) << "an unchanged table is left alone";
}

TEST_F(FieldFilterDialog, ModelOfOneToOneDetailsOnlyShowsNoDialog) {
  TABLELINK *m = masterDetail();
  // With the root internal and its only detail one-to-one, no table is left to filter, so the
  // function returns 0 without a round.
  m->linkFlags |= TL_INTERNAL; // the root takes no filter
  m->oneToMany->linkFlags = static_cast<uint16_t>((m->oneToMany->linkFlags & ~TL_ONETOMANY) | TL_ONETOONE);
  answer({});
  EXPECT_EQ(FMTABLEFILTERDLG(doc_), 0);
  EXPECT_EQ(rounds_, 0u);
  m->oneToMany->linkFlags = static_cast<uint16_t>((m->oneToMany->linkFlags & ~TL_ONETOONE) | TL_ONETOMANY);
  m->linkFlags &= static_cast<uint16_t>(~TL_INTERNAL);
}

TEST_F(FieldFilterDialog, TwentyFiveFieldsScrollTenRowsAtATime) {
  std::vector<engtest::Field> fields;
  std::vector<std::string> names;
  // All names are stored before any c_str() is taken. Growing the vector afterwards could move the
  // strings and leave the field list with dangling pointers.
  for (int i = 1; i <= 25; ++i) names.push_back("F" + std::to_string(i));
  for (const std::string &n : names) fields.push_back({n.c_str(), ENG_FLD_INT32});
  ASSERT_EQ(engtest::createTable(db_, {"BREIT", ENG_DRV_NATIVE, fields, {}}), 0);
  TABLELINK *l = FMCREATETABLELINK(session_, "BREIT");
  doc_->dataModel = l;
  FMSETTABLESESSION(doc_, l);
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  int lo = 0, hi = 0;
  // The steps build on each other. With 25 fields in 10 rows the first row runs from 1 to 16, that
  // is 25 - 10 + 1. From 5, a line down gives 6, a page down 16 and a page up 6 again.
  struct Step {
    int code, pos;
    const char *row1; // label of row 1 afterwards
  } steps[] = {{SB_THUMBPOSITION, 5, "F5"}, {SB_LINEDOWN, 0, "F6"}, {SB_PAGEDOWN, 0, "F16"},
               {SB_PAGEUP, 0, "F6"},        {SB_BOTTOM, 0, "F16"},  {SB_TOP, 0, "F1"}};
  std::vector<std::string> labels;
  dialog_ = [&](const CvDialogInfo &info) {
    GetScrollRange(GetDlgItem(info.hwnd, 220), SB_CTL, &lo, &hi);
    for (const Step &s : steps) {
      // The scroll code travels in wParam and the position in the low word of lParam, the 16-bit
      // Windows layout. Only the thumb step has a position that matters.
      SendMessage(info.hwnd, WM_VSCROLL, static_cast<WPARAM>(s.code), MAKELPARAM(s.pos, 0));
      char label[32] = {0};
      GetDlgItemText(info.hwnd, 224, label, sizeof label);
      labels.push_back(label);
    }
    CvDriverPress(info.hwnd, IDCANCEL);
    return false;
  };
  EXPECT_EQ(FMTABLEFILTERDLG(doc_), 0);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 16);
  for (size_t i = 0; i < std::size(steps); ++i)
    EXPECT_EQ(i < labels.size() ? labels[i] : "", steps[i].row1) << "step " << i;
}

} // namespace

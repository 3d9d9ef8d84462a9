// The search dialogs on KUNDEN and AUFTRAG links: which fields they offer
// and preselect (the first searchable field; a one-to-one detail's fields
// with their table's name), what OK hands back, the field dialog's double
// click, the record-number dialog on an unknown count and its refusals,
// the replace question's default answer, and the help topics.
#include "datatest.h"
#include "fmsearch.h"

#include <hostmsg.h>
#include <win/dialogs.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture that answers modal dialogs from inside the test. A test stores a handler in answer_
// before it calls a dialog function; the driver records the caption, then runs the handler on the
// open dialog, so the call can return without a user.
class SearchDialogs : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    CvRegisterHostClasses(nullptr);
    CvDialogDriver driver;
    // The handler captures this, so the driver may not outlive the fixture object. TearDown
    // therefore removes it first, while captions_ and answer_ still exist.
    driver.dialog = [this](const CvDialogInfo &info) {
      captions_.push_back(info.caption);
      if (answer_) answer_(info.hwnd);
      return false;
    };
    CvInstallDialogDriver(driver);
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    DataFixture::TearDown();
  }
  // Reads the entries of a combo box or list box by asking for index 0, 1, 2 and so on. No count
  // is needed: the first index past the end answers CB_ERR or LB_ERR, both negative, and ends the
  // loop. An empty list gives an empty vector.
  static std::vector<std::string> items(HWND dlg, int id, bool combo) {
    std::vector<std::string> out;
    for (int i = 0;; ++i) {
      char text[128] = {0};
      LRESULT r =
          SendDlgItemMessage(dlg, id, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      if (r < 0) break;
      out.push_back(text);
    }
    return out;
  }
  // Runs once for each dialog the driver reports. While it is empty the dialog is only recorded in
  // captions_ and gets no input.
  std::function<void(HWND)> answer_;
  std::vector<std::string> captions_;
};

TEST_F(SearchDialogs, ValueDialogPreselectsTheFirstSearchableFieldAndHandsBackTheChoices) {
  TABLELINK *l = open();
  std::vector<std::string> offered;
  int selected = -1;
  // The handler captures locals by reference, which works because it runs during the SEARCHVALUE
  // call below. The offered fields and the selection are read before anything is changed, so they
  // show the dialog's initial state.
  answer_ = [&](HWND dlg) {
    offered = items(dlg, IDC_SRCH_FIELDCOMBO, true);
    selected = static_cast<int>(SendDlgItemMessage(dlg, IDC_SRCH_FIELDCOMBO, CB_GETCURSEL, 0, 0));
    CvDriverSelect(dlg, IDC_SRCH_FIELDCOMBO, "Ort", false);
    CvDriverType(dlg, IDC_SRCH_VALUE, "B..");
    CvDriverCheck(dlg, IDC_SRCH_PATTERN, BST_CHECKED);
    CvDriverCheck(dlg, IDC_SRCH_CASE, BST_CHECKED);
    CvDriverPress(dlg, IDOK);
  };
  // The zeroed request carries field 0, which is what makes the dialog choose a field itself.
  SEARCHREQ r{};
  ASSERT_EQ(SEARCHVALUE(0, 0, l, &r), 0);
  EXPECT_EQ(captions_, std::vector<std::string>{"Wert suchen"});
  EXPECT_EQ(offered, (std::vector<std::string>{"Kundennr", "Name", "Ort"}));
  EXPECT_EQ(selected, 0) << "field 0 preselects the first searchable field";
  EXPECT_EQ(r.link, l);
  // Fields count from 1 while combo indexes count from 0: "Ort" is entry 2 of the list and so
  // field 3.
  EXPECT_EQ(r.field, 3);
  EXPECT_STREQ(r.text, "B..");
  EXPECT_EQ(r.options, SO_PATTERN | SO_CASE);
  // Cancel changes nothing and answers the user-cancel code.
  answer_ = [](HWND dlg) { CvDriverPress(dlg, IDCANCEL); };
  // The request still holds the choices from the first dialog, so a Cancel that reset or rewrote
  // it would show up against this copy.
  SEARCHREQ kept = r;
  EXPECT_EQ(SEARCHREPLACE(0, 0, l, &r), FMERR_CANCELLED);
  EXPECT_EQ(r.field, kept.field);
  EXPECT_STREQ(r.text, kept.text);
}

TEST_F(SearchDialogs, OneToOneDetailFieldsCarryTheirTableName) {
  TABLELINK *m = open(true);
  TABLELINK *d = m->oneToMany;
  // Turns the fixture's one-to-many detail into a one-to-one detail. The flag on the detail and
  // the pointer in the master describe the same relation and have to change together.
  d->linkFlags = static_cast<uint16_t>((d->linkFlags & ~TL_ONETOMANY) | TL_ONETOONE);
  m->oneToOne = d;
  m->oneToMany = nullptr;
  std::vector<std::string> offered;
  answer_ = [&](HWND dlg) {
    offered = items(dlg, IDC_SRCH_FIELDLIST, false);
    // List indexes start at 0: 0 to 2 are the master's fields and 3 to 5 the detail's. Index 5 is
    // thus the detail's third field, and the dialog must hand back 3, counted within the detail,
    // not 6.
    CvDriverSelectIndex(dlg, IDC_SRCH_FIELDLIST, 5);
    CvDriverPress(dlg, IDOK);
  };
  uint16_t field = 1;
  ASSERT_EQ(SEARCHFIELD(0, 0, d, &field), 0);
  // An ASSERT, because the next checks index offered[3] and would read past the end of a shorter
  // list.
  ASSERT_EQ(offered.size(), 6u) << "KUNDEN's three fields and AUFTRAG's three";
  EXPECT_NE(offered[3].find("AUFTRAG"), std::string::npos) << offered[3];
  EXPECT_NE(offered[3].find("Kundennr"), std::string::npos) << offered[3];
  EXPECT_EQ(field, 3) << "AUFTRAG's Artikel";
  // Puts the links back as open() made them, so the fixture's teardown meets the structure it
  // built.
  m->oneToMany = d;
  m->oneToOne = nullptr;
  d->linkFlags = static_cast<uint16_t>((d->linkFlags & ~TL_ONETOONE) | TL_ONETOMANY);
}

TEST_F(SearchDialogs, FieldDialogDoubleClickActsAsOk) {
  TABLELINK *l = open();
  // The last argument asks for a double click. No OK is pressed here, so a result of 0 shows that
  // the double click alone accepted the dialog.
  answer_ = [](HWND dlg) { CvDriverSelect(dlg, IDC_SRCH_FIELDLIST, "Name", true); };
  uint16_t field = 0;
  EXPECT_EQ(SEARCHFIELD(0, 0, l, &field), 0);
  EXPECT_EQ(field, 2);
}

TEST_F(SearchDialogs, ReplaceQuestionAnswersReplaceUnlessAnotherRadioIsChosen) {
  answer_ = [](HWND dlg) { CvDriverPress(dlg, IDOK); };
  // 99 is a start value that the checks below do not expect, so RA_REPLACE can only come from the
  // dialog's answer.
  uint16_t a = 99;
  // The return convention differs from the search dialogs: 1 means answered and 0 cancelled, where
  // SEARCHVALUE and SEARCHFIELD return 0 for success.
  EXPECT_EQ(REPLACETHIS(0, &a), 1);
  EXPECT_EQ(a, RA_REPLACE);
  answer_ = [](HWND dlg) {
    CvDriverCheck(dlg, IDC_REPLACE_KEEP, BST_CHECKED);
    CvDriverPress(dlg, IDOK);
  };
  EXPECT_EQ(REPLACETHIS(0, &a), 1);
  EXPECT_EQ(a, RA_KEEP);
  answer_ = [](HWND dlg) { CvDriverPress(dlg, IDCANCEL); };
  EXPECT_EQ(REPLACETHIS(0, &a), 0);
}

TEST_F(SearchDialogs, RecordNumberDialogRefusesWhatTheTableCannotShow) {
  TABLELINK *l = open();
  EXPECT_EQ(SEARCHSEQ(0, 0, l), FMERR_EMPTYTABLE);
  addCustomers({{1, "Anna"}, {2, "Bernd"}});
  ASSERT_EQ(FMFIRSTRECORD(l), 0);
  // Marks the link as having no record numbers, which must be refused even though the table now
  // has records. The flag is cleared again afterwards so that the third call reaches the dialog.
  l->flags3 |= TL3_NOSEQNOS;
  EXPECT_EQ(SEARCHSEQ(0, 0, l), FMERR_FILTEREDSET);
  l->flags3 &= static_cast<uint16_t>(~TL3_NOSEQNOS);
  bool countShown = false;
  answer_ = [&](HWND dlg) {
    // Visibility has to be read inside the handler, because the control is gone once SEARCHSEQ
    // returns.
    countShown = IsWindowVisible(GetDlgItem(dlg, IDC_SRCH_RECCOUNT));
    CvDriverType(dlg, IDC_SRCH_RECNO, "2");
    CvDriverPress(dlg, IDOK);
  };
  EXPECT_EQ(SEARCHSEQ(0, 0, l), 0);
  EXPECT_TRUE(countShown);
  // The move is checked through the data: the second record is the customer with number 2 in field
  // 1.
  EXPECT_EQ(number(l, 1), 2);
}

TEST_F(SearchDialogs, HelpGoesToTheDesktopWithTheDialogsTopic) {
  TABLELINK *l = open();
  std::vector<LPARAM> topics;
  WNDCLASS wc{};
  wc.lpszClassName = "SrchHelpDesk";
  // A window procedure must be a lambda without captures to convert to a function pointer, so it
  // reaches the local vector through this static pointer. It is set before CreateWindow, which
  // already sends messages to the procedure.
  static std::vector<LPARAM> *sink;
  sink = &topics;
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM p) -> LRESULT {
    if (m == HM_SHOWHELP) sink->push_back(p);
    return DefWindowProc(h, m, w, p);
  };
  RegisterClass(&wc);
  HWND desk = CreateWindow("SrchHelpDesk", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SrvSetDesktopWindow(session_, desk);
  answer_ = [](HWND dlg) {
    // Cancel follows Help on the same dialog, so Help must leave the dialog open.
    CvDriverPress(dlg, IDC_SRCH_HELP);
    CvDriverPress(dlg, IDCANCEL);
  };
  SEARCHREQ r{};
  uint16_t field = 0;
  uintptr_t host = reinterpret_cast<uintptr_t>(desk);
  SEARCHVALUE(host, 0, l, &r);
  SEARCHREPLACE(host, 0, l, &r);
  SEARCHFIELD(host, 0, l, &field);
  // The topics are compared in call order, which ties each one to its own dialog and also rules
  // out a second message from one press.
  EXPECT_EQ(topics, (std::vector<LPARAM>{HELP_SEARCHVALUE, HELP_SEARCHREPLACE, HELP_SEARCHFIELD}));
  // The session lets go of the window before it is destroyed, so it does not keep a handle to a
  // dead window.
  SrvSetDesktopWindow(session_, nullptr);
  DestroyWindow(desk);
}

} // namespace

// The table browser over a small engine table: the listing it reads, the
// dialog's selection moved by keys and clicks, choosing and cancelling as
// a dialog driver does it, and names bounded to their buffers.
#include "cvview.h"

#include "engtest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

// Runs the listing and its modal dialog against a real engine table of five records. Tests either
// call CvViewLoad directly and check the texts, or call CvViewBrowse with a dialog driver playing
// the person's part. The driver has to be installed before the browse call, because that call is
// modal and returns only once the dialog has ended. SetUp builds the table anew for each test, and
// TearDown removes the driver that the Windows layer would otherwise keep.
class Browser : public engtest::EngineTest {
 protected:
  Browser() : engtest::EngineTest("cvview") {}
  void SetUp() override {
    EngineTest::SetUp();
    engtest::TableDef t{"KUNDEN",
                        ENG_DRV_NATIVE,
                        {{"Kundennr", ENG_FLD_INT32},
                         {"Name", ENG_FLD_ZSTRING, 20},
                         {"Ein_sehr_langer_Feldname", ENG_FLD_ZSTRING, 8}},
                        {engtest::primaryKey(1)}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    ASSERT_EQ(engtest::openTable(db_, "KUNDEN", &cur_), 0);
    engtest::Record r(cur_);
    // The stored numbers run 10 to 50 while the record numbers run 1 to 5, so answering a field's
    // value instead of a position would show up.
    for (int i = 1; i <= 5; ++i) {
      // The one buffer serves all records: without blanking, record 3 would keep the "x" of record
      // 2 in its third field.
      r.blank();
      r.put<int32_t>(1, i * 10);
      r.putText(2, ("Kunde " + std::to_string(i)).c_str());
      if (i != 3) r.putText(3, "x");
      ASSERT_EQ(EngInsertRecord(cur_, 0, r.data()), 0);
    }
  }
  void TearDown() override {
    // An installed driver may hold references to locals of the finished test, so it must not
    // outlive the test.
    CvRemoveDialogDriver();
    // The cursor is still null when SetUp stopped before opening the table.
    if (cur_) EngCloseCursor(&cur_);
    EngineTest::TearDown();
  }
  // Runs the browser with a driver that acts on the dialog once.
  uint16_t browse(uint32_t start, uint32_t *chosen, std::function<void(HWND)> act) {
    CvDialogDriver d;
    d.dialog = [act](const CvDialogInfo &info) {
      EXPECT_EQ(info.templateId, CVVIEW_DIALOG);
      act(info.hwnd);
      // False means the driver is not asked again. If act left the dialog open, the layer presses
      // the default button and finally ends it with IDCANCEL, so a test cannot hang here.
      return false;
    };
    CvInstallDialogDriver(d);
    return CvViewBrowse(nullptr, cur_, "Kunden", start, chosen);
  }
  // Answers the list box's zero-based index, one less than the record number.
  static LRESULT selection(HWND dlg) { return SendDlgItemMessage(dlg, CVVIEW_IDC_LIST, LB_GETCURSEL, 0, 0); }

  ENGCUR cur_ = nullptr;
};

TEST_F(Browser, ListsFieldNamesAndOneLinePerRecord) {
  CVVIEWLIST list;
  ASSERT_EQ(CvViewLoad(cur_, nullptr, &list), 0);
  EXPECT_STREQ(list.table.text, "KUNDEN.DB"); // the cursor's table name
  ASSERT_EQ(list.fields.size(), 3u);
  EXPECT_STREQ(list.fields[1].text, "Name");
  EXPECT_STREQ(list.fields[2].text, "Ein_sehr_langer_Feldname");
  ASSERT_EQ(list.lines.size(), 5u);
  // The separator goes before every field but the first, so a blank last field still leaves " | "
  // at the end of its line.
  EXPECT_EQ(list.lines[0], "10 | Kunde 1 | x");
  EXPECT_EQ(list.lines[2], "30 | Kunde 3 | "); // a blank field shows empty
  EXPECT_FALSE(list.truncated);
  // The null cursor is refused before the list is reset.
  EXPECT_EQ(CvViewLoad(nullptr, nullptr, &list), CVVIEW_ERR_ARGS);
}

TEST_F(Browser, NamesAreCutToTheirBuffers) {
  // A name that fills its field without a zero, and a title far too long.
  char raw[ENG_NAMELEN];
  std::memset(raw, 'N', sizeof raw);
  // The eight extra bytes are a guard area that shows a write beyond the size passed in.
  char out[CVVIEW_NAME_MAX + 8];
  std::memset(out, '#', sizeof out);
  CvViewCopyName(out, CVVIEW_NAME_MAX, raw, sizeof raw);
  EXPECT_EQ(std::strlen(out), CVVIEW_NAME_MAX - 1u);
  EXPECT_EQ(out[CVVIEW_NAME_MAX], '#'); // nothing written past the buffer
  // A null text counts as length 0, so the limit of 10 is not used and only the ending zero is
  // written.
  CvViewCopyName(out, CVVIEW_NAME_MAX, nullptr, 10);
  EXPECT_STREQ(out, "");

  CVVIEWLIST list;
  std::string title(300, 'T');
  ASSERT_EQ(CvViewLoad(cur_, title.c_str(), &list), 0);
  EXPECT_EQ(std::string(list.table.text), std::string(CVVIEW_NAME_MAX - 1, 'T'));
}

TEST_F(Browser, ChoosesAndCancels) {
  struct Case {
    const char *what;
    uint32_t start;
    std::function<void(HWND)> act;
    uint16_t result;
    uint32_t chosen; // 0: untouched
  };
  // Sends the key straight to the list box, so the selection has moved by the time OK reads it.
  auto key = [](UINT vk) {
    return [vk](HWND dlg) {
      HWND lb = GetDlgItem(dlg, CVVIEW_IDC_LIST);
      SendMessage(lb, WM_KEYDOWN, vk, 0);
      CvDriverPress(dlg, IDOK);
    };
  };
  const Case cases[] = {
      {"OK takes the start record", 3, [](HWND d) { CvDriverPress(d, IDOK); }, 0, 3},
      {"a start past the end selects the first", 99, [](HWND d) { CvDriverPress(d, IDOK); }, 0, 1},
      {"down arrow", 2, key(VK_DOWN), 0, 3},
      {"up arrow", 2, key(VK_UP), 0, 1},
      {"end key", 1, key(VK_END), 0, 5},
      {"home key", 4, key(VK_HOME), 0, 1},
      {"a click then OK", 1,
       [](HWND d) {
         // Index 3 is the fourth line, hence record 4.
         CvDriverSelectIndex(d, CVVIEW_IDC_LIST, 3);
         CvDriverPress(d, IDOK);
       },
       0, 4},
      {"a double click chooses", 1, [](HWND d) { CvDriverSelectIndex(d, CVVIEW_IDC_LIST, 4, true); }, 0, 5},
      {"Abbruch", 2, [](HWND d) { CvDriverPress(d, IDCANCEL); }, CVVIEW_CANCELLED, 0},
      {"a selection then Abbruch", 2,
       [](HWND d) {
         // Moving the selection alone stores nothing: only OK or a double click sets the choice,
         // so the caller's variable stays 0.
         CvDriverSelectIndex(d, CVVIEW_IDC_LIST, 4);
         CvDriverPress(d, IDCANCEL);
       },
       CVVIEW_CANCELLED, 0},
  };
  // The cases share one cursor, which works because each load moves it back to the start before
  // reading.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t chosen = 0;
    EXPECT_EQ(browse(c.start, &chosen, c.act), c.result);
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST_F(Browser, ShowsTheListingAndSavesAPicture) {
  std::string png = dir_ + "/browser.png";
  std::string caption, header, line;
  LRESULT count = 0, sel = -1;
  uint32_t chosen = 0;
  // Capturing by reference is sound because the driver runs while browse is still on the stack.
  EXPECT_EQ(browse(2, &chosen,
                   [&](HWND d) {
                     char text[256] = {0};
                     GetWindowText(d, text, sizeof text);
                     caption = text;
                     GetDlgItemText(d, CVVIEW_IDC_HEADER, text, sizeof text);
                     header = text;
                     count = SendDlgItemMessage(d, CVVIEW_IDC_LIST, LB_GETCOUNT, 0, 0);
                     sel = selection(d);
                     // The picture and the texts must be taken before the cancel, which ends the
                     // dialog.
                     EXPECT_TRUE(CvSaveWindowPng(d, png.c_str()));
                     CvDriverPress(d, IDCANCEL);
                   }),
            CVVIEW_CANCELLED);
  EXPECT_EQ(caption, "Kunden");
  EXPECT_EQ(header, "Kundennr | Name | Ein_sehr_langer_Feldname");
  EXPECT_EQ(count, 5);
  // Start record 2 is index 1.
  EXPECT_EQ(sel, 1);
  EXPECT_GT(std::filesystem::file_size(png), 100u);
  EXPECT_EQ(chosen, 0u);
}

TEST_F(Browser, AnEmptyTableChoosesNothing) {
  ASSERT_EQ(engtest::createTable(db_, {"LEER", ENG_DRV_NATIVE, {{"A", ENG_FLD_INT32}}, {}}), 0);
  ENGCUR empty = nullptr;
  ASSERT_EQ(engtest::openTable(db_, "LEER", &empty), 0);
  CvDialogDriver d;
  d.dialog = [](const CvDialogInfo &info) {
    // With no lines no selection is set, so LB_GETCURSEL answers LB_ERR and the dialog procedure
    // returns without ending the dialog.
    CvDriverPress(info.hwnd, IDOK); // nothing selected: the dialog stays open
    CvDriverPress(info.hwnd, IDCANCEL);
    return false;
  };
  CvInstallDialogDriver(d);
  uint32_t chosen = 0;
  EXPECT_EQ(CvViewBrowse(nullptr, empty, nullptr, 1, &chosen), CVVIEW_CANCELLED);
  EXPECT_EQ(chosen, 0u);
  // TearDown closes only cur_, so this second cursor is closed here.
  EngCloseCursor(&empty);
}

// The answer script of the command line chooses through the generic
// dialog lines: a list item by number or text, then OK; or Abbruch.
TEST_F(Browser, AnswerScriptsChooseARecord) {
  struct Case {
    const char *line;
    uint16_t result;
    uint32_t chosen;
  };
  // "#3" counts from zero and gives record 4. The quoted text "20 | Kunde 2" is only the beginning
  // of the line "20 | Kunde 2 | x", which a selection by text accepts when no item is equal.
  const Case cases[] = {
      {"dialog 1300 | select 101 #3 | press OK", 0, 4},
      {"dialog \"Kunden\" | select 101 \"20 | Kunde 2\" | press OK", 0, 2},
      {"dialog 1300 | dblclick 101 #4", 0, 5},
      {"dialog 1300 | press CANCEL", CVVIEW_CANCELLED, 0},
      {"dialog 1300 | select 101 #2 | press CANCEL", CVVIEW_CANCELLED, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    std::string script = dir_ + "/answers.txt";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before it is read.
    std::ofstream(script) << c.line << "\n";
    ASSERT_TRUE(CvInstallAnswerFile(script.c_str()));
    uint32_t chosen = 0;
    EXPECT_EQ(CvViewBrowse(nullptr, cur_, "Kunden", 1, &chosen), c.result);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(CvAnswerScriptErrors(), 0);
  }
}

} // namespace

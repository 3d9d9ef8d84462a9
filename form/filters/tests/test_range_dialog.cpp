// The range dialog (700) on a filter structure, driven as a person would:
// exact values of the leading key fields, range mode with a low and a high
// value, refused rows and values that keep the dialog open with the reason,
// the layout of the rows for an index; and the table filter dialog's index
// list, sort box and "Bereich" button wired to the index list and the
// range dialog, down to the records the link shows afterwards.
#include "tablelinktest.h"

#include "fmfilter.h"
#include "fmrecord.h"
#include "fmwindow.h"

#include <functional>
#include <string>
#include <vector>

using namespace formtest;

namespace {

// Rows count from 0: the input of row r is IDC_ROW1 + r and its label IDC_LABEL1 + r.
enum : int {
  IDC_LOW = 706,
  IDC_HIGH = 707,
  IDC_PARTIAL = 709,
  IDC_RANGEMODE = 711,
  IDC_HINT = 714,
  IDC_INDEXTEXT = 716,
  IDC_ROW1 = 721,
  IDC_LABEL1 = 731,
};

// Builds the range format: each part is followed by a zero byte, the last one too, so an empty
// bound is a lone zero. {"DE", "", ""} gives five bytes: the two letters and three zeros.
std::string texts(std::initializer_list<const char *> parts) {
  std::string s;
  for (const char *p : parts) s.append(p).push_back('\0');
  return s;
}

// The buffer starts zeroed, so an item that does not exist reads as an empty string; longer texts
// are cut at 299 characters.
std::string itemText(HWND dlg, int id) {
  char buf[300] = {0};
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

// IsWindowVisible also looks at the parents, so this is true only while the dialog itself is
// visible.
bool visible(HWND dlg, int id) { return IsWindowVisible(GetDlgItem(dlg, id)) != 0; }

// Screen coordinates, which can be compared between controls of one dialog and are valid for
// hidden controls as well.
RECT placeOf(HWND dlg, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dlg, id), &r);
  return r;
}

// ORTE (Land, Ort, Nr, Teil, Stufe, Zone, Rest): keyed on Land, Ort, Nr; a
// second index "Sechs" on the first six fields.
class RangeDialog : public tltest::TableLinkFixture {
 protected:
  // The records are written and the cursor closed before the link opens the table. filter_ is the
  // structure the range dialog reads and writes; the tests of this class look at it and not at the
  // link's records.
  void SetUp() override {
    TableLinkFixture::SetUp();
    CvRegisterHostClasses(nullptr);
    engtest::TableDef t{"ORTE",
                        ENG_DRV_NATIVE,
                        {{"Land", ENG_FLD_ZSTRING, 4},
                         {"Ort", ENG_FLD_ZSTRING, 20},
                         {"Nr", ENG_FLD_INT32},
                         {"Teil", ENG_FLD_INT32},
                         {"Stufe", ENG_FLD_INT32},
                         {"Zone", ENG_FLD_INT32},
                         {"Rest", ENG_FLD_INT32}},
                        {engtest::primaryKey(3), engtest::secondaryIndex("Sechs", {1, 2, 3, 4, 5, 6})}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "ORTE", &c), 0);
    engtest::Record r(c);
    // Three records share DE and Berlin, so a range on the third key field, Nr, has something to
    // separate: 10 to 30 keeps 15 and 25.
    struct {
      const char *land, *ort;
      int32_t nr;
    } rows[] = {{"DE", "Berlin", 5},
                {"DE", "Berlin", 15},
                {"DE", "Berlin", 25},
                {"DE", "Bonn", 1},
                {"AT", "Wien", 10}};
    for (auto &x : rows) {
      // Teil to Rest are not put afterwards and stay blank.
      r.blank();
      r.putText(1, x.land);
      r.putText(2, x.ort);
      r.put<int32_t>(3, x.nr);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
    link_ = FMCREATETABLELINK(session_, "ORTE");
    ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
    filter_ = FLGETFILTERSTRUCT(link_, FL_LINKFIELDCOUNT);
    ASSERT_NE(filter_, nullptr);
  }
  void TearDown() override {
    FLFREEFILTERSTRUCT(filter_);
    if (link_) FMFREETABLELINK(link_);
    TableLinkFixture::TearDown();
  }
  // Runs the dialog: act is called at its first idle moment and may end it;
  // a dialog still open afterwards is cancelled (after noting its hint).
  uint16_t run(std::function<void(HWND)> act) {
    hint_.clear();
    rounds_ = 0;
    // The hook stays installed after run returns; rounds_ tells its two tasks apart. The second
    // call happens only while the dialog is still open, so a refused OK shows up as the cancel
    // code together with a hint.
    dialog_ = [this, act](const CvDialogInfo &info) {
      if (info.templateId != 700) return false;
      if (rounds_++ == 0) {
        caption_ = info.caption;
        act(info.hwnd);
        return true;
      }
      hint_ = itemText(info.hwnd, IDC_HINT);
      CvDriverPress(info.hwnd, IDCANCEL);
      return false;
    };
    FLRANGEDIALOG state{link_, filter_, nullptr};
    return FMrangeDialog(&state, nullptr, nullptr);
  }
  // Reads the explicit range and, on the side, stores its flag in flag_, so a test has to call
  // this before it looks at flag_.
  std::string range() {
    char *t = nullptr;
    uint16_t length = 0, flag = 0;
    EXPECT_EQ(FLGETORDERRANGE(filter_, &t, &length, &flag), 0);
    // Built with the length because the texts contain zeros; a null pointer stands for no range.
    std::string s = t ? std::string(t, length) : std::string();
    SrvFree(t);
    flag_ = flag;
    return s;
  }
  void setRange(const std::string &t, uint16_t flag = 0) {
    // Allocated with SrvAlloc, because the buffer is handed to the structure and not released
    // here.
    char *copy = static_cast<char *>(SrvAlloc(t.size()));
    std::memcpy(copy, t.data(), t.size());
    ASSERT_EQ(FLSETORDERRANGE(filter_, copy, static_cast<uint16_t>(t.size()), flag), 0);
  }
  // Selects an index by name in filter_; a name that is not in the list leaves the earlier choice
  // in place.
  void chooseIndex(const char *name) {
    INDEXLIST *list = nullptr;
    ASSERT_EQ(FMindexList(link_, &list), 0);
    for (uint16_t i = 0; i < list->count; ++i)
      if (std::string(list->index[i].name) == name) FLSETFILTERINDEX(filter_, FS_OWNINDEX, &list->index[i]);
    SrvFree(list);
  }
  TABLELINK *link_ = nullptr;
  FILTERSTRUCT *filter_ = nullptr;
  // hint_ stays empty when act itself closed the dialog.
  std::string hint_, caption_;
  int rounds_ = 0;
  // Filled by range() and not by run().
  uint16_t flag_ = 0;
};

// Each case drives one complete dialog and then checks its result code, the range stored in
// filter_ and the hint.
TEST_F(RangeDialog, OkStoresWhatTheRowsSay) {
  struct Case {
    const char *what;
    std::function<void(HWND)> act;
    // OK gives 0 and cancel gives 0x8427; the refused cases end with the latter because run
    // cancels the dialog that stayed open.
    uint16_t result;
    std::string range; // the structure's explicit range afterwards ("" none)
    // The range on the text field Land gives 1 and the one on the number Nr gives 0, although
    // neither case touches the partial match box.
    uint16_t flag;
    // A "*" accepts any hint that is not empty.
    const char *hint; // the text 714 shows when the dialog stayed open ("" none)
  } cases[] = {
      {"exact values of the leading key fields",
       [](HWND d) {
         CvDriverType(d, IDC_ROW1, "DE");
         CvDriverType(d, IDC_ROW1 + 1, "Berlin");
         CvDriverPress(d, IDOK);
       },
       0, texts({"DE", "Berlin", "", ""}), 0, ""},
      {"range mode takes the last filled row as the low value",
       [](HWND d) {
         CvDriverType(d, IDC_ROW1, "DE");
         CvDriverType(d, IDC_ROW1 + 1, "Berlin");
         CvDriverType(d, IDC_ROW1 + 2, "10");
         CvDriverCheck(d, IDC_RANGEMODE, 1);
         // Switching to range mode moves the value of the last filled row into the low bound and
         // empties the row, so "10" is stored once and not also as an exact value.
         EXPECT_EQ(itemText(d, IDC_LOW), "10");
         EXPECT_EQ(itemText(d, IDC_ROW1 + 2), "");
         CvDriverType(d, IDC_HIGH, "20");
         CvDriverPress(d, IDOK);
       },
       0, texts({"DE", "Berlin", "10", "20"}), 0, ""},
      {"a one-sided range keeps its empty bound",
       [](HWND d) {
         // With only the first row filled, Land itself is the range field: everything from "D"
         // upward, without a high bound.
         CvDriverType(d, IDC_ROW1, "D");
         CvDriverCheck(d, IDC_RANGEMODE, 1);
         CvDriverPress(d, IDOK);
       },
       0, texts({"D", ""}), 1, ""},
      {"an empty row before a filled one is refused",
       [](HWND d) {
         CvDriverType(d, IDC_ROW1, "DE");
         // Row 2 stays empty between two filled ones; key values have to be given without gaps,
         // and the message counts fields from 1.
         CvDriverType(d, IDC_ROW1 + 2, "10");
         CvDriverPress(d, IDOK);
       },
       0x8427, "", 0, "F\xfcr das Feld 2 kann kein leerer Wert angegeben werden."},
      {"a value that does not fit its key field is refused",
       [](HWND d) {
         CvDriverType(d, IDC_ROW1, "DE");
         CvDriverType(d, IDC_ROW1 + 1, "Berlin");
         // The word cannot be converted to the integer field Nr.
         CvDriverType(d, IDC_ROW1 + 2, "zehn");
         CvDriverPress(d, IDOK);
       },
       0x8427, "", 0, "*"},
      {"a text longer than its key field is refused",
       [](HWND d) {
         // Eleven characters against the four that Land can hold.
         CvDriverType(d, IDC_ROW1, "DEUTSCHLAND");
         CvDriverPress(d, IDOK);
       },
       0x8427, "", 0, "*"},
      {"no value outside range mode stores no range", [](HWND d) { CvDriverPress(d, IDOK); }, 0, "", 0, ""},
      {"cancel", [](HWND d) { CvDriverPress(d, IDCANCEL); }, 0x8427, "", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share filter_, so the range of the case before has to go; otherwise the cases that
    // store nothing would find it.
    FLSETORDERRANGE(filter_, nullptr, 0, 0);
    EXPECT_EQ(run(c.act), c.result);
    EXPECT_EQ(caption_, "Wertebereich f\xfcr Index festlegen");
    // Has to come before the check of flag_, which this call fills.
    EXPECT_EQ(range(), c.range);
    EXPECT_EQ(flag_, c.flag);
    if (std::string(c.hint) == "*")
      EXPECT_FALSE(hint_.empty()) << "the reason is shown";
    else
      EXPECT_EQ(hint_, c.hint);
  }
}

TEST_F(RangeDialog, AStoredRangeFillsTheRowsAndPlacesTheBounds) {
  // The last two texts are the bounds and those before them exact values, so Land is fixed to DE
  // and the range runs over Ort, the second row.
  setRange(texts({"DE", "B", "Bz"}), 1);
  std::string lowOnRow2, highOnRow3;
  EXPECT_EQ(run([&](HWND d) {
              EXPECT_EQ(itemText(d, IDC_ROW1), "DE");
              EXPECT_EQ(IsDlgButtonChecked(d, IDC_RANGEMODE), BST_CHECKED);
              EXPECT_EQ(itemText(d, IDC_LOW), "B");
              EXPECT_EQ(itemText(d, IDC_HIGH), "Bz");
              // Row 2 (Ort) is the range row: its label stays, the bounds take its place.
              EXPECT_TRUE(visible(d, IDC_LABEL1 + 1));
              EXPECT_EQ(itemText(d, IDC_LABEL1 + 1), "Ort");
              EXPECT_FALSE(visible(d, IDC_ROW1 + 1));
              EXPECT_TRUE(visible(d, IDC_LOW));
              EXPECT_TRUE(visible(d, IDC_HIGH));
              // The bound fields are moved to where rows 2 and 3 stand, so their top edges must
              // agree with those of the rows they cover.
              RECT low = placeOf(d, IDC_LOW), row2 = placeOf(d, IDC_ROW1 + 1);
              RECT high = placeOf(d, IDC_HIGH), row3 = placeOf(d, IDC_ROW1 + 2);
              EXPECT_EQ(low.top, row2.top);
              EXPECT_EQ(high.top, row3.top);
              EXPECT_TRUE(visible(d, IDC_PARTIAL)) << "a text key field may match by its beginning";
              // The stored flag of 1 comes back as the checked box.
              EXPECT_EQ(IsDlgButtonChecked(d, IDC_PARTIAL), BST_CHECKED);
              EXPECT_FALSE(itemText(d, IDC_INDEXTEXT).empty());
              CvDriverPress(d, IDOK);
            }),
            0);
  // An OK without any change must store exactly what was loaded, flag included.
  EXPECT_EQ(range(), texts({"DE", "B", "Bz"}));
  EXPECT_EQ(flag_, 1);
}

TEST_F(RangeDialog, LeavingRangeModePutsTheLowValueBack) {
  // Two exact values, then the bounds 10 and 20 on Nr, which puts the range on row 3.
  setRange(texts({"DE", "Berlin", "10", "20"}));
  EXPECT_EQ(run([](HWND d) {
              CvDriverCheck(d, IDC_RANGEMODE, 0);
              EXPECT_EQ(itemText(d, IDC_ROW1 + 2), "10");
              EXPECT_EQ(itemText(d, IDC_LOW), "");
              EXPECT_EQ(itemText(d, IDC_HIGH), "");
              EXPECT_TRUE(visible(d, IDC_ROW1 + 2));
              EXPECT_FALSE(visible(d, IDC_LOW));
              CvDriverPress(d, IDOK);
            }),
            0);
  // The low value has become a third exact value, the high value 20 is gone, and two empty bounds
  // close the range.
  EXPECT_EQ(range(), texts({"DE", "Berlin", "10", "", ""}));
}

TEST_F(RangeDialog, AnIndexOfSixKeyFieldsShowsFiveRows) {
  // Chosen before the dialog runs, since it lays out its rows from the index held in filter_.
  chooseIndex("Sechs");
  EXPECT_EQ(run([](HWND d) {
              for (int r = 0; r < 5; ++r) EXPECT_TRUE(visible(d, IDC_ROW1 + r)) << r;
              // The sixth key field, Zone, gets no row; the last label shown is that of the fifth
              // field.
              EXPECT_FALSE(visible(d, IDC_ROW1 + 5));
              EXPECT_EQ(itemText(d, IDC_LABEL1 + 4), "Stufe");
              EXPECT_EQ(itemText(d, IDC_INDEXTEXT), "Sechs (Gro\xdf-/Kleinschreibung beachten)");
              CvDriverPress(d, IDCANCEL);
            }),
            0x8427);
}

TEST_F(RangeDialog, HintsFollowTheFocus) {
  EXPECT_EQ(run([](HWND d) {
              // Row 1 stays empty on purpose of the focus check; only row 2 is used, and the
              // dialog is left by cancel, so no row is validated.
              SetFocus(GetDlgItem(d, IDC_ROW1 + 1));
              EXPECT_EQ(
                  itemText(d, IDC_HINT),
                  "Geben Sie einen Wert f\xfcr dieses Feld an. Nur Datens\xe4tze mit diesem Wert werden "
                  "angezeigt.");
              CvDriverType(d, IDC_ROW1 + 1, "Bonn");
              // Row 2 lost the focus last: range mode starts there.
              SetFocus(GetDlgItem(d, IDC_RANGEMODE));
              // The bound is taken from the row that had the focus, which moves "Bonn" from row 2
              // into the low field.
              CvDriverCheck(d, IDC_RANGEMODE, 1);
              EXPECT_EQ(itemText(d, IDC_LOW), "Bonn");
              SetFocus(GetDlgItem(d, IDC_HIGH));
              EXPECT_EQ(itemText(d, IDC_HINT), "Bitte geben Sie den gr\xf6\xdf"
                                               "ten Wert f\xfcr das Bereichsfeld ein.");
              CvDriverPress(d, IDCANCEL);
            }),
            0x8427);
}

TEST_F(RangeDialog, AnIndexListThatCannotBeReadEndsTheDialogWithItsCode) {
  // Set after SetUp has opened the link, so the failure meets the dialog's own reading of the
  // index list.
  EngTestFailNext("EngGetIndexInfo", ENGERR_INVALIDPARAM, 1);
  int asked = 0;
  // The comma expression counts the call and returns false, so the hook would show any idle moment
  // the dialog reached.
  dialog_ = [&](const CvDialogInfo &) { return ++asked, false; };
  FLRANGEDIALOG state{link_, filter_, nullptr};
  EXPECT_EQ(FMrangeDialog(&state, nullptr, nullptr), ENGERR_INVALIDPARAM);
  EXPECT_EQ(asked, 0) << "closed before it waits for input";
}

// The link is checked before any window comes up, and the caller gets the code for a bad table.
TEST_F(RangeDialog, WithoutALinkThereIsNoDialog) {
  FLRANGEDIALOG state{nullptr, filter_, nullptr};
  EXPECT_EQ(FMrangeDialog(&state, nullptr, nullptr), FMERR_BADTABLE);
}

// The table filter dialog on ORTE: list 244, box 247 and button 248.
class TableFilterSorting : public RangeDialog {
 protected:
  void SetUp() override {
    RangeDialog::SetUp();
    // The base class made a link that stands alone, but the table filter dialog works on the
    // document, so link and structure are replaced by a link hung into doc_.
    FMFREETABLELINK(link_);
    FLFREEFILTERSTRUCT(filter_);
    // Cleared so that the base TearDown does not release the same structure a second time.
    filter_ = nullptr;
    link_ = FMCREATETABLELINK(session_, "ORTE");
    doc_->dataModel = link_;
    // The link gets its session from the document before all tables are opened.
    FMSETTABLESESSION(doc_, link_);
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  }
  void TearDown() override {
    if (doc_->dataModel == link_) doc_->dataModel = nullptr; // freed with link_
    RangeDialog::TearDown();
  }
  // Reads entries until LB_GETTEXT returns a negative value. That message takes no buffer size, so
  // an entry has to stay shorter than 160 characters.
  std::vector<std::string> listItems(HWND d, int id) {
    std::vector<std::string> v;
    for (int i = 0;; ++i) {
      char item[160] = {0};
      if (SendDlgItemMessage(d, id, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item)) < 0) break;
      v.push_back(item);
    }
    return v;
  }
  // Nr of the records the link shows, in order.
  std::vector<int32_t> shown() { return tablestest::numbersShown(link_, 3); }
};

TEST_F(TableFilterSorting, TheIndexListShowsTheTablesIndexesWithTheCurrentOneSelected) {
  std::vector<std::string> items;
  int selected = -1;
  // Both start at the opposite of what is expected, so the test also fails if the hook never runs.
  bool rangeEnabled = false, fileEnabled = true;
  std::string row1;
  // The windows exist only while FMTABLEFILTERDLG runs, so the hook copies what it sees into
  // locals and the checks follow after the call.
  dialog_ = [&](const CvDialogInfo &info) {
    HWND d = info.hwnd;
    items = listItems(d, 244);
    selected = static_cast<int>(SendDlgItemMessage(d, 244, LB_GETCURSEL, 0, 0));
    rangeEnabled = IsWindowEnabled(GetDlgItem(d, 248));
    fileEnabled = IsWindowEnabled(GetDlgItem(d, 249));
    row1 = itemText(d, 224);
    EXPECT_EQ(IsDlgButtonChecked(d, 247), BST_CHECKED);
    CvDriverPress(d, IDCANCEL);
    return false;
  };
  // Cancel returns 0; an accepted dialog returns 1 in the tests below.
  EXPECT_EQ(FMTABLEFILTERDLG(doc_), 0);
  ASSERT_EQ(items.size(), 2u);
  // The primary key is listed by its field names with a star in front, a secondary index by its
  // own name.
  EXPECT_EQ(items[0], "*Land-Ort-Nr (Prim\xe4r, Gro\xdf-/Kleinschreibung beachten)");
  EXPECT_EQ(items[1], "Sechs (Gro\xdf-/Kleinschreibung beachten)");
  EXPECT_EQ(selected, 0);
  EXPECT_TRUE(rangeEnabled);
  EXPECT_FALSE(fileEnabled) << "only a dBASE table takes another index file";
  EXPECT_EQ(row1, "Land *") << "key fields come first, marked";
}

TEST_F(TableFilterSorting, ChoosingAnIndexOrNaturalOrderReachesTheLink) {
  struct Case {
    const char *what;
    std::function<void(HWND)> act;
    // Six identifies the index Sechs and three the primary key.
    uint16_t keyFields; // of the link's index afterwards
    const char *row1;   // label of row 1 after the choice
  } cases[] = {
      {"another index", [](HWND d) { CvDriverSelectIndex(d, 244, 1); }, 6, "Land *"},
      // A keyed table's natural order is its primary key.
      {"natural order", [](HWND d) { CvDriverCheck(d, 247, 0); }, 3, "Land"},
  };
  // Saved before the loop because each case changes the index of the shared link.
  const INDEXINFO primary = link_->index;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string row1;
    bool listEnabled = true;
    dialog_ = [&](const CvDialogInfo &info) {
      c.act(info.hwnd);
      // Read before OK closes the window, so this is the label as the choice just made left it.
      row1 = itemText(info.hwnd, 224);
      listEnabled = IsWindowEnabled(GetDlgItem(info.hwnd, 244));
      CvDriverPress(info.hwnd, IDOK);
      return false;
    };
    EXPECT_EQ(FMTABLEFILTERDLG(doc_), 1);
    EXPECT_EQ(link_->index.fldsInKey, c.keyFields);
    EXPECT_EQ(row1, c.row1);
    // The comparison with 6 picks out the case that chose an index; in natural order the list is
    // disabled.
    EXPECT_EQ(listEnabled, c.keyFields == 6);
    // Returns the link to its starting state for the next case: first the filter goes, then the
    // saved index is put back, and then the cursor is switched to it.
    FLDROPFILTERSTRUCT(link_);
    link_->index = primary;
    FMSWITCHINDEX(link_, 1);
  }
}

TEST_F(TableFilterSorting, TheRangeButtonRestrictsTheRecords) {
  std::vector<unsigned> dialogs;
  // The hook is entered a second time while its first call is still active: pressing the button in
  // dialog 219 runs dialog 700 to its end before the press returns.
  dialog_ = [&](const CvDialogInfo &info) {
    dialogs.push_back(info.templateId);
    HWND d = info.hwnd;
    if (info.templateId == 219) {
      CvDriverPress(d, 248); // runs the range dialog, then goes on here
      CvDriverPress(d, IDOK);
      return false;
    }
    // Reached only for the range dialog; Land and Ort are exact values and 10 becomes the low
    // bound of Nr.
    CvDriverType(d, IDC_ROW1, "DE");
    CvDriverType(d, IDC_ROW1 + 1, "Berlin");
    CvDriverType(d, IDC_ROW1 + 2, "10");
    CvDriverCheck(d, IDC_RANGEMODE, 1);
    CvDriverType(d, IDC_HIGH, "30");
    CvDriverPress(d, IDOK);
    return false;
  };
  EXPECT_EQ(FMTABLEFILTERDLG(doc_), 1);
  EXPECT_EQ(dialogs, (std::vector<unsigned>{219, 700}));
  // Of the Berlin records 5, 15 and 25 the range 10 to 30 leaves the last two; Bonn and Wien fail
  // on the exact values.
  EXPECT_EQ(shown(), (std::vector<int32_t>{15, 25}));
  // The range went from the dialog's structure to the link when the outer dialog was accepted.
  EXPECT_EQ(std::string(link_->rangeTexts, link_->rangeLength), texts({"DE", "Berlin", "10", "30"}));
}

TEST_F(TableFilterSorting, ADetailKeepsItsIndex) {
  // The single link of SetUp has to leave the document before the master and detail pair is built,
  // and link_ is cleared so that TearDown does not release it again.
  FMCLOSEALLTABLES(doc_);
  doc_->dataModel = nullptr;
  FMFREETABLELINK(link_);
  link_ = nullptr;
  TABLELINK *m = masterDetail();
  ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  std::vector<bool> sortEnabled, rangeEnabled;
  dialog_ = [&](const CvDialogInfo &info) {
    for (int i = 0; i < 2; ++i) {
      // Selects first the master and then its detail in the table list; index and range can be
      // chosen for the master only.
      CvDriverSelectIndex(info.hwnd, 223, i);
      sortEnabled.push_back(IsWindowEnabled(GetDlgItem(info.hwnd, 247)));
      rangeEnabled.push_back(IsWindowEnabled(GetDlgItem(info.hwnd, 248)));
    }
    CvDriverPress(info.hwnd, IDCANCEL);
    return false;
  };
  EXPECT_EQ(FMTABLEFILTERDLG(doc_), 0);
  EXPECT_EQ(sortEnabled, (std::vector<bool>{true, false}));
  EXPECT_EQ(rangeEnabled, (std::vector<bool>{true, false}));
  // The dialog was cancelled, so the detail must not have received a filter.
  EXPECT_EQ(m->oneToMany->filter, nullptr);
}

// A dBASE table in the table filter dialog: "KEIN INDEX" first, the index
// file fields enabled, and an index file that cannot be opened refused
// with 0x8418 while the dialog stays open.
class DbaseSorting : public tltest::TableLinkFixture {
 protected:
  void SetUp() override {
    TableLinkFixture::SetUp();
    CvRegisterHostClasses(nullptr);
    // The only index is a secondary one on Name; the table has no primary key.
    INDEXINFO tag = engtest::secondaryIndex("NAMEN", {2});
    engtest::TableDef t{"ADR", ENG_DRV_DBASE, {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 20}}, {tag}};
    ASSERT_EQ(engtest::createTable(db_, t), 0);
    // The link names the table with its file extension, although it was created as ADR.
    link_ = FMCREATETABLELINK(session_, "ADR.DBF");
    doc_->dataModel = link_;
    FMSETTABLESESSION(doc_, link_);
    ASSERT_EQ(FMOPENALLTABLES(doc_), 0);
  }
  // Also held by the document as its data model; this class does not release it itself.
  TABLELINK *link_ = nullptr;
};

TEST_F(DbaseSorting, NoIndexComesFirstAndABadIndexFileIsRefused) {
  std::vector<std::string> items;
  bool fileEnabled = false;
  int rounds = 0;
  dialog_ = [&](const CvDialogInfo &info) {
    HWND d = info.hwnd;
    // The first call notes the list, enters a file that does not exist and presses OK. A second
    // call can come only if the dialog survived that, and it cancels.
    if (rounds++ == 0) {
      for (int i = 0;; ++i) {
        char item[160] = {0};
        if (SendDlgItemMessage(d, 244, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item)) < 0) break;
        items.push_back(item);
      }
      fileEnabled = IsWindowEnabled(GetDlgItem(d, 249));
      CvDriverType(d, 249, "FEHLT.NDX");
      CvDriverPress(d, IDOK);
      return true;
    }
    CvDriverPress(d, IDCANCEL);
    return false;
  };
  testing::internal::CaptureStderr(); // the error display without a window prints
  EXPECT_EQ(FMTABLEFILTERDLG(doc_), 0);
  std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rounds, 2) << "the refused index file keeps the dialog open";
  // Has to stop the test on failure, because the next checks read the first two entries.
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items[0], "KEIN INDEX");
  // Searching only at position 0 makes this a test of the beginning; the rest of the description
  // is left open.
  EXPECT_EQ(items[1].rfind("NAMEN", 0), 0u) << items[1];
  EXPECT_TRUE(fileEnabled);
  EXPECT_NE(shown.find("0x8418"), std::string::npos) << shown;
}

} // namespace

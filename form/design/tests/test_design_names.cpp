// The object name dialog (typed names, invalid and clashing names keep the
// dialog open with their message, cancel keeps the old name), FormObj's
// filter of the property menu (left out, greyed, the tab successor entry,
// objects without a document) and the default display size of a field.
#include "fieldref.h"
#include "fmdesignsvc.h"
#include "formtest.h"

#include <win/dialogs.h>
#include <windows.h>

#include <cstring>

using namespace formtest;

namespace {

// Runs the modal dialog without a user: a driver is called back while the dialog is open, types,
// presses a button and keeps what it saw in the members for the test to check afterwards.
class NameDialog : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    CvClearUiLog();
    CvRegisterHostClasses(nullptr); // the dialog's buttons
  }
  void TearDown() override {
    // The driver's callbacks hold a pointer to the fixture, so they have to go before it does.
    CvRemoveDialogDriver();
    FormFixture::TearDown();
  }
  // A driver that types each text in turn and presses OK, then Cancel.
  void typeInTurn(std::vector<std::string> texts) {
    // The callbacks run later, inside FONAMEPROPDIALOG, when the parameter is gone; the texts must
    // therefore live in a member.
    texts_ = std::move(texts);
    shown_.clear();
    CvDialogDriver d;
    d.dialog = [this](const CvDialogInfo &info) {
      char now[256] = "";
      GetDlgItemText(info.hwnd, IDC_OBJECTNAME, now, sizeof now);
      // The field is read before anything is typed, so shown_[n] is what the dialog displayed at
      // the start of round n: first the initial name, then the text that was refused.
      shown_.push_back(now);
      // Once the texts run out the dialog is cancelled, so one that unexpectedly stays open ends
      // the test instead of hanging it.
      if (info.round >= int(texts_.size())) {
        CvDriverPress(info.hwnd, IDCANCEL);
        return false;
      }
      CvDriverType(info.hwnd, IDC_OBJECTNAME, texts_[info.round].c_str());
      CvDriverPress(info.hwnd, IDOK);
      return true;
    };
    // Answers the box at once and keeps its text. The dialog is then still open, and the next
    // round types the next name.
    d.messageBox = [this](const CvMessageBoxInfo &info) {
      boxes_.push_back(info.text);
      return IDOK;
    };
    CvInstallDialogDriver(d);
  }
  FORMMGR *doc_ = nullptr;
  std::vector<std::string> texts_, shown_, boxes_;
};

TEST_F(NameDialog, AnUnnamedObjectStartsEmptyAndTakesTheName) {
  FORMOBJ *o = add(doc_, &BoxClass, 0, 0, 100, 100);
  char buffer[RS2_NAME_MAX];
  // Leftover text in the caller's buffer shows whether the dialog takes its initial name from the
  // buffer or from the object.
  std::strcpy(buffer, "Altlast");
  typeInTurn({"Rahmen"});
  EXPECT_EQ(FONAMEPROPDIALOG(0, 0, buffer, 0, o, 0), 1);
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_[0], "") << "the buffer is cleared for an unnamed object";
  EXPECT_STREQ(buffer, "Rahmen");
  EXPECT_STREQ(Rs2GetObjectName(o), "Rahmen");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(NameDialog, BadNamesKeepTheDialogOpenWithTheirMessage) {
  FORMOBJ *a = add(doc_, &BoxClass, 0, 0, 100, 100), *b = add(doc_, &BoxClass, 200, 0, 100, 100);
  setName(a, "Kopf");
  setName(b, "Fuss");
  char buffer[RS2_NAME_MAX] = "Fuss";
  // Refused in turn for a space, a leading digit and a clash with "Kopf"; the fourth is accepted.
  // \xDF is a single byte, the sharp s of the Windows code page. A hex escape swallows hex digits
  // that follow it, so the character after it must not be one.
  typeInTurn({"mit Leer", "9Anfang", "KOPF", "Fu\xDF_2"});
  // Earlier refusals leave no trace in the result: 1 means that the dialog finally closed with an
  // accepted name.
  EXPECT_EQ(FONAMEPROPDIALOG(0, 0, buffer, 0, b, 0), 1);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[0], "Name enth\xE4lt ung\xFCltige Zeichen.");
  EXPECT_EQ(boxes_[1], boxes_[0]);
  EXPECT_EQ(
      boxes_[2],
      "Der angegebene Name steht in Konflikt mit einem bestehenden.\nW\xE4hlen Sie einen anderen Namen.")
      << "case-blind clash with a sibling";
  EXPECT_EQ(shown_[0], "Fuss") << "a named object shows its name";
  EXPECT_EQ(shown_[1], "mit Leer") << "the text stays for correction";
  EXPECT_STREQ(Rs2GetObjectName(b), "Fu\xDF_2");
}

TEST_F(NameDialog, CancelKeepsTheOldName) {
  FORMOBJ *o = add(doc_, &BoxClass, 0, 0, 100, 100);
  setName(o, "Alt");
  char buffer[RS2_NAME_MAX] = "Alt";
  // With no texts the driver presses Cancel in the first round.
  typeInTurn({});
  EXPECT_EQ(FONAMEPROPDIALOG(0, 0, buffer, 0, o, 0), 0);
  EXPECT_STREQ(Rs2GetObjectName(o), "Alt");
}

// ---- the property menu -------------------------------------------------------------------

struct Entry {
  // The menu entry is a packed byte record addressed by offsets, so the fields are read and
  // written byte by byte, whatever their alignment.
  uint8_t bytes[PMENTRY_SIZE] = {};
  Entry(uint16_t prop, uint16_t propFlags, uint8_t subKind = 0) {
    set(PMENTRY_PROPID, prop), set(PMENTRY_PROPFLAGS, propFlags), set(PMENTRY_POSITION, 3);
    bytes[PMENTRY_SUBKIND] = subKind;
    set(PMENTRY_FLAGS, PME_DISPLAYBITS);
    // The value 7 and the display bits are set beforehand so that a test can see the filter clear
    // them.
    bytes[PMENTRY_VALUE] = 7;
  }
  // 16-bit fields are stored low byte first; get puts them together in the same order.
  void set(int at, uint16_t v) { bytes[at] = uint8_t(v), bytes[at + 1] = uint8_t(v >> 8); }
  uint16_t get(int at) const { return uint16_t(bytes[at] | (bytes[at + 1] << 8)); }
  bool leftOut() const { return get(PMENTRY_FLAGS) & PME_LEAVEOUT; }
  bool greyed() const { return get(PMENTRY_STATE) & PMS_GREYED; }
};

class PropertyMenu : public FormFixture {
 protected:
  uint16_t filter(void *o, Entry &e, uint16_t phase = PROPMENU_FILTER) {
    // Fetches the filter from the class of the object and calls it directly, so no menu has to be
    // opened. The entry is changed in place.
    return Rs2Slot<RS2_FILTERMENU>(Rs2Head(o)->cls, FO_filterPropertyMenu)(o, 0, 0, phase, e.bytes);
  }
};

TEST_F(PropertyMenu, EntriesOfObjectsInADocument) {
  FORMMGR *d = makeDoc();
  FORMOBJ *box = add(d, &BoxClass, 0, 0, 100, 100);
  FORMOBJ *field = add(d, &BoxClass, 200, 0, 100, 100);
  // This flag is the sole difference between field and box that matters for the tab successor
  // entry.
  field->foFlags |= FOF_FOCUSOBJECT;
  struct Case {
    const char *what;
    FORMOBJ *o;
    uint16_t prop, flags;
    bool leftOut, greyed;
  };
  const Case cases[] = {
      {"offered outside design", box, 40, PMP_OUTSIDEDESIGN, false, false},
      {"not offered outside design", box, 40, 0, true, false},
      {"not in reports, in a form", box, 40, PMP_NOTINREPORTS | PMP_OUTSIDEDESIGN, true, false},
      {"tab successor of a box", box, FOP_TABNEXT, PMP_OUTSIDEDESIGN, true, false},
      {"tab successor of a focus object", field, FOP_TABNEXT, PMP_OUTSIDEDESIGN, false, false},
  };
  for (const Case &c : cases) {
    Entry e(c.prop, c.flags);
    filter(c.o, e);
    EXPECT_EQ(e.leftOut(), c.leftOut) << c.what;
    EXPECT_EQ(e.greyed(), c.greyed) << c.what;
  }
  // The two are siblings at the top level, so selecting the second leaves the first selected.
  FOBSELECT(box, SELMODE_ON);
  FOBSELECT(field, SELMODE_ON);
  Entry e(FOP_TABNEXT, PMP_OUTSIDEDESIGN);
  filter(field, e);
  EXPECT_TRUE(e.greyed()) << "two objects selected";
  EXPECT_FALSE(e.leftOut());
  // With the same property and no flags, the filter phase left the entry out in the second case
  // above; phase 1 must not.
  Entry other(40, 0);
  filter(box, other, 1);
  EXPECT_FALSE(other.leftOut()) << "other phases go to the parent unchanged";
}

TEST_F(PropertyMenu, InAReportEveryEntryIsMarkedLeftOut) {
  FORMMGR *d = makeDoc();
  d->docFlags |= DF_REPORT;
  FORMOBJ *box = add(d, &BoxClass, 0, 0, 100, 100);
  // The casts give the list a single type, which the loop needs to deduce it. Even the flag that
  // offers an entry outside design does not help in a report.
  for (uint16_t flags : {0, int(PMP_OUTSIDEDESIGN), int(PMP_OUTSIDEDESIGN | PMP_NEEDSDOCUMENT)}) {
    Entry e(40, flags);
    filter(box, e);
    EXPECT_TRUE(e.leftOut()) << flags;
  }
}

TEST_F(PropertyMenu, AnObjectWithoutADocument) {
  FORMOBJ *loose = add(nullptr, &BoxClass, 0, 0, 100, 100);
  Entry needs(40, PMP_NEEDSDOCUMENT);
  EXPECT_EQ(filter(loose, needs), 0);
  EXPECT_TRUE(needs.leftOut());
  // Without flags an entry was left out for a box in a document; here the name is kept, but its
  // value is emptied and its display bits are cleared.
  Entry name(FOP_NAME, 0);
  filter(loose, name);
  EXPECT_FALSE(name.leftOut());
  EXPECT_EQ(name.get(PMENTRY_FLAGS) & PME_DISPLAYBITS, 0) << "the name shows without its display bits";
  EXPECT_TRUE(name.get(PMENTRY_STATE) & PMS_CHECKSHOWN);
  EXPECT_EQ(name.bytes[PMENTRY_VALUE], 0);
  // No document holds this object, so the test destroys it itself.
  Rs2DestroyObject(loose);
}

} // namespace

namespace {

// ---- default display sizes ---------------------------------------------------------------

class DisplaySize : public FormFixture {};

TEST_F(DisplaySize, EverySpecialFieldAndKindHasACharacterCount) {
  struct Case {
    const char *what;
    uint8_t kind;
    uint16_t valueType;
    uint8_t summary;
    uint16_t special;
    uint16_t chars;
  };
  // The kind decides before the type: type 6 gives 4 characters as a record number, 11 as a plain
  // field and 10 as a summary. Type 2 gives 11 as today's date but 10 as a field. Special ids from
  // 9 up fall back to 5.
  const Case cases[] = {
      {"unbound", FR_UNBOUND, 0, 0, 0, 8},
      {"calculated", FR_FORMULA, 0, 0, 0, 10},
      {"today's date", FR_SPECIAL, 2, 0, 0, 11},
      {"current time", FR_SPECIAL, 10, 0, 1, 11},
      {"table name without a link", FR_SPECIAL, 1, 0, 2, 0},
      {"record number", FR_SPECIAL, 6, 0, 3, 4},
      {"record count", FR_SPECIAL, 6, 0, 4, 4},
      {"field count", FR_SPECIAL, 5, 0, 5, 5},
      {"page number", FR_SPECIAL, 5, 0, 6, 5},
      {"page count", FR_SPECIAL, 5, 0, 7, 5},
      {"date and time", FR_SPECIAL, 11, 0, 8, 23},
      {"an id the system does not know", FR_SPECIAL, 0, 0, 9, 5},
      {"a far larger id", FR_SPECIAL, 0, 0, 4000, 5},
      {"a date field", FR_FIELD, 2, 0, 0, 10},
      {"a long integer", FR_FIELD, 6, 0, 0, 11},
      {"a summary of short integers", FR_FIELD, 5, SUMOP_SUM, 0, 5},
      {"a summary of long integers", FR_FIELD, 6, SUMOP_COUNT, 0, 10},
      {"a summary of another type", FR_FIELD, 7, SUMOP_AVERAGE, 0, 12},
  };
  for (const Case &c : cases) {
    // Zeroed for each case, so nothing carries over and the table name finds no link, which gives
    // 0 characters.
    FIELDREF b{};
    b.kind = c.kind, b.valueType = c.valueType, b.summaryOp = c.summary, b.special = c.special;
    EXPECT_EQ(FMfieldDisplayChars(&b), c.chars) << c.what;
  }
  // Without a reference the answer is the same 8 as for an unbound field.
  EXPECT_EQ(FMfieldDisplayChars(nullptr), 8);
}

TEST_F(DisplaySize, SizeGrowsWithTheCountAndPicturesAreDoubled) {
  FORMMGR *d = makeDoc();
  // Element 0 is the width and element 1 the height.
  int32_t small[2], large[2], picture[2];
  FIELDREF b{};
  b.kind = FR_SPECIAL, b.special = 3; // 4 characters
  FMfieldDisplayWidth(small, d, 1, 0, &b);
  b.special = 8; // 23 characters
  FMfieldDisplayWidth(large, d, 1, 0, &b);
  EXPECT_GT(small[0], 0);
  EXPECT_GT(small[1], 0);
  EXPECT_GT(large[0], small[0]);
  EXPECT_EQ(large[1], small[1]) << "one line of the same font";
  // The counts are 4 and 23, so the widths stand as 6 to 25. Multiplying crosswise avoids a
  // division and needs no knowledge of the font.
  EXPECT_EQ(large[0] * 6, small[0] * 25) << "(count + 2) characters";
  // Clears the special id left from the last case before the kind changes.
  b = FIELDREF{};
  b.kind = FR_FIELD, b.valueType = 3; // a picture: 12 characters doubled
  FMfieldDisplayWidth(picture, d, 1, 0, &b);
  // The height is made of whole text lines and stays within half the width, so it is rounded down
  // to the line.
  EXPECT_EQ(picture[1] % small[1], 0) << "whole lines";
  EXPECT_LE(picture[1], picture[0] / 2);
}

} // namespace

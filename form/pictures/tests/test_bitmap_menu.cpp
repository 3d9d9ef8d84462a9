// The Bitmap's value menu: its two entries appended (the paste entry greyed
// without a picture on the clipboard) or, in design mode, only described;
// a record that carries a value menu already gets none; the commands of
// the entries paste the clipboard or a picture file, and a paste from a
// clipboard without picture keeps the picture. The property-menu filter
// leaves out what does not apply and greys a frame value the frame cannot
// take.
#include "fmbitmap.h"
#include "fmdesignsvc.h"
#include "formtest.h"

#include <cvtest/files.h>
#include <win/dialogs.h>
#include <cvtest/dib.h>
#include <win/le.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> makeDib(int w, int h) { return cvtest::makeDib24(w, h, uint8_t(0x55)); }

class BitmapMenu : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    b_ = BMbitmap(FMCREATEOBJECTOFCLASS(doc_, &BitmapClass));
    auto insert = Rs2Slot<RS2_INSERTCHILD>(doc_->head.cls, FO_insertChild);
    ASSERT_TRUE(insert && insert(doc_, b_, 1, nullptr, 0) == 0);
    RS2RECT r{0, 0, 2880, 2880};
    Rs2SetObjectRect(b_, &r);
    emptyClipboard();
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    emptyClipboard();
    Rs2ForgetPropertyCommands();
    FormFixture::TearDown();
  }
  static void emptyClipboard() {
    if (OpenClipboard(nullptr)) EmptyClipboard(), CloseClipboard();
  }
  static void clipPicture(int w, int h) {
    SRVBITMAP p;
    SrvBitmapInit(&p);
    auto dib = makeDib(w, h);
    ASSERT_EQ(SrvBitmapSetDIB(&p, dib.data(), dib.size()), 0);
    ASSERT_EQ(SrvBitmapToClipboard(&p, nullptr), 0);
    SrvBitmapClear(&p);
  }
  void givePicture(int w, int h) {
    auto dib = makeDib(w, h);
    ASSERT_EQ(SrvBitmapSetDIB(&b_->picture, dib.data(), dib.size()), 0);
  }
  uint16_t filter(uint16_t phase, uint8_t *record) {
    return Rs2Slot<RS2_FILTERMENU>(&BitmapClass, FO_filterPropertyMenu)(b_, 0, 0, phase, record);
  }
  uint32_t command(uint16_t id) { return Rs2Slot<FO_COMMAND>(&BitmapClass, FO_command)(b_, id, nullptr); }
  FORMMGR *doc_ = nullptr;
  FORMBITMAP *b_ = nullptr;
};

TEST_F(BitmapMenu, EntriesByModeAndClipboard) {
  struct Case {
    const char *what;
    bool design, clip, carried;
    int appended;  // entries on the popup
    bool greyed;   // the paste entry
    uint16_t base; // the record's base id
  } cases[] = {
      {"data mode, a picture on the clipboard", false, true, false, 2, false, 5},
      {"data mode, nothing on the clipboard", false, false, false, 2, true, 5},
      {"design mode: only described", true, true, false, 0, false, 5},
      {"a value menu is there already", false, true, true, 0, false, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rs2ForgetPropertyCommands();
    emptyClipboard();
    if (c.clip) clipPicture(2, 2);
    doc_->docFlags =
        c.design ? uint16_t(doc_->docFlags | DF_DESIGNMODE) : uint16_t(doc_->docFlags & ~DF_DESIGNMODE);
    HMENU popup = CreatePopupMenu();
    uint8_t record[PMENTRY_SIZE] = {};
    CvPutLe16(record + PMV_MENU, uint16_t(reinterpret_cast<uintptr_t>(popup)));
    CvPutLe16(record + PMV_BASEID, 3);
    CvPutLe32(record + PMV_RESULT, 0xDEADBEEF);
    if (c.carried) CvPutLe16(record + PMV_ITEMS, 1);
    filter(PMV_PHASE_BUILD, record);
    ASSERT_EQ(GetMenuItemCount(popup), c.appended);
    if (c.appended) {
      EXPECT_EQ(GetMenuItemID(popup, 0), 10243u);
      EXPECT_EQ(GetMenuItemID(popup, 1), 10244u);
      char text[64];
      GetMenuString(popup, 0, text, sizeof text, MF_BYPOSITION);
      EXPECT_STREQ(text, "&Einf\xFCgen");
      GetMenuString(popup, 1, text, sizeof text, MF_BYPOSITION);
      EXPECT_STREQ(text, "Einf\xFCgen a&us...");
      EXPECT_EQ((GetMenuState(popup, 0, MF_BYPOSITION) & MF_GRAYED) != 0, c.greyed);
      EXPECT_FALSE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_GRAYED);
    }
    EXPECT_EQ(CvGetLe16(record + PMV_BASEID), c.base);
    if (!c.carried) {
      EXPECT_EQ(CvGetLe32(record + PMV_RESULT), 0u);
      EXPECT_EQ(PMvalueItemOf(0, 10243), BMV_PASTE);
      EXPECT_EQ(PMvalueItemOf(0, 10244), BMV_PASTEFROMFILE);
    } else {
      EXPECT_EQ(PMvalueItemOf(0, 10243), 0);
    }
    DestroyMenu(popup);
  }
}

TEST_F(BitmapMenu, TheEntriesCommandsPaste) {
  uint8_t record[PMENTRY_SIZE] = {};
  filter(PMV_PHASE_BUILD, record); // commands 10240 (paste) and 10241 (from a file)
  clipPicture(6, 4);
  EXPECT_EQ(command(10240), 0u);
  EXPECT_EQ(b_->picture.width, 6);
  EXPECT_TRUE(b_->obj.foFlags & BMF_HASCONTENT);
  // A clipboard without picture is refused and the picture stays.
  emptyClipboard();
  EXPECT_EQ(command(10240), uint32_t(FMERR_NOPASTE));
  EXPECT_EQ(b_->picture.width, 6);
  // From a file.
  cvtest::TempDir dir("bmmenu");
  SRVBITMAP p;
  SrvBitmapInit(&p);
  auto dib = makeDib(9, 2);
  ASSERT_EQ(SrvBitmapSetDIB(&p, dib.data(), dib.size()), 0);
  std::string file = dir.path() + "/b.png";
  ASSERT_EQ(SrvBitmapSaveFile(&p, file.c_str()), 0);
  SrvBitmapClear(&p);
  CvDialogDriver driver;
  driver.fileDialog = [file](const CvFileDialogInfo &, std::string &out) { return out = file, true; };
  CvInstallDialogDriver(driver);
  EXPECT_EQ(command(10241), 0u);
  EXPECT_EQ(b_->picture.width, 9);
  // A command that is no value item goes on to the parent: nothing changes.
  command(10300);
  EXPECT_EQ(b_->picture.width, 9);
}

TEST_F(BitmapMenu, TheFilterLeavesOutAndGreys) {
  struct Case {
    const char *what;
    uint16_t id;
    uint8_t subKind;
    uint32_t value;
    bool leftOut, greyed;
  } cases[] = {
      {"property 53", 53, 0, 0, true, false},
      {"property 97", 97, 0, 0, true, false},
      {"property 187", 187, 0, 0, true, false},
      {"a thickness that fits", FOPROP_FRAMETHICKNESS, 5, 30, false, false},
      {"a thickness wider than the object", FOPROP_FRAMETHICKNESS, 5, 2000, false, true},
      {"the zoom", 138, 0, 0, false, false},
  };
  b_->frame = FRAMEVALUE{FS_SOLID, 0, 15};
  b_->obj.foFlags &= uint16_t(~BMF_FITFRAME);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t e[PMENTRY_SIZE] = {};
    CvPutLe16(e + PMENTRY_PROPID, c.id);
    e[PMENTRY_SUBKIND] = c.subKind;
    CvPutLe32(e + PMENTRY_VALUE, c.value);
    CvPutLe16(e + PMENTRY_PROPFLAGS, PMP_OUTSIDEDESIGN);
    filter(PROPMENU_FILTER, e);
    EXPECT_EQ((CvGetLe16(e + PMENTRY_FLAGS) & PME_LEAVEOUT) != 0, c.leftOut);
    EXPECT_EQ((CvGetLe16(e + PMENTRY_STATE) & PMS_GREYED) != 0, c.greyed);
  }
}

} // namespace

// The commands of an OLE field on its value object and the document's OLE
// hooks: copy puts the part on the library's clipboard, clear and cut take
// it away, a field that may not be edited refuses and keeps its object, a
// read-only or an empty field answers its codes, and the document's paste
// and verb requests reach only an OLE object.
#include "fmole.h"

#include "fieldservices.h"
#include "fieldtest.h"
#include "fmerrors.h"
#include "fmbitmap.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"

#include <cvtest/files.h>
#include <olestorage.h>
#include <rs2errors.h>
#include <rs2value.h>
#include <win/le.h>

#include <gtest/gtest.h>

namespace {

class OleFieldCommands : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    service_ = VoleServiceNew();
    session_->oleService = service_;
    d_ = makeDoc();
    // A window, for the container that paste and insert need.
    window_ = CreateWindow("STATIC", "", WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    d_->window = reinterpret_cast<uintptr_t>(window_);
    d_->docFlags &= uint16_t(~DF_DESIGNMODE);
    d_->runFlags |= RF_EDITMODE;
    f_ = boundField(d_, FR_UNBOUND);
  }
  void TearDown() override {
    FieldFixture::TearDown();
    DestroyWindow(window_);
    EXPECT_EQ(VoleLiveObjects(service_), 0);
    VoleServiceFree(service_);
    EXPECT_EQ(VoleStorageLive(), 0);
  }
  // Gives the field a text object and opens its OLE editor.
  void giveObject() {
    std::string path = dir_.file("notiz.txt");
    cvtest::spit(path, "Notiz\n");
    std::vector<uint8_t> bytes;
    ASSERT_EQ(VoleStorageFromFile(service_, path.c_str(), 0, bytes), VOLE_OK);
    ASSERT_EQ(Rs2SetBlobValue(&f_->value, RS2VT_OLE, bytes.data(), bytes.size()), 0);
    ASSERT_EQ(JOVopenOleEdit(&f_->obj, nullptr, 1), 0);
    ASSERT_TRUE(FormOLE_is(f_->valueObject));
  }
  FORMOLE *value() { return FormOLE_of(f_->valueObject); }
  // Whether the value object holds a part (its site made on demand).
  bool hasPart() { return FormOLE_getSite(value()) != nullptr; }
  HWND window_ = nullptr;
  VOLESERVICE *service_ = nullptr;
  FORMMGR *d_ = nullptr;
  FORMFIELD *f_ = nullptr;
  cvtest::TempDir dir_{"cvole"};
};

TEST_F(OleFieldCommands, CopyClearAndCut) {
  giveObject();
  EXPECT_EQ(FormOLE_fieldCopy(&f_->obj), 0);
  EXPECT_TRUE(VoleClipboardHasData(service_));
  EXPECT_TRUE(hasPart()) << "a copy keeps the object";
  EXPECT_EQ(FormOLE_fieldClear(&f_->obj), 0);
  EXPECT_FALSE(hasPart());
  EXPECT_EQ(FormOLE_fieldClear(&f_->obj), RS2ERR_EMPTY) << "nothing left to clear";
  EXPECT_EQ(FormOLE_fieldCut(&f_->obj), FMERR_NOCUT) << "an empty object cannot be copied, so not cut";
  // Paste brings the copied object back; cut takes it again.
  EXPECT_EQ(FormOLE_fieldInsertObject(&f_->obj, 0), 0);
  ASSERT_TRUE(hasPart());
  EXPECT_STREQ(value()->site->name, "Text");
  EXPECT_EQ(FormOLE_fieldCut(&f_->obj), 0);
  EXPECT_FALSE(hasPart());
  JOVcloseOleEdit(&f_->obj);
}

TEST_F(OleFieldCommands, AReadOnlyFieldRefusesAndKeepsItsObject) {
  giveObject();
  f_->fieldFlags |= FFF_READONLY;
  struct Case {
    const char *what;
    uint16_t (*run)(FORMOBJ *);
  } cases[] = {
      {"clear", FormOLE_fieldClear},
      {"cut", FormOLE_fieldCut},
      {"paste", [](FORMOBJ *f) { return FormOLE_fieldInsertObject(f, 0); }},
      {"insert", FormOLE_fieldPasteSpecial},
      {"update", FormOLE_fieldUpdateLink},
      {"verb", FormOLE_fieldDoVerb},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.run(&f_->obj), FMERR_FIELDREADONLY) << c.what;
    EXPECT_TRUE(hasPart()) << c.what;
  }
  EXPECT_EQ(FormOLE_fieldCopy(&f_->obj), 0) << "copying changes nothing";
  f_->fieldFlags &= uint16_t(~FFF_READONLY);
  JOVcloseOleEdit(&f_->obj);
}

TEST_F(OleFieldCommands, FailuresAnswerTheirCodes) {
  giveObject();
  EXPECT_EQ(FormOLE_fieldUpdateLink(&f_->obj), FMERR_OLEUPDATE) << "an embedded object has no link";
  VoleClipboardSetFile(service_, nullptr);
  EXPECT_EQ(FormOLE_fieldInsertObject(&f_->obj, 1), FMERR_OLEPASTE) << "nothing to paste";
  EXPECT_EQ(FormOLE_fieldPasteSpecial(&f_->obj), FMERR_OLEINSERT) << "the insert dialog was cancelled";
  EXPECT_TRUE(hasPart()) << "every failure keeps the object";
  EXPECT_EQ(FormOLE_fieldDoVerb(&f_->obj), 0);
  EXPECT_EQ(std::string(VoleJournalLine(service_, VoleJournalCount(service_) - 1)),
            "verb show: Text notiz.txt");
  JOVcloseOleEdit(&f_->obj);
}

TEST_F(OleFieldCommands, DocumentRequestsReachOnlyAnOleObject) {
  EXPECT_NE(FormOLE_insertObject(d_, 0), 0) << "no current object: the ordinary paste runs";
  d_->activeObject = f_;
  EXPECT_NE(FormOLE_insertObject(d_, 0xFFFF), 0) << "a field without editor answers no";
  EXPECT_EQ(OLE2ISINPLACECTN(d_), 0);
  giveObject();
  cvtest::spit(dir_.file("b.txt"), "b\n");
  VoleClipboardSetFile(service_, dir_.file("b.txt").c_str());
  EXPECT_EQ(FormOLE_insertObject(d_, 0xFFFF), 0) << "the field hands the request to its OLE object";
  EXPECT_EQ(FormOLE_verbCommand(d_, OLE_VERBCMD_FIRST), 0);
  EXPECT_EQ(std::string(VoleJournalLine(service_, VoleJournalCount(service_) - 1)),
            "verb show: Text notiz.txt");
  // In-place: a site whose part shows itself.
  SITECRVNFORM::SITESHOW(FormOLE_getSite(value()), 0);
  EXPECT_EQ(OLE2ISINPLACECTN(d_), 1);
  EXPECT_EQ(session_->oleHiddenSites, 1);
  SITECRVNFORM::SITESHOW(FormOLE_getSite(value()), 1);
  EXPECT_EQ(session_->oleHiddenSites, 0);
  d_->activeObject = nullptr;
  JOVcloseOleEdit(&f_->obj);
}

// The value menu of a linked text object in data mode and in design mode,
// and its entries' commands.
TEST_F(OleFieldCommands, ValueMenuOffersPasteInsertVerbsAndUpdate) {
  std::string path = dir_.file("link.txt");
  cvtest::spit(path, "alt\n");
  FORMOLE *o = FormOLE_of(add(d_, &OLEClass, 0, 0, 1440, 1440));
  ASSERT_EQ(FormOLE_insertFile(o, path.c_str(), 1), 1);
  auto build = [&](uint8_t *record) {
    Rs2ForgetPropertyCommands();
    return Rs2Slot<RS2_FILTERMENU>(&OLEClass, FO_filterPropertyMenu)(o, 0, 0, PMV_PHASE_BUILD, record);
  };
  struct Case {
    bool design;
    int items; // entries on the record's popup
  } cases[] = {{false, 8}, {true, 1}};
  for (const auto &c : cases) {
    d_->docFlags =
        c.design ? uint16_t(d_->docFlags | DF_DESIGNMODE) : uint16_t(d_->docFlags & ~DF_DESIGNMODE);
    HMENU popup = CreatePopupMenu();
    uint8_t record[PMENTRY_SIZE] = {};
    CvPutLe16(record + PMV_MENU, uint16_t(reinterpret_cast<uintptr_t>(popup)));
    build(record);
    // paste, paste link, insert, separator, two verbs, separator, update
    EXPECT_EQ(GetMenuItemCount(popup), c.items) << (c.design ? "design" : "data");
    EXPECT_EQ(CvGetLe16(record + PMV_ITEMS), 6) << "three entries, two verbs, the update";
    char text[64];
    GetMenuString(popup, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, c.design ? "OLE-Objekt definieren" : "&Einf\xFCgen");
    if (!c.design) {
      EXPECT_TRUE(GetMenuState(popup, 0, MF_BYPOSITION) & MF_GRAYED) << "nothing to paste";
      GetMenuString(popup, 4, text, sizeof text, MF_BYPOSITION);
      EXPECT_STREQ(text, "&Anzeigen Text Verbinding...");
    }
    DestroyMenu(popup);
  }
  // The commands: 10240 + n for the entries in their order.
  d_->docFlags |= DF_DESIGNMODE;
  uint8_t record[PMENTRY_SIZE] = {};
  build(record);
  auto command = [&](uint16_t id) { return Rs2Slot<FO_COMMAND>(&OLEClass, FO_command)(o, id, nullptr); };
  cvtest::spit(path, "neu\n");
  EXPECT_EQ(command(10245), 1u) << "update now";
  EXPECT_EQ(command(10243), 1u) << "the first verb";
  EXPECT_EQ(std::string(VoleJournalLine(service_, VoleJournalCount(service_) - 1)),
            "verb show: Text link.txt");
  EXPECT_EQ(command(10240), 0u) << "nothing to paste";
  Rs2ForgetPropertyCommands();
}

} // namespace

// The Field's property menu and commands: the filter entry added outside
// design mode (greyed on a one-to-one link) and the only one kept there,
// the picture entry by binding and display type, the removed entries, and
// the picture assistant library: accepted, emptied, cancelled, missing,
// and reached through a recorded property command.
#include "fieldservices.h"
#include "fmdesignsvc.h"
#include "formfield.h"
#include "formtest.h"
#include "tablelink.h"

#include <win/dialogs.h>

#include <pixassist.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace formtest;

namespace {

struct Entry {
  uint8_t bytes[PMENTRY_SIZE] = {};
  void set16(int at, uint16_t v) { bytes[at] = uint8_t(v), bytes[at + 1] = uint8_t(v >> 8); }
  uint16_t get16(int at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
  // An entry as the menu builder makes it of a property shown in either mode.
  static Entry property(uint16_t id) {
    Entry e;
    e.set16(PMENTRY_PROPID, id);
    e.set16(PMENTRY_PROPFLAGS, PMP_OUTSIDEDESIGN);
    return e;
  }
  bool removed() const { return get16(PMENTRY_FLAGS) & PME_LEAVEOUT; }
  bool greyed() const { return get16(PMENTRY_STATE) & PMS_GREYED; }
  std::string text() const { return reinterpret_cast<const char *>(bytes + 6); }
};

class FieldCommands : public FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    master_ = FMCREATETABLELINK(session_, "KUNDEN");
    master_->linkFlags |= TL_PRIMARY;
    oneToOne_ = FMCREATETABLELINK(session_, "ADRESSE");
    FMADDTABLELINK(oneToOne_, master_, TL_ONETOONE);
    doc_->dataModel = master_;
    FMSETTABLESESSION(doc_, master_);
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    Rs2ForgetPropertyCommands();
    FormFixture::TearDown();
  }
  FORMFIELD *field(uint8_t kind, TABLELINK *link = nullptr, uint16_t display = FDT_PLAIN) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 1440, 360));
    f->displayType = display;
    f->binding.kind = kind;
    f->binding.link = link;
    f->binding.field = 1;
    return f;
  }
  static uint16_t filter(FORMFIELD *f, uint16_t phase, Entry &e) {
    return Rs2Slot<RS2_FILTERMENU>(&FieldClass, FO_filterPropertyMenu)(f, 0, 0, phase, e.bytes);
  }
  // The directory of the test program; the assistant lies in its ../lib.
  static std::string programDirectory() {
    char path[4096] = {0};
    GetModuleFileName(nullptr, path, sizeof path);
    std::string p = path;
    return p.substr(0, p.find_last_of('/'));
  }
  // Answers the assistant's dialog by typing the text (or cancelling).
  static void answer(const char *text) {
    CvDialogDriver driver;
    std::string t = text ? text : "";
    bool cancel = !text;
    driver.dialog = [t, cancel](const CvDialogInfo &info) {
      if (cancel) return CvDriverPress(info.hwnd, IDCANCEL), false;
      CvDriverType(info.hwnd, IDC_PIXTEXT, t.c_str());
      CvDriverPress(info.hwnd, IDOK);
      return false;
    };
    CvInstallDialogDriver(driver);
  }
  FORMMGR *doc_ = nullptr;
  TABLELINK *master_ = nullptr, *oneToOne_ = nullptr;
};

TEST_F(FieldCommands, OutsideDesignModeATableFieldOffersItsFilterOnly) {
  doc_->docFlags &= ~DF_DESIGNMODE;
  struct Case {
    TABLELINK *link;
    bool greyed;
  } cases[] = {{master_, false}, {oneToOne_, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.link->tableName);
    FORMFIELD *f = field(FR_FIELD, c.link);
    Entry added = Entry::property(0);
    EXPECT_EQ(filter(f, 1, added), 0);
    EXPECT_EQ(added.get16(PMENTRY_PROPID), 1);
    EXPECT_EQ(added.text(), "Filter...");
    EXPECT_EQ(added.greyed(), c.greyed);
    EXPECT_TRUE(added.get16(PMENTRY_PROPFLAGS) & PMP_OUTSIDEDESIGN);
    EXPECT_EQ(filter(f, PROPMENU_FILTER, added), 0);
    EXPECT_FALSE(added.removed()) << "the filter entry stays";
    Entry colour = Entry::property(FFP_COLOR);
    filter(f, PROPMENU_FILTER, colour);
    EXPECT_TRUE(colour.removed()) << "every other entry goes";
  }
  // An unbound field adds nothing.
  Entry none;
  filter(field(FR_UNBOUND), 1, none);
  EXPECT_EQ(none.get16(PMENTRY_PROPID), 0);
}

// The entries of design mode, by binding and display type.
TEST_F(FieldCommands, DesignEntriesFollowBindingAndDisplayType) {
  struct Case {
    const char *what;
    uint8_t kind;
    uint16_t display;
    uint16_t id;
    bool removed, greyed;
    uint16_t becomes; // property id of the entry afterwards (0: unchanged)
  } cases[] = {
      {"unbound radio buttons have no picture entry", FR_UNBOUND, FDT_RADIO, FFP_RASTEROP, true, false, 0},
      {"an unbound plain field gets the picture command", FR_UNBOUND, FDT_PLAIN, FFP_RASTEROP, false, false,
       2},
      {"a calculated field has no picture entry", FR_FORMULA, FDT_PLAIN, FFP_RASTEROP, true, false, 0},
      {"a table field gets the picture command", FR_FIELD, FDT_PLAIN, FFP_RASTEROP, false, false, 2},
      {"55 is not offered", FR_UNBOUND, FDT_PLAIN, FFP_OUTPUT55, true, false, 0},
      {"the magnification of a text field", FR_FIELD, FDT_PLAIN, FFP_MAGNIFY, true, false, 0},
      {"68 of a calculated field", FR_FORMULA, FDT_PLAIN, FFP_SUPPRESSBLANK, false, true, 0},
      {"97 of a special field", FR_SPECIAL, FDT_PLAIN, FFP_COMMITFLAG, false, true, 0},
      {"the font of radio buttons", FR_UNBOUND, FDT_RADIO, FFP_FONT, true, false, 0},
      {"the font of a plain field", FR_UNBOUND, FDT_PLAIN, FFP_FONT, false, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMFIELD *f = field(c.kind, c.kind == FR_FIELD || c.kind == FR_SPECIAL ? master_ : nullptr, c.display);
    Entry e = Entry::property(c.id);
    EXPECT_EQ(filter(f, PROPMENU_FILTER, e), 0);
    EXPECT_EQ(e.removed(), c.removed);
    EXPECT_EQ(e.greyed(), c.greyed);
    if (c.becomes) {
      EXPECT_EQ(e.get16(PMENTRY_PROPID), c.becomes);
      EXPECT_EQ(e.text(), "Eingabemaske...");
    }
  }
}

TEST_F(FieldCommands, ThePictureAssistantEditsThePicture) {
  std::string dir = programDirectory();
  struct Case {
    const char *before, *typed, *after;
  } cases[] = {
      {"###", "&&-##", "&&-##"}, // accepted
      {"###", "", nullptr},      // accepting an empty picture removes it
      {"###", nullptr, "###"},   // cancelled: unchanged
      {nullptr, "99", "99"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed ? c.typed : "(Abbruch)");
    FORMFIELD *f = field(FR_UNBOUND);
    FFsetPicture(f, c.before);
    answer(c.typed);
    EXPECT_EQ(FFrunPictureAssistant(&f->obj, 0, dir.c_str()), 0);
    if (c.after) {
      ASSERT_NE(f->binding.picture, nullptr);
      EXPECT_STREQ(f->binding.picture, c.after);
    } else {
      EXPECT_EQ(f->binding.picture, nullptr);
    }
  }
}

TEST_F(FieldCommands, AMissingAssistantIsReportedAsMissing) {
  TempDir empty;
  FORMFIELD *f = field(FR_UNBOUND);
  FFsetPicture(f, "###");
  std::string dir = empty.file("");
  dir.pop_back();
  EXPECT_EQ(FFrunPictureAssistant(&f->obj, 0, dir.c_str()), SRVERR_NOTFOUND);
  EXPECT_EQ(FFrunPictureAssistant(&f->obj, 0, ""), SRVERR_NOTFOUND) << "never a bare name";
  EXPECT_STREQ(f->binding.picture, "###");
}

// A file of the assistant's name that is no library does not load (out of
// memory, as the host reports it); a library without the entry is loaded,
// left uncalled and freed. Either way the picture stays.
TEST_F(FieldCommands, AnAssistantThatDoesNotLoadOrLacksItsEntry) {
  struct Case {
    const char *what;
    bool library; // a real shared library (without the entry), else junk
    uint16_t code;
  } cases[] = {
      {"not a library", false, SRVERR_NOMEM},
      {"a library without CreatePixAssist", true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer gives up on loading a copy of a system library.
    if (c.library) continue;
#endif
    TempDir dir;
    std::string lib = dir.file(PIXASSIST_FILE);
    if (c.library) {
      // The C library's mathematics (a library that surely lacks the entry).
      Dl_info info{};
      ASSERT_TRUE(dladdr(reinterpret_cast<void *>(static_cast<double (*)(double)>(&::lgamma)), &info));
      std::filesystem::copy_file(info.dli_fname, lib);
    } else {
      std::ofstream(lib) << "kein Code";
    }
    FORMFIELD *f = field(FR_UNBOUND);
    FFsetPicture(f, "###");
    answer("AAA"); // would be typed if the dialog came up
    std::string path = dir.file("");
    path.pop_back();
    EXPECT_EQ(FFrunPictureAssistant(&f->obj, 0, path.c_str()), c.code);
    ASSERT_NE(f->binding.picture, nullptr);
    EXPECT_STREQ(f->binding.picture, "###");
  }
}

TEST_F(FieldCommands, ThePictureCommandRunsTheAssistant) {
  FORMFIELD *f = field(FR_UNBOUND);
  RS2PROPCOMMAND picture{};
  picture.property = 2;
  picture.info = RS2PC_COMMANDENTRY;
  Rs2RecordPropertyCommand(10300, &picture);
  answer("AAA");
  EXPECT_EQ(Rs2Slot<FO_COMMAND>(&FieldClass, FO_command)(f, 10300, nullptr), 0u);
  ASSERT_NE(f->binding.picture, nullptr);
  EXPECT_STREQ(f->binding.picture, "AAA");
  // Command 2504 replaces the child; the old child loses its owner.
  FORMOBJ *old = add(f, &BoxClass, 0, 0, 10, 10), *now = add(f, &BoxClass, 0, 0, 10, 10);
  old->ownerObj = &f->obj;
  f->child = old;
  Rs2Slot<FO_COMMAND>(&FieldClass, FO_command)(f, 2504, now);
  EXPECT_EQ(f->child, now);
  EXPECT_EQ(old->ownerObj, nullptr);
}

} // namespace

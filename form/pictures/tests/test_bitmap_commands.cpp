// The file commands of a Bitmap: pasting from a picture file chosen in the
// file dialog, a file that is no picture refused with 0x8418 naming it and
// the picture kept, and copy or cut to a file, where only a written file
// clears the picture (a cancelled dialog keeps it); a graphic field's
// commands on its Bitmap value object run when the field may be edited and
// are refused, the picture kept, when it may not.
#include "fieldservices.h"
#include "fieldtest.h"
#include "fmbitmap.h"
#include "fmneighbours.h"
#include "formtest.h"

#include <cvtest/files.h>
#include <rs2errors.h>
#include <cvtest/dib.h>
#include <win/le.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// One grey value is enough here: these tests compare width and emptiness, never pixels.
std::vector<uint8_t> makeDib(int w, int h) { return cvtest::makeDib24(w, h, uint8_t(0x40)); }

// Fixture with one Bitmap placed in a document, scripted file dialogs and a record of the posted
// errors. Nothing is shown on screen, and each test sets the next dialog's answer before it runs a
// command.
class BitmapFiles : public formtest::FormFixture {
 protected:
  void SetUp() override {
    FormFixture::SetUp();
    doc_ = makeDoc();
    b_ = BMbitmap(FMCREATEOBJECTOFCLASS(doc_, &BitmapClass));
    auto insert = Rs2Slot<RS2_INSERTCHILD>(doc_->head.cls, FO_insertChild);
    ASSERT_TRUE(insert && insert(doc_, b_, 1, nullptr, 0) == 0);
    posted_ = std::make_unique<formtest::PostedErrors>();
  }
  void TearDown() override {
    // The installed driver holds a pointer to this fixture and writes to titles_, so it must be
    // gone before the fixture is.
    CvRemoveDialogDriver();
    posted_.reset();
    FormFixture::TearDown();
  }
  // The file dialogs answer path (cancel when empty); their titles are kept.
  void answer(const std::string &path) {
    CvDialogDriver d;
    // The path is captured by value because the dialog opens after answer has returned. Returning
    // false stands for cancel. A later answer replaces the driver, but titles_ goes on growing
    // across calls.
    d.fileDialog = [this, path](const CvFileDialogInfo &info, std::string &out) {
      titles_.push_back(info.title);
      out = path;
      return !path.empty();
    };
    CvInstallDialogDriver(d);
  }
  // Sets the picture directly in the record, without the refit or the has-content flag a command
  // would bring. A failing ASSERT leaves only this helper, not the calling test.
  void givePicture(int w, int h) {
    auto dib = makeDib(w, h);
    ASSERT_EQ(SrvBitmapSetDIB(&b_->picture, dib.data(), dib.size()), 0);
  }
  FORMMGR *doc_ = nullptr;
  FORMBITMAP *b_ = nullptr;
  std::unique_ptr<formtest::PostedErrors> posted_;
  std::vector<std::string> titles_;
  cvtest::TempDir dir_;
};

TEST_F(BitmapFiles, PasteFromFileTakesThePictureAndRefusesWhatIsNoPicture) {
  SRVBITMAP source;
  SrvBitmapInit(&source);
  auto dib = makeDib(7, 3);
  ASSERT_EQ(SrvBitmapSetDIB(&source, dib.data(), dib.size()), 0);
  std::string png = dir_.path() + "/neu.png";
  ASSERT_EQ(SrvBitmapSaveFile(&source, png.c_str()), 0);
  SrvBitmapClear(&source);
  answer(png);
  EXPECT_EQ(BMpasteFromFile(doc_, &b_->obj), 0);
  EXPECT_EQ(b_->picture.width, 7);
  EXPECT_TRUE(b_->obj.foFlags & BMF_HASCONTENT);
  // The title is in the Windows code page, where FC is the letter ü.
  EXPECT_EQ(titles_.at(0), "Einf\xFCgen aus einer Grafikdatei");

  std::string junk = dir_.path() + "/kaputt.png";
  // The name and the first four bytes look like a PNG, so the refusal has to come from decoding
  // the contents.
  cvtest::spit(junk, "\x89PNG but nothing more");
  answer(junk);
  EXPECT_EQ(BMpasteFromFile(doc_, &b_->obj), SRVERR_BADPICTURE);
  EXPECT_EQ(b_->picture.width, 7) << "the old picture stays";
  // One failed paste posts two errors in this order: the picture error first, then the read error,
  // whose text carries the file name.
  EXPECT_EQ(posted_->codes, (std::vector<uint16_t>{SRVERR_BADPICTURE, FMERR_READ}));
  ASSERT_EQ(posted_->texts.size(), 2u);
  EXPECT_NE(posted_->texts[1].find("kaputt.png"), std::string::npos) << "the file is named";

  answer("");
  EXPECT_EQ(BMpasteFromFile(doc_, &b_->obj), 0) << "cancelled";
  EXPECT_EQ(b_->picture.width, 7);
}

TEST_F(BitmapFiles, CutToFileClearsThePictureOnlyOnceTheFileIsWritten) {
  struct Case {
    const char *what;
    std::string path; // empty: the dialog is cancelled
    uint16_t code;
    bool kept;
  } cases[] = {
      {"cancelled", "", 0, true},
      {"into a folder that does not exist", "/nonexistent-folder/x.png", SRVERR_NOTFOUND, true},
      {"a name without picture format", "x.pcx", SRVERR_PICTUREKIND, true},
      {"written", "", 0, false},
  };
  // These paths lie in the temporary folder and are filled in here. The last row needs its path,
  // since an empty one would count as a cancelled dialog.
  cases[2].path = dir_.path() + "/x.pcx";
  cases[3].path = dir_.path() + "/cut.bmp";
  for (const Case &c : cases) {
    // Every row starts with a picture of its own, so the outcome does not depend on the row
    // before. The written row stays last because the check for an empty Bitmap after the loop
    // relies on the picture being gone.
    givePicture(4, 4);
    answer(c.path);
    // The last argument 1 asks for a cut, 0 further down for a copy.
    EXPECT_EQ(BMcopyToFileDialog(doc_, &b_->obj, 1), c.code) << c.what;
    EXPECT_EQ(!SrvBitmapIsEmpty(&b_->picture), c.kept) << c.what;
  }
  EXPECT_EQ(titles_.back(), "Ausschneiden und in eine Grafikdatei kopieren");
  SRVBITMAP back;
  SrvBitmapInit(&back);
  EXPECT_EQ(SrvBitmapLoadFile(&back, cases[3].path.c_str()), 0);
  EXPECT_EQ(back.width, 4);
  SrvBitmapClear(&back);
  // Nothing to copy: the empty answer, no dialog.
  size_t asked = titles_.size();
  EXPECT_EQ(BMcopyToFileDialog(doc_, &b_->obj, 0), RS2ERR_EMPTY);
  EXPECT_EQ(titles_.size(), asked);
}

class GraphicFieldCommands : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    d_ = makeDoc();
    // Design mode off and edit mode on: the field's commands are tried as in data entry, where the
    // read-only flag decides.
    d_->docFlags &= uint16_t(~DF_DESIGNMODE);
    d_->runFlags |= RF_LANGEVENTS | RF_EDITMODE;
    f_ = boundField(d_, FR_UNBOUND);
    f_->obj.head.stateFlags |= SF_FOCUSPATH | SF_KEYFOCUS;
    f_->value.type = FV_PICTURE;
    f_->value.flags = FVF_BLANK;
    posted_ = std::make_unique<formtest::PostedErrors>();
  }
  void TearDown() override {
    // The value object opened by a test is closed while the field and its document still exist.
    JOVcloseGraphicEdit(&f_->obj);
    posted_.reset();
    FieldFixture::TearDown();
  }
  // Opens the field's graphic editing when there is no value object yet and otherwise hands back
  // the one in place; null when the value object is not a Bitmap. Asking again in each round also
  // covers a command that dropped the object.
  FORMBITMAP *valueObject() {
    if (!FFvalueObject(&f_->obj)) JOVopenGraphicEdit(&f_->obj, nullptr, 1);
    void *v = FFvalueObject(&f_->obj);
    return BMisBitmap(v) ? BMbitmap(v) : nullptr;
  }
  FORMMGR *d_ = nullptr;
  FORMFIELD *f_ = nullptr;
  std::unique_ptr<formtest::PostedErrors> posted_;
};

TEST_F(GraphicFieldCommands, RunOnAnEditableFieldAndAreRefusedOnAReadOnlyOne) {
  struct Case {
    const char *what;
    uint16_t (*command)(FORMOBJ *);
    bool readOnly;
    uint16_t code;
    bool kept;
  } cases[] = {
      {"clear", BMfieldClear, false, 0, false},
      {"clear of a read-only field", BMfieldClear, true, FMERR_FIELDREADONLY, true},
      {"cut", BMfieldCut, false, 0, false},
      {"cut of a read-only field", BMfieldCut, true, FMERR_FIELDREADONLY, true},
      {"paste of a read-only field", BMfieldPaste, true, FMERR_FIELDREADONLY, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMBITMAP *b = valueObject();
    ASSERT_NE(b, nullptr);
    auto dib = makeDib(3, 3);
    ASSERT_EQ(SrvBitmapSetDIB(&b->picture, dib.data(), dib.size()), 0);
    // Set or cleared in every round, because the field is shared: otherwise the read-only clear
    // would make the following cut fail too.
    f_->fieldFlags =
        c.readOnly ? uint16_t(f_->fieldFlags | FFF_READONLY) : uint16_t(f_->fieldFlags & ~FFF_READONLY);
    EXPECT_EQ(c.command(&f_->obj), c.code);
    EXPECT_EQ(!SrvBitmapIsEmpty(&b->picture), c.kept);
  }
}

TEST_F(GraphicFieldCommands, ScrollActionsMoveThePictureWithinItsSize) {
  FORMBITMAP *b = valueObject();
  ASSERT_NE(b, nullptr);
  auto dib = makeDib(400, 300); // 6000 x 4500 twips, far larger than the field
  ASSERT_EQ(SrvBitmapSetDIB(&b->picture, dib.data(), dib.size()), 0);
  // The picture was put in directly, so the content size that bounds the scrolling must be
  // computed before the first action.
  BMcontentSize(b);
  // Two device points one pixel apart are converted and subtracted, which leaves the twips of one
  // pixel without the offset of the origin.
  int32_t one[4] = {0, 0, 1, 1}, tw[4];
  Rs2DeviceToForm(d_, tw, one, 2);
  int32_t unit = tw[2] - tw[0], w = b->obj.head.width;
  // The rows form one sequence, each starting from the scroll position the last one left, so they
  // cannot be reordered. Across: unit, 2 unit, back to unit, then on by the object's width to unit
  // + w, back to unit, and finally 0. Down: one pixel by 2067, back to 0 by 2066, and a second
  // 2066 stays at 0.
  struct Case {
    uint16_t action;
    int32_t x, y; // afterwards
  } cases[] = {
      {2065, unit, 0}, {2065, 2 * unit, 0}, {2064, unit, 0},     {2067, unit, tw[3] - tw[1]},
      {2066, unit, 0}, {2066, unit, 0},     {2069, unit + w, 0}, {2072, unit, 0},
      {2068, 0, 0}, // never left of the picture's start
  };
  for (const Case &c : cases) {
    // The action is given to the field, but the scroll position is read from its value object,
    // which is what moves.
    EXPECT_EQ(BMfieldScroll(&f_->obj, c.action), 0) << c.action;
    EXPECT_EQ(b->scrollX, c.x) << c.action;
    EXPECT_EQ(b->scrollY, c.y) << c.action;
  }
}

} // namespace

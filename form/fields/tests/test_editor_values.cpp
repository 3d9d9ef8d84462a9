// The graphic and OLE value editors over the Bitmap and OLE services:
// this test program links its own recording versions of those services
// (what the Bitmap and OLE classes will answer), so the editor's opening,
// loading, commit and its action table can be checked call by call.
#include "fieldtest.h"
#include "fmdatamode.h"
#include "fmeditor.h"
#include "ffvalue.h"
#include "fmhooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Service names in call order since the last clear. Tests compare either the whole list, which
// also proves that nothing else was called, or only its last entry.
std::vector<std::string> g_calls;
// Only the answer of recordSetFromValue; the other recorders ignore it. SetUp puts it back to 0,
// so an error set by one test does not reach the next.
uint16_t g_loadError = 0;
// The storage block held on behalf of the OLE object. It is owned here: oleSetStorage frees the
// block it replaces, TearDown frees the last one, and oleGetStorage lends the pointer without
// giving it up.
void *g_storage = nullptr;

// Returns r unchanged, so that a recorder can log its call and answer in one expression.
uint16_t note(const char *what, uint16_t r = 0) {
  g_calls.push_back(what);
  return r;
}

// The Bitmap's services, through their hooks: recorded (the value setter
// answering g_loadError).
uint16_t recordSetFromValue(FORMOBJ *, void *) { return note("BMsetFromValue", g_loadError); }
uint16_t recordClear(FORMOBJ *) { return note("BMfieldClear"); }
uint16_t recordCopy(FORMOBJ *) { return note("BMfieldCopy"); }
uint16_t recordCut(FORMOBJ *) { return note("BMfieldCut"); }
uint16_t recordPaste(FORMOBJ *) { return note("BMfieldPaste"); }
// The clear argument becomes part of the recorded name, so the action table can tell cut to file
// from copy to file, which share this service.
uint16_t recordCopyToFile(FORMOBJ *, uint16_t clear) {
  return note(clear ? "BMfieldCopyToFile+clear" : "BMfieldCopyToFile");
}
uint16_t recordPasteFromFile(FORMOBJ *) { return note("BMfieldPasteFromFile"); }
uint16_t recordScroll(FORMOBJ *, uint16_t) { return note("BMfieldScroll"); }
// The comma operator drops the result of note, so the answer is 1 for both marking and unmarking.
int recordMark(FORMOBJ *, uint16_t on, uint16_t) { return note(on ? "BMmark+" : "BMmark-"), 1; }

// With on false each hook is set to null, which takes the recorders out again. A recorder added
// above needs its line here too, or it is never called.
void hookBitmapServices(bool on) {
  FMsetHook_BMsetFromValue(on ? recordSetFromValue : nullptr);
  FMsetHook_BMfieldClear(on ? recordClear : nullptr);
  FMsetHook_BMfieldCopy(on ? recordCopy : nullptr);
  FMsetHook_BMfieldCut(on ? recordCut : nullptr);
  FMsetHook_BMfieldPaste(on ? recordPaste : nullptr);
  FMsetHook_BMfieldCopyToFile(on ? recordCopyToFile : nullptr);
  FMsetHook_BMfieldPasteFromFile(on ? recordPasteFromFile : nullptr);
  FMsetHook_BMfieldScroll(on ? recordScroll : nullptr);
  FMsetHook_BMmarkEditing(on ? recordMark : nullptr);
}

// ---- the services of the OLE class, as this test has them ------------------------------------------
uint16_t oleClear(FORMOBJ *) { return note("OLEclear"); }
uint16_t oleCopy(FORMOBJ *) { return note("OLEcopy"); }
uint16_t oleCut(FORMOBJ *) { return note("OLEcut"); }
uint16_t oleInsert(FORMOBJ *, uint16_t link) { return note(link ? "OLEinsert+link" : "OLEinsert"); }
uint16_t olePasteSpecial(FORMOBJ *) { return note("OLEpasteSpecial"); }
uint16_t oleUpdateLink(FORMOBJ *) { return note("OLEupdateLink"); }
uint16_t oleVerb(FORMOBJ *) { return note("OLEverb"); }
uint16_t oleScroll(FORMOBJ *, uint16_t) { return note("OLEscroll"); }
int oleMark(FORMOBJ *, uint16_t on, uint16_t) { return note(on ? "OLEmark+" : "OLEmark-"), 1; }
// Not recorded, so reading the storage leaves no trace in the call lists that the tests compare.
void *oleGetStorage(FORMOBJ *) { return g_storage; }
// Takes ownership of the new block after freeing the old one. The two must be different blocks,
// since the pointer kept would otherwise be to freed memory.
void oleSetStorage(FORMOBJ *, void *storage) {
  note("OLEsetStorage");
  SrvFree(g_storage);
  g_storage = storage;
}

void hookOleServices(bool on) {
  FMsetHook_FormOLE_fieldClear(on ? oleClear : nullptr);
  FMsetHook_FormOLE_fieldCopy(on ? oleCopy : nullptr);
  FMsetHook_FormOLE_fieldCut(on ? oleCut : nullptr);
  FMsetHook_FormOLE_fieldInsertObject(on ? oleInsert : nullptr);
  FMsetHook_FormOLE_fieldPasteSpecial(on ? olePasteSpecial : nullptr);
  FMsetHook_FormOLE_fieldUpdateLink(on ? oleUpdateLink : nullptr);
  FMsetHook_FormOLE_fieldDoVerb(on ? oleVerb : nullptr);
  FMsetHook_FormOLE_fieldScroll(on ? oleScroll : nullptr);
  FMsetHook_FormOLE_markEditing(on ? oleMark : nullptr);
  FMsetHook_FormOLE_getStorage(on ? oleGetStorage : nullptr);
  FMsetHook_FormOLE_setStorage(on ? oleSetStorage : nullptr);
}

} // namespace

namespace {

// Gives each test an unbound field in a document that is out of design mode and in edit mode, with
// both sets of recorders in place.
class ValueEditors : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    d_ = makeDoc();
    d_->docFlags &= uint16_t(~DF_DESIGNMODE);
    d_->runFlags |= RF_LANGEVENTS | RF_EDITMODE;
    f_ = boundField(d_, FR_UNBOUND);
    // The focus flags are written directly, so the field counts as focused without any focus event
    // having run.
    f_->obj.head.stateFlags |= SF_FOCUSPATH | SF_KEYFOCUS;
    g_calls.clear();
    g_loadError = 0;
    hookBitmapServices(true);
    hookOleServices(true);
  }
  void TearDown() override {
    // The hooks come out before the storage is freed and before the base TearDown, so nothing
    // called from there can reach the recorders or g_storage.
    hookBitmapServices(false);
    hookOleServices(false);
    SrvFree(g_storage);
    // The pointer must become null here, because oleSetStorage in a later test frees whatever it
    // finds and would free this block twice.
    g_storage = nullptr;
    FieldFixture::TearDown();
  }
  // Stores three bytes under the given value type, which may also be FV_OLE; the commit test
  // counts on the size 3. A failing ASSERT leaves only this helper, and the calling test goes on.
  void givePicture(uint8_t type) {
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(Rs2SetBlobValue(&f_->value, type, bytes, sizeof bytes), 0);
  }
  // Calls the family's action function directly, with no event dispatch in between. The result is
  // the function's own answer, where the table test reads 0 without a service call as passing the
  // action up.
  uint32_t act(uint16_t action, bool ole) {
    EVENTPACKET p;
    Rs2InitActionPacket(&p, action, nullptr);
    p.target = f_;
    return ole ? JOVoleEditAction(&f_->obj, &p) : JOVgraphicEditAction(&f_->obj, &p);
  }
  FORMMGR *d_ = nullptr;
  FORMFIELD *f_ = nullptr;
};

TEST_F(ValueEditors, AGraphicFieldWithoutAPictureShowsNothingButOpensAnEmptyEditor) {
  f_->value.type = FV_PICTURE;
  f_->value.flags = FVF_BLANK;
  JOVshowGraphicValue(&f_->obj, nullptr, 1);
  EXPECT_EQ(f_->valueObject, nullptr) << "nothing to show";
  EXPECT_EQ(Rs2Head(f_)->firstChild, nullptr) << "the object made to show it is gone";
  ASSERT_EQ(JOVopenGraphicEdit(&f_->obj, nullptr, 1), 0);
  ASSERT_NE(f_->valueObject, nullptr);
  EXPECT_TRUE(f_->valueFlags & FVL_GRAPHIC);
  EXPECT_TRUE(f_->obj.selFlags & SEL_HASEDITOR);
  // The list was not cleared after JOVshowGraphicValue, so the single entry also proves that
  // showing the blank value loaded nothing.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"BMsetFromValue"})) << "loaded with the blank picture";
  JOVcloseGraphicEdit(&f_->obj);
  EXPECT_EQ(f_->valueObject, nullptr);
  EXPECT_FALSE(f_->valueFlags & FVL_VALUEOBJECT);
}

TEST_F(ValueEditors, AShownValueIsKeptUntilHiddenAndALoadErrorDropsTheObject) {
  givePicture(FV_PICTURE);
  JOVshowGraphicValue(&f_->obj, nullptr, 1);
  ASSERT_NE(f_->valueObject, nullptr);
  JOVhideGraphicValue(&f_->obj);
  EXPECT_EQ(f_->valueObject, nullptr);
  // From here each load answers 0x8101. Showing is checked by its effect alone, while opening must
  // also hand the code back; after both, valueObject has to be null.
  g_loadError = 0x8101;
  JOVshowGraphicValue(&f_->obj, nullptr, 1);
  EXPECT_EQ(f_->valueObject, nullptr);
  EXPECT_EQ(JOVopenGraphicEdit(&f_->obj, nullptr, 1), 0x8101) << "the load's error";
  EXPECT_EQ(f_->valueObject, nullptr) << "the field keeps no editor";
  EXPECT_EQ(Rs2Head(f_)->firstChild, nullptr);
}

TEST_F(ValueEditors, TheOleEditorTakesTheStorageAndCommitsItBack) {
  givePicture(FV_OLE);
  ASSERT_EQ(JOVopenOleEdit(&f_->obj, nullptr, 1), 0);
  EXPECT_TRUE(f_->valueFlags & FVL_OLEOBJ);
  EXPECT_FALSE(f_->obj.selFlags & SEL_HASEDITOR) << "only the graphic family sets it here";
  ASSERT_NE(g_storage, nullptr) << "the object owns the storage now";
  EXPECT_EQ(JOVcommitOleEdit(&f_->obj, 1), 0) << "nothing edited: nothing to commit";
  // Setting the flag on the value object stands in for a user's edit. Without it the commit has
  // nothing to do, as the call before showed.
  FMobj(f_->valueObject)->selFlags |= SEL_EDITING;
  // Drops the calls made while opening, so that the list below holds only those of the commit.
  g_calls.clear();
  EXPECT_EQ(JOVcommitOleEdit(&f_->obj, 1), 0);
  EXPECT_EQ(f_->value.type, FV_OLE);
  ASSERT_NE(f_->value.data.blob, nullptr);
  EXPECT_EQ(f_->value.data.blob->size, 3u) << "the field's value is the object's storage";
  // Both blocks are freed by their own holders, the field's value and g_storage, so a shared
  // pointer would be freed twice.
  EXPECT_NE(static_cast<void *>(f_->value.data.blob), g_storage)
      << "a copy of its own: the object keeps its storage";
  EXPECT_FALSE(f_->obj.selFlags & SEL_EDITING);
  // The mark is taken off once and set again. No OLEsetStorage appears, so the commit reads the
  // object's storage but does not replace it.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"OLEmark-", "OLEmark+"}));
  JOVcloseOleEdit(&f_->obj);
}

TEST_F(ValueEditors, TheActionsOfBothFamilies) {
  // Field view is on for the whole table; the last check turns it off to see the difference for a
  // move.
  d_->runFlags |= RF_FIELDVIEW;
  struct Case {
    uint16_t action;
    const char *graphic; // the service called, or a code, or "up"
    const char *ole;
  } cases[] = {
      {ACT_SCROLL_LINEUP, "BMfieldScroll", "OLEscroll"},
      {ACT_DELETE_LEFT, "BMfieldClear", "OLEclear"},
      {ACT_DELETE_RIGHT, "BMfieldClear", "OLEclear"},
      {ACT_CLEAR, "BMfieldClear", "OLEclear"},
      {ACT_DELETE_WORDLEFT, "0x863E", "0x863E"},
      {ACT_CUT, "BMfieldCut", "OLEcut"},
      {ACT_COPY, "BMfieldCopy", "OLEcopy"},
      {ACT_PASTE, "BMfieldPaste", "OLEinsert"},
      {ACT_CUT_TO_FILE, "BMfieldCopyToFile+clear", "0x863E"},
      {ACT_COPY_TO_FILE, "BMfieldCopyToFile", "0x863E"},
      {ACT_PASTE_FROM_FILE, "BMfieldPasteFromFile", "0x863E"},
      {ACT_OLE_ACTION, "0x863E", "OLEverb"},
      {ACT_OLE_INSERT_LINK, "up", "OLEinsert+link"},
      {ACT_OLE_PASTE_SPECIAL, "up", "OLEpasteSpecial"},
      {ACT_OLE_UPDATE_LINK, "up", "OLEupdateLink"},
      {ACT_TOGGLE_INSERT, "0x863E", "0x863E"},
      {ACT_MEMOVIEW_ON, "0x840C", "0x840C"},
      {ACT_NEXT_RECORD, "up", "up"},
  };
  for (const Case &c : cases) {
    for (bool ole : {false, true}) {
      // Cleared for each action and family, or a service called by the previous case would be
      // taken for this one's result.
      g_calls.clear();
      uint32_t r = act(c.action, ole);
      std::string want = ole ? c.ole : c.graphic, got;
      // Sixteen bytes are enough: a 32-bit answer gives at most 0x and eight digits, 11 characters
      // with the closing zero.
      char code[16];
      std::snprintf(code, sizeof code, "0x%04X", unsigned(r));
      // A recorded service wins over the returned code. ACT_CUT_TO_FILE gives
      // BMfieldCopyToFile+clear for a graphic; for OLE nothing is recorded and the answer 0x863E
      // becomes the text; ACT_NEXT_RECORD records nothing and answers 0, hence up.
      if (!g_calls.empty())
        got = g_calls.back();
      else if (r)
        got = code;
      else
        got = "up";
      EXPECT_EQ(got, want) << "action " << c.action << (ole ? " (OLE)" : " (graphic)");
    }
  }
  d_->runFlags &= uint16_t(~RF_FIELDVIEW);
  g_calls.clear();
  act(ACT_MOVE_LEFT, false);
  EXPECT_TRUE(g_calls.empty()) << "moves outside field view go up";
}

// The same field gets a picture and then a text, with no close in between, so the second call has
// to change the editor family by itself.
TEST_F(ValueEditors, AnUnboundFieldsEditorFollowsTheKindOfItsNewValue) {
  FIELDVALUE picture;
  Rs2InitValue(&picture);
  const uint8_t bytes[] = {9};
  ASSERT_EQ(Rs2SetBlobValue(&picture, FV_PICTURE, bytes, 1), 0);
  EXPECT_EQ(FFadaptUnboundEditor(&f_->obj, &picture), 0);
  EXPECT_TRUE(f_->valueFlags & FVL_GRAPHIC) << "a picture opens the graphic editor";
  Rs2FreeValue(&picture);
  FIELDVALUE text;
  Rs2InitValue(&text);
  ASSERT_EQ(Rs2SetTextValue(&text, "Wort"), 0);
  EXPECT_EQ(FFadaptUnboundEditor(&f_->obj, &text), 0);
  EXPECT_TRUE(f_->valueFlags & FVL_TEXTEDITOR) << "a text closes it and opens the text editor";
  EXPECT_EQ(f_->value.type, FV_TEXT) << "the kept picture was replaced";
  Rs2FreeValue(&text);
  // The second call left the text editor open, so the test closes it before the fixture takes the
  // field down.
  JOVCLOSEEDIT(&f_->obj);
}

} // namespace

// The field editor in data mode on a real KUNDEN table: typing into a
// field replaces its value (or, in field view, edits at the caret), the
// commit puts the text and leaving data mode posts it; refusals (outside
// edit mode, read-only fields and links, characters a number field cannot
// take) leave the table as it was; a refused commit keeps the editor open
// with the typed text; the editing state survives a refresh; an editor
// destroyed with its container leaves no pointer behind.
#include "dmtest.h"
#include "fmdatamode.h"
#include "fmeditor.h"
#include "ffvalue.h"

#include <rs2edit.h>

#include <gtest/gtest.h>

#include <string>

using datatest::Rows;

namespace {

using datatest::kThree;

// Tests share one KUNDEN link and two fields: name_ on field 2 and number_ on field 1. A test
// calls run() to enter data mode, focus() to pick the field, then type() and act() to hand packets
// straight to the field's key and action handlers.
class Editor : public dmtest::FormToRun {
 protected:
  void SetUp() override {
    FormToRun::SetUp();
    link_ = model(false);
    name_ = bind(2, 0);
    number_ = bind(1, 400);
  }
  // The binding members are written directly, not through FFsetBinding. link_ is copied here, so
  // SetUp must create the model before it binds a field.
  FORMFIELD *bind(uint16_t n, int32_t top) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, top, 2880, 360));
    f->binding.kind = FR_FIELD;
    f->binding.link = link_;
    f->binding.field = n;
    return f;
  }
  // With editMode false the document stays in data mode without edit mode, the state that the F9
  // refusal and the locked-record test need. A failing ASSERT leaves this helper, not the calling
  // test.
  void run(bool editMode = true) {
    ASSERT_EQ(FDMDATAMODE(doc_), 0);
    if (editMode) { ASSERT_EQ(FDMenterEditMode(doc_), 0); }
  }
  // The field takes the focus as an arrival gives it.
  void focus(FORMFIELD *f) {
    // Both fields lose the focus bits first, so that one of the two at most is on the focus path
    // afterwards.
    for (FORMFIELD *g : {name_, number_}) g->obj.head.stateFlags &= uint16_t(~(SF_FOCUSPATH | SF_KEYFOCUS));
    f->obj.head.stateFlags |= SF_FOCUSPATH | SF_KEYFOCUS;
    doc_->activeObject = f;
  }
  // Sends one key packet per character and stops at the first nonzero answer, which it returns.
  // After a refusal the rest of the text is never sent; 0 means that each character was taken.
  uint32_t type(FORMFIELD *f, const std::string &text) {
    uint32_t r = 0;
    for (char c : text) {
      EVENTPACKET p;
      // The cast to uint8_t keeps a character above 127 from being sign-extended into a negative
      // key code.
      Rs2InitKeyPacket(&p, 0, uint8_t(c), 0, 0);
      p.target = f;
      if ((r = JOVKEYEDIT(&f->obj, &p))) return r;
    }
    return r;
  }
  uint32_t act(FORMFIELD *f, uint16_t action) {
    EVENTPACKET p;
    Rs2InitActionPacket(&p, action, nullptr);
    p.target = f;
    return JOVACTIONEDIT(&f->obj, &p);
  }
  static std::string editorText(FORMFIELD *f) {
    // The marker text tells a missing editor from one whose text is empty. The flag is tested
    // before valueObject is read as a text editor.
    if (!f->valueObject || !(f->valueFlags & FVL_TEXTEDITOR)) return "<no editor>";
    size_t n = 0;
    const char *t = Rs2EditGetText(f->valueObject, &n);
    return std::string(t, n);
  }
  TABLELINK *link_ = nullptr;
  FORMFIELD *name_ = nullptr, *number_ = nullptr;
};

TEST_F(Editor, TypingReplacesTheValueAndLeavingDataModePostsIt) {
  run();
  focus(name_);
  EXPECT_EQ(type(name_, "Zimmer"), 0u);
  EXPECT_EQ(editorText(name_), "Zimmer") << "the first character replaced the whole value";
  EXPECT_TRUE(name_->obj.selFlags & SEL_EDITING);
  // An answer of 0 means the value was accepted. This puts the text into the link's record but
  // leaves the editor object standing; JOVCLOSEEDIT below is what removes it.
  EXPECT_EQ(JOVCANCLOSEEDIT(&name_->obj, 1, 0), 0);
  EXPECT_FALSE(name_->obj.selFlags & SEL_EDITING) << "the value was taken";
  EXPECT_EQ(text(link_, 2), "Zimmer");
  JOVCLOSEEDIT(&name_->obj);
  EXPECT_EQ(name_->valueObject, nullptr);
  EXPECT_FALSE(name_->obj.selFlags & SEL_HASEDITOR);
  // Success is 1 here, while FDMDATAMODE in run() reports success with 0. The stored rows are
  // compared only after this call, because leaving data mode posts the record.
  EXPECT_EQ(FDMEXITDATAMODE(doc_, 0), 1);
  EXPECT_EQ(stored("KUNDEN"), (Rows{{10, "Zimmer"}, {20, "Berg"}, {30, "Cornelius"}}));
}

TEST_F(Editor, FieldViewEditsAtTheCaretWithTheEditingActions) {
  run();
  focus(name_);
  ASSERT_EQ(FFopenEditor(&name_->obj), 1);
  EXPECT_EQ(act(name_, ACT_FIELDVIEW_ON), 0u);
  EXPECT_TRUE(doc_->runFlags & RF_FIELDVIEW);
  EXPECT_EQ(type(name_, "s"), 0u);
  EXPECT_EQ(editorText(name_), "Abels") << "field view keeps the value and types at its end";
  // Each step works on the text and caret the previous one left, so the order matters. In "bel",
  // moving left puts the caret between e and l; selecting to the start then marks "be", and
  // deleting right removes that selection, leaving "l".
  struct Step {
    uint16_t action;
    const char *text;
  } steps[] = {
      {ACT_MOVE_HOME, "Abels"}, {ACT_DELETE_RIGHT, "bels"},
      {ACT_MOVE_END, "bels"},   {ACT_DELETE_LEFT, "bel"},
      {ACT_MOVE_LEFT, "bel"},   {ACT_SELECT_OFFSET + ACT_MOVE_HOME, "bel"},
      {ACT_DELETE_RIGHT, "l"},  {ACT_CLEAR, ""},
  };
  for (const Step &s : steps) {
    EXPECT_EQ(act(name_, s.action), 0u) << s.action;
    EXPECT_EQ(editorText(name_), s.text) << "after action " << s.action;
  }
  EXPECT_EQ(type(name_, "Kurz"), 0u);
  EXPECT_EQ(act(name_, ACT_FIELDVIEW_OFF), 0u);
  EXPECT_FALSE(doc_->runFlags & RF_FIELDVIEW);
  // No separate JOVCANCLOSEEDIT is needed here: asking whether the field may be left already
  // commits "Kurz" to the record.
  EXPECT_EQ(FFcanDepart(&name_->obj, 0), 0);
  EXPECT_EQ(text(link_, 2), "Kurz");
}

TEST_F(Editor, RefusalsStopTheKeyAndLeaveTheTableAsItWas) {
  struct Case {
    const char *what;
    bool editMode;
    // Runs after data mode and focus are set up, so it changes a live field or link. The lambdas
    // capture nothing, which lets them convert to this plain function pointer.
    void (*prepare)(FORMFIELD *f, TABLELINK *l);
    uint16_t code;
  } cases[] = {
      {"outside edit mode", false, [](FORMFIELD *, TABLELINK *) {}, FMERR_PRESSF9},
      {"a read-only field", true, [](FORMFIELD *f, TABLELINK *) { f->fieldFlags |= FFF_READONLY; },
       FMERR_FIELDREADONLY},
      {"a summary", true, [](FORMFIELD *f, TABLELINK *) { f->binding.summaryOp = SUMOP_COUNT; },
       FMERR_FIELDREADONLY},
      {"a read-only table", true, [](FORMFIELD *, TABLELINK *l) { l->linkFlags |= TL_READONLY; },
       FMERR_TABLEREADONLY},
      {"a read-only link on an empty row", true,
       [](FORMFIELD *f, TABLELINK *l) {
         // Two conditions together: the link refuses edits and the field stands on a row without a
         // valid record. This yields a code of its own instead of the read-only table one.
         l->linkFlags |= TL_NOEDIT;
         f->obj.selFlags |= SEL_NOVALIDRECORD;
       },
       FMERR_NOINSERTHERE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    run(c.editMode);
    focus(name_);
    c.prepare(name_, link_);
    // Drops codes posted while entering data mode, so the comparison below sees just those of the
    // key press.
    posted().clear();
    EXPECT_EQ(type(name_, "X"), c.code);
    EXPECT_EQ(posted(), (std::vector<uint16_t>{c.code})) << "reported once";
    EXPECT_FALSE(name_->obj.selFlags & SEL_EDITING);
    // The fields and the link live on through the whole loop, so whatever prepare set is taken
    // back before the next case.
    name_->fieldFlags &= uint16_t(~FFF_READONLY);
    name_->binding.summaryOp = 0;
    name_->obj.selFlags &= uint16_t(~SEL_NOVALIDRECORD);
    link_->linkFlags &= uint16_t(~(TL_NOEDIT | TL_READONLY));
    EXPECT_EQ(FDMEXITDATAMODE(doc_, 0), 1);
    EXPECT_EQ(stored("KUNDEN"), kThree);
  }
}

TEST_F(Editor, ALockedRecordIsEditableOutsideEditModeAndAnEditingFieldIsNotCheckedAgain) {
  run(false);
  focus(name_);
  link_->state |= RS_LOCKED;
  EXPECT_EQ(FFCANEDIT(&name_->obj, 1), 0) << "no F9 needed for a locked record";
  link_->state &= uint16_t(~RS_LOCKED);
  // FFCANEDIT with 1 has marked the field as editing, and that mark outlasts the lock removed just
  // above.
  EXPECT_TRUE(FFisEditing(&name_->obj));
  // A summary would normally be refused as read-only, so the 0 below shows that the check was
  // skipped.
  name_->binding.summaryOp = SUMOP_COUNT;
  EXPECT_EQ(FFCANEDIT(&name_->obj, 0), 0) << "already editing: no check, nothing opened";
  name_->binding.summaryOp = 0;
  EXPECT_EQ(FFcheckEditable(&name_->obj), 0);
  // The editing mark has to go first, otherwise FFcheckEditable would answer 0 as it did just
  // above. The expected code is then the read-only one, although the document is also outside edit
  // mode.
  FFsetEditingFlag(&name_->obj, 0);
  name_->fieldFlags |= FFF_READONLY;
  EXPECT_EQ(FFcheckEditable(&name_->obj), FMERR_FIELDREADONLY) << "the menu check reports nothing";
  name_->fieldFlags &= uint16_t(~FFF_READONLY);
}

TEST_F(Editor, ANumberFieldRefusesLettersAndARefusedCommitKeepsTheText) {
  run();
  focus(number_);
  EXPECT_EQ(type(number_, "a"), FMERR_BADCHAR);
  EXPECT_EQ(type(number_, "42"), 0u);
  EXPECT_EQ(editorText(number_), "42");
  // Two records with one key: the post is refused, the edit stays.
  EXPECT_EQ(JOVCANCLOSEEDIT(&number_->obj, 1, 0), 0);
  EXPECT_EQ(number(link_, 1), 42);
  // Field view and the clear empty the editor first, so the digits that follow are its whole text.
  act(number_, ACT_FIELDVIEW_ON);
  act(number_, ACT_CLEAR);
  EXPECT_EQ(type(number_, "99999999999"), 0u) << "the mask takes digits of any length";
  posted().clear();
  // 99999999999 exceeds 2147483647, the largest 32-bit signed value. The mask cannot catch this,
  // so the refusal comes at the commit.
  EXPECT_NE(JOVCANCLOSEEDIT(&number_->obj, 1, 0), 0) << "too large for a long integer";
  EXPECT_EQ(editorText(number_), "99999999999") << "the typed text stays for the user to correct";
  EXPECT_TRUE(number_->obj.selFlags & SEL_EDITING);
  EXPECT_TRUE(Rs2EditIsActive(number_->valueObject));
  EXPECT_EQ(number(link_, 1), 42) << "the record keeps the last taken value";
}

TEST_F(Editor, TheEditingStateSurvivesARefreshAndItsValueIsFreed) {
  run();
  focus(name_);
  act(name_, ACT_FIELDVIEW_ON);
  ASSERT_EQ(type(name_, "ine"), 0u);
  // Selects offsets 1 to 3 of "Abeline", the letters "be", so that the restore has a selection
  // other than a plain caret to bring back.
  int32_t a = 1, b = 3;
  Rs2EditSetProperty(name_->valueObject, RS2EP_SELSTART, &a);
  Rs2EditSetProperty(name_->valueObject, RS2EP_SELEND, &b);
  FIELDEDITSTATE s;
  ASSERT_EQ(FFsaveEditState(&name_->obj, &s, 1), 1);
  EXPECT_EQ(s.link, link_);
  EXPECT_EQ(s.fieldNumber, 2);
  EXPECT_TRUE(s.valueKept);
  EXPECT_TRUE(s.fieldView);
  // The refresh closes the editor and leaves field view.
  JOVCLOSEEDIT(&name_->obj);
  // Field view is switched off so that finding it on again after the restore proves it came from
  // the saved state.
  FDMsetFieldView(doc_, 0);
  FFrestoreEditState(&name_->obj, &s);
  EXPECT_EQ(editorText(name_), "Abeline");
  EXPECT_TRUE(name_->obj.selFlags & SEL_EDITING);
  EXPECT_TRUE(doc_->runFlags & RF_FIELDVIEW);
  // Starting from -1 makes a property call that writes nothing fail the comparison.
  int32_t got[2] = {-1, -1};
  Rs2EditGetProperty(name_->valueObject, RS2EP_SELSTART, &got[0]);
  Rs2EditGetProperty(name_->valueObject, RS2EP_SELEND, &got[1]);
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[1], 3);
  EXPECT_FALSE(s.valueKept) << "the kept value was freed";
  // Another binding gets nothing back, and the saved value is freed all the same.
  ASSERT_EQ(FFsaveEditState(&name_->obj, &s, 1), 1);
  // The saved state now names field 3 while name_ is bound to field 2. The restore must open
  // nothing, yet it still frees the kept value, so the caller has no value to release either way.
  s.fieldNumber = 3;
  JOVCLOSEEDIT(&name_->obj);
  FFrestoreEditState(&name_->obj, &s);
  EXPECT_EQ(name_->valueObject, nullptr);
  EXPECT_FALSE(s.valueKept);
}

TEST_F(Editor, AnEditorDestroyedWithItsContainerLeavesNoPointerBehind) {
  run();
  FORMOBJ *region = add(&name_->obj, &EditRegionClass, 60, 60, 2000, 240);
  focus(name_);
  // The region becomes the editor's container, so destroying the region destroys the editor too,
  // while the field still refers to it through valueObject. That pointer and both editor flags
  // must be cleared by then.
  ASSERT_EQ(JOVOPENEDIT(&name_->obj, region, 0), 0);
  ASSERT_NE(name_->valueObject, nullptr);
  EXPECT_EQ(Rs2Head(name_->valueObject)->container, &region->head);
  Rs2DestroyObject(region); // a display-type change takes the region away
  EXPECT_EQ(name_->valueObject, nullptr);
  EXPECT_FALSE(name_->valueFlags & FVL_VALUEOBJECT);
  EXPECT_FALSE(name_->obj.selFlags & SEL_HASEDITOR);
  // Everything that asks the field now sees no editor (no use of freed memory).
  EXPECT_EQ(FFvalueObject(&name_->obj), nullptr);
  // Without an editor there is nothing to commit, so closing is allowed, and the JOVCLOSEEDIT that
  // follows must tolerate the null pointer.
  EXPECT_EQ(JOVCANCLOSEEDIT(&name_->obj, 1, 0), 0);
  JOVCLOSEEDIT(&name_->obj);
  EXPECT_EQ(FFopenEditor(&name_->obj), 1) << "a new editor can be opened";
  EXPECT_EQ(editorText(name_), "Abel");
}

TEST_F(Editor, ObjectsForgetARememberedNeighbourThatGoes) {
  run();
  FORMOBJ *box = add(doc_, &BoxClass, 0, 800, 600, 200);
  // One field remembers the box as next and the other as previous, so both directions are covered
  // by a single destroy.
  name_->obj.rememberedNext = box;
  number_->obj.rememberedPrev = box;
  Rs2DestroyObject(box);
  EXPECT_EQ(name_->obj.rememberedNext, nullptr) << "no pointer to the gone object is kept";
  EXPECT_EQ(number_->obj.rememberedPrev, nullptr);
}

TEST_F(Editor, AFieldOffTheFocusPathOpensNoEditor) {
  name_->obj.head.objFlags &= ~OF_HITOUTSIDEDESIGN; // fields take part from their creation
  run();
  // Closes an editor that may be open already, so the null check at the end speaks for
  // FFopenEditor alone.
  JOVCLOSEEDIT(&name_->obj);
  focus(number_);
  // Here 0 means that no editor was opened, whereas JOVOPENEDIT answers 0 on success.
  EXPECT_EQ(FFopenEditor(&name_->obj), 0);
  EXPECT_EQ(name_->valueObject, nullptr);
}

// ---- views ----------------------------------------------------------------------------------

TEST(EditorViews, TheThreeViewsFollowEachOther) {
  // Zero-initialised, so the run flags start at 0 and the whole word can be compared after each
  // step.
  FORMMGR d{};
  struct Step {
    // The setters return 1 when they changed the view and 0 when it was already so or the change
    // was refused.
    int (*set)(FORMMGR *, uint16_t);
    uint16_t on;
    int changed;
    uint16_t flags; // run flags afterwards
  } steps[] = {
      {FDMsetFieldView, 1, 1, RF_FIELDVIEW},
      {FDMsetFieldView, 1, 0, RF_FIELDVIEW},
      {FDMsetPersistentView, 1, 1, RF_FIELDVIEW | RF_PERSISTENTVIEW},
      {FDMsetFieldView, 0, 0, RF_FIELDVIEW | RF_PERSISTENTVIEW}, // refused in persistent view
      {FDMsetMemoView, 1, 1, RF_FIELDVIEW | RF_PERSISTENTVIEW | RF_MEMOVIEW},
      {FDMsetMemoView, 0, 1, RF_FIELDVIEW | RF_PERSISTENTVIEW}, // persistent keeps field view
      {FDMsetPersistentView, 0, 1, 0},
      {FDMsetMemoView, 1, 1, RF_FIELDVIEW | RF_MEMOVIEW},
      {FDMsetMemoView, 0, 1, 0},
  };
  int i = 0;
  // The steps build on one another. Memo view off keeps field view while persistent view is on,
  // but clears it in the last step, where persistent view is off. Switching persistent view off
  // takes field view with it.
  for (const Step &s : steps) {
    EXPECT_EQ(s.set(&d, s.on), s.changed) << "step " << i;
    EXPECT_EQ(d.runFlags, s.flags) << "step " << i;
    ++i;
  }
}

} // namespace

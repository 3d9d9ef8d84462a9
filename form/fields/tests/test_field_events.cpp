// The Field's built-in event handling as far as it is built: the arrival
// check, the button zone of a drop-down field under the mouse, a packet
// that already has a result, ditto and text commands without an editor,
// the keys of a focused field and the actions it passes up.
#include "fieldservices.h"
#include "fmactions.h"
#include "formfield.h"
#include "fieldtest.h"
#include "formtest.h"
#include "tablelink.h"

#include <windows.h>

#include <algorithm>
#include <vector>

using namespace formtest;

namespace {

class FieldEvents : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    doc_ = docWithModel("KUNDEN");
    doc_->docFlags &= ~DF_DESIGNMODE;
    link_ = doc_->dataModel;
  }
  FORMFIELD *field(uint16_t display = FDT_PLAIN) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 2880, 360));
    f->displayType = display;
    return f;
  }
  static uint32_t deliver(FORMFIELD *f, uint16_t event, EVENTPACKET &p) {
    p.eventId = event;
    p.target = f;
    return FMevent_Field(f, &p);
  }
  FORMMGR *doc_ = nullptr;
  TABLELINK *link_ = nullptr;
};

TEST_F(FieldEvents, TheArrivalCheck) {
  struct Case {
    const char *what;
    bool focusObject, mayFocus, tableField, infoLoaded;
    uint32_t result;
  } cases[] = {
      {"a field that may take the focus", true, true, false, false, 0},
      {"not a focus object", false, true, false, false, FMERR_NOTHANDLED},
      {"an object that takes no part in data mode", true, false, false, false, FMERR_NOTHANDLED},
      {"a table field whose table information is missing", true, true, true, false, FMERR_NOTHANDLED},
      {"a table field of a loaded table", true, true, true, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMFIELD *f = field();
    if (!c.focusObject) f->obj.foFlags &= ~FOF_FOCUSOBJECT;
    EXPECT_TRUE(f->obj.head.objFlags & OF_HITOUTSIDEDESIGN) << "every new field takes part in data mode";
    if (!c.mayFocus) f->obj.head.objFlags &= ~OF_HITOUTSIDEDESIGN;
    if (c.tableField) {
      f->binding.kind = FR_FIELD;
      f->binding.link = link_;
      f->binding.field = 1;
    }
    link_->mode =
        c.infoLoaded ? uint16_t(link_->mode | LM_INFOLOADED) : uint16_t(link_->mode & ~LM_INFOLOADED);
    EVENTPACKET p;
    Rs2InitEventPacket(&p);
    deliver(f, 2, p);
    EXPECT_EQ(p.result, c.result);
  }
}

TEST_F(FieldEvents, TheButtonZoneOfADropDownField) {
  FORMFIELD *f = field(FDT_DROPDOWN);
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  p.u.mouse.x = 2700, p.u.mouse.y = 100; // inside the rightmost 360 twips
  deliver(f, 8, p);
  EXPECT_TRUE(f->valueFlags & FVL_BUTTONZONE);
  deliver(f, 9, p);
  EXPECT_FALSE(f->valueFlags & FVL_BUTTONZONE);
  p.u.mouse.x = 100;
  deliver(f, 8, p);
  EXPECT_FALSE(f->valueFlags & FVL_BUTTONZONE);
  FORMFIELD *g = field(FDT_PLAIN);
  p.u.mouse.x = 2700;
  deliver(g, 8, p);
  EXPECT_FALSE(g->valueFlags & FVL_BUTTONZONE) << "a plain field has no button";
}

TEST_F(FieldEvents, PacketsWithAResultAndCommandsWithoutEditor) {
  FORMFIELD *f = field();
  f->obj.foFlags &= ~FOF_FOCUSOBJECT;
  EVENTPACKET p;
  Rs2InitEventPacket(&p);
  p.result = 0x1234;
  deliver(f, 2, p);
  EXPECT_EQ(p.result, 0x1234u) << "a packet with a result is left alone";
  // Ditto on an unbound field does nothing and leaves no result.
  EVENTPACKET ditto;
  Rs2InitEventPacket(&ditto);
  ditto.u.action.code = 3098;
  deliver(f, 19, ditto);
  EXPECT_EQ(ditto.result, 0u);
  // The text commands need an open text editor.
  EVENTPACKET menu;
  Rs2InitEventPacket(&menu);
  menu.u.menu.id = 2000;
  deliver(f, 20, menu);
  EXPECT_EQ(menu.result, uint32_t(FMERR_NOTHING));
}

// The actions the document was offered (the hook takes them there).
std::vector<uint16_t> g_actions;
int recordActions(void *receiver, uint16_t eventId, EVENTPACKET *p, uint32_t *result) {
  if (eventId != 19 || !(Rs2Head(receiver)->objFlags & OF_DOCUMENT)) return 0;
  g_actions.push_back(p->u.action.code);
  *result = 0;
  return 1;
}

// Keys on a focused field: what reaches the document as an action. Alt+Up
// and Alt+Down open a drop-down field's list; Insert toggles the insert
// mode of an open text editor in memo view, but not with Shift held; every
// other key goes to the key mapping (F9: edit mode).
TEST_F(FieldEvents, KeysOfAFocusedField) {
  doc_->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS;
  struct Case {
    const char *what;
    uint16_t display, vk, mods;
    bool editorInMemoView;
    uint16_t action; // 0: none
  } cases[] = {
      {"Alt+Down on a drop-down field", FDT_DROPDOWN, 40, 0x80, false, ACT_LIST_SELECT},
      {"Alt+Up on a drop-down field", FDT_DROPDOWN, 38, 0x80, false, ACT_LIST_SELECT},
      {"F9 on a drop-down field", FDT_DROPDOWN, VK_F9, 0, false, ACT_TOGGLE_EDIT},
      {"F9 on a plain field", FDT_PLAIN, VK_F9, 0, false, ACT_TOGGLE_EDIT},
      {"Insert in memo view", FDT_PLAIN, 45, 0, true, ACT_TOGGLE_INSERT},
      {"Shift+Insert in memo view", FDT_PLAIN, 45, 0x04, true, 0},
      {"Insert without an editor", FDT_PLAIN, 45, 0, false, 0},
  };
  Rs2SetMethodHook(recordActions);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMFIELD *f = field(c.display);
    f->obj.head.stateFlags |= SF_FOCUSPATH;
    doc_->activeObject = f;
    if (c.editorInMemoView) f->valueFlags |= FVL_TEXTEDITOR;
    doc_->runFlags = static_cast<uint16_t>(c.editorInMemoView ? doc_->runFlags | RF_MEMOVIEW
                                                              : doc_->runFlags & ~RF_MEMOVIEW);
    g_actions.clear();
    EVENTPACKET p;
    Rs2InitKeyPacket(&p, c.vk, 0, c.mods, 0);
    deliver(f, 17, p);
    bool raised = std::find(g_actions.begin(), g_actions.end(), c.action) != g_actions.end();
    if (c.action) {
      EXPECT_TRUE(raised) << "offered: " << (g_actions.empty() ? 0 : g_actions[0]);
    } else {
      EXPECT_EQ(std::count(g_actions.begin(), g_actions.end(), uint16_t(ACT_TOGGLE_INSERT)), 0);
    }
    f->valueFlags &= ~FVL_TEXTEDITOR;
  }
  Rs2SetMethodHook(nullptr);
  doc_->activeObject = nullptr;
}

// Record actions the field does not take go up to its container when no
// editor is open (the edit session's own share is the editor's).
TEST_F(FieldEvents, ActionsWithoutAnEditorGoUp) {
  doc_->runFlags |= RF_CODEATTACHED | RF_LANGEVENTS;
  Rs2SetMethodHook(recordActions);
  for (uint16_t display : {FDT_PLAIN, FDT_DROPDOWN, FDT_LABELED, FDT_RADIO}) {
    SCOPED_TRACE(display);
    FORMFIELD *f = field(display);
    g_actions.clear();
    EVENTPACKET p;
    Rs2InitActionPacket(&p, ACT_POST_RECORD, nullptr);
    deliver(f, 19, p);
    EXPECT_EQ(g_actions, std::vector<uint16_t>{ACT_POST_RECORD});
  }
  Rs2SetMethodHook(nullptr);
}

} // namespace

// The Field's built-in event handling as far as it is built: the arrival
// check, the button zone of a drop-down field under the mouse, a packet
// that already has a result, ditto and text commands without an editor.
#include "fieldservices.h"
#include "formfield.h"
#include "fieldtest.h"
#include "formtest.h"
#include "tablelink.h"

using namespace formtest;

namespace {

// Each test hands a packet straight to the Field's event routine through deliver() and then reads
// the packet's result or the field's valueFlags. The document is out of design mode, and link_ is
// its own data model, so a change to the link's mode affects every field bound to it.
class FieldEvents : public fieldtest::FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    doc_ = docWithModel("KUNDEN");
    doc_->docFlags &= ~DF_DESIGNMODE;
    link_ = doc_->dataModel;
  }
  // The width of 2880 matters to the button test: the rightmost 360 twips begin at x = 2520.
  FORMFIELD *field(uint16_t display = FDT_PLAIN) {
    auto *f = FFfield(add(doc_, &FieldClass, 0, 0, 2880, 360));
    f->displayType = display;
    return f;
  }
  // Sets only the event and the target; a result left in the packet by an earlier delivery stays
  // there.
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
    // Checked before the flag is cleared below, so that the rows with mayFocus false differ from
    // the others by that flag alone.
    EXPECT_TRUE(f->obj.head.objFlags & OF_HITOUTSIDEDESIGN) << "every new field takes part in data mode";
    if (!c.mayFocus) f->obj.head.objFlags &= ~OF_HITOUTSIDEDESIGN;
    if (c.tableField) {
      f->binding.kind = FR_FIELD;
      f->binding.link = link_;
      f->binding.field = 1;
    }
    // Set or cleared in each row because all rows share link_. The flag counts only for a bound
    // field: the first row expects 0 although it is off.
    link_->mode =
        c.infoLoaded ? uint16_t(link_->mode | LM_INFOLOADED) : uint16_t(link_->mode & ~LM_INFOLOADED);
    // A new packet per row, since one that already carries a result is left alone.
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
  // x is still 2700, so it is event 9 and not the position that clears the flag.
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
  // Without this flag event 2 would answer FMERR_NOTHANDLED, so a surviving 0x1234 shows that the
  // arrival check did not run.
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

} // namespace

// The Button: its stored record (each version, and damaged records that
// are refused), shallow and deep copies, its properties, pressing, sliding
// off and releasing, the radio group's arrow moves, the buttons of Fields
// of display types 3 and 4, and the faces on the screen and the page.
#include "shapetest.h"

#include "ffvalue.h"
#include "fieldtest.h"
#include "formfile.h"

using namespace shapetest;

namespace {

// Covers the Button from its stored bytes to its face, mostly by calling its functions directly
// and looking at the state bits, the two values and the caption afterwards. One group of tests
// sends mouse and key events to a Button in a running document. Another lets a Field build its
// Buttons from a list of choices and then goes both ways, from a value to the Button that is on
// and from that Button back to the value. Values and lists made by the helpers belong to the test,
// which frees them once the Button or Field has taken its own copy.
VALUEREC text(const char *t) {
  VALUEREC v;
  Rs2InitValue(&v);
  Rs2SetTextValue(&v, t);
  return v;
}
// A blank value comes back as "(none)", so a test can tell it from a text of length zero. The
// buffer holds 64 bytes, enough for the short texts used here.
std::string textOf(const VALUEREC &v) {
  char out[64] = "";
  Rs2ValueToText(&v, 0, out, sizeof out);
  return v.type == RS2VT_NONE ? "(none)" : out;
}

struct Button : ShapePaint {
  // On the screen the Button covers pixels 20 to 115 across and 20 to 43 down, since 300, 1440 and
  // 360 twips are 20, 96 and 24 pixels. Without a second argument it goes directly into the
  // document.
  FORMBUTTON *button(uint8_t kind = BTN_KIND_PUSH, void *in = nullptr) {
    auto *b = BTNof(add(in ? in : doc_, &ButtonClass, 300, 300, 1440, 360));
    b->kind = kind;
    return b;
  }
};

TEST_F(Button, TheStoredRecordOfEachVersion) {
  FORMBUTTON *b = button(BTN_KIND_CHECK);
  b->style = 4, b->state = BTS_ON | BTS_CHECKFIELD;
  VALUEREC on = text("Ja"), off = text("Nein");
  ASSERT_EQ(set(b, BTN_P_ONVALUE, &on), 0);
  ASSERT_EQ(set(b, BTN_P_OFFVALUE, &off), 0);
  // Freeing the test's values before the record is written shows that the Button kept texts of its
  // own.
  Rs2FreeValue(&on), Rs2FreeValue(&off);
  Bytes rec = BTNwriteRecord(b, 7);
  // In order: state, style, kind, then each value as a two-byte size and its text, then the
  // caption's index. The size counts the closing zero byte, so "Ja" has 3 and "Nein" 5. The 7 at
  // the end is the index given to the writer.
  EXPECT_EQ(rec,
            (Bytes{BTS_ON | BTS_CHECKFIELD, 4, 2, 3, 0, 'J', 'a', 0, 5, 0, 'N', 'e', 'i', 'n', 0, 7, 0}));
  struct Case {
    const char *what;
    Bytes data;
    uint16_t version, result;
    uint8_t style;
    std::string on;
    uintptr_t caption;
  } cases[] = {
      {"version 3", rec, 3, 0, 4, "Ja", 7},
      {"version 2 has no style byte", {1, 2, 3, 0, 'J', 'a', 0, 0, 0, 7, 0}, 2, 0, 0, "Ja", 7},
      {"version 1 has no caption index", {1, 2, 3, 0, 'J', 'a', 0, 0, 0}, 1, 0, 0, "Ja", 0},
      {"no values", {0, 0, 0, 0, 0, 0, 0, 0, 0}, 3, 0, 0, "(none)", 0},
      {"a size beyond the record", {1, 0, 2, 40, 0, 'J', 'a', 0}, 3, FMERR_READ, 9, "", 0},
      {"a text without its zero byte", {1, 0, 2, 3, 0, 'J', 'a', 'X', 0, 0, 0, 0}, 3, FMERR_READ, 9, "", 0},
      {"a zero byte inside the text", {1, 0, 2, 3, 0, 'J', 0, 0, 0, 0, 0, 0}, 3, FMERR_READ, 9, "", 0},
      {"cut short", {1, 0}, 3, FMERR_READ, 9, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    FORMBUTTON *back = button();
    // The 9 is a marker. A successful read replaces it, with 0 where the version has no style
    // byte; a refused record must leave it, which proves that the whole record is checked before
    // anything is stored.
    back->style = 9;
    EXPECT_EQ(BTNreadRecord(back, c.data.data(), c.data.size(), c.version), c.result);
    EXPECT_EQ(back->style, c.style);
    if (!c.result) {
      EXPECT_EQ(textOf(back->on), c.on);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(back->caption), c.caption);
      // After reading, the caption field holds the index from the record, not yet an object. It is
      // cleared so that the 7 is not taken for an address when the Button is destroyed.
      back->caption = nullptr;
    } else {
      EXPECT_EQ(back->on.type, RS2VT_NONE) << "nothing of a refused record is taken";
    }
  }
}

TEST_F(Button, ShallowCopiesShareTheirValuesDeepOnesOwnThem) {
  FORMBUTTON *b = button();
  VALUEREC on = text("Eins");
  set(b, BTN_P_ONVALUE, &on);
  Rs2FreeValue(&on);
  auto clone = Rs2Slot<RS2_CLONE>(&ButtonClass, FO_clone);
  // The two copies differ in the flag alone: 0 gives a copy that uses the same text memory, 0x0002
  // one with texts of its own.
  FORMBUTTON *shallow = BTNof(clone(b, 0, doc_)), *deep = BTNof(clone(b, 0x0002, doc_));
  EXPECT_EQ(shallow->on.data.text, b->on.data.text) << "shared";
  EXPECT_NE(deep->on.data.text, b->on.data.text);
  // The shallow copy goes first. If it freed the text it only shares, the check at the end would
  // read released memory.
  Rs2DestroyObject(shallow);
  Rs2DestroyObject(deep);
  EXPECT_EQ(textOf(b->on), "Eins") << "the first Button's values are intact";
}

TEST_F(Button, Properties) {
  FORMBUTTON *b = button(BTN_KIND_RADIO);
  // Set and get must refuse the same numbers, whatever kind the Button has; a radio button stands
  // for all kinds here.
  for (uint16_t id : {33, 55, 56, 97, 139, 144, 181, 187}) {
    uint16_t v = 0;
    EXPECT_EQ(set(b, id, &v), FMERR_BADPROPERTY) << id;
    EXPECT_EQ(get(b, id, &v), FMERR_BADPROPERTY) << id;
  }
  char caption[256];
  // The caption is a separate object, and without it there is nothing to write to or read from.
  // That is answered as no access, not as an unknown property: the same call succeeds at the end
  // of the test, once a caption has been made.
  EXPECT_EQ(set(b, BTN_P_CAPTION, "Hallo"), FMERR_NOACCESS) << "no caption";
  EXPECT_EQ(get(b, BTN_P_CAPTION, caption), FMERR_NOACCESS);
  uint16_t yes = 1;
  EXPECT_EQ(set(b, BTN_P_AUTOPLACED, &yes), FMERR_NOACCESS) << "a radio button places its caption itself";
  VALUEREC number;
  Rs2InitValue(&number);
  // On- and off-values are held as text whatever type comes in, so the number 42 is converted
  // while it is set and read back as "42".
  number.type = RS2VT_LONG, number.flags = 0, number.data.i32 = 42;
  EXPECT_EQ(set(b, BTN_P_ONVALUE, &number), 0);
  EXPECT_EQ(b->on.type, RS2VT_TEXT) << "kept as text";
  VALUEREC got;
  EXPECT_EQ(get(b, BTN_P_ONVALUE, &got), 0);
  EXPECT_EQ(textOf(got), "42");
  // Reading a value hands out a copy that the caller has to free; the variable is then used again
  // for the off-value.
  Rs2FreeValue(&got);
  EXPECT_EQ(get(b, BTN_P_OFFVALUE, &got), 0);
  EXPECT_EQ(got.type, RS2VT_NONE) << "no off-value: blank";
  VALUEREC t;
  Rs2InitValue(&t);
  // For a logical value the Button has no storage of its own: writing true sets the on bit in its
  // state, and reading makes the value from that bit again.
  t.type = RS2VT_LOGICAL, t.flags = 0, t.data.i16 = 1;
  EXPECT_EQ(set(b, BTN_P_VALUE, &t), 0);
  EXPECT_TRUE(b->state & BTS_ON);
  EXPECT_EQ(get(b, BTN_P_VALUE, &got), 0);
  EXPECT_EQ(got.data.i16, 1);
  FMobj(b)->head.objFlags &= ~OF_DETACHED;
  BTNmakeLabel(b, doc_);
  ASSERT_NE(b->caption, nullptr);
  EXPECT_EQ(set(b, BTN_P_CAPTION, "Hallo"), 0);
  EXPECT_EQ(get(b, BTN_P_CAPTION, caption), 0);
  EXPECT_STREQ(caption, "Hallo");
}

TEST_F(Button, APushButtonKeepsItsCaptionCentredAndNeverGetsSmallerThanIt) {
  FORMBUTTON *b = button();
  b->obj.head.width = 1440, b->obj.head.height = 600;
  ASSERT_NE(BTNmakeLabel(b, doc_), nullptr);
  RS2OBJECT *c = Rs2Head(b->caption);
  EXPECT_TRUE(b->state & BTS_AUTOPLACED);
  // Half of the space left over goes on each side. A caption 600 wide, for example, would start at
  // (1440 - 600) / 2 = 420.
  EXPECT_EQ(c->left, (1440 - c->width) / 2) << "centred";
  EXPECT_EQ(c->top, (600 - c->height) / 2);
  RS2POINT delta{0, -500}; // the bottom edge up by 500: less than the caption
  RS2RECT out;
  // The drag asks for a height of 600 - 500 = 100. Since the caption needs more, both the
  // rectangle and the delta have to be corrected.
  Rs2Slot<FO_DRAGRECT>(&ButtonClass, FO_dragRect)(b, ZONE_BOTTOM, &delta, &out);
  EXPECT_EQ(out.bottom - out.top, c->height) << "pushed back to the caption's height (no frame)";
  // The Button's top is at 300 and its old bottom at 900, so the delta must be the new bottom
  // minus 900. With a caption 240 high the bottom would be 540 and the delta -360 instead of the
  // -500 asked for.
  EXPECT_EQ(delta.y, out.bottom - 300 - 600);
  EXPECT_EQ(Rs2Head(b->caption)->container, &b->obj.head) << "the caption is back in the Button";
}

// ---- run mode ---------------------------------------------------------------------------------

struct ButtonRun : FormFixture {
  void SetUp() override {
    FormFixture::SetUp();
    doc = runningDoc();
  }
  // The event goes straight to the Button's handler, so the test itself says when the mouse enters
  // or leaves. The default point lies inside the Button, which covers 300 to 1740 by 300 to 660;
  // an x of 3000 is to the right of it.
  static uint32_t send(FORMBUTTON *b, uint16_t event, int32_t x = 1000, int32_t y = 400) {
    EVENTPACKET p;
    Rs2InitMousePacket(&p, x, y, 0);
    p.eventId = event;
    p.target = b;
    return FMevent_Button(b, &p);
  }
  FORMMGR *doc = nullptr;
};

// A push button is on only while it is held down. Sliding off releases it for the eye, but the
// press is remembered, so coming back presses it again without a new mouse-down. The steps depend
// on each other and must run in this order.
TEST_F(ButtonRun, PressSlideOffAndBackAndRelease) {
  auto *b = BTNof(add(doc, &ButtonClass, 300, 300, 1440, 360));
  struct Step {
    const char *what;
    uint16_t event;
    int32_t x;
    bool pressed, on;
  } steps[] = {{"down", JOVEV_MOUSEDOWN, 1000, true, true},
               {"slides off", JOVEV_MOUSELEAVE, 3000, false, false},
               {"slides back", JOVEV_MOUSEENTER, 1000, true, true},
               {"up inside: clicked, released", JOVEV_MOUSEUP, 1000, false, false}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    send(b, s.event, s.x);
    EXPECT_EQ(bool(b->state & BTS_PRESSED), s.pressed);
    EXPECT_EQ(bool(b->state & BTS_ON), s.on);
  }
  EXPECT_FALSE(b->state & BTS_PENDING);
  // Released outside: no click, nothing pressed.
  send(b, JOVEV_MOUSEDOWN);
  send(b, JOVEV_MOUSELEAVE, 3000);
  send(b, JOVEV_MOUSEUP, 3000);
  // The release comes after the mouse has left, and it too must end the pending press, or a later
  // enter event would press the Button with no mouse button down.
  EXPECT_FALSE(b->state & (BTS_PRESSED | BTS_ON | BTS_PENDING));
}

// Unlike a push button, a check box keeps its state after the click. Click and Space change the
// same bit, so the one undoes the other.
TEST_F(ButtonRun, ACheckBoxTogglesOnClickAndSpace) {
  auto *b = BTNof(add(doc, &ButtonClass, 300, 300, 1440, 360));
  b->kind = BTN_KIND_CHECK;
  send(b, JOVEV_CLICK);
  EXPECT_TRUE(b->state & BTS_ON);
  EVENTPACKET key;
  Rs2InitEventPacket(&key);
  key.eventId = JOVEV_KEYCHAR;
  key.u.key.ch = ' ';
  FMevent_Button(b, &key);
  EXPECT_FALSE(b->state & BTS_ON) << "Space toggles back";
}

// ---- the Buttons of Fields --------------------------------------------------------------------

struct FieldButtons : fieldtest::FieldFixture {
  void SetUp() override {
    FieldFixture::SetUp();
    doc = makeDoc();
    f = boundField(doc, FR_UNBOUND, nullptr, 1, &FieldClass, {360, 360, 3000, 1800});
  }
  // One array is allocated for all texts, and the count goes up as each is filled in. The array
  // and its texts are given back with Rs2FreeValueList.
  VALUELIST choices(std::initializer_list<const char *> texts) {
    VALUELIST l;
    Rs2InitValueList(&l);
    l.values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * texts.size()));
    for (const char *t : texts) l.values[l.count++] = text(t);
    return l;
  }
  std::vector<std::string> collected() {
    VALUELIST l;
    EXPECT_EQ(FFcollectDisplayValues(&f->obj, &l), 0);
    std::vector<std::string> v;
    for (uint16_t i = 0; i < l.count; ++i) v.push_back(textOf(l.values[i]));
    Rs2FreeValueList(&l);
    return v;
  }
  // One digit for each Button in child order, so "001" means that the last of three is on. Other
  // children of the Field are skipped.
  std::string onStates() {
    std::string s;
    for (RS2OBJECT *c = f->obj.head.firstChild; c; c = c->next)
      if (BTNisButton(c)) s += (BTNof(c)->state & BTS_ON) ? '1' : '0';
    return s;
  }
  FORMMGR *doc = nullptr;
  FORMFIELD *f = nullptr;
};

TEST_F(FieldButtons, RadioButtonsOfTheChoicesAndTheirValues) {
  f->displayType = FDT_RADIO;
  VALUELIST none, next = choices({"rot", "grün", "blau"});
  Rs2InitValueList(&none);
  // The builder takes the old choices, the new ones and the display type the Field had before.
  // With an empty old list and a plain Field, every Button is made new.
  FFbuildRadioButtons(&f->obj, &none, &next, FDT_PLAIN);
  // The list can go at once: the values collected next come from the Buttons, not from it.
  Rs2FreeValueList(&next);
  EXPECT_EQ(collected(), (std::vector<std::string>{"rot", "grün", "blau"}));
  std::vector<int32_t> tops;
  for (RS2OBJECT *c = f->obj.head.firstChild; c; c = c->next)
    if (BTNisButton(c)) tops.push_back(c->top);
  ASSERT_EQ(tops.size(), 3u);
  EXPECT_LT(tops[0], tops[1]);
  EXPECT_EQ(tops[1] - tops[0], 460) << "360 high and 100 apart";
  VALUEREC blue = text("blau");
  // The value decides for the whole group: the Button with the equal on-value is switched on, the
  // others off.
  FFcheckButtonsFor(&f->obj, &blue);
  EXPECT_EQ(onStates(), "001");
  FORMOBJ *found = FFfindButton(&f->obj, &blue, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(textOf(BTNof(found)->on), "blau");
  Rs2FreeValue(&blue);
  // Turning one on turns the others off and raises no language event.
  FORMBUTTON *first = BTNof(f->obj.head.firstChild);
  VALUEREC t;
  Rs2InitValue(&t);
  t.type = RS2VT_LOGICAL, t.flags = 0, t.data.i16 = 1;
  // "blau" is still on from the step above, so this change has to clear one Button as well as set
  // another.
  EXPECT_EQ(set(first, BTN_P_VALUE, &t), 0);
  EXPECT_EQ(onStates(), "100");
  // A rebuild keeps the Buttons whose values stay and drops the others.
  VALUELIST old = choices({"rot", "grün", "blau"}), fewer = choices({"blau", "rot"});
  // The new list says "blau" before "rot", but the Buttons that stay are not moved, so the result
  // keeps the old order and only "grün" is gone.
  FFbuildRadioButtons(&f->obj, &old, &fewer, FDT_RADIO);
  Rs2FreeValueList(&old), Rs2FreeValueList(&fewer);
  EXPECT_EQ(collected(), (std::vector<std::string>{"rot", "blau"})) << "in child order";
}

TEST_F(FieldButtons, UpAndLeftFromTheFirstGoToTheLast) {
  f->displayType = FDT_RADIO;
  VALUELIST none, next = choices({"a", "b", "c"});
  Rs2InitValueList(&none);
  FFbuildRadioButtons(&f->obj, &none, &next, FDT_PLAIN);
  Rs2FreeValueList(&next);
  // In the child list the first child's prev leads to the last child, while next ends with null.
  // That gives the last Button without a walk through the list.
  FORMBUTTON *a = BTNof(f->obj.head.firstChild), *c = BTNof(f->obj.head.firstChild->prev);
  EXPECT_EQ(BTNnextInGroup(a, ACT_MOVE_UP), c);
  EXPECT_EQ(BTNnextInGroup(a, ACT_MOVE_LEFT), c);
  EXPECT_EQ(BTNnextInGroup(c, ACT_MOVE_DOWN), a) << "wraps to the first";
}

TEST_F(FieldButtons, TheCheckBoxHoldsTheOffAndTheOnValue) {
  f->displayType = FDT_CHECKBOX;
  VALUELIST values = choices({"N", "J"});
  // The order of the two values has a meaning: the first is stored as the off-value, the second as
  // the on-value. Swapped, the box would write "J" when it is empty.
  FFbuildCheckBox(&f->obj, &values, FDT_PLAIN);
  Rs2FreeValueList(&values);
  EXPECT_EQ(collected(), (std::vector<std::string>{"N", "J"})) << "off-value first";
  VALUEREC j = text("J"), n = text("N"), blank;
  Rs2InitValue(&blank);
  struct Case {
    VALUEREC *value;
    const char *states;
  } cases[] = {{&j, "1"}, {&n, "0"}, {&blank, "0"}};
  // A blank value matches neither of the two and must leave the box off. It comes after "N", so
  // the state does not change between the last two cases.
  for (const Case &c : cases) {
    FFcheckButtonsFor(&f->obj, c.value);
    EXPECT_EQ(onStates(), c.states) << textOf(*c.value);
  }
  FORMBUTTON *box = BTNof(f->obj.head.firstChild);
  // The last case left the box off. The bit is set directly, without an event, to show that the
  // Field's value is derived from the Button's state at the moment of asking.
  box->state |= BTS_ON;
  VALUEREC out;
  EXPECT_EQ(FFvalueFromButtons(&f->obj, &out), 0);
  EXPECT_EQ(textOf(out), "J");
  Rs2FreeValue(&out);
  Rs2FreeValue(&j), Rs2FreeValue(&n);
}

TEST_F(FieldButtons, TheFirstOnButtonAndTheEditOfTheGroup) {
  f->displayType = FDT_RADIO;
  EXPECT_EQ(FFfirstOnButton(&f->obj), nullptr) << "no buttons";
  VALUELIST none, next = choices({"a", "b"});
  Rs2InitValueList(&none);
  FFbuildRadioButtons(&f->obj, &none, &next, FDT_PLAIN);
  Rs2FreeValueList(&next);
  FORMBUTTON *a = BTNof(f->obj.head.firstChild), *b = BTNof(f->obj.head.firstChild->next);
  EXPECT_EQ(FFfirstOnButton(&f->obj), a) << "none on: the first";
  b->state |= BTS_ON;
  EXPECT_EQ(FFfirstOnButton(&f->obj), b);
  // The mark is set by hand so that its removal can be seen: beginning the edit of the group marks
  // the Field as having an editor and clears the mark on its Buttons.
  a->obj.selFlags |= SEL_EDITING;
  FFbeginButtonEdit(&f->obj);
  EXPECT_TRUE(f->obj.selFlags & SEL_HASEDITOR);
  EXPECT_FALSE(a->obj.selFlags & SEL_EDITING) << "the buttons start unedited";
  EXPECT_EQ(FFcommitButtons(&f->obj), 0) << "nothing edited: nothing written";
  VALUEREC out;
  EXPECT_EQ(FFvalueFromButtons(&f->obj, &out), 0);
  EXPECT_EQ(textOf(out), "b") << "the on-value of the button that is on";
  Rs2FreeValue(&out);
}

TEST_F(FieldButtons, AGeneratedButtonIsMadeOnceAndAsksTheFieldForItsPrototype) {
  f->displayType = FDT_CHECKBOX;
  FORMOBJ *made = nullptr;
  // The answer tells the two successes apart: 1 when the Button had to be made, 0 when it was
  // already there. A second call must not add another child, so it has to return the same pointer.
  ASSERT_EQ(FFgetButtonChild(&f->obj, &made, BTN_KIND_CHECK), 1) << "made now";
  EXPECT_EQ(made->head.width, 1440);
  EXPECT_EQ(made->head.height, 360);
  ASSERT_NE(BTNof(made)->caption, nullptr);
  EXPECT_EQ(Rs2Head(BTNof(made)->caption)->left, 250);
  FORMOBJ *again = nullptr;
  EXPECT_EQ(FFgetButtonChild(&f->obj, &again, BTN_KIND_CHECK), 0) << "found the second time";
  EXPECT_EQ(again, made);
  // This document has no style sheet: the Field has no prototype, and
  // neither has its Button.
  EXPECT_EQ(Rs2Slot<FO_GETPROTO>(&ButtonClass, FO_getPrototype)(made), nullptr);
}

// ---- faces ------------------------------------------------------------------------------------

TEST_F(Button, FacesOfEachKind) {
  doc_->docFlags &= ~DF_DESIGNMODE; // the on state shows outside design mode
  // Design outlines would colour pixels at the Button's edge and disturb the check of the pressed
  // shadow at pixel 21.
  doc_->viewFlags[0] &= ~VF_OUTLINES;
  // The points follow from the Button's place at pixels 20 to 115 by 20 to 43. Row 32 is its
  // middle, where a mark at the left end is best hit, and (21, 21) lies one pixel inside the top
  // left corner. The on and the empty cases of the radio button use the same point, so only the
  // state explains the difference.
  struct Case {
    const char *what;
    uint8_t kind, state;
    int x, y;
    COLORREF colour;
  } cases[] = {
      {"a push button's face", BTN_KIND_PUSH, 0, 60, 32, RGB(192, 192, 192)},
      {"a pressed push button's shadow top-left", BTN_KIND_PUSH, BTS_PRESSED, 21, 21, RGB(128, 128, 128)},
      {"a radio button's dot", BTN_KIND_RADIO, BTS_ON, 26, 32, RGB(0, 0, 0)},
      {"an empty radio button", BTN_KIND_RADIO, 0, 26, 32, RGB(255, 255, 255)},
      {"a check box's cross", BTN_KIND_CHECK, BTS_ON, 30, 31, RGB(0, 0, 0)},
      {"an empty check box", BTN_KIND_CHECK, 0, 26, 32, RGB(255, 255, 255)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    paint(RGB(255, 255, 255));
    FORMBUTTON *b = button(c.kind);
    b->state = c.state;
    draw(b);
    EXPECT_EQ(px(c.x, c.y), c.colour);
    Rs2DestroyObject(b);
  }
}

TEST_F(Button, FacesOnThePrinterPage) {
  printer();
  doc_->docFlags &= ~DF_DESIGNMODE;
  FORMBUTTON *b = button(BTN_KIND_CHECK);
  b->state = BTS_ON;
  draw(b); // 300..1740 x 300..660 twips: pixels 63..363 x 63..138, a mark of 67 pixels
  // Seven columns around the expected edge at 63 are searched for a black pixel, so the check does
  // not depend on how the edge is rounded.
  EXPECT_NE(run(100, 60, 66, RGB(0, 0, 0)).find('#'), std::string::npos) << "the box's left edge";
  // The mark starts at 63 and is 67 pixels wide, which puts its middle near 96; row 100 is the
  // middle of 63 to 138. The point at 200 lies beyond the mark's end near 130.
  EXPECT_EQ(px(96, 100), RGB(0, 0, 0)) << "the cross at the middle of the mark";
  EXPECT_EQ(px(200, 100), RGB(255, 255, 255)) << "right of the mark";
}

} // namespace

// The Buttons a Field of display type 3 (radio buttons) or 4 (check box)
// makes and keeps: one radio button per choice, its on-value the choice
// and its caption the choice's text, or one check box whose on- and
// off-value are the two choices; the Field's value switches them on and
// off, and a toggle writes the Button's value back into the Field.
//
// Buttons made here are generated children (behaviour flag 0x2000) owned
// by the Field; each is 1440 x 360 twips with its caption of 1140 x 260 at
// (250, 50). Radio buttons stand one below the other from 100 twips down,
// 100 twips apart. Values are compared as the Field shows them.
#include "shapes.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "ffvalue.h"
#include "fmclasses.h"
#include "fmservices.h"

#include <srv.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

enum : int32_t {
  BUTTON_W = 1440,
  BUTTON_H = 360,
  BUTTON_TOP = 100,
  BUTTON_GAP = 100,
  CAPTION_LEFT = 250,
  CAPTION_TOP = 50,
  CAPTION_W = 1140,
  CAPTION_H = 260,
};

// Decides which children the functions here may change or destroy. Buttons without the generated
// flag, with another owner or already dead are left alone.
bool generatedBy(const RS2OBJECT *c, const FORMOBJ *field) {
  return BTNisButton(c) && (FMobj(const_cast<RS2OBJECT *>(c))->foFlags & BF_GENERATEDCHILD) &&
         c->owner == field && !(c->objFlags & OF_DEAD);
}

// Returns a snapshot in child order, so callers can destroy or insert Buttons while they loop
// without following a changed sibling link.
std::vector<FORMBUTTON *> buttonsOf(FORMOBJ *field) {
  std::vector<FORMBUTTON *> v;
  for (RS2OBJECT *c = field->head.firstChild; c; c = c->next)
    if (generatedBy(c, field)) v.push_back(BTNof(c));
  return v;
}

// Only the first character matters, so four bytes are enough. A value whose conversion returns an
// error counts as not blank.
bool blank(const VALUEREC &v) {
  if (v.type == RS2VT_NONE) return true;
  char text[4];
  return !Rs2ValueToText(&v, 0, text, sizeof text) && !text[0];
}
bool same(const VALUEREC &a, const VALUEREC &b) { return Rs2ValueListContains(&a, &b, 0) != 0; }

// With BTS_SHARED set, both values are first copied into records of the Button's own, since
// freeing the slot would otherwise release contents it shares. The slot is freed before v is read,
// so v must not be the slot itself.
void setValueOf(VALUEREC *slot, FORMBUTTON *b, const VALUEREC &v) {
  if (b->state & BTS_SHARED) {
    VALUEREC on = b->on, off = b->off;
    Rs2CopyValue(&b->on, &on);
    Rs2CopyValue(&b->off, &off);
    b->state &= ~BTS_SHARED;
  }
  Rs2FreeValue(slot);
  Rs2CopyValue(slot, &v);
}

RS2RECT innerOf(FORMOBJ *o) {
  RS2RECT r{0, 0, 0, 0};
  if (auto in = Rs2Slot<FO_GETINNERRECT>(o->head.cls, FO_getInnerRect)) in(o, &r);
  return r; // the insets: left and top from 0
}

void insertInto(FORMOBJ *field, void *child) {
  auto insert = Rs2Slot<RS2_INSERTCHILD>(field->head.cls, FO_insertChild);
  // The plain insert is the fallback when the Field's class has no insert slot or the slot returns
  // an error.
  if (!insert || insert(field, child, 1, nullptr, 0)) Rs2InsertChild(field, child, nullptr);
}

// A new generated Button of the kind, placed at the field's inner top-left.
FORMBUTTON *newButton(FORMOBJ *field, uint8_t kind) {
  FORMMGR *d = FOdocumentOf(field);
  void *made = d ? FMCREATEOBJECTOFCLASS(d, &ButtonClass) : Rs2CreateObject(nullptr, &ButtonClass);
  if (!made) return nullptr;
  FORMBUTTON *b = BTNof(made);
  RS2RECT in = innerOf(field);
  RS2RECT r{std::max<int32_t>(in.left, 0), in.top + BUTTON_TOP, 0, 0};
  r.right = r.left + BUTTON_W, r.bottom = r.top + BUTTON_H;
  Rs2SetObjectRect(b, &r);
  b->kind = kind;
  b->state |= kind == BTN_KIND_RADIO ? BTS_RADIOFIELD : BTS_CHECKFIELD;
  b->obj.foFlags |= BF_GENERATEDCHILD;
  insertInto(field, b);
  // generatedBy compares this owner with the Field, so without it the new Button would not be
  // found again and a later build would make another.
  b->obj.head.owner = field;
  b->obj.ownerObj = field; // what the file keeps
  if (d)
    if (FORMOBJ *caption = BTNmakeLabel(b, d)) {
      RS2RECT c{CAPTION_LEFT, CAPTION_TOP, CAPTION_LEFT + CAPTION_W, CAPTION_TOP + CAPTION_H};
      Rs2SetObjectRect(caption, &c);
      if (FOisFormObj(caption)) FMobj(caption)->foFlags |= BF_GENERATEDCHILD;
    }
  return b;
}

void fitAndRepaint(FORMOBJ *field) {
  FOfitToChildren(field);
  FFrepaint(FFfield(field), 0);
}

// A blank value switches the Buttons off, even one whose own on-value is blank. Buttons with
// SEL_HASEDITOR set are passed over and keep their state, and only those that change are
// repainted.
uint16_t setButtonsFrom(FORMOBJ *field, const VALUEREC &value, bool repaint) {
  bool isBlank = blank(value);
  for (FORMBUTTON *b : buttonsOf(field)) {
    if (b->obj.selFlags & SEL_HASEDITOR) continue;
    bool on = !isBlank && same(value, b->on);
    if (on == bool(b->state & BTS_ON)) continue;
    b->state = static_cast<uint8_t>(on ? b->state | BTS_ON : b->state & ~BTS_ON);
    if (repaint) BTNrepaint(b);
  }
  return 0;
}

} // namespace

extern "C" {

// Returns 1 only when a Button was made. 0 means either that one was found or that making it
// failed, so callers must look at the pointer in out.
uint16_t FFgetButtonChild(FORMOBJ *field, FORMOBJ **out, uint16_t kind) {
  for (FORMBUTTON *b : buttonsOf(field))
    if (b->kind == kind) {
      if (out) *out = &b->obj;
      return 0;
    }
  FORMBUTTON *b = newButton(field, uint8_t(kind));
  if (out) *out = b ? &b->obj : nullptr;
  return b ? 1 : 0;
}

void FFsetButtonCaption(FORMOBJ *button) {
  FORMBUTTON *b = BTNof(button);
  if (!b->caption) return;
  char text[256] = "";
  Rs2ValueToText(&b->on, 0, text, sizeof text);
  Rs2SetObjectText(b->caption, text, std::strlen(text));
  RS2OBJECT *c = Rs2Head(b->caption);
  FORMMGR *d = FOdocumentOf(button);
  int32_t pixel = d && d->pixelW > 0 ? d->pixelW : 15;
  // The Button only grows. With a pixel of 15, a caption 1140 wide at 250 needs 1405 and leaves a
  // width of 1440 alone; one 1500 wide needs 1765 and widens it.
  b->obj.head.width = std::max(b->obj.head.width, c->left + c->width + pixel);
  b->obj.head.height = std::max(b->obj.head.height, c->top + c->height);
}

FORMOBJ *FFfindButton(FORMOBJ *field, const FIELDVALUE *value, uint16_t off) {
  if (!value) return nullptr;
  for (FORMBUTTON *b : buttonsOf(field))
    if (same(*value, off ? b->off : b->on)) return &b->obj;
  return nullptr;
}

// Buttons whose on-value matches a choice are reused and moved into the order of the choices.
// Those left unmatched are destroyed only after the loop, because until then a later choice may
// still claim them. A null or empty list removes them all.
void FFbuildRadioButtons(FORMOBJ *field, VALUELIST *, VALUELIST *next, uint16_t) {
  std::vector<FORMBUTTON *> old = buttonsOf(field), kept;
  int32_t pos = BUTTON_TOP + innerOf(field).top;
  for (uint16_t j = 0; next && j < next->count; ++j) {
    const VALUEREC &v = next->values[j];
    FORMBUTTON *b = nullptr;
    for (FORMBUTTON *o : old)
      if (o->kind == BTN_KIND_RADIO && std::find(kept.begin(), kept.end(), o) == kept.end() && same(v, o->on))
        b = o;
    if (!b) b = newButton(field, BTN_KIND_RADIO);
    if (!b) break;
    kept.push_back(b);
    setValueOf(&b->on, b, v);
    FFsetButtonCaption(&b->obj);
    b->obj.head.top = pos;
    // With a top of 100 and a height of 360 the next Button starts at 560; a Button made taller by
    // its caption pushes the following ones further down.
    pos = std::max(pos, b->obj.head.top + b->obj.head.height + BUTTON_GAP);
  }
  for (FORMBUTTON *o : old)
    if (std::find(kept.begin(), kept.end(), o) == kept.end()) Rs2DestroyObject(o);
  fitAndRepaint(field);
}

void FFbuildCheckBox(FORMOBJ *field, VALUELIST *values, uint16_t) {
  for (FORMBUTTON *o : buttonsOf(field))
    if (o->kind != BTN_KIND_CHECK) Rs2DestroyObject(o);
  FORMOBJ *made = nullptr;
  FFgetButtonChild(field, &made, BTN_KIND_CHECK);
  if (made && values && values->count >= 2) {
    FORMBUTTON *b = BTNof(made);
    // The second choice is the on-value and the first the off-value, so the list No, Yes gives a
    // box that reads Yes. With fewer than two choices the Button keeps the values it has.
    if (!same(values->values[1], b->on)) setValueOf(&b->on, b, values->values[1]);
    if (!same(values->values[0], b->off)) setValueOf(&b->off, b, values->values[0]);
    FFsetButtonCaption(made);
  }
  fitAndRepaint(field);
}

// The reverse of the two builders: radio buttons give their on-values in child order, and the
// first check box gives off, then on, the order FFbuildCheckBox reads. The caller owns the list
// and has to free it.
uint16_t FFcollectButtonValues(FORMOBJ *field, VALUELIST *out) {
  Rs2InitValueList(out);
  std::vector<const VALUEREC *> from;
  FORMFIELD *f = FFfield(field);
  for (FORMBUTTON *b : buttonsOf(field)) {
    if (f->displayType == FDT_RADIO && b->kind == BTN_KIND_RADIO) from.push_back(&b->on);
    if (f->displayType == FDT_CHECKBOX && b->kind == BTN_KIND_CHECK && from.empty()) {
      from.push_back(&b->off);
      from.push_back(&b->on);
    }
  }
  if (from.empty()) return 0;
  out->values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * from.size()));
  if (!out->values) return SRVERR_NOMEM;
  for (const VALUEREC *v : from) {
    if (uint16_t e = Rs2CopyValue(&out->values[out->count], v)) {
      Rs2FreeValueList(out);
      return e;
    }
    // The count rises only after a copy succeeds, so on an error Rs2FreeValueList sees just the
    // records that were filled.
    ++out->count;
  }
  return 0;
}

// Sets the Buttons from the Field's current value. In design, without a document or data, or when
// the read fails, the value stays empty and the Buttons go off.
uint16_t FFcheckButtons(FORMOBJ *field, uint16_t repaint) {
  FORMFIELD *f = FFfield(field);
  FORMMGR *d = FFdocument(f);
  VALUEREC v;
  Rs2InitValue(&v);
  bool noData = !d || FFinDesign(f) || (d->reportOptions[0] & FF_REPORT_NODATA);
  if (!noData) {
    uint16_t kept = f->valueFlags & FVL_READTHROUGH;
    f->valueFlags |= FVL_READTHROUGH;
    if (FFgetValue(field, &v)) Rs2FreeValue(&v), Rs2InitValue(&v);
    // Puts the flag back as it was found, so a caller that had already set FVL_READTHROUGH keeps
    // it.
    f->valueFlags = static_cast<uint16_t>((f->valueFlags & ~FVL_READTHROUGH) | kept);
  }
  setButtonsFrom(field, v, repaint != 0);
  Rs2FreeValue(&v);
  return 0;
}

uint16_t FFcheckButtonsFor(FORMOBJ *field, const FIELDVALUE *value) {
  VALUEREC none;
  Rs2InitValue(&none);
  return setButtonsFrom(field, value ? *value : none, true);
}

} // extern "C"

FORMBUTTON *FFfirstOnButton(FORMOBJ *field) {
  std::vector<FORMBUTTON *> all = buttonsOf(field);
  // When no Button is on, the first one is returned, so the result is null only for a Field
  // without generated Buttons.
  for (FORMBUTTON *b : all)
    if (b->state & BTS_ON) return b;
  return all.empty() ? nullptr : all.front();
}

// A check box always supplies a value, on or off, while a radio button counts only when it is on.
// With none on, out stays empty but carries the binding's type and the result is still 0. A
// binding without a type gets text.
uint16_t FFvalueFromButtons(FORMOBJ *field, VALUEREC *out) {
  Rs2InitValue(out);
  out->type = static_cast<uint8_t>(FFvalueTypeOfBinding(field, 1));
  const VALUEREC *from = nullptr;
  for (FORMBUTTON *b : buttonsOf(field)) {
    if (b->kind == BTN_KIND_CHECK) {
      from = (b->state & BTS_ON) ? &b->on : &b->off;
      break;
    }
    if (b->state & BTS_ON) {
      from = &b->on;
      break;
    }
  }
  if (!from || from->type == RS2VT_NONE) return 0;
  return Rs2ConvertValue(from, out, out->type ? out->type : uint16_t(RS2VT_TEXT), 0, nullptr);
}

// Clearing SEL_EDITING means a commit writes nothing until a toggle sets it again. Clearing
// SEL_HASEDITOR on the Buttons lets setButtonsFrom update them.
void FFbeginButtonEdit(FORMOBJ *field) {
  field->selFlags = static_cast<uint16_t>((field->selFlags | SEL_HASEDITOR) & ~SEL_EDITING);
  for (FORMBUTTON *b : buttonsOf(field))
    b->obj.selFlags &= static_cast<uint16_t>(~(SEL_HASEDITOR | SEL_EDITING));
}

extern "C" uint16_t FFcommitButtons(FORMOBJ *field) {
  if (!(field->selFlags & SEL_EDITING)) return 0;
  FORMFIELD *f = FFfield(field);
  VALUEREC v;
  if (uint16_t e = FFvalueFromButtons(field, &v)) return e;
  uint16_t kept = f->valueFlags & FVL_READTHROUGH;
  f->valueFlags |= FVL_READTHROUGH;
  uint16_t e = FFsetValueProperty(field, &v);
  f->valueFlags = static_cast<uint16_t>((f->valueFlags & ~FVL_READTHROUGH) | kept);
  Rs2FreeValue(&v);
  // The flag is dropped only after a successful write, so a refused value remains marked as edited
  // and the next commit tries again.
  if (!e) field->selFlags &= static_cast<uint16_t>(~SEL_EDITING);
  return e;
}

// Called by BTNtoggle when a radio button goes on. It changes only state and drawing; no event is
// raised and no value is written for the Buttons switched off.
void FFclearOtherButtons(FORMOBJ *field, FORMBUTTON *button) {
  for (FORMBUTTON *b : buttonsOf(field))
    if (b != button && (b->state & BTS_ON)) {
      b->state &= ~BTS_ON;
      BTNrepaint(b);
    }
}

// The Button (class 13): push button, radio button or check box with an
// on-value, an off-value, an on/off state and usually a caption (a text
// object of the object system's text class, whose owner is the Button).
// A Button either stands alone or belongs to a Field of display type 3 or
// 4 (its owner), whose value it shows and writes (button_field.cpp).
//
// Stored form (mode 1): FormObj's records, record 16 (button_record.cpp),
// the end tag. A stored class version that cannot be read fails the load
// with SRVERR_OLDVERSION; records of other tags are passed over.
//
// Properties: 39 kind, 38 style, 88 the value (logical), 160 the caption's
// text and 161 whether a push button keeps it centred (FMERR_NOACCESS
// without a caption, on a prototype, or 161 on a radio button or check
// box), 263 and 264 the on- and off-value (kept as text), 50 and 51-54 as
// every object. 33, 55, 56, 97, 139, 144, 181 and 187 give FMERR_BADPROPERTY.
#include "shapes.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmclasses.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fmsheets.h"
#include "formfile.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&ButtonClass, slot); }
// Starts from the object's actual class, so an override in a derived class is reached. parentSlot
// starts above ButtonClass and is for passing a call on.
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

enum : uint16_t {
  CREATE_FOFLAGS_OFF = FOF_OUTLINE | FOF_FOCUSOBJECT,
  CLONE_NOVALUES = 0x0020,
  CLONE_DEEPVALUES = 0x0002,
  CLONE_NOCHILDREN = 0x0001,
  CMD_DROPCAPTION = 2503,
  CMD_TAKECAPTION = 2504,
  HIDDEN_CAPTION = 0x0060, // caption state bits: a run or record copy (never stored as the caption)
  P_CONTAINER = 127,
};

// Prototypes are told by this one bit. Most caption work is skipped for them: the caption property
// gives FMERR_NOACCESS and destroying one does not detach a label.
bool isProto(const void *o) { return Rs2Head(o)->objFlags & OF_DETACHED; }
// Compares the class id exactly, so a class derived from the text class with another id does not
// count. Null and an object without a class give false.
bool isText(const void *o) { return o && Rs2Head(o)->cls && Rs2Head(o)->cls->id == CID_TEXT; }

void *Button_create(void *self, void *ctx, uint16_t a, uint16_t b) {
  auto parent = parentSlot<RS2_CREATE>(FO_create);
  void *made = parent ? parent(self, ctx, a, b) : self;
  if (!made) return nullptr;
  FORMBUTTON *x = BTNof(made);
  x->obj.foFlags &= static_cast<uint16_t>(~CREATE_FOFLAGS_OFF);
  // Both values must be initialised before anything can convert into them, copy them or free them;
  // Button_destroy frees them even if they were never set.
  Rs2InitValue(&x->on);
  Rs2InitValue(&x->off);
  return made;
}

int Button_destroy(void *self) {
  FORMBUTTON *b = BTNof(self);
  // The values and the ownership bit are copied out first, because after the inherited destroy the
  // Button's memory may no longer be read. The originals are freed only if the object was really
  // destroyed; if the inherited function declines, the Button keeps its values.
  VALUEREC on = b->on, off = b->off;
  // Shared values belong to the Button this one was cloned from and must not be freed here.
  bool owned = !(b->state & BTS_SHARED);
  if (!isProto(self)) BTNdetachLabel(b);
  auto parent = parentSlot<RS2_DESTROY>(FO_destroy);
  int destroyed = parent ? parent(self) : 1;
  if (destroyed && owned) {
    Rs2FreeValue(&on);
    Rs2FreeValue(&off);
  }
  return destroyed ? 1 : 0;
}

uint16_t Button_load(void *self, void *stream, uint16_t mode) {
  if (mode != 1) return 0;
  if (uint16_t e = parentSlot<RS2_LOAD>(FO_load)(self, stream, mode)) return e;
  // Version 0 means that the stored class version cannot be read. It is checked before the
  // records, since BTNreadRecord needs the version to interpret them.
  uint16_t version = FMGETLOADVERSION(stream, CID_BUTTON);
  if (!version) return SRVERR_OLDVERSION;
  FORMBUTTON *b = BTNof(self);
  uint16_t e = SrvStreamReadRecords(static_cast<SRVSTREAM *>(stream), 0,
                                    [&](const SRVRECORD &r, const uint8_t *data) -> uint16_t {
                                      if (r.tag != BTN_REC_TAG) return 0;
                                      return BTNreadRecord(b, data, r.dataLength, version);
                                    });
  // Cleared after all reading, so nothing loaded before can leave the bit set, and also when the
  // records ended in an error.
  b->obj.head.classLayoutFlags &= static_cast<uint16_t>(~0x0200); // no focus container
  return e;
}

uint16_t Button_fixup(void *self, void *arg) {
  if (auto parent = parentSlot<RS2_FIXUP>(FO_fixup))
    if (uint16_t e = parent(self, arg)) return e;
  FORMBUTTON *b = BTNof(self);
  // The file keeps the owner in FormObj's record: the head's link follows it.
  if (b->obj.ownerObj && !b->obj.head.owner) b->obj.head.owner = b->obj.ownerObj;
  auto *table = static_cast<FOFIXUPTABLE *>(arg);
  // After loading, the caption field holds an object index and not yet a pointer. Index 0 stands
  // for no caption, as Button_save writes it, and without a table the field is cleared so that an
  // index is never followed as an address.
  uintptr_t index = reinterpret_cast<uintptr_t>(b->caption);
  b->caption = table && index ? FMobj(FOobjectFromIndex(table->objects, table->count, index)) : nullptr;
  // Caption and Button point at each other; only the forward link is stored in the Button's
  // record, so the way back is set here.
  if (b->caption) Rs2Head(b->caption)->owner = b;
  return 0;
}

uint16_t Button_save(void *self, void *stream, uint16_t mode) {
  if (uint16_t e = parentSlot<RS2_SAVE>(FO_save)(self, stream, mode)) return e;
  if (mode != 1) return 0;
  FORMBUTTON *b = BTNof(self);
  // A caption with either of the two state bits is not referred to in the file; index 0 is written
  // instead, and the Button then loads without a caption.
  bool shown = b->caption && !(Rs2Head(b->caption)->stateFlags & HIDDEN_CAPTION);
  uint16_t index = shown ? Rs2ObjectToIndex(b->caption, 0) : 0;
  auto *st = static_cast<SRVSTREAM *>(stream);
  if (uint16_t e = SrvStreamWriteRecord(st, BTN_REC_TAG, BTNwriteRecord(b, index))) return e;
  return FOBTAGENDOFRECORD(st);
}

// The child of the copy that came from the source's caption.
void *copiedCaption(void *copy, void *caption) {
  // The clone link is read only after the type test, because only FormObj objects have that field.
  for (RS2OBJECT *c = Rs2Head(copy)->firstChild; c; c = c->next)
    if (FOisFormObj(c) ? FMobj(c)->cloneLink == caption : false) return c;
  // Text objects keep no clone link: the child at the caption's place.
  int i = 0;
  // Counts the children before the caption and walks the same number in the copy, which relies on
  // the copy keeping the order. If the caption is the third child, i is 2 and two steps lead to
  // the copy's third child. A copy with too few children gives null.
  RS2OBJECT *src = Rs2Head(caption)->container ? Rs2Head(caption)->container->firstChild : nullptr;
  for (; src && src != Rs2Head(caption); src = src->next) ++i;
  RS2OBJECT *c = Rs2Head(copy)->firstChild;
  for (; c && i > 0; --i) c = c->next;
  return c;
}

// The inherited clone makes the object and its children; this part adds the state, the two values
// and the link to the new caption.
void *Button_clone(void *self, uint16_t mode, void *target) {
  auto parent = parentSlot<RS2_CLONE>(FO_clone);
  void *made = parent ? parent(self, mode, target) : nullptr;
  if (!made) return nullptr;
  FORMBUTTON *from = BTNof(self), *to = BTNof(made);
  // The copy starts as the owner of its values, whatever the source was. The bit is set again
  // below only if the values are really shared.
  to->state = from->state & ~BTS_SHARED;
  to->style = from->style;
  to->kind = from->kind;
  // Cleared until the copied child is found, so the copy never points at the source's caption.
  to->caption = nullptr;
  Rs2InitValue(&to->on);
  Rs2InitValue(&to->off);
  if (!(mode & CLONE_NOVALUES)) {
    if (mode & CLONE_DEEPVALUES) {
      Rs2CopyValue(&to->on, &from->on);
      Rs2CopyValue(&to->off, &from->off);
    } else {
      // A shallow copy leaves both Buttons referring to the same contents. The bit keeps
      // Button_destroy from freeing them with the copy and makes ownValues copy them before a
      // change.
      to->on = from->on, to->off = from->off;
      to->state |= BTS_SHARED;
    }
  }
  // Only a caption that is a direct child of the source has a counterpart among the copy's
  // children. A text placed elsewhere leaves the copy without a caption.
  if (!(mode & CLONE_NOCHILDREN) && !isProto(self) && from->caption &&
      Rs2Head(from->caption)->container == &from->obj.head)
    if (void *c = copiedCaption(made, from->caption)) {
      to->caption = FMobj(c);
      Rs2Head(c)->owner = to;
    }
  return made;
}

// ---- drawing ------------------------------------------------------------------------------------

// The union of the children's rectangles (form coordinates), empty when none.
bool childrenBox(void *self, RS2RECT *out) {
  // The first child sets the rectangle and later ones widen it, so no start value takes part in
  // the union. Without children out is not written at all, and callers must test the result before
  // using it.
  bool any = false;
  for (RS2OBJECT *c = Rs2Head(self)->firstChild; c; c = c->next) {
    RS2RECT r;
    Rs2GetObjectFormRect(c, &r);
    if (any)
      Rs2UnionRect(out, out, &r);
    else
      *out = r;
    any = true;
  }
  return any;
}

// Draws the button's face first, then the focus mark, then updates the layout and draws the
// children over the face. A null rectangle or a missing document skips the face.
uint16_t Button_draw(void *self, const RS2RECT *rect) {
  FORMBUTTON *b = BTNof(self);
  FORMMGR *d = FOdocumentOf(self);
  bool design = d && (d->docFlags & DF_DESIGNMODE);
  uint16_t flags = 0;
  // The on state is left out in design mode, where the Button shows its off look whatever the
  // state bit says.
  if ((b->state & BTS_ON) && !design) flags |= SRVBTN_ON;
  if (b->state & BTS_PRESSED) flags |= SRVBTN_PRESSED;
  if (b->kind == BTN_KIND_PUSH) {
    b->obj.foFlags &= static_cast<uint16_t>(~FOF_OUTLINE);
    // A push button that is on has no mark to show it, so it is drawn held down.
    if (flags & SRVBTN_ON) flags |= SRVBTN_PRESSED;
  } else {
    b->obj.foFlags |= FOF_OUTLINE; // the design outline shows where it lies
  }
  if (rect && d)
    if (uintptr_t dc = FMGETDC(d)) {
      int32_t in[4] = {rect->left, rect->top, rect->right, rect->bottom}, dev[4];
      Rs2FormToDevice(d, dev, in, 2);
      int32_t mark = 0;
      if (b->kind != BTN_KIND_PUSH) {
        RS2RECT kids;
        // The mark is as high as the children together, or without children the Button's height
        // less 40: a height of 240 gives 200 form units.
        int32_t h = childrenBox(self, &kids) ? kids.bottom - kids.top : rect->bottom - rect->top - 40;
        int32_t hin[2] = {h, h}, hdev[2];
        Rs2FormToDevice(d, hdev, hin, 1);
        // The mark is at least one pixel. Without children a Button lower than 40 units has a
        // negative h, and small heights may round to 0. One size serves as width and height, so
        // the mark is square.
        mark = std::max(hdev[1], 1);
      }
      SrvDrawButtonFace(dc, 0, dev, mark, mark, b->kind, b->style, flags);
      if (b->obj.head.stateFlags & SF_HASFOCUS) {
        RS2RECT kids;
        // The focus rectangle lies 3 pixels inside the Button's edge. If there are children it is
        // replaced by one that lies 1 pixel outside their common rectangle.
        RECT f{dev[0] + 3, dev[1] + 3, dev[2] - 3, dev[3] - 3};
        if (childrenBox(self, &kids)) {
          int32_t kin[4] = {kids.left, kids.top, kids.right, kids.bottom}, kdev[4];
          Rs2FormToDevice(d, kdev, kin, 2);
          f = {kdev[0] - 1, kdev[1] - 1, kdev[2] + 1, kdev[3] + 1};
        }
        DrawFocusRect(reinterpret_cast<HDC>(dc), &f);
      }
      FMRELEASEDC(d);
    }
  // The layout is brought up to date before the children are drawn, through the object's own class
  // so that an override takes part.
  if (auto layout = ownSlot<FO_UPDATELAYOUT>(self, FO_updateLayout)) layout(self);
  auto parent = parentSlot<FO_DRAW>(FO_draw);
  return rect ? SHPdrawClipped(self, parent, rect, *rect) : (parent ? parent(self, rect) : 0);
}

// A caption made when the Button is placed in design.
void Button_sizeChanged(void *self, void *arg) {
  if (auto parent = parentSlot<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, arg);
  FORMBUTTON *b = BTNof(self);
  FORMMGR *d = FOdocumentOf(self);
  // A label is made only while the designer is resizing, when automatic embedding is not switched
  // off and there is no caption yet. Other size changes never create one.
  if (d && (d->designState & DS_RESIZING) && !(d->designState & DS_NOAUTOEMBED) && !b->caption)
    BTNmakeLabel(b, d);
  // The field is read again here, so a caption that BTNmakeLabel has just stored is laid out in
  // the same call, and an older one follows the new size.
  if (b->caption) BTNlayoutLabel(b, b->caption);
}

// ---- properties ---------------------------------------------------------------------------------

bool refused(uint16_t id) {
  // Applies to setting and getting alike and looks at the id alone, whatever the part.
  switch (id) {
  case 33:
  case 55:
  case 56:
  case 97:
  case 139:
  case 144:
  case 181:
  case 187: return true;
  default: return false;
  }
}

uint16_t inherited(int slot, void *self, uint16_t id, uint16_t part, void *v) {
  auto parent = parentSlot<RS2_SETPROP>(slot);
  return parent ? parent(self, id, part, v) : uint16_t{FMERR_BADPROPERTY};
}

// Gives the Button values of its own before one of them changes.
void ownValues(FORMBUTTON *b) {
  if (!(b->state & BTS_SHARED)) return;
  // The local copies refer to the other Button's contents and serve only as the source. They are
  // not freed, since that Button still owns them. Both values are copied together because one bit
  // covers the two.
  VALUEREC on = b->on, off = b->off;
  Rs2CopyValue(&b->on, &on);
  Rs2CopyValue(&b->off, &off);
  b->state &= ~BTS_SHARED;
}

// The new text is built in a local first, so a failed conversion returns its error with the old
// value intact. ownValues must run before the free, or the contents shared with another Button
// would be released. A value of type RS2VT_NONE skips the conversion and leaves the slot empty.
uint16_t setValue(FORMBUTTON *b, VALUEREC *slot, const VALUEREC *v) {
  if (!v) return FMERR_BADVALUE;
  VALUEREC text;
  Rs2InitValue(&text);
  if (v->type != RS2VT_NONE)
    if (uint16_t e = Rs2ConvertValue(v, &text, RS2VT_TEXT, 0, nullptr)) return e;
  ownValues(b);
  Rs2FreeValue(slot);
  *slot = text;
  if (FORMMGR *d = FOdocumentOf(b)) FMDIRTYDESIGN(d);
  return 0;
}

uint16_t setOn(FORMBUTTON *b, const VALUEREC *v) {
  if (!v) return FMERR_BADVALUE;
  VALUEREC logical;
  Rs2InitValue(&logical);
  uint16_t e = Rs2ConvertValue(v, &logical, RS2VT_LOGICAL, 0, nullptr);
  // BTNtoggle only flips the state, so it is called only when the wanted state differs: setting
  // true on a Button that is on does nothing. Any value that converts to a non-zero logical counts
  // as on.
  if (!e && (logical.data.i16 != 0) != bool(b->state & BTS_ON)) BTNtoggle(b);
  // Released after a failed conversion as well, which is possible because the value was
  // initialised first.
  Rs2ReleasePropertyValue(&logical, BTN_P_VALUE, 1);
  return e;
}

uint16_t Button_setProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMBUTTON *b = BTNof(self);
  if (refused(id)) return FMERR_BADPROPERTY;
  switch (id) {
  case BTN_P_VALUE: return setOn(b, static_cast<const VALUEREC *>(v));
  case BTN_P_ONVALUE: return setValue(b, &b->on, static_cast<const VALUEREC *>(v));
  case BTN_P_OFFVALUE: return setValue(b, &b->off, static_cast<const VALUEREC *>(v));
  case BTN_P_CAPTION: {
    if (!b->caption || isProto(self)) return FMERR_NOACCESS;
    const char *text = static_cast<const char *>(v);
    // A null pointer is taken as an empty text and clears the caption instead of giving an error.
    Rs2SetObjectText(b->caption, text ? text : "", text ? std::strlen(text) : 0);
    BTNlayoutLabel(b, b->caption);
    return 0;
  }
  case BTN_P_AUTOPLACED:
    // A missing value gets the same answer as a wrong kind. A push button without a caption is
    // accepted: the bit is kept, and there is just no label to lay out yet.
    if (b->kind != BTN_KIND_PUSH || !v) return FMERR_NOACCESS;
    if (*static_cast<const uint16_t *>(v))
      b->state |= BTS_AUTOPLACED;
    else
      b->state &= ~BTS_AUTOPLACED;
    if (!isProto(self) && b->caption) BTNlayoutLabel(b, b->caption);
    if (FORMMGR *d = FOdocumentOf(self)) FMDIRTYDESIGN(d);
    return 0;
  case BTN_P_KIND:
  case BTN_P_STYLE:
    if (!v) return FMERR_BADVALUE;
    (id == BTN_P_KIND ? b->kind : b->style) = *static_cast<const uint8_t *>(v);
    // The kind changes how the label is laid out, the style does not, so only the kind needs a new
    // layout.
    if (id == BTN_P_KIND && b->caption && !isProto(self)) BTNlayoutLabel(b, b->caption);
    if (FORMMGR *d = FOdocumentOf(self)) FMDIRTYDESIGN(d);
    return 0;
  case P_CONTAINER: {
    uint16_t r = inherited(FO_setProperty, self, id, part, v);
    // The inherited set runs first and the flag is then read back. If the Button is no longer a
    // container it gives up its caption link, but a refused change leaves the link alone.
    if (!r && !(b->obj.foFlags & FOF_CONTAINER) && !isProto(self)) b->caption = nullptr;
    return r;
  }
  default: {
    uint16_t r = 0;
    if (SHPsetCommon(self, id, v, &r)) return r;
    return inherited(FO_setProperty, self, id, part, v);
  }
  }
}

uint16_t getValue(const VALUEREC &from, VALUEREC *out) {
  if (!out) return FMERR_NOTREADABLE;
  // The caller's record is overwritten without being freed, so it must not own anything. An empty
  // value is handed back as RS2VT_NONE with success.
  Rs2InitValue(out);
  if (from.type == RS2VT_NONE) return 0;
  return Rs2ConvertValue(&from, out, RS2VT_TEXT, 0, nullptr);
}

uint16_t Button_getProperty(void *self, uint16_t id, uint16_t part, void *v) {
  FORMBUTTON *b = BTNof(self);
  if (refused(id)) return FMERR_BADPROPERTY;
  switch (id) {
  case BTN_P_VALUE: {
    if (!v) return FMERR_NOTREADABLE;
    // The Button's bit can lag behind its Field, for instance after Button_setRunMode marked the
    // Field stale. The Field is refreshed first so that the state read below follows its value.
    if (FORMFIELD *f = BTNfield(b)) FFrefreshDisplay(&f->obj);
    auto *out = static_cast<VALUEREC *>(v);
    Rs2InitValue(out);
    out->type = RS2VT_LOGICAL;
    out->flags = 0;
    out->data.i16 = (b->state & BTS_ON) ? 1 : 0;
    return 0;
  }
  case BTN_P_ONVALUE: return getValue(b->on, static_cast<VALUEREC *>(v));
  case BTN_P_OFFVALUE: return getValue(b->off, static_cast<VALUEREC *>(v));
  case BTN_P_CAPTION: {
    if (!b->caption || isProto(self)) return FMERR_NOACCESS;
    if (!v) return FMERR_NOTREADABLE;
    size_t n = 0;
    const char *text = Rs2GetObjectText(b->caption, &n);
    // At most 255 bytes are copied and a zero follows, so v must have room for 256. A caption of
    // 300 bytes comes back as its first 255 with the zero at index 255.
    n = std::min<size_t>(n, 255);
    std::memcpy(v, text ? text : "", text ? n : 0);
    static_cast<char *>(v)[text ? n : 0] = 0;
    return 0;
  }
  case BTN_P_AUTOPLACED:
    // Stricter than setting: without a caption the read is refused, although the bit can be set
    // then.
    if (b->kind != BTN_KIND_PUSH || !b->caption || isProto(self)) return FMERR_NOACCESS;
    if (!v) return FMERR_NOTREADABLE;
    *static_cast<uint16_t *>(v) = (b->state & BTS_AUTOPLACED) ? 0x10 : 0;
    return 0;
  case BTN_P_KIND:
  case BTN_P_STYLE:
    // Writes 16 bits although kind and style are set from a single byte, so v must have room for
    // two bytes.
    if (!v) return FMERR_NOTREADABLE;
    *static_cast<uint16_t *>(v) = id == BTN_P_KIND ? b->kind : b->style;
    return 0;
  default: {
    uint16_t r = 0;
    if (SHPgetCommon(self, id, v, &r)) return r;
    return inherited(FO_getProperty, self, id, part, v);
  }
  }
}

// ---- run mode, commands, children, notices ------------------------------------------------------

uint16_t Button_setRunMode(void *self, uint16_t on) {
  auto parent = parentSlot<RS2_SETRUNMODE>(FO_setRunMode);
  uint16_t r = parent ? parent(self, on) : 0;
  // Entering run mode clears what the Button showed before. Leaving it changes nothing here.
  if (on) {
    BTNof(self)->state &= ~(BTS_ON | BTS_PRESSED);
    // The Field sets the state from its value when it next shows it.
    if (FORMFIELD *f = BTNfield(BTNof(self))) f->valueFlags |= FVL_STALE;
  }
  return r;
}

uint32_t Button_command(void *self, uint16_t command, void *param) {
  FORMBUTTON *b = BTNof(self);
  // Only the Button's current caption can be dropped this way; with any other object the command
  // goes on to the inherited function. The text's owner link is not touched, as the sender sets
  // it.
  if (command == CMD_DROPCAPTION && param && param == b->caption) {
    b->caption = nullptr;
    return 0;
  }
  if (command == CMD_TAKECAPTION && !isProto(self)) {
    // The old text loses its owner before the new one is linked, so two texts never name this
    // Button as the owner of its one caption. A null param just removes the caption.
    if (b->caption && isText(b->caption)) Rs2Head(b->caption)->owner = nullptr;
    b->caption = FMobj(param);
    if (param) Rs2Head(param)->owner = b;
    return 0;
  }
  auto parent = parentSlot<FO_COMMAND>(FO_command);
  return parent ? parent(self, command, param) : 0;
}

uint16_t Button_insertChild(void *self, void *child, uint16_t insert, void *sibling, uint16_t opts) {
  auto parent = parentSlot<RS2_INSERTCHILD>(FO_insertChild);
  uint16_t r = parent ? parent(self, child, insert, sibling, opts) : Rs2InsertChild(self, child, sibling);
  FORMBUTTON *b = BTNof(self);
  // The first text inserted into a Button without a caption becomes its caption. It happens only
  // after the insertion succeeded, so a refused child is never linked.
  if (!r && insert && !b->caption && isText(child)) {
    // A text that still belongs to another object is first withdrawn from it by command; otherwise
    // both would hold it as their caption.
    if (void *old = Rs2Head(child)->owner; old && old != self)
      if (auto cmd = ownSlot<FO_COMMAND>(old, FO_command)) cmd(old, CMD_DROPCAPTION, child);
    b->caption = FMobj(child);
    Rs2Head(child)->owner = b;
    // An adopted text counts as placed by the user, not automatically.
    b->state &= ~BTS_AUTOPLACED;
  }
  return r;
}

uint32_t Button_notify(void *self, NOTIFYPACKET *packet) {
  FORMFIELD *f = BTNfield(BTNof(self));
  // Data notices are meant for the Field, which holds the value the Button shows. They are passed
  // to it and do not reach the inherited handler; a Button without a Field handles them like any
  // other notice.
  if (packet && packet->type == NP_DATAMODEL && f) return FOnotify(&f->obj, packet);
  auto parent = parentSlot<FO_NOTIFY>(FO_notify);
  return parent ? parent(self, packet) : 0;
}

// A Button of a Field takes its prototype from the Field's: the first
// Button inside it, else one made there from this Button.
void *Button_getPrototype(void *self) {
  FORMFIELD *f = BTNfield(BTNof(self));
  auto parent = parentSlot<FO_GETPROTO>(FO_getPrototype);
  if (!f) return parent ? parent(self) : nullptr;
  // Asked through the Field's own class. If the Field has no prototype either, the Button falls
  // back to the inherited one, as a Button standing alone does.
  auto own = ownSlot<FO_GETPROTO>(f, FO_getPrototype);
  void *proto = own ? own(f) : nullptr;
  if (!proto) return parent ? parent(self) : nullptr;
  for (RS2OBJECT *c = Rs2Head(proto)->firstChild; c; c = c->next)
    if (BTNisButton(c)) return c;
  return FMCREATEEMBEDPROTO(proto, self);
}

const PROPDESC kProps[] = {
    {39, offsetof(FORMBUTTON, kind), nullptr, RS2PT_WORD, 0x13},
    {38, offsetof(FORMBUTTON, style), nullptr, RS2PT_WORD, 0x03},
    {88, 0, nullptr, RS2PT_WORD, 0x0B},
    {160, 0, nullptr, RS2PT_TEXT, 0x00},
    {161, 0, nullptr, RS2PT_WORD, 0x03},
    {51, 0, nullptr, RS2PT_BOOL, 0x03},
    {52, 0, nullptr, RS2PT_BOOL, 0x03},
    {53, 0, nullptr, RS2PT_BOOL, 0x03},
    {54, 0, nullptr, RS2PT_BOOL, 0x03},
    {50, offsetof(FORMOBJ, head.objFlags), nullptr, RS2PT_WORD, 0x0B},
    {141, offsetof(FORMOBJ, foFlags), nullptr, RS2PT_WORD, 0x0F},
    {263, 0, nullptr, RS2PT_WORD, 0x0B},
    {264, 0, nullptr, RS2PT_WORD, 0x0B},
};
// Stops the build when a row is added or removed without a look at this number.
static_assert(sizeof kProps / sizeof kProps[0] == 13, "the Button has 13 properties");

struct ButtonInit {
  ButtonInit() { SHPinstallButton(); }
} g_buttonInit;

} // namespace

// Accepts derived classes too, unlike isText, which compares one class id.
bool BTNisButton(const void *o) { return o && Rs2Head(o)->cls && Rs2IsKindOf(Rs2Head(o)->cls, &ButtonClass); }

// The Field is found through the owner link, not the container. Null means that the Button stands
// alone, and callers use that to choose between the Field's handling and their own.
FORMFIELD *BTNfield(const FORMBUTTON *b) {
  void *owner = b ? Rs2Head(b)->owner : nullptr;
  return owner && FFisField(owner) ? FFfield(owner) : nullptr;
}

// Runs from the global object above during static initialisation. Calling it again only writes the
// same slots, and the instance size can grow but not shrink.
void SHPinstallButton() {
  OBJCLASS &c = ButtonClass;
  c.instanceSize = std::max<uint16_t>(c.instanceSize, sizeof(FORMBUTTON));
  c.slots[FO_create] = P(Button_create);
  c.slots[FO_destroy] = P(Button_destroy);
  c.slots[FO_load] = P(Button_load);
  c.slots[FO_fixup] = P(Button_fixup);
  c.slots[FO_save] = P(Button_save);
  c.slots[FO_clone] = P(Button_clone);
  c.slots[FO_draw] = P(Button_draw);
  c.slots[FO_sizeChanged] = P(Button_sizeChanged);
  c.slots[FO_setProperty] = P(Button_setProperty);
  c.slots[FO_getProperty] = P(Button_getProperty);
  c.slots[FO_setRunMode] = P(Button_setRunMode);
  c.slots[FO_command] = P(Button_command);
  c.slots[FO_insertChild] = P(Button_insertChild);
  c.slots[FO_notify] = P(Button_notify);
  c.slots[FO_dragRect] = P(BTNdragRect);
  c.slots[FO_getPrototype] = P(Button_getPrototype);
  c.slots[FO_setChildRect] = P(BTNsetChildRect);
  c.props = kProps;
  c.propCount = sizeof kProps / sizeof kProps[0];
}

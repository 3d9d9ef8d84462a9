// The caption of a Button: made when the Button is placed (a text object
// of the object system's text class reading "LABEL"), kept centred in a
// push button that places it itself, and let go of when it leaves.
#include "shapes.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmservices.h"

#include <srv.h>

#include <algorithm>
#include <cstring>

namespace {

enum : uint16_t { STR_LABEL = 304, CAPTION_RADIO_LEFT = 250, HIDDEN_CAPTION = 0x0060 };

void defaultText(void *caption) {
  char text[64] = "LABEL";
  FMloadString(STR_LABEL, text, sizeof text);
  Rs2SetObjectText(caption, text, std::strlen(text));
}

// The rectangle inside the Button its inner frame leaves.
RS2RECT innerOf(FORMBUTTON *b) {
  RS2RECT r{0, 0, b->obj.head.width, b->obj.head.height};
  if (auto in = Rs2Slot<FO_GETINNERRECT>(b->obj.head.cls, FO_getInnerRect)) in(b, &r);
  return r;
}

} // namespace

FORMOBJ *BTNmakeLabel(FORMBUTTON *b, FORMMGR *d) {
  OBJCLASS *text = Rs2ClassById(CID_TEXT);
  void *caption = text && d ? FMCREATEOBJECTOFCLASS(d, text) : nullptr;
  if (!caption) return nullptr;
  defaultText(caption);
  RS2OBJECT *c = Rs2Head(caption);
  c->left = b->kind == BTN_KIND_PUSH ? 0 : CAPTION_RADIO_LEFT;
  c->top = 0;
  c->width = std::min<int32_t>(std::max<int32_t>(b->obj.head.width - c->left, 0), 1140);
  c->height = std::min<int32_t>(b->obj.head.height, 260);
  Rs2InsertChild(b, caption, nullptr);
  b->caption = FMobj(caption);
  c->owner = b;
  if (b->kind == BTN_KIND_PUSH) {
    b->state |= BTS_AUTOPLACED;
  } else {
    RS2RECT in = innerOf(b);
    c->top = (in.bottom - in.top - c->height) / 2;
  }
  BTNlayoutLabel(b, b->caption);
  return b->caption;
}

void BTNlayoutLabel(FORMBUTTON *b, FORMOBJ *caption) {
  if (!caption || (b->obj.head.objFlags & OF_DETACHED)) return;
  RS2OBJECT *c = Rs2Head(caption);
  if ((c->stateFlags & HIDDEN_CAPTION) || b->kind != BTN_KIND_PUSH) return;
  if (!c->cls || c->cls->id != CID_TEXT) {
    BTNdetachLabel(b);
    return;
  }
  if (c->container != &b->obj.head) {
    BTNdetachLabel(b); // a caption that does not lie within the Button is dropped
    return;
  }
  if (!(b->state & BTS_AUTOPLACED)) return;
  RS2RECT r{(b->obj.head.width - c->width) / 2, (b->obj.head.height - c->height) / 2, 0, 0};
  r.right = r.left + c->width, r.bottom = r.top + c->height;
  if (auto set = Rs2Slot<RS2_SETCHILDRECT>(b->obj.head.cls, FO_setChildRect))
    set(b, caption, &r);
  else
    Rs2SetObjectRect(caption, &r);
}

void BTNdetachLabel(FORMBUTTON *b) {
  if (!b->caption) return;
  if (Rs2IsLiveObject(b->caption) && Rs2Head(b->caption)->owner == b) Rs2Head(b->caption)->owner = nullptr;
  b->caption = nullptr;
}

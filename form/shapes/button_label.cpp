// The caption of a Button: made when the Button is placed (a text object
// of the object system's text class reading "LABEL"), kept centred in a
// push button that places it itself, and let go of when it leaves.
#include "shapes.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdesignsvc.h"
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
  // The parent class's slot: the Button's own would lay the caption out again.
  if (auto set = Rs2ParentSlot<RS2_SETCHILDRECT>(&ButtonClass, FO_setChildRect))
    set(b, caption, &r);
  else
    Rs2SetObjectRect(caption, &r);
}

void BTNdetachLabel(FORMBUTTON *b) {
  if (!b->caption) return;
  if (Rs2IsLiveObject(b->caption) && Rs2Head(b->caption)->owner == b) Rs2Head(b->caption)->owner = nullptr;
  b->caption = nullptr;
}

namespace {

bool visibleCaptionInside(FORMBUTTON *b) {
  if (!b->caption || !Rs2IsLiveObject(b->caption)) return false;
  RS2OBJECT *c = Rs2Head(b->caption);
  return c->container == &b->obj.head && !(c->stateFlags & HIDDEN_CAPTION) && c->cls &&
         c->cls->id == CID_TEXT;
}

bool withinCaption(FORMBUTTON *b, void *child) {
  for (RS2OBJECT *c = Rs2Head(child); c; c = c->container)
    if (b->caption && c == Rs2Head(b->caption)) return true;
  return false;
}

} // namespace

// A push button that centres its caption is sized without the caption
// limiting the drag, but never smaller than the caption: the moving edge
// is pushed back by the shortfall.
uint16_t BTNdragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  FORMBUTTON *b = BTNof(self);
  auto parent = Rs2ParentSlot<FO_DRAGRECT>(&ButtonClass, FO_dragRect);
  if (!parent) return 0;
  if (b->kind != BTN_KIND_PUSH || !(b->state & BTS_AUTOPLACED) || !visibleCaptionInside(b))
    return parent(self, zone, delta, out);
  void *caption = b->caption;
  RS2OBJECT *next = Rs2Head(caption)->next;
  Rs2RemoveChild(self, caption);
  RS2RECT before;
  Rs2GetObjectRect(self, &before);
  uint16_t edges = parent(self, zone, delta, out);
  Rs2InsertChild(self, caption, next);
  b->state |= BTS_AUTOPLACED;
  if (!out) return edges;
  RS2OBJECT *c = Rs2Head(caption);
  RS2RECT in = innerOf(b); // the insets of the frame
  int32_t insetW = in.left - (in.right - b->obj.head.width),
          insetH = in.top - (in.bottom - b->obj.head.height);
  int32_t shortH = c->height - (out->bottom - out->top - insetH);
  bool topEdge = zone >= ZONE_TOPLEFT && zone <= ZONE_TOPRIGHT;
  if (shortH > 0 && out->bottom - out->top != before.bottom - before.top) {
    if (topEdge)
      out->top -= shortH;
    else
      out->bottom += shortH;
    if (delta) delta->y += topEdge ? -shortH : shortH;
  }
  int32_t shortW = c->width - (out->right - out->left - insetW);
  bool leftEdge = zone == ZONE_TOPLEFT || zone == ZONE_BOTTOMLEFT || zone == ZONE_LEFT;
  if (shortW > 0 && out->right - out->left != before.right - before.left) {
    if (leftEdge)
      out->left -= shortW;
    else
      out->right += shortW;
    if (delta) delta->x += leftEdge ? -shortW : shortW;
  }
  if (delta && !delta->y) edges &= ~0x0C;
  if (delta && !delta->x) edges &= ~0x03;
  return edges;
}

// The caption follows a change of a child within it: moved by hand it is
// no longer centred; changed otherwise it is laid out again.
void BTNsetChildRect(void *self, void *child, const RS2RECT *rect) {
  FORMBUTTON *b = BTNof(self);
  FORMMGR *d = FOdocumentOf(self);
  bool inCaption = child && withinCaption(b, child);
  if (d && (d->designState & DS_MOVING) && inCaption) b->state &= ~BTS_AUTOPLACED;
  if (auto parent = Rs2ParentSlot<RS2_SETCHILDRECT>(&ButtonClass, FO_setChildRect)) parent(self, child, rect);
  if (inCaption && !(d && (d->designState & DS_RESIZING))) BTNlayoutLabel(b, b->caption);
}

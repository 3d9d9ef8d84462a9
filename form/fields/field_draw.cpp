// How a Field paints itself and answers the geometric slots: frame, fill
// and value text (the binding's description in design mode), memo,
// picture, OLE and list areas by effective display type; the hit test (an
// open drop-down list counts as part of the field), repaint requests (the
// value is marked for refresh), the inner rectangle inside the frame, the
// visible rectangle, the drag limit of one text line, and the re-layout of
// a fitting field around its children. Also the display size of a
// binding (FMfieldDisplayWidth). The text painter (JOVDRAWTEXT) is the
// field editor's (editor_draw.cpp).
//
// Rectangles are twips in document coordinates unless a name says device.
// The drop-down button zone of a drop-down edit field is its rightmost 360
// twips. Fonts: every font id is drawn in the runtime's font of 10 points
// (ids are kept and stored; the font table maps them).
#include "cvwform.h"
#include "fieldservices.h"
#include "fmdesignsvc.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "ffvalue.h"
#include "formfield.h"

#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kButtonZone = 360; // twips of a drop-down field's button

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&FieldClass, slot); }
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

uint16_t inheritedDraw(void *self, const RS2RECT *r) {
  auto parent = parentSlot<FO_DRAW>(FO_draw);
  return parent ? parent(self, r) : 0;
}

bool isMemoBinding(const FORMFIELD *f) {
  return f->binding.kind == FR_FIELD && !f->binding.summaryOp && FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO});
}

// The text a field shows: its value in data mode, the binding's
// description in design mode.
void fieldText(FORMFIELD *f, char *out, int size) {
  out[0] = 0;
  if (FFinDesign(f))
    FMfieldRefDisplayName(&f->binding, out, size, 0x0BEC);
  else
    FFshownValueText(&f->obj, out, size);
}

FF_DRAWNTEXT g_drawnText = nullptr;
void *g_drawnTextContext = nullptr;

void tellDrawnText(FORMFIELD *f, const char *text) { FFtellDrawnText(&f->obj, text); }

void deviceRect(FORMMGR *d, const RS2RECT &r, int32_t out[4]) {
  int32_t in[4] = {r.left, r.top, r.right, r.bottom};
  Rs2FormToDevice(d, out, in, 2);
}

void Field_getInnerRect(void *self, RS2RECT *rect) {
  if (!rect) return;
  FOBINNERBOX(self, rect, FFfield(self)->frame);
  if (auto parent = parentSlot<FO_GETINNERRECT>(FO_getInnerRect)) parent(self, rect);
}

// Paints the single-text value of types 0 and 1 into the inner rectangle.
void drawValueText(FORMFIELD *f, FORMOBJ *region, uintptr_t dc, RS2RECT inner, uint16_t t) {
  if (region) return; // the edit region paints itself
  char text[1024];
  fieldText(f, text, sizeof text);
  if (!*text) return;
  if (t == FDT_DROPDOWN) inner.right -= kButtonZone;
  int32_t dev[4];
  deviceRect(FFdocument(f), inner, dev);
  tellDrawnText(f, text);
  JOVDRAWTEXT(&f->obj, dc, text, dev);
}

// The inner rectangle of a labeled field's edit region, where its memo
// shows (document coordinates, twips).
RS2RECT regionInner(FORMOBJ *region) {
  RS2RECT r;
  Rs2GetObjectFormRect(region, &r);
  if (auto inner = ownSlot<FO_GETINNERRECT>(region, FO_getInnerRect)) inner(region, &r);
  return r;
}

// The memo path paints the value into the edit region and skips the
// inherited draw; the field's other children (a labeled field's label)
// still paint themselves, as the inherited draw would paint them.
void drawChildrenBut(void *self, const void *skipped, const RS2RECT *rect) {
  for (RS2OBJECT *c = Rs2Head(self)->firstChild; c; c = c->next) {
    RS2RECT r, cut;
    Rs2GetObjectFormRect(c, &r);
    if (c == skipped || (rect && !Rs2IntersectRect(&cut, &r, rect))) continue;
    if (auto draw = ownSlot<FO_DRAW>(c, FO_draw)) draw(c, &r);
  }
}

// An open drop-down list hangs below its field, outside the field's
// rectangle: the field draws it over what lies there.
void drawOpenList(FORMFIELD *f) {
  void *list = f->child;
  if (!list || FFREALDISPLAYTYPE(&f->obj) != FDT_DROPDOWN || !LSisDroppedDown(FMobj(list))) return;
  RS2RECT r;
  Rs2GetObjectFormRect(list, &r);
  if (auto draw = ownSlot<FO_DRAW>(list, FO_draw)) draw(list, &r);
}

uint16_t Field_draw(void *self, const RS2RECT *rect) {
  FORMFIELD *f = FFfield(self);
  FORMMGR *d = FFdocument(f);
  if (!rect || !d) return inheritedDraw(self, rect);
  FOBFRAMEOBJECT(self, rect);
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  RS2RECT box = *rect;
  if (t == FDT_DROPDOWN && (f->frame.style == FS_SOLID || f->frame.style == FS_NONE))
    box.right -= kButtonZone;
  FOBDRAWBOX(self, &box, f->colors, FILLVALUE{f->pattern.colour, f->pattern.code, 0}, f->frame);
  RS2RECT inner = *rect;
  Field_getInnerRect(self, &inner);
  int32_t dev[4];
  deviceRect(d, inner, dev);
  if (f->displayType == FDT_PLAIN) {
    auto scroll = ownSlot<RS2_SCROLL>(self, FO_scroll);
    uint16_t lay = f->obj.head.classLayoutFlags;
    if (scroll && (lay & LAY_HSCROLL) == LAY_HSCROLL) scroll(self, 0x800D, 0, 0, 0);
    if (scroll && (lay & LAY_VSCROLL) == LAY_VSCROLL) scroll(self, 0x400D, 0, 0, 0);
  }
  uintptr_t dc = FMGETDC(d);
  RECT devRect{dev[0], dev[1], dev[2], dev[3]};
  if (!dc || !RectVisible(reinterpret_cast<HDC>(dc), &devRect)) {
    if (dc) FMRELEASEDC(d);
    return inheritedDraw(self, rect);
  }
  int saved = SaveDC(reinterpret_cast<HDC>(dc));
  f->fieldFlags &= ~FFF_CHILDPAINTS;
  FORMOBJ *region = FFfindEditRegion(&f->obj);
  FFrefreshDisplay(&f->obj);
  bool endedEarly = false;
  uint16_t r = 0;
  if (f->fieldFlags & FFF_NOPAINTVALUE) {
    if (region) {
      f->fieldFlags |= FFF_CHILDPAINTS;
      r = inheritedDraw(self, rect);
    }
  } else {
    switch (t) {
    case FDT_PLAIN:
      if (f->valueFlags & FVL_VALUEOBJECT) {
        f->fieldFlags |= FFF_CHILDPAINTS;
        r = inheritedDraw(self, rect);
        break;
      }
      if (FFinDataMode(f) &&
          (f->binding.kind == FR_UNBOUND || f->binding.kind == FR_FORMULA || isMemoBinding(f))) {
        f->fieldFlags |= FFF_CHILDPAINTS;
        RS2RECT memo = region ? regionInner(region) : inner;
        JOVDRAWMEMO(&f->obj, region ? region : &f->obj, dc, &memo);
        drawChildrenBut(self, region, rect);
        endedEarly = true;
        break;
      }
      [[fallthrough]];
    case FDT_DROPDOWN:
      drawValueText(f, region, dc, inner, t);
      r = inheritedDraw(self, rect);
      break;
    case FDT_LIST:
      f->fieldFlags |= FFF_CHILDPAINTS;
      r = inheritedDraw(self, rect);
      break;
    case FDT_RADIO:
    case FDT_CHECKBOX:
      f->fieldFlags |= FFF_CHILDPAINTS;
      r = inheritedDraw(self, rect);
      break;
    case FDT_GRAPHIC:
    case FDT_OLE:
      if (FFinDesign(f) || (f->valueFlags & FVL_VALUEOBJECT)) {
        if (f->valueFlags & FVL_VALUEOBJECT) f->fieldFlags |= FFF_CHILDPAINTS;
        r = inheritedDraw(self, rect);
      } else if (t == FDT_GRAPHIC) {
        JOVshowGraphicValue(&f->obj, region, 1);
        r = inheritedDraw(self, rect);
        JOVhideGraphicValue(&f->obj);
      } else {
        JOVshowOleValue(&f->obj, region, 1);
        r = inheritedDraw(self, rect);
        JOVhideOleValue(&f->obj);
      }
      break;
    default: break; // labeled: label and edit region are objects of their own
    }
  }
  if (!endedEarly) f->valueFlags &= ~FVL_HIGHLIGHT;
  RestoreDC(reinterpret_cast<HDC>(dc), saved);
  drawOpenList(f);
  FMRELEASEDC(d);
  return r;
}

// ---- hit test, visible rectangle ----------------------------------------------------------

void *Field_hitTest(void *self, const RS2POINT *p) {
  FORMFIELD *f = FFfield(self);
  auto parent = parentSlot<FO_HITTEST>(FO_hitTest);
  void *hit = parent ? parent(self, p) : nullptr;
  if (hit != self || !f->child || !p || FFREALDISPLAYTYPE(&f->obj) != FDT_DROPDOWN) return hit;
  RS2POINT inField{p->x - f->obj.head.left, p->y - f->obj.head.top};
  RS2RECT list;
  Rs2GetObjectRect(f->child, &list);
  return Rs2PointInRect(&list, &inField) ? f->child : hit;
}

typedef int (*FO_VISIBLERECT)(void *self, RS2RECT *out);

int Field_visibleRect(void *self, RS2RECT *out) {
  FORMFIELD *f = FFfield(self);
  RS2RECT r;
  auto parent = parentSlot<FO_VISIBLERECT>(FO_visibleRect);
  int visible = parent ? parent(self, &r) : (Rs2GetObjectVisibleRect(self, &r), !Rs2IsRectEmpty(&r));
  if (f->child && FFREALDISPLAYTYPE(&f->obj) == FDT_DROPDOWN && LSisDroppedDown(FMobj(f->child))) {
    RS2RECT list;
    Rs2GetObjectFormRect(f->child, &list);
    Rs2UnionRect(&r, &r, &list);
    visible = 1;
  }
  if (out) *out = r;
  return visible;
}

// ---- size changes, repaint requests --------------------------------------------------------

enum : uint16_t { LS_FITSUSPEND = 0x0002, LS_RELAYOUTSUSPEND = 0x0010 }; // the document's layout-state word

void Field_sizeChanged(void *self, void *arg) {
  FORMFIELD *f = FFfield(self);
  if (auto parent = parentSlot<FO_SIZECHANGED>(FO_sizeChanged)) parent(self, arg);
  FORMMGR *d = FFdocument(f);
  if (!d || !Rs2IsLiveObject(self) || (d->head.classLayoutFlags & LS_RELAYOUTSUSPEND)) return;
  if ((d->head.classLayoutFlags & LS_FITSUSPEND) && !(f->obj.selFlags & SEL_TYPECHANGING)) {
    uint16_t type = f->displayType;
    f->displayType = FDT_PLAIN;
    FFsetDisplayType(&f->obj, type, 0);
  }
  FOfitToChildren(f);
}

// The repaint request with its mode (bit 0x01: the value changed).
uint16_t invalidateField(FORMFIELD *f, const RS2RECT *rect, uint16_t mode) {
  FORMMGR *d = FFdocument(f);
  void *what = f;
  if ((mode & 1) && !rect && f->displayType == FDT_LABELED && FFinDataMode(f))
    if (FORMOBJ *region = FFfindEditRegion(&f->obj)) what = region;
  if (f->eventGuard & FEG_VALUECHANGED) mode = 0;
  if (d && !(d->objectFlags & DOF_DESTROYING))
    if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, what, rect, 1);
  if (!(mode & 1)) return 0;
  FDMrequestRepaint(d);
  f->valueFlags |= FVL_STALE;
  FFsetEditingFlag(&f->obj, 0);
  if (!d || FFinDesign(f) || FFisReportOutput(d) || (d->objectFlags & 0x0800)) return 0;
  if (f->valueFlags & FVL_TEXTEDITOR) FFswitchEditState(&f->obj, 1, 0);
  if (f->binding.kind == FR_FORMULA && !(f->valueFlags & FVL_NOTIFYING)) {
    f->valueFlags |= FVL_NOTIFYING;
    FFnotifyValueChanged(&f->obj, 1);
    f->valueFlags &= ~FVL_NOTIFYING;
  }
  return 0;
}

uint16_t Field_invalidate(void *self, const RS2RECT *rect) { return invalidateField(FFfield(self), rect, 0); }

// ---- dragging ---------------------------------------------------------------------------------

// The lowest an unlabeled field may become: one text line of its font
// plus the frame's insets.
int32_t minimumHeight(FORMFIELD *f, const RS2RECT &insets) {
  FIELDREF ref = f->binding;
  if (ref.kind == FR_FIELD && ref.link) {
    uint16_t type = FMFIELDTYPE(ref.link, ref.field);
    if (type == FT_BLOB || type == FT_BYTES || type == FT_VARBYTES) ref.valueType = 13;
  }
  int32_t size[2] = {0, 0};
  FMfieldDisplayWidth(size, FFdocument(f), f->font.id, 0, &ref);
  return size[1] + insets.top - insets.bottom;
}

bool limitsHeight(FORMFIELD *f, FORMMGR *d) {
  if (f->displayType != FDT_PLAIN || !d) return false;
  if (!(d->docFlags & DF_DESIGNMODE)) return true;
  bool dragging = d->designState & (DS_MOVING | DS_RESIZING);
  return !dragging && (d->changingObject == f || !(d->head.classLayoutFlags & LS_FITSUSPEND));
}

uint16_t Field_dragRect(void *self, uint16_t zone, RS2POINT *delta, RS2RECT *out) {
  FORMFIELD *f = FFfield(self);
  uint16_t outline = f->obj.foFlags & FOF_NOTHINGVISIBLE;
  f->obj.foFlags &= ~FOF_NOTHINGVISIBLE;
  RS2RECT insets = FFframeInsets(self);
  f->obj.foFlags |= outline;
  bool dropDown = f->displayType == FDT_DROPDOWN;
  if (dropDown)
    f->obj.head.classLayoutFlags &= ~LAY_RECORDREAD;
  else
    f->obj.head.classLayoutFlags |= LAY_RECORDREAD;
  RS2RECT r;
  auto parent = parentSlot<FO_DRAGRECT>(FO_dragRect);
  uint16_t flags = parent ? parent(self, zone, delta, &r) : 0;
  if (dropDown) f->obj.head.classLayoutFlags |= LAY_RECORDREAD;
  FORMMGR *d = FFdocument(f);
  if (limitsHeight(f, d)) {
    int32_t line = minimumHeight(f, insets);
    int32_t oldBottom = f->obj.head.top + f->obj.head.height, height = r.bottom - r.top;
    if (height < line) {
      int32_t grow = line - height;
      bool pullTop = height != f->obj.head.height
                         ? r.bottom == oldBottom
                         : d->changingObject == f && (d->head.classLayoutFlags & 0x0008);
      if (pullTop)
        r.top -= grow;
      else
        r.bottom += grow;
      if (delta) delta->y += pullTop ? -grow : grow;
      if (r.bottom - r.top == f->obj.head.height) flags &= ~0x000C;
    }
  }
  if (out) *out = r;
  return flags;
}

// ---- children ----------------------------------------------------------------------------------

uint16_t Field_placeChild(void *self, void *child, RS2POINT *delta, RS2RECT *rect, uint16_t flag) {
  FORMFIELD *f = FFfield(self);
  FORMMGR *d = FFdocument(f);
  auto inherited = [&] {
    auto parent = parentSlot<RS2_PLACECHILD>(FO_placeChild);
    return parent ? parent(self, child, delta, rect, flag) : uint16_t(0);
  };
  if (!(f->obj.foFlags & FOF_FITCONTENTS) || !rect || Rs2Head(child)->container != &f->obj.head ||
      (d && (d->objectFlags & 0x0040)))
    return inherited();
  RS2RECT inner{0, 0, f->obj.head.width, f->obj.head.height};
  Field_getInnerRect(self, &inner);
  int32_t growLeft = std::max<int32_t>(0, inner.left - rect->left);
  int32_t growTop = std::max<int32_t>(0, inner.top - rect->top);
  if (!growLeft && !growTop) return inherited();
  uint16_t answer = 0x0002;
  RS2RECT mine;
  Rs2GetObjectRect(f, &mine);
  mine.left -= growLeft;
  mine.top -= growTop;
  if (growLeft) answer |= 0x000C;
  if (growTop) answer |= 0x0014;
  RS2POINT move{-growLeft, -growTop};
  if (RS2OBJECT *c = f->obj.head.container)
    if (auto place = ownSlot<RS2_PLACECHILD>(c, FO_placeChild)) place(c, f, &move, &mine, flag);
  int32_t movedX = mine.left - f->obj.head.left, movedY = mine.top - f->obj.head.top;
  Rs2SetObjectRect(f, &mine);
  // The children keep their place in the document.
  for (RS2OBJECT *k = f->obj.head.firstChild; k; k = k->next)
    if (k != Rs2Head(child)) k->left -= movedX, k->top -= movedY;
  Rs2OffsetRect(rect, -movedX, -movedY);
  if (delta) delta->x -= movedX, delta->y -= movedY;
  return answer;
}

void Field_setChildRect(void *self, void *child, const RS2RECT *rect) {
  FORMFIELD *f = FFfield(self);
  if (auto parent = parentSlot<RS2_SETCHILDRECT>(FO_setChildRect)) parent(self, child, rect);
  FORMMGR *d = FFdocument(f);
  if (!(f->obj.foFlags & FOF_FITCONTENTS) || (f->obj.selFlags & SEL_TYPECHANGING) || !d) return;
  if ((d->objectFlags & 0x0C00) || (d->head.classLayoutFlags & 0x4010)) return;
  if (f->displayType == FDT_PLAIN)
    FFrelayout(&f->obj, 0);
  else if (f->displayType == FDT_LABELED && (child == f->child || FOisKind(child, CID_EDITREGION)))
    FFrelayout(&f->obj, 0);
}

} // namespace

void FFrepaint(FORMFIELD *f, uint16_t mode) { invalidateField(f, nullptr, mode); }

extern "C" void FFtellDrawnText(FORMOBJ *field, const char *text) {
  if (g_drawnText) g_drawnText(field, text, g_drawnTextContext);
}

extern "C" void FFobserveDrawnTexts(FF_DRAWNTEXT observer, void *context) {
  g_drawnText = observer;
  g_drawnTextContext = observer ? context : nullptr;
}

RS2RECT FFframeInsets(void *o) {
  RS2RECT r{0, 0, 0, 0};
  if (auto inner = ownSlot<FO_GETINNERRECT>(o, FO_getInnerRect)) inner(o, &r);
  return r;
}

void FFinstallDrawSlots(OBJCLASS &c) {
  c.slots[FO_draw] = P(Field_draw);
  c.slots[FO_hitTest] = P(Field_hitTest);
  c.slots[FO_sizeChanged] = P(Field_sizeChanged);
  c.slots[FO_invalidate] = P(Field_invalidate);
  c.slots[FO_getInnerRect] = P(Field_getInnerRect);
  c.slots[FO_visibleRect] = P(Field_visibleRect);
  c.slots[FO_dragRect] = P(Field_dragRect);
  c.slots[FO_placeChild] = P(Field_placeChild);
  c.slots[FO_setChildRect] = P(Field_setChildRect);
}

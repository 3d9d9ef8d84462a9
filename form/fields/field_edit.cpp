// Field editing services: may a field be edited now (FFCANEDIT, and its
// silent variant for menu states), which editor its effective display type
// opens, the two states of an open text editor (the whole value
// highlighted, or caret editing), the highlight, the field-view switch of
// the active field, and the editing marks of a field and its children.
//
// FFCANEDIT reports the first refusal with FMERROR and returns it:
// FMERR_FIELDREADONLY read-only field, calculated, special or summary binding or field
// rights; the table's modify check; FMERR_NOINSERTHERE a read-only link on an empty
// row; FMERR_PRESSF9 outside edit mode (the data mode's FDMCANEDITDATA). Nothing
// here keeps state beyond the Field record.
#include "fmeditor.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmrecactions.h"
#include "fmrecord.h"
#include "ffvalue.h"
#include "fmservices.h"
#include "fmwindow.h"

#include <rs2edit.h>

#include <windows.h>

#include <cstring>

namespace {

FORMFIELD *fieldOf(FORMOBJ *o) { return o && FFisField(o) ? FFfield(o) : nullptr; }
bool onFocusPath(const FORMOBJ *o) { return o->head.stateFlags & SF_FOCUSPATH; }
bool keyFocus(const FORMOBJ *o) { return o->head.stateFlags & SF_KEYFOCUS; }
FORMMGR *docOf(FORMFIELD *f) { return FFdocument(f); }

uint16_t refuse(FORMFIELD *f, uint16_t code) {
  FMERROR(docOf(f), &f->obj, code, FF_SEVERITY_ERROR);
  return code;
}

bool calculatedOrSummary(const FORMFIELD *f) {
  return f->binding.kind == FR_FORMULA || f->binding.kind == FR_SPECIAL || FFappliedSummary(f);
}

// Outside edit mode nothing may change unless the record is locked already
// (the data mode's edit check).
uint16_t editModeCheck(FORMFIELD *f) { return FDMCANEDITDATA(&f->obj, 0); }

bool redrawNow(FORMMGR *d) { return d && d->window && IsWindowVisible(reinterpret_cast<HWND>(d->window)); }

void *textEditor(FORMFIELD *f) {
  return f->valueObject && (f->valueFlags & FVL_TEXTEDITOR) && Rs2EditIsOpen(f->valueObject) ? f->valueObject
                                                                                             : nullptr;
}

} // namespace

extern "C" {

uint16_t FFCANEDIT(FORMOBJ *o, uint16_t mark) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return 0;
  if (f->fieldFlags & FFF_READONLY) return refuse(f, FMERR_FIELDREADONLY);
  if (FFisEditing(o)) return 0;
  if (calculatedOrSummary(f)) return refuse(f, FMERR_FIELDREADONLY);
  TABLELINK *l = f->binding.kind == FR_FIELD ? f->binding.link : nullptr;
  if (l) {
    // The table's check includes edit mode, which a locked record skips.
    uint16_t table = FMCANMODIFYTABLE(l);
    if (table == FMERR_PRESSF9 && (l->state & RS_LOCKED)) table = 0;
    if (table) return refuse(f, table);
    if ((l->linkFlags & TL_NOEDIT) && !(l->state & (RS_INSERTING | RS_APPENDING)) &&
        (o->selFlags & SEL_NOVALIDRECORD))
      return refuse(f, FMERR_NOINSERTHERE);
    uint16_t rights = FMFIELDRIGHTS(l, f->binding.field);
    if (rights == 1 || rights == 2) return refuse(f, FMERR_FIELDREADONLY);
    if (!(l->state & RS_LOCKED))
      if (uint16_t e = editModeCheck(f)) return refuse(f, e);
  } else if (f->binding.kind == FR_FIELD) {
    return refuse(f, FMERR_FIELDREADONLY);
  }
  FFopenEditor(o);
  if (mark) FFsetEditingFlag(o, 1);
  return 0;
}

uint16_t FFcheckEditable(FORMOBJ *o) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return 0;
  if (f->fieldFlags & FFF_READONLY) return FMERR_FIELDREADONLY;
  if (FFisEditing(o)) return 0;
  if (calculatedOrSummary(f)) return FMERR_FIELDREADONLY;
  if (f->binding.kind != FR_FIELD) return 0;
  TABLELINK *l = f->binding.link;
  if (!l) return FMERR_FIELDREADONLY;
  uint16_t table = FMCANMODIFYTABLE(l);
  if (table && table != FMERR_PRESSF9) return table; // the menus do not ask for edit mode
  uint16_t rights = FMFIELDRIGHTS(l, f->binding.field);
  return rights == 1 || rights == 2 ? uint16_t{FMERR_FIELDREADONLY} : uint16_t{0};
}

uint16_t FFopenEditor(FORMOBJ *o) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !onFocusPath(o)) return 0;
  if (FFvalueObject(o)) return 1;
  f->valueFlags &= uint16_t(~FVL_UNTRANSLATABLE);
  FORMOBJ *region = FFfindEditRegion(o);
  switch (FFREALDISPLAYTYPE(o)) {
  case FDT_PLAIN: {
    bool memo = FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO});
    JOVOPENEDIT(o, region, memo ? 1 : 0);
    FFrepaint(f, 2);
    break;
  }
  case FDT_DROPDOWN:
    JOVOPENEDIT(o, region, 0);
    FFrepaint(f, 2);
    break;
  case FDT_GRAPHIC: JOVopenGraphicEdit(o, region, 1); break;
  case FDT_OLE: JOVopenOleEdit(o, region, 1); break;
  default: break; // lists and buttons are their own editors
  }
  o->selFlags |= SEL_HASEDITOR;
  f->valueFlags &= uint16_t(~FVL_STALE);
  return 1;
}

int FFmarkValueEditing(FORMOBJ *field, uint16_t on, uint16_t draw) {
  auto *o = static_cast<FORMOBJ *>(FFvalueObject(field));
  if (!o) return 0;
  if (on) o->selFlags |= SEL_CURRENT;
  FORMMGR *d = FOdocumentOf(field);
  if (draw && d) {
    RS2RECT r;
    Rs2GetObjectFormRect(o, &r);
    int32_t dev[4];
    Rs2FormToDevice(d, dev, &r.left, 2);
    RECT box{dev[0], dev[1], dev[2], dev[3]};
    HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
    if (dc) InvertRect(dc, &box);
    FMRELEASEDC(d);
  }
  if (!on) o->selFlags &= uint16_t(~SEL_CURRENT);
  return 1;
}

int FFhasEditor(FORMOBJ *o) { return o && (o->selFlags & SEL_HASEDITOR) && FFvalueObject(o) ? 1 : 0; }

void *FFvalueObject(FORMOBJ *o) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !(f->valueFlags & FVL_VALUEOBJECT) || !f->valueObject) return nullptr;
  return Rs2IsLiveObject(f->valueObject) ? f->valueObject : nullptr;
}

void FFswitchEditState(FORMOBJ *o, uint16_t state, uint16_t force) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return;
  bool now = f->valueFlags & FVL_EDITSTATE;
  if (!force && (state != 0) == now) return;
  FORMMGR *d = docOf(f);
  bool redraw = redrawNow(d);
  bool persistent = d && (d->runFlags & RF_PERSISTENTVIEW);
  if (state == 0) {
    FFopenEditor(o);
    f->valueFlags &= uint16_t(~FVL_EDITSTATE);
    if (redraw && !(o->head.stateFlags & SF_NOHIGHLIGHT)) FFupdateFocusLook(o);
    if (void *e = textEditor(f)) {
      Rs2EditSuspendUpdate(e, persistent ? 0 : 1, 0);
      // The caret editor takes the keys whether or not the window shows it now.
      Rs2EditActivate(e, 1, redraw);
      Rs2EditSuspendUpdate(e, 0, 0);
      if (redraw) FFrepaint(f, 0);
    }
    return;
  }
  if (void *e = textEditor(f)) {
    if (!persistent) {
      if (Rs2EditIsActive(e)) Rs2EditActivate(e, 0, 0);
      f->valueFlags |= FVL_EDITSTATE;
      // The whole value is selected: a typed character replaces it (in
      // field view the caret stays where it is).
      if (!(d && (d->runFlags & RF_FIELDVIEW))) {
        size_t n = 0;
        Rs2EditGetText(e, &n);
        int32_t a = 0, b = int32_t(n);
        Rs2EditSetProperty(e, RS2EP_SELSTART, &a);
        Rs2EditSetProperty(e, RS2EP_SELEND, &b);
      }
      if (redraw && !(o->head.stateFlags & SF_NOHIGHLIGHT)) FFupdateFocusLook(o);
    } else {
      Rs2EditActivate(e, 1, redraw);
    }
  } else if (!persistent) {
    f->valueFlags |= FVL_EDITSTATE;
  }
  JOVeditSuspendUpdate(o, 0, 0);
}

void FFupdateFocusLook(FORMOBJ *o) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !onFocusPath(o)) return;
  uint16_t t = FFREALDISPLAYTYPE(o);
  if (t == FDT_PLAIN || t == FDT_DROPDOWN) FFsetHighlight(o, (f->valueFlags & FVL_EDITSTATE) && keyFocus(o));
}

void FFsetHighlight(FORMOBJ *o, uint16_t on) {
  FORMFIELD *f = fieldOf(o);
  if (!f || bool(f->valueFlags & FVL_HIGHLIGHT) == bool(on)) return;
  FORMMGR *d = docOf(f);
  auto flag = [&] {
    f->valueFlags = on ? uint16_t(f->valueFlags | FVL_HIGHLIGHT) : uint16_t(f->valueFlags & ~FVL_HIGHLIGHT);
  };
  if (o->head.stateFlags & SF_NOHIGHLIGHT) return flag();
  for (RS2OBJECT *c = &o->head; c && !(c->objFlags & OF_DOCUMENT); c = c->container)
    if (!(c->stateFlags & 0x0004)) return; // an object of the chain is not shown
  uintptr_t dc = d ? FMGETDC(d) : 0;
  if (!dc) return flag();
  RS2RECT r;
  void *area = FFvalueObject(o);
  if (!area) area = FFfindEditRegion(o);
  if (area) {
    Rs2GetObjectFormRect(area, &r);
  } else {
    Rs2GetObjectFormRect(o, &r);
    RS2RECT in = FFframeInsets(o);
    r.left += in.left, r.top += in.top, r.right += in.right, r.bottom += in.bottom;
    if (FFREALDISPLAYTYPE(o) == FDT_DROPDOWN) r.right -= FF_DROPBUTTON;
  }
  RS2RECT visible, cut;
  Rs2GetObjectVisibleRect(o, &visible);
  if (Rs2IntersectRect(&cut, &r, &visible)) {
    int32_t in[4] = {cut.left, cut.top, cut.right, cut.bottom}, dev[4];
    Rs2FormToDevice(d, dev, in, 2);
    RECT rc{dev[0], dev[1], dev[2], dev[3]};
    InvertRect(reinterpret_cast<HDC>(dc), &rc);
  }
  FMRELEASEDC(d);
  flag();
}

void FFeditModeAction(FORMOBJ *o, uint16_t on) {
  FORMFIELD *f = fieldOf(o);
  if (!f || !FFvalueObject(o)) return;
  FORMMGR *d = docOf(f);
  bool was = d && (d->runFlags & RF_FIELDVIEW);
  if (!d || was == bool(on)) return;
  FDMsetFieldView(d, on);
  FFswitchEditState(o, was ? 1 : 0, 0);
  void *e = textEditor(f);
  if (e && !FFisEditing(o) && FFhasTableLink(f) && !FFboundToAnyBlob(f)) {
    // The editor shows the record's value again.
    char text[FF_VALUETEXT_MAX];
    f->valueFlags |= FVL_COMMITTING;
    FFgetValueText(o, text, sizeof text);
    f->valueFlags &= uint16_t(~FVL_COMMITTING);
    Rs2EditSetText(e, text, std::strlen(text));
  }
  if (on) {
    if (f->valueFlags & FVL_UNTRANSLATABLE) {
      FMCALLSTATUSID(d, o, IDS_UNTRANSLATABLE);
      d->dataModeFlags |= 0x1000;
    }
    if (e) {
      // Field view edits at the end of the text.
      size_t n = 0;
      Rs2EditGetText(e, &n);
      int32_t end = int32_t(n);
      Rs2EditSetProperty(e, RS2EP_SELSTART, &end);
      Rs2EditSetProperty(e, RS2EP_SELEND, &end);
    }
    JOVeditSuspendUpdate(o, 0, 1);
  } else {
    FFswitchEditState(o, 1, 0);
  }
}

int FFisEditing(FORMOBJ *o) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return 0;
  if (o->selFlags & SEL_EDITING) return 1;
  void *vo = FFvalueObject(o);
  bool child = f->child && Rs2IsLiveObject(f->child) && FOisFormObj(f->child) &&
               (FMobj(f->child)->selFlags & SEL_EDITING);
  bool value = vo && ((FOisFormObj(vo) && (FMobj(vo)->selFlags & SEL_EDITING)) || Rs2EditIsEditing(vo));
  if (!child && !value) return 0;
  o->selFlags |= SEL_EDITING;
  return 1;
}

void FFsetEditingFlag(FORMOBJ *o, uint16_t on) {
  FORMFIELD *f = fieldOf(o);
  if (!f) return;
  auto mark = [on](void *x) {
    if (!x || !Rs2IsLiveObject(x)) return;
    if (FOisFormObj(x) || Rs2IsKindOf(Rs2Head(x)->cls, Rs2TextClass(nullptr)))
      FMobj(x)->selFlags =
          on ? uint16_t(FMobj(x)->selFlags | SEL_EDITING) : uint16_t(FMobj(x)->selFlags & ~SEL_EDITING);
    if (Rs2EditIsOpen(x)) Rs2EditSetEditing(x, on);
  };
  mark(o);
  mark(FFvalueObject(o));
  mark(f->child);
}

int FFmustCloseEdit(FORMOBJ *o) {
  if (!o) return 0;
  FORMOBJ *on = FFfindEditRegion(o);
  uint16_t l = (on ? on : o)->head.classLayoutFlags;
  return ((l & ER_LAY_CLOSEH) == ER_LAY_CLOSEH || (l & ER_LAY_CLOSEV) == ER_LAY_CLOSEV) ? 1 : 0;
}

FORMOBJ *FFfindActiveField(FORMMGR *d) {
  if (!d) return nullptr;
  for (void *o = d->activeObject; o && o != d && Rs2IsLiveObject(o); o = Rs2Head(o)->container) {
    if (Rs2Head(o)->objFlags & OF_DOCUMENT) break;
    if (FFisField(o)) return FMobj(o);
  }
  return nullptr;
}

} // extern "C"

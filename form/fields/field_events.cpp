// The Field's built-in handling of language events (the class routine of
// its event table) and the hook before the runtime's own handling of the
// focus events (slot 25). Built so far: the arrival check, clicks and the
// right button, the mouse cursor over a drop-down field's button zone, the
// keys that open the list or toggle the insert mode, the characters passed
// up, menu commands, the action dispatch's clipboard-free part and the
// value event (23), which commits the offered value (FFcommitValue); and
// the editing parts: arrival opens the editor as the views ask, set and
// remove focus give and take the editor's caret, can-depart and depart
// commit and close it (FFcanDepart), characters and actions go to the edit
// session of the field's display type (fmeditor.h).
//
// Every handler first looks whether the packet already carries a result
// and then does nothing. Results go into the packet and are returned.
#include "cvwform.h"
#include "fieldservices.h"
#include "ffvalue.h"
#include "fmdatamode.h"
#include "fmeditor.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "formfield.h"
#include "tablelink.h"

#include <windows.h>

namespace {

template <class F> F parentSlot(int slot) { return Rs2ParentSlot<F>(&FieldClass, slot); }
template <class F> F ownSlot(const void *o, int slot) { return Rs2Slot<F>(Rs2Head(o)->cls, slot); }
template <class F> RS2PROC P(F f) { return reinterpret_cast<RS2PROC>(f); }

enum : uint16_t {
  EV_CANARRIVE = 2,
  EV_MOUSEENTER = 8,
  EV_MOUSELEAVE = 9,
  EV_MOUSEMOVE = 10,
  EV_RIGHTUP = 15,
  EV_KEY = 17,
  EV_CHAR = 18,
  EV_ACTION = 19,
  EV_MENU = 20,
  EV_CLICK = 30,
  VK_TAB_ = 9,
  VK_ESC_ = 27,
  VK_UP_ = 38,
  VK_DOWN_ = 40,
  VK_INSERT_ = 45,
  KEYMOD_ALT = 0x80,
  KEYMODS_ANY = 0x8C,
  CMD_OPENEDITOR = 7462,
  MOVE_BYCLICK = 1,
  BUTTONZONE = 360, // twips of a drop-down field's button
};

FORMMGR *docOf(FORMFIELD *f) { return FFdocument(f); }
bool focused(const FORMFIELD *f) { return f->obj.head.stateFlags & SF_FOCUSPATH; }
uint32_t store(EVENTPACKET *p, uint32_t r) { return p->result = r; }

// Can arrive (2): only a focus object of a table whose information is
// loaded and whose field may be read; a field of another row of a detail
// also needs the rows to move.
uint32_t canArrive(FORMFIELD *f, EVENTPACKET *p) {
  bool may = (f->obj.foFlags & FOF_FOCUSOBJECT) && (f->obj.head.objFlags & OF_HITOUTSIDEDESIGN);
  TABLELINK *l = f->binding.link;
  if (may && f->binding.kind == FR_FIELD && l)
    may = (l->mode & LM_INFOLOADED) && FMFIELDRIGHTS(l, f->binding.field) != 2;
  if (may && l && !(l->linkFlags & TL_ONETOONE) && f->binding.row > 0)
    may = !FMcheckRowMove(l, static_cast<int16_t>(f->binding.row - l->currentRow));
  return may ? 0 : store(p, FMERR_NOTHANDLED);
}

bool inButtonZone(const FORMFIELD *f, int32_t x, int32_t y) {
  int32_t w = f->obj.head.width;
  return x >= w - BUTTONZONE && x < w && y >= 0 && y < f->obj.head.height;
}

uint32_t mouseCursor(FORMFIELD *f, EVENTPACKET *p) {
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  if (p->eventId == EV_MOUSELEAVE) {
    f->valueFlags &= ~FVL_BUTTONZONE;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return 0;
  }
  if (t != FDT_PLAIN && t != FDT_DROPDOWN) return 0;
  if (p->eventId == EV_MOUSEMOVE && !focused(f)) return 0;
  bool zone = t == FDT_DROPDOWN && inButtonZone(f, p->u.mouse.x, p->u.mouse.y);
  if (zone && !(f->valueFlags & FVL_BUTTONZONE)) {
    f->valueFlags |= FVL_BUTTONZONE;
    if (p->eventId == EV_MOUSEMOVE) SetCursor(LoadCursor(nullptr, IDC_ARROW));
  } else if (!zone) {
    f->valueFlags &= ~FVL_BUTTONZONE;
    SetCursor(LoadCursor(nullptr, IDC_IBEAM));
  }
  return 0;
}

// Click (30): an unfocused field that may take the focus takes it; a
// drop-down field only when the click is its own.
uint32_t click(FORMFIELD *f, EVENTPACKET *p) {
  if (focused(f) || !(f->obj.foFlags & FOF_FOCUSOBJECT) || (f->eventGuard & FEG_NOCLICKFOCUS)) return 0;
  if (f->displayType == FDT_DROPDOWN && p->target != f) return 0;
  return store(p, JOVMOVETO(docOf(f), f, MOVE_BYCLICK));
}

uint32_t rightUp(FORMFIELD *f, EVENTPACKET *p) {
  FORMMGR *d = docOf(f);
  if (!d || d->rightDownObject != f) return 0;
  if (!focused(f)) return store(p, JOVMOVETO(d, f, MOVE_BYCLICK));
  return store(p, FDMDOACTION(d, f, ACT_FIELD_PROPERTIES));
}

// Physical key (17): Alt+Up or Alt+Down opens a drop-down field's list;
// Insert without modifiers toggles the insert mode of an open text editor
// in memo view. Other keys go to the key mapping of data mode
// (JOVDISPATCHKEYPHYSICAL), which raises their actions.
uint32_t physicalKey(FORMFIELD *f, EVENTPACKET *p) {
  FORMMGR *d = docOf(f);
  if (!focused(f))
    if (uint32_t r = JOVMOVETO(d, f, MOVE_BYCLICK)) return store(p, r);
  uint16_t vk = p->u.key.vk, mods = p->u.key.mods;
  // The drop-down's List opens and closes itself on its action.
  if ((vk == VK_UP_ || vk == VK_DOWN_) && (mods & KEYMOD_ALT) && FFREALDISPLAYTYPE(&f->obj) == FDT_DROPDOWN)
    return store(p, FDMDOACTION(d, f->child ? f->child : f, ACT_LIST_SELECT));
  if (vk == VK_INSERT_ && !(mods & KEYMODS_ANY) && (f->valueFlags & FVL_TEXTEDITOR) && d &&
      (d->runFlags & RF_MEMOVIEW))
    return store(p, FDMDOACTION(d, f, ACT_TOGGLE_INSERT));
  return JOVDISPATCHKEYPHYSICAL(f, p);
}

uint32_t characterKey(FORMFIELD *f, EVENTPACKET *p) {
  if ((p->u.key.ch == VK_TAB_ || p->u.key.ch == VK_ESC_) && (p->u.key.mods & KEYMOD_ALT))
    return Rs2PassEventUp(f, p);
  if (!focused(f))
    if (uint32_t r = JOVMOVETO(docOf(f), f, MOVE_BYCLICK)) return store(p, r);
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  if (t >= FDT_RADIO) return Rs2PassEventUp(f, p);
  uint32_t r = JOVKEYEDIT(&f->obj, p);
  if (r == FMERR_BADCHAR) {
    FMERROR(docOf(f), f, FMERR_PICTURECHAR, FF_SEVERITY_ERROR);
    return store(p, FMERR_PICTURECHAR);
  }
  return r;
}

// ---- arrival, departure and the keyboard focus (the editor of the field) ----------------------

bool isTextType(uint16_t t) { return t == FDT_PLAIN || t == FDT_DROPDOWN; }
bool repaintsOnFocus(const FORMFIELD *f) {
  return f->binding.kind == FR_UNBOUND ||
         (FFboundToBlob(f, {FST_MEMO, FST_FMTMEMO}) && !(f->fieldFlags & FFF_RTFEDIT));
}

uint32_t setFocus(FORMFIELD *f, EVENTPACKET *) {
  f->valueFlags &= uint16_t(~FVL_INHERITEDFOCUS);
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  if (isTextType(t)) JOVEDITSETFOCUS(&f->obj);
  if (t == FDT_GRAPHIC) JOVgraphicSetFocus(&f->obj);
  if (t == FDT_OLE) JOVoleSetFocus(&f->obj);
  bool had = f->obj.head.stateFlags & SF_NOHIGHLIGHT;
  f->obj.head.stateFlags |= SF_KEYFOCUS;
  if (!had) FFupdateFocusLook(&f->obj);
  if (FORMMGR *d = docOf(f)) FMUPDATEMODEWINDOW(d);
  return 0;
}

uint32_t removeFocus(FORMFIELD *f, EVENTPACKET *) {
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  if (isTextType(t)) {
    JOVEDITREMOVEFOCUS(&f->obj);
    f->obj.head.stateFlags &= uint16_t(~SF_KEYFOCUS);
    FFupdateFocusLook(&f->obj);
  }
  if (t == FDT_GRAPHIC) JOVgraphicRemoveFocus(&f->obj);
  if (t == FDT_OLE) JOVoleRemoveFocus(&f->obj);
  return 0;
}

uint32_t arrive(FORMFIELD *f, EVENTPACKET *p) {
  FORMMGR *d = docOf(f);
  if (!focused(f) || !d) return 0;
  FDMsetMemoView(d, 0);
  if (d->runFlags & RF_PERSISTENTVIEW) {
    f->valueFlags &= uint16_t(~FVL_EDITSTATE);
  } else {
    FDMsetFieldView(d, 0);
    f->valueFlags |= FVL_EDITSTATE;
  }
  FFrefreshValueState(&f->obj, 1);
  if (!Rs2IsLiveObject(f)) return 0;
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  bool scrollBars = f->obj.head.classLayoutFlags & (0x0004 | 0x0008);
  if (t == FDT_GRAPHIC || t == FDT_OLE ||
      (isTextType(t) && ((d->runFlags & RF_PERSISTENTVIEW) || scrollBars)))
    FFopenEditor(&f->obj);
  if (repaintsOnFocus(f)) FFrepaint(f, 0);
  if (!p->result && (f->obj.head.stateFlags & SF_KEYFOCUS)) setFocus(f, p);
  return 0;
}

uint32_t canDepart(FORMFIELD *f, EVENTPACKET *p) {
  if (p->subKind == JOVMR_ROWMOVE) return 0;
  if (uint16_t e = FFcanDepart(&f->obj, 1)) return store(p, e);
  return 0;
}

uint32_t depart(FORMFIELD *f, EVENTPACKET *p) {
  FORMMGR *d = docOf(f);
  if (p->subKind != JOVMR_ROWMOVE) {
    if (uint16_t e = FFcanDepart(&f->obj, 1)) {
      store(p, e);
      if (d && p->subKind != JOVMR_LEAVEALL) JOVMOVETO(d, f, p->subKind);
      return e;
    }
  }
  if (!Rs2IsLiveObject(f)) return 0;
  if (d) {
    FDMsetMemoView(d, 0);
    if (!(d->runFlags & RF_PERSISTENTVIEW)) FDMsetFieldView(d, 0);
  }
  switch (FFREALDISPLAYTYPE(&f->obj)) {
  case FDT_PLAIN:
  case FDT_DROPDOWN: JOVCLOSEEDIT(&f->obj); break;
  case FDT_GRAPHIC: JOVcloseGraphicEdit(&f->obj); break;
  case FDT_OLE: JOVcloseOleEdit(&f->obj); break;
  default: break;
  }
  f->obj.selFlags &= uint16_t(~(SEL_HASEDITOR | SEL_EDITING));
  f->valueFlags &= uint16_t(~(FVL_HIGHLIGHT | FVL_EDITSTATE));
  if (repaintsOnFocus(f)) FFrepaint(f, 0);
  return 0;
}

// Menu command (20): 7462 opens an unbound field's editor; the text
// commands and the property-menu commands go to the value object, or to
// the field itself without one.
uint32_t menuCommand(FORMFIELD *f, EVENTPACKET *p) {
  uint16_t id = p->u.menu.id;
  if (id == CMD_OPENEDITOR && f->binding.kind == FR_UNBOUND) FFopenEditor(&f->obj);
  bool text = id == 2000 || id == 2002;
  RS2PROPCOMMAND pc{};
  FORMMGR *d = docOf(f);
  bool property = id >= RS2_PROPCOMMAND_FIRST && id <= RS2_PROPCOMMAND_LAST &&
                  Rs2DecodePropertyCommand(d ? d->hostWindow : 0, id, &pc) == 0 &&
                  (pc.info & RS2PC_COMMANDENTRY);
  if (!text && !property) return Rs2PassEventUp(f, p);
  void *vo = FFvalueObject(&f->obj);
  if (text && (!vo || !(f->valueFlags & FVL_TEXTEDITOR) || FFCANEDIT(&f->obj, 0)))
    return store(p, FMERR_NOTHING);
  void *target = vo ? vo : f;
  auto cmd = ownSlot<FO_COMMAND>(target, FO_command);
  return store(p,
               cmd ? cmd(target, id, reinterpret_cast<void *>(static_cast<intptr_t>(p->u.menu.lParam))) : 0);
}

// Action (19): ditto needs an editable table field; actions below 2048,
// those of the button and labeled types and those no editor is open for
// are passed up.
uint32_t action(FORMFIELD *f, EVENTPACKET *p) {
  uint16_t code = p->u.action.code;
  if (code == ACT_DITTO) {
    if (uint16_t e = FFCANEDIT(&f->obj, 0)) return store(p, e);
    return 0; // the previous record's value comes through the record layer's ditto
  }
  if (code < 2048) return Rs2PassEventUp(f, p);
  uint16_t t = FFREALDISPLAYTYPE(&f->obj);
  if (t == FDT_RADIO || t == FDT_CHECKBOX || t == FDT_LABELED) return Rs2PassEventUp(f, p);
  // Committing the field comes before the post that asks for it.
  if (code == ACT_COMMIT_FIELD || code == ACT_POST_RECORD || code == ACT_POST_KEEPLOCK)
    if (uint16_t e = FFcanDepart(&f->obj, 0)) return store(p, e);
  // The other types run it in their edit session, which passes up what no
  // editor takes.
  if (t == FDT_GRAPHIC) return store(p, JOVgraphicEditAction(&f->obj, p));
  if (t == FDT_OLE) return store(p, JOVoleEditAction(&f->obj, p));
  return JOVACTIONEDIT(&f->obj, p);
}

// Event 23 (a value is about to change): the field takes the offered value.
uint32_t valueChanging(FORMFIELD *f, EVENTPACKET *p) {
  auto *value = static_cast<FIELDVALUE *>(const_cast<void *>(p->u.value));
  p->result = value ? FFcommitValue(&f->obj, value) : uint16_t{FMERR_NOTHING};
  return p->result;
}

} // namespace

extern "C" uint32_t FMevent_Field(void *object, EVENTPACKET *p) {
  if (!object || !p || !FFisField(object)) return 0;
  FORMFIELD *f = FFfield(object);
  if (FMeventHasResult(0, 0, p)) return 0;
  switch (p->eventId) {
  case EV_CANARRIVE: return canArrive(f, p);
  case EV_MOUSEENTER:
  case EV_MOUSELEAVE:
  case EV_MOUSEMOVE: return mouseCursor(f, p);
  case EV_CLICK: return click(f, p);
  case EV_RIGHTUP: return rightUp(f, p);
  case EV_KEY: return physicalKey(f, p);
  case EV_CHAR: return characterKey(f, p);
  case EV_MENU: return menuCommand(f, p);
  case EV_ACTION: return action(f, p);
  case JOVEV_ARRIVE: return arrive(f, p);
  case JOVEV_CANDEPART: return canDepart(f, p);
  case JOVEV_DEPART: return depart(f, p);
  case JOVEV_SETFOCUS: return setFocus(f, p);
  case JOVEV_REMOVEFOCUS: return removeFocus(f, p);
  case JOVEV_VALUECHANGING: return valueChanging(f, p);
  default: return 0;
  }
}

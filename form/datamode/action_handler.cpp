// Raising built-in actions and the document's own handling of them.
//
// FDMDOACTION delivers the action event (19) to a target; the event goes to
// the document first (its code sees every event), the document forwards it
// to the target, the target's class handles what it knows (field editors,
// fields, record regions) and passes the rest up its container chain, so it
// reaches the document again with the forwarded flag set: then the
// document's handler below carries it out. Keys reach actions through the
// key maps (JOVDISPATCHKEYPHYSICAL), menu commands through the command
// table (FDMcommandToAction).
//
// A failure is reported once through the document's error convention,
// unless an error was already posted while the action ran; either way the
// code travels back in the packet's result. A method's bare `refuse`
// (EXE_REFUSED) is no error: the method has said why, if it wanted to, and
// the action just does not happen.
#include "cvwform.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmpages.h"
#include "fmrecactions.h"
#include "fmrecord.h"
#include "fmrefresh.h"
#include "fmsearch.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <exe_lang.h>
#include <hostmsg.h>
#include <srv.h>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// What the document's handling of one action gives.
struct Outcome {
  uint16_t code = 0;      // result
  uint16_t status = 0;    // status text id shown on success, 0 none
  bool modePanes = false; // redraw the mode panes
};

// The context one action runs in.
struct Act {
  FORMMGR *d;
  EVENTPACKET *p;
  void *t;             // the working target
  uint16_t code;       // the action code (after 2058/2059 became 3076/3077)
  uint16_t focusAfter; // a focus move after a record move, 0 none
  TABLELINK *link = nullptr;
  int32_t row = -1;

  uint16_t raise(uint16_t action) const {
    return FDMdoActionFlags(d, t, action, uint16_t(p->flags & (EPF_FROMKEYMAP | EPF_FROMMENUTABLE)));
  }
  bool editMode() const { return d->runFlags & RF_EDITMODE; }
};

void *innermostField(void *target) {
  for (RS2OBJECT *o = Rs2Head(target); o && !(o->objFlags & OF_DOCUMENT); o = o->container)
    if (FOisKind(o, CID_FIELD)) return o;
  return target;
}

// The link the target shows and its row (notification request 3); the
// master link and row -1 when the target shows none.
void linkOfTarget(Act &a) {
  NOTIFYPACKET np{};
  np.type = NP_DATAMODEL;
  if (a.t && a.t != a.d) FOnotify(a.t, &np);
  a.link = static_cast<TABLELINK *>(np.answer);
  a.row = a.link ? int32_t(np.value) : -1;
  if (!a.link) a.link = a.d->dataModel;
}

// A record move (relative unless flags name the first or last record);
// a focus move asked after it that finds nothing to move to is no error.
uint16_t moveRecord(Act &a, int16_t n, uint16_t flags) {
  if (!a.link) return FMERR_BADTABLE;
  uint16_t e = FDMmoveRecord(a.d, a.t == a.d ? nullptr : a.t, a.link, a.row, n, flags);
  if (!e && a.focusAfter) {
    e = FDMmoveByAction(a.d, a.focusAfter, nullptr);
    if (e == FMERR_NOMOVE) e = 0;
  }
  return e;
}

int16_t rows(const Act &a, bool atLeast10) {
  int16_t n = a.link ? int16_t(a.link->rowCount) : 1;
  if (n < 1) n = 1;
  return atLeast10 && n < 2 ? 10 : n;
}

// The innermost container of the target that scrolls (a record region), else the document.
uint16_t scroll(const Act &a) {
  static const uint16_t kCodes[] = {0x8000, 0x8001, 0x4000, 0x4001, 0x8002, 0x8003, 0x4002, 0x4003};
  uint16_t action = a.code >= ACT_SCROLL_PAGELEFT2 ? uint16_t(a.code - 4) : a.code;
  void *s = a.d;
  for (RS2OBJECT *o = Rs2Head(a.t); o && !(o->objFlags & OF_DOCUMENT); o = o->container)
    if (FOisKind(o, CID_TABLEFRAME) || FOisKind(o, CID_MULTIRECORD) || FOisKind(o, CID_CROSSTAB)) {
      s = o;
      break;
    }
  auto slot = Rs2Slot<RS2_SCROLL>(Rs2Head(s)->cls, FO_scroll);
  return slot ? slot(s, kCodes[action - ACT_SCROLL_LINELEFT], 0, 0, 0) : 0;
}

uint16_t page(const Act &a, int step) {
  int32_t current = FMcurrentPageIndex(a.d), want = current + step, i = 0;
  for (RS2OBJECT *o = a.d->head.firstChild; o; o = o->next) {
    if (!FMisPage(o)) continue;
    if (++i == want && want != current) return JOVMOVETO(a.d, o, JOVMR_ORDINARY);
  }
  return FMERR_BADPAGE;
}

// 0x08 and 0x0B: moves, scrolling, pages.
Outcome moves(Act &a) {
  uint16_t c = a.code;
  if (c >= ACT_SCROLL_LINELEFT && c <= ACT_SCROLL_PAGERIGHT2) return {scroll(a)};
  switch (c) {
  case ACT_MOVE_FWD3:
  case ACT_MOVE_BACK3: return {FMERR_NOTSUPPORTED};
  case ACT_PAGEUP: return {a.raise(ACT_PREV_SET)};
  case ACT_PAGEDOWN: return {a.raise(ACT_NEXT_SET)};
  case ACT_ENTER: return {a.raise(ACT_NEXT_FIELD)};
  case ACT_NEXT_PAGE: return {page(a, 1)};
  case ACT_PREV_PAGE: return {page(a, -1)};
  case ACT_ROTATE_COLUMNS: return {FMERR_NOROTATE};
  default: return {FDMmoveByAction(a.d, c, a.t == a.d ? nullptr : a.t)};
  }
}

// 0x0A: editing and views; the document itself edits nothing.
Outcome views(Act &a) {
  uint16_t rf = a.d->runFlags;
  bool persistent = rf & RF_PERSISTENTVIEW, field = rf & RF_FIELDVIEW, memo = rf & RF_MEMOVIEW;
  switch (a.code) {
  case ACT_HELP: FMshowHelp(a.d, a.editMode() ? HELP_EDITMODE : HELP_DATAMODE); return {};
  case ACT_FIELDVIEW:
    return {a.raise(persistent ? ACT_PERSISTVIEW_OFF : field ? ACT_FIELDVIEW_OFF : ACT_FIELDVIEW_ON)};
  case ACT_FIELDVIEW_ON: return {FMERR_NOTSUPPORTED};
  case ACT_FIELDVIEW_OFF: return {persistent ? a.raise(ACT_PERSISTVIEW_OFF) : uint16_t(FMERR_NOTSUPPORTED)};
  case ACT_OLE_ACTION: return {FMERR_NOTOLE};
  case ACT_MEMOVIEW: return {a.raise(memo ? ACT_MEMOVIEW_OFF : ACT_MEMOVIEW_ON)};
  case ACT_MEMOVIEW_ON: return {FMERR_MEMOEDIT};
  case ACT_MEMOVIEW_OFF: a.d->runFlags &= uint16_t(~RF_MEMOVIEW); return {};
  case ACT_PERSISTVIEW: return {a.raise(persistent ? ACT_PERSISTVIEW_OFF : ACT_PERSISTVIEW_ON)};
  case ACT_PERSISTVIEW_ON: a.d->runFlags |= RF_PERSISTENTVIEW; return {};
  case ACT_PERSISTVIEW_OFF: a.d->runFlags &= uint16_t(~(RF_PERSISTENTVIEW | RF_FIELDVIEW)); return {};
  default: return {};
  }
}

// What a search action answers: the end of a replace-all is no error.
uint16_t searchResult(uint16_t e) { return e == SRCH_NOTFOUND ? uint16_t{0} : e; }

// 0x0C: searches, filters, printing, refresh.
Outcome services(Act &a) {
  switch (a.code) {
  case ACT_LOOKUP:
  case ACT_LOOKUP_FILL:
    if (a.link && FMCANMODIFYTABLE(a.link)) return {FMCANMODIFYTABLE(a.link)};
    return {FDMlookupHelp(a.d, static_cast<FORMOBJ *>(a.t), a.code == ACT_LOOKUP ? LK_HELP : LK_MASTER)};
  case ACT_LOCATE_VALUE: return {searchResult(FDMlocate(a.d, a.t, 0))};
  case ACT_LOCATE_NEXT:
    return {searchResult(a.d->searchContext ? FDMlocateNext(a.d, a.t) : FDMlocate(a.d, a.t, 1))};
  case ACT_LOCATE_RECNO: return {searchResult(FDMlocateRecNo(a.d, a.t))};
  case ACT_LOCATE_REPLACE:
    if (a.link && FMCANMODIFYTABLE(a.link)) return {FMCANMODIFYTABLE(a.link)};
    a.d->runFlags |= RF_REPLACE;
    return {searchResult(FDMlocate(a.d, a.t, 0))};
  case ACT_FILTER_TABLES: // its end code (1 = OK) is no error; its errors are shown by the dialog
    FMTABLEFILTERDLG(a.d);
    return {0};
  case ACT_EXIT_RUN:
    if ((a.d->objectFlags & DOF_DIALOGWINDOW) || (a.d->docFlags & DF_DELIVERED)) return {FMERR_READONLYDOC};
    SrvPostMessage(hwnd(a.d->window), WM_COMMAND, FDMCMD_LEAVE, 1);
    return {};
  case ACT_PRINT: {
    uint16_t e = FMPRINT(a.d);
    FDMstatusLineThrottled(a.d, 1);
    return {e, 0, true};
  }
  case ACT_RECORD_NOTICE: return {FDMrecordNotice(a.d, static_cast<TABLELINK *>(a.p->u.action.arg))};
  case ACT_FIELD_CONTENT:
    if (a.link) FDMrereadLink(a.d, a.link, 1, 1, 0);
    Rs2InvalidateObject(a.t, 0, 0);
    return {a.raise(ACT_UNDO_FIELD)};
  default: return {};
  }
}

// 0x0C: record moves and edit mode (the editing actions: FDMrecordEditAction).
Outcome records(Act &a) {
  switch (a.code) {
  case ACT_NEXT_RECORD: return {moveRecord(a, 1, 0)};
  case ACT_PREV_RECORD: return {moveRecord(a, -1, 0)};
  case ACT_NEXT_SET: return {moveRecord(a, rows(a, false), 0)};
  case ACT_PREV_SET: return {moveRecord(a, int16_t(-rows(a, false)), 0)};
  case ACT_NEXT_SET10: return {moveRecord(a, rows(a, true), 0)};
  case ACT_PREV_SET10: return {moveRecord(a, int16_t(-rows(a, true)), 0)};
  case ACT_FIRST_RECORD: return {moveRecord(a, 0, MV_FIRST)};
  case ACT_LAST_RECORD: return {moveRecord(a, 0, MV_LAST)};
  case ACT_EDIT_ON: return {FDMenterEditMode(a.d)};
  case ACT_EDIT_OFF: {
    uint16_t e = FDMleaveEditMode(a.d, 0);
    TABLELINK *top = a.link ? FOlinkTop(a.link) : nullptr;
    if (!e && top && (top->state & RS_EOF) && (top->flags2 & TL2_READONLY)) e = a.raise(ACT_PREV_RECORD);
    return {e};
  }
  case ACT_TOGGLE_EDIT: return {a.raise(a.editMode() ? ACT_EDIT_OFF : ACT_EDIT_ON)};
  default: return services(a);
  }
}

// The edit-mode actions.
bool needsEditMode(uint16_t code) {
  switch (code) {
  case ACT_POST_RECORD:
  case ACT_CANCEL_RECORD:
  case ACT_TOGGLE_LOCK:
  case ACT_INSERT_RECORD:
  case ACT_DELETE_RECORD:
  case ACT_POST_KEEPLOCK:
  case ACT_UNDELETE_RECORD: return true;
  default: return false;
  }
}

Outcome carryOut(Act &a) {
  switch (ACTfamily(a.code)) {
  case ACTF_MOVE:
  case ACTF_FIELDS: return moves(a);
  case ACTF_SELECT: return {FMERR_SELECTVIEW};
  case ACTF_EDIT: return views(a);
  case ACTF_RECORD:
    if (needsEditMode(a.code) && !a.editMode()) return {FMERR_PRESSF9};
    if (uint16_t r = 0; FDMrecordEditAction(a.d, a.t, a.p, a.code, &r)) return {r};
    return records(a);
  default: return {};
  }
}

uint16_t deliver(FORMMGR *d, void *target, EVENTPACKET *p) {
  FMGETDC(d);
  FMCALLMETHOD(target, JOVEV_ACTION, p);
  FMRELEASEDC(d);
  return uint16_t(p->result);
}

} // namespace

uint16_t FDMdoActionFlags(FORMMGR *d, void *target, uint16_t action, uint16_t flags) {
  if (!d) return 0;
  if (!target) target = d->activeObject ? d->activeObject : d;
  EVENTPACKET p;
  Rs2InitActionPacket(&p, action, nullptr);
  p.flags = flags;
  d->dataModeFlags &= uint16_t(~DMF_ERRORPOSTED);
  return deliver(d, target, &p);
}

FMAPI uint16_t FDMDOACTION(FORMMGR *d, void *target, uint16_t action) {
  return FDMdoActionFlags(d, target, action, 0);
}

uint16_t FDMcommandToAction(FORMMGR *d, EVENTPACKET *menu) {
  uint16_t action = menu ? FDMactionForCommand(menu->u.menu.id) : 0;
  if (!d || !action) return 0;
  EVENTPACKET p;
  Rs2InitActionPacket(&p, action, nullptr);
  p.flags = EPF_FROMMENUTABLE;
  menu->result = deliver(d, menu->target ? menu->target : d, &p);
  return 1;
}

FMAPI uint32_t JOVDISPATCHKEYPHYSICAL(void *object, EVENTPACKET *key) {
  if (!object || !key) return 0;
  FORMMGR *d = FOdocumentOf(object);
  if (!d) return 0;
  uint16_t action = ACTK_DROP;
  if (d->runFlags & RF_MEMOVIEW)
    action = uint16_t(JOVMAPDOCKEYTOACTION(key->u.key.vk, key->u.key.ch, key->u.key.mods));
  if (action == ACTK_DROP)
    action = uint16_t(JOVMAPKEYTOACTION(key->u.key.vk, key->u.key.ch, key->u.key.mods));
  if (action == ACTK_DROP) return key->result;
  void *target = key->target ? key->target : d;
  EVENTPACKET p = *key;
  if (action == ACTK_CHAREVENT) {
    p.result = 0;
    p.flags &= uint16_t(~EPF_FORWARDED);
    FMCALLMETHOD(target, JOVEV_KEYCHAR, &p);
  } else {
    Rs2InitActionPacket(&p, action, nullptr);
    p.flags = EPF_FROMKEYMAP;
    d->dataModeFlags &= uint16_t(~DMF_ERRORPOSTED);
    FMCALLMETHOD(target, JOVEV_ACTION, &p);
  }
  return key->result = p.result;
}

uint32_t FDMactionHandler(void *document, EVENTPACKET *p) {
  FORMMGR *d = FMdoc(document);
  if (!d || !p || p->result) return p ? p->result : 0;
  if (!(p->flags & EPF_FORWARDED) && p->target && p->target != d) {
    p->flags |= EPF_FORWARDED;
    Rs2DispatchEvent(p->target, JOVEV_ACTION, p);
    return p->result;
  }
  Act a{d, p, innermostField(p->target ? p->target : d), p->u.action.code, 0};
  if (a.code == ACT_MOVE_TOP || a.code == ACT_TOP_RECORD) {
    a.focusAfter = ACT_MOVE_TOP;
    a.code = ACT_FIRST_RECORD;
  } else if (a.code == ACT_MOVE_BOTTOM || a.code == ACT_BOTTOM_RECORD) {
    a.focusAfter = ACT_MOVE_BOTTOM;
    a.code = ACT_LAST_RECORD;
  }
  if (ACTfamily(a.code) == ACTF_RECORD) linkOfTarget(a);
  Outcome o = carryOut(a);
  if (o.code) {
    if (o.code == EXE_REFUSED || (d->dataModeFlags & DMF_ERRORPOSTED))
      p->result = o.code;
    else
      FMerrorOnce(d, a.t, p, o.code, 1);
  } else if (o.status) {
    FMCALLSTATUSID(d, d, o.status);
  }
  if (o.modePanes) FMUPDATEMODEWINDOW(d);
  return p->result;
}

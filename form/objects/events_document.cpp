// The built-in event handler of the document classes Form and FormData
// (and of Script's error and status entries): the document-first rule and
// the document's own behaviour of each event.
//
// Every event reaches the document first (FMCALLMETHOD). Its handler:
//   1. returns at once when the packet already carries a result (a method
//      answered), except for the key, character, action, menu, error and
//      status events, which always go on;
//   2. forwards the packet once (flag EPF_FORWARDED) to its target when the
//      target is another object, whose method and built-in handler run and
//      which passes it up its container chain when it does not handle it;
//   3. runs the document's own behaviour when the packet comes back
//      forwarded or the document is the target itself.
// Mouse events (10-16) are not forwarded that way: the document routes
// them (FDMmouseRoute), delivering straight to the objects under the mouse;
// a left release that comes back up from the pressed object becomes a click
// when the mouse is still over it.
//
// Own behaviour: open (the data is opened, then the open event is
// broadcast to the objects), close (broadcast), the menu commands, the
// error event (shown unless it is a quiet notice; the pending errors are
// discarded in every case), the status event (the text goes to the status
// line), the character key (Alt keys and F10 go to the window's menu
// handling), the click (the pressed object is forgotten).
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <eng.h>
#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

namespace {

typedef LRESULT (*DOC_WNDPROC)(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Menu commands with a fixed road.
enum : uint16_t {
  CMD_DESIGN = 120,
  CMD_DESIGN2 = 121,
  CMD_HOST125 = 125,
  CMD_HOST126 = 126,
  CMD_HOST173 = 173,
  CMD_CLOSEQUERY = 7102,
  CMD_LEAVE = 7400,
  CMD_OPENEDITOR = 7462,
  CMD_FIRST = 7464,
  CMD_CLOSENOW = 7522,
};
constexpr uint16_t kSysCommandMask = 0xFFF0;

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }
uint16_t low(uint32_t r) { return static_cast<uint16_t>(r & 0xFFFF); }

LRESULT designProc(FORMMGR *d, UINT message, WPARAM wp, LPARAM lp) {
  auto form = Rs2Slot<DOC_WNDPROC>(&FormClass, SLOT_Form_WndProc);
  return form ? form(d, hwnd(d->window), message, wp, lp) : DefWindowProc(hwnd(d->window), message, wp, lp);
}

bool isMouse(uint16_t id) { return id >= JOVEV_MOUSEMOVE && id <= JOVEV_RMOUSEDOUBLE; }

// Events the document forwards even when a result is set already.
bool alwaysForwarded(uint16_t id) {
  switch (id) {
  case JOVEV_KEYPHYSICAL:
  case JOVEV_KEYCHAR:
  case JOVEV_ACTION:
  case JOVEV_MENU:
  case JOVEV_ERROR:
  case JOVEV_STATUS: return true;
  default: return false;
  }
}

// A release that comes back from the object it went to is a click when
// the press was on that object and the mouse is still over it.
uint32_t mouseEvent(FORMMGR *d, EVENTPACKET *p) {
  uint16_t id = p->eventId;
  if (!(p->flags & EPF_FORWARDED)) {
    if (id == JOVEV_MOUSEDOWN) d->leftDownObject = p->target;
    if (id == JOVEV_RMOUSEDOWN) d->rightDownObject = p->target;
    FDMmouseRoute(d, p);
    if (id == JOVEV_MOUSEUP && Rs2IsLiveObject(d)) d->leftDownObject = nullptr;
    return p->result;
  }
  if (id != JOVEV_MOUSEUP) return p->result;
  void *pressed = p->target;
  bool clicked = JOVMOUSECLICKED(pressed) && JOVMOUSEWITHIN(pressed);
  if (!p->result && pressed && pressed != d && clicked) {
    EVENTPACKET click = *p;
    click.result = 0;
    FMCALLMETHOD(pressed, JOVEV_CLICK, &click);
    if (!Rs2IsLiveObject(d)) return click.result;
    p->result = click.result;
  }
  d->leftDownObject = nullptr;
  return p->result;
}

uint32_t openEvent(FORMMGR *d, EVENTPACKET *p) {
  if (uint16_t r = FDMopenData(d)) return p->result = r;
  return FObroadcastEvent0(d, p);
}

// Alt keys and F10 that no action took go to the window's menu handling.
uint32_t keyChar(FORMMGR *d, EVENTPACKET *p) {
  if ((p->u.key.mods & JOVKEY_ALT) || p->u.key.vk == VK_F10) {
    d->mouseBusy |= MB_SYSKEY;
    designProc(d, WM_SYSKEYDOWN, p->u.key.vk, p->u.key.lParam);
  }
  return p->result;
}

// The codes a notice (severity 2) leaves unshown.
bool quietNotice(uint16_t code, uint16_t severity) {
  if (severity != JOVSEV_NOTICE) return false;
  return (code >= FMERR_INTERNAL_FIRST && code <= FMERR_NOTHANDLED2) || code == ENGERR_BOF ||
         code == ENGERR_EOF || code == FMERR_NOMOVE;
}

uint32_t errorEvent(FORMMGR *d, EVENTPACKET *p) {
  if (!quietNotice(low(p->result), p->subKind)) FMDISPLAYERROR(d, p);
  if (Rs2IsLiveObject(d)) SrvErrorReset(d->sessionRecord);
  return p->result;
}

uint32_t statusEvent(FORMMGR *d, EVENTPACKET *p) {
  // A text is shown as it is; another value is shown as its text, when it has one.
  if (p->u.status.type == RS2VT_TEXT) {
    FMshowStatus(d, p->u.status.text ? p->u.status.text : "", p->subKind);
  } else if (p->u.status.value) {
    VALUEREC text;
    Rs2InitValue(&text);
    if (Rs2ConvertValue(p->u.status.value, &text, RS2VT_TEXT, 0, hwnd(d->window)) == 0 && text.data.text &&
        *text.data.text)
      FMshowStatus(d, text.data.text, p->subKind);
    Rs2FreeValue(&text);
  }
  return p->result;
}

uint32_t systemCommand(FORMMGR *d, EVENTPACKET *p) {
  uint16_t cmd = p->u.menu.id;
  if ((cmd & kSysCommandMask) != SC_CLOSE)
    return p->result = low(designProc(d, WM_SYSCOMMAND, cmd, p->u.menu.lParam));
  bool guarded = (d->runModeFlags & RMF_CODERUNNING) && !(d->runModeFlags & RMF_CLOSEGUARD);
  if (!guarded) JOVDESTROYDISPLAY(d->window, 0);
  return p->result;
}

// A command neither the table nor the document takes goes to the host.
uint32_t hostCommand(FORMMGR *d, EVENTPACKET *p) {
  uint16_t cmd = p->u.menu.id;
  LPARAM lp = p->u.menu.lParam;
  LRESULT answer;
  {
    FmErrorFrame frame(d);
    answer = SendMessage(hwnd(d->hostWindow), HM_FRAMECOMMAND, cmd, lp);
  }
  if (!Rs2IsLiveObject(d)) return p->result;
  if (answer == HM_NOTHANDLED) designProc(d, HM_CHILDCOMMAND, cmd, lp);
  return p->result;
}

uint32_t menuEvent(FORMMGR *d, EVENTPACKET *p) {
  uint16_t cmd = p->u.menu.id;
  LPARAM lp = p->u.menu.lParam;
  switch (cmd) {
  case CMD_DESIGN:
  case CMD_DESIGN2:
  case CMD_LEAVE:
  case CMD_CLOSENOW: PostMessage(hwnd(d->window), WM_COMMAND, cmd, lp); return p->result;
  case CMD_HOST125:
  case CMD_HOST126:
  case CMD_HOST173: PostMessage(hwnd(d->hostWindow), HM_FRAMECOMMAND, cmd, lp); return p->result;
  case CMD_CLOSEQUERY: {
    FormOLE_deactivate(d);
    uint16_t r = OLE2ISINPLACECTN(d) ? uint16_t(SRVERR_FAILED) : JOVcanLeaveAll(d);
    if (r && Rs2IsLiveObject(d)) d->windowState &= static_cast<uint16_t>(~WSF_DISPLAYDESTROYED);
    return p->result = r;
  }
  default: break;
  }
  void *active = d->activeObject;
  if (cmd >= RS2_PROPCOMMAND_FIRST && cmd <= RS2_PROPCOMMAND_LAST && active && active != d)
    return p->result = FMapplyPropertyCommand(active, d->window, cmd);
  if (FDMcommandToAction(d, p)) return p->result;
  if (p->subKind == JOVMS_SYSTEM) return systemCommand(d, p);
  if (p->subKind == JOVMS_COMMAND && (cmd == CMD_OPENEDITOR || cmd == CMD_FIRST)) {
    if (!p->result) p->result = low(designProc(d, WM_COMMAND, cmd, lp));
    return p->result;
  }
  return hostCommand(d, p);
}

uint32_t ownBehaviour(FORMMGR *d, EVENTPACKET *p) {
  switch (p->eventId) {
  case JOVEV_OPEN: return openEvent(d, p);
  case JOVEV_CLOSE: return FObroadcastEvent1(d, p);
  case JOVEV_MOUSEENTER:
    if (p->target == d) SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return p->result;
  case JOVEV_KEYPHYSICAL: return JOVDISPATCHKEYPHYSICAL(p->target ? p->target : d, p);
  case JOVEV_KEYCHAR: return keyChar(d, p);
  case JOVEV_ACTION: return FDMactionHandler(d, p);
  case JOVEV_MENU: return menuEvent(d, p);
  case JOVEV_ERROR: return errorEvent(d, p);
  case JOVEV_STATUS: return statusEvent(d, p);
  case JOVEV_CLICK: d->leftDownObject = nullptr; return p->result;
  default: return p->result;
  }
}

} // namespace

extern "C" uint32_t FMevent_Form(void *object, EVENTPACKET *p) {
  if (!object || !p) return 0;
  FORMMGR *d = FMdoc(object);
  uint16_t id = p->eventId;
  if (isMouse(id)) return mouseEvent(d, p);
  if (!alwaysForwarded(id) && p->result) return p->result;
  if (!(p->flags & EPF_FORWARDED)) {
    p->flags |= EPF_FORWARDED;
    void *target = p->target;
    if (target && target != d) {
      uint32_t r = Rs2DispatchEvent(target, id, p);
      if (r && !p->result) p->result = r;
      return p->result;
    }
  }
  return ownBehaviour(d, p);
}

extern "C" uint16_t FDMopenData(FORMMGR *d) {
  if (!d) return 0;
  if (d->docFlags2 & DF2_LOADCANCELLED) return FMERR_CANCELLED;
  d->objectFlags &= static_cast<uint16_t>(~DOF_PAINTOFF);
  d->runModeFlags |= RMF_TABLESOPENED;
  if (uint16_t r = FMOPENALLTABLES(d)) return r;
  if (d->docFlags2 & DF2_LOADCANCELLED) return FMERR_CANCELLED;
  if (!(d->runFlags & RF_LANGEVENTS)) {
    NOTIFYPACKET n{};
    n.type = FDMNP_OPENED;
    FMNOTIFY(d, &n);
    d->runFlags |= RF_LANGEVENTS;
  }
  d->objectFlags &= static_cast<uint16_t>(~DOF_NEEDSREFRESH);
  FDMrequestRepaint(d);
  return 0;
}

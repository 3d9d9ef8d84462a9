// The window procedure of a running document (FormData's slot 38). It
// turns window messages into language events for the event target T (the
// active object, else the document): keys into physical-key and character
// events, menu and system commands into menu events, mouse messages into
// mouse events (datamode_mouse.cpp); it carries out the window commands of
// data mode (leave, close, the tables' change notices, the first command),
// defers repaints while a refresh runs or a key is held, and realises the
// palette of pictures. Everything else goes to Form's window procedure, the
// design procedure.
//
// Re-entry: a key message that arrives while one is processed is dropped;
// leaving and closing asked while language code runs or the document is
// busy are remembered and carried out later (FMCHECKCLOSE).
#include "cvwform.h"
#include "datamode_internal.h"
#include "fmclasses.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmevents.h"
#include "fmneighbours.h"
#include "fmrecord.h"
#include "fmrefresh.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <hostmsg.h>
#include <srv.h>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

typedef LRESULT (*DOC_WNDPROC)(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The slot is read from FormClass and not from the document's own class, whose slot holds
// FDMwindowProc; going through that one would recurse.
LRESULT design(FORMMGR *d, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto form = Rs2Slot<DOC_WNDPROC>(&FormClass, SLOT_Form_WndProc);
  return form ? form(d, w, m, wp, lp) : DefWindowProc(w, m, wp, lp);
}

void *targetOf(FORMMGR *d) { return d->activeObject ? d->activeObject : d; }

bool codeRunsOrBusy(FORMMGR *d) { return (d->runModeFlags & RMF_CODERUNNING) || Rs2IsObjectBusy(d); }

// Only pointers are compared and l is never read. Link pointers arrive in lParam, and a link may
// have left the model since its message was posted.
bool linkOfModel(FORMMGR *d, TABLELINK *l) {
  for (uint16_t i = 0; i < d->linkCount; ++i)
    if (d->links[i] == l) return true;
  return false;
}

void notifyLink(FORMMGR *d, uint8_t type, TABLELINK *l) {
  NOTIFYPACKET p{};
  p.type = type;
  p.answer = l;
  FMNOTIFY(d, &p);
}

// 7400: leave data mode, unless code runs (then later) or the focus may not leave.
LRESULT leave(FORMMGR *d, HWND w, WPARAM wp, LPARAM lp) {
  JOVEXITMODAL(d);
  if (codeRunsOrBusy(d)) {
    d->runModeFlags |= RMF_LEAVEPENDING;
    return 0;
  }
  // JOVcanLeaveAll answers 0 when nothing objects, so a non-zero value is a refusal. With
  // RMF_FORCED set the objects are not asked.
  if (!(d->runModeFlags & RMF_FORCED) && JOVcanLeaveAll(d)) {
    // The focus may not leave: leaving data mode asks whether to discard.
    if (!FDMEXITDATAMODE(d, 0)) return 0;
  }
  return design(d, w, WM_COMMAND, wp, lp);
}

LRESULT closeNow(FORMMGR *d, HWND w) {
  // Read now because the document no longer exists when the last steps need it.
  bool ownWindow = !(d->objectFlags & DOF_DIALOGWINDOW);
  FMGETDC(d);
  FDMEXITDATAMODE(d, 1);
  JOVEXITMODAL(d);
  if (d->modalOwner && IsWindow(hwnd(d->modalOwner))) SendMessage(hwnd(d->modalOwner), FM_MODALOWNER, 1, 0);
  d->modalOwner = 0;
  FMRELEASEDC(d);
  FMsetStatusText(d, "");
  // The window is detached from the document before the document is destroyed, so that messages
  // sent during destruction do not find it there.
  if (ownWindow) SetWindowLongPtr(w, FMWND_DOCUMENT, 0);
  Rs2DestroyObject(d);
  // Destroying the document may have taken the window along, hence the second test.
  if (ownWindow && IsWindow(w)) DestroyWindow(w);
  return 1;
}

LRESULT command(FORMMGR *d, HWND w, WPARAM wp, LPARAM lp) {
  uint16_t id = LOWORD(wp);
  // Pending status text stays unflushed while a key or navigation command is held, and for
  // commands that leave, close or do nothing.
  if (!(d->dataModeFlags & (DMF_KEYHELD | DMF_NAVHELD)) && id != CMD_NOP && id != CMD_ENDINPLACE &&
      id != FDMCMD_LEAVE && id != FDMCMD_FIRST && id != FDMCMD_CLOSE)
    FMflushPendingStatus(d);
  switch (id) {
  case FDMCMD_DESIGN:
  case FDMCMD_DESIGN2:
    if (d->docFlags & DF_DELIVERED) {
      FMERROR(d, nullptr, FMERR_READONLYDOC, 1);
      return FMERR_READONLYDOC;
    }
    // Leaving is posted, not sent, so it begins only after this message has been handled. The
    // frame is disabled meanwhile to keep input out.
    d->runModeFlags |= RMF_FORCELEAVE;
    EnableWindow(hwnd(d->frameWindow ? d->frameWindow : d->window), FALSE);
    SrvPostMessage(w, WM_COMMAND, FDMCMD_LEAVE, 1);
    return 0;
  case CMD_NOP: return 0;
  case CMD_AUTOSCROLL: return design(d, w, WM_COMMAND, wp, lp);
  // Ignored in edit mode; otherwise it continues as CMD_TODESIGN to the menu event at the end.
  case 7394:
    if (d->runFlags & RF_EDITMODE) return 0;
    id = CMD_TODESIGN;
    break;
  case FDMCMD_LEAVE: return leave(d, w, wp, lp);
  case FDMCMD_TABLECHANGED: {
    auto *l = reinterpret_cast<TABLELINK *>(lp);
    if (!l || !linkOfModel(d, l)) return 0;
    // Cleared before the event goes out, so that a mark set again by a handler is not wiped
    // afterwards.
    l->flags2 &= uint16_t(~TL2_CHANGEPOSTED);
    if ((l->mode & LM_CHANGEDNOTICE) && (d->runFlags & RF_LANGEVENTS)) notifyLink(d, FDMNP_TABLECHANGED, l);
    return 0;
  }
  case FDMCMD_OTHERNOTICE: {
    auto *l = reinterpret_cast<TABLELINK *>(lp);
    if (!l || !linkOfModel(d, l) || !(l->mode & LM_OTHERNOTICE)) return 0;
    l->flags2 &= uint16_t(~TL2_OTHERPOSTED);
    if (d->runFlags & RF_LANGEVENTS) notifyLink(d, FDMNP_OTHERNOTICE, l);
    return 0;
  }
  case FDMCMD_FIRST: {
    // The command can nest: only the call that found the bit clear resets it, so an inner call
    // leaves it standing for the outer one.
    uint16_t before = d->mouseBusy & MB_FIRSTCMD;
    d->mouseBusy |= MB_FIRSTCMD;
    LRESULT r = FDMmenuEvent(d, WM_COMMAND, id, lp);
    if (!before) d->mouseBusy &= uint16_t(~MB_FIRSTCMD);
    return r;
  }
  case FDMCMD_CLOSE:
    if (codeRunsOrBusy(d)) {
      d->runModeFlags |= RMF_CLOSEPENDING;
      return 0;
    }
    FDMEXITDATAMODE(d, 1);
    return design(d, w, WM_COMMAND, wp, lp);
  case FDMCMD_CLOSENOW: return closeNow(d, w);
  default: break;
  }
  if (id >= FDMCMD_NAVFIRST && id <= FDMCMD_NAVLAST) {
    // Bit 0 of lParam means the command is being held: the hold is noted and the command still
    // raises its event. With the bit clear, a message during a hold is the release and ends here,
    // while one without a hold is a plain command.
    if (lp & 1) {
      FDMkeyHeld(d, FDMHELD_NAV);
    } else if (d->dataModeFlags & DMF_NAVHELD) {
      FDMkeyReleased(d, FDMHELD_NAV);
      return 0;
    }
  }
  return FDMmenuEvent(d, WM_COMMAND, id, lp);
}

LRESULT keyDown(FORMMGR *d, HWND w, WPARAM wp, LPARAM lp) {
  uint16_t vk = uint16_t(wp);
  if (vk == VK_RETURN && !(d->objectFlags & DOF_DIALOGWINDOW) && d->frameWindow &&
      IsIconic(hwnd(d->frameWindow))) {
    SendMessage(GetParent(hwnd(d->frameWindow)), WM_MDIRESTORE, d->frameWindow, 0);
    return 0;
  }
  // Modifier keys raise no event of their own; FDMkeyDown reads their state when another key
  // arrives.
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return 0;
  // Ctrl+Break: the session notes the user's break for whatever runs, and
  // the key goes on like any other.
  if (vk == VK_CANCEL && d->sessionRecord) d->sessionRecord->flags |= SRVSF_BREAK;
  if (d->dataModeFlags & DMF_INKEY) return 0;
  d->dataModeFlags |= DMF_INKEY;
  FDMkeyHeld(d, FDMHELD_KEY);
  FMflushPendingStatus(d);
  FDMkeyDown(d, vk, lp);
  // A handler may have closed the document. The window is asked first whether it still belongs to
  // d, and d's flags are touched only then.
  if (FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w)) == d) d->dataModeFlags &= uint16_t(~DMF_INKEY);
  return 0;
}

// Decides whether a system key becomes a language event or goes to Form's procedure. Alt with a
// letter becomes an event; Alt alone and Alt with numeric keypad digits go to Form's procedure, as
// Windows composes characters from those digits.
LRESULT sysKeyDown(FORMMGR *d, HWND w, WPARAM wp, LPARAM lp) {
  FMflushPendingStatus(d);
  d->mouseBusy &= uint16_t(~MB_SYSKEY);
  uint16_t vk = uint16_t(wp);
  if (vk == VK_F10) return FDMkeyDown(d, vk, lp);
  // Bit 29 of lParam is set when Alt was down as the key was pressed.
  bool alt = lp & (1 << 29);
  bool toWindow = !alt || vk == VK_MENU || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9);
  if (!toWindow) return FDMkeyDown(d, vk, lp);
  // Remembered so that the WM_SYSCHAR and WM_SYSKEYUP that follow take the same way as the key
  // press; dispatch swallows them when the bit is clear. The next system key press resets it.
  d->mouseBusy |= MB_SYSKEY;
  return design(d, w, WM_SYSKEYDOWN, wp, lp);
}

void setFocus(FORMMGR *d, HWND w) {
  HWND frame = hwnd(d->frameWindow);
  // A hidden frame under a visible host window is closed instead of focused. MB_CLOSINGFRAME keeps
  // a focus message that arrives during the closing from starting it again.
  if (frame && !IsWindowVisible(frame) && IsWindowVisible(hwnd(d->hostWindow)) &&
      !(d->mouseBusy & MB_CLOSINGFRAME)) {
    d->mouseBusy |= MB_CLOSINGFRAME;
    SrvCloseToolWindow(frame);
    d->mouseBusy &= uint16_t(~MB_CLOSINGFRAME);
    return;
  }
  SrvActivateDocumentWindow(SrvDesktopWindowOf(w), w);
  d->captureFlags &= uint16_t(~CF_FOCUSLOST);
  FMFORMATSTATUSLINE(d);
  // Without a stop object, JOVSETFOCUS climbs to the outermost container and gives the focus from
  // there down to the target, skipping objects that have not arrived.
  JOVSETFOCUS(targetOf(d), nullptr, 0);
  FDMstatusLineThrottled(d, 1);
  FMUPDATEMODEWINDOW(d);
  FDMrealizePalette(d, 1);
  FormOLE_focusToInPlace(d, reinterpret_cast<uintptr_t>(w));
}

void killFocus(FORMMGR *d, HWND w) {
  FDMmouseLeft(d);
  if (GetFocus() == w) FDMclearStatus(d);
  // JOVREMOVEFOCUS itself takes only the keyboard focus away. The objects stay arrived and the
  // active object stays set, so the next WM_SETFOCUS can resume at the same place.
  JOVREMOVEFOCUS(targetOf(d), nullptr);
  d->captureFlags |= CF_FOCUSLOST;
}

LRESULT hostMenu(FORMMGR *d, HWND w, WPARAM wp, LPARAM lp) {
  FMflushPendingStatus(d);
  uint16_t id = LOWORD(wp);
  if (id == CMD_CLOSEDISPLAY || id == FDMCMD_CLOSE || id == FDMCMD_CLOSENOW)
    return design(d, w, FDM_HOSTMENU, wp, lp);
  // 7394 works only outside edit mode and 7410 only inside it; both reach the event target as
  // CMD_TODESIGN.
  if (id == 7394) {
    if (d->runFlags & RF_EDITMODE) return 0;
    id = CMD_TODESIGN;
  } else if (id == 7410) {
    if (!(d->runFlags & RF_EDITMODE)) return 0;
    id = CMD_TODESIGN;
  }
  return FDMmenuEvent(d, FDM_HOSTMENU, id, lp);
}

// The handled flag is needed because 0 is also a valid answer: it separates a host message
// answered with 0 from one that must go on to Form's procedure.
LRESULT hostMessage(FORMMGR *d, HWND w, UINT m, WPARAM wp, LPARAM lp, bool *handled) {
  *handled = true;
  switch (m) {
  case FDM_HOSTKEY:
    if (wp != VK_F1) return 0;
    FDMkeyDown(d, VK_F1, 0);
    return 1;
  case FDM_QUERY1107: return 1;
  case FDM_HOSTMENU: return hostMenu(d, w, wp, lp);
  case FDM_FOREIGNSTATUS:
    // Once FDM_FIXEDSTATUS has set DMF_STATUSREDRAW, foreign texts are dropped, though the sender
    // still gets 1.
    if (!(d->dataModeFlags & DMF_STATUSREDRAW)) {
      FMCALLSTATUSREASON(d, d, reinterpret_cast<const char *>(lp), 0);
      d->dataModeFlags |= DMF_STATUSTEXT;
    }
    return 1;
  case FDM_FIXEDSTATUS:
    FMCALLSTATUSREASON(d, d, reinterpret_cast<const char *>(lp), 0);
    d->dataModeFlags |= DMF_STATUSREDRAW;
    return 1;
  case FDM_HOST1128: return SendMessage(w, WM_COMMAND, wp ? 7467 : 7466, lp);
  case FDM_HOST1139: return SendMessage(w, WM_COMMAND, wp ? 7469 : 7468, lp);
  case FDM_ACTIONCOMMAND: {
    void *object = Rs2ActionForCommand(uint16_t(wp));
    if (!object || !(d->runFlags & RF_LANGEVENTS)) return 0;
    return FDMDOACTION(d, object, LOWORD(lp));
  }
  case FDM_LOCKLOST: {
    auto *l = reinterpret_cast<TABLELINK *>(lp);
    if (l && linkOfModel(d, l)) FDMlockLost(d, l);
    return 0;
  }
  default: *handled = false; return 0;
  }
}

} // namespace

namespace {

// Messages are offered in order: the cases here, then the mouse, then the host's messages, and
// what is left goes to Form's procedure.
LRESULT dispatch(FORMMGR *d, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
  case WM_DESTROY:
    // Data mode is left only if the window still belongs to this document; closeNow has already
    // left it and detached the window before destroying it.
    if (FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w)) == d) {
      FMGETDC(d);
      FDMEXITDATAMODE(d, 1);
      FMRELEASEDC(d);
    }
    return design(d, w, m, wp, lp);
  case WM_SETFOCUS: setFocus(d, w); return 0;
  case WM_KILLFOCUS: killFocus(d, w); return 0;
  case WM_PAINT: return FDMpaint(d, w, wp, lp);
  case WM_CLOSE:
    JOVEXITMODAL(d);
    if (codeRunsOrBusy(d)) {
      d->runModeFlags |= RMF_CLOSEPENDING;
      return 0;
    }
    return design(d, w, m, wp, lp);
  case WM_SETCURSOR:
    if (d->mouseObject && d->mouseObject != d) return 0;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    return 1;
  case WM_MOUSEACTIVATE:
    // MA_NOACTIVATE keeps the click from activating the window but does not discard the mouse
    // message.
    if ((d->runModeFlags & RMF_CODERUNNING) ||
        ((d->objectFlags & DOF_DIALOGWINDOW) && (d->docFlags & DF_NOT207)))
      return MA_NOACTIVATE;
    return design(d, w, m, wp, lp);
  case WM_KEYDOWN: return keyDown(d, w, wp, lp);
  case WM_KEYUP: FDMkeyReleased(d, FDMHELD_KEY); return 0;
  case WM_CHAR:
    FMflushPendingStatus(d);
    // FDMkeyDown takes a key's character out of the queue together with the key, so only
    // characters it did not find there arrive here. They carry virtual key 0.
    FDMkeyEvent(d, 0, uint16_t(wp), 0, lp);
    return 0;
  case WM_SYSKEYDOWN: return sysKeyDown(d, w, wp, lp);
  case WM_SYSKEYUP:
  case WM_SYSCHAR: return (d->mouseBusy & MB_SYSKEY) ? design(d, w, m, wp, lp) : 0;
  case WM_COMMAND: return command(d, w, wp, lp);
  case WM_SYSCOMMAND: FMflushPendingStatus(d); return FDMmenuEvent(d, WM_SYSCOMMAND, uint16_t(wp), lp);
  case WM_INITMENU: return FDMmenuEvent(d, WM_COMMAND, CMD_UPDATEMENU, LPARAM(wp));
  case FDM_DEFERREDPAINT: FDMdeferredRepaint(d); return 0;
  case WM_QUERYNEWPALETTE: FDMrealizePalette(d, 1); return 1;
  default: break;
  }
  if (LRESULT r = FDMmouseMessage(d, w, m, wp, lp); r != FDM_NOTMOUSE) return r;
  bool handled = false;
  LRESULT r = hostMessage(d, w, m, wp, lp, &handled);
  return handled ? r : design(d, w, m, wp, lp);
}

} // namespace

LRESULT FDMwindowProc(void *document, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  FORMMGR *d = FMdoc(document);
  if (!d) return DefWindowProc(w, m, wp, lp);
  // The handlers may destroy the document, so the test below compares the window's document with d
  // before it reads anything from d.
  LRESULT r = dispatch(d, w, m, wp, lp);
  // A leave or close asked while code ran is started once the event is over.
  if (m != WM_DESTROY && FMdocumentOfWindow(reinterpret_cast<uintptr_t>(w)) == d && Rs2IsLiveObject(d) &&
      !(d->docFlags & DF_DESIGNMODE))
    FMCHECKCLOSE(d);
  return r;
}

// Does nothing until RMF_EVENTSLIVE is set. The answer is the result the handler left in the
// packet, 0 if events are not live.
uint32_t FDMmenuEvent(FORMMGR *d, UINT message, uint16_t command, LPARAM param) {
  if (!d || !(d->runModeFlags & RMF_EVENTSLIVE)) return 0;
  FmErrorFrame frame(d);
  // 0xF000 to 0xF150 covers the Windows system commands, such as 0xF060 for SC_CLOSE, so these
  // count as system commands even when they arrive as WM_COMMAND.
  bool system = message == WM_SYSCOMMAND || (command >= 0xF000 && command <= 0xF150);
  EVENTPACKET p;
  Rs2InitMenuPacket(&p, command, int32_t(param),
                    system                    ? JOVMS_SYSTEM
                    : message == FDM_HOSTMENU ? JOVMS_HOSTMENU
                                              : JOVMS_COMMAND);
  p.flags = EPF_FROMWINDOW;
  FMCALLMETHODUI(targetOf(d), JOVEV_MENU, &p);
  frame.close();
  return p.result;
}

uint32_t FDMkeyDown(FORMMGR *d, uint16_t vk, LPARAM lp) {
  MSG m{};
  uint16_t ch = 0;
  // The character belonging to the key is removed from the queue so that both travel in one event;
  // left there, it would raise a second one through WM_CHAR. A key without a character, such as an
  // arrow, gives 0.
  if (PeekMessage(&m, hwnd(d->window), WM_CHAR, WM_CHAR, PM_REMOVE)) ch = uint16_t(m.wParam);
  uint16_t mods = 0;
  // GetKeyState is negative while the key is down. Alt is taken from bit 29 of lParam instead, so
  // it is the state at the key press.
  if (GetKeyState(VK_SHIFT) < 0) mods |= JOVKEY_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) mods |= JOVKEY_CTRL;
  if (lp & (1 << 29)) mods |= JOVKEY_ALT;
  return FDMkeyEvent(d, vk, ch, mods, lp);
}

// Common end of physical keys and bare characters: either vk or ch may be 0. The event goes to the
// active object, or to the document if there is none.
uint32_t FDMkeyEvent(FORMMGR *d, uint16_t vk, uint16_t ch, uint16_t mods, LPARAM lp) {
  if (!d || !(d->runModeFlags & RMF_EVENTSLIVE)) return 0;
  FmErrorFrame frame(d);
  EVENTPACKET p;
  Rs2InitKeyPacket(&p, vk, ch, mods, int32_t(lp));
  p.flags = EPF_FROMWINDOW;
  FMCALLMETHODUI(targetOf(d), JOVEV_KEYPHYSICAL, &p);
  frame.close();
  return p.result;
}

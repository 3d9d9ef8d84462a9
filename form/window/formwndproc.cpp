// The window procedure of document windows ("RT-FormMgr"): the class
// procedure finds the window's document and hands every message to the
// document class's slot 38 (Form_WndProc), which turns it into work for the
// design-input code (fmdesign.h), the command slots of the objects and the
// document, and the frame window.
//
// A command may destroy its own document: the document is re-read from the
// window after every command, and WM_DESTROY clears the window's document
// pointer before it destroys the document, so that nothing later reaches a
// freed record. A window without a live document answers through
// DefWindowProc (and paints no background: the document paints its own).
#include "cvwform.h"
#include "fmdesign.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <hostmsg.h>
#include <windows.h>

namespace {

typedef LRESULT (*DOC_WNDPROC)(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

uintptr_t word(HWND w) { return reinterpret_cast<uintptr_t>(w); }
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

constexpr uint16_t kPropMenuOpen = 0x0400; // window state while the property menu runs
constexpr uint16_t kNoHelpTopic = 342;     // F1 in a menu without a known item
constexpr uint16_t kItemTopicBase = 5000;  // F1 on a menu item: item id + 5000
constexpr uint16_t kSysCommandFirst = 0xF000, kSysCommandLast = 0xF150;
constexpr UINT kKeyAltContext = 0x2000, kKeyExtended = 0x0100, kKeyPrevious = 0x4000; // key data (high word)

bool isDesign(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }

void reapplyExtent(FORMMGR *d) {
  if (auto ext = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) ext(d, nullptr, nullptr, 1);
}

RS2POINT pointOf(LPARAM lParam) {
  return RS2POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

bool isButtonMessage(UINT m) { return m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK; }
bool isButtonDown(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
         m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
}

// End of a display: the modal form ends, its owner is told and every
// error frame of the document is closed.
void endDisplay(FORMMGR *d) {
  JOVEXITMODAL(d);
  if (d->modalOwner && IsWindow(hwnd(d->modalOwner))) SendMessage(hwnd(d->modalOwner), FM_MODALOWNER, 1, 0);
  d->modalOwner = 0;
}

LRESULT onDestroy(FORMMGR *d, HWND w, WPARAM wParam, LPARAM lParam) {
  endDisplay(d);
  for (int16_t n = d->errorNesting; n > 0 && d->errorNesting > 0; --n) FMerrorFrameEnd(d);
  SetWindowLongPtr(w, FMWND_DOCUMENT, 0);
  Rs2DestroyObject(d);
  return DefWindowProc(w, WM_DESTROY, wParam, lParam);
}

LRESULT onSetFocus(FORMMGR *d, HWND w) {
  SrvActivateDocumentWindow(hwnd(d->hostWindow), w);
  d->captureFlags &= ~MS_FOCUSLOST;
  FMFORMATSTATUSLINE(d);
  FMsetStatusText(d, "");
  FMUPDATEMODEWINDOW(d);
  FOBREFRESHTEAROFF(d->selectedCount && d->lastSelected ? d->lastSelected : d, 0, 1);
  FormOLE_focusToInPlace(d, word(w));
  return 0;
}

LRESULT onKillFocus(FORMMGR *d, HWND w, WPARAM wParam) {
  static RECT empty{0, 0, 0, 0};
  FMsendToFrame(d, FRM_FOCUSLOST, 0, reinterpret_cast<intptr_t>(&empty));
  FMsendToFrame(d, FRM_MOUSE, 1, 0);
  if (hwnd(wParam) == w) FMsetStatusText(d, "");
  d->captureFlags |= MS_FOCUSLOST;
  FMSHOWCURSOR(d, 1);
  return 0;
}

LRESULT onPaint(FORMMGR *d, HWND w, WPARAM wParam, LPARAM lParam) {
  if (IsIconic(w)) return DefWindowProc(w, WM_PAINT, wParam, lParam);
  if (d->windowFlags & FW_PAINTING) return 0;
  d->windowFlags |= FW_PAINTING;
  FMpaint(d);
  if (FMdocumentOfWindow(word(w)) == d) d->windowFlags &= ~(FW_PAINTING | FW_PALETTEPENDING);
  return 0;
}

LRESULT onClose(FORMMGR *d, HWND w) {
  if (d->window != word(w)) return 0;
  if ((d->windowFlags & FW_CLOSECONFIRMED) || Rs2CanCloseDocument(d)) {
    d->windowFlags |= FW_CLOSECONFIRMED;
    SendMessage(w, WM_COMMAND, CMD_CLOSE, 0);
  }
  return 0;
}

LRESULT onKeyDown(FORMMGR *d, HWND w, WPARAM vk, LPARAM lParam) {
  if (vk == VK_RETURN) {
    HWND child = SrvDocumentWindowOf(w);
    if (child && IsIconic(child)) {
      SendMessage(GetParent(child), WM_MDIRESTORE, reinterpret_cast<WPARAM>(child), 0);
      return 0;
    }
  }
  if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) return 0;
  MSG next;
  uint16_t ch = PeekMessage(&next, w, WM_CHAR, WM_CHAR, PM_REMOVE) ? uint16_t(next.wParam) : 0;
  FMkeyDispatch(d, uint16_t(vk), ch, uint32_t(lParam));
  return 0;
}

LRESULT onSysKeyDown(FORMMGR *d, HWND w, WPARAM vk, LPARAM lParam) {
  UINT data = HIWORD(lParam);
  if (vk == VK_BACK && (data & kKeyAltContext) && !(data & (kKeyExtended | kKeyPrevious))) {
    FMkeyDispatch(d, VK_BACK, 0, uint32_t(lParam));
    return 0;
  }
  return DefWindowProc(w, WM_SYSKEYDOWN, vk, lParam);
}

LRESULT onButton(FORMMGR *d, HWND w, UINT m, WPARAM keys, LPARAM lParam) {
  if (isButtonDown(m)) FormOLE_deactivate(d);
  if (OLE2ISINPLACECTN(d)) return 0;
  uint16_t code = FMmouseCodeOf(m, d->windowFlags & FW_DBLCLICK);
  if (m == WM_LBUTTONDBLCLK) d->windowFlags |= FW_DBLCLICK;
  if (m == WM_LBUTTONUP) d->windowFlags &= ~FW_DBLCLICK;
  FMmouseDispatch(d, uint16_t(keys), pointOf(lParam), code);
  (void)w;
  return 0;
}

LRESULT onEnterIdle(FORMMGR *d, WPARAM why) {
  if (why != MSGF_MENU || GetKeyState(VK_F1) >= 0) return 0;
  RS2PROPCOMMAND decoded;
  uint16_t topic = kNoHelpTopic;
  if (d->menuItem && !Rs2DecodePropertyCommand(d->hostWindow, d->menuItem, &decoded))
    topic = uint16_t(d->menuItem + kItemTopicBase);
  SendMessage(hwnd(d->hostWindow), HM_SHOWHELP, 0, topic);
  return 0;
}

LRESULT onFrameCommand(FORMMGR *d, HWND w, WPARAM cmd, LPARAM lParam) {
  if ((cmd & 0xFFF0) >= kSysCommandFirst && (cmd & 0xFFF0) <= kSysCommandLast)
    return SendMessage(hwnd(d->frameWindow), WM_SYSCOMMAND, cmd, lParam);
  if (cmd != CMD_CLOSEDISPLAY && IsWindow(hwnd(d->hostWindow))) {
    LRESULT r = SendMessage(hwnd(d->hostWindow), HM_FRAMECOMMAND, cmd, lParam);
    if (r != HM_NOTHANDLED) return r;
  }
  return SendMessage(w, WM_COMMAND, cmd, lParam);
}

// The command goes to the target's command slot: the object last hit while
// the property menu is open, else the current object, else the document.
LRESULT dispatchCommand(FORMMGR *d, HWND w, uint16_t command, LPARAM lParam) {
  bool tracking = d->captureFlags & MS_TRACKING;
  if (!tracking) FMsetWaitCursor(d, 1);
  void *target = (d->windowState & kPropMenuOpen) && d->rightDownObject ? d->rightDownObject
                 : d->activeObject                                      ? d->activeObject
                                                                        : d;
  auto slot = Rs2Slot<FO_COMMAND>(Rs2Head(target)->cls, FO_command);
  uint32_t r = slot ? slot(target, command, reinterpret_cast<void *>(lParam)) : 0;
  // The command may have destroyed the document.
  if (FORMMGR *now = FMdocumentOfWindow(word(w)); now && !tracking) FMsetWaitCursor(now, 0);
  return LRESULT(r);
}

} // namespace

uint16_t FMmouseCodeOf(UINT message, bool afterDouble) {
  switch (message) {
  case WM_LBUTTONDOWN: return ME_DOWN | ME_LEFT;
  case WM_LBUTTONUP: return afterDouble ? ME_AFTERDOUBLE | ME_LEFT : ME_UP | ME_LEFT;
  case WM_LBUTTONDBLCLK: return ME_DOUBLE | ME_LEFT;
  case WM_RBUTTONDOWN: return ME_DOWN | ME_RIGHT;
  case WM_RBUTTONUP: return ME_UP | ME_RIGHT;
  case WM_RBUTTONDBLCLK: return ME_DOUBLE | ME_RIGHT;
  case WM_MBUTTONDOWN: return ME_DOWN | ME_MIDDLE;
  case WM_MBUTTONUP: return ME_UP | ME_MIDDLE;
  case WM_MBUTTONDBLCLK: return ME_DOUBLE | ME_MIDDLE;
  default: return 0;
  }
}

LRESULT Form_WndProc(void *document, HWND w, UINT m, WPARAM wParam, LPARAM lParam) {
  FORMMGR *d = FMdoc(document);
  if (isButtonMessage(m)) return onButton(d, w, m, wParam, lParam);
  switch (m) {
  case WM_DESTROY: return onDestroy(d, w, wParam, lParam);
  case WM_SIZE:
    d->windowFlags &= ~FW_SIZEPENDING;
    if (!(d->windowFlags & FW_ZOOMING)) FMZOOM(d, int16_t(d->zoom));
    return 0;
  case WM_ACTIVATE:
    if (LOWORD(wParam)) SrvActivateDocumentWindow(SrvDesktopWindowOf(w), w);
    break;
  case WM_SETFOCUS: return onSetFocus(d, w);
  case WM_KILLFOCUS: return onKillFocus(d, w, wParam);
  case WM_PAINT: return onPaint(d, w, wParam, lParam);
  case WM_CLOSE: return onClose(d, w);
  case WM_ERASEBKGND:
    if (!(d->windowFlags & FW_ERASE)) return 0;
    break;
  case WM_WININICHANGE:
    if (!(d->viewFlags[0] & VF_SCREEN)) reapplyExtent(d);
    break;
  case WM_KEYDOWN: return onKeyDown(d, w, wParam, lParam);
  case WM_CHAR: FMkeyDispatch(d, 0, uint16_t(wParam), uint32_t(lParam)); return 0;
  case WM_SYSKEYDOWN: return onSysKeyDown(d, w, wParam, lParam);
  case WM_SYSCOMMAND:
    if ((wParam & 0xFFF0) == SC_CLOSE) {
      JOVDESTROYDISPLAY(word(w), 0);
      return 0;
    }
    break;
  case WM_INITMENU: FMupdateMenu(d, uintptr_t(wParam)); return 0;
  case WM_MENUSELECT:
    if (d->windowState & kPropMenuOpen)
      d->menuItem =
          (LOWORD(lParam) & (MF_POPUP | MF_SEPARATOR)) || LOWORD(lParam) == 0xFFFF ? 0 : uint16_t(wParam);
    return 0;
  case WM_ENTERIDLE: return onEnterIdle(d, wParam);
  case WM_MOUSEMOVE: FMmouseMove(d, uint16_t(wParam), pointOf(lParam)); return 0;
  case WM_QUERYNEWPALETTE: InvalidateRect(w, nullptr, TRUE); return 1;
  case WM_COMMAND:
  case HM_CHILDCOMMAND: return dispatchCommand(d, w, LOWORD(wParam), lParam);
  case HM_HELPREQUEST: return FMhelpRequest(d, wParam, lParam);
  case HM_SHOWCOMPILEERROR: Rs2ShowCompileErrorFor(d); return 0;
  case HM_FRAMECOMMAND: return onFrameCommand(d, w, wParam, lParam);
  case HM_QUERYDOCUMENT: return 1;
  case HM_STATUSTEXT: d->inputFlags |= IF_CLEARSTATUS; return 0;
  case FM_REAPPLYEXTENT: reapplyExtent(d); break;
  case FM_TABLEINUSE: return isDesign(d) ? 0 : FMtableInUseQuery(d, wParam, lParam);
  case FM_TABLECHANGING:
    if (isDesign(d)) return FMholdTableForHost(d, reinterpret_cast<const FMTABLEREQUEST *>(lParam));
    return FMtableInUseQuery(d, wParam, lParam);
  case FM_TABLECHANGED:
    if (d->holdCount) return FMreleaseTableFromHost(d, reinterpret_cast<const FMTABLEREQUEST *>(lParam));
    return 0;
  default: break;
  }
  return DefWindowProc(w, m, wParam, lParam);
}

// The class procedure: every message of a window with a live document goes
// to the document class's window slot.
FMAPI LRESULT FORMWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (FORMMGR *d = FMdocumentOfWindow(word(window)))
    if (auto proc = Rs2Slot<DOC_WNDPROC>(d->head.cls, SLOT_Form_WndProc))
      return proc(d, window, message, wParam, lParam);
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProc(window, message, wParam, lParam);
}

void FMinstallDocumentServiceSlots();

void FMinstallWindowSlots() {
  FMinstallDocumentServiceSlots();
  FormClass.slots[SLOT_Form_WndProc] = reinterpret_cast<RS2PROC>(Form_WndProc);
  FormClass.slots[FO_command] = reinterpret_cast<RS2PROC>(Form_command);
}

// The dialog manager: dialogs built from templates, their window procedure
// (DefDlgProc), modal loops, keyboard navigation and the dialog item calls.
//
// Building: the template (win/restempl.h) gives the dialog's style, its
// rectangle in dialog units, class, caption, font and controls. Dialog
// units become pixels with the base units of the dialog's font: x * baseX
// / 4 and y * baseY / 8. The base units are fixed per face so that layouts
// are the same on every machine: MS Sans Serif / Helv 8 gives 6 x 13, the
// System font 8 x 16; other sizes scale from the 8-point values. A dialog
// with a caption gets a non-client frame and caption bar around the client
// area the template describes.
//
// A modal dialog disables its owner and runs its own message loop until
// EndDialog. Whenever that loop finds nothing to do, the dialog is idle:
// the owner gets WM_ENTERIDLE, and the dialog driver (dlg_driver.cpp) acts
// as the user would; without a driver the default push button is pressed;
// a dialog that is still open after that is ended with IDCANCEL, so a
// headless run never hangs.
//
// Keys (IsDialogMessage): Tab and Shift+Tab move through WS_TABSTOP
// controls, arrows through the group of the focus control (WS_GROUP starts
// a group; an automatic radio button reached by an arrow is checked),
// Enter presses the focused push button or else the default one (DM_GETDEFID),
// Esc sends IDCANCEL, Alt+letter (or a letter when the focus control takes
// no characters) goes to the control whose text has that '&' mnemonic (a
// static passes it to the next control). A control answering WM_GETDLGCODE
// with DLGC_WANTALLKEYS / DLGC_WANTTAB / DLGC_WANTARROWS / DLGC_WANTCHARS
// keeps those keys.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <cstring>

#include "ctl_state.h"
#include "win/gdi.h"
#include "win/kernel.h"
#include "win/restempl.h"

namespace cvdlg {

bool driver_dialog_idle(HWND dlg, DlgState *d, int round); // dlg_driver.cpp

// The record of the dialog being created, attached at its WM_NCCREATE so
// that DefDlgProc has it from the first message on.
DlgState *g_pending = nullptr;

namespace {

const int kCaption = 18; // caption bar height in pixels
const int kFrame = 4;    // dialog frame width in pixels

bool has_caption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }
bool has_frame(DWORD style) { return (style & (DS_MODALFRAME | WS_DLGFRAME)) || has_caption(style); }

void base_units_for(const std::string &face, int points, int &bx, int &by) {
  if (points <= 0) {
    bx = 8;
    by = 16;
    return;
  }
  int fx = 6, fy = 13; // MS Sans Serif / Helv at 8 points
  if (equal_ci(face, "System")) fx = 8, fy = 16;
  bx = std::max(1, (fx * points + 4) / 8);
  by = std::max(1, (fy * points + 4) / 8);
}

HFONT make_font(const std::string &face, int points) {
  if (points <= 0) return nullptr;
  int h = -MulDiv(points, 96, 72);
  return CreateFont(h, 0, 0, 0, equal_ci(face, "System") ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0,
                    0, 0, face.c_str());
}

std::vector<HWND> children(HWND dlg) {
  std::vector<HWND> v;
  for (HWND h = GetWindow(dlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) v.push_back(h);
  return v;
}

bool usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

LRESULT dlgcode(HWND ctlWnd, MSG *m) {
  return SendMessage(ctlWnd, WM_GETDLGCODE, m ? m->wParam : 0, (LPARAM)m);
}

// The direct child of dlg that holds hwnd (a combo's edit belongs to the
// combo box).
HWND dialog_child(HWND dlg, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != dlg) hwnd = GetParent(hwnd);
  return hwnd;
}

void set_focus_ctl(HWND dlg, HWND ctlWnd) {
  if (!ctlWnd) return;
  SetFocus(ctlWnd);
  if (SendMessage(ctlWnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
    SendMessage(ctlWnd, kind_of(ctlWnd) == Kind::ComboBox ? CB_SETEDITSEL : EM_SETSEL, 0,
                MAKELPARAM(0, 0xFFFF));
  if (DlgState *d = cvdlg::dlg(dlg)) d->focusSaved = ctlWnd;
}

void update_default_style(HWND dlg, int oldId, int newId) {
  if (oldId == newId) return;
  HWND o = GetDlgItem(dlg, oldId);
  if (o && (SendMessage(o, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
    SendMessage(o, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  HWND n = GetDlgItem(dlg, newId);
  if (n && (SendMessage(n, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessage(n, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

bool is_push_button(HWND h) {
  return h && (SendMessage(h, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

// Gives the default look to `def` alone among the dialog's push buttons.
void show_default(HWND dlgWnd, HWND def) {
  for (HWND h : children(dlgWnd)) {
    LRESULT code = SendMessage(h, WM_GETDLGCODE, 0, 0);
    if (h == def && (code & DLGC_UNDEFPUSHBUTTON))
      SendMessage(h, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    else if (h != def && (code & DLGC_DEFPUSHBUTTON))
      SendMessage(h, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  }
}

// Presses the control `id` as Enter/Esc or a click would: a push button
// gets a click (its BN_CLICKED reaches the dialog), other ids just send
// WM_COMMAND.
void press(HWND dlg, int id) {
  HWND b = GetDlgItem(dlg, id);
  if (b && kind_of(b) == Kind::Button) {
    if (!IsWindowEnabled(b)) {
      MessageBeep(0);
      return;
    }
    button_click(b);
    return;
  }
  if (b && !IsWindowEnabled(b)) {
    MessageBeep(0);
    return;
  }
  SendMessage(dlg, WM_COMMAND, (WPARAM)id, cmd_lparam(b, BN_CLICKED));
}

bool handle_mnemonic(HWND dlg, unsigned char ch) {
  unsigned char key = fold(ch);
  std::vector<HWND> kids = children(dlg);
  HWND focus = dialog_child(dlg, GetFocus());
  size_t start = 0;
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == focus) start = i + 1;
  for (size_t k = 0; k < kids.size(); ++k) {
    HWND h = kids[(start + k) % kids.size()];
    if (!IsWindowVisible(h)) continue;
    if ((style_of(h) & SS_NOPREFIX) && kind_of(h) == Kind::Static) continue;
    cvwin::Wnd *w = cvwin::wnd(h);
    if (!w || mnemonic_of(w->text) != key) continue;
    LRESULT code = SendMessage(h, WM_GETDLGCODE, 0, 0);
    if (code & DLGC_STATIC) {
      // A label: the focus goes to the next control that can take it.
      HWND next = GetNextDlgTabItem(dlg, h, FALSE);
      for (size_t j = 0; j < kids.size(); ++j) {
        if (kids[j] != h) continue;
        for (size_t m = j + 1; m < kids.size(); ++m) {
          if (usable(kids[m]) && !(SendMessage(kids[m], WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
            next = kids[m];
            break;
          }
        }
        break;
      }
      if (next) set_focus_ctl(dlg, next);
      return true;
    }
    if (!IsWindowEnabled(h)) continue;
    if (code & DLGC_BUTTON) {
      set_focus_ctl(dlg, h);
      button_click(h);
    } else {
      set_focus_ctl(dlg, h);
    }
    return true;
  }
  return false;
}

} // namespace

void dialog_button_focus(HWND btn, HWND newFocus) {
  HWND dlgWnd = GetParent(btn);
  DlgState *d = dlgWnd ? dlg(dlgWnd) : nullptr;
  if (!d) return;
  if (newFocus == btn) {
    if (is_push_button(btn)) show_default(dlgWnd, btn);
    return;
  }
  // The focus stays in the dialog on a control that is no push button.
  HWND target = dialog_child(dlgWnd, newFocus);
  if (!target || is_push_button(target)) return;
  show_default(dlgWnd, GetDlgItem(dlgWnd, d->defId));
}

namespace {

void nc_rects(HWND hwnd, RECT &client) {
  DWORD st = style_of(hwnd);
  if (has_frame(st)) InflateRect(&client, -kFrame, -kFrame);
  if (has_caption(st)) client.top += kCaption;
  if (client.bottom < client.top) client.bottom = client.top;
  if (client.right < client.left) client.right = client.left;
}

HWND build(HINSTANCE hInst, const cvres::DialogTemplate &t, HWND parent, DLGPROC proc, LPARAM param,
           unsigned templateId, const std::string &templateName, bool modal) {
  ensure_classes();
  DlgState *d = new DlgState;
  d->modal = modal;
  d->templateId = templateId;
  d->templateName = templateName;
  base_units_for(t.faceName, t.pointSize, d->baseX, d->baseY);

  DWORD style = t.style & ~(DWORD)WS_VISIBLE;
  RECT rc{t.x, t.y, t.x + t.cx, t.y + t.cy};
  rc.left = MulDiv(rc.left, d->baseX, 4);
  rc.right = MulDiv(rc.right, d->baseX, 4);
  rc.top = MulDiv(rc.top, d->baseY, 8);
  rc.bottom = MulDiv(rc.bottom, d->baseY, 8);
  if (has_frame(style)) InflateRect(&rc, kFrame, kFrame);
  if (has_caption(style)) rc.top -= kCaption;
  if (!(style & WS_CHILD) && parent && !(style & DS_ABSALIGN)) {
    // Popup dialogs are placed relative to the owner's client area.
    POINT org{0, 0};
    ClientToScreen(parent, &org);
    OffsetRect(&rc, org.x, org.y);
  }
  const char *cls = t.className.empty() ? WC_DIALOG_NAME : t.className.c_str();
  DlgState *outer = g_pending; // a dialog created from WM_NCCREATE of another
  g_pending = d;
  HWND dlgWnd = CreateWindowEx(t.exStyle, cls, t.caption.c_str(), style, rc.left, rc.top, rc.right - rc.left,
                               rc.bottom - rc.top, parent, nullptr, hInst, nullptr);
  bool attached = g_pending == nullptr;
  g_pending = outer;
  if (!dlgWnd) {
    if (!attached) delete d;
    fprintf(stderr, "dialog: the dialog window (class \"%s\") cannot be created\n", cls);
    return nullptr;
  }
  if (!attached) {
    cvwin::Wnd *w = cvwin::wnd(dlgWnd);
    delete static_cast<DlgState *>(w->dlgData);
    w->dlgData = d;
  }
  // The dialog procedure gets the messages from here on (WM_SETFONT, then
  // WM_INITDIALOG), not those of the window's creation.
  d->proc = proc;
  SetWindowLongPtr(dlgWnd, DWL_DLGPROC, (LONG_PTR)proc);
  d->font = make_font(t.faceName, t.pointSize);
  d->ownFont = d->font != nullptr;
  if (d->font && (t.style & DS_SETFONT)) SendMessage(dlgWnd, WM_SETFONT, (WPARAM)d->font, FALSE);

  HWND firstDef = nullptr;
  for (const cvres::DialogItem &it : t.items) {
    RECT r{it.x, it.y, it.x + it.cx, it.y + it.cy};
    MapDialogRect(dlgWnd, &r);
    const char *text = it.text.c_str();
    DWORD cstyle = it.style | WS_CHILD;
    HWND c =
        CreateWindowEx(it.exStyle, it.className.c_str(), text, cstyle & ~(DWORD)WS_VISIBLE, r.left, r.top,
                       r.right - r.left, r.bottom - r.top, dlgWnd, (HMENU)(uintptr_t)it.id, hInst, nullptr);
    if (!c) {
      fprintf(stderr, "dialog: control %u of class \"%s\" cannot be created\n", (unsigned)it.id,
              it.className.c_str());
      DestroyWindow(dlgWnd);
      return nullptr;
    }
    if (d->font) SendMessage(c, WM_SETFONT, (WPARAM)d->font, FALSE);
    if (cstyle & WS_VISIBLE) ShowWindow(c, SW_SHOWNA);
    if (!firstDef && (SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) firstDef = c;
  }
  if (firstDef) d->defId = (int)id_of(firstDef);

  HWND first = GetNextDlgTabItem(dlgWnd, nullptr, FALSE);
  LRESULT focusIt = d->proc ? d->proc(dlgWnd, WM_INITDIALOG, (WPARAM)first, param) : TRUE;
  if (!IsWindow(dlgWnd)) return nullptr;
  if (focusIt && first && IsWindow(first)) set_focus_ctl(dlgWnd, first);
  if ((t.style & WS_VISIBLE) || modal) ShowWindow(dlgWnd, SW_SHOWNORMAL);
  return dlgWnd;
}

bool load_template(HINSTANCE hInst, LPCSTR name, cvres::DialogTemplate &t) {
  HRSRC res = FindResource(hInst, name, RT_DIALOG);
  if (!res) return false;
  HGLOBAL h = LoadResource(hInst, res);
  const void *data = h ? LockResource(h) : nullptr;
  DWORD size = SizeofResource(hInst, res);
  return data && cvres::ParseDialogTemplate(data, size, t);
}

void name_of(LPCSTR name, unsigned &id, std::string &str) {
  if (IS_INTRESOURCE(name)) {
    id = (unsigned)(uintptr_t)name;
  } else if (name && name[0] == '#') {
    id = (unsigned)atoi(name + 1);
  } else {
    str = name ? name : "";
  }
}

// The modal dialogs running, innermost last.
std::vector<HWND> &modal_stack() {
  static std::vector<HWND> v;
  return v;
}

// The driver's turn at an idle moment; false when it wants no more turns.
void ask_driver(HWND dlgWnd, DlgState *d) {
  d->askDriver = false; // no second turn while this one runs
  bool again = driver_dialog_idle(dlgWnd, d, d->driverRound++) && d->driverRound < 10000;
  if ((d = dlg(dlgWnd)) != nullptr) d->askDriver = again;
}

// A peek of the modal loop itself, which must not count as a nested idle.
BOOL loop_peek(HWND dlgWnd, MSG *msg, UINT remove) {
  DlgState *d = dlg(dlgWnd);
  if (d) d->inOwnLoop = true;
  BOOL got = PeekMessage(msg, nullptr, 0, 0, remove);
  if ((d = dlg(dlgWnd)) != nullptr) d->inOwnLoop = false;
  return got;
}

int run_modal(HWND dlgWnd, HWND parent) {
  // The owner disabled while the dialog runs is the parent's top-level window.
  HWND owner = parent ? cvwin::toplevel_of(parent) : nullptr;
  DlgState *d = dlg(dlgWnd);
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (owner && ownerWasEnabled) EnableWindow(owner, FALSE);
  int fallback = 0; // 0: driver, 1: default button pressed, 2: cancel sent
  modal_stack().push_back(dlgWnd);
  while ((d = dlg(dlgWnd)) != nullptr && !d->ended) {
    MSG msg;
    if (loop_peek(dlgWnd, &msg, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Leave the loop and hand the quit on to the outer loop.
        PostQuitMessage((int)msg.wParam);
        if ((d = dlg(dlgWnd)) != nullptr) {
          d->ended = true;
          d->result = IDCANCEL;
        }
        break;
      }
      if (!IsDialogMessage(dlgWnd, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
      continue;
    }
    // Idle.
    if (owner && !(style_of(dlgWnd) & DS_NOIDLEMSG))
      SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)(uintptr_t)dlgWnd);
    if ((d = dlg(dlgWnd)) == nullptr || d->ended) break;
    if (loop_peek(dlgWnd, &msg, PM_NOREMOVE)) continue;
    if (d->askDriver) {
      ask_driver(dlgWnd, d);
      continue;
    }
    if (fallback == 0) {
      fallback = 1;
      LRESULT def = SendMessage(dlgWnd, DM_GETDEFID, 0, 0);
      int id = HIWORD(def) == DC_HASDEFID ? (int)LOWORD(def) : IDOK;
      press(dlgWnd, id);
    } else if (fallback == 1) {
      fallback = 2;
      press(dlgWnd, IDCANCEL);
    } else {
      EndDialog(dlgWnd, IDCANCEL);
    }
  }
  auto &stack = modal_stack();
  stack.erase(std::remove(stack.begin(), stack.end(), dlgWnd), stack.end());
  int result = IDCANCEL;
  if ((d = dlg(dlgWnd)) != nullptr) result = d->result;
  std::string caption;
  unsigned tid = d ? d->templateId : 0;
  std::string tname = d ? d->templateName : std::string();
  if (cvwin::Wnd *w = cvwin::wnd(dlgWnd)) caption = w->text;
  if (owner && ownerWasEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(dlgWnd)) DestroyWindow(dlgWnd);
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  ui_log("Dialog " + (tname.empty() ? std::to_string(tid) : quoted(tname)) + " " + quoted(caption) + " -> " +
         std::to_string(result));
  return result;
}

} // namespace

void modal_nested_idle() {
  if (modal_stack().empty()) return;
  HWND top = modal_stack().back();
  DlgState *d = dlg(top);
  if (!d || d->ended || d->inOwnLoop || !d->askDriver) return;
  ask_driver(top, d);
}

// The window procedure of the "#32770" class.
LRESULT DialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(hwnd, msg, wParam, lParam);
}

} // namespace cvdlg

using namespace cvdlg;

extern "C" {

LRESULT WINAPI DefDlgProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  DlgState *d = dlg(hDlg);
  if (!d && g_pending && msg == WM_NCCREATE) {
    if (cvwin::Wnd *w = cvwin::wnd(hDlg)) {
      w->dlgData = g_pending;
      g_pending = nullptr;
      d = dlg(hDlg);
    }
  }
  if (!d) return DefWindowProc(hDlg, msg, wParam, lParam);
  if (d->proc && msg != WM_NCCALCSIZE && msg != WM_NCPAINT) {
    SetWindowLongPtr(hDlg, DWL_MSGRESULT, 0);
    BOOL handled = d->proc(hDlg, msg, wParam, lParam);
    if (!IsWindow(hDlg)) return handled;
    switch (msg) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      if (handled) return handled;
      break;
    default:
      if (handled) return GetWindowLongPtr(hDlg, DWL_MSGRESULT);
      break;
    }
    d = dlg(hDlg);
    if (!d) return 0;
  }
  switch (msg) {
  case WM_NCCALCSIZE: {
    RECT *rc = (RECT *)lParam;
    if (rc) nc_rects(hDlg, *rc);
    return 0;
  }
  case WM_CLOSE: press(hDlg, IDCANCEL); return 0;
  case WM_NEXTDLGCTL: {
    HWND target;
    if (LOWORD(lParam))
      target = (HWND)wParam;
    else
      target = GetNextDlgTabItem(hDlg, dialog_child(hDlg, GetFocus()), wParam != 0);
    if (target) set_focus_ctl(hDlg, target);
    return 0;
  }
  case DM_GETDEFID: return MAKELONG((WORD)d->defId, DC_HASDEFID);
  case DM_SETDEFID: {
    int old = d->defId;
    d->defId = (int)wParam;
    update_default_style(hDlg, old, d->defId);
    return TRUE;
  }
  case WM_GETDLGCODE: return 0;
  case WM_SETFOCUS: {
    HWND f =
        d->focusSaved && IsWindow(d->focusSaved) ? d->focusSaved : GetNextDlgTabItem(hDlg, nullptr, FALSE);
    if (f) SetFocus(f);
    return 0;
  }
  case WM_ACTIVATE:
    if (LOWORD(wParam) == WA_INACTIVE) {
      HWND f = dialog_child(hDlg, GetFocus());
      if (f) d->focusSaved = f;
    }
    return DefWindowProc(hDlg, msg, wParam, lParam);
  case WM_SETFONT:
    if (!d->font) d->font = (HFONT)wParam;
    return 0;
  case WM_GETFONT: return (LRESULT)d->font;
  case WM_CTLCOLOR: {
    SetBkColor((HDC)wParam, sys_color(COLOR_WINDOW));
    SetTextColor((HDC)wParam, sys_color(COLOR_WINDOWTEXT));
    return (LRESULT)GetStockObject(WHITE_BRUSH);
  }
  case WM_ERASEBKGND: {
    RECT rc;
    GetClientRect(hDlg, &rc);
    HBRUSH br =
        (HBRUSH)SendMessage(hDlg, WM_CTLCOLOR, wParam, MAKELPARAM((WORD)(uintptr_t)hDlg, CTLCOLOR_DLG));
    if (!br) br = (HBRUSH)GetStockObject(WHITE_BRUSH);
    if (br) FillRect((HDC)wParam, &rc, br);
    return 1;
  }
  case WM_NCDESTROY: {
    if (d->ownFont && d->font) DeleteObject(d->font);
    d->font = nullptr;
    d->ownFont = false;
    return DefWindowProc(hDlg, msg, wParam, lParam);
  }
  default: return DefWindowProc(hDlg, msg, wParam, lParam);
  }
}

HWND WINAPI CreateDialogIndirectParam(HINSTANCE hInstance, const void *lpTemplate, HWND hWndParent,
                                      DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  cvres::DialogTemplate t;
  if (!lpTemplate || !cvres::ParseDialogTemplate(lpTemplate, 1u << 20, t)) return nullptr;
  return build(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, 0, {}, false);
}

HWND WINAPI CreateDialogParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                              LPARAM dwInitParam) {
  cvres::DialogTemplate t;
  if (!load_template(hInstance, lpTemplate, t)) return nullptr;
  unsigned id = 0;
  std::string name;
  name_of(lpTemplate, id, name);
  return build(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, id, name, false);
}

HWND WINAPI CreateDialog(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc) {
  return CreateDialogParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}

int WINAPI DialogBoxIndirectParam(HINSTANCE hInstance, const void *lpTemplate, HWND hWndParent,
                                  DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  cvres::DialogTemplate t;
  if (!lpTemplate || !cvres::ParseDialogTemplate(lpTemplate, 1u << 20, t)) return -1;
  HWND d = build(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, 0, {}, true);
  if (!d) return -1;
  return run_modal(d, hWndParent);
}

int WINAPI DialogBoxParam(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc,
                          LPARAM dwInitParam) {
  cvres::DialogTemplate t;
  if (!load_template(hInstance, lpTemplate, t)) {
    fprintf(stderr, "dialog: template not found\n");
    return -1;
  }
  unsigned id = 0;
  std::string name;
  name_of(lpTemplate, id, name);
  HWND d = build(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, id, name, true);
  if (!d) return -1;
  return run_modal(d, hWndParent);
}

int WINAPI DialogBox(HINSTANCE hInstance, LPCSTR lpTemplate, HWND hWndParent, DLGPROC lpDialogFunc) {
  return DialogBoxParam(hInstance, lpTemplate, hWndParent, lpDialogFunc, 0);
}

BOOL WINAPI EndDialog(HWND hDlg, int nResult) {
  DlgState *d = dlg(hDlg);
  if (!d) return FALSE;
  d->ended = true;
  d->result = nResult;
  ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

BOOL WINAPI IsDialogMessage(HWND hDlg, MSG *m) {
  if (!m || !dlg(hDlg)) return FALSE;
  if (m->hwnd != hDlg && !IsChild(hDlg, m->hwnd)) return FALSE;
  HWND focus = GetFocus();
  HWND target = (focus && (focus == hDlg || IsChild(hDlg, focus))) ? focus : nullptr;
  LRESULT code = target ? dlgcode(target, m) : 0;
  if (m->message == WM_KEYDOWN && !(code & DLGC_WANTMESSAGE)) {
    switch (m->wParam) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) break;
      SendMessage(hDlg, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0 ? 1 : 0, 0);
      return TRUE;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: {
      if (code & DLGC_WANTARROWS) break;
      HWND cur = dialog_child(hDlg, target);
      HWND next = GetNextDlgGroupItem(hDlg, cur, m->wParam == VK_LEFT || m->wParam == VK_UP);
      if (next && next != cur) {
        set_focus_ctl(hDlg, next);
        if (kind_of(next) == Kind::Button && (style_of(next) & 0x0F) == BS_AUTORADIOBUTTON)
          button_click(next);
      }
      return TRUE;
    }
    case VK_RETURN: {
      HWND cur = dialog_child(hDlg, target);
      LRESULT c = cur ? SendMessage(cur, WM_GETDLGCODE, 0, 0) : 0;
      if (cur && (c & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(cur)) {
        button_click(cur);
      } else {
        LRESULT def = SendMessage(hDlg, DM_GETDEFID, 0, 0);
        press(hDlg, HIWORD(def) == DC_HASDEFID ? (int)LOWORD(def) : IDOK);
      }
      return TRUE;
    }
    case VK_ESCAPE: press(hDlg, IDCANCEL); return TRUE;
    default: break;
    }
  }
  if (m->message == WM_SYSCHAR) {
    if (handle_mnemonic(hDlg, (unsigned char)m->wParam)) return TRUE;
  } else if (m->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE))) {
    if ((unsigned char)m->wParam >= 0x20 && handle_mnemonic(hDlg, (unsigned char)m->wParam)) return TRUE;
  }
  TranslateMessage(m);
  DispatchMessage(m);
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
    if (id_of(h) == (UINT)(WORD)nIDDlgItem) return h;
  return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  return w ? (int)(WORD)w->id : 0;
}

void WINAPI SetDlgItemText(HWND hDlg, int nIDDlgItem, LPCSTR lpString) {
  if (HWND h = GetDlgItem(hDlg, nIDDlgItem))
    SendMessage(h, WM_SETTEXT, 0, (LPARAM)(lpString ? lpString : ""));
}

int WINAPI GetDlgItemText(HWND hDlg, int nIDDlgItem, LPSTR lpString, int nMaxCount) {
  HWND h = GetDlgItem(hDlg, nIDDlgItem);
  if (!h) {
    if (lpString && nMaxCount > 0) lpString[0] = 0;
    return 0;
  }
  return (int)SendMessage(h, WM_GETTEXT, (WPARAM)nMaxCount, (LPARAM)lpString);
}

void WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned) {
  char buf[16];
  if (bSigned)
    snprintf(buf, sizeof buf, "%d", (int)uValue);
  else
    snprintf(buf, sizeof buf, "%u", uValue);
  SetDlgItemText(hDlg, nIDDlgItem, buf);
}

UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL *lpTranslated, BOOL bSigned) {
  if (lpTranslated) *lpTranslated = FALSE;
  char buf[64];
  if (!GetDlgItem(hDlg, nIDDlgItem)) return 0;
  GetDlgItemText(hDlg, nIDDlgItem, buf, sizeof buf);
  const char *p = buf;
  while (*p == ' ' || *p == '\t') ++p;
  bool neg = false;
  if (bSigned && *p == '-') {
    neg = true;
    ++p;
  }
  if (*p < '0' || *p > '9') return 0;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    if (v > 0xFFFFFFFFLL) return 0;
    ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return 0;
  if (neg) v = -v;
  // The 16-bit ranges: signed -32768..32767, unsigned 0..65535.
  if (bSigned ? (v < -32768 || v > 32767) : v > 65535) return 0;
  if (lpTranslated) *lpTranslated = TRUE;
  return (UINT)(int)v;
}

void WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
  if (HWND h = GetDlgItem(hDlg, nIDButton)) SendMessage(h, BM_SETCHECK, uCheck, 0);
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
  HWND h = GetDlgItem(hDlg, nIDButton);
  return h ? (UINT)SendMessage(h, BM_GETCHECK, 0, 0) : 0;
}

void WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  int lo = std::min(nIDFirstButton, nIDLastButton), hi = std::max(nIDFirstButton, nIDLastButton);
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    int id = (int)id_of(h);
    if (id < lo || id > hi) continue;
    SendMessage(h, BM_SETCHECK, id == nIDCheckButton ? 1 : 0, 0);
  }
}

LRESULT WINAPI SendDlgItemMessage(HWND hDlg, int nIDDlgItem, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = GetDlgItem(hDlg, nIDDlgItem);
  return h ? SendMessage(h, msg, wParam, lParam) : 0;
}

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> kids = children(hDlg);
  int n = (int)kids.size();
  if (n == 0) return nullptr;
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == hCtl) at = i;
  if (at < 0) at = bPrevious ? 0 : n - 1; // start so the first step lands on an end
  for (int k = 1; k <= n; ++k) {
    int i = bPrevious ? (at - k + n * 2) % n : (at + k) % n;
    HWND h = kids[i];
    if ((style_of(h) & WS_TABSTOP) && usable(h)) return h;
  }
  return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  std::vector<HWND> kids = children(hDlg);
  int n = (int)kids.size();
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (kids[i] == hCtl) at = i;
  if (at < 0) return n ? GetNextDlgTabItem(hDlg, nullptr, FALSE) : nullptr;
  int first = at;
  while (first > 0 && !(style_of(kids[first]) & WS_GROUP)) --first;
  int last = at + 1;
  while (last < n && !(style_of(kids[last]) & WS_GROUP)) ++last;
  int size = last - first;
  for (int k = 1; k < size; ++k) {
    int off = bPrevious ? (at - first - k + size * 2) % size : (at - first + k) % size;
    HWND h = kids[first + off];
    if (usable(h)) return h;
  }
  return hCtl;
}

void WINAPI MapDialogRect(HWND hDlg, RECT *r) {
  if (!r) return;
  DlgState *d = dlg(hDlg);
  int bx = d ? d->baseX : 8, by = d ? d->baseY : 16;
  r->left = MulDiv(r->left, bx, 4);
  r->right = MulDiv(r->right, bx, 4);
  r->top = MulDiv(r->top, by, 8);
  r->bottom = MulDiv(r->bottom, by, 8);
}

DWORD WINAPI GetDialogBaseUnits(void) { return (DWORD)MAKELONG(8, 16); }

int WINAPI DlgDirList(HWND hDlg, LPSTR lpPathSpec, int nIDListBox, int nIDStaticPath, UINT uFileType) {
  if (nIDListBox) {
    HWND lb = GetDlgItem(hDlg, nIDListBox);
    if (!lb) return FALSE;
    SendMessage(lb, LB_RESETCONTENT, 0, 0);
    SendMessage(lb, LB_DIR, uFileType & ~(UINT)DDL_POSTMSGS, (LPARAM)lpPathSpec);
  }
  if (nIDStaticPath) {
    char cwd[1024];
    if (getcwd(cwd, sizeof cwd)) SetDlgItemText(hDlg, nIDStaticPath, cwd);
  }
  return TRUE;
}

BOOL WINAPI DlgDirSelect(HWND hDlg, LPSTR lpString, int nIDListBox) {
  HWND lb = GetDlgItem(hDlg, nIDListBox);
  if (!lb || !lpString) return FALSE;
  int i = (int)SendMessage(lb, LB_GETCURSEL, 0, 0);
  if (i < 0) {
    lpString[0] = 0;
    return FALSE;
  }
  char buf[512];
  SendMessage(lb, LB_GETTEXT, (WPARAM)i, (LPARAM)buf);
  size_t n = strlen(buf);
  if (n >= 2 && buf[0] == '[' && buf[n - 1] == ']') {
    buf[n - 1] = 0;
    snprintf(lpString, 512, "%s/", buf + 1);
    return TRUE;
  }
  snprintf(lpString, 512, "%s", buf);
  return FALSE;
}

} // extern "C"

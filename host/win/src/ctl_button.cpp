// The "BUTTON" class: push buttons (plain and default), check boxes (plain,
// automatic, 3-state and automatic 3-state), radio buttons (plain and
// automatic), group boxes and owner-drawn buttons.
//
// A click is a button-down and a button-up inside the button (or Space
// pressed and released while it has the focus). An automatic check box
// toggles, an automatic 3-state box steps 0 -> 1 -> 2 -> 0, an automatic
// radio button checks itself and clears the other automatic radio buttons
// of its group; then the parent gets WM_COMMAND with BN_CLICKED. Plain check
// boxes and radio buttons only notify: their owner sets the check.
#include "ctl_state.h"

namespace cvdlg {

namespace {

// The low four bits hold the button type as a number, not as flags, so types are compared with ==.
// BM_SETSTYLE can change them at run time, which is why the type is read afresh on each use.
UINT btype(HWND hwnd) { return style_of(hwnd) & 0x0F; }

bool is_check_type(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_RADIOBUTTON || t == BS_3STATE ||
         t == BS_AUTO3STATE || t == BS_AUTORADIOBUTTON;
}

ButtonState *state(HWND hwnd) { return ctl_as<ButtonState>(hwnd, Kind::Button); }

void owner_draw(HWND hwnd, ButtonState *s, UINT action) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  UINT st = 0;
  if (s->pushed) st |= ODS_SELECTED;
  if (s->focus) st |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) st |= ODS_DISABLED;
  send_drawitem(hwnd, ODT_BUTTON, 0, action, st, rc, 0);
}

// An owner-drawn button is drawn at once through owner_draw, with action naming what changed. The
// other types are only invalidated and draw later in WM_PAINT.
void repaint(HWND hwnd, ButtonState *s, UINT action) {
  if (btype(hwnd) == BS_OWNERDRAW)
    owner_draw(hwnd, s, action);
  else
    invalidate(hwnd);
}

void set_pushed(HWND hwnd, ButtonState *s, bool on) {
  // Without this test each mouse move during a press would redraw the button, and an owner-drawn
  // one would get a stream of ODA_SELECT requests.
  if (s->pushed == on) return;
  s->pushed = on;
  repaint(hwnd, s, ODA_SELECT);
}

} // namespace

// Works on the order of the parent's children. With children 0 to 4 and WS_GROUP on 0 and 3, a
// click on 2 walks back to first = 0 and forward to last = 3, so 0 and 1 are cleared and 2 is
// checked. Without any WS_GROUP the group is all children.
void check_radio_in_group(HWND btn) {
  HWND parent = GetParent(btn);
  if (!parent) return;
  // The group: from the control with WS_GROUP at or before btn up to the
  // next control with WS_GROUP.
  std::vector<HWND> kids;
  for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) kids.push_back(h);
  size_t at = 0;
  while (at < kids.size() && kids[at] != btn) ++at;
  if (at == kids.size()) return;
  size_t first = at;
  while (first > 0 && !(style_of(kids[first]) & WS_GROUP)) --first;
  size_t last = at + 1;
  while (last < kids.size() && !(style_of(kids[last]) & WS_GROUP)) ++last;
  for (size_t i = first; i < last; ++i) {
    HWND h = kids[i];
    if (kind_of(h) != Kind::Button) continue;
    if ((style_of(h) & 0x0F) != BS_AUTORADIOBUTTON) continue;
    // Going through BM_SETCHECK means a button whose check does not change is not repainted.
    SendMessage(h, BM_SETCHECK, h == btn ? 1 : 0, 0);
  }
}

// Returns false when nothing was clicked: no state, disabled, or a group box. The new check is set
// before BN_CLICKED goes out, so a parent that asks with BM_GETCHECK in its handler sees the
// result of the click.
bool button_click(HWND hwnd) {
  ButtonState *s = state(hwnd);
  if (!s || !IsWindowEnabled(hwnd)) return false;
  UINT t = btype(hwnd);
  if (t == BS_GROUPBOX) return false;
  switch (t) {
  case BS_AUTOCHECKBOX: SendMessage(hwnd, BM_SETCHECK, s->check ? 0 : 1, 0); break;
  case BS_AUTO3STATE: SendMessage(hwnd, BM_SETCHECK, (s->check + 1) % 3, 0); break;
  case BS_AUTORADIOBUTTON: check_radio_in_group(hwnd); break;
  default: break;
  }
  notify_parent(hwnd, BN_CLICKED);
  return true;
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState *s = state(hwnd);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  switch (msg) {
  case WM_NCCREATE:
    if (!s) set_ctl(hwnd, new ButtonState);
    return DefWindowProc(hwnd, msg, wParam, lParam);
  case WM_CREATE:
    // Makes the state only if WM_NCCREATE has not done so already.
    if (!s) set_ctl(hwnd, new ButtonState);
    return 0;
  case WM_GETDLGCODE: {
    UINT t = btype(hwnd);
    if (t == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (t == BS_PUSHBUTTON || t == BS_OWNERDRAW || t == BS_USERBUTTON)
      return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (t == BS_GROUPBOX) return DLGC_STATIC;
    return DLGC_BUTTON;
  }
  case BM_GETCHECK: return is_check_type(btype(hwnd)) ? s->check : 0;
  case BM_SETCHECK: {
    UINT t = btype(hwnd);
    if (!is_check_type(t)) return 0;
    // The 3-state types keep 0, 1 and 2 and turn larger values into 1; the two-state types turn
    // any nonzero value into 1.
    UINT v = (UINT)wParam;
    if (t == BS_3STATE || t == BS_AUTO3STATE)
      v = v > 2 ? 1 : v;
    else
      v = v ? 1 : 0;
    if (v != s->check) {
      s->check = v;
      invalidate(hwnd);
    }
    return 0;
  }
  case BM_GETSTATE:
    return (is_check_type(btype(hwnd)) ? s->check : 0) | (s->pushed ? BST_PUSHED : 0) |
           (s->focus ? BST_FOCUS : 0);
  // Changes only the pressed look; the parent gets no BN_CLICKED.
  case BM_SETSTATE: set_pushed(hwnd, s, wParam != 0); return 0;
  case BM_SETSTYLE: {
    cvwin::Wnd *w = cvwin::wnd(hwnd);
    // Only the low word, with the button's own style bits, is replaced. The high word keeps the
    // window's WS_ bits such as WS_GROUP, on which the radio groups depend.
    w->style = (w->style & 0xFFFF0000u) | (DWORD)(wParam & 0xFFFF);
    if (lParam) invalidate(hwnd);
    return 0;
  }
  // Types not listed here treat the second press as an ordinary button-down, so two quick clicks
  // on a check box toggle it twice.
  case WM_LBUTTONDBLCLK: {
    UINT t = btype(hwnd);
    if (t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON || t == BS_OWNERDRAW || t == BS_USERBUTTON) {
      notify_parent(hwnd, BN_DOUBLECLICKED);
      return 0;
    }
  }
    [[fallthrough]];
  case WM_LBUTTONDOWN:
    if (btype(hwnd) == BS_GROUPBOX) return 0;
    SetCapture(hwnd);
    if (GetFocus() != hwnd) SetFocus(hwnd);
    // SetFocus sends messages that can run other code and destroy the button, so the state is
    // fetched again before use.
    if ((s = state(hwnd)) == nullptr) return 0;
    s->tracking = true;
    set_pushed(hwnd, s, true);
    return 0;
  case WM_MOUSEMOVE:
    if (s->tracking) {
      RECT rc;
      GetClientRect(hwnd, &rc);
      // The casts to short keep the sign: under capture the mouse can be left of or above the
      // button, and 0xFFFF must read as -1, not 65535.
      POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
      set_pushed(hwnd, s, PtInRect(&rc, pt) != 0);
    }
    return 0;
  case WM_LBUTTONUP:
    if (s->tracking) {
      s->tracking = false;
      ReleaseCapture();
      // Remembered before set_pushed clears it. It is false when the mouse was dragged out before
      // the release, and then no click follows.
      bool click = s->pushed;
      set_pushed(hwnd, s, false);
      if (click) button_click(hwnd);
    }
    return 0;
  case WM_KEYDOWN:
    // spaceDown lets only the first key-down of a held Space press the button; repeats go to
    // DefWindowProc.
    if (wParam == VK_SPACE && !s->spaceDown) {
      s->spaceDown = true;
      set_pushed(hwnd, s, true);
      return 0;
    }
    break;
  case WM_KEYUP:
    if (wParam == VK_SPACE && s->spaceDown) {
      s->spaceDown = false;
      set_pushed(hwnd, s, false);
      // Comes last because the parent's BN_CLICKED handler may destroy the button; s is not
      // touched afterwards.
      button_click(hwnd);
      return 0;
    }
    break;
  case WM_CHAR:
    if (wParam == ' ') return 0;
    break;
  case WM_SETFOCUS:
    s->focus = true;
    dialog_button_focus(hwnd, hwnd);
    if (!(s = state(hwnd))) return 0;
    repaint(hwnd, s, ODA_FOCUS);
    return 0;
  case WM_KILLFOCUS:
    dialog_button_focus(hwnd, (HWND)wParam);
    if (!(s = state(hwnd))) return 0;
    s->focus = false;
    // Losing the focus abandons a press by mouse or Space: with tracking and spaceDown cleared, a
    // later release makes no click.
    if (s->tracking) {
      s->tracking = false;
      ReleaseCapture();
    }
    s->spaceDown = false;
    // Set directly rather than through set_pushed, so that the single repaint below covers both
    // the focus and the pressed state.
    s->pushed = false;
    repaint(hwnd, s, ODA_FOCUS);
    return 0;
  case WM_CANCELMODE:
    if (s->tracking) {
      s->tracking = false;
      ReleaseCapture();
      set_pushed(hwnd, s, false);
    }
    return 0;
  case WM_ENABLE: invalidate(hwnd); return 0;
  case WM_SETTEXT: {
    LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    invalidate(hwnd);
    return r;
  }
  case WM_SETFONT:
    s->font = (HFONT)wParam;
    if (lParam) invalidate(hwnd);
    return 0;
  case WM_GETFONT: return (LRESULT)s->font;
  case WM_ERASEBKGND: return 1;
  case WM_PAINT: paint_button(hwnd, s); return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace cvdlg

// Drawing of the standard controls in the plain Windows 3.1 look: gray
// push buttons with a black frame and a 3D edge (a default button has a
// thicker frame), white fields for edits and lists (a WS_BORDER line and
// the scroll bars are the non-client painter's, gdi_nonclient.cpp),
// square check boxes with a cross, round radio buttons, group boxes with
// their text over the top line, a blue thermometer with its percentage.
//
// Everything goes through the GDI calls of win/gdi.h.
#include <cstring>
#include <map>

#include "ctl_state.h"
#include "gdi_nonclient.h"
#include "win/gdi.h"

namespace cvdlg {

// Draws the controls from their state structs, which the painting code reads but does not change.
// Apart from owner-drawn buttons, a paint function opens the window through a Paint object, gets
// the background brush from the parent where one is needed, and draws from back to front:
// background, frame, text, then selection, focus or caret. Owner-drawn buttons and list items
// finish their BeginPaint/EndPaint pair first and are then handed to the owner by send_drawitem,
// which takes a DC of its own. The size helpers measure with the same font fallback that Paint
// selects, so computed boxes match the drawn text. The one piece of state kept between calls here
// is the cache of font heights.
void invalidate(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

namespace {

HFONT font_or_system(HFONT f) {
  if (f) return f;
  return (HFONT)GetStockObject(SYSTEM_FONT);
}

// Scope guard for one WM_PAINT: the constructor opens the DC and selects the font, the destructor
// puts the old font back before EndPaint gives the DC up. EndPaint runs even when hdc is null, so
// a caller may simply return early. Anything that needs the paint to be over must wait until this
// object is out of scope.
struct Paint {
  HWND hwnd;
  PAINTSTRUCT ps{};
  HDC hdc = nullptr;
  RECT rc{};
  HGDIOBJ oldFont = nullptr;
  explicit Paint(HWND h, HFONT font) : hwnd(h) {
    hdc = BeginPaint(h, &ps);
    GetClientRect(h, &rc);
    if (hdc && font_or_system(font)) oldFont = SelectObject(hdc, font_or_system(font));
  }
  ~Paint() {
    if (hdc && oldFont) SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
  }
};

// The right and bottom edges of r are not painted, so rectangles that share an edge value neither
// overlap nor leave a gap.
void fill(HDC hdc, const RECT &r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

void frame(HDC hdc, const RECT &r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FrameRect(hdc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out the end point: a line from x 2 to x 5 colours pixels 2, 3 and 4. Callers
// therefore pass an end one past the last pixel they want. The old pen goes back in before
// DeleteObject, because a pen must not be deleted while it is selected in a DC.
void line(HDC hdc, int x1, int y1, int x2, int y2, COLORREF c) {
  HPEN p = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(hdc, p);
  MoveToEx(hdc, x1, y1, nullptr);
  LineTo(hdc, x2, y2);
  SelectObject(hdc, old);
  DeleteObject(p);
}

std::string window_text(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  return w ? w->text : std::string();
}

// r is a copy, so DrawText can be given a writable rectangle without touching the caller's. Both
// the background mode and the text colour stay changed on the DC afterwards.
void text(HDC hdc, const std::string &t, RECT r, UINT fmt, COLORREF c) {
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, c);
  DrawText(hdc, t.c_str(), (int)t.size(), &r, fmt);
}

// Background brush the parent chooses with WM_CTLCOLOR; colours set on the
// DC by the parent stay in effect.
HBRUSH parent_brush(HWND ctlWnd, HDC hdc, int type) { return ctl_brush(ctlWnd, hdc, type); }

// For a radio button any nonzero check draws the dot; for a check box 2 is the third state, shown
// as a cross on a gray face instead of white.
void paint_check_mark(HDC hdc, const RECT &box, UINT check, bool radio) {
  COLORREF black = sys_color(COLOR_WINDOWTEXT);
  if (radio) {
    HBRUSH wb = CreateSolidBrush(sys_color(COLOR_WINDOW));
    HGDIOBJ ob = SelectObject(hdc, wb);
    HPEN pen = CreatePen(PS_SOLID, 1, black);
    HGDIOBJ op = SelectObject(hdc, pen);
    Ellipse(hdc, box.left, box.top, box.right, box.bottom);
    if (check) {
      HBRUSH bb = CreateSolidBrush(black);
      SelectObject(hdc, bb);
      Ellipse(hdc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
      // Selecting wb again frees bb from the DC so that it can be deleted.
      SelectObject(hdc, wb);
      DeleteObject(bb);
    }
    SelectObject(hdc, op);
    SelectObject(hdc, ob);
    DeleteObject(pen);
    DeleteObject(wb);
    return;
  }
  fill(hdc, box, check == 2 ? sys_color(COLOR_BTNFACE) : sys_color(COLOR_WINDOW));
  frame(hdc, box, black);
  if (check) {
    line(hdc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, black);
    // Starts at right - 2 and ends at left because the end point is not drawn. In a 12 pixel box
    // at 0,0 this runs from (10,1) to (1,10), mirroring the other diagonal from (1,1) to (10,10),
    // both just inside the frame.
    line(hdc, box.right - 2, box.top + 1, box.left, box.bottom - 1, black);
  }
}

} // namespace

COLORREF sys_color(int index) { return GetSysColor(index); }

// Asks the parent for a background brush and falls back to a system colour brush when there is no
// parent or it answers 0. The parent may also change the DC while handling the message. The caller
// does not own the brush and must not delete it.
HBRUSH ctl_brush(HWND ctlWnd, HDC hdc, int type) {
  HWND parent = GetParent(ctlWnd);
  // The edit or list inside a combo box is a child of the combo, so the question goes one level
  // further up, to the window that holds the combo.
  if (HWND combo = parent; combo && kind_of(combo) == Kind::ComboBox) parent = GetParent(combo);
  HBRUSH br = nullptr;
  if (parent)
    br = (HBRUSH)SendMessage(parent, WM_CTLCOLOR, (WPARAM)hdc,
                             MAKELPARAM((WORD)(uintptr_t)ctlWnd, (WORD)type));
  if (!br) br = GetSysColorBrush(type == CTLCOLOR_BTN ? COLOR_BTNFACE : COLOR_WINDOW);
  return br;
}

// Measures a font once and keeps the height by font handle; a null font is stored under the system
// font's handle. If no DC or no usable metrics can be had, the result is 13, and that is cached as
// well.
int font_height(HFONT f) {
  static std::map<HFONT, int> cache;
  HFONT use = font_or_system(f);
  auto it = cache.find(use);
  if (it != cache.end()) return it->second;
  HDC dc = CreateCompatibleDC(nullptr);
  int h = 13;
  if (dc) {
    HGDIOBJ old = use ? SelectObject(dc, use) : nullptr;
    TEXTMETRIC tm{};
    if (GetTextMetrics(dc, &tm) && tm.tmHeight > 0) h = tm.tmHeight;
    if (old) SelectObject(dc, old);
    DeleteDC(dc);
  }
  cache[use] = h;
  return h;
}

// Measures the string exactly as given, so labels with a & prefix must go through strip_prefix
// first or the result is too wide. Without a DC it estimates 6 pixels a character, so 4 characters
// give 24.
int text_width(HFONT f, const std::string &s) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return (int)s.size() * 6;
  HFONT use = font_or_system(f);
  HGDIOBJ old = use ? SelectObject(dc, use) : nullptr;
  SIZE sz{};
  GetTextExtentPoint(dc, s.c_str(), (int)s.size(), &sz);
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return sz.cx;
}

// Works from the outside in, shrinking r after each ring: black frame, second frame for a default
// button, then the 3D edge. Also used for the combo arrow and the parts of a scroll bar.
void paint_3d_button(HDC hdc, const RECT &rc, bool pressed, bool isDefault) {
  COLORREF black = sys_color(COLOR_WINDOWFRAME);
  fill(hdc, rc, sys_color(COLOR_BTNFACE));
  RECT r = rc;
  // Rounded black frame: the corners stay open, as Windows 3.1 drew them.
  line(hdc, r.left + 1, r.top, r.right - 1, r.top, black);
  line(hdc, r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1, black);
  line(hdc, r.left, r.top + 1, r.left, r.bottom - 1, black);
  line(hdc, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1, black);
  InflateRect(&r, -1, -1);
  if (isDefault) {
    frame(hdc, r, black);
    InflateRect(&r, -1, -1);
  }
  COLORREF hi = sys_color(COLOR_BTNHIGHLIGHT), sh = sys_color(COLOR_BTNSHADOW);
  if (pressed) {
    // A pressed button gets a single shadow line at the top and left and no edge at the bottom and
    // right, which makes it look sunk.
    line(hdc, r.left, r.top, r.right, r.top, sh);
    line(hdc, r.left, r.top, r.left, r.bottom, sh);
  } else {
    // The raised edge is two pixels thick. The light lines stop one pixel short of the far
    // corners, so the top right and bottom left corner pixels belong to the shadow lines drawn
    // below.
    line(hdc, r.left, r.top, r.right - 1, r.top, hi);
    line(hdc, r.left, r.top, r.left, r.bottom - 1, hi);
    line(hdc, r.left + 1, r.top + 1, r.right - 2, r.top + 1, hi);
    line(hdc, r.left + 1, r.top + 1, r.left + 1, r.bottom - 2, hi);
    line(hdc, r.right - 1, r.top, r.right - 1, r.bottom, sh);
    line(hdc, r.left, r.bottom - 1, r.right, r.bottom - 1, sh);
    line(hdc, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, sh);
    line(hdc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, sh);
  }
}

// Sends WM_DRAWITEM to the control's parent, or does nothing if there is none. The DC comes from
// GetDC, so it is not limited to the update region and the owner has to draw the whole item.
// SendMessage returns only after the owner is done, so dis can live on the stack and the DC can be
// released right after.
void send_drawitem(HWND ctlWnd, UINT ctlType, UINT itemID, UINT action, UINT state, const RECT &rc,
                   ULONG_PTR data) {
  HWND owner = GetParent(ctlWnd);
  HWND item = ctlWnd;
  if (ctlType == ODT_COMBOBOX) {
    if (kind_of(ctlWnd) == Kind::ListBox) item = ctlWnd;
    // For the list of a combo box the message skips the combo and goes to the combo's parent,
    // carrying the combo's id, since that is the control the parent knows.
    if (owner && kind_of(owner) == Kind::ComboBox) {
      item = owner;
      owner = GetParent(owner);
    }
  }
  if (!owner) return;
  HDC hdc = GetDC(ctlWnd);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ctlType;
  dis.CtlID = id_of(item);
  dis.itemID = itemID;
  dis.itemAction = action;
  dis.itemState = state;
  dis.hwndItem = ctlWnd;
  dis.hDC = hdc;
  dis.rcItem = rc;
  dis.itemData = data;
  SendMessage(owner, WM_DRAWITEM, dis.CtlID, (LPARAM)&dis);
  if (hdc) ReleaseDC(ctlWnd, hdc);
}

void paint_button(HWND hwnd, ButtonState *s) {
  UINT t = style_of(hwnd) & 0x0F;
  if (t == BS_OWNERDRAW) {
    PAINTSTRUCT ps;
    // The empty pair marks the window as painted; without it Windows would keep sending WM_PAINT.
    // It is closed before send_drawitem gets its own DC.
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT st = (s->pushed ? ODS_SELECTED : 0) | (s->focus ? ODS_FOCUS : 0) |
              (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
    send_drawitem(hwnd, ODT_BUTTON, 0, ODA_DRAWENTIRE, st, rc, 0);
    return;
  }
  Paint p(hwnd, s->font);
  if (!p.hdc) return;
  std::string label = window_text(hwnd);
  bool enabled = IsWindowEnabled(hwnd) != 0;
  COLORREF fg = enabled ? sys_color(COLOR_BTNTEXT) : sys_color(COLOR_GRAYTEXT);
  if (t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON) {
    // Called for the message to the parent alone; paint_3d_button covers the whole rectangle
    // itself, so the brush is not needed.
    parent_brush(hwnd, p.hdc, CTLCOLOR_BTN);
    paint_3d_button(p.hdc, p.rc, s->pushed, t == BS_DEFPUSHBUTTON);
    RECT tr = p.rc;
    if (s->pushed) OffsetRect(&tr, 1, 1);
    text(p.hdc, label, tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE, fg);
    if (s->focus) {
      RECT fr = p.rc;
      // Four pixels clear the widest edge: one for the frame, one for the default frame and two
      // for the 3D edge.
      InflateRect(&fr, -4, -4);
      DrawFocusRect(p.hdc, &fr);
    }
    return;
  }
  HBRUSH bg = parent_brush(hwnd, p.hdc, CTLCOLOR_BTN);
  if (bg) FillRect(p.hdc, &p.rc, bg);
  int th = font_height(s->font);
  if (t == BS_GROUPBOX) {
    RECT fr = p.rc;
    // Lowers the top line to the middle of the caption. With a 13 pixel font the frame starts at
    // 6.
    fr.top += th / 2;
    frame(p.hdc, fr, sys_color(COLOR_WINDOWFRAME));
    if (!label.empty()) {
      int w = text_width(s->font, strip_prefix(label));
      // Blanks a gap in the top line before the caption is drawn. It reaches from 8 to 12 + w
      // while the text starts at 10, which leaves two pixels free on either side.
      RECT tr{p.rc.left + 8, p.rc.top, p.rc.left + 12 + w, p.rc.top + th};
      if (bg) FillRect(p.hdc, &tr, bg);
      tr.left += 2;
      text(p.hdc, label, tr, DT_LEFT | DT_SINGLELINE, fg);
    }
    return;
  }
  int box = 12;
  int mid = (p.rc.top + p.rc.bottom) / 2;
  bool left = (style_of(hwnd) & BS_LEFTTEXT) != 0;
  // BS_LEFTTEXT puts the box at the right edge, otherwise it sits at the left. In a client area 20
  // high mid is 10 and the box covers 4 to 16.
  RECT br{left ? p.rc.right - box : p.rc.left, mid - box / 2, 0, 0};
  br.right = br.left + box;
  br.bottom = br.top + box;
  bool radio = t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
  paint_check_mark(p.hdc, br, s->check, radio);
  RECT tr = p.rc;
  if (left)
    tr.right -= box + 4;
  else
    tr.left += box + 4;
  text(p.hdc, label, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE, fg);
  if (s->focus) {
    int w = text_width(s->font, strip_prefix(label));
    // The focus rectangle follows the measured text, not the whole text area, with a pixel to
    // spare on each side.
    RECT fr{tr.left - 1, mid - th / 2 - 1, tr.left + w + 1, mid + th / 2 + 1};
    DrawFocusRect(p.hdc, &fr);
  }
}

void paint_static(HWND hwnd, StaticState *s) {
  Paint p(hwnd, s->font);
  if (!p.hdc) return;
  DWORD st = style_of(hwnd);
  UINT t = st & 0x0F;
  // The plain rectangles and frames return here, before the parent is asked for a brush; their
  // colour depends on the style alone. The other types share the background and text code below.
  switch (t) {
  case SS_BLACKRECT: fill(p.hdc, p.rc, sys_color(COLOR_WINDOWFRAME)); return;
  case SS_GRAYRECT: fill(p.hdc, p.rc, sys_color(COLOR_BTNSHADOW)); return;
  case SS_WHITERECT: fill(p.hdc, p.rc, sys_color(COLOR_WINDOW)); return;
  case SS_BLACKFRAME: frame(p.hdc, p.rc, sys_color(COLOR_WINDOWFRAME)); return;
  case SS_GRAYFRAME: frame(p.hdc, p.rc, sys_color(COLOR_BTNSHADOW)); return;
  case SS_WHITEFRAME: frame(p.hdc, p.rc, sys_color(COLOR_WINDOW)); return;
  default: break;
  }
  HBRUSH bg = parent_brush(hwnd, p.hdc, CTLCOLOR_STATIC);
  if (bg) FillRect(p.hdc, &p.rc, bg);
  if (t == SS_ICON) {
    if (s->icon) DrawIcon(p.hdc, 0, 0, s->icon);
    return;
  }
  UINT fmt = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS;
  if (t == SS_CENTER) fmt = DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS;
  if (t == SS_RIGHT) fmt = DT_RIGHT | DT_WORDBREAK | DT_EXPANDTABS;
  if (t == SS_SIMPLE || t == SS_LEFTNOWORDWRAP) fmt = DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS;
  if (st & SS_NOPREFIX) fmt |= DT_NOPREFIX;
  COLORREF fg = IsWindowEnabled(hwnd) ? sys_color(COLOR_WINDOWTEXT) : sys_color(COLOR_GRAYTEXT);
  text(p.hdc, window_text(hwnd), p.rc, fmt, fg);
}

void paint_edit(HWND hwnd, EditState *s) {
  Paint p(hwnd, s->font);
  if (!p.hdc) return;
  DWORD st = style_of(hwnd);
  HBRUSH bg = parent_brush(hwnd, p.hdc, CTLCOLOR_EDIT);
  if (bg) FillRect(p.hdc, &p.rc, bg);
  // A copy, so that masking a password leaves the real text alone. The mask replaces characters
  // one for one, which keeps the length and so the offsets from edit_lines, selection and caret
  // valid. A passwordChar of 0 shows the text as it is.
  std::string shown = s->text;
  if (st & ES_PASSWORD)
    for (char &c : shown) c = s->passwordChar ? s->passwordChar : c;
  int lh = font_height(s->font);
  COLORREF fg = IsWindowEnabled(hwnd) ? sys_color(COLOR_WINDOWTEXT) : sys_color(COLOR_GRAYTEXT);
  SetBkMode(p.hdc, TRANSPARENT);
  SetTextColor(p.hdc, fg);
  // The shown lines, each with the selection inverted.
  bool multi = (st & ES_MULTILINE) != 0;
  std::vector<EditLine> lines = edit_lines(hwnd, s);
  // firstVisible has two meanings: in a single-line edit it is the first character shown, in a
  // multi-line edit the first line shown. The min keeps the start inside the text. This line
  // counts on edit_lines returning at least one line, even for empty text.
  if (!multi) lines[0].start = std::min(s->firstVisible, shown.size());
  int y = multi ? 1 : (p.rc.bottom - p.rc.top - lh) / 2;
  for (size_t li = multi ? s->firstVisible : 0; li < lines.size(); ++li) {
    size_t from = lines[li].start, e = lines[li].end;
    std::string seg = shown.substr(from, e - from);
    int x = kEditMargin;
    TextOut(p.hdc, x, y, seg.c_str(), (int)seg.size());
    // Cuts the selection down to this line. A selection of 3 to 8 on a line from 5 to 10 gives 5
    // to 8; if the two do not meet, a is not below b and nothing is inverted.
    size_t a = std::max(s->selMin(), from), b = std::min(s->selMax(), e);
    if (s->focus && a < b) {
      // Both ends are measured from the start of the line, so the highlighted text lands exactly
      // on the text already drawn there.
      int xa = x + text_width(s->font, shown.substr(from, a - from));
      int xb = x + text_width(s->font, shown.substr(from, b - from));
      RECT sr{xa, y, xb, y + lh};
      fill(p.hdc, sr, sys_color(COLOR_HIGHLIGHT));
      SetTextColor(p.hdc, sys_color(COLOR_HIGHLIGHTTEXT));
      std::string sel = shown.substr(a, b - a);
      TextOut(p.hdc, xa, y, sel.c_str(), (int)sel.size());
      SetTextColor(p.hdc, fg);
    }
    // The caret at a wrap point shows at the start of the next line.
    bool caretHere = s->caret >= from && (s->caret < lines[li].next || li + 1 == lines.size() ||
                                          (s->caret == e && lines[li].next != e));
    if (s->focus && caretHere && s->selMin() == s->selMax()) {
      // A caret beyond the visible end of the line but before the next line is drawn at the end of
      // the text.
      int xc = x + text_width(s->font, shown.substr(from, std::min(s->caret, e) - from));
      line(p.hdc, xc, y, xc, y + lh, fg);
    }
    y += lh;
    if (y > p.rc.bottom) break;
  }
}

void paint_listbox(HWND hwnd, ListBoxState *s) {
  DWORD st = style_of(hwnd);
  bool od = (st & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  RECT client;
  GetClientRect(hwnd, &client);
  if (od) {
    {
      // The inner block makes Paint end before the items are drawn, because send_drawitem works on
      // a DC of its own. The background must be filled first or it would wipe out the owner's
      // items.
      Paint p(hwnd, s->font);
      HBRUSH bg = p.hdc ? parent_brush(hwnd, p.hdc, CTLCOLOR_LISTBOX) : nullptr;
      if (bg) FillRect(p.hdc, &p.rc, bg);
    }
    int y = 0;
    bool multiSel = (st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    UINT type = s->combo ? ODT_COMBOBOX : ODT_LISTBOX;
    for (int i = s->top; i < (int)s->items.size() && y < client.bottom; ++i) {
      // An item without a height of its own takes the common itemHeight.
      int h = s->items[i].height > 0 ? s->items[i].height : s->itemHeight;
      RECT r{0, y, client.right, y + h};
      // With multiple selection every item carries its own flag and the caret marks the focus;
      // otherwise curSel stands for both.
      bool sel = multiSel ? s->items[i].selected : s->curSel == i;
      bool foc = s->focus && (multiSel ? s->caret == i : s->curSel == i);
      send_drawitem(hwnd, type, (UINT)i, ODA_DRAWENTIRE, (sel ? ODS_SELECTED : 0) | (foc ? ODS_FOCUS : 0), r,
                    s->items[i].data);
      y += h;
    }
    return;
  }
  Paint p(hwnd, s->font);
  if (!p.hdc) return;
  HBRUSH bg = parent_brush(hwnd, p.hdc, CTLCOLOR_LISTBOX);
  if (bg) FillRect(p.hdc, &p.rc, bg);
  bool multiSel = (st & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  int y = 0; // the border is the frame's, outside the client area
  for (int i = s->top; i < (int)s->items.size() && y < p.rc.bottom; ++i) {
    RECT r{0, y, p.rc.right, y + s->itemHeight};
    bool sel = multiSel ? s->items[i].selected : s->curSel == i;
    COLORREF fg = sys_color(COLOR_WINDOWTEXT);
    if (sel) {
      fill(p.hdc, r, sys_color(COLOR_HIGHLIGHT));
      fg = sys_color(COLOR_HIGHLIGHTTEXT);
    }
    RECT tr = r;
    tr.left += 2;
    text(p.hdc, s->items[i].text, tr, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER, fg);
    bool foc = s->focus && (multiSel ? s->caret == i : s->curSel == i);
    // DrawFocusRect inverts what is already there, so it has to come after the highlight and the
    // text.
    if (foc) DrawFocusRect(p.hdc, &r);
    y += s->itemHeight;
  }
}

void paint_combo(HWND hwnd, ComboState *s) {
  Paint p(hwnd, s->font);
  if (!p.hdc) return;
  UINT t = style_of(hwnd) & 3;
  // Nothing is drawn for this style, but the Paint object has still marked the window as painted.
  if (t == CBS_SIMPLE) return;
  RECT field{0, 0, p.rc.right, s->editHeight};
  RECT arrow{field.right - 17, 0, field.right, s->editHeight};
  if (!s->edit) {
    // The field reaches one pixel into the arrow button so that the two frames share one line. In
    // a combo 100 wide the button starts at 83 and the field ends at 84, with column 83 in common.
    RECT box{0, 0, arrow.left + 1, s->editHeight};
    HBRUSH bg = parent_brush(hwnd, p.hdc, CTLCOLOR_EDIT);
    if (bg) FillRect(p.hdc, &box, bg);
    frame(p.hdc, box, sys_color(COLOR_WINDOWFRAME));
    RECT tr = box;
    InflateRect(&tr, -3, -1);
    cvwin::Wnd *w = cvwin::wnd(hwnd);
    if (s->focus) {
      fill(p.hdc, tr, sys_color(COLOR_HIGHLIGHT));
      text(p.hdc, w ? w->text : "", tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
           sys_color(COLOR_HIGHLIGHTTEXT));
    } else {
      text(p.hdc, w ? w->text : "", tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX,
           sys_color(COLOR_WINDOWTEXT));
    }
  }
  paint_3d_button(p.hdc, arrow, s->dropped, false);
  int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
  COLORREF black = sys_color(COLOR_BTNTEXT);
  // Four rows of 7, 5, 3 and 1 pixels from cy - 1 to cy + 2 form a triangle pointing down.
  for (int k = 0; k < 4; ++k) line(p.hdc, cx - 3 + k, cy - 1 + k, cx + 4 - k, cy - 1 + k, black);
}

void paint_scrollbar(HWND hwnd, ScrollState *s) {
  Paint p(hwnd, s->font);
  if (!p.hdc) return;
  draw_scroll_bar(p.hdc, p.rc, (style_of(hwnd) & SBS_VERT) != 0, s->min, s->max, s->pos,
                  IsWindowEnabled(hwnd) != 0, scroll_pressed(hwnd, SB_CTL));
}

void paint_thermo(HWND hwnd, ThermoState *s) {
  Paint p(hwnd, s->font);
  if (!p.hdc) return;
  int pct = s->percent < 0 ? 0 : (s->percent > 100 ? 100 : s->percent);
  RECT r = p.rc;
  fill(p.hdc, r, sys_color(COLOR_WINDOW));
  frame(p.hdc, r, sys_color(COLOR_WINDOWFRAME));
  InflateRect(&r, -1, -1);
  RECT done = r;
  // Rounds down: 50 percent of an inner width of 99 fills 49 pixels. At 0 the filled part is empty
  // and at 100 it reaches the inner edge.
  done.right = r.left + (r.right - r.left) * pct / 100;
  fill(p.hdc, done, RGB(0, 0, 255));
  char buf[16];
  snprintf(buf, sizeof buf, "%d%%", pct);
  SetBkMode(p.hdc, TRANSPARENT);
  // The text is white over the filled part and blue over the rest.
  int saved = SaveDC(p.hdc);
  // The percentage is drawn twice in the same rectangle, each time clipped to one side of the
  // boundary, so a digit lying across it changes colour midway. RestoreDC is needed in between,
  // since IntersectClipRect can only make the clip region smaller.
  IntersectClipRect(p.hdc, done.left, done.top, done.right, done.bottom);
  text(p.hdc, buf, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(255, 255, 255));
  RestoreDC(p.hdc, saved);
  saved = SaveDC(p.hdc);
  IntersectClipRect(p.hdc, done.right, r.top, r.right, r.bottom);
  text(p.hdc, buf, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, RGB(0, 0, 255));
  RestoreDC(p.hdc, saved);
}

} // namespace cvdlg

namespace cvdlg {

// A scroll bar in the Windows 3.1 look: gray shaft in a black frame, two
// raised arrow buttons with black triangles, a raised thumb where the
// position puts it (none for an empty range or a disabled bar). The
// geometry is the one the mouse handling uses.
void draw_scroll_bar(HDC hdc, const RECT &rc, bool vert, int min, int max, int pos, bool enabled,
                     int pressed) {
  if (IsRectEmpty(&rc)) return;
  fill(hdc, rc, sys_color(COLOR_SCROLLBAR));
  frame(hdc, rc, sys_color(COLOR_WINDOWFRAME));
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int len = vert ? h : w, thick = vert ? w : h;
  // From here on sizes run along the bar, so one calculation serves both directions. For length
  // 100, thickness 16, range 0 to 100 and position 50, the arrows are 16, the shaft 68, the thumb
  // 16 and thumbAt 16 + 50 * 52 / 100 = 42.
  ScrollGeometry g = scroll_geometry(len, thick, min, max, pos);
  RECT a1 = vert ? RECT{rc.left, rc.top, rc.right, rc.top + g.arrow}
                 : RECT{rc.left, rc.top, rc.left + g.arrow, rc.bottom};
  RECT a2 = vert ? RECT{rc.left, rc.bottom - g.arrow, rc.right, rc.bottom}
                 : RECT{rc.right - g.arrow, rc.top, rc.right, rc.bottom};
  COLORREF glyph = enabled ? sys_color(COLOR_BTNTEXT) : sys_color(COLOR_GRAYTEXT);
  for (int k = 0; k < 2; ++k) {
    RECT a = k == 0 ? a1 : a2;
    // pressed is 1 for the top or left arrow, 2 for the bottom or right one and 0 for neither.
    bool down = pressed == k + 1;
    paint_3d_button(hdc, a, down, false);
    int cx = (a.left + a.right) / 2 + (down ? 1 : 0), cy = (a.top + a.bottom) / 2 + (down ? 1 : 0);
    // A triangle of four rows pointing away from the shaft.
    for (int r = 0; r < 4; ++r) {
      // d runs -2, -1, 0, 1 for the first arrow and 1, 0, -1, -2 for the second, while the rows
      // grow to 1, 3, 5 and 7 pixels.
      int d = k == 0 ? r - 2 : 1 - r; // first row at the tip
      if (vert)
        line(hdc, cx - r, cy + d, cx + r + 1, cy + d, glyph);
      else
        line(hdc, cx + d, cy - r, cx + d, cy + r + 1, glyph);
    }
  }
  if (enabled && max > min && g.thumb > 0) {
    // thumbAt counts from the start of the bar and already includes the first arrow, so only the
    // bar's own origin is added.
    RECT th = vert ? RECT{rc.left, rc.top + g.thumbAt, rc.right, rc.top + g.thumbAt + g.thumb}
                   : RECT{rc.left + g.thumbAt, rc.top, rc.left + g.thumbAt + g.thumb, rc.bottom};
    paint_3d_button(hdc, th, false, false);
  }
}

} // namespace cvdlg

// System colours, system metrics, and the stock icons.
//
// Colours start as the original platform's default colour scheme; tests and
// the host may change them with SetSysColors (e.g. another button face).
// Metrics are those of a VGA driver at 96 dots per inch on a 1024 x 768
// screen. Icons are the five stock icons, drawn here as simple 32 x 32
// pictures.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"
#include "win/user.h"

namespace cvgdi {
namespace {

COLORREF *colors() {
  static COLORREF c[COLOR_ENDCOLORS + 1] = {
      RGB(192, 192, 192), // COLOR_SCROLLBAR
      RGB(192, 192, 192), // COLOR_BACKGROUND
      RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
      RGB(255, 255, 255), // COLOR_INACTIVECAPTION
      RGB(255, 255, 255), // COLOR_MENU
      RGB(255, 255, 255), // COLOR_WINDOW
      RGB(0, 0, 0),       // COLOR_WINDOWFRAME
      RGB(0, 0, 0),       // COLOR_MENUTEXT
      RGB(0, 0, 0),       // COLOR_WINDOWTEXT
      RGB(255, 255, 255), // COLOR_CAPTIONTEXT
      RGB(192, 192, 192), // COLOR_ACTIVEBORDER
      RGB(192, 192, 192), // COLOR_INACTIVEBORDER
      RGB(255, 255, 255), // COLOR_APPWORKSPACE
      RGB(0, 0, 128),     // COLOR_HIGHLIGHT
      RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
      RGB(192, 192, 192), // COLOR_BTNFACE
      RGB(128, 128, 128), // COLOR_BTNSHADOW
      RGB(128, 128, 128), // COLOR_GRAYTEXT
      RGB(0, 0, 0),       // COLOR_BTNTEXT
      RGB(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
      RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
  };
  return c;
}

constexpr uintptr_t kIconBase = 0x7F00; // LoadIcon(NULL, IDI_x) gives kIconBase + (x - 32512)

} // namespace

COLORREF sysColor(int index) {
  if (index < 0 || index > COLOR_ENDCOLORS) return 0;
  return colors()[index];
}

} // namespace cvgdi

using namespace cvgdi;

extern "C" {

COLORREF GetSysColor(int index) { return sysColor(index); }

void SetSysColors(int count, const int *indexes, const COLORREF *values) {
  if (!indexes || !values) return;
  for (int i = 0; i < count; ++i)
    if (indexes[i] >= 0 && indexes[i] <= COLOR_ENDCOLORS) colors()[indexes[i]] = values[i] & 0xFFFFFF;
}

// One solid brush per system colour, made on first use, never deleted.
HBRUSH GetSysColorBrush(int index) {
  static std::map<int, std::pair<COLORREF, HBRUSH>> brushes;
  if (index < 0 || index > COLOR_ENDCOLORS) return nullptr;
  auto it = brushes.find(index);
  if (it != brushes.end() && it->second.first == sysColor(index)) return it->second.second;
  auto o = std::make_unique<GdiObj>();
  o->type = OBJ_BRUSH;
  o->stock = true;
  o->brush.lb.lbStyle = BS_SOLID;
  o->brush.lb.lbColor = sysColor(index);
  HBRUSH b = static_cast<HBRUSH>(addObject(std::move(o)));
  brushes[index] = {sysColor(index), b};
  return b;
}

int GetSystemMetrics(int index) {
  switch (index) {
  case SM_CXSCREEN: return 1024;
  case SM_CYSCREEN: return 768;
  case SM_CXVSCROLL: return 17;
  case SM_CYHSCROLL: return 17;
  case SM_CYCAPTION: return 20;
  case SM_CXBORDER: return 1;
  case SM_CYBORDER: return 1;
  case SM_CXDLGFRAME: return 4;
  case SM_CYDLGFRAME: return 4;
  case SM_CYVTHUMB: return 17;
  case SM_CXHTHUMB: return 17;
  case SM_CXICON: return 32;
  case SM_CYICON: return 32;
  case SM_CXCURSOR: return 32;
  case SM_CYCURSOR: return 32;
  case SM_CYMENU: return 18;
  case SM_CXFULLSCREEN: return 1024;
  case SM_CYFULLSCREEN: return 768 - 20;
  case SM_CYKANJIWINDOW: return 0;
  case SM_MOUSEPRESENT: return 1;
  case SM_CYVSCROLL: return 17;
  case SM_CXHSCROLL: return 17;
  case SM_DEBUG: return 0;
  case SM_SWAPBUTTON: return 0;
  case SM_CXMIN: return 100;
  case SM_CYMIN: return 26;
  case SM_CXSIZE: return 18;
  case SM_CYSIZE: return 18;
  case SM_CXFRAME: return 4;
  case SM_CYFRAME: return 4;
  case SM_CXMINTRACK: return 100;
  case SM_CYMINTRACK: return 26;
  case SM_CXDOUBLECLK: return 4;
  case SM_CYDOUBLECLK: return 4;
  case SM_CXICONSPACING: return 64;
  case SM_CYICONSPACING: return 64;
  case SM_MENUDROPALIGNMENT: return 0;
  case SM_PENWINDOWS: return 0;
  case SM_DBCSENABLED: return 0;
  default: return 0;
  }
}

// Stock icons only: IDI_APPLICATION, IDI_HAND, IDI_QUESTION,
// IDI_EXCLAMATION, IDI_ASTERISK. Module icons are not drawn by this layer.
HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  if (inst || !IS_INTRESOURCE(name)) return nullptr;
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if (id < 32512 || id > 32516) return nullptr;
  return reinterpret_cast<HICON>(kIconBase + (id - 32512));
}

static RECT g_cursorClip{0, 0, 0, 0}; // empty: not set, the whole screen

static RECT screen_rect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

BOOL ClipCursor(const RECT *r) {
  RECT scr = screen_rect();
  if (!r) {
    g_cursorClip = RECT{0, 0, 0, 0};
    return TRUE;
  }
  RECT n{std::min(r->left, r->right), std::min(r->top, r->bottom), std::max(r->left, r->right),
         std::max(r->top, r->bottom)};
  RECT c{std::max(n.left, scr.left), std::max(n.top, scr.top), std::min(n.right, scr.right),
         std::min(n.bottom, scr.bottom)};
  if (c.right <= c.left || c.bottom <= c.top) return FALSE; // nothing of it on the screen
  g_cursorClip = c;
  POINT p;
  GetCursorPos(&p);
  POINT q{std::clamp(p.x, c.left, c.right - 1), std::clamp(p.y, c.top, c.bottom - 1)};
  if (q.x != p.x || q.y != p.y) SetCursorPos(q.x, q.y);
  return TRUE;
}

void GetClipCursor(LPRECT r) {
  if (!r) return;
  *r = g_cursorClip.right > g_cursorClip.left ? g_cursorClip : screen_rect();
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  uintptr_t v = reinterpret_cast<uintptr_t>(icon);
  if (!dcOf(hdc) || v < kIconBase || v > kIconBase + 4) return FALSE;
  int kind = int(v - kIconBase);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  COLORREF fill = kind == 1   ? RGB(255, 0, 0)
                  : kind == 3 ? RGB(255, 255, 0)
                  : kind == 0 ? RGB(255, 255, 255)
                              : RGB(0, 0, 255);
  HBRUSH br = CreateSolidBrush(fill);
  HGDIOBJ op = SelectObject(hdc, pen), ob = SelectObject(hdc, br);
  switch (kind) {
  case 0: Rectangle(hdc, x + 2, y + 4, x + 30, y + 28); break; // application: a window
  case 3: {                                                    // exclamation: a triangle
    POINT pts[3] = {{x + 16, y + 2}, {x + 30, y + 29}, {x + 2, y + 29}};
    Polygon(hdc, pts, 3);
    break;
  }
  default: Ellipse(hdc, x + 2, y + 2, x + 30, y + 30); break; // hand, question, asterisk
  }
  // The mark inside: a bar (hand), '?', '!', 'i'.
  HBRUSH ink = CreateSolidBrush(kind == 3 ? RGB(0, 0, 0) : RGB(255, 255, 255));
  RECT bar;
  switch (kind) {
  case 1:
    bar = RECT{x + 8, y + 14, x + 24, y + 18};
    FillRect(hdc, &bar, ink);
    break;
  case 2:
    bar = RECT{x + 14, y + 8, x + 18, y + 19};
    FillRect(hdc, &bar, ink);
    bar = RECT{x + 14, y + 21, x + 18, y + 25};
    FillRect(hdc, &bar, ink);
    break;
  case 3:
    bar = RECT{x + 14, y + 10, x + 18, y + 21};
    FillRect(hdc, &bar, ink);
    bar = RECT{x + 14, y + 23, x + 18, y + 27};
    FillRect(hdc, &bar, ink);
    break;
  case 4:
    bar = RECT{x + 14, y + 7, x + 18, y + 11};
    FillRect(hdc, &bar, ink);
    bar = RECT{x + 14, y + 13, x + 18, y + 25};
    FillRect(hdc, &bar, ink);
    break;
  default:
    bar = RECT{x + 3, y + 5, x + 29, y + 9};
    {
      HBRUSH cap = CreateSolidBrush(RGB(0, 0, 128));
      FillRect(hdc, &bar, cap);
      DeleteObject(cap);
    }
    break;
  }
  SelectObject(hdc, op);
  SelectObject(hdc, ob);
  DeleteObject(pen);
  DeleteObject(br);
  DeleteObject(ink);
  return TRUE;
}

} // extern "C"

// Window device contexts, painting and invalidation, window surfaces and
// pictures of windows and of the screen.
//
// Each top-level window owns one pixel map the size of its window
// rectangle (kept in the window record's gdiData). A child window draws
// into its top-level's map at its own offset, clipped to its client area
// and its ancestors' client areas, and during BeginPaint also to its update
// region. The screen is not stored: CvSaveScreenPng composes the desktop
// colour and the visible top-level windows' maps, bottom of the z-order
// first.
//
// BeginPaint first has the frame painted (WM_NCPAINT) when it is due, then
// the background erased (WM_ERASEBKGND); see gdi_nonclient.cpp.
//
// Update regions live in the window record as rectangles in client
// coordinates (the window manager produces WM_PAINT from them); they are
// kept here in the canonical banded form of the GDI regions.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gdi_internal.h"
#include "gdi_nonclient.h"
#include "internal.h"

using cvwin::Wnd;

namespace cvgdi {
namespace {

// Held through a top-level window's gdiData as an untyped pointer. surfaceOf allocates it on first
// use and freeSurface deletes it, so nothing else may store another type there.
struct Surface {
  Pixmap pm;
};

// An empty string means automatic pictures are off; saveShot and the first-shown hook both test
// for it.
std::string &screenshotDir() {
  static std::string d;
  return d;
}
// The number of the last picture in the folder ("007-....png").
int &screenshotCounter() {
  // saveShot increments this before use, so it holds the last number handed out, and
  // CvSetScreenshotDir sets it again for each folder.
  static int n = 0;
  return n;
}

// The highest number a picture in dir already has, so that a second run
// into the same folder adds to it instead of writing over it.
int lastScreenshotNumber(const std::string &dir) {
  int last = 0;
  std::error_code ec;
  // With the error_code overload a folder that cannot be opened gives an empty loop, so the result
  // is 0 and numbering starts at 1.
  for (const auto &e : std::filesystem::directory_iterator(dir, ec)) {
    std::string n = e.path().filename().string();
    size_t digits = n.find_first_not_of("0123456789");
    // Accepts only names with leading digits, then a dash, and a .png extension:
    // "012-Main-shown.png" has its first non-digit at 3 and counts as 12.
    if (digits == 0 || digits == std::string::npos || n[digits] != '-' || e.path().extension() != ".png")
      continue;
    last = std::max(last, std::atoi(n.substr(0, digits).c_str()));
  }
  return last;
}

// Returns the map of a top-level window, first bringing it to the current window rectangle.
// Resizing is therefore lazy: the map is replaced at the next call after the size changed. The
// record keeps ownership of the result.
Surface *surfaceOf(HWND top, bool create) {
  Wnd *w = cvwin::wnd(top);
  if (!w) return nullptr;
  RECT r = cvwin::window_rect_screen(top);
  int ww = std::max(0, int(r.right - r.left)), wh = std::max(0, int(r.bottom - r.top));
  auto *s = static_cast<Surface *>(w->gdiData);
  if (!s) {
    if (!create) return nullptr;
    s = new Surface;
    s->pm = Pixmap(ww, wh, false, toPixel(sysColor(COLOR_WINDOW)));
    w->gdiData = s;
  } else if (s->pm.w != ww || s->pm.h != wh) {
    // A resized window keeps its top-left pixels.
    Pixmap n(ww, wh, false, toPixel(sysColor(COLOR_WINDOW)));
    // Only the overlap is copied. Going from 100x50 to 80x60 keeps 80x50 pixels, and the ten new
    // rows stay in the window colour.
    for (int y = 0; y < std::min(wh, s->pm.h); ++y)
      for (int x = 0; x < std::min(ww, s->pm.w); ++x) n.at(x, y) = s->pm.at(x, y);
    s->pm = std::move(n);
  }
  return s;
}

void freeSurface(HWND hwnd) {
  if (Wnd *w = cvwin::wnd(hwnd)) {
    delete static_cast<Surface *>(w->gdiData);
    // Cleared so that a later surfaceOf call does not find a dangling pointer.
    w->gdiData = nullptr;
  }
}

Region updateRegion(Wnd *w) { return Region::fromRects(w->update); }
// Stores the region as its banded rectangles and tells the window manager, which decides from them
// whether WM_PAINT is due. Code that writes w->update directly, as BeginPaint does, has to call
// paint_changed itself.
void setUpdate(HWND hwnd, Wnd *w, const Region &r) {
  w->update = r.rects();
  cvwin::paint_changed(hwnd);
}

RECT clientBox(HWND hwnd) {
  RECT c = cvwin::client_rect_screen(hwnd);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

// Makes a window title usable in a file name: bytes other than letters, digits, '-' and '_' become
// '_', so "Save as..." gives "Save_as___". The result is cut at 40 bytes and is never empty.
std::string safeName(const std::string &s) {
  std::string out;
  for (char c : s) {
    // isalnum is undefined for negative values, which a plain char can hold for non-ASCII bytes.
    unsigned char u = static_cast<unsigned char>(c);
    out += (std::isalnum(u) || c == '-' || c == '_') ? c : '_';
    if (out.size() >= 40) break;
  }
  return out.empty() ? "window" : out;
}

void updateTree(HWND hwnd) {
  UpdateWindow(hwnd);
  if (Wnd *w = cvwin::wnd(hwnd)) {
    // The list is copied because painting runs window procedures, which may create or destroy
    // children during the loop.
    std::vector<HWND> kids = w->children;
    for (HWND c : kids) updateTree(c);
  }
}

// Names the picture by number, title (or class name when there is no title) and occasion: after
// number 6, a window "Notes" gives "007-Notes-shown.png". The number is used up even if saving
// fails.
void saveShot(HWND hwnd, const char *when) {
  if (screenshotDir().empty()) return;
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return;
  char num[16];
  std::snprintf(num, sizeof num, "%03d", ++screenshotCounter());
  std::string name = screenshotDir() + "/" + num + "-" + safeName(w->text.empty() ? w->className : w->text) +
                     "-" + when + ".png";
  CvSaveWindowPng(hwnd, name.c_str());
}

// Registers the callbacks once per process, however often it is called. windowDc calls it so that
// the free hook is in place before drawing through a DC allocates a map.
void installHooks() {
  static bool done = false;
  if (done) return;
  done = true;
  cvwin::add_free_hook([](HWND h) { freeSurface(h); });
  cvwin::add_first_shown_hook([](HWND h) {
    if (screenshotDir().empty()) return;
    // Pending paints are carried out first; otherwise the picture would show the map before the
    // window had drawn itself.
    updateTree(h);
    saveShot(h, "shown");
  });
  cvwin::add_destroy_hook([](HWND h) { saveShot(h, "closed"); });
  cvnc::install();
  // Default background erase. Without a class brush it returns 0, which makes BeginPaint leave
  // fErase set so that the painting code knows the background is still to be done.
  cvwin::set_defwindowproc_handler(WM_ERASEBKGND, [](HWND hwnd, UINT, WPARAM wp, LPARAM) -> LRESULT {
    Wnd *w = cvwin::wnd(hwnd);
    if (!w) return 0;
    HBRUSH br = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
    if (!br) return 0;
    uintptr_t v = reinterpret_cast<uintptr_t>(br);
    // A class brush may be a system colour index plus one instead of a handle. COLOR_WINDOW is 5,
    // so it arrives as 6 and 1 is subtracted again for GetSysColor.
    bool sysBrush = v > 0 && v <= COLOR_ENDCOLORS + 1;
    HBRUSH use = sysBrush ? CreateSolidBrush(GetSysColor(int(v - 1))) : br;
    RECT rc = clientBox(hwnd);
    HDC hdc = reinterpret_cast<HDC>(wp);
    DC *dc = dcOf(hdc);
    if (dc) {
      // rc is in client pixels, so the fill must run with MM_TEXT and zero origins. The caller's
      // mapping is put back afterwards, because the DC is still in use by whoever sent the
      // message.
      DcState keep = dc->s;
      dc->s.mapMode = MM_TEXT;
      dc->s.wOrg = dc->s.vOrg = POINT{0, 0};
      FillRect(hdc, &rc, use);
      dc->s.mapMode = keep.mapMode;
      dc->s.wOrg = keep.wOrg;
      dc->s.vOrg = keep.vOrg;
    }
    // Only the temporary brush made above is deleted; a real class brush stays with its class.
    if (sysBrush) DeleteObject(use);
    return 1;
  });
}

// Common base of GetDC, GetWindowDC and BeginPaint. A null hwnd gives a screen DC, an unknown
// handle gives null, and whole selects the window rectangle instead of the client area as the
// drawing area.
HDC windowDc(HWND hwnd, bool whole) {
  installHooks();
  if (hwnd && !cvwin::wnd(hwnd)) return nullptr;
  auto dc = std::make_unique<DC>();
  dc->kind = DcKind::Window;
  dc->hwnd = hwnd;
  dc->whole = whole;
  dc->pageW = cvwin::kScreenWidth;
  dc->pageH = cvwin::kScreenHeight;
  dc->device = "DISPLAY";
  initDcDefaults(*dc);
  return newDc(std::move(dc));
}

} // namespace

SIZE windowDeviceSize(DC &dc) {
  if (!dc.hwnd) return SIZE{dc.pageW, dc.pageH};
  RECT r = dc.whole ? cvwin::window_rect_screen(dc.hwnd) : cvwin::client_rect_screen(dc.hwnd);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Works out where a window DC draws: the map, the offset of the DC's origin in it, and the visible
// region in the DC's own device coordinates. It returns false when the window or one of its
// ancestors no longer exists.
bool windowTarget(DC &dc, Target &t) {
  if (!dc.hwnd) {
    t.vis = Region(RECT{0, 0, dc.pageW, dc.pageH});
    return true; // the screen DC draws nowhere
  }
  Wnd *w = cvwin::wnd(dc.hwnd);
  if (!w) return false;
  HWND top = cvwin::toplevel_of(dc.hwnd);
  Surface *s = surfaceOf(top, true);
  if (!s) return false;
  RECT topR = cvwin::window_rect_screen(top);
  RECT own = dc.whole ? cvwin::window_rect_screen(dc.hwnd) : cvwin::client_rect_screen(dc.hwnd);
  t.pm = &s->pm;
  // With the top-level at (100,100) and the drawing area starting at (110,130), the offset is
  // (10,30), and device pixel (0,0) lands on map pixel (10,30).
  t.ox = own.left - topR.left;
  t.oy = own.top - topR.top;
  // Visible part: own area, within every ancestor's client area, and inside
  // the top-level window; nothing when a child on the way is hidden.
  Region vis(RECT{0, 0, own.right - own.left, own.bottom - own.top});
  std::vector<HWND> chain = cvwin::parent_chain(dc.hwnd);
  for (size_t i = 0; i < chain.size(); ++i) {
    HWND h = chain[i];
    Wnd *c = cvwin::wnd(h);
    if (!c) return false;
    // A hidden child gives an empty region but still succeeds, so drawing calls have no effect
    // instead of failing. The top-level's own visibility is not tested: it can draw into its map
    // while hidden.
    if (h != top && !(c->style & WS_VISIBLE)) {
      t.vis = Region();
      return true;
    }
    // The first entry is not clipped to its client area; for a whole-window DC that would cut off
    // the frame it is meant to draw.
    if (i == 0) continue;
    RECT cr = cvwin::client_rect_screen(h);
    vis = vis & Region(RECT{cr.left - own.left, cr.top - own.top, cr.right - own.left, cr.bottom - own.top});
  }
  // The top-level rectangle seen from the DC's origin: with offset 10 and a 200 pixel wide
  // top-level, x runs from -10 to 190.
  vis = vis & Region(RECT{-t.ox, -t.oy, topR.right - topR.left - t.ox, topR.bottom - topR.top - t.oy});
  if (dc.paintRgn) vis = vis & *dc.paintRgn;
  t.vis = vis;
  return true;
}

} // namespace cvgdi

using namespace cvgdi;

extern "C" {

HDC GetDC(HWND hwnd) { return windowDc(hwnd, false); }
HDC GetWindowDC(HWND hwnd) { return windowDc(hwnd, true); }

// Refuses DCs from BeginPaint, which are ended by EndPaint.
int ReleaseDC(HWND hwnd, HDC hdc) {
  DC *dc = dcOf(hdc);
  if (!dc || dc->kind != DcKind::Window || dc->paint) return 0;
  deleteDcRecord(hdc);
  return 1;
}

HWND WindowFromDC(HDC hdc) {
  DC *dc = dcOf(hdc);
  return dc && dc->kind == DcKind::Window ? dc->hwnd : nullptr;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  Wnd *w = cvwin::wnd(hwnd);
  if (!w || !ps) return nullptr;
  HDC hdc = windowDc(hwnd, false);
  DC *dc = dcOf(hdc);
  // The region is taken and the pending state cleared before any message is sent, so whatever the
  // handlers below invalidate stays pending for the next WM_PAINT instead of being lost.
  Region upd = updateRegion(w) & Region(clientBox(hwnd));
  bool erase = w->eraseBackground;
  w->update.clear();
  w->eraseBackground = false;
  w->internalPaint = false;
  cvwin::paint_changed(hwnd);
  dc->paint = true;
  dc->paintRgn = upd;
  if ((erase || cvnc::frame_changed(hwnd)) && cvnc::has_nonclient(hwnd)) {
    SendMessage(hwnd, WM_NCPAINT, 1, 0); // the frame is due with the background
    // The WM_NCPAINT handler may have destroyed the window or the DC, so both are looked up again
    // before use.
    dc = dcOf(hdc);
    if (!dc || !cvwin::wnd(hwnd)) return nullptr;
  }
  *ps = PAINTSTRUCT{};
  ps->hdc = hdc;
  // The bounding box may cover more than the update region; drawing is still clipped to the exact
  // region through paintRgn.
  ps->rcPaint = upd.box();
  ps->fErase = TRUE;
  if (erase) {
    LRESULT done = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    ps->fErase = done ? FALSE : TRUE;
  } else {
    ps->fErase = FALSE;
  }
  return hdc;
}

// Ends only a DC that BeginPaint made for this same window. Nothing is validated here, because
// BeginPaint already emptied the update region.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT *ps) {
  if (!ps) return FALSE;
  DC *dc = dcOf(ps->hdc);
  if (!dc || !dc->paint || dc->hwnd != hwnd) return FALSE;
  deleteDcRecord(ps->hdc);
  return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  if (!hwnd) {
    // A null window means all top-level windows, each with its whole client area; rgn is not used
    // then.
    for (HWND h : cvwin::toplevel_windows()) InvalidateRgn(h, nullptr, erase);
    return TRUE;
  }
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  Region add(clientBox(hwnd));
  if (rgn) {
    GdiObj *o = object(rgn, OBJ_REGION);
    if (!o) return FALSE;
    add = add & o->rgn;
  }
  // The flag accumulates: a later call with erase FALSE does not clear it. It lasts until the
  // window is painted, fully validated or erased by GetUpdateRect.
  if (erase) w->eraseBackground = true;
  if (add.empty() && !erase) return TRUE;
  setUpdate(hwnd, w, updateRegion(w) | add);
  return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT *r, BOOL erase) {
  if (!hwnd) return InvalidateRgn(nullptr, nullptr, erase);
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  Region add(clientBox(hwnd));
  if (r) {
    // Swapped corners are put in order first: (50,40,10,20) becomes (10,20,50,40).
    RECT n{std::min(r->left, r->right), std::min(r->top, r->bottom), std::max(r->left, r->right),
           std::max(r->top, r->bottom)};
    add = add & Region(n);
  }
  if (erase) w->eraseBackground = true;
  setUpdate(hwnd, w, updateRegion(w) | add);
  return TRUE;
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) {
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  if (!rgn) {
    w->eraseBackground = false;
    setUpdate(hwnd, w, Region());
    return TRUE;
  }
  GdiObj *o = object(rgn, OBJ_REGION);
  if (!o) return FALSE;
  Region left = updateRegion(w) - o->rgn;
  // The erase request is dropped only once nothing is left to repaint; a partial validation must
  // keep it for the remainder.
  if (left.empty()) w->eraseBackground = false;
  setUpdate(hwnd, w, left);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT *r) {
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  if (!r) return ValidateRgn(hwnd, nullptr);
  RECT n{std::min(r->left, r->right), std::min(r->top, r->bottom), std::max(r->left, r->right),
         std::max(r->top, r->bottom)};
  Region left = updateRegion(w) - Region(n);
  if (left.empty()) w->eraseBackground = false;
  setUpdate(hwnd, w, left);
  return TRUE;
}

// Sends WM_PAINT to the window when its update region is not empty, then
// does the same for its children.
BOOL UpdateWindow(HWND hwnd) {
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  // internalPaint asks for WM_PAINT even with an empty update region. A window that is not really
  // visible keeps its region for later.
  if ((!w->update.empty() || w->internalPaint) && cvwin::is_really_visible(hwnd))
    SendMessage(hwnd, WM_PAINT, 0, 0);
  if (!(w = cvwin::wnd(hwnd))) return TRUE;
  std::vector<HWND> kids = w->children;
  for (HWND c : kids) UpdateWindow(c);
  return TRUE;
}

// The steps run in a fixed order: invalidate, validate, then paint at once. When both are given,
// rgn takes precedence over r.
BOOL RedrawWindow(HWND hwnd, const RECT *r, HRGN rgn, UINT flags) {
  if (flags & RDW_INVALIDATE) {
    if (rgn)
      InvalidateRgn(hwnd, rgn, (flags & RDW_ERASE) != 0);
    else
      InvalidateRect(hwnd, r, (flags & RDW_ERASE) != 0);
    if (flags & RDW_ALLCHILDREN)
      if (Wnd *w = cvwin::wnd(hwnd))
        for (HWND c : std::vector<HWND>(w->children)) RedrawWindow(c, nullptr, nullptr, flags);
  }
  if (flags & RDW_VALIDATE) {
    if (rgn)
      ValidateRgn(hwnd, rgn);
    else
      ValidateRect(hwnd, r);
  }
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

// Reports the bounding box without validating anything. With erase set it also carries out a
// pending background erase, so a following BeginPaint does not send WM_ERASEBKGND again.
BOOL GetUpdateRect(HWND hwnd, LPRECT r, BOOL erase) {
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  Region u = updateRegion(w);
  if (r) *r = u.box();
  if (erase && w->eraseBackground && !u.empty()) {
    HDC hdc = GetDC(hwnd);
    // Limits the erase to the update region, as BeginPaint would, so pixels that are still valid
    // are not overwritten.
    if (DC *dc = dcOf(hdc)) dc->paintRgn = u;
    SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
    ReleaseDC(hwnd, hdc);
    if ((w = cvwin::wnd(hwnd))) w->eraseBackground = false;
  }
  return !u.empty();
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
  Wnd *w = cvwin::wnd(hwnd);
  GdiObj *o = object(rgn, OBJ_REGION);
  if (!w || !o) return ERROR;
  // Copied before GetUpdateRect, whose erase message runs window code that may change the update
  // region.
  o->rgn = updateRegion(w);
  GetUpdateRect(hwnd, nullptr, erase);
  return o->rgn.complexity();
}

// Moves the pixels of scroll ∩ clip by (dx, dy); the part of the area that
// received no pixels is reported as the region to repaint.
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT *scroll, const RECT *clip, HRGN update, LPRECT updateRect) {
  DC *dc = dcOf(hdc);
  if (!dc) return FALSE;
  Target t = targetOf(*dc);
  SIZE sz = deviceSize(*dc);
  RECT area = scroll ? toDeviceRect(*dc, scroll->left, scroll->top, scroll->right, scroll->bottom)
                     : RECT{0, 0, sz.cx, sz.cy};
  Region areaR(area);
  if (clip) areaR = areaR & Region(toDeviceRect(*dc, clip->left, clip->top, clip->right, clip->bottom));
  // dx and dy are distances, so two points are mapped and subtracted: the origins cancel out and
  // only the scale and axis direction remain.
  POINT o0 = toDevice(*dc, 0, 0), o1 = toDevice(*dc, dx, dy);
  int ddx = o1.x - o0.x, ddy = o1.y - o0.y;
  Region moved = areaR;
  moved.offset(ddx, ddy);
  // Only pixels coming from inside the area count. For an area from x 0 to 100 moved right by 10,
  // moved covers 10 to 100 and 0 to 10 is exposed.
  moved = moved & areaR;
  Region dest = moved & t.vis;
  if (t.pm) {
    // Source and destination usually overlap, so reading from the live map would pick up pixels
    // already overwritten by this loop.
    std::vector<uint32_t> copy = t.pm->px;
    for (const RECT &r : dest.rects())
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          int sx = x - ddx + t.ox, sy = y - ddy + t.oy;
          if (t.pm->inside(sx, sy) && t.pm->inside(x + t.ox, y + t.oy))
            t.pm->at(x + t.ox, y + t.oy) = copy[size_t(sy) * size_t(t.pm->w) + size_t(sx)];
        }
  }
  Region exposed = areaR - moved;
  if (GdiObj *u = object(update, OBJ_REGION)) u->rgn = exposed;
  if (updateRect) {
    RECT b = exposed.box();
    // Some mapping modes have the y axis pointing up, so the corners are sorted again after
    // conversion.
    POINT a = toLogical(*dc, b.left, b.top), c = toLogical(*dc, b.right, b.bottom);
    *updateRect = RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
  }
  return TRUE;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT *scroll, const RECT *clip) {
  Wnd *w = cvwin::wnd(hwnd);
  if (!w) return FALSE;
  HDC hdc = GetDC(hwnd);
  HRGN exposed = CreateRectRgn(0, 0, 0, 0);
  ScrollDC(hdc, dx, dy, scroll, clip, exposed, nullptr);
  ReleaseDC(hwnd, hdc);
  // A pending update area moves with the pixels.
  if ((w = cvwin::wnd(hwnd)) && !w->update.empty()) {
    // The old update region is shifted before the exposed strip is added below; in the other order
    // the strip would move away from the place that needs painting.
    Region u = updateRegion(w);
    u.offset(dx, dy);
    setUpdate(hwnd, w, u & Region(clientBox(hwnd)));
  }
  InvalidateRgn(hwnd, exposed, TRUE);
  DeleteObject(exposed);
  // Children move along only when no scroll rectangle is given. The list is copied and each child
  // looked up again, because SetWindowPos can run window code.
  if (!scroll && (w = cvwin::wnd(hwnd))) {
    for (HWND c : std::vector<HWND>(w->children)) {
      Wnd *cw = cvwin::wnd(c);
      if (!cw) continue;
      SetWindowPos(c, nullptr, cw->rect.left + dx, cw->rect.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return TRUE;
}

// Saves the map of a top-level window directly. For a child, its window rectangle is cut out of
// the top-level's map, and pixels outside that map stay white.
BOOL CvSaveWindowPng(HWND hwnd, const char *path) {
  if (!cvwin::wnd(hwnd) || !path) return FALSE;
  HWND top = cvwin::toplevel_of(hwnd);
  Surface *s = surfaceOf(top, true);
  if (!s) return FALSE;
  if (top == hwnd) return savePng(s->pm, path);
  RECT topR = cvwin::window_rect_screen(top), own = cvwin::window_rect_screen(hwnd);
  int w = own.right - own.left, h = own.bottom - own.top;
  Pixmap part(w, h, false, 0xFFFFFF);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = x + own.left - topR.left, sy = y + own.top - topR.top;
      if (s->pm.inside(sx, sy)) part.at(x, y) = s->pm.at(sx, sy);
    }
  return savePng(part, path);
}

BOOL CvSaveScreenPng(const char *path) {
  if (!path) return FALSE;
  Pixmap screen(cvwin::kScreenWidth, cvwin::kScreenHeight, false, toPixel(sysColor(COLOR_BACKGROUND)));
  std::vector<HWND> tops = cvwin::toplevel_windows();
  // The list has the topmost window first, so it is walked backwards and upper windows overwrite
  // lower ones.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    if (!cvwin::is_really_visible(*it)) continue;
    Surface *s = surfaceOf(*it, true);
    if (!s) continue;
    RECT r = cvwin::window_rect_screen(*it);
    for (int y = 0; y < s->pm.h; ++y)
      for (int x = 0; x < s->pm.w; ++x)
        if (screen.inside(r.left + x, r.top + y)) screen.at(r.left + x, r.top + y) = s->pm.at(x, y);
  }
  return savePng(screen, path);
}

// Saves the DC's full device area, ignoring its visible region. A DC without a pixel map, such as
// the screen DC, gives FALSE.
BOOL CvSaveDCPng(HDC hdc, const char *path) {
  DC *dc = dcOf(hdc);
  if (!dc || !path) return FALSE;
  Target t = targetOf(*dc);
  if (!t.pm) return FALSE;
  SIZE sz = deviceSize(*dc);
  Pixmap part(sz.cx, sz.cy, false, 0xFFFFFF);
  for (int y = 0; y < sz.cy; ++y)
    for (int x = 0; x < sz.cx; ++x)
      if (t.pm->inside(x + t.ox, y + t.oy)) part.at(x, y) = t.pm->at(x + t.ox, y + t.oy);
  return savePng(part, path);
}

// A null or empty dir turns the automatic pictures off. Otherwise numbering continues after the
// highest picture already in the folder.
void CvSetScreenshotDir(const char *dir) {
  installHooks();
  screenshotDir() = dir ? dir : "";
  if (screenshotDir().empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(screenshotDir(), ec); // a missing folder is made
  screenshotCounter() = lastScreenshotNumber(screenshotDir());
}

BOOL CvScreenshotsOn(void) { return screenshotDir().empty() ? FALSE : TRUE; }

} // extern "C"

// The size and style of document windows, and the page of a new screen
// document.
//
// A document window's style follows the document's scroll-bar bits and its
// dialog option (a dialog form gets a caption and a system menu of its own;
// any other document is a child of its frame). Its size is the union of the
// top-level objects' rectangles in device units plus what the style adds
// (caption, scroll bars, frame); it is cut to the screen or the MDI client
// when the document sizes itself to its content, and an unset position
// centres the window. A screen page is the MDI client's client area in
// twips, at least 2 inches each way.
#include "cvwform.h"
#include "fmwindow.h"

#include <hostmsg.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

constexpr uint16_t kHScrolls = 0x0004, kVScrolls = 0x0008;
constexpr int kLibraryTitleUnits = 4; // dialog units per character of a library's title

HWND mdiClientOf(uintptr_t host) {
  uint16_t mdi = 0;
  if (IsWindow(hwnd(host)))
    SendMessage(hwnd(host), HM_QUERYHOSTVALUE, HOSTVALUE_MDICLIENT, reinterpret_cast<LPARAM>(&mdi));
  return mdi ? hwnd(mdi) : nullptr;
}

// The area a window may take: the MDI client for child windows, else the screen.
void availableArea(FORMMGR *d, bool child, int *w, int *h) {
  *w = GetSystemMetrics(SM_CXSCREEN), *h = GetSystemMetrics(SM_CYSCREEN);
  if (!child) return;
  if (HWND mdi = mdiClientOf(d->hostWindow)) {
    RECT rc;
    GetClientRect(mdi, &rc);
    *w = rc.right - rc.left, *h = rc.bottom - rc.top;
  }
}

} // namespace

FMAPI uint32_t FMWINSTYLE(FORMMGR *d, uint16_t low, uint16_t high) {
  uint32_t style =
      (uint32_t(high) << 16 | low) & ~uint32_t(FMWS_COMPUTESTYLE | FMWS_HSCROLLBIT | FMWS_VSCROLLBIT);
  if (!d) return style;
  style &= ~(WS_HSCROLL | WS_VSCROLL);
  if (d->viewOptions & kHScrolls) style |= WS_HSCROLL | FMWS_HSCROLLBIT;
  if (d->viewOptions & kVScrolls) style |= WS_VSCROLL | FMWS_VSCROLLBIT;
  if (d->docFlags & DF_DIALOGFORM)
    style = (style & ~WS_CHILD) | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  else
    style |= WS_CHILD;
  return style;
}

FMAPI int32_t FMWINSIZEANDSTYLE(FORMMGR *d, FMWINSETUP *s, uintptr_t window, uint16_t flag) {
  if (!d || !s) return 0;
  int32_t previous = IsWindow(hwnd(window)) ? GetWindowLong(hwnd(window), GWL_STYLE) : 0;
  if (flag || (s->style & FMWS_COMPUTESTYLE))
    s->style = FMWINSTYLE(d, uint16_t(s->style), uint16_t(s->style >> 16));
  RS2RECT all{0, 0, 0, 0};
  bool any = false;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next) {
    RS2RECT r;
    Rs2GetObjectRect(o, &r);
    if (any)
      Rs2UnionRect(&all, &all, &r);
    else
      all = r, any = true;
  }
  int32_t tw[4] = {0, 0, std::max(all.right, 0), std::max(all.bottom, 0)}, px[4];
  Rs2FormToDevice(d, px, tw, 2);
  int cx = px[2], cy = px[3];
  if (!any && d->designType == DT_LIBRARY) {
    const char *title = Rs2GetDocumentTitle(d);
    cx = int(std::strlen(title ? title : "")) * kLibraryTitleUnits * LOWORD(GetDialogBaseUnits()) / 4;
  }
  if (s->style & WS_CAPTION) cy += GetSystemMetrics(SM_CYCAPTION);
  if (s->style & WS_VSCROLL) cx += GetSystemMetrics(SM_CXVSCROLL);
  if (s->style & WS_HSCROLL) cy += GetSystemMetrics(SM_CYHSCROLL);
  if (s->style & WS_THICKFRAME)
    cx += 2 * GetSystemMetrics(SM_CXFRAME), cy += 2 * GetSystemMetrics(SM_CYFRAME);
  else if (s->style & (WS_DLGFRAME | WS_BORDER))
    cx += 2 * GetSystemMetrics(SM_CXDLGFRAME), cy += 2 * GetSystemMetrics(SM_CYDLGFRAME);
  int aw, ah;
  availableArea(d, s->style & WS_CHILD, &aw, &ah);
  if (d->docFlags & DF_SIZETOCONTENT) cx = std::min(cx, aw), cy = std::min(cy, ah);
  if (uint16_t(s->cx) == FMWS_COMPUTE) s->cx = int16_t(std::clamp(cx, 1, 0x7FFF));
  if (uint16_t(s->cy) == FMWS_COMPUTE) s->cy = int16_t(std::clamp(cy, 1, 0x7FFF));
  if (uint16_t(s->x) == FMWS_COMPUTE) s->x = int16_t(std::max(0, (aw - s->cx) / 2));
  if (uint16_t(s->y) == FMWS_COMPUTE) s->y = int16_t(std::max(0, (ah - s->cy) / 2));
  return previous;
}

void FMscreenPageSize(int32_t pixelsW, int32_t pixelsH, int dpiX, int dpiY, int32_t *width, int32_t *height) {
  if (dpiX <= 0) dpiX = 96;
  if (dpiY <= 0) dpiY = 96;
  *width = std::max<int32_t>(int32_t(int64_t(pixelsW) * 1440 / dpiX), FM_MINSCREENPAGE);
  *height = std::max<int32_t>(int32_t(int64_t(pixelsH) * 1440 / dpiY), FM_MINSCREENPAGE);
}

FMAPI int32_t FMSCREENDIMENSIONS(uintptr_t host, SRVPAGELAYOUT *page) {
  if (!page) return 0;
  int32_t w = 0, h = 0;
  if (!Rs2GetScreenDimensions(&w, &h)) {
    RECT rc{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (HWND mdi = mdiClientOf(host)) GetClientRect(mdi, &rc);
    HDC screen = GetDC(nullptr);
    int dx = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96,
        dy = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    FMscreenPageSize(rc.right - rc.left, rc.bottom - rc.top, dx, dy, &w, &h);
  }
  page->width = w, page->height = h;
  page->printable[0] = page->edge[0];
  page->printable[1] = page->edge[1];
  page->printable[2] = w - page->edge[2];
  page->printable[3] = h - page->edge[3];
  return page->printable[3] - page->printable[1];
}

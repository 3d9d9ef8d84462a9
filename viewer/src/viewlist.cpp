// The viewer's view list (host class 33): four self-drawn rows, one per
// view (" Alle      ", "Formulare", "Reports", "Programme"), each with the
// icon of its row of bitmap 100. Choosing a view rebuilds the object list
// with the view's host kind code. Only a mouse choice changes the help
// context; the arrow keys and the menu commands keep it. A right click (or
// a Shift+left click) tells the host which kind was clicked
// (HM_KINDCLICK); nothing is sent for the first view.
#include "internal.h"

namespace fvw {

namespace {

const uint32_t kHelpOfView[FV_VIEWS] = {375, 373, 377, 378};
const uint16_t kKindClickCode[FV_VIEWS] = {0, 1, 4, 6};

RECT rowRect(const TAGFILEVIEWINFO *info, unsigned view) {
  RECT r{0, int(view) * info->rowHeight, info->listWidth, int(view + 1) * info->rowHeight};
  return r;
}

void repaintRow(const TAGFILEVIEWINFO *info, unsigned view, BOOL erase) {
  RECT r = rowRect(info, view);
  InvalidateRect(info->viewList, &r, erase);
}

void paint(TAGFILEVIEWINFO *info, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = info->boldFont ? SelectObject(dc, info->boldFont) : nullptr;
  RECT current = rowRect(info, info->currentView);
  HBRUSH highlight = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
  FillRect(dc, &current, highlight);
  DeleteObject(highlight);
  for (unsigned i = 0; i < info->viewCount && i < FV_VIEWS; ++i) {
    int y = int(i) * info->rowHeight;
    drawIcon(dc, info->viewBitmap, 24, int(i), 2, y + info->viewIconOffset);
    SetTextColor(dc, GetSysColor(i == info->currentView ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    std::string text = loadString(FVS_VIEWFIRST + i);
    TextOut(dc, 28, y + info->viewTextOffset, text.c_str(), int(text.size()));
  }
  if (info->focusWindow == hwnd && info->viewerActive) DrawFocusRect(dc, &current);
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

void keyDown(TAGFILEVIEWINFO *info, HWND hwnd, unsigned key) {
  switch (key) {
  case VK_TAB: {
    HWND to = (GetKeyState(VK_SHIFT) & 0x8000) ? info->folderButton : info->filePane;
    info->focusWindow = to;
    SetFocus(to);
    return;
  }
  case VK_UP:
  case VK_DOWN: {
    unsigned view = info->currentView;
    if (key == VK_UP ? view == 0 : view + 1 >= info->viewCount) return;
    SetCurrentView(info, key == VK_UP ? view - 1 : view + 1);
    UpdateWindow(hwnd);
    return;
  }
  case VK_F5: RefreshObjectList(info); return;
  }
}

void mouseDown(TAGFILEVIEWINFO *info, HWND hwnd, int y, WPARAM keys, bool right) {
  unsigned row = info->rowHeight ? unsigned(y / info->rowHeight) : FV_VIEWS;
  if (y >= 0 && row < info->viewCount) {
    SetCurrentView(info, row);
    info->helpContext = kHelpOfView[row];
  }
  SrvActivateWindow(info->viewer);
  info->focusWindow = hwnd;
  SetFocus(hwnd);
  unsigned view = info->currentView;
  if (view == 0) return;
  if (right)
    SendMessage(info->hostFrame, HM_KINDCLICK, kKindClickCode[view], 4);
  else if (keys & MK_SHIFT)
    SendMessage(info->hostFrame, HM_KINDCLICK, kKindClickCode[view], 0);
}

} // namespace

void SetCurrentView(TAGFILEVIEWINFO *info, unsigned view) {
  if (view >= FV_VIEWS) return;
  unsigned old = info->currentView;
  info->currentView = uint16_t(view);
  if (info->viewList) {
    repaintRow(info, old, TRUE);
    repaintRow(info, view, TRUE);
  }
  RefreshObjectList(info);
}

} // namespace fvw

extern "C" LRESULT FVLISTWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TAGFILEVIEWINFO *info = fvw::infoOfChild(hwnd);
  if (!info || info->viewList != hwnd) return DefWindowProc(hwnd, message, wParam, lParam);
  switch (message) {
  case WM_PAINT: fvw::paint(info, hwnd); return 0;
  case WM_SETFOCUS:
  case WM_KILLFOCUS: fvw::repaintRow(info, info->currentView, FALSE); return 0;
  case WM_KEYDOWN:
    if (wParam != VK_TAB && wParam != VK_UP && wParam != VK_DOWN && wParam != VK_F5) break;
    if (!fvw::viewerMinimized(info)) fvw::keyDown(info, hwnd, unsigned(wParam));
    return 0;
  case WM_KEYUP:
    if (wParam == VK_TAB || wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F5) return 0;
    break;
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    fvw::mouseDown(info, hwnd, int16_t(HIWORD(lParam)), wParam, message == WM_RBUTTONDOWN);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

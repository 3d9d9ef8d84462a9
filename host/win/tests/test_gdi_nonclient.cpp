// The non-client area: frames, captions, scroll bars and menu bars are
// painted by WM_NCPAINT, at the right pixels of every window that has
// them; window scroll bars and the menu bar answer the mouse and keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "win/testhooks.h"

namespace fs = std::filesystem;

namespace {

// Log of the messages ProbeProc swallows, in arrival order. It lives as long as the process, so
// SetUp empties it, and a test clears it again before it starts a new scenario.
std::vector<std::string> &seen() {
  static std::vector<std::string> v;
  return v;
}
int g_ncpaints = 0;

// WM_NCPAINT is counted and then handed on to DefWindowProc, which does the painting; returning 0
// there would leave the frames unpainted and break the pixel checks. The scroll and menu messages
// are logged and end here, so a scroll message does not change the bar's stored position.
LRESULT ProbeProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
  case WM_NCPAINT: ++g_ncpaints; break;
  case WM_HSCROLL:
  case WM_VSCROLL:
    // "V1@5" is WM_VSCROLL with SB_LINEDOWN (1) and position 5. The whole wParam is logged, so a
    // position packed into its high word would show up as a much larger first number.
    seen().push_back(std::string(m == WM_VSCROLL ? "V" : "H") + std::to_string(w) + "@" +
                     std::to_string(LOWORD(l)));
    return 0;
  case WM_INITMENU: seen().push_back("initmenu"); return 0;
  case WM_INITMENUPOPUP: seen().push_back("popup " + std::to_string(LOWORD(l))); return 0;
  case WM_COMMAND: seen().push_back("command " + std::to_string(w)); return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class NonClient : public ::testing::Test {
 protected:
  void SetUp() override {
    CvTestResetWindows();
    CvTestResetKeyState();
    CvRemoveDialogDriver();
    CvRegisterControlClasses();
    // The window class outlives a test, and registering the same name again would fail, so it is
    // done once per process.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = ProbeProc;
      wc.lpszClassName = "NcProbe";
      wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      RegisterClass(&wc);
      registered = true;
    }
    seen().clear();
    g_ncpaints = 0;
  }
  void TearDown() override {
    CvRemoveDialogDriver();
    CvTestResetWindows();
  }
  // The id travels in the menu parameter, which CreateWindow reads as the control id for a
  // WS_CHILD window. For a top-level window the same parameter is a menu handle, so id stays 0
  // there and menus are attached with SetMenu.
  HWND make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, const char *cls = "NcProbe",
            int id = 0) {
    return CreateWindow(cls, "Titel", style, x, y, w, h, parent, reinterpret_cast<HMENU>(intptr_t(id)),
                        nullptr, nullptr);
  }
  // A pixel of the window in window coordinates.
  static COLORREF at(HWND h, int x, int y) {
    HDC dc = GetWindowDC(h);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(h, dc);
    return c;
  }
  static SIZE size(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }
  // Non-client mouse messages carry screen coordinates, while WM_MOUSEMOVE and WM_LBUTTONUP carry
  // client ones, so this result fits the former and not the latter.
  static LPARAM screen(HWND h, int x, int y) {
    RECT r;
    GetWindowRect(h, &r);
    return MAKELPARAM(r.left + x, r.top + y);
  }
};

TEST_F(NonClient, FramesOfTopLevelAndChildWindowsArePainted) {
  const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  HWND top = make(WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_VISIBLE, 10, 10, 300, 200);
  HWND edit = make(WS_CHILD | WS_BORDER | WS_VISIBLE, 10, 10, 100, 20, top, "EDIT", 5);
  HWND list = make(WS_CHILD | WS_BORDER | WS_VSCROLL | WS_VISIBLE, 10, 40, 100, 80, top, "LISTBOX", 6);
  HWND both = make(WS_CHILD | WS_HSCROLL | WS_VSCROLL | WS_VISIBLE, 150, 40, 100, 100, top);
  for (int i = 0; i < 20; ++i) SendMessage(list, LB_ADDSTRING, 0, (LPARAM) "Eintrag"); // more than fit
  CvTestPumpUntilIdle(1000);
  struct Case {
    const char *what;
    HWND h;
    int x, y; // negative: from the right / bottom edge
    COLORREF want;
  } cases[] = {
      {"sizing frame outline", top, 0, 50, black},
      {"sizing frame face", top, 2, 50, GetSysColor(COLOR_ACTIVEBORDER)},
      {"sizing frame inner line", top, -4, 50, black},
      {"caption", top, 200, 10, GetSysColor(COLOR_ACTIVECAPTION)},
      {"line under the caption", top, 200, 22, black},
      {"system menu box", top, 6, 6, GetSysColor(COLOR_BTNFACE)},
      {"edit border left", edit, 0, 10, black},
      {"edit border right", edit, -1, 10, black},
      {"edit border bottom", edit, 50, -1, black},
      {"edit inside", edit, 1, 10, GetSysColor(COLOR_WINDOW)},
      {"list scroll bar shaft", list, -8, 40, GetSysColor(COLOR_SCROLLBAR)},
      {"list scroll bar arrow face", list, -8, 5, GetSysColor(COLOR_BTNFACE)},
      {"list border under the bar", list, -1, 40, black},
      {"corner of two bars", both, -5, -5, GetSysColor(COLOR_BTNFACE)},
      {"horizontal bar shaft", both, 41, -8, GetSysColor(COLOR_SCROLLBAR)},
  };
  // In the 100 pixel wide list, x -1 becomes 99, the border column, and -8 becomes 92, inside the
  // scroll bar. The shaft probes at 40 and 41 lie past the first arrow and the thumb, which take
  // 17 pixels each.
  for (const Case &c : cases) {
    SIZE s = size(c.h);
    int x = c.x < 0 ? s.cx + c.x : c.x, y = c.y < 0 ? s.cy + c.y : c.y;
    EXPECT_EQ(at(c.h, x, y), c.want) << c.what;
  }
}

TEST_F(NonClient, NcPaintComesWithShowResizeAndCaptionChangeOnly) {
  HWND top = make(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 10, 10, 200, 100);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(g_ncpaints, 1) << "first shown";
  InvalidateRect(top, nullptr, FALSE);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(g_ncpaints, 1) << "a client repaint leaves the frame";
  SetWindowText(top, "Ein viel l\xE4ngerer Titel f\xFCr das Fenster");
  // Checked without pumping messages: the caption has to be repainted inside SetWindowText itself.
  EXPECT_EQ(g_ncpaints, 2) << "caption change";
  // The search stops at the first pixel that is not caption colour. Columns 20 to 179 and rows 2
  // to 17 keep clear of the window border, which would otherwise pass for text.
  bool changed = false;
  for (int x = 20; x < 180 && !changed; ++x)
    for (int y = 2; y < 18 && !changed; ++y)
      if (at(top, x, y) != GetSysColor(COLOR_ACTIVECAPTION)) changed = true;
  EXPECT_TRUE(changed) << "the caption shows text";
  SetWindowPos(top, nullptr, 0, 0, 260, 120, SWP_NOMOVE | SWP_NOZORDER);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(g_ncpaints, 3) << "resize";
  EXPECT_EQ(at(top, 259, 60), GetSysColor(COLOR_WINDOWFRAME)) << "the border moved with the edge";
  HWND plain = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(g_ncpaints, 3) << "no frame, no WM_NCPAINT";
  DestroyWindow(plain);
}

TEST_F(NonClient, HitTestFindsTheFramesParts) {
  HWND top =
      make(WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 200, 150);
  HMENU bar = CreateMenu();
  AppendMenu(bar, MF_STRING, 300, "&Hilfe");
  SetMenu(top, bar);
  RECT c;
  GetClientRect(top, &c);
  POINT org{0, 0};
  ClientToScreen(top, &org);
  struct Case {
    int x, y;
    LRESULT want;
  } cases[] = {
      {5, 5, HTSYSMENU},  {100, 8, HTCAPTION},       {10, 30, HTMENU},          {0, 80, HTBORDER},
      {50, 80, HTCLIENT}, {200 - 10, 80, HTVSCROLL}, {50, 150 - 10, HTHSCROLL}, {500, 500, HTNOWHERE},
  };
  // WM_NCHITTEST takes screen coordinates; the window sits at 0,0, so the table's window
  // coordinates can be passed as they are. Row 30 hits the menu bar because that spans rows 20 to
  // 37.
  for (const Case &k : cases)
    EXPECT_EQ(SendMessage(top, WM_NCHITTEST, 0, MAKELPARAM(k.x, k.y)), k.want) << k.x << "," << k.y;
  EXPECT_EQ(org.y, 20 + 18) << "caption and menu bar above the client area";
}

TEST_F(NonClient, WindowScrollBarArrowsRepeatWhileHeld) {
  HWND top = make(WS_POPUP | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, 0, 0, 200, 200);
  SetScrollRange(top, SB_VERT, 0, 10, FALSE);
  SetScrollPos(top, SB_VERT, 5, FALSE);
  SetScrollRange(top, SB_HORZ, 0, 10, FALSE);
  CvTestPumpUntilIdle(1000);
  // The down arrow of the vertical bar: x 183..200, y 166..183.
  CvTestSetKeyState(VK_LBUTTON, TRUE, FALSE);
  // The button already reads as down, because a timer tick that finds it up ends the action. The
  // press itself sends the first V1 at once and takes the capture, so that later moves and the
  // release reach this window.
  SendMessage(top, WM_NCLBUTTONDOWN, HTVSCROLL, screen(top, 190, 175));
  EXPECT_EQ(GetCapture(), top);
  EXPECT_EQ(seen(), std::vector<std::string>{"V1@5"});
  // 399 ms are one short of the first delay of 400. The single millisecond after it brings the
  // second V1, and the next 100 ms bring the third.
  CvTestAdvanceClock(399);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(seen().size(), 1u) << "no repeat before 400 ms";
  CvTestAdvanceClock(1);
  CvTestPumpUntilIdle(1000);
  CvTestAdvanceClock(100);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(seen(), (std::vector<std::string>{"V1@5", "V1@5", "V1@5"}));
  // Off the arrow the repeat pauses, back on it goes on.
  SendMessage(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 100));
  CvTestAdvanceClock(100);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(seen().size(), 3u);
  SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  CvTestSetKeyState(VK_LBUTTON, FALSE, FALSE);
  EXPECT_EQ(seen().back(), "V8@5");
  EXPECT_EQ(GetCapture(), nullptr);
  CvTestAdvanceClock(1000);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(seen().size(), 4u) << "the timer ended with the action";

  // Page area below the thumb, the left arrow of the horizontal bar, and a
  // press that is never released (the button is up at the first tick).
  seen().clear();
  // The thumb can travel 183 - 3 * 17 = 132 pixels, so at position 5 of 10 it covers 83 to 100. y
  // 150 falls between it and the down arrow at 166, which gives SB_PAGEDOWN (3).
  SendMessage(top, WM_NCLBUTTONDOWN, HTVSCROLL, screen(top, 190, 150));
  SendMessage(top, WM_LBUTTONUP, 0, 0);
  // The key state says up here, so the tick at 400 ms sends SB_ENDSCROLL (8) instead of another
  // H0.
  SendMessage(top, WM_NCLBUTTONDOWN, HTHSCROLL, screen(top, 5, 190));
  CvTestAdvanceClock(400);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(seen(), (std::vector<std::string>{"V3@5", "V8@5", "H0@0", "H8@0"}));
}

TEST_F(NonClient, WindowScrollBarThumbDrags) {
  HWND top = make(WS_POPUP | WS_VSCROLL | WS_VISIBLE, 0, 0, 100, 100);
  SetScrollRange(top, SB_VERT, 0, 10, FALSE);
  CvTestPumpUntilIdle(1000);
  // Bar 100 long, arrows 17, thumb 17 at 17 for position 0; shaft 49 for 10 steps.
  SendMessage(top, WM_NCLBUTTONDOWN, HTVSCROLL, screen(top, 90, 20));
  // The press at 20 grips the thumb 3 pixels below its top. Moving by 49, the whole travel (100 -
  // 3 * 17), takes the position from 0 to 10.
  POINT p{90, 20 + 49};
  RECT wr;
  GetWindowRect(top, &wr);
  // WM_MOUSEMOVE wants client coordinates, so the window point goes through screen coordinates
  // instead of relying on both origins being equal.
  POINT cl{p.x + wr.left, p.y + wr.top};
  ScreenToClient(top, &cl);
  SendMessage(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(cl.x, cl.y));
  SendMessage(top, WM_LBUTTONUP, 0, MAKELPARAM(cl.x, cl.y));
  // Tracking (5) and release (4) report 10, but the final V8 reports 0: ProbeProc does not call
  // SetScrollPos, so the stored position stayed where it was.
  EXPECT_EQ(seen(), (std::vector<std::string>{"V5@10", "V4@10", "V8@0"}));
}

TEST_F(NonClient, ScrollBarControlRepeatsItsArrow) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
  HWND sb = make(WS_CHILD | SBS_HORZ | WS_VISIBLE, 0, 0, 100, 16, top, "SCROLLBAR", 9);
  SetScrollRange(sb, SB_CTL, 0, 10, FALSE);
  SetScrollPos(sb, SB_CTL, 3, FALSE);
  // The button has to read as down when the 400 ms tick comes. It is left down at the end; the key
  // reset in SetUp clears it for the next test.
  CvTestSetKeyState(VK_LBUTTON, TRUE, FALSE);
  SendMessage(sb, WM_LBUTTONDOWN, 0, MAKELPARAM(95, 8));
  CvTestAdvanceClock(400);
  CvTestPumpUntilIdle(1000);
  SendMessage(sb, WM_LBUTTONUP, 0, MAKELPARAM(95, 8));
  EXPECT_EQ(seen(), (std::vector<std::string>{"H1@3", "H1@3", "H8@3"}));
}

// Command id the popup driver returns, 0 for a menu closed without a choice. It is a global, so
// the lambda without captures reads the value set just before the popup opens.
UINT g_menuAnswer = 0;

TEST_F(NonClient, MenuBarIsPaintedAndOpensByMouseAndKey) {
  HWND top = make(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 300, 120);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "\xD6&ffnen");
  AppendMenu(file, MF_STRING | MF_GRAYED, 102, "&Drucken");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&Datei");
  AppendMenu(bar, MF_STRING, 200, "&Hilfe");
  ASSERT_TRUE(SetMenu(top, bar));
  CvTestPumpUntilIdle(1000);
  // The bar below the caption: menu colour, dark text pixels, a line under it.
  EXPECT_EQ(at(top, 290, 25), GetSysColor(COLOR_MENU));
  EXPECT_EQ(at(top, 150, 37), GetSysColor(COLOR_WINDOWFRAME));
  int dark = 0;
  for (int x = 1; x < 60; ++x)
    for (int y = 21; y < 37; ++y)
      if (at(top, x, y) == GetSysColor(COLOR_MENUTEXT)) ++dark;
  EXPECT_GT(dark, 10) << "item texts are drawn";

  CvDialogDriver d;
  d.popupMenu = [](const CvMenuInfo &) { return g_menuAnswer; };
  CvInstallDialogDriver(d);
  struct Case {
    UINT answer;
    std::vector<std::string> want;
  } cases[] = {
      {101, {"initmenu", "popup 0", "command 101"}},
      {102, {"initmenu", "popup 0"}}, // grayed: never chosen
      {0, {"initmenu", "popup 0"}},
  };
  for (const Case &c : cases) {
    seen().clear();
    g_menuAnswer = c.answer;
    SendMessage(top, WM_NCLBUTTONDOWN, HTMENU, screen(top, 10, 28));
    CvTestPumpUntilIdle(1000);
    EXPECT_EQ(seen(), c.want) << c.answer;
  }
  // Alt+H chooses the command item on the bar; F10 opens the first popup.
  seen().clear();
  // The lower-case h must match the mnemonic of "&Hilfe". This item has no popup, so its command
  // follows "initmenu" directly.
  SendMessage(top, WM_SYSCHAR, 'h', 0);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(seen(), (std::vector<std::string>{"initmenu", "command 200"}));
  seen().clear();
  g_menuAnswer = 101;
  SendMessage(top, WM_SYSKEYUP, VK_F10, 0);
  CvTestPumpUntilIdle(1000);
  EXPECT_EQ(seen(), (std::vector<std::string>{"initmenu", "popup 0", "command 101"}));
  // Alt alone opens the first popup; Alt with another key does not.
  struct Keys {
    std::vector<std::pair<UINT, WPARAM>> msgs;
    bool opens;
  } keys[] = {
      {{{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}, true},
      {{{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSKEYUP, 'X'}, {WM_SYSKEYUP, VK_MENU}}, false},
  };
  for (const Keys &k : keys) {
    seen().clear();
    // Bit 29 of lParam is the context code, set while Alt is held. In the second sequence the X
    // between the two Alt messages cancels the menu.
    for (auto [m, vk] : k.msgs) SendMessage(top, m, vk, 0x20000000);
    CvTestPumpUntilIdle(1000);
    EXPECT_EQ(!seen().empty(), k.opens) << k.msgs.size();
  }
  // A mouse click right of the items opens nothing.
  seen().clear();
  SendMessage(top, WM_NCLBUTTONDOWN, HTMENU, screen(top, 280, 28));
  EXPECT_TRUE(seen().empty());
}

// A dialog child lies in the saved picture exactly where GetWindowRect
// says: its border's first and last pixels are on the rectangle's edges.
TEST_F(NonClient, DialogChildPixelsMatchItsWindowRect) {
  HWND dlg = make(WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE, 20, 20, 240, 160, nullptr, "#32770");
  ASSERT_NE(dlg, nullptr);
  HWND edit = make(WS_CHILD | WS_BORDER | WS_VISIBLE, 30, 20, 80, 22, dlg, "EDIT", 7);
  CvTestPumpUntilIdle(1000);
  fs::path png = fs::temp_directory_path() / ("ncdlg-" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(CvSaveWindowPng(dlg, png.c_str()));
  cairo_surface_t *s = cairo_image_surface_create_from_png(png.c_str());
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(s);
  // Cairo keeps a pixel as a 32-bit value with red in bits 16 to 23, while a COLORREF has red in
  // the low byte: 0xFF0000 becomes RGB(255, 0, 0), which is 0x0000FF. Rows are found by the
  // stride, which may exceed the width times 4.
  auto px = [&](int x, int y) {
    uint32_t v = *reinterpret_cast<uint32_t *>(cairo_image_surface_get_data(s) +
                                               y * cairo_image_surface_get_stride(s) + x * 4);
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
  };
  RECT dr, er;
  GetWindowRect(dlg, &dr);
  GetWindowRect(edit, &er);
  // Window rectangles exclude their right and bottom edges, so the last border pixel is at r - 1,
  // and r itself already belongs to the dialog.
  int l = er.left - dr.left, t = er.top - dr.top, r = er.right - dr.left, b = er.bottom - dr.top;
  const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  int midY = (t + b) / 2, midX = (l + r) / 2;
  EXPECT_EQ(px(l, midY), black);
  EXPECT_NE(px(l - 1, midY), black);
  EXPECT_EQ(px(r - 1, midY), black);
  EXPECT_NE(px(r, midY), black);
  EXPECT_EQ(px(midX, t), black);
  EXPECT_NE(px(midX, t - 1), black);
  EXPECT_EQ(px(midX, b - 1), black);
  EXPECT_NE(px(midX, b), black);
  EXPECT_NE(px(l + 1, midY), black);
  cairo_surface_destroy(s);
  fs::remove(png);
  // The dialog's caption is repainted by its new text alone.
  auto caption = [&] {
    std::vector<COLORREF> v;
    for (int x = 30; x < 220; x += 3) v.push_back(at(dlg, x, 12));
    return v;
  };
  std::vector<COLORREF> before = caption();
  SetWindowText(dlg, "Suchen und ersetzen");
  EXPECT_NE(caption(), before);
  EXPECT_EQ(at(dlg, 200, 6), GetSysColor(COLOR_ACTIVECAPTION));
}

} // namespace

namespace {

// SetScrollPos with redraw moves the thumb on the screen at once.
TEST_F(NonClient, WindowBarThumbFollowsThePosition) {
  HWND top = make(WS_POPUP | WS_VSCROLL | WS_VISIBLE, 0, 0, 100, 200);
  SetScrollRange(top, SB_VERT, 0, 100, FALSE);
  CvTestPumpUntilIdle(1000);
  // The thumb right below the up arrow; at the end right above the down arrow.
  struct Case {
    int pos;
    COLORREF nearTop, nearBottom;
  } cases[] = {
      {0, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_SCROLLBAR)},
      {100, GetSysColor(COLOR_SCROLLBAR), GetSysColor(COLOR_BTNFACE)},
      {-50, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_SCROLLBAR)}, // kept in the range
  };
  // The bar is 200 long with 17 pixel arrows and thumb, so the thumb covers 17 to 34 at position 0
  // and 166 to 183 at position 100. The probes at 25 and 175 sit in the middle of those two
  // places.
  for (const Case &c : cases) {
    SetScrollPos(top, SB_VERT, c.pos, TRUE);
    EXPECT_EQ(at(top, 91, 17 + 8), c.nearTop) << c.pos;
    EXPECT_EQ(at(top, 91, 200 - 17 - 8), c.nearBottom) << c.pos;
  }
  // An empty range takes the bar away and gives the room to the client area.
  SetScrollRange(top, SB_VERT, 0, 0, TRUE);
  RECT rc;
  GetClientRect(top, &rc);
  EXPECT_EQ(rc.right, 100);
}

} // namespace

// Shared helpers of the window-manager tests: a window class whose
// procedure records every message it gets, and a fixture that starts each
// test with no windows, timers or pending messages.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "win/testhooks.h"

// Messages flow from RecordProc into the single log that log_() returns, and the WinTest fixture
// reads them back as Rec values or as text. Tests create windows with make(), which remembers a
// name for each handle, act on them, and then compare trace() or events() with the expected order.
// The log and the names last for one test, because SetUp empties both.
struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  // Kept as the raw value, so a pointer such as the CREATESTRUCT of WM_CREATE must not be followed
  // once the message has returned.
  LPARAM lParam;
};

inline std::vector<Rec> &log_() {
  static std::vector<Rec> l;
  return l;
}

// Messages that are noise for most order tests.
inline bool noisy(UINT m) {
  return m == WM_GETMINMAXINFO || m == WM_NCCALCSIZE || m == WM_NCACTIVATE || m == WM_WINDOWPOSCHANGING ||
         m == WM_WINDOWPOSCHANGED || m == WM_GETTEXT || m == WM_GETTEXTLENGTH || m == WM_ERASEBKGND;
}

inline LRESULT RecordProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // Logged before DefWindowProc runs, because that call can send further messages. WM_CLOSE thus
  // stands ahead of the WM_DESTROY it leads to.
  log_().push_back(Rec{h, m, w, l});
  return DefWindowProc(h, m, w, l);
}

// "name:MSG" strings for the recorded messages of interest.
inline std::string msg_name(UINT m) {
  switch (m) {
  case WM_CREATE: return "CREATE";
  case WM_NCCREATE: return "NCCREATE";
  case WM_DESTROY: return "DESTROY";
  case WM_NCDESTROY: return "NCDESTROY";
  case WM_SIZE: return "SIZE";
  case WM_MOVE: return "MOVE";
  case WM_SHOWWINDOW: return "SHOWWINDOW";
  case WM_ACTIVATE: return "ACTIVATE";
  case WM_SETFOCUS: return "SETFOCUS";
  case WM_KILLFOCUS: return "KILLFOCUS";
  case WM_PARENTNOTIFY: return "PARENTNOTIFY";
  case WM_PAINT: return "PAINT";
  case WM_TIMER: return "TIMER";
  case WM_CHAR: return "CHAR";
  case WM_KEYDOWN: return "KEYDOWN";
  case WM_CLOSE: return "CLOSE";
  case WM_SETTEXT: return "SETTEXT";
  case WM_ENABLE: return "ENABLE";
  case WM_MDIACTIVATE: return "MDIACTIVATE";
  case WM_USER: return "USER";
  case WM_USER + 1: return "USER1";
  case WM_USER + 2: return "USER2";
  case WM_USER + 3: return "USER3";
  }
  return "0x" + std::to_string(m);
}

class WinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CvTestResetWindows();
    // Registered once per process, since registering the same class name again would fail.
    static bool registered = false;
    if (!registered) {
      WNDCLASS wc{};
      wc.lpfnWndProc = RecordProc;
      wc.cbWndExtra = 16;
      wc.lpszClassName = "CvTestRec";
      RegisterClass(&wc);
      registered = true;
    }
    names_.clear();
    // Cleared after the reset, so that messages recorded during it do not show up in the new test.
    log_().clear();
  }
  void TearDown() override { CvTestResetWindows(); }

  HWND make(const char *name, DWORD style = WS_OVERLAPPEDWINDOW, HWND parent = nullptr, int id = 0) {
    HWND h = CreateWindow("CvTestRec", name, style, 10, 20, 200, 100, parent,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    // The creation messages are already logged by now. They still get the name, because trace()
    // looks handles up only when it is called.
    names_.emplace_back(h, name);
    return h;
  }

  std::string name_of(HWND h) const {
    for (auto &n : names_)
      if (n.first == h) return n.second;
    // Stands for a window that was not created through make().
    return "?";
  }

  // The recorded messages, without noise, as "window:MSG" strings.
  std::vector<std::string> trace(bool all = false) const {
    std::vector<std::string> r;
    // Noise is filtered on reading only, so trace(true) still shows it. After make("a"), the
    // default trace has "a:NCCREATE" before "a:CREATE".
    for (auto &e : log_())
      if (all || !noisy(e.msg)) r.push_back(name_of(e.hwnd) + ":" + msg_name(e.msg));
    return r;
  }

  // The recorded messages without noise.
  static std::vector<Rec> events() {
    std::vector<Rec> r;
    for (auto &e : log_())
      if (!noisy(e.msg)) r.push_back(e);
    return r;
  }

  std::vector<std::pair<HWND, std::string>> names_;
};

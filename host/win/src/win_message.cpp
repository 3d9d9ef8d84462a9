// The message queue: sent, posted, paint and timer messages, the clock
// that tests drive, keyboard state, and the atom table of registered
// message and clipboard-format names.
//
// Retrieval order, as on the original system: posted messages in the order
// they were posted; then WM_QUIT if PostQuitMessage was called; then
// WM_PAINT for a visible window whose update region is not empty (parents
// before children, top-level windows in z-order); then WM_TIMER for the
// timer that fell due first. Sent messages never enter the queue: they run
// at once. WM_PAINT and WM_TIMER are produced, not stored: a WM_PAINT stays
// pending until the window is validated, and a timer that fell due several
// times produces one WM_TIMER.
//
// Time is a counter of milliseconds that only tests (CvTestAdvanceClock)
// and an idle GetMessage move: when GetMessage finds nothing but a timer
// that is not yet due, it moves the clock to the timer's due time.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "win/testhooks.h"
#include "wm.h"

namespace cvdlg {
void modal_nested_idle(); // dlg_dialog.cpp
}

namespace cvwin {

namespace {

struct AtomTable {
  std::vector<std::string> names; // index i is id 0xC000 + i
};

AtomTable &atoms() {
  static AtomTable *t = new AtomTable();
  return *t;
}

bool filter_hwnd(HWND filter, HWND h) {
  if (!filter) return true;
  return h == filter || IsChild(filter, h);
}

bool filter_msg(UINT lo, UINT hi, UINT m) {
  if (lo == 0 && hi == 0) return true;
  return m >= lo && m <= hi;
}

HWND find_paint(HWND h, HWND filter) {
  Wnd *w = wnd(h);
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if ((!w->update.empty() || w->internalPaint) && filter_hwnd(filter, h)) return h;
  for (HWND c : w->children)
    if (HWND p = find_paint(c, filter)) return p;
  return nullptr;
}

Timer *due_timer(HWND filter) {
  WM &s = wm();
  Timer *best = nullptr;
  for (auto &t : s.timers) {
    if (static_cast<int32_t>(s.clock - t.due) < 0) continue;
    if (t.hwnd && !filter_hwnd(filter, t.hwnd)) continue;
    if (filter && !t.hwnd) continue;
    if (!best || static_cast<int32_t>(t.due - best->due) < 0 || (t.due == best->due && t.seq < best->seq))
      best = &t;
  }
  return best;
}

void stamp(MSG *m) {
  m->time = wm().clock;
  m->pt = wm().cursor;
}

bool get_one(MSG *out, HWND hwnd, UINT lo, UINT hi, bool remove) {
  WM &s = wm();
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!filter_hwnd(hwnd, it->hwnd) || !filter_msg(lo, hi, it->message)) continue;
    if (hwnd && !it->hwnd) continue;
    *out = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  if (s.quit && filter_msg(lo, hi, WM_QUIT)) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = static_cast<WPARAM>(s.quitCode);
    stamp(out);
    if (remove) s.quit = false;
    return true;
  }
  if (filter_msg(lo, hi, WM_PAINT)) {
    std::vector<HWND> top = s.top;
    for (HWND t : top) {
      if (HWND p = find_paint(t, hwnd)) {
        *out = MSG{};
        out->hwnd = p;
        out->message = WM_PAINT;
        stamp(out);
        if (remove) wnd(p)->internalPaint = false;
        return true;
      }
    }
  }
  if (filter_msg(lo, hi, WM_TIMER)) {
    if (Timer *t = due_timer(hwnd)) {
      *out = MSG{};
      out->hwnd = t->hwnd;
      out->message = WM_TIMER;
      out->wParam = t->id;
      out->lParam = reinterpret_cast<LPARAM>(t->proc);
      stamp(out);
      if (remove) t->due = s.clock + t->interval;
      return true;
    }
  }
  return false;
}

// The earliest due time of any timer, if there is one.
bool next_timer_due(DWORD *due) {
  WM &s = wm();
  bool any = false;
  for (auto &t : s.timers) {
    if (!any || static_cast<int32_t>(t.due - *due) < 0) *due = t.due;
    any = true;
  }
  return any;
}

} // namespace

void remove_window_messages(HWND hwnd) {
  auto &q = wm().posted;
  q.erase(std::remove_if(q.begin(), q.end(), [&](const MSG &m) { return m.hwnd == hwnd; }), q.end());
}

void kill_window_timers(HWND hwnd) {
  auto &t = wm().timers;
  t.erase(std::remove_if(t.begin(), t.end(), [&](const Timer &x) { return x.hwnd == hwnd; }), t.end());
}

UINT register_atom_name(const char *name) {
  if (!name || IS_INTRESOURCE(name) || !*name) return 0;
  auto &n = atoms().names;
  for (size_t i = 0; i < n.size(); ++i)
    if (name_equal(n[i].c_str(), name)) return static_cast<UINT>(0xC000 + i);
  if (n.size() >= 0x3FFF) return 0;
  n.emplace_back(name);
  return static_cast<UINT>(0xC000 + n.size() - 1);
}

const std::string *atom_name(UINT id) {
  auto &n = atoms().names;
  if (id < 0xC000 || id - 0xC000 >= n.size()) return nullptr;
  return &n[id - 0xC000];
}

} // namespace cvwin

using namespace cvwin;

extern "C" {

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WM &s = wm();
  if (hwnd == HWND_BROADCAST) {
    std::vector<HWND> list = s.top;
    for (HWND h : list)
      if (wnd(h)) SendMessage(h, msg, wParam, lParam);
    return 0;
  }
  Wnd *w = wnd(hwnd);
  if (!w) return 0;
  ++s.sendDepth;
  LRESULT r = CallWindowProc(w->proc, hwnd, msg, wParam, lParam);
  --s.sendDepth;
  return r;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WM &s = wm();
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : s.top)
      if (wnd(h)) PostMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  if (hwnd && !wnd(hwnd)) return FALSE;
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  stamp(&m);
  s.posted.push_back(m);
  return TRUE;
}

BOOL PostAppMessage(HTASK, UINT msg, WPARAM wParam, LPARAM lParam) {
  return PostMessage(nullptr, msg, wParam, lParam);
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT lo, UINT hi, UINT remove) {
  if (!msg) return FALSE;
  if (hwnd && !wnd(hwnd)) return FALSE;
  MSG m;
  if (!get_one(&m, hwnd, lo, hi, (remove & PM_REMOVE) != 0)) {
    // Nothing for a pump that takes every message: an idle moment of the
    // modal dialog doing this work (dlg_dialog.cpp).
    if (!hwnd && lo == 0 && hi == 0) cvdlg::modal_nested_idle();
    return FALSE;
  }
  *msg = m;
  wm().lastMsg = m;
  return TRUE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT lo, UINT hi) {
  if (!msg) return -1;
  if (hwnd && !wnd(hwnd)) return -1;
  WM &s = wm();
  for (;;) {
    MSG m;
    if (get_one(&m, hwnd, lo, hi, true)) {
      *msg = m;
      s.lastMsg = m;
      return m.message == WM_QUIT ? FALSE : TRUE;
    }
    DWORD due;
    if (next_timer_due(&due) && static_cast<int32_t>(due - s.clock) > 0) {
      s.clock = due;
      continue;
    }
    // Nothing can arrive any more (nothing is posted, painted or timed and
    // no other thread exists): end the loop instead of hanging.
    *msg = MSG{};
    msg->message = WM_QUIT;
    stamp(msg);
    return FALSE;
  }
}

void WaitMessage(void) {
  WM &s = wm();
  MSG m;
  if (get_one(&m, nullptr, 0, 0, false)) return;
  DWORD due;
  if (next_timer_due(&due) && static_cast<int32_t>(due - s.clock) > 0) s.clock = due;
}

LRESULT DispatchMessage(const MSG *msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto fn = reinterpret_cast<TIMERPROC>(msg->lParam);
    // Only a procedure that is still installed for this timer is called.
    bool live = false;
    for (auto &t : wm().timers)
      if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == fn) live = true;
    if (!live) return 0;
    fn(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), wm().clock);
    return 0;
  }
  Wnd *w = wnd(msg->hwnd);
  if (!w) return 0;
  if (msg->message != WM_PAINT)
    return CallWindowProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  std::vector<RECT> before = w->update;
  LRESULT r = CallWindowProc(w->proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window procedure that neither validated its window nor changed its
  // update region would get WM_PAINT forever; the region is dropped.
  if (Wnd *pw = wnd(msg->hwnd)) {
    bool same = pw->update.size() == before.size();
    for (size_t i = 0; same && i < before.size(); ++i) same = EqualRect(&pw->update[i], &before[i]);
    if (same) {
      pw->update.clear();
      pw->eraseBackground = false;
      pw->internalPaint = false;
    }
  }
  return r;
}

BOOL TranslateMessage(const MSG *msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  WM &s = wm();
  UINT vk = static_cast<UINT>(msg->wParam);
  bool shift = (s.keys[VK_SHIFT] & 0x80) != 0;
  bool ctrl = (s.keys[VK_CONTROL] & 0x80) != 0;
  bool caps = (s.keys[VK_CAPITAL] & 0x01) != 0;
  int ch = -1;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl)
      ch = static_cast<int>(vk - 'A' + 1);
    else
      ch = (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  } else if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    ch = shift ? shifted[vk - '0'] : static_cast<int>(vk);
  } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    ch = static_cast<int>('0' + (vk - VK_NUMPAD0));
  } else {
    switch (vk) {
    case VK_SPACE: ch = ' '; break;
    case VK_RETURN: ch = ctrl ? '\n' : '\r'; break;
    case VK_BACK: ch = ctrl ? 0x7F : 0x08; break;
    case VK_TAB: ch = '\t'; break;
    case VK_ESCAPE: ch = 0x1B; break;
    case VK_MULTIPLY: ch = '*'; break;
    case VK_ADD: ch = '+'; break;
    case VK_SUBTRACT: ch = '-'; break;
    case VK_DECIMAL: ch = '.'; break;
    case VK_DIVIDE: ch = '/'; break;
    }
  }
  if (ch < 0) return FALSE;
  MSG m = *msg;
  m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  m.wParam = static_cast<WPARAM>(ch);
  // The character comes next, before keys typed after it.
  s.posted.push_front(m);
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  wm().quit = true;
  wm().quitCode = exitCode;
}

BOOL InSendMessage(void) { return FALSE; } // one thread: never sent by another

void ReplyMessage(LRESULT) {}

DWORD GetMessagePos(void) { return static_cast<DWORD>(MAKELONG(wm().lastMsg.pt.x, wm().lastMsg.pt.y)); }

LONG GetMessageTime(void) { return static_cast<LONG>(wm().lastMsg.time); }

BOOL GetInputState(void) {
  for (auto &m : wm().posted)
    if ((m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
        (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST))
      return TRUE;
  return FALSE;
}

UINT RegisterWindowMessage(LPCSTR name) { return register_atom_name(name); }

// ---- timers ---------------------------------------------------------------------

UINT SetTimer(HWND hwnd, UINT id, UINT elapseMs, TIMERPROC fn) {
  WM &s = wm();
  if (hwnd && !wnd(hwnd)) return 0;
  if (!hwnd && !fn) return 0;
  if (elapseMs == 0) elapseMs = 1;
  if (!hwnd) {
    // Thread timers get an id of their own.
    id = s.nextThreadTimer++;
    if (s.nextThreadTimer > 0x7FFF) s.nextThreadTimer = 1;
  }
  for (auto &t : s.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.interval = elapseMs;
      t.due = s.clock + elapseMs;
      t.proc = fn;
      return id ? id : 1;
    }
  s.timers.push_back(Timer{hwnd, id, elapseMs, s.clock + elapseMs, fn, s.timerSeq++});
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto &ts = wm().timers;
  for (auto it = ts.begin(); it != ts.end(); ++it)
    if (it->hwnd == hwnd && it->id == id) {
      ts.erase(it);
      // A WM_TIMER already taken from the queue is not delivered to a
      // procedure any more (DispatchMessage checks the timer is live).
      return TRUE;
    }
  return FALSE;
}

DWORD GetTickCount(void) { return wm().clock; }
DWORD GetCurrentTime(void) { return wm().clock; }

// ---- input state -------------------------------------------------------------------

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  BYTE k = wm().keys[vk];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  return static_cast<SHORT>((wm().keys[vk] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE *state) {
  if (!state) return FALSE;
  memcpy(state, wm().keys, 256);
  return TRUE;
}

BOOL SetKeyboardState(BYTE *state) {
  if (!state) return FALSE;
  memcpy(wm().keys, state, 256);
  return TRUE;
}

// Stock cursor handles are 0x20000 + the IDC_ number, apart from icons.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
  if (hInstance || !IS_INTRESOURCE(name)) return nullptr; // no cursor resources
  uintptr_t id = reinterpret_cast<uintptr_t>(name);
  if ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32645))
    return reinterpret_cast<HCURSOR>(0x20000 + id);
  return nullptr;
}

static HCURSOR g_cursor = reinterpret_cast<HCURSOR>(0x20000 + 32512);
static int g_cursorShow = 0;
static void (*g_watchSetCursor)(HCURSOR) = nullptr;

HCURSOR SetCursor(HCURSOR cursor) {
  if (g_watchSetCursor) g_watchSetCursor(cursor);
  HCURSOR old = g_cursor;
  g_cursor = cursor;
  return old;
}

HCURSOR GetCursor(void) { return g_cursor; }

BOOL DestroyCursor(HCURSOR) { return TRUE; }

int ShowCursor(BOOL show) { return show ? ++g_cursorShow : --g_cursorShow; }

BOOL GetCursorPos(LPPOINT pt) {
  if (!pt) return FALSE;
  *pt = wm().cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  wm().cursor = POINT{x, y};
  return TRUE;
}

// ---- test controls --------------------------------------------------------------------

void CvTestAdvanceClock(DWORD ms) { wm().clock += ms; }
void CvTestSetClock(DWORD ms) { wm().clock = ms; }

void CvTestSetKeyState(int vk, BOOL down, BOOL toggled) {
  if (vk < 0 || vk > 255) return;
  wm().keys[vk] = static_cast<BYTE>((down ? 0x80 : 0) | (toggled ? 0x01 : 0));
}

void CvTestResetKeyState(void) { memset(wm().keys, 0, sizeof wm().keys); }

void CvTestSetCursorPos(int x, int y) { wm().cursor = POINT{x, y}; }
void CvTestWatchSetCursor(void (*watch)(HCURSOR cursor)) { g_watchSetCursor = watch; }

int CvTestPumpUntilIdle(int maxMessages) {
  if (maxMessages <= 0) maxMessages = 100000;
  int n = 0;
  MSG m;
  while (n < maxMessages && PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    if (m.message == WM_QUIT) break;
    PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
    TranslateMessage(&m);
    DispatchMessage(&m);
    ++n;
  }
  return n;
}

void CvTestResetWindows(void) {
  WM &s = wm();
  std::vector<HWND> top = s.top;
  for (HWND h : top) DestroyWindow(h);
  s.posted.clear();
  s.timers.clear();
  s.quit = false;
  s.quitCode = 0;
  s.clock = 0;
  memset(s.keys, 0, sizeof s.keys);
  s.cursor = POINT{0, 0};
  s.focus = s.active = s.capture = nullptr;
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

} // extern "C"

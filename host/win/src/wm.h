// Private state of the window manager: the window table, classes,
// properties, the posted-message queue, timers, the clock and input state.
// Shared by the win_*.cpp files; the other parts use internal.h.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal.h"

namespace cvwin {

struct WndClass {
  WNDCLASS wc{};
  std::string name;
  std::string menuName;             // copy of lpszMenuName when it is a string
  std::vector<unsigned char> extra; // cbClsExtra bytes
  bool system = false;              // built-in (found for every instance)
  ATOM atom = 0;
};

struct Prop {
  std::string name; // upper-cased for comparison; "#n" for an atom
  HANDLE data;
};

struct Timer {
  HWND hwnd;
  UINT id;
  UINT interval;
  DWORD due;
  TIMERPROC proc;
  uint64_t seq; // creation order, for ties
};

struct WM {
  std::vector<Wnd *> table = std::vector<Wnd *>(0x10000, nullptr);
  unsigned nextHandle = 1;
  std::vector<HWND> top; // top-level z-order, top first
  std::vector<std::unique_ptr<WndClass>> classes;
  ATOM nextClassAtom = 0xC000;
  std::unordered_map<uintptr_t, std::vector<Prop>> props;
  std::deque<MSG> posted;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  uint64_t timerSeq = 0;
  UINT nextThreadTimer = 1;
  DWORD clock = 0;
  BYTE keys[256] = {};
  POINT cursor{0, 0};
  HWND focus = nullptr;
  HWND active = nullptr;
  HWND capture = nullptr;
  HWND desktop = nullptr;
  int sendDepth = 0;
  MSG lastMsg{};
  std::vector<WndHook> firstShownHooks, destroyHooks, freeHooks;
  std::unordered_map<UINT, DefProcHandler> defHandlers;
};

WM &wm();

inline HWND to_hwnd(unsigned v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }
inline unsigned from_hwnd(HWND h) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(h)); }

// Case-blind (1252) comparison of names.
bool name_equal(const char *a, const char *b);
std::string name_upper(const char *s);
// Text helpers on 1252 bytes.
unsigned char upper1252(unsigned char c);
// The system's collation of 1252 texts (lstrcmp, lstrcmpi, sorted lists).
int collate1252(const char *a, const char *b, bool ignoreCase);
unsigned char lower1252(unsigned char c);

// Window helpers shared between files.
WndClass *find_class(HINSTANCE inst, const char *name);
void remove_window_messages(HWND hwnd);
void kill_window_timers(HWND hwnd);
void invalidate_all(HWND hwnd, bool erase);
LRESULT mdi_client_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
void register_builtin_classes();
// The atom table shared by RegisterWindowMessage and RegisterClipboardFormat.
UINT register_atom_name(const char *name);
const std::string *atom_name(UINT id);

} // namespace cvwin

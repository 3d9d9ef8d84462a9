// Common ground of the standard controls: class registration, the control
// state records hung on window records, 1252 case rules used by list
// searches and mnemonics, WM_COMMAND notifications in the 16-bit form, and
// the recorded-call log that tests read (CvUiLog).
//
// Classes are registered once per process, on the first dialog, message
// box or explicit CvRegisterControlClasses/CvRegisterHostClasses call, as
// built-in classes found for every instance (names compare case-blind).
#include <cstdio>
#include <cstring>

#include "dlg_internal.h"

namespace cvdlg {

// Ties the control window procedures to class names and gives them shared access to the state that
// hangs on each window record. The window record owns that state: set_ctl stores or replaces a
// control's record, and the hook added by ensure_classes deletes it when the window is freed.
// Lookups go through cvwin::wnd on every call and give a neutral answer when the handle has no
// record. The text helpers work byte by byte on 1252 strings and keep no state, while the log is
// one process-wide list.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);
void register_scroll_hooks();

namespace {

bool g_registered = false;

void reg(const char *name, WNDPROC proc, UINT style, int extra) {
  WNDCLASS wc{};
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.lpszClassName = name;
  cvwin::register_system_class(wc);
}

} // namespace

void ensure_classes() {
  if (g_registered) return;
  // Set before the work starts, so a nested or later call returns at once and the free hook is
  // added only once.
  g_registered = true;
  reg("BUTTON", ButtonProc, CS_DBLCLKS | CS_PARENTDC, 8);
  reg("STATIC", StaticProc, CS_PARENTDC, 8);
  reg("EDIT", EditProc, CS_DBLCLKS | CS_PARENTDC, 8);
  reg("LISTBOX", ListBoxProc, CS_DBLCLKS | CS_PARENTDC, 8);
  // The drop-down list shares ListBoxProc with LISTBOX and differs only in its class name and
  // style bits.
  reg("COMBOLBOX", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS, 8);
  reg("COMBOBOX", ComboProc, CS_DBLCLKS | CS_PARENTDC, 8);
  reg("SCROLLBAR", ScrollBarProc, CS_DBLCLKS | CS_PARENTDC, 8);
  reg(WC_DIALOG_NAME, DialogClassProc, CS_SAVEBITS, DLGWINDOWEXTRA);
  cvwin::add_free_hook([](HWND hwnd) {
    cvwin::Wnd *w = cvwin::wnd(hwnd);
    if (!w) return;
    delete static_cast<CtlBase *>(w->ctlData);
    // Cleared after the delete so that a later ctl() on this record finds null, not a freed
    // object.
    w->ctlData = nullptr;
    delete static_cast<DlgState *>(w->dlgData);
    w->dlgData = nullptr;
  });
  register_scroll_hooks();
}

CtlBase *ctl(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  return w ? static_cast<CtlBase *>(w->ctlData) : nullptr;
}

// Takes ownership of c in every case: without a window record c is deleted here. Do not pass the
// record already stored, since the old one is deleted first.
void set_ctl(HWND hwnd, CtlBase *c) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  if (!w) {
    delete c;
    return;
  }
  delete static_cast<CtlBase *>(w->ctlData);
  w->ctlData = c;
}

Kind kind_of(HWND hwnd) {
  CtlBase *c = ctl(hwnd);
  return c ? c->kind : Kind::Other;
}

DlgState *dlg(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  return w ? static_cast<DlgState *>(w->dlgData) : nullptr;
}

DWORD style_of(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  return w ? w->style : 0;
}

UINT id_of(HWND hwnd) {
  cvwin::Wnd *w = cvwin::wnd(hwnd);
  // Only the low 16 bits survive, so an id of -1 comes back as 65535.
  return w ? (UINT)(WORD)w->id : 0;
}

// SendMessage runs the parent's handler before this returns, and that handler may destroy the
// control. Callers must look up their state again before using it, as notify_change does with
// IsWindow.
LRESULT notify_parent(HWND ctlWnd, UINT code) {
  HWND parent = GetParent(ctlWnd);
  if (!parent) return 0;
  return SendMessage(parent, WM_COMMAND, (WPARAM)id_of(ctlWnd), cmd_lparam(ctlWnd, code));
}

unsigned char fold(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return (unsigned char)(c + 32);
  // 0xD7 is the multiplication sign, which has no lower case; 0xC0 becomes 0xE0.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (unsigned char)(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return (unsigned char)(c + 16);
  if (c == 0x9F) return 0xFF;
  return c;
}

unsigned char upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return (unsigned char)(c - 32);
  // 0xDF (sharp s) lies below this range and stays unchanged, as does the division sign 0xF7.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return (unsigned char)(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return (unsigned char)(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

// Sorted lists order their strings as lstrcmpi does.
int compare_ci(const std::string &a, const std::string &b) { return lstrcmpi(a.c_str(), b.c_str()); }

bool prefix_ci(const std::string &prefix, const std::string &s) {
  if (prefix.size() > s.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (fold((unsigned char)prefix[i]) != fold((unsigned char)s[i])) return false;
  return true;
}

bool equal_ci(const std::string &a, const std::string &b) { return a.size() == b.size() && prefix_ci(a, b); }

bool contains_ci(const std::string &hay, const std::string &needle) {
  if (needle.empty()) return true;
  // Adding to i avoids subtracting sizes, which would wrap around when needle is longer than hay.
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (prefix_ci(needle, hay.substr(i, needle.size()))) return true;
  return false;
}

// Returns the folded character after the first single '&', or 0 if there is none. "A&&B&C" skips
// the pair and gives 'c'; a trailing '&' marks nothing.
unsigned char mnemonic_of(const std::string &text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return fold((unsigned char)text[i + 1]);
  }
  return 0;
}

std::string strip_prefix(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Text from the tab on is dropped: "&Open\tCtrl+O" gives "Open".
    if (c == '\t') break;
    if (c == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') {
        out.push_back('&');
        ++i;
      }
      continue;
    }
    out.push_back(c);
  }
  return out;
}

namespace {
std::vector<std::string> &log_lines() {
  // Built on first call, so lines can be logged even while other static objects are still being
  // initialized.
  static std::vector<std::string> lines;
  return lines;
}
} // namespace

void ui_log(const std::string &line) { log_lines().push_back(line); }

std::string quoted(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    // Backslashes are escaped too, so a literal backslash followed by n stays distinct from a line
    // feed.
    if (c == '"' || c == '\\') out.push_back('\\');
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

} // namespace cvdlg

// The standard classes exist from the start, so CreateWindow("BUTTON", ...)
// works without a dialog first (the window table is built on first use).
static const bool kClassesRegistered = (cvdlg::ensure_classes(), true);

// Refers to the live list: later log calls and CvClearUiLog change it, so copy it to keep a
// snapshot.
const std::vector<std::string> &CvUiLog() { return cvdlg::log_lines(); }
void CvClearUiLog() { cvdlg::log_lines().clear(); }

extern "C" BOOL WINAPI CvRegisterControlClasses(void) {
  cvdlg::ensure_classes();
  return TRUE;
}

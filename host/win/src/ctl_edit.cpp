// The "EDIT" class: single-line and multi-line edit fields.
//
// The text is kept as 1252 bytes; lines of a multi-line field end in
// "\r\n". A multi-line field without ES_AUTOHSCROLL also wraps long lines
// at word boundaries (after a blank; a word longer than the field breaks
// where it no longer fits) to its client width; the line messages
// (EM_GETLINECOUNT, EM_LINEINDEX, EM_GETLINE...) and Up/Down/Home/End
// work on the lines as shown. The selection is a pair (anchor,
// caret); EM_GETSEL answers it ordered. A change by the user or by
// EM_REPLACESEL sends EN_UPDATE and then EN_CHANGE to the parent, a text
// that does not fit the limit is cut and EN_MAXTEXT sent. One level of
// undo is kept: undo swaps the text with the one before the last change,
// so a second undo redoes it; consecutive typing is one change.
//
// Keys: characters insert; Backspace and Delete remove the selection or one
// character ("\r\n" counts as one); Left/Right/Home/End/Up/Down move the
// caret, with Shift they extend the selection, with Ctrl Left/Right go by
// words and Home/End to the ends of the text. Shift+Delete cuts,
// Ctrl+Insert copies, Shift+Insert pastes; Ctrl+X/C/V/Z work as well.
// ES_UPPERCASE/ES_LOWERCASE convert typed and inserted text, ES_PASSWORD
// shows the password character and refuses to copy, ES_READONLY refuses
// every change by the user. A single-line field takes text beyond its
// width whether or not it has ES_AUTOHSCROLL (the limit is EM_LIMITTEXT
// only), so what a field accepts never depends on font metrics; its shown
// part follows the caret. A multi-line field scrolls to keep the caret's
// line in view when the user moves it or text is inserted.
#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "ctl_state.h"
#include "win/kernel.h"

namespace cvdlg {

namespace {
bool multiline(HWND hwnd) { return (style_of(hwnd) & ES_MULTILINE) != 0; }
int char_width(HWND hwnd, const EditState *s, unsigned char c);
int text_room(HWND hwnd);
bool wraps(HWND hwnd);
} // namespace

std::vector<EditLine> edit_lines(HWND hwnd, const EditState *s) {
  const std::string &t = s->text;
  if (!multiline(hwnd)) return {EditLine{0, t.size(), t.size()}};
  std::vector<EditLine> out;
  bool wrap = wraps(hwnd);
  int room = wrap ? text_room(hwnd) : 0;
  size_t p = 0;
  for (;;) {
    size_t e = p;
    while (e < t.size() && !(t[e] == '\r' && e + 1 < t.size() && t[e + 1] == '\n')) ++e;
    bool hard = e < t.size();
    size_t next = hard ? e + 2 : e;
    // Wrap [p, e) into pieces that fit the room.
    size_t a = p;
    while (wrap && room > 0 && a < e) {
      int w = 0;
      size_t i = a, lastBreak = std::string::npos;
      while (i < e) {
        int cw = char_width(hwnd, s, (unsigned char)t[i]);
        if (w + cw > room && t[i] != ' ') break;
        w += cw;
        if (t[i] == ' ' || t[i] == '\t') lastBreak = i + 1;
        ++i;
      }
      if (i >= e) break; // the rest fits
      size_t cut = lastBreak != std::string::npos && lastBreak > a ? lastBreak : std::max(i, a + 1);
      out.push_back(EditLine{a, cut, cut});
      a = cut;
    }
    out.push_back(EditLine{a, e, next});
    if (!hard) break;
    p = next;
  }
  return out;
}

namespace {

EditState *state(HWND hwnd) { return ctl_as<EditState>(hwnd, Kind::Edit); }

// The combo box this field belongs to, or nullptr.
HWND in_combo(HWND hwnd) {
  HWND p = GetParent(hwnd);
  return (p && kind_of(p) == Kind::ComboBox) ? p : nullptr;
}

bool readonly(HWND hwnd) { return (style_of(hwnd) & ES_READONLY) != 0; }
bool shift_down() { return GetKeyState(VK_SHIFT) < 0; }
bool ctrl_down() { return GetKeyState(VK_CONTROL) < 0; }

void sync_text(HWND hwnd, EditState *s) {
  if (cvwin::Wnd *w = cvwin::wnd(hwnd)) w->text = s->text;
}

// Keeps a position off the middle of a "\r\n" pair and inside the text.
size_t clamp_pos(const EditState *s, size_t p) {
  if (p > s->text.size()) p = s->text.size();
  if (p > 0 && p < s->text.size() && s->text[p - 1] == '\r' && s->text[p] == '\n') --p;
  return p;
}

// Width of one character of the field as shown (the password character
// for ES_PASSWORD), cached per font.
int char_width(HWND hwnd, const EditState *s, unsigned char c) {
  static std::map<HFONT, std::array<int, 256>> cache;
  if (style_of(hwnd) & ES_PASSWORD) c = (unsigned char)s->passwordChar;
  auto it = cache.find(s->font);
  if (it == cache.end()) {
    std::array<int, 256> w{};
    w.fill(-1);
    it = cache.emplace(s->font, w).first;
  }
  int &v = it->second[c];
  if (v < 0) v = text_width(s->font, std::string(1, (char)c));
  return v;
}

int span_width(HWND hwnd, const EditState *s, size_t a, size_t b) {
  int w = 0;
  for (size_t i = a; i < b && i < s->text.size(); ++i) w += char_width(hwnd, s, (unsigned char)s->text[i]);
  return w;
}

// Room for text: the client width without both margins.
int text_room(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.right - rc.left - 2 * kEditMargin;
}

bool wraps(HWND hwnd) { return multiline(hwnd) && !(style_of(hwnd) & ES_AUTOHSCROLL); }

// The line holding `pos` (a position at a wrap belongs to the next line).
size_t line_index(const std::vector<EditLine> &lines, size_t pos) {
  size_t i = 0;
  while (i + 1 < lines.size() && lines[i + 1].start <= pos) ++i;
  return i;
}

// Scrolls so that the caret is in view: a single-line field by
// characters, a multi-line field by lines.
void scroll_to_caret(HWND hwnd, EditState *s) {
  if (!multiline(hwnd)) {
    int room = text_room(hwnd);
    if (s->firstVisible > s->caret) s->firstVisible = s->caret;
    while (s->firstVisible < s->caret && span_width(hwnd, s, s->firstVisible, s->caret) > room)
      ++s->firstVisible;
    return;
  }
  std::vector<EditLine> lines = edit_lines(hwnd, s);
  size_t line = line_index(lines, s->caret);
  RECT rc;
  GetClientRect(hwnd, &rc);
  size_t rows = (size_t)std::max(1, (int)(rc.bottom - rc.top) / std::max(1, font_height(s->font)));
  if (line < s->firstVisible) s->firstVisible = line;
  if (line >= s->firstVisible + rows) s->firstVisible = line - rows + 1;
}

void save_undo(EditState *s) {
  s->canUndo = true;
  s->undoText = s->text;
  s->undoAnchor = s->anchor;
  s->undoCaret = s->caret;
}

// Sends EN_UPDATE and EN_CHANGE; false when the window went away.
bool notify_change(HWND hwnd) {
  notify_parent(hwnd, EN_UPDATE);
  if (!IsWindow(hwnd)) return false;
  notify_parent(hwnd, EN_CHANGE);
  return IsWindow(hwnd) != 0;
}

std::string convert_case(HWND hwnd, std::string t) {
  DWORD st = style_of(hwnd);
  if (st & ES_UPPERCASE)
    for (char &c : t) c = (char)upper((unsigned char)c);
  else if (st & ES_LOWERCASE)
    for (char &c : t) c = (char)fold((unsigned char)c);
  return t;
}

// Replaces the selection with `ins`. `typing` joins the change to the
// previous typed one for undo. Returns false when nothing could change.
bool replace_sel(HWND hwnd, EditState *s, std::string ins, bool typing) {
  ins = convert_case(hwnd, std::move(ins));
  if (!multiline(hwnd)) {
    size_t cut = ins.find_first_of("\r\n");
    if (cut != std::string::npos) ins.resize(cut);
  }
  size_t a = s->selMin(), b = s->selMax();
  size_t after = s->text.size() - (b - a);
  bool truncated = false;
  if (after + ins.size() > s->limit) {
    size_t room = after >= s->limit ? 0 : s->limit - after;
    // Never cut a line break in half.
    if (room > 0 && room < ins.size() && ins[room - 1] == '\r') --room;
    ins.resize(room);
    truncated = true;
  }
  if (ins.empty() && a == b) {
    if (truncated) notify_parent(hwnd, EN_MAXTEXT);
    return false;
  }
  if (!(typing && s->typing)) save_undo(s);
  s->typing = typing;
  s->text.replace(a, b - a, ins);
  s->anchor = s->caret = a + ins.size();
  s->modified = true;
  sync_text(hwnd, s);
  scroll_to_caret(hwnd, s);
  invalidate(hwnd);
  if (!notify_change(hwnd)) return true;
  if (truncated) notify_parent(hwnd, EN_MAXTEXT);
  return true;
}

void move_caret(HWND hwnd, EditState *s, size_t pos, bool extend) {
  s->typing = false;
  s->caret = clamp_pos(s, pos);
  if (!extend) s->anchor = s->caret;
  scroll_to_caret(hwnd, s);
  invalidate(hwnd);
}

size_t prev_pos(const EditState *s, size_t p) {
  if (p == 0) return 0;
  if (p >= 2 && s->text[p - 1] == '\n' && s->text[p - 2] == '\r') return p - 2;
  return p - 1;
}

size_t next_pos(const EditState *s, size_t p) {
  if (p >= s->text.size()) return s->text.size();
  if (s->text[p] == '\r' && p + 1 < s->text.size() && s->text[p + 1] == '\n') return p + 2;
  return p + 1;
}

bool is_word(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

size_t word_left(const EditState *s, size_t p) {
  while (p > 0 && !is_word(s->text[p - 1])) --p;
  while (p > 0 && is_word(s->text[p - 1])) --p;
  return p;
}

size_t word_right(const EditState *s, size_t p) {
  size_t n = s->text.size();
  while (p < n && is_word(s->text[p])) ++p;
  while (p < n && !is_word(s->text[p])) ++p;
  return p;
}

bool copy_sel(HWND hwnd, EditState *s) {
  if (style_of(hwnd) & ES_PASSWORD) return false;
  size_t a = s->selMin(), b = s->selMax();
  if (a == b) return false;
  std::string t = s->text.substr(a, b - a);
  if (!OpenClipboard(hwnd)) return false;
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, (DWORD)t.size() + 1);
  if (h) {
    char *p = (char *)GlobalLock(h);
    if (p) {
      memcpy(p, t.c_str(), t.size() + 1);
      GlobalUnlock(h);
      SetClipboardData(CF_TEXT, h);
    } else {
      GlobalFree(h);
    }
  }
  CloseClipboard();
  return true;
}

void paste(HWND hwnd, EditState *s) {
  if (readonly(hwnd)) {
    MessageBeep(0);
    return;
  }
  if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(hwnd)) return;
  std::string t;
  HANDLE h = GetClipboardData(CF_TEXT);
  if (h) {
    const char *p = (const char *)GlobalLock(h);
    if (p) {
      DWORD n = GlobalSize(h);
      size_t len = 0;
      while (len < n && p[len]) ++len;
      t.assign(p, len);
      GlobalUnlock(h);
    }
  }
  CloseClipboard();
  replace_sel(hwnd, s, t, false);
}

void clear_sel(HWND hwnd, EditState *s) {
  if (s->selMin() == s->selMax()) return;
  replace_sel(hwnd, s, std::string(), false);
}

void undo(HWND hwnd, EditState *s) {
  if (!s->canUndo) return;
  std::swap(s->text, s->undoText);
  std::swap(s->anchor, s->undoAnchor);
  std::swap(s->caret, s->undoCaret);
  s->typing = false;
  s->modified = true;
  sync_text(hwnd, s);
  invalidate(hwnd);
  notify_change(hwnd);
}

void key_char(HWND hwnd, EditState *s, unsigned char c) {
  switch (c) {
  case 0x03: copy_sel(hwnd, s); return;
  case 0x16: paste(hwnd, s); return;
  case 0x18:
    if (readonly(hwnd)) {
      MessageBeep(0);
      return;
    }
    if (copy_sel(hwnd, s)) clear_sel(hwnd, s);
    return;
  case 0x1A:
    if (!readonly(hwnd)) undo(hwnd, s);
    return;
  default: break;
  }
  if (readonly(hwnd)) {
    MessageBeep(0);
    return;
  }
  if (c == 0x08) {
    if (s->selMin() == s->selMax()) {
      if (s->caret == 0) return;
      s->anchor = prev_pos(s, s->caret);
    }
    bool t = s->typing;
    replace_sel(hwnd, s, std::string(), false);
    if (EditState *again = state(hwnd)) again->typing = t;
    return;
  }
  if (c == '\r') {
    if (multiline(hwnd)) replace_sel(hwnd, s, "\r\n", true);
    return;
  }
  if (c == '\t') {
    if (multiline(hwnd)) replace_sel(hwnd, s, "\t", true);
    return;
  }
  if (c < 0x20 || c == 0x7F) return;
  replace_sel(hwnd, s, std::string(1, (char)c), true);
}

void key_down(HWND hwnd, EditState *s, UINT vk) {
  bool shift = shift_down(), ctrl = ctrl_down();
  const std::string &t = s->text;
  switch (vk) {
  case VK_LEFT: {
    size_t p;
    if (!shift && s->selMin() != s->selMax())
      p = s->selMin();
    else
      p = ctrl ? word_left(s, s->caret) : prev_pos(s, s->caret);
    move_caret(hwnd, s, p, shift);
    return;
  }
  case VK_RIGHT: {
    size_t p;
    if (!shift && s->selMin() != s->selMax())
      p = s->selMax();
    else
      p = ctrl ? word_right(s, s->caret) : next_pos(s, s->caret);
    move_caret(hwnd, s, p, shift);
    return;
  }
  case VK_HOME: {
    size_t p = 0;
    if (!ctrl && multiline(hwnd)) {
      auto lines = edit_lines(hwnd, s);
      p = lines[line_index(lines, s->caret)].start;
    }
    move_caret(hwnd, s, p, shift);
    return;
  }
  case VK_END: {
    size_t p = t.size();
    if (!ctrl && multiline(hwnd)) {
      auto lines = edit_lines(hwnd, s);
      p = lines[line_index(lines, s->caret)].end;
    }
    move_caret(hwnd, s, p, shift);
    return;
  }
  case VK_UP:
  case VK_DOWN: {
    if (!multiline(hwnd)) {
      // A single-line field treats Up/Down as Left/Right.
      key_down(hwnd, s, vk == VK_UP ? VK_LEFT : VK_RIGHT);
      return;
    }
    auto lines = edit_lines(hwnd, s);
    size_t line = line_index(lines, s->caret);
    size_t col = s->caret - lines[line].start;
    if (vk == VK_UP && line == 0) return;
    if (vk == VK_DOWN && line + 1 >= lines.size()) return;
    size_t nl = vk == VK_UP ? line - 1 : line + 1;
    move_caret(hwnd, s, std::min(lines[nl].start + col, lines[nl].end), shift);
    return;
  }
  case VK_DELETE:
    if (readonly(hwnd)) {
      MessageBeep(0);
      return;
    }
    if (shift) {
      if (copy_sel(hwnd, s)) clear_sel(hwnd, s);
      return;
    }
    if (s->selMin() == s->selMax()) {
      if (s->caret >= t.size()) return;
      s->anchor = next_pos(s, s->caret);
    }
    replace_sel(hwnd, s, std::string(), false);
    return;
  case VK_INSERT:
    if (ctrl)
      copy_sel(hwnd, s);
    else if (shift)
      paste(hwnd, s);
    return;
  default: return;
  }
}

// The character position under a client point (single line: by text width;
// multi-line: line by line height).
size_t pos_from_point(HWND hwnd, EditState *s, int x, int y) {
  const std::string &t = s->text;
  size_t start = 0, end = t.size();
  if (multiline(hwnd)) {
    auto lines = edit_lines(hwnd, s);
    int lh = std::max(1, font_height(s->font));
    size_t line = s->firstVisible + (size_t)std::max(0, (y - 1) / lh);
    if (line >= lines.size()) line = lines.size() - 1;
    start = lines[line].start;
    end = lines[line].end;
  } else {
    start = std::min(s->firstVisible, t.size());
  }
  int left = kEditMargin;
  for (size_t i = start; i < end; ++i) {
    int w = char_width(hwnd, s, (unsigned char)t[i]);
    if (x < left + w / 2) return i;
    left += w;
  }
  return end;
}

} // namespace

namespace {

size_t visible_rows(HWND hwnd, EditState *s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return (size_t)std::max(1, (int)(rc.bottom - rc.top) / std::max(1, font_height(s->font)));
}

// A multi-line field's own vertical bar: range over the first shown line
// (kept at least 0..1 so the bar stays), position the first shown line.
void sync_bar(HWND hwnd, EditState *s) {
  size_t lines = edit_lines(hwnd, s).size();
  size_t rows = visible_rows(hwnd, s);
  int maxFirst = lines > rows ? int(lines - rows) : 0;
  SetScrollRange(hwnd, SB_VERT, 0, std::max(1, maxFirst), FALSE);
  SetScrollPos(hwnd, SB_VERT, (int)s->firstVisible, TRUE);
}

// The bar's codes move the first shown line.
void on_vscroll(HWND hwnd, EditState *s, int code, int pos) {
  size_t lines = edit_lines(hwnd, s).size();
  size_t rows = visible_rows(hwnd, s);
  long maxFirst = lines > rows ? long(lines - rows) : 0;
  long first = (long)s->firstVisible;
  switch (code) {
  case SB_LINEUP: --first; break;
  case SB_LINEDOWN: ++first; break;
  case SB_PAGEUP: first -= std::max(1L, long(rows) - 1); break;
  case SB_PAGEDOWN: first += std::max(1L, long(rows) - 1); break;
  case SB_THUMBTRACK:
  case SB_THUMBPOSITION: first = pos; break;
  case SB_TOP: first = 0; break;
  case SB_BOTTOM: first = maxFirst; break;
  default: return;
  }
  first = std::max(0L, std::min(first, maxFirst));
  if ((size_t)first != s->firstVisible) {
    s->firstVisible = (size_t)first;
    invalidate(hwnd);
  }
}

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState *s = state(hwnd);
  size_t first = s ? s->firstVisible : 0, size = s ? s->text.size() : 0;
  LRESULT r = edit_proc(hwnd, msg, wParam, lParam);
  s = state(hwnd);
  if (s && multiline(hwnd) && (style_of(hwnd) & WS_VSCROLL) &&
      (msg == WM_CREATE || msg == WM_SIZE || msg == WM_SETFONT || first != s->firstVisible ||
       size != s->text.size()))
    sync_bar(hwnd, s);
  return r;
}

namespace {

/* The text and the selection as a whole. */
std::optional<LRESULT> text_message(HWND hwnd, EditState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_SETTEXT: {
    const char *p = (const char *)lParam;
    s->text = p ? p : "";
    if (!multiline(hwnd)) {
      size_t cut = s->text.find_first_of("\r\n");
      if (cut != std::string::npos) s->text.resize(cut);
    }
    s->anchor = s->caret = 0;
    s->firstVisible = 0;
    s->modified = false;
    s->canUndo = false;
    s->typing = false;
    sync_text(hwnd, s);
    invalidate(hwnd);
    notify_change(hwnd);
    return TRUE;
  }
  case WM_GETTEXT: {
    if (!lParam || wParam == 0) return 0;
    size_t n = std::min(s->text.size(), (size_t)wParam - 1);
    memcpy((char *)lParam, s->text.data(), n);
    ((char *)lParam)[n] = 0;
    return (LRESULT)n;
  }
  case WM_GETTEXTLENGTH: return (LRESULT)s->text.size();
  case EM_GETSEL: return MAKELONG((WORD)s->selMin(), (WORD)s->selMax());
  case EM_SETSEL: {
    WORD a = LOWORD(lParam), b = HIWORD(lParam);
    s->typing = false;
    if (a == 0xFFFF) {
      s->anchor = s->caret;
    } else {
      s->anchor = clamp_pos(s, a);
      s->caret = clamp_pos(s, b);
    }
    invalidate(hwnd);
    return 0;
  }
  case EM_REPLACESEL: {
    const char *p = (const char *)lParam;
    replace_sel(hwnd, s, p ? p : "", false);
    return 0;
  }
  default: return std::nullopt;
  }
}

/* Lines, modification and undo state, limits, password and read-only
 * settings, scrolling and the formatting rectangle. */
std::optional<LRESULT> line_message(HWND hwnd, EditState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case EM_GETMODIFY: return s->modified ? TRUE : FALSE;
  case EM_SETMODIFY: s->modified = wParam != 0; return 0;
  case EM_GETLINECOUNT: return multiline(hwnd) ? (LRESULT)edit_lines(hwnd, s).size() : 1;
  case EM_LINEINDEX: {
    auto lines = edit_lines(hwnd, s);
    size_t line =
        ((int)wParam == -1 || (WORD)wParam == 0xFFFF) ? line_index(lines, s->caret) : (size_t)wParam;
    if (line >= lines.size()) return -1;
    return (LRESULT)lines[line].start;
  }
  case EM_LINEFROMCHAR: {
    size_t pos = ((int)wParam == -1 || (WORD)wParam == 0xFFFF) ? s->selMin() : (size_t)wParam;
    return (LRESULT)line_index(edit_lines(hwnd, s), std::min(pos, s->text.size()));
  }
  case EM_LINELENGTH: {
    size_t pos = ((int)wParam == -1 || (WORD)wParam == 0xFFFF) ? s->caret : (size_t)wParam;
    auto lines = edit_lines(hwnd, s);
    const EditLine &l = lines[line_index(lines, std::min(pos, s->text.size()))];
    return (LRESULT)(l.end - l.start);
  }
  case EM_GETLINE: {
    char *buf = (char *)lParam;
    if (!buf) return 0;
    size_t max = (unsigned char)buf[0] | ((size_t)(unsigned char)buf[1] << 8);
    auto lines = edit_lines(hwnd, s);
    size_t line = multiline(hwnd) ? (size_t)wParam : 0;
    if (line >= lines.size()) return 0;
    size_t st = lines[line].start, len = lines[line].end - st;
    len = std::min(len, max);
    memcpy(buf, s->text.data() + st, len);
    return (LRESULT)len;
  }
  case EM_LIMITTEXT: s->limit = wParam == 0 ? 65535 : (size_t)wParam; return 0;
  case EM_CANUNDO: return s->canUndo ? TRUE : FALSE;
  case EM_UNDO:
  case WM_UNDO:
    if (!s->canUndo) return FALSE;
    undo(hwnd, s);
    return TRUE;
  case EM_EMPTYUNDOBUFFER:
    s->canUndo = false;
    s->typing = false;
    return 0;
  case EM_SETPASSWORDCHAR: {
    cvwin::Wnd *w = cvwin::wnd(hwnd);
    s->passwordChar = (char)wParam;
    if (wParam)
      w->style |= ES_PASSWORD;
    else
      w->style &= ~(DWORD)ES_PASSWORD;
    invalidate(hwnd);
    return 0;
  }
  case EM_GETPASSWORDCHAR: return (style_of(hwnd) & ES_PASSWORD) ? (unsigned char)s->passwordChar : 0;
  case EM_SETREADONLY: {
    cvwin::Wnd *w = cvwin::wnd(hwnd);
    if (wParam)
      w->style |= ES_READONLY;
    else
      w->style &= ~(DWORD)ES_READONLY;
    invalidate(hwnd);
    return TRUE;
  }
  case EM_GETFIRSTVISIBLELINE: return multiline(hwnd) ? (LRESULT)s->firstVisible : 0;
  case EM_LINESCROLL:
    if (multiline(hwnd)) {
      long v = (long)s->firstVisible + (short)LOWORD(lParam);
      long lines = (long)edit_lines(hwnd, s).size();
      s->firstVisible = (size_t)std::max(0L, std::min(v, lines - 1));
      invalidate(hwnd);
    }
    return TRUE;
  case EM_GETRECT: {
    RECT *rc = (RECT *)lParam;
    if (rc) {
      GetClientRect(hwnd, rc);
      InflateRect(rc, -2, -1);
    }
    return 0;
  }
  case EM_SETRECT:
  case EM_SETRECTNP:
  case EM_SETTABSTOPS: return 0;
  default: return std::nullopt;
  }
}

/* Clicks, drags and double clicks that move the caret and select. */
std::optional<LRESULT> mouse_message(HWND hwnd, EditState *s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
  case WM_LBUTTONDOWN: {
    if (GetFocus() != hwnd) SetFocus(hwnd);
    if ((s = state(hwnd)) == nullptr) return 0;
    size_t p = pos_from_point(hwnd, s, (short)LOWORD(lParam), (short)HIWORD(lParam));
    move_caret(hwnd, s, p, (wParam & MK_SHIFT) != 0);
    s->tracking = true;
    SetCapture(hwnd);
    return 0;
  }
  case WM_MOUSEMOVE:
    if (s->tracking) {
      size_t p = pos_from_point(hwnd, s, (short)LOWORD(lParam), (short)HIWORD(lParam));
      move_caret(hwnd, s, p, true);
    }
    return 0;
  case WM_LBUTTONUP:
    if (s->tracking) {
      s->tracking = false;
      ReleaseCapture();
    }
    return 0;
  case WM_LBUTTONDBLCLK: {
    size_t p = pos_from_point(hwnd, s, (short)LOWORD(lParam), (short)HIWORD(lParam));
    size_t a = p, b = p;
    while (a > 0 && is_word(s->text[a - 1])) --a;
    while (b < s->text.size() && is_word(s->text[b])) ++b;
    s->anchor = a;
    s->caret = b;
    s->typing = false;
    invalidate(hwnd);
    return 0;
  }
  default: return std::nullopt;
  }
}

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState *s = state(hwnd);
  if (!s && msg != WM_NCCREATE && msg != WM_CREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (auto r = text_message(hwnd, s, msg, wParam, lParam)) return *r;
  if (auto r = line_message(hwnd, s, msg, wParam, lParam)) return *r;
  if (auto r = mouse_message(hwnd, s, msg, wParam, lParam)) return *r;
  switch (msg) {
  case WM_NCCREATE: {
    if (!s) set_ctl(hwnd, new EditState);
    LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
    if ((s = state(hwnd)) != nullptr) {
      const CREATESTRUCT *cs = (const CREATESTRUCT *)lParam;
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s->text = cs->lpszName;
      if (!(style_of(hwnd) & ES_MULTILINE)) {
        size_t cut = s->text.find_first_of("\r\n");
        if (cut != std::string::npos) s->text.resize(cut);
      }
      sync_text(hwnd, s);
    }
    return r;
  }
  case WM_CREATE:
    if (!s) set_ctl(hwnd, new EditState);
    return 0;
  case WM_GETDLGCODE: {
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    if (HWND combo = in_combo(hwnd))
      code |= SendMessage(combo, WM_GETDLGCODE, wParam, lParam) & DLGC_WANTALLKEYS;
    const MSG *m = (const MSG *)lParam;
    if (multiline(hwnd) && m && m->message == WM_KEYDOWN && m->wParam == VK_RETURN &&
        (style_of(hwnd) & ES_WANTRETURN))
      code |= DLGC_WANTALLKEYS;
    return code;
  }
  case WM_CUT:
    if (readonly(hwnd)) return 0;
    if (copy_sel(hwnd, s)) clear_sel(hwnd, s);
    return 0;
  case WM_COPY: copy_sel(hwnd, s); return 0;
  case WM_PASTE: paste(hwnd, s); return 0;
  case WM_CLEAR:
    if (readonly(hwnd)) return 0;
    clear_sel(hwnd, s);
    return 0;
  case WM_CHAR: key_char(hwnd, s, (unsigned char)wParam); return 0;
  case WM_KEYDOWN:
    if (HWND combo = in_combo(hwnd)) {
      // The combo box's keys: list moves, F4, and Enter/Esc while open.
      bool dropped = SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
      if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_F4 || wParam == VK_PRIOR ||
          wParam == VK_NEXT || (dropped && (wParam == VK_RETURN || wParam == VK_ESCAPE)))
        return SendMessage(combo, WM_KEYDOWN, wParam, lParam);
    }
    key_down(hwnd, s, (UINT)wParam);
    return 0;
  case WM_SYSKEYDOWN:
    if (HWND combo = in_combo(hwnd); combo && (wParam == VK_DOWN || wParam == VK_UP))
      return SendMessage(combo, WM_SYSKEYDOWN, wParam, lParam);
    break;
  case WM_SETFOCUS:
    s->focus = true;
    invalidate(hwnd);
    notify_parent(hwnd, EN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    s->focus = false;
    s->typing = false;
    invalidate(hwnd);
    notify_parent(hwnd, EN_KILLFOCUS);
    return 0;
  case WM_ENABLE: invalidate(hwnd); return 0;
  case WM_SETFONT:
    s->font = (HFONT)wParam;
    if (lParam) invalidate(hwnd);
    return 0;
  case WM_GETFONT: return (LRESULT)s->font;
  case WM_ERASEBKGND: return 1;
  case WM_PAINT: paint_edit(hwnd, s); return 0;
  case WM_VSCROLL:
    if (multiline(hwnd)) on_vscroll(hwnd, s, (int)LOWORD(wParam), (short)LOWORD(lParam));
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace

} // namespace cvdlg

// Edit sessions of text objects (rs2edit.h): the caret, the selection and
// the modes of a text object while it is edited in place, the keys and
// editing commands that change its text, mouse presses that place the
// caret, and the editor properties its owner sets and reads.
//
// The text itself stays the object's text (texts of the shared state), so
// whoever draws the object draws what the user typed. A session ends with
// Rs2EditClose or when the object is destroyed; in the second case the
// release hook tells the owner first. Offsets are byte offsets into the
// 1252 text, always kept within it.
#include "internal.h"

#include "rs2edit.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// State of one open edit session. The selection runs between anchor and caret in either order;
// equal offsets mean no selection. A new session is inactive, so Rs2EditKey ignores keys until
// Rs2EditActivate turns it on.
struct Session {
  size_t anchor = 0, caret = 0;
  bool overwrite = false, active = false, focus = false, editing = false, suspended = false;
  bool multiline = false;
  uint8_t ld = 0;
  // One width serves for all characters when a mouse x is turned into a text offset;
  // Rs2EditSetCharWidth keeps it at 1 or more.
  int32_t charWidth = 120;
  int32_t view[2] = {0, 0};
  uint16_t displayFlags = 0;
  std::unordered_map<uint16_t, int32_t> words; // other word properties, kept for the owner
  const void *look = nullptr;
};

// Keyed by the object's address. An unordered_map keeps its elements in place when it grows, so a
// Session pointer from find stays valid until that session itself is erased.
std::unordered_map<const void *, Session> &sessions() {
  static std::unordered_map<const void *, Session> s;
  return s;
}
// One hook serves all sessions; null means nobody is told.
RS2EDITRELEASE g_release = nullptr;

Session *find(const void *o) {
  auto it = sessions().find(o);
  return it == sessions().end() ? nullptr : &it->second;
}

// Returns a copy, so callers can go on reading the old text after store has replaced it. The
// explicit length keeps embedded zero bytes.
std::string textOf(const void *o) {
  size_t n = 0;
  const char *t = Rs2GetObjectText(o, &n);
  return std::string(t, n);
}

// Writes the text back and pulls both offsets within its new length, which keeps them valid when
// the text gets shorter.
void store(void *o, Session &s, const std::string &t) {
  Rs2SetObjectText(o, t.data(), t.size());
  s.anchor = std::min(s.anchor, t.size());
  s.caret = std::min(s.caret, t.size());
}

size_t selLow(const Session &s) { return std::min(s.anchor, s.caret); }
size_t selHigh(const Session &s) { return std::max(s.anchor, s.caret); }

// Replaces the selection by ins; false (nothing changed) when the mask refuses the result.
bool replaceSelection(void *o, Session &s, const std::string &ins, RS2EDITMASK mask, const void *ctx) {
  std::string t = textOf(o);
  size_t a = selLow(s), b = selHigh(s);
  // In overwrite mode, typing without a selection takes the place of the next character: "abc"
  // with the caret at 1 and "X" typed becomes "aXc". At a '\r' the character is inserted instead,
  // so typing at a line's end does not eat the line break.
  if (a == b && s.overwrite && !ins.empty() && a < t.size() && t[a] != '\r') b = a + 1;
  std::string next = t.substr(0, a) + ins + t.substr(b);
  // The mask judges the whole resulting text, not just the typed part, and does so before the
  // object or the session has changed.
  if (mask && !mask(next.data(), next.size(), ctx)) return false;
  s.anchor = s.caret = a + ins.size();
  store(o, s, next);
  s.editing = true;
  return true;
}

// Bytes from 0xC0 up count as word characters because the accented letters of 1252 lie there. The
// cast is needed since isalnum is undefined for negative char values.
bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0xC0;
}

// Skips separators first, then the word before them: in "ab, cd", offset 4 leads to 0.
size_t wordLeft(const std::string &t, size_t p) {
  while (p > 0 && !isWordChar(t[p - 1])) --p;
  while (p > 0 && isWordChar(t[p - 1])) --p;
  return p;
}
// Passes the rest of the word and the separators behind it, so it stops where the next word
// starts: in "ab, cd", offset 0 leads to 4.
size_t wordRight(const std::string &t, size_t p) {
  while (p < t.size() && isWordChar(t[p])) ++p;
  while (p < t.size() && !isWordChar(t[p])) ++p;
  return p;
}
size_t lineStart(const std::string &t, size_t p) {
  while (p > 0 && t[p - 1] != '\n') --p;
  return p;
}
// Stops in front of the line break, so the result is still an offset on the same line.
size_t lineEnd(const std::string &t, size_t p) {
  while (p < t.size() && t[p] != '\r' && t[p] != '\n') ++p;
  return p;
}
// One character left or right; "\r\n" counts as one.
size_t charLeft(const std::string &t, size_t p) {
  if (p >= 2 && t[p - 1] == '\n' && t[p - 2] == '\r') return p - 2;
  return p ? p - 1 : 0;
}
size_t charRight(const std::string &t, size_t p) {
  if (p + 1 < t.size() && t[p] == '\r' && t[p + 1] == '\n') return p + 2;
  return std::min(t.size(), p + 1);
}
// Keeps the column, counted in bytes, and cuts it to the length of the target line: in
// "abcd\r\nxy", down from offset 3 gives min(6 + 3, 8) = 8. Down on the last line goes to the end
// of the text, up on the first line to 0. The column is not remembered, so after a short line the
// shorter one counts.
size_t lineUpDown(const std::string &t, size_t p, bool down) {
  size_t start = lineStart(t, p), column = p - start;
  if (down) {
    size_t e = lineEnd(t, p);
    if (e >= t.size()) return t.size();
    size_t next = charRight(t, e);
    return std::min(next + column, lineEnd(t, next));
  }
  if (!start) return 0;
  size_t prev = lineStart(t, charLeft(t, start));
  return std::min(prev + column, lineEnd(t, prev));
}

// The move actions must stay consecutive from A_LEFT to A_PAGEBOTTOM, because command recognises
// their selecting forms by range. Such a form is the move plus A_SELECT: A_RIGHT is 2049, its
// selecting form 2305.
enum : uint16_t {
  A_LEFT = 2048,
  A_RIGHT,
  A_UP,
  A_DOWN,
  A_WORDLEFT,
  A_WORDRIGHT,
  A_HOME,
  A_END,
  A_LINESTART,
  A_LINEEND,
  A_TOP,
  A_BOTTOM,
  A_PAGETOP,
  A_FWD3,
  A_BACK3,
  A_PAGEBOTTOM,
  A_SELECT = 256,
  A_DELLEFT = 2560,
  A_DELRIGHT = 2561,
  A_DELWORD = 2562,
  A_CLEAR = 2568,
  A_INSERT = 2576,
};

// The caret position a move action leads to; npos when it is no move.
size_t moveTarget(const Session &s, const std::string &t, uint16_t a) {
  size_t p = s.caret;
  switch (a) {
  case A_LEFT: return s.anchor != s.caret ? selLow(s) : charLeft(t, p);
  case A_RIGHT: return s.anchor != s.caret ? selHigh(s) : charRight(t, p);
  case A_UP: return lineUpDown(t, p, false);
  case A_DOWN: return lineUpDown(t, p, true);
  case A_WORDLEFT: return wordLeft(t, p);
  case A_WORDRIGHT: return wordRight(t, p);
  case A_HOME:
  // Without multiline the whole text is one line, so line moves go to its very start or end.
  case A_LINESTART: return s.multiline ? lineStart(t, p) : 0;
  case A_END:
  case A_LINEEND: return s.multiline ? lineEnd(t, p) : t.size();
  case A_TOP:
  case A_PAGETOP: return 0;
  case A_BOTTOM:
  case A_PAGEBOTTOM: return t.size();
  default: return std::string::npos;
  }
}

// Returns true when the action is known, even if it changed nothing, and false when it is not.
// Moves are tried first; the rest are edits and the insert toggle.
bool command(void *o, Session &s, uint16_t a) {
  std::string t = textOf(o);
  bool select = a >= A_LEFT + A_SELECT && a <= A_PAGEBOTTOM + A_SELECT;
  size_t to = moveTarget(s, t, select ? uint16_t(a - A_SELECT) : a);
  if (to != std::string::npos) {
    s.caret = to;
    // A plain move takes the anchor along and so drops the selection; a selecting move leaves it
    // where it was.
    if (!select) s.anchor = to;
    return true;
  }
  switch (a) {
  case A_DELLEFT:
  case A_DELRIGHT:
  case A_DELWORD: {
    // With nothing selected, the anchor is moved to span what is to be deleted, so all three
    // deletions end in the same replaceSelection call.
    if (s.anchor == s.caret) {
      if (a == A_DELLEFT) s.anchor = charLeft(t, s.caret);
      if (a == A_DELWORD) s.anchor = wordLeft(t, s.caret);
      if (a == A_DELRIGHT) s.anchor = charRight(t, s.caret);
    }
    // Still no span: the caret stood at the edge of the text. The key counts as handled, and
    // editing is not set.
    if (s.anchor == s.caret) return true;
    bool ow = s.overwrite;
    s.overwrite = false;
    // The null mask lets a deletion through whatever text remains.
    replaceSelection(o, s, "", nullptr, nullptr);
    s.overwrite = ow;
    return true;
  }
  case A_CLEAR:
    s.anchor = s.caret = 0;
    store(o, s, "");
    s.editing = true;
    return true;
  case A_INSERT: s.overwrite = !s.overwrite; return true;
  default: return false;
  }
}

} // namespace

namespace rs2 {
// The text class's property slots: an editing object answers its editor
// properties, every other id (and an object without a session) goes to the
// base class.
uint16_t textSetProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  // With a session open, Rs2EditSetProperty accepts every id and keeps unlisted ones in words, so
  // only the name goes on to the base class.
  if (find(self) && prop != RS2PROP_NAME && Rs2EditSetProperty(self, prop, value) == 0) return 0;
  // The slot is taken from the base class and not from the object's own class, whose slot 14 is
  // this very function and would call itself without end.
  auto base = Rs2Slot<RS2_SETPROP>(Rs2ObjectBaseClass(), 14);
  return base ? base(self, prop, w, value) : uint16_t(RS2ERR_BADPROPERTY);
}
uint16_t textGetProperty(void *self, uint16_t prop, uint16_t w, void *value) {
  // A null value pointer or a failed text value makes the editor call fail, and the base class
  // then gets the request.
  if (find(self) && prop != RS2PROP_NAME && Rs2EditGetProperty(self, prop, value) == 0) return 0;
  auto base = Rs2Slot<RS2_GETPROP>(Rs2ObjectBaseClass(), 15);
  return base ? base(self, prop, w, value) : uint16_t(RS2ERR_BADPROPERTY);
}

void endEditSession(void *object) {
  auto it = sessions().find(object);
  if (it == sessions().end()) return;
  // The session is erased before the hook runs, so the hook already finds the object without one.
  // The object itself must still be readable, as its owner is taken from its head.
  sessions().erase(it);
  if (g_release) g_release(object, Rs2Head(object)->owner);
}
} // namespace rs2

extern "C" {

// The object must be live before its head is read for the class. Opening again replaces the old
// session with fresh defaults, the caret at the end of the text.
uint16_t Rs2EditOpen(void *text, uint8_t ld) {
  if (!text || !Rs2IsLiveObject(text) || !Rs2IsKindOf(Rs2Head(text)->cls, Rs2TextClass(nullptr)))
    return SRVERR_FAILED;
  Session s;
  s.ld = ld;
  s.anchor = s.caret = textOf(text).size();
  sessions()[text] = s;
  return 0;
}

int Rs2EditIsOpen(const void *text) { return find(text) ? 1 : 0; }

// Ends the session without calling the release hook, unlike endEditSession.
void Rs2EditClose(void *text) { sessions().erase(text); }

uint16_t Rs2EditSetProperty(void *text, uint16_t id, const void *value) {
  Session *s = find(text);
  if (!s) return RS2ERR_BADPROPERTY;
  // A null pointer reads as 0, so it switches a flag off or moves an offset to the start.
  auto word = [&] { return value ? *static_cast<const int32_t *>(value) : 0; };
  switch (id) {
  case RS2EP_VALUE: {
    auto *v = static_cast<const VALUEREC *>(value);
    std::string t;
    // A blank, non-text or null value empties the object's text.
    if (v && !(v->flags & RS2VF_BLANK) && (v->type == RS2VT_TEXT || v->type == RS2VT_FMTTEXT) && v->data.text)
      t = v->data.text;
    s->anchor = s->caret = t.size();
    store(text, *s, t);
    // A value set by the owner does not count as an edit by the user.
    s->editing = false;
    return 0;
  }
  case RS2EP_MULTILINE: s->multiline = word() != 0; return 0;
  case RS2EP_OVERWRITE: s->overwrite = word() != 0; return 0;
  case RS2EP_SELSTART:
    // Negative offsets become 0 and large ones the text length: with 5 bytes of text, 9 gives 5.
    // The start may lie behind the end, since selLow and selHigh sort them.
    s->anchor = std::min<size_t>(size_t(std::max(0, word())), textOf(text).size());
    return 0;
  case RS2EP_SELEND: s->caret = std::min<size_t>(size_t(std::max(0, word())), textOf(text).size()); return 0;
  case RS2EP_VIEWPOS:
    if (value) std::memcpy(s->view, value, sizeof s->view);
    return 0;
  case RS2EP_DISPLAYFLAGS: s->displayFlags = uint16_t(word()); return 0;
  case RS2EP_EDITING: s->editing = word() != 0; return 0;
  // Keeps the pointer itself, not what it points to.
  case RS2EP_LOOK: s->look = value; return 0;
  default: s->words[id] = word(); return 0;
  }
}

uint16_t Rs2EditGetProperty(void *text, uint16_t id, void *value) {
  Session *s = find(text);
  if (!s || !value) return RS2ERR_BADPROPERTY;
  auto *w = static_cast<int32_t *>(value);
  switch (id) {
  case RS2EP_VALUE: {
    auto *v = static_cast<VALUEREC *>(value);
    Rs2InitValue(v);
    v->type = RS2VT_FMTTEXT;
    return Rs2SetTextValue(v, textOf(text).c_str());
  }
  case RS2EP_MULTILINE: *w = s->multiline; return 0;
  case RS2EP_OVERWRITE: *w = s->overwrite; return 0;
  case RS2EP_SELSTART: *w = int32_t(s->anchor); return 0;
  case RS2EP_SELEND: *w = int32_t(s->caret); return 0;
  case RS2EP_VIEWPOS: std::memcpy(value, s->view, sizeof s->view); return 0;
  case RS2EP_DISPLAYFLAGS: *w = s->displayFlags; return 0;
  case RS2EP_EDITING: *w = s->editing; return 0;
  // An id that was never set reads as 0 and is no error.
  default: {
    auto it = s->words.find(id);
    *w = it == s->words.end() ? 0 : it->second;
    return 0;
  }
  }
}

// Returns 1 when the key is used up and 0 when the caller may still handle it, as with Enter in a
// single-line text.
int Rs2EditKey(void *text, uint16_t ch, EVENTPACKET *packet, const void *, RS2EDITMASK mask,
               const void *ctx) {
  Session *s = find(text);
  if (!s || !s->active) return 0;
  std::string ins;
  if (ch == 8) return command(text, *s, A_DELLEFT), 1;
  if (ch == 13 && s->multiline)
    ins = "\r\n";
  else if (ch >= 32 && ch <= 255)
    ins = std::string(1, char(ch));
  else
    return 0;
  // A line break is not shown to the mask. A refused character is reported through the packet's
  // result, yet the key still counts as used.
  if (!replaceSelection(text, *s, ins, ch == 13 ? nullptr : mask, ctx) && packet) packet->result = 1;
  return 1;
}

int Rs2EditCommand(void *text, uint16_t action, uint16_t) {
  Session *s = find(text);
  return s ? command(text, *s, action) : 0;
}

uint32_t Rs2EditAction(void *text, uint16_t action) {
  Session *s = find(text);
  return s && command(text, *s, action) ? 0 : 0;
}

void Rs2EditActivate(void *text, int on, int) {
  if (Session *s = find(text)) {
    s->active = on != 0;
    // Deactivating takes the focus away too, but activating does not give it.
    if (!on) s->focus = false;
  }
}
int Rs2EditIsActive(const void *text) {
  const Session *s = find(text);
  return s && s->active ? 1 : 0;
}
void Rs2EditSetFocus(void *text, int on) {
  // The flag is tested only at this moment; setting it later does not take away a focus already
  // held.
  if (Session *s = find(text)) s->focus = on && !(s->displayFlags & RS2ED_NOFOCUS);
}
int Rs2EditHasFocus(const void *text) {
  const Session *s = find(text);
  return s && s->focus ? 1 : 0;
}
void Rs2EditSuspendUpdate(void *text, int on, int) {
  if (Session *s = find(text)) s->suspended = on != 0;
}
int Rs2EditUpdatesSuspended(const void *text) {
  const Session *s = find(text);
  return s && s->suspended ? 1 : 0;
}

const char *Rs2EditGetText(const void *text, size_t *length) { return Rs2GetObjectText(text, length); }

// Works without a session as well. The editing state stays as it was, unlike when RS2EP_VALUE sets
// the text.
void Rs2EditSetText(void *text, const char *value, size_t length) {
  Rs2SetObjectText(text, value, value ? length : 0);
  if (Session *s = find(text)) s->anchor = s->caret = value ? length : 0;
}

int Rs2EditIsEditing(const void *text) {
  const Session *s = find(text);
  return s && s->editing ? 1 : 0;
}
void Rs2EditSetEditing(void *text, int on) {
  if (Session *s = find(text)) s->editing = on != 0;
}

uint16_t Rs2EditMouseButton(void *text, uint16_t kind, int32_t x, int32_t, uint16_t keys, uint16_t) {
  Session *s = find(text);
  if (!s) return 0;
  // Adding half a width rounds to the nearest gap between characters: with width 120, x = 170
  // gives 1 and x = 190 gives 2.
  std::string t = textOf(text);
  size_t p =
      std::min(t.size(), size_t(std::max<int32_t>(0, (x + s->charWidth / 2) / std::max(1, s->charWidth))));
  if (kind == RS2EM_DOUBLE) {
    // Starting one character further right finds the word that begins at the press: in "ab cd"
    // with p = 3, wordLeft from 4 gives 3, while from 3 it would give 0.
    s->anchor = wordLeft(t, std::min(t.size(), p + 1));
    size_t e = s->anchor;
    while (e < t.size() && isWordChar(t[e])) ++e;
    s->caret = e;
  } else if (kind == RS2EM_DOWN) {
    s->caret = p;
    if (!(keys & 0x0004)) s->anchor = p; // MK_SHIFT extends the selection
  }
  return 0;
}

uint16_t Rs2EditMouseMove(void *text, int32_t x, int32_t, uint16_t keys) {
  Session *s = find(text);
  if (!s || !(keys & 0x0001)) return 0; // only while the left button is held
  std::string t = textOf(text);
  // Only the caret follows the mouse; the anchor stays at the press, so dragging extends the
  // selection.
  s->caret =
      std::min(t.size(), size_t(std::max<int32_t>(0, (x + s->charWidth / 2) / std::max(1, s->charWidth))));
  return 0;
}

void Rs2SetEditReleaseHook(RS2EDITRELEASE hook) { g_release = hook; }

void Rs2EditSetCharWidth(void *text, int32_t twips) {
  if (Session *s = find(text)) s->charWidth = std::max<int32_t>(1, twips);
}

} // extern "C"

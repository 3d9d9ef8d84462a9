// The answer-script driver: answers dialogs, message boxes, file and
// directory dialogs and popup menus from a text file (docs/answers.md),
// and reads the script's window-input lines (clicks, drags, keys, text,
// commands) for the program that runs them (CvAnswerScriptInput).
//
// Each line is one answer, used once, in file order: a dialog, box, file,
// dir or menu request takes the first unused line of its kind whose
// selector matches. Texts are UTF-8 in the file and turned into 1252 here,
// the code page of everything inside the system.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "ctl_state.h"
#include "win/cp1252.h"

namespace cvdlg {
namespace {

// One lexical unit of a script line. Text is a quoted string, already unescaped and in code page
// 1252. Word is bare text kept as the bytes of the file. The parsers rely on the difference: a
// quoted "cancel" is a path, a bare cancel is the keyword.
struct Token {
  enum Kind { Word, Text, Bar, Arrow } kind;
  std::string s;
};

// Converts UTF-8 to 1252 and answers false on a malformed or cut-off sequence, or on a character
// the code page lacks. Four-byte sequences fall into the final else, since 1252 has no character
// that high. For example "ä" is C3 A4, giving (3 << 6) | 0x24 = 0xE4, which is stored as that one
// byte. After a failure, out holds only the part converted so far.
bool to1252(const std::string &u, std::string &out) {
  out.clear();
  for (size_t i = 0; i < u.size();) {
    unsigned char c = (unsigned char)u[i];
    uint32_t cp;
    size_t n;
    if (c < 0x80) {
      cp = c;
      n = 1;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < u.size()) {
      cp = ((c & 0x1F) << 6) | ((unsigned char)u[i + 1] & 0x3F);
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && i + 2 < u.size()) {
      cp = ((c & 0x0F) << 12) | (((unsigned char)u[i + 1] & 0x3F) << 6) | ((unsigned char)u[i + 2] & 0x3F);
      n = 3;
    } else {
      return false;
    }
    // The code point above was built without looking at the top bits of the following bytes. This
    // rejects a sequence whose later bytes are not of the form 10xxxxxx.
    for (size_t k = 1; k < n; ++k)
      if (((unsigned char)u[i + k] & 0xC0) != 0x80) return false;
    i += n;
    // In these ranges the 1252 byte equals the code point. Anything else must be found in the
    // table of the 32 bytes from 0x80, where the index gives the byte: index 5 becomes 0x85.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back((char)cp);
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (cvcp::k1252High[k] == cp) found = k;
    if (found < 0) return false;
    out.push_back((char)(0x80 + found));
  }
  return true;
}

// The inverse, for texts of the system in messages on stderr.
std::string from1252(const std::string &a) { return cvcp::Cp1252ToUtf8(a); }

// Splits one line into tokens. A blank or comment line leaves out empty and still succeeds, which
// the installer uses to skip it. out must be empty on entry, because the comment test below looks
// at it.
bool tokenize(const std::string &line, std::vector<Token> &out, std::string &err) {
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // '#' starts a comment only before the first token. Later in the line it belongs to a word, so
    // that "menu #5" and "select 10 #2" can give numbers.
    if (c == '#' && (i == 0 || out.empty())) break;
    if (c == '|') {
      out.push_back({Token::Bar, "|"});
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < line.size() && line[i + 1] == '>') {
      out.push_back({Token::Arrow, "->"});
      i += 2;
      continue;
    }
    if (c == '"') {
      std::string s;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        // A backslash takes the next character literally, except that \n and \t become newline and
        // tab. Paths therefore need doubled backslashes: "C:\\new" gives C:\new, while "C:\new"
        // would give C:, a newline and ew.
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          s.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e);
          continue;
        }
        if (d == '"') {
          closed = true;
          break;
        }
        s.push_back(d);
      }
      if (!closed) {
        err = "Text ohne schließendes Anführungszeichen";
        return false;
      }
      std::string conv;
      // Escapes are resolved on the UTF-8 bytes before the conversion. This works because the
      // bytes of a multi-byte character are all 0x80 or above and cannot be mistaken for a quote
      // or a backslash.
      if (!to1252(s, conv)) {
        err = "Text mit einem Zeichen, das die Codepage 1252 nicht hat";
        return false;
      }
      out.push_back({Token::Text, conv});
      continue;
    }
    std::string w;
    // A word also ends at a bar, a quote or "->" without a space before it. A '-' not followed by
    // '>' stays in the word, so an offset such as +10,-5 is one token. The checks above have
    // handled every character that stops this loop, so at least one character is taken and the
    // outer loop moves on.
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '|' && line[i] != '"' &&
           line[i] != '\r' && !(line[i] == '-' && i + 1 < line.size() && line[i + 1] == '>'))
      w.push_back(line[i++]);
    out.push_back({Token::Word, w});
  }
  return true;
}

// Turns a button name, with or without the ID prefix, or a number into an id, or -1 if it is
// neither. It also reads the control numbers of dialog actions, so "press OK" and "press 1" mean
// the same.
int button_id(const std::string &w) {
  static const struct {
    const char *name;
    int id;
  } names[] = {{"OK", IDOK},         {"CANCEL", IDCANCEL}, {"ABORT", IDABORT}, {"RETRY", IDRETRY},
               {"IGNORE", IDIGNORE}, {"YES", IDYES},       {"NO", IDNO}};
  std::string u = w;
  // More than two characters are required, so a bare "ID" is not cut down to nothing. Only the
  // name lookup uses the shortened copy; the number is read from the whole word.
  if (u.size() > 2 && (u[0] == 'I' || u[0] == 'i') && (u[1] == 'D' || u[1] == 'd')) u = u.substr(2);
  for (auto &n : names)
    if (equal_ci(u, n.name)) return n.id;
  char *end = nullptr;
  // Base 0 also accepts hexadecimal and octal: 0x3E9 is 1001, and 010 is 8. Dialog selectors, in
  // contrast, are read in base 10.
  long v = strtol(w.c_str(), &end, 0);
  if (!w.empty() && end && *end == 0 && v >= 0 && v <= 0xFFFF) return (int)v;
  return -1;
}

// The table is indexed by the id itself, so its order must follow IDOK = 1 to IDNO = 7. Other ids
// are shown as numbers.
std::string button_name(int id) {
  static const char *names[] = {"", "OK", "CANCEL", "ABORT", "RETRY", "IGNORE", "YES", "NO"};
  return id > 0 && id <= IDNO ? names[id] : std::to_string(id);
}

// One step of a dialog line. Which fields count depends on the verb: text for set and type, text
// or index for select and dblclick, value for check and uncheck. "next" uses none of them, not
// even id.
struct Action {
  std::string verb; // set, type, check, uncheck, select, dblclick, press, next
  int id = 0;
  std::string text;
  int value = 1;
  // Zero-based or not as the driver takes it; -1 means the entry is chosen by text.
  int index = -1;
};

// One parsed answer line. used is set as soon as a request takes the line, even if the answer then
// turns out not to fit, so a line is never tried twice.
struct Answer {
  enum Kind { Dialog, Box, File, Dir, Menu } kind;
  int line = 0;
  bool used = false;
  // selector
  bool any = false;
  // -1 means the line does not select by number; 0 is a number the selector accepts.
  int id = -1;
  std::string text;
  // results
  std::vector<Action> actions; // dialog
  int answer = 0;              // box
  bool save = false;           // file
  bool cancel = false;         // file, dir, menu none
  std::string path;            // file, dir, menu text
  UINT menuId = 0;
};

// Everything read from one answer file together with the progress made through it. Installing
// another file replaces the whole object, so used marks, error count and pending steps start
// afresh.
struct Script {
  std::string path;
  int errors = 0; // lines found wrong while answering
  std::vector<Answer> answers;
  std::vector<CvInputStep> input; // window input, in file order
  // A dialog answered in steps ("next"): the actions still to run.
  std::vector<std::pair<HWND, std::vector<Action>>> pending;
};

// The script in force, or null before the first successful install. The callbacks work on their
// own shared_ptr copy, which keeps the script alive until they return even if an install replaces
// this one meanwhile.
std::shared_ptr<Script> g_script;

// Reads the actions from token k on, each introduced by a bar. For example, 'dialog 100 | set 101
// "A" | next | press OK' gives set, next and press with id 1. No actions at all is valid too: such
// a line is used up without doing anything.
bool parse_actions(const std::vector<Token> &t, size_t k, Answer &a, std::string &err) {
  while (k < t.size()) {
    if (t[k].kind != Token::Bar) {
      err = "'|' expected before an action";
      return false;
    }
    ++k;
    if (k >= t.size() || t[k].kind != Token::Word) {
      err = "nach '|' fehlt eine Aktion";
      return false;
    }
    Action act;
    act.verb = t[k].s;
    for (char &c : act.verb) c = (char)fold((unsigned char)c);
    ++k;
    if (act.verb == "next") {
      a.actions.push_back(act);
      continue;
    }
    // The id is assigned inside the condition, after the checks that the token exists and is a
    // word. button_id's -1 makes it an error.
    if (k >= t.size() || t[k].kind != Token::Word || (act.id = button_id(t[k].s)) < 0) {
      err = "nach '" + act.verb + "' fehlt die Nummer eines Steuerelements";
      return false;
    }
    ++k;
    if (act.verb == "set" || act.verb == "type" || act.verb == "select" || act.verb == "dblclick") {
      if (k < t.size() && t[k].kind == Token::Text) {
        act.text = t[k].s;
      } else if (k < t.size() && t[k].kind == Token::Word && t[k].s.size() > 1 && t[k].s[0] == '#' &&
                 act.verb != "set" && act.verb != "type") {
        // "#2" selects by index 2 instead of by text. Only select and dblclick get here; set and
        // type insist on a quoted text.
        act.index = atoi(t[k].s.c_str() + 1);
      } else {
        err = "nach '" + act.verb + " " + std::to_string(act.id) + "' fehlt ein Text";
        return false;
      }
      ++k;
    } else if (act.verb == "check") {
      // The state is optional: "check 10" keeps the default value 1, while "check 10 2" asks for
      // the indeterminate state.
      if (k < t.size() && t[k].kind == Token::Word) {
        act.value = atoi(t[k].s.c_str());
        if (act.value < 0 || act.value > 2) {
          err = "der Zustand nach check ist 0, 1 oder 2";
          return false;
        }
        ++k;
      }
    } else if (act.verb == "uncheck") {
      act.value = 0;
    } else if (act.verb != "press") {
      err = "unbekannte Aktion '" + act.verb + "'";
      return false;
    }
    a.actions.push_back(act);
  }
  return true;
}

// Parses an answer line into a. t must not be empty, since the first token is read at once; the
// caller skips empty lines. Apart from dialog, each kind checks the exact token count, so extra
// words at the end of a line are an error.
bool parse_line(const std::vector<Token> &t, Answer &a, std::string &err) {
  std::string kind = t[0].s;
  for (char &c : kind) c = (char)fold((unsigned char)c);
  if (t[0].kind != Token::Word) {
    err = "eine Zeile beginnt mit dialog, box, file, dir, menu oder einer Fenstereingabe (click, drag, key "
          "...)";
    return false;
  }
  // Reads the one token that says which dialog or box is meant and sets exactly one of text, any
  // or id. What follows therefore starts at index 2.
  auto selector = [&](size_t k) -> bool {
    if (k >= t.size()) {
      err = "es fehlt, welcher Dialog gemeint ist";
      return false;
    }
    if (t[k].kind == Token::Text) {
      a.text = t[k].s;
      return true;
    }
    if (t[k].kind == Token::Word && t[k].s == "*") {
      a.any = true;
      return true;
    }
    if (t[k].kind == Token::Word) {
      char *end = nullptr;
      long v = strtol(t[k].s.c_str(), &end, 10);
      if (end && *end == 0 && v >= 0 && v <= 0xFFFF) {
        a.id = (int)v;
        return true;
      }
    }
    err = "ein Dialog wird durch eine Nummer, einen Text in Anführungszeichen oder * gewählt";
    return false;
  };
  if (kind == "dialog") {
    a.kind = Answer::Dialog;
    if (!selector(1)) return false;
    return parse_actions(t, 2, a, err);
  }
  if (kind == "box") {
    a.kind = Answer::Box;
    if (!selector(1)) return false;
    // The count is tested first, which makes the later accesses to t[2] and t[3] valid. The answer
    // may be a number as well as a name.
    if (t.size() != 4 || t[2].kind != Token::Arrow || t[3].kind != Token::Word ||
        (a.answer = button_id(t[3].s)) < 0) {
      err = "erwartet: box \"Text\" -> ANTWORT";
      return false;
    }
    return true;
  }
  if (kind == "file") {
    a.kind = Answer::File;
    if (t.size() != 3 || t[1].kind != Token::Word) {
      err = "erwartet: file open|save \"Pfad\" oder file open|save cancel";
      return false;
    }
    std::string how = t[1].s;
    if (equal_ci(how, "save"))
      a.save = true;
    else if (!equal_ci(how, "open")) {
      err = "erwartet: file open oder file save";
      return false;
    }
    if (t[2].kind == Token::Text)
      a.path = t[2].s;
    else if (t[2].kind == Token::Word && equal_ci(t[2].s, "cancel"))
      a.cancel = true;
    else {
      err = "erwartet: ein Pfad in Anführungszeichen oder cancel";
      return false;
    }
    return true;
  }
  if (kind == "dir") {
    a.kind = Answer::Dir;
    if (t.size() == 2 && t[1].kind == Token::Text) {
      a.path = t[1].s;
      return true;
    }
    if (t.size() == 2 && t[1].kind == Token::Word && equal_ci(t[1].s, "cancel")) {
      a.cancel = true;
      return true;
    }
    err = "erwartet: dir \"Pfad\" oder dir cancel";
    return false;
  }
  if (kind == "menu") {
    a.kind = Answer::Menu;
    if (t.size() == 2 && t[1].kind == Token::Text) {
      a.path = t[1].s;
      return true;
    }
    if (t.size() == 2 && t[1].kind == Token::Word && equal_ci(t[1].s, "none")) {
      a.cancel = true;
      return true;
    }
    if (t.size() == 2 && t[1].kind == Token::Word && t[1].s.size() > 1 && t[1].s[0] == '#') {
      a.menuId = (UINT)atoi(t[1].s.c_str() + 1);
      // 0 is refused because menu_answer takes a menuId of 0 to mean that the entry is given by
      // its text. The comma expression sets the message and yields false.
      return a.menuId != 0 || (err = "die Menünummer ist nicht 0", false);
    }
    err = "erwartet: menu \"Eintrag\", menu #Nummer oder menu none";
    return false;
  }
  err = "unbekannte Zeilenart '" + t[0].s + "'";
  return false;
}

// ---- window input lines ----------------------------------------------------

bool is_input_kind(const std::string &kind) {
  // Must agree with the branches of parse_input. Its last branch takes whatever is left as a
  // command, so a kind added only here would be parsed as one.
  return kind == "click" || kind == "dblclick" || kind == "drag" || kind == "key" || kind == "text" ||
         kind == "command" || kind == "action" || kind == "wait" || kind == "drop";
}

// "X,Y" or "+DX,-DY" (the sign makes it an offset).
bool parse_point(const std::string &w, CvInputTarget &t) {
  size_t comma = w.find(',');
  if (comma == std::string::npos || comma == 0 || comma + 1 >= w.size()) return false;
  char *end = nullptr;
  std::string xs = w.substr(0, comma), ys = w.substr(comma + 1);
  long x = strtol(xs.c_str(), &end, 10);
  if (!end || *end) return false;
  long y = strtol(ys.c_str(), &end, 10);
  if (!end || *end) return false;
  t.point = true;
  // The sign of X alone decides: "+5,3" and "-5,3" are offsets, while "5,-3" is an absolute point
  // with a negative Y.
  t.relative = xs[0] == '+' || xs[0] == '-';
  t.x = (int)x, t.y = (int)y;
  return true;
}

// Answers the position in the table, 1 (body) to 9 (left). 0 means no such zone, which is why the
// first entry is a placeholder that the loop skips.
int zone_named(const std::string &w) {
  static const char *names[] = {"",      "body",        "topleft", "top",        "topright",
                                "right", "bottomright", "bottom",  "bottomleft", "left"};
  for (int i = 1; i < 10; ++i)
    if (equal_ci(w, names[i])) return i;
  return 0;
}

// A target at t[k]: "name" [ZONE], or a point. Answers the next index, 0 on error.
size_t parse_target(const std::vector<Token> &t, size_t k, CvInputTarget &out, std::string &err) {
  if (k >= t.size()) {
    err = "erwartet: ein Objekt (\"Name\") oder ein Punkt X,Y";
    return 0;
  }
  if (t[k].kind == Token::Text) {
    out.object = t[k].s;
    ++k;
    // The zone is optional, so a word that names none is left for the caller, such as the "to" of
    // a drag. After an object, "right" is taken as the zone; in 'click "A" body right' the zone is
    // already given and "right" is the mouse button.
    if (k < t.size() && t[k].kind == Token::Word && zone_named(t[k].s))
      out.zone = (unsigned)zone_named(t[k++].s);
    return k;
  }
  if (t[k].kind == Token::Word && parse_point(t[k].s, out)) return k + 1;
  err = "erwartet: ein Objekt (\"Name\") oder ein Punkt X,Y, nicht '" + t[k].s + "'";
  return 0;
}

// Answers the virtual-key code, or 0 for an unknown name. Letters and digits have their upper-case
// ASCII value as code, so "c" gives 0x43.
unsigned key_named(const std::string &w) {
  static const struct {
    const char *name;
    unsigned vk;
  } keys[] = {{"Tab", 0x09},   {"Enter", 0x0D},  {"Return", 0x0D}, {"Escape", 0x1B},   {"Esc", 0x1B},
              {"Space", 0x20}, {"PgUp", 0x21},   {"PgDn", 0x22},   {"End", 0x23},      {"Home", 0x24},
              {"Left", 0x25},  {"Up", 0x26},     {"Right", 0x27},  {"Down", 0x28},     {"Insert", 0x2D},
              {"Ins", 0x2D},   {"Delete", 0x2E}, {"Del", 0x2E},    {"Backspace", 0x08}};
  for (const auto &k : keys)
    if (equal_ci(w, k.name)) return k.vk;
  // F1 to F12 follow each other from 0x70, so F4 is 0x73. Comparing the number written back with
  // the text rejects "F05" and "F1x", which atoi would accept. A lone "F" goes on to the letter
  // case below.
  if ((w[0] == 'F' || w[0] == 'f') && w.size() > 1) {
    int n = atoi(w.c_str() + 1);
    if (n >= 1 && n <= 12 && std::to_string(n) == w.substr(1)) return 0x70 + n - 1;
  }
  if (w.size() == 1 && isalnum((unsigned char)w[0])) return (unsigned)toupper((unsigned char)w[0]);
  return 0;
}

// Strips modifiers from the front until no '+' with something after it is left, then looks up the
// rest. "Ctrl+Shift+F4" sets ctrl and shift and leaves "F4". Modifiers may come in any order.
bool parse_key(const std::string &w, CvInputStep &s, std::string &err) {
  std::string rest = w;
  for (;;) {
    size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    std::string mod = rest.substr(0, plus);
    if (equal_ci(mod, "Shift"))
      s.shift = true;
    else if (equal_ci(mod, "Ctrl"))
      s.ctrl = true;
    else if (equal_ci(mod, "Alt"))
      s.alt = true;
    else {
      err = "unbekannte Umschalttaste '" + mod + "' (Shift, Ctrl, Alt)";
      return false;
    }
    rest = rest.substr(plus + 1);
  }
  if (!(s.vk = key_named(rest))) {
    err = "unbekannte Taste '" + rest + "'";
    return false;
  }
  return true;
}

// Parses a window input line into s; kind must already be folded and accepted by is_input_kind.
// Targets start at index 1 or later, so parse_target's 0 can only mean an error.
bool parse_input(const std::vector<Token> &t, const std::string &kind, CvInputStep &s, std::string &err) {
  if (kind == "click" || kind == "dblclick") {
    s.kind = kind == "click" ? CvInputStep::Click : CvInputStep::DoubleClick;
    size_t k = parse_target(t, 1, s.from, err);
    if (!k) return false;
    // An offset needs a starting point, and a click has none. Only the end of a drag may be
    // relative.
    if (s.from.relative) {
      err = "ein Klick braucht einen Punkt des Dokuments, keinen Versatz";
      return false;
    }
    for (; k < t.size(); ++k) {
      const std::string &w = t[k].s;
      if (t[k].kind == Token::Word && equal_ci(w, "right"))
        s.right = true;
      else if (t[k].kind == Token::Word && equal_ci(w, "shift"))
        s.shift = true;
      else if (t[k].kind == Token::Word && equal_ci(w, "ctrl"))
        s.ctrl = true;
      else {
        err = "nach dem Ziel: right, shift oder ctrl, nicht '" + w + "'";
        return false;
      }
    }
    return true;
  }
  if (kind == "drag") {
    s.kind = CvInputStep::Drag;
    size_t k = parse_target(t, 1, s.from, err);
    if (!k) return false;
    if (s.from.relative) {
      err = "ein Ziehen beginnt an einem Objekt oder einem Punkt des Dokuments";
      return false;
    }
    if (k >= t.size() || t[k].kind != Token::Word || !equal_ci(t[k].s, "to")) {
      err = "erwartet: drag VON to NACH";
      return false;
    }
    // Here an offset is allowed: 'drag "A" to +10,-5' is passed on with relative set, and
    // resolving it is left to whoever runs the step.
    k = parse_target(t, k + 1, s.to, err);
    if (!k) return false;
    for (; k < t.size(); ++k) {
      if (t[k].kind == Token::Word && equal_ci(t[k].s, "shift"))
        s.shift = true;
      else if (t[k].kind == Token::Word && equal_ci(t[k].s, "ctrl"))
        s.ctrl = true;
      else {
        err = "nach dem Ziehen: shift oder ctrl, nicht '" + t[k].s + "'";
        return false;
      }
    }
    return true;
  }
  if (kind == "key") {
    s.kind = CvInputStep::Key;
    if (t.size() != 2 || t[1].kind != Token::Word) {
      err = "erwartet: key NAME (Tab, Shift+Tab, Ctrl+C, Delete, F4 ...)";
      return false;
    }
    return parse_key(t[1].s, s, err);
  }
  if (kind == "text") {
    s.kind = CvInputStep::Text;
    if (t.size() != 2 || t[1].kind != Token::Text) {
      err = "erwartet: text \"Zeichen\"";
      return false;
    }
    s.text = t[1].s;
    return true;
  }
  if (kind == "action") {
    s.kind = CvInputStep::Action;
    if (t.size() != 2 || t[1].kind != Token::Word) {
      err = "erwartet: action NAME (NEXT_RECORD, POST_RECORD, 3072 ...)";
      return false;
    }
    // Numbers such as 3072 are kept as text too; this parser does not check the name.
    s.text = t[1].s;
    return true;
  }
  if (kind == "drop") {
    s.kind = CvInputStep::Drop;
    if (t.size() < 4 || t[1].kind != Token::Text || t[2].kind != Token::Word || !equal_ci(t[2].s, "on")) {
      err = "erwartet: drop \"DATEI\" on ZIEL";
      return false;
    }
    s.text = t[1].s;
    size_t k = parse_target(t, 3, s.from, err);
    if (!k) return false;
    // The target has to be the last thing on the line, as a drop takes no modifiers.
    if (s.from.relative || k != t.size()) {
      err = "ein Ablegen braucht ein Objekt oder einen Punkt des Dokuments, und nichts danach";
      return false;
    }
    return true;
  }
  if (kind == "wait") {
    s.kind = CvInputStep::Wait;
    if (t.size() == 1) return true;
    if (t.size() != 2 || t[1].kind != Token::Text) {
      err = "erwartet: wait oder wait \"DATEI\"";
      return false;
    }
    s.text = t[1].s;
    return true;
  }
  s.kind = CvInputStep::Command;
  if (t.size() == 2 && t[1].kind == Token::Text) {
    s.text = t[1].s;
    return true;
  }
  char *end = nullptr;
  // With a wrong count or a token that is not a word, strtol is not called and end stays null; the
  // condition below catches both cases. Valid numbers are 1 to 65535.
  long v = t.size() == 2 && t[1].kind == Token::Word ? strtol(t[1].s.c_str(), &end, 10) : 0;
  if (t.size() != 2 || !end || *end || v <= 0 || v > 0xFFFF) {
    err = "erwartet: command NUMMER oder command \"Menü|Eintrag\"";
    return false;
  }
  s.command = (unsigned)v;
  return true;
}

// Runs actions until a "next"; returns the ones left.
std::vector<Action> run_actions(HWND dlgWnd, const std::vector<Action> &acts) {
  // A failed action is reported on stderr and the next one still runs. Such failures do not count
  // in Script::errors.
  for (size_t i = 0; i < acts.size(); ++i) {
    const Action &a = acts[i];
    // Checked before every action, because the one before may have closed the dialog, for instance
    // by pressing OK. The remaining actions are then dropped, and the empty result tells the
    // caller that the line is finished.
    if (!IsWindow(dlgWnd)) return {};
    if (DlgState *d = dlg(dlgWnd); d && d->ended) return {};
    bool ok = true;
    // Hands back what follows the "next". If it was the last action, the result is empty, just as
    // if it had not been written.
    if (a.verb == "next") return std::vector<Action>(acts.begin() + (ptrdiff_t)i + 1, acts.end());
    if (a.verb == "set" || a.verb == "type") {
      HWND c = GetDlgItem(dlgWnd, a.id);
      // Edit fields and combo boxes get their text through the driver's typing; any other control
      // simply has its text set. "set" and "type" behave the same here.
      if (c && (kind_of(c) == Kind::Edit || kind_of(c) == Kind::ComboBox))
        ok = CvDriverType(dlgWnd, a.id, a.text.c_str());
      else if (c)
        SetDlgItemText(dlgWnd, a.id, a.text.c_str());
      else
        ok = false;
    } else if (a.verb == "check" || a.verb == "uncheck") {
      ok = CvDriverCheck(dlgWnd, a.id, (UINT)a.value);
    } else if (a.verb == "select" || a.verb == "dblclick") {
      bool dbl = a.verb == "dblclick";
      ok = a.index >= 0 ? CvDriverSelectIndex(dlgWnd, a.id, a.index, dbl)
                        : CvDriverSelect(dlgWnd, a.id, a.text.c_str(), dbl);
    } else if (a.verb == "press") {
      ok = CvDriverPress(dlgWnd, a.id);
    }
    if (!ok) fprintf(stderr, "answers: %s %d ist im Dialog nicht gelungen\n", a.verb.c_str(), a.id);
  }
  return {};
}

// Answers true only while actions remain after a "next". The rest is kept under the dialog's
// window handle and continued on a later call for the same window; once nothing is left, the entry
// is removed and the answer is false.
bool dialog_answer(const CvDialogInfo &info) {
  std::shared_ptr<Script> s = g_script;
  if (!s) return false;
  for (auto it = s->pending.begin(); it != s->pending.end(); ++it) {
    if (it->first != info.hwnd) continue;
    std::vector<Action> rest = run_actions(info.hwnd, it->second);
    if (rest.empty()) {
      s->pending.erase(it);
      return false;
    }
    it->second = rest;
    return true;
  }
  // A dialog seen before with nothing pending has had its answer or found none. Without this test,
  // each further round would use up another line meant for a later dialog.
  if (info.round > 0) return false;
  for (Answer &a : s->answers) {
    if (a.used || a.kind != Answer::Dialog) continue;
    // A text selector fits if the caption contains it or the template name equals it. The id and
    // empty-text tests keep the unset kind of selector from taking part.
    bool match =
        a.any || (a.id >= 0 && (unsigned)a.id == info.templateId) ||
        (!a.text.empty() && (contains_ci(info.caption, a.text) || equal_ci(info.templateName, a.text)));
    if (!match) continue;
    // Marked before the actions run, so that a dialog opened by one of them cannot take the same
    // line again.
    a.used = true;
    std::vector<Action> rest = run_actions(info.hwnd, a.actions);
    if (rest.empty()) return false;
    s->pending.push_back({info.hwnd, rest});
    return true;
  }
  return false;
}

// Answers the button id, 0 if no line fits, or CV_DRIVER_SCRIPT_ERROR if the line names a button
// the box does not have. The selector text may occur in the caption or in the message.
int box_answer(const CvMessageBoxInfo &info) {
  std::shared_ptr<Script> s = g_script;
  if (!s) return 0;
  for (Answer &a : s->answers) {
    if (a.used || a.kind != Answer::Box) continue;
    if (!(a.any || contains_ci(info.caption, a.text) || contains_ci(info.text, a.text))) continue;
    a.used = true;
    std::vector<int> buttons = CvMessageBoxButtons(info.style);
    if (std::find(buttons.begin(), buttons.end(), a.answer) != buttons.end()) return a.answer;
    // A wrong answer is the script's fault: it must not fall back to the
    // default button, which may confirm what the script meant to decline.
    ++s->errors;
    fprintf(stderr, "answers: %s:%d: das Meldungsfenster \"%s\" (\"%s\") hat keinen Schalter %s\n",
            s->path.c_str(), a.line, from1252(info.caption).c_str(), from1252(info.text).c_str(),
            button_name(a.answer).c_str());
    return CV_DRIVER_SCRIPT_ERROR;
  }
  return 0;
}

// Open and save requests skip each other's lines, so only the order within each sort matters.
// False stands both for "cancel" and for no line left, but cancel uses up its line.
bool file_answer(const CvFileDialogInfo &info, std::string &path) {
  std::shared_ptr<Script> s = g_script;
  if (!s) return false;
  for (Answer &a : s->answers) {
    if (a.used || a.kind != Answer::File || a.save != info.save) continue;
    a.used = true;
    if (a.cancel) return false;
    path = a.path;
    return true;
  }
  return false;
}

// Takes the next dir line whatever the request's first argument says, as dir lines have no
// selector. As with files, false means cancelled or no line left.
bool dir_answer(const std::string &, std::string &path) {
  std::shared_ptr<Script> s = g_script;
  if (!s) return false;
  for (Answer &a : s->answers) {
    if (a.used || a.kind != Answer::Dir) continue;
    a.used = true;
    if (a.cancel) return false;
    path = a.path;
    return true;
  }
  return false;
}

// Answers the command to run, or 0 for "none", for no line left and for a text not found in the
// menu; only the last is reported. A number given as #N is returned without looking whether the
// menu contains it.
UINT menu_answer(const CvMenuInfo &info) {
  std::shared_ptr<Script> s = g_script;
  if (!s) return 0;
  for (Answer &a : s->answers) {
    if (a.used || a.kind != Answer::Menu) continue;
    a.used = true;
    if (a.cancel) return 0;
    if (a.menuId) return a.menuId;
    UINT id = menu_find_command(info.menu, a.path);
    if (!id) fprintf(stderr, "answers: Zeile %d: kein Menüeintrag \"%s\"\n", a.line, a.path.c_str());
    return id;
  }
  return 0;
}

} // namespace
} // namespace cvdlg

using namespace cvdlg;

// Counts only message boxes answered with a button they lack. Syntax errors make the install fail
// instead, and failed dialog actions or menu texts are merely printed.
int CvAnswerScriptErrors() { return g_script ? g_script->errors : 0; }

// The reference points into the current script, so it must not be used after another file is
// installed. Without a script it refers to a static empty list.
const std::vector<CvInputStep> &CvAnswerScriptInput() {
  static const std::vector<CvInputStep> none;
  return g_script ? g_script->input : none;
}

// Reads and checks the whole file before changing anything: on the first bad line it reports the
// line number and returns FALSE, and an earlier script and its driver stay in force. On success,
// the new script replaces the old one and the five callbacks are installed.
extern "C" BOOL WINAPI CvInstallAnswerFile(LPCSTR path) {
  std::ifstream in(path ? path : "");
  if (!in) {
    fprintf(stderr, "answers: %s kann nicht gelesen werden\n", path ? path : "(null)");
    return FALSE;
  }
  auto script = std::make_shared<Script>();
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::vector<Token> toks;
    std::string err;
    if (!tokenize(line, toks, err)) {
      fprintf(stderr, "answers: %s:%d: %s\n", path, n, err.c_str());
      return FALSE;
    }
    if (toks.empty()) continue;
    // A line starting with a quoted text gets an empty kind. It is thus no input line and goes to
    // parse_line, which reports the error.
    std::string kind = toks[0].kind == Token::Word ? toks[0].s : std::string();
    for (char &c : kind) c = (char)fold((unsigned char)c);
    if (is_input_kind(kind)) {
      CvInputStep step;
      step.line = n;
      if (!parse_input(toks, kind, step, err)) {
        fprintf(stderr, "answers: %s:%d: %s\n", path, n, err.c_str());
        return FALSE;
      }
      script->input.push_back(std::move(step));
      continue;
    }
    // The braces matter: kind and the other members without an initializer of their own are
    // zeroed.
    Answer a{};
    a.line = n;
    if (!parse_line(toks, a, err)) {
      fprintf(stderr, "answers: %s:%d: %s\n", path, n, err.c_str());
      return FALSE;
    }
    script->answers.push_back(std::move(a));
  }
  script->path = path;
  // Set before the driver is installed, so that the callbacks find the new script from their first
  // call on.
  g_script = script;
  CvDialogDriver d;
  d.dialog = dialog_answer;
  d.messageBox = box_answer;
  d.fileDialog = file_answer;
  d.directory = dir_answer;
  d.popupMenu = menu_answer;
  CvInstallDialogDriver(d);
  return TRUE;
}

// The lexer: source text (1252) into tokens with line and column. Tokens:
// numbers (digits with an optional '.' fraction), texts in double quotes
// ("" stands for one quote; a text ends on its line), dates between '#'
// (#31.12.2026# or #2026-12-31#), names (letters of 1252, digits, '_', not
// starting with a digit) and bracketed names ([Kunden Nr]), special values
// (@Name), operators, and line ends (';' counts as one). "//" starts a
// comment to the end of the line. Line ends inside parentheses are skipped,
// so an expression may run over several lines.
//
// Errors (EXEERR_SYNTAX at the offending character): a character the
// language does not use, a text or bracketed name without its end, a date
// that is not a calendar date.
#include "lang.h"

#include <cvcalendar.h>
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace exe {

namespace {

bool nameStart(unsigned char c) { return c == '_' || (c >= 0x80 ? IsCharAlpha(char(c)) : std::isalpha(c)); }
bool namePart(unsigned char c) { return nameStart(c) || (c >= '0' && c <= '9'); }

bool parseDate(const std::string &t, double *day) {
  int a = 0, b = 0, c = 0;
  char s1 = 0, s2 = 0, end = 0;
  if (std::sscanf(t.c_str(), "%d%c%d%c%d%c", &a, &s1, &b, &s2, &c, &end) != 5) return false;
  int y, m, d;
  if (s1 == '.' && s2 == '.')
    y = c, m = b, d = a;
  else if (s1 == '-' && s2 == '-')
    y = a, m = b, d = c;
  else
    return false;
  if (!cvcal::valid(y, m, d)) return false;
  *day = cvcal::toDays(y, m, d);
  return true;
}

class Lexer {
 public:
  explicit Lexer(const std::string &s) : s_(s) {}

  std::vector<Token> run() {
    while (i_ < s_.size()) step();
    push(Tok::Newline, "", i_);
    push(Tok::End, "", i_);
    return std::move(out_);
  }

 private:
  void push(Tok k, std::string text, size_t start) {
    Token t{k, std::move(text), 0, line_, uint16_t(start - lineAt_ + 1)};
    t.at = start;
    t.end = i_;
    out_.push_back(std::move(t));
  }
  [[noreturn]] void error(size_t at, const std::string &msg) {
    fail(EXEERR_SYNTAX, line_, uint16_t(at - lineAt_ + 1), msg);
  }
  void newline() {
    if (depth_ == 0 && !out_.empty() && out_.back().kind != Tok::Newline) push(Tok::Newline, "", i_);
  }

  void step() {
    unsigned char c = static_cast<unsigned char>(s_[i_]);
    size_t start = i_;
    if (c == '\n') {
      newline();
      ++i_;
      ++line_;
      lineAt_ = i_;
      return;
    }
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i_;
      return;
    }
    if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
      while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      return;
    }
    if (c == ';') {
      ++i_;
      newline();
      return;
    }
    if (c >= '0' && c <= '9') return number(start);
    if (c == '"') return text(start);
    if (c == '#') return date(start);
    if (c == '[') return bracketed(start);
    if (c == '@') {
      ++i_;
      if (i_ >= s_.size() || !nameStart(static_cast<unsigned char>(s_[i_])))
        error(start, "Name nach '@' erwartet");
      size_t n = i_;
      while (i_ < s_.size() && namePart(static_cast<unsigned char>(s_[i_]))) ++i_;
      return push(Tok::Special, s_.substr(n, i_ - n), start);
    }
    if (nameStart(c)) {
      while (i_ < s_.size() && namePart(static_cast<unsigned char>(s_[i_]))) ++i_;
      return push(Tok::Name, s_.substr(start, i_ - start), start);
    }
    static const char *const two[] = {"<>", "<=", ">="};
    for (const char *op : two)
      if (s_.compare(i_, 2, op) == 0) {
        i_ += 2;
        return push(Tok::Op, op, start);
      }
    if (std::string("+-*/&=<>(),.").find(char(c)) != std::string::npos) {
      ++i_;
      if (c == '(') ++depth_;
      if (c == ')' && depth_ > 0) --depth_;
      return push(Tok::Op, std::string(1, char(c)), start);
    }
    error(start, std::string("Unerwartetes Zeichen '") + char(c) + "'");
  }

  void number(size_t start) {
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    if (i_ + 1 < s_.size() && s_[i_] == '.' && std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))) {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    std::string t = s_.substr(start, i_ - start);
    push(Tok::Number, t, start);
    out_.back().num = std::strtod(t.c_str(), nullptr);
  }

  void text(size_t start) {
    std::string t;
    ++i_;
    for (;;) {
      if (i_ >= s_.size() || s_[i_] == '\n') error(start, "Text ohne Ende (\" fehlt)");
      if (s_[i_] == '"') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '"') {
          t += '"';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      t += s_[i_++];
    }
    if (t.size() > EXE_MAX_TEXT) fail(EXEERR_TOOLONG, line_, uint16_t(start - lineAt_ + 1), "Text zu lang");
    push(Tok::Text, std::move(t), start);
  }

  void date(size_t start) {
    size_t e = s_.find('#', i_ + 1);
    size_t nl = s_.find('\n', i_ + 1);
    if (e == std::string::npos || (nl != std::string::npos && nl < e))
      error(start, "Datum ohne Ende (# fehlt)");
    std::string t = s_.substr(i_ + 1, e - i_ - 1);
    double day = 0;
    if (!parseDate(t, &day)) error(start, "Kein g\xFCltiges Datum: #" + t + "#");
    i_ = e + 1;
    push(Tok::Date, t, start);
    out_.back().num = day;
  }

  void bracketed(size_t start) {
    size_t e = s_.find(']', i_ + 1);
    size_t nl = s_.find('\n', i_ + 1);
    if (e == std::string::npos || (nl != std::string::npos && nl < e))
      error(start, "Name ohne Ende (] fehlt)");
    if (e == i_ + 1) error(start, "Leerer Name []");
    std::string t = s_.substr(i_ + 1, e - i_ - 1);
    i_ = e + 1;
    push(Tok::Name, std::move(t), start);
    out_.back().bracketed = true;
  }

  const std::string &s_;
  size_t i_ = 0, lineAt_ = 0;
  uint16_t line_ = 1;
  int depth_ = 0;
  std::vector<Token> out_;
};

} // namespace

std::vector<Token> lex(const std::string &source) {
  if (source.size() > EXE_MAX_SOURCE) fail(EXEERR_TOOLONG, 0, 0, "Text zu lang");
  return Lexer(source).run();
}

} // namespace exe

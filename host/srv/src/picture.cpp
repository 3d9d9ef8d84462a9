// Pictures of field values (SrvApplyPicture, srv.h): a picture is parsed
// into a tree of elements (character classes, literals, optional parts,
// alternatives, repetitions) and the text is matched against it by
// backtracking, writing the completed text: letters of `&` and `!` made
// upper case, literals the text left out filled in.
//
// The answer is the best outcome over every way of matching: the
// completed text when one way consumes the whole text and the whole
// picture, else "incomplete" when one way consumed the text but the
// picture wanted more input, else "bad character". Bounds: pictures and
// texts of at most SRV_PICTURE_MAX bytes; the search stops after a fixed
// number of steps (a picture that needs more is answered as bad), so a
// pathological picture cannot hang the caller.
#include <srv.h>

#include "internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

enum Status { kBad = 0, kIncomplete = 1, kDone = 2 };
constexpr long kMaxSteps = 200000;

struct Node;
using Seq = std::vector<Node>;

struct Node {
  enum Kind { Digit, Letter, LetterUpper, Any, AnyUpper, Literal, Optional, Group, Repeat } kind;
  char ch = 0;            // Literal
  std::vector<Seq> parts; // Optional: one; Group: the alternatives; Repeat: the body
  int count = 0;          // Repeat: times, -1 any number
};

bool isLetter(unsigned char c) {
  if (std::isalpha(c)) return true;
  if (c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F) return true;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

// Recursive-descent parser; ok turns false on a malformed picture.
struct Parser {
  const char *p;
  bool ok = true;

  Seq sequence(const char *stops) {
    Seq s;
    while (ok && *p && !std::strchr(stops, *p)) s.push_back(element());
    return s;
  }
  Node element() {
    Node n{};
    char c = *p++;
    switch (c) {
    case '#': n.kind = Node::Digit; break;
    case '?': n.kind = Node::Letter; break;
    case '&': n.kind = Node::LetterUpper; break;
    case '@': n.kind = Node::Any; break;
    case '!': n.kind = Node::AnyUpper; break;
    case ';':
      if (!*p) ok = false;
      n.kind = Node::Literal;
      n.ch = *p ? *p++ : 0;
      break;
    case '[':
      n.kind = Node::Optional;
      n.parts.push_back(sequence("]"));
      close(']');
      break;
    case '{':
      n.kind = Node::Group;
      n.parts.push_back(sequence(",}"));
      while (ok && *p == ',') {
        ++p;
        n.parts.push_back(sequence(",}"));
      }
      close('}');
      break;
    case '*': {
      n.kind = Node::Repeat;
      n.count = -1;
      if (std::isdigit(static_cast<unsigned char>(*p))) {
        n.count = 0;
        while (std::isdigit(static_cast<unsigned char>(*p)) && n.count < SRV_PICTURE_MAX)
          n.count = n.count * 10 + (*p++ - '0');
      }
      if (!*p || std::strchr("]},", *p)) ok = false;
      if (ok) n.parts.push_back(Seq{element()});
      break;
    }
    case ']':
    case '}':
    case ',': ok = false; break;
    default: n.kind = Node::Literal; n.ch = c;
    }
    return n;
  }
  void close(char c) {
    if (*p == c)
      ++p;
    else
      ok = false;
  }
};

struct Matcher {
  const std::string &text;
  std::string out, result;
  long steps = 0;
  using Next = std::function<int(size_t)>;

  int seq(const Seq &s, size_t k, size_t ti, const Next &next) {
    if (++steps > kMaxSteps) return kBad;
    if (k == s.size()) return next(ti);
    return node(s[k], ti, [&](size_t t) { return seq(s, k + 1, t, next); });
  }
  // Appends c, follows next, and takes c back unless next finished.
  int with(char c, size_t ti, const Next &next) {
    out.push_back(c);
    int r = next(ti);
    if (r != kDone) out.pop_back();
    return r;
  }
  int charClass(const Node &n, size_t ti, const Next &next) {
    if (ti >= text.size()) return kIncomplete;
    auto c = static_cast<unsigned char>(text[ti]);
    bool fits = n.kind == Node::Digit         ? std::isdigit(c) != 0
                : n.kind == Node::Letter      ? isLetter(c)
                : n.kind == Node::LetterUpper ? isLetter(c)
                                              : true;
    if (!fits) return kBad;
    bool upper = n.kind == Node::LetterUpper || n.kind == Node::AnyUpper;
    return with(static_cast<char>(upper ? srv::ansiUpper(c) : c), ti + 1, next);
  }
  int literal(const Node &n, size_t ti, const Next &next) {
    int best = kBad;
    if (ti < text.size() && srv::ansiUpper(static_cast<unsigned char>(text[ti])) ==
                                srv::ansiUpper(static_cast<unsigned char>(n.ch))) {
      best = with(n.ch, ti + 1, next);
      if (best == kDone) return best;
    }
    return std::max(best, with(n.ch, ti, next)); // filled in
  }
  int repeat(const Node &n, int left, size_t ti, const Next &next) {
    if (left == 0) return next(ti);
    return seq(n.parts[0], 0, ti, [&](size_t t) { return repeat(n, left - 1, t, next); });
  }
  int star(const Node &n, size_t ti, const Next &next) {
    if (ti >= text.size()) return next(ti);
    int r = seq(n.parts[0], 0, ti, [&](size_t t) { return t > ti ? star(n, t, next) : int{kBad}; });
    if (r == kDone) return r;
    return std::max(r, next(ti));
  }
  int node(const Node &n, size_t ti, const Next &next) {
    switch (n.kind) {
    case Node::Literal: return literal(n, ti, next);
    case Node::Optional: {
      bool textLeft = ti < text.size();
      int first = textLeft ? seq(n.parts[0], 0, ti, next) : next(ti);
      if (first == kDone) return first;
      return std::max(first, textLeft ? next(ti) : seq(n.parts[0], 0, ti, next));
    }
    case Node::Group: {
      int best = kBad;
      for (const Seq &alt : n.parts) {
        best = std::max(best, seq(alt, 0, ti, next));
        if (best == kDone) break;
      }
      return best;
    }
    case Node::Repeat: return n.count < 0 ? star(n, ti, next) : repeat(n, n.count, ti, next);
    default: return charClass(n, ti, next);
    }
  }
};

} // namespace

extern "C" {

int SrvApplyPicture(const void *, const char *picture, char *out, const char *text, uint16_t, uint16_t) {
  if (out) out[0] = 0;
  if (!picture || !text || !out) return SRV_PICTURE_BADCHAR;
  if (std::strlen(picture) >= SRV_PICTURE_MAX || std::strlen(text) >= SRV_PICTURE_MAX)
    return SRV_PICTURE_BADCHAR;
  Parser parser{picture};
  Seq tree = parser.sequence("");
  if (!parser.ok) return SRV_PICTURE_BADCHAR;
  std::string t(text);
  Matcher m{t};
  int status = m.seq(tree, 0, 0, [&](size_t ti) {
    if (ti < t.size()) return int{kBad};
    m.result = m.out;
    return int{kDone};
  });
  if (status == kIncomplete) return SRV_PICTURE_INCOMPLETE;
  if (status != kDone || m.result.size() >= SRV_PICTURE_MAX) return SRV_PICTURE_BADCHAR;
  std::memcpy(out, m.result.c_str(), m.result.size() + 1);
  return static_cast<int>(m.result.size());
}

} // extern "C"

// Search handles over a small fixture table: every combination of value
// and pattern searches, case, direction and start record is checked against
// a plain scan of the table with a reference matcher (std::regex), and the
// matcher's own rules (anchors, escapes, 1252 case folding) as a table.
#include "exe_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string name, city;
  double amount;
};
// The rows hold names that differ in case alone, a blank name, repeated cities and amounts, and
// literal "@" and "." characters, so that wildcard and plain readings can give different records.
const std::vector<Row> kTable = {
    {"Meyer", "Bonn", 10},     {"Maier", "Berlin", 25.5}, {"meyer", "Köln", 10},   {"Schmidt", "Bonn", 0},
    {"Schmitt", "Bremen", 99}, {"", "Bonn", 10},          {"Meyerhof", "Jena", 7}, {"Huber", "M.nchen", 25.5},
    {"A@B", "Ulm", 1},         {"Müller", "Köln", 3},
};

// A cursor over kTable; a field read of field 9 fails (a source error).
struct Cursor {
  // Counts from 0, while tell and seek use record positions from 1; row 3 is position 4.
  size_t at = 0;
  // Owns the bytes that field hands out by pointer. They stay valid until the next text read
  // replaces them.
  std::string text;
  int moves = 0;
  static uint16_t move(void *ctx, int dir) {
    auto *c = static_cast<Cursor *>(ctx);
    ++c->moves;
    // The bounds are tested before the step because the index is unsigned and would wrap below 0.
    // At either end the cursor stays where it is.
    if (dir > 0 ? c->at + 1 >= kTable.size() : c->at == 0) return EXE_SOURCE_END;
    c->at += dir;
    return 0;
  }
  static uint16_t field(void *ctx, uint16_t n, uint16_t, int asText, EXEVALUE *out) {
    auto *c = static_cast<Cursor *>(ctx);
    const Row &r = kTable[c->at];
    if (n == 9) return 0x2201;
    if (n == 3 && !asText) {
      *out = {EXEVT_NUMBER, 0, r.amount, nullptr, 0};
      return 0;
    }
    // An amount read as text loses its fraction: 25.5 becomes "25".
    c->text = n == 1 ? r.name : n == 2 ? r.city : std::to_string(int(r.amount));
    *out = {EXEVT_TEXT, uint16_t(c->text.empty() ? EXEVF_BLANK : 0), 0, c->text.c_str(),
            uint32_t(c->text.size())};
    return 0;
  }
  static uint16_t tell(void *ctx, uint32_t *pos) {
    *pos = uint32_t(static_cast<Cursor *>(ctx)->at + 1);
    return 0;
  }
  static uint16_t seek(void *ctx, uint32_t pos) {
    static_cast<Cursor *>(ctx)->at = pos - 1;
    return 0;
  }
  // The source keeps a pointer to this cursor, so the cursor has to outlive the search made from
  // it.
  EXESEARCHSOURCE source() { return {this, move, field, tell, seek}; }
};

// Follows the same conversion as Cursor::field, so the plain scan judges the text the search is
// given.
std::string fieldText(const Row &r, int n) {
  return n == 1 ? r.name : n == 2 ? r.city : std::to_string(int(r.amount));
}

// The reference: a simple-syntax pattern as a regex over the whole text.
bool reference(const std::string &pattern, const std::string &text, bool icase) {
  std::string re;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Two dots become ".*" and the extra step skips the second one. A single dot falls through to
    // the last branch and is escaped, so "B..n" turns into "B.*n" but "M.nchen" into "M\.nchen".
    if (pattern.compare(i, 2, "..") == 0)
      re += ".*", ++i;
    else if (pattern[i] == '@')
      re += ".";
    else if (std::isalnum(static_cast<unsigned char>(pattern[i])))
      re += pattern[i];
    else
      re += std::string("\\") + pattern[i];
  }
  // Without icase the second operand repeats ECMAScript, which leaves the flags unchanged.
  auto flags = std::regex::ECMAScript | (icase ? std::regex::icase : std::regex::ECMAScript);
  return std::regex_match(text, std::regex(re, flags));
}

// The record a plain scan finds from start, or -1.
int scan(size_t start, uint16_t flags, const std::function<bool(const Row &)> &hit) {
  int dir = (flags & EXESF_FORWARD) ? 1 : -1;
  // A signed index can reach -1 and end the loop. Without EXESF_CURRENT the start record is left
  // out: going backward from row 0 begins at -1 and finds nothing.
  long i = long(start) + ((flags & EXESF_CURRENT) ? 0 : dir);
  for (; i >= 0 && i < long(kTable.size()); i += dir)
    if (hit(kTable[size_t(i)])) return int(i);
  return -1;
}

TEST(Search, PatternsAgainstAPlainScan) {
  const char *patterns[] = {"Meyer", "meyer", "M..",    "..er", "M@yer",  "..h..",
                            "@",     "..",    "Sch..t", "B..n", "M.nchen"};
  const uint16_t flagsList[] = {3, 2, 1, 0};
  int checked = 0;
  for (const char *pat : patterns)
    for (int fieldNo : {1, 2})
      for (uint16_t flags : flagsList)
        for (bool icase : {false, true})
          for (size_t start = 0; start < kTable.size(); ++start) {
            // A new cursor and a new search for every combination keep one search's position from
            // influencing the next.
            Cursor c;
            c.at = start;
            EXESEARCHSOURCE src = c.source();
            EXESEARCH *s = ExeCreateSearch(&src);
            ASSERT_NE(s, nullptr);
            uint16_t r = ExeLocatePattern(s, uint16_t(fieldNo), pat, 0, flags, icase, 0);
            // The scan begins at start and not at c.at, which the search has moved by now. For
            // "Sch..t" on the names, going forward from row 0, it gives row 3, "Schmidt", and so
            // position 4.
            int want = scan(start, flags,
                            [&](const Row &row) { return reference(pat, fieldText(row, fieldNo), icase); });
            SCOPED_TRACE(std::string(pat) + " field " + std::to_string(fieldNo) + " flags " +
                         std::to_string(flags) + (icase ? " icase" : "") + " from " + std::to_string(start));
            if (want < 0) {
              EXPECT_EQ(r, EXE_NOTFOUND);
              EXPECT_EQ(c.at, start) << "not found: the cursor is back where it was";
            } else {
              EXPECT_EQ(r, 0);
              EXPECT_EQ(int(c.at), want);
              uint32_t pos = 0;
              EXPECT_EQ(ExeSearchPosition(s, &pos), 0);
              EXPECT_EQ(pos, uint32_t(want + 1));
            }
            ExeFreeSearch(s);
            ++checked;
          }
  // The loops make 11 * 2 * 4 * 2 * 10 = 1760 checks; the bound catches a list or table that has
  // shrunk so far that the test proves little.
  EXPECT_GT(checked, 1000);
}

// The amount 11 is in no row and covers the search without a hit. "Meyer.." must miss as well,
// although as a pattern it would find "Meyer" and "Meyerhof".
TEST(Search, ValuesAgainstAPlainScan) {
  struct Case {
    uint16_t field;
    EXEVALUE value;
    bool icase;
  } cases[] = {
      {3, {EXEVT_NUMBER, 0, 10, nullptr, 0}, false},
      {3, {EXEVT_NUMBER, 0, 25.5, nullptr, 0}, false},
      {3, {EXEVT_NUMBER, 0, 11, nullptr, 0}, false},
      {1, {EXEVT_TEXT, 0, 0, "Meyer", 5}, false},
      {1, {EXEVT_TEXT, 0, 0, "MEYER", 5}, true},
      {1, {EXEVT_TEXT, 0, 0, "Meyer..", 7}, false},    // a value search takes wildcards as they stand
      {1, {EXEVT_TEXT, EXEVF_BLANK, 0, "", 0}, false}, // a blank value finds the blank field
  };
  for (const Case &k : cases)
    for (uint16_t flags : {3, 2, 1, 0})
      for (size_t start = 0; start < kTable.size(); ++start) {
        Cursor c;
        c.at = start;
        EXESEARCHSOURCE src = c.source();
        EXESEARCH *s = ExeCreateSearch(&src);
        uint16_t r = ExeLocateValue(s, k.field, &k.value, flags, k.icase);
        int want = scan(start, flags, [&](const Row &row) {
          // Comparing doubles exactly works here because 10, 11 and 25.5 have exact binary forms.
          if (k.field == 3) return row.amount == k.value.number;
          std::string t(k.value.text, k.value.length);
          if (k.value.flags & EXEVF_BLANK) return row.name.empty();
          if (!k.icase) return row.name == t;
          // The form of std::equal with both ends compares the lengths too, so "MEYER" does not
          // match the beginning of "Meyerhof".
          return std::equal(t.begin(), t.end(), row.name.begin(), row.name.end(),
                            [](char a, char b) { return std::toupper(a) == std::toupper(b); });
        });
        SCOPED_TRACE("field " + std::to_string(k.field) + " flags " + std::to_string(flags) + " from " +
                     std::to_string(start));
        EXPECT_EQ(r, want < 0 ? EXE_NOTFOUND : 0);
        // A failed search must leave the cursor on its start record, not at the end of the table
        // it ran into.
        EXPECT_EQ(int(c.at), want < 0 ? int(start) : want);
        ExeFreeSearch(s);
      }
}

TEST(Search, SourceErrorsEndTheSearchWithTheCursorBack) {
  Cursor c;
  c.at = 4;
  EXESEARCHSOURCE src = c.source();
  EXESEARCH *s = ExeCreateSearch(&src);
  // Field 9 fails at its first read; the source's own code comes back unchanged instead of being
  // turned into EXE_NOTFOUND.
  EXPECT_EQ(ExeLocatePattern(s, 9, "x", 0, 3, 0, 0), 0x2201);
  EXPECT_EQ(c.at, 4u);
  EXPECT_EQ(ExeLocatePattern(s, 1, std::string(300, 'x').c_str(), 0, 3, 0, 0), EXEERR_TOOLONG);
  EXPECT_EQ(ExeLocatePattern(s, 0, "x", 0, 3, 0, 0), EXEERR_ARGS);
  ExeFreeSearch(s);
  EXESEARCHSOURCE partial{&c, Cursor::move, nullptr, Cursor::tell, Cursor::seek};
  // A source without its field function is turned down when the search is created, before any
  // record is read.
  EXPECT_EQ(ExeCreateSearch(&partial), nullptr);
  EXPECT_EQ(ExeFreeSearch(nullptr), EXEERR_ARGS);
}

TEST(Search, SearchPositionBeforeAnyLocate) {
  Cursor c;
  EXESEARCHSOURCE src = c.source();
  EXESEARCH *s = ExeCreateSearch(&src);
  uint32_t pos;
  // A new search has no found record yet, so asking for its position is an argument error, even
  // though the cursor itself stands on a row.
  EXPECT_EQ(ExeSearchPosition(s, &pos), EXEERR_ARGS);
  ExeFreeSearch(s);
}

// A simple pattern has to cover the whole text. An extended one may match anywhere unless "^" or
// "$" ties it down, and a backslash makes the next character plain. The last case has many ".."
// and a text without "b": a matcher that retried each way of dividing the text among them would do
// a great deal of work before failing.
TEST(Search, MatcherRules) {
  struct Case {
    const char *pattern, *text;
    int icase, extended, want;
  } cases[] = {
      {"^1\\.5$", "1.5", 0, 1, 1}, // an escaped memo text, anchored
      {"^1\\.5$", "1.50", 0, 1, 0},
      {"^1\\.5$", "x1.5", 0, 1, 0},
      {"1\\.5", "a1.5b", 0, 1, 1}, // extended without anchors: anywhere
      {"1.5", "1.5", 0, 0, 1},     // a single dot is a plain character
      {"1.5", "125", 0, 0, 0},
      {"^a\\@b$", "a@b", 0, 1, 1}, // an escaped wildcard is plain
      {"^a\\@b$", "axb", 0, 1, 0},
      {"^a\\.\\.b$", "a..b", 0, 1, 1},
      {"^a\\.\\.b$", "axxb", 0, 1, 0},
      {"^$", "", 0, 1, 1},
      {"^$", "x", 0, 1, 0},
      {"", "", 0, 0, 1},
      {"", "x", 0, 0, 0},
      {"x$", "abx", 0, 1, 1},
      {"x\\$", "x$", 0, 1, 1},             // an escaped '$' is plain
      {"M\xDCLLER", "M\xFCller", 1, 0, 1}, // 1252 letters fold
      {"M\xDCLLER", "M\xFCller", 0, 0, 0},
      {"..a..a..a..a..a..b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ExeMatchPattern(c.pattern, c.text, std::strlen(c.text), c.icase, c.extended), c.want)
        << c.pattern << " / " << c.text;
}

TEST(Search, IsPattern) {
  EXPECT_TRUE(ExeIsPattern(nullptr, "Mey.."));
  EXPECT_TRUE(ExeIsPattern(nullptr, "M@yer"));
  // A single dot is no wildcard, so a number with a decimal point is not taken for a pattern.
  EXPECT_FALSE(ExeIsPattern(nullptr, "1.5"));
  EXPECT_FALSE(ExeIsPattern(nullptr, "Meyer"));
}

} // namespace

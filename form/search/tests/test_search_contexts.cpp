// Search contexts over KUNDEN: every combination of option (exact, "@ and
// ..", extended pattern, case), direction, start record and continue flag
// as a table of cases, checked against a plain scan of the records with a
// reference matcher of its own (std::regex); no wrap past either end. The
// memo pattern of an exact search (escaped, cut, anchored), the prepare
// errors, and the handle's life (clear, update, a context without handle).
#include "datatest.h"
#include "fmsearch.h"

#include <exe_search.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// One row of test data; an empty city stands for a blank field, which SetUp leaves unset.
struct Customer {
  int32_t key;
  std::string name, city;
};

// The rows stand in table order with keys 1 to 7, so record index i holds key i + 1. A row put in
// elsewhere shifts the start records and the expected record numbers below.
const std::vector<Customer> kCustomers = {
    {1, "Anna", "Berlin"}, {2, "anna", "Bonn"},         {3, "Bernd..", "K\xF6ln"}, {4, "B@rt", "Berlin"},
    {5, "Berta", ""},      {6, "Anna Maria", "Bremen"}, {7, "Zoe", "berlin"},
};

// The reference: what a search text with the options finds in one value.
std::string regexOf(const std::string &text, bool extended) {
  // Without the extended option the whole value has to match, so both anchors are set: "B.."
  // becomes "^B.*$". An extended pattern is anchored only where it says so: "^Be" stays "^Be" and
  // finds a value's beginning.
  std::string r;
  size_t i = 0, n = text.size();
  bool start = !extended, end = !extended;
  if (extended && n && text[0] == '^') start = true, i = 1;
  // A "$" after a backslash is a plain character and no anchor. The test for n < 2 keeps text[n -
  // 2] inside the text when "$" stands alone.
  if (extended && n > i && text[n - 1] == '$' && (n < 2 || text[n - 2] != '\\')) end = true, --n;
  for (; i < n; ++i) {
    char c = text[i];
    // An escape pair is taken over whole, so "d\.\." looks for two real dots and not for the ".."
    // wildcard. A backslash at the very end has no partner and is escaped further down as a plain
    // character.
    if (extended && c == '\\' && i + 1 < n) {
      r += "\\";
      r += text[++i];
    } else if (c == '.' && i + 1 < n && text[i + 1] == '.') {
      r += ".*";
      ++i;
    } else if (c == '@') {
      r += ".";
    } else {
      // A single dot gets here too: "1.5" becomes "1\.5", so it stands for itself and not for any
      // character.
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) r += "\\";
      r += c;
    }
  }
  return (start ? "^" : "") + r + (end ? "$" : "");
}

bool lowerEq(std::string a, std::string b) {
  for (auto *s : {&a, &b}) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a byte such as \xF6 gives where char is signed.
    for (char &c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return a == b;
}

bool matches(const std::string &value, bool blank, const std::string &text, uint16_t options, bool number) {
  bool ignoreCase = !(options & SO_CASE);
  // SO_PATTERN wins over everything else; SO_EXACT turns the simple wildcards off; with neither,
  // the text decides: "B@rt" is a pattern, "Zo" a comparison with the whole value, which does not
  // find "Zoe".
  bool pattern = (options & SO_PATTERN) || (!(options & SO_EXACT) && (text.find("..") != std::string::npos ||
                                                                      text.find('@') != std::string::npos));
  if (!pattern) {
    // Blanks are settled before the number comparison, since std::stol throws on an empty string.
    // An empty text finds blank values and nothing else.
    if (text.empty()) return blank;
    if (blank) return false;
    if (number) return std::stol(value) == std::stol(text);
    return ignoreCase ? lowerEq(value, text) : value == text;
  }
  auto flags = ignoreCase ? std::regex::icase : std::regex::ECMAScript;
  // regex_search accepts a match anywhere in the value; whether the ends count is left to the
  // anchors regexOf wrote.
  return std::regex_search(value, std::regex(regexOf(text, options & SO_PATTERN), flags));
}

class SearchContexts : public datatest::DataFixture {
 protected:
  void SetUp() override {
    DataFixture::SetUp();
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, kunden_, &c), 0);
    for (const Customer &k : kCustomers) {
      // A new record for each customer keeps Berta from taking over the city of the row before
      // her.
      engtest::Record r(c);
      r.put<int32_t>(1, k.key);
      r.putText(2, k.name.c_str());
      if (!k.city.empty()) r.putText(3, k.city.c_str());
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
    link_ = open();
  }
  // The link onto record index i (0-based, table order).
  void standOn(size_t i) {
    // The move is relative, so it starts from the first record. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    ASSERT_EQ(FMFIRSTRECORD(link_), 0);
    if (i) { ASSERT_EQ(FMMOVERECORD(link_, static_cast<int16_t>(i), nullptr), 0); }
    ASSERT_EQ(number(link_, 1), kCustomers[i].key);
  }
  TABLELINK *link_ = nullptr;
};

TEST_F(SearchContexts, OptionsDirectionsAndStartsAgainstAPlainScan) {
  struct Case {
    uint16_t field;
    const char *text;
    uint16_t options;
  } cases[] = {
      {2, "anna", SO_EXACT},
      {2, "anna", SO_EXACT | SO_CASE},
      {2, "Anna", SO_EXACT | SO_CASE},
      {2, "Bernd..", SO_EXACT}, // wildcards are plain characters in an exact search
      {2, "B@rt", SO_EXACT},
      {2, "B@rt", 0}, // the simple wildcards
      {2, "B..", 0},
      {2, "an..", 0},
      {2, "an..", SO_CASE},
      {2, "Zo", 0}, // no wildcard: a value search
      {2, "rt", SO_PATTERN},
      {2, "^Be", SO_PATTERN},
      {2, "a$", SO_PATTERN},
      {2, "A$", SO_PATTERN | SO_CASE},
      {2, "d\\.\\.", SO_PATTERN},
      {2, "^an..a$", SO_PATTERN},
      {3, "", SO_EXACT}, // blank values
      {3, "berlin", SO_EXACT},
      {3, "berlin", SO_EXACT | SO_CASE},
      {3, "B@..n", 0},
      {1, "5", SO_EXACT},
      {1, "", SO_EXACT},
      {1, "@", 0}, // a number's text in a pattern
  };
  const uint16_t flagsList[] = {3, 2, 1, 0}; // current/neighbour x forward/backward
  for (const Case &c : cases)
    for (size_t start : {size_t(0), size_t(3), size_t(6)})
      for (uint16_t flags : flagsList) {
        // Each search needs its own start, because a match found in the round before has moved the
        // link.
        standOn(start);
        SEARCHCTX *ctx = nullptr;
        ASSERT_EQ(SRCHPREPARE(link_, c.field, 0, c.text, nullptr, c.options, &ctx), 0) << c.text;
        // The plain scan.
        int dir = (flags & EXESF_FORWARD) ? 1 : -1;
        // The index is signed so that it can leave the table at the front: start 0, backward,
        // without the current record gives -1, the loop does not run and no match is expected.
        long i = static_cast<long>(start) + ((flags & EXESF_CURRENT) ? 0 : dir);
        // Zero means no match, as the keys begin at 1. Example: "berlin" exact in field 3 from
        // index 3, forward, gives key 4 with the current record and key 7 without it, past the
        // blank city and Bremen.
        int32_t want = 0;
        for (; i >= 0 && i < static_cast<long>(kCustomers.size()); i += dir) {
          const Customer &k = kCustomers[i];
          std::string value = c.field == 1 ? std::to_string(k.key) : c.field == 2 ? k.name : k.city;
          if (matches(value, value.empty(), c.text, c.options, c.field == 1)) {
            want = k.key;
            break;
          }
        }
        uint16_t r = SRCHFIND2(ctx, flags);
        std::string what = std::string(c.text) + " options " + std::to_string(c.options) + " from " +
                           std::to_string(start) + " flags " + std::to_string(flags);
        if (want) {
          ASSERT_EQ(r, 0) << what;
          EXPECT_EQ(number(link_, 1), kCustomers[start].key) << "the link stays until moved: " << what;
          ASSERT_EQ(SRCHmoveLinkToMatch(ctx), 0);
          EXPECT_EQ(number(link_, 1), want) << what;
        } else {
          EXPECT_EQ(r, SRCH_NOTFOUND) << what;
          EXPECT_EQ(number(link_, 1), kCustomers[start].key) << what;
        }
        SRCHEND(ctx);
      }
}

TEST_F(SearchContexts, ContinuingFindsEachMatchOnceThenEnds) {
  standOn(0);
  SEARCHCTX *ctx = nullptr;
  ASSERT_EQ(SRCHPREPARE(link_, 3, 0, "berlin", nullptr, SO_EXACT, &ctx), 0);
  std::vector<uint32_t> found;
  // The first call starts the search at the link's record, which counts as a match itself; the
  // later calls pass 1 to go on behind the last match. Any result but 0 ends the loop.
  for (uint16_t r = SRCHFIND(ctx, 0); r == 0; r = SRCHFIND(ctx, 1))
    found.push_back(SRCHmatchRecordNumber(ctx));
  EXPECT_EQ(found.size(), 3u) << "records 1, 4 and 7, the search does not wrap";
  SRCHEND(ctx);
}

TEST_F(SearchContexts, PrepareRefusesTextsThatAreNoValueOfTheField) {
  // The pointer starts as a value that is not null, so the check below proves that a failed
  // prepare sets it to null.
  SEARCHCTX *ctx = reinterpret_cast<SEARCHCTX *>(1);
  EXPECT_NE(SRCHPREPARE(link_, 1, 0, "zwei", nullptr, SO_EXACT, &ctx), 0);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(SRCHPREPARE(link_, 9, 0, "x", nullptr, 0, &ctx), FMERR_BADFIELD);
  // An empty text searches blanks; a wildcard text in a number field is a pattern.
  ASSERT_EQ(SRCHPREPARE(link_, 1, 0, "", "neu", SO_EXACT, &ctx), 0);
  EXPECT_EQ(ctx->mode, SM_VALUE);
  EXPECT_TRUE(ctx->value.flags & RS2VF_BLANK);
  EXPECT_STREQ(ctx->replace, "neu");
  SRCHEND(ctx);
  ASSERT_EQ(SRCHPREPARE(link_, 1, 0, "1..", nullptr, 0, &ctx), 0);
  // "1.." is no number either, but unlike "zwei" it is accepted, because its wildcard makes it a
  // pattern.
  EXPECT_EQ(ctx->mode, SM_PATTERN);
  SRCHEND(ctx);
}

TEST_F(SearchContexts, ClearUpdateAndAContextWithoutHandle) {
  standOn(0);
  SEARCHCTX *ctx = nullptr;
  ASSERT_EQ(SRCHPREPARE(link_, 2, 0, "Zoe", nullptr, SO_EXACT, &ctx), 0);
  EXPECT_EQ(SRCHCLEAR(ctx), 0);
  EXPECT_EQ(ctx->handle, nullptr);
  EXPECT_EQ(SRCHCLEAR(ctx), 0) << "nothing to free";
  EXPECT_EQ(SRCHFIND(ctx, 0), FMERR_NOTHING);
  // The cleared context still holds its search; the update makes it usable again, and "Zoe" is
  // found without a new prepare.
  ASSERT_EQ(SRCHUPDATE(ctx, link_), 0);
  EXPECT_EQ(SRCHFIND(ctx, 0), 0);
  SRCHEND(ctx);
  SRCHEND(nullptr);
}

TEST(SearchMemoPattern, EscapesCutsAndAnchors) {
  // The longest results below have 252 characters, so with the closing zero the buffer must hold
  // at least 253 bytes.
  char out[SRCH_MEMOPATTERNMAX + 2];
  SRCHmemoPattern("1.5", out);
  EXPECT_STREQ(out, "^1\\.5$");
  SRCHmemoPattern("a..b@c\\", out);
  EXPECT_STREQ(out, "^a\\.\\.b\\@c\\\\$");
  SRCHmemoPattern("", out);
  EXPECT_STREQ(out, "^$") << "an empty text finds blank memos only";
  std::string longText(300, 'x');
  SRCHmemoPattern(longText.c_str(), out);
  EXPECT_EQ(std::string(out), "^" + std::string(250, 'x') + "$");
  std::string dots(300, '.');
  SRCHmemoPattern(dots.c_str(), out);
  std::string s(out);
  EXPECT_EQ(s.size(), 252u) << "\"^\" and 125 escape pairs fill the 251 bytes before \"$\"";
  EXPECT_EQ(s.substr(s.size() - 3), "\\.$") << "an escape pair is never split";
  // The escaped pattern matches the text itself only.
  SRCHmemoPattern("a..b", out);
  EXPECT_TRUE(ExeMatchPattern(out, "a..b", 4, 1, 1));
  // "axxb" is what an unescaped ".." would let through, so the refusal shows that the escapes
  // work.
  EXPECT_FALSE(ExeMatchPattern(out, "axxb", 4, 1, 1));
}

TEST_F(SearchContexts, ExactSearchInAMemoBecomesAnAnchoredPattern) {
  engtest::TableDef notes{
      "NOTIZEN", ENG_DRV_NATIVE, {{"Nr", ENG_FLD_INT32}, {"Text", ENG_FLD_BLOB, 10, ENG_SUB_MEMO}}};
  ASSERT_EQ(engtest::createTable(db_, notes), 0);
  // This link is made by hand beside the fixture's own, so the test frees it itself, after the
  // contexts that search on it have ended.
  TABLELINK *l = FMCREATETABLELINK(session_, "NOTIZEN");
  ASSERT_EQ(FMOPENTABLE(l, OT_DATA), 0);
  SEARCHCTX *ctx = nullptr;
  ASSERT_EQ(SRCHPREPARE(l, 2, 0, "1.5", nullptr, SO_EXACT, &ctx), 0);
  // The caller asked for an exact search, yet the mode is a pattern; SO_EXACTMEMO in the options
  // tells this case from a pattern the user typed.
  EXPECT_EQ(ctx->mode, SM_PATTERN);
  EXPECT_EQ(ctx->options & SO_EXACTMEMO, SO_EXACTMEMO);
  EXPECT_EQ(SRCHFIND(ctx, 0), SRCH_NOTFOUND) << "an empty table has nothing to find";
  SRCHEND(ctx);
  ASSERT_EQ(SRCHPREPARE(l, 2, 0, "1.5", nullptr, 0, &ctx), 0);
  EXPECT_EQ(ctx->options & SO_EXACTMEMO, 0) << "without the exact option nothing is escaped";
  SRCHEND(ctx);
  FMFREETABLELINK(l);
}

} // namespace

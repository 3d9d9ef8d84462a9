// cvhost table find, run as the program over a small fixture table: every
// combination of the search options (exact or pattern, case, direction,
// start record) against a plain scan of the fixture in the test.
#include "cli_fixture.h"

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
  std::string name;
  int n;
};

// The fixture's records in record order (1-based numbers).
const std::vector<Row> kRows = {{"Meier", 2}, {"meier", 2}, {"a..b", 3}, {"MEIER", 7},
                                {"x@y", 5},   {"Mayer", 2}, {"axxb", 3}, {"meier ", 9}};

// Works byte by byte, which is enough for the ASCII fixture; the cast keeps a negative char from
// reaching tolower, where it would be undefined.
std::string lower(std::string s) {
  for (char &c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// The reference matcher: ".." any run, "@" one character, whole text.
bool simpleMatch(const std::string &p, size_t pi, const std::string &t, size_t ti) {
  if (pi == p.size()) return ti == t.size();
  // compare clamps at the pattern's end, so a lone "." there is unequal to ".." and is matched as
  // a plain character below.
  if (p.compare(pi, 2, "..") == 0) {
    // k starts at ti and includes t.size(), so the run may be empty or take the whole rest. For
    // "a..b" on "axxb" the try at k = 3 leaves "b" to match "b".
    for (size_t k = ti; k <= t.size(); ++k)
      if (simpleMatch(p, pi + 2, t, k)) return true;
    return false;
  }
  // Must come after the ".." branch, since a trailing ".." still matches when the text is used up;
  // it also keeps t[ti] below within the text.
  if (ti == t.size()) return false;
  if (p[pi] != '@' && p[pi] != t[ti]) return false;
  return simpleMatch(p, pi + 1, t, ti + 1);
}

// The tests fill this by position, so reordering the fields would silently swap the three flags.
struct Case {
  std::string field, value;
  bool pattern, matchCase, backward;
  int from; // 0: none
};

// The record numbers a plain scan finds, in the order the command prints them.
std::string scan(const Case &c) {
  std::vector<int> order;
  int count = (int)kRows.size();
  // The start record is itself searched: from 4 backward visits 4, 3, 2, 1. Without a start, a
  // backward scan begins at record 8, the last one.
  int start = c.from ? c.from : (c.backward ? count : 1);
  for (int r = start; r >= 1 && r <= count; r += c.backward ? -1 : 1) order.push_back(r);
  std::string out;
  for (int r : order) {
    const Row &row = kRows[r - 1];
    bool hit;
    if (c.field == "N") {
      // A pattern is matched against the number's decimal text, a plain value as an integer. stoi
      // throws on text without a leading number, so such cases belong in RefusesBadArguments.
      hit = c.pattern ? simpleMatch(c.value, 0, std::to_string(row.n), 0) : std::stoi(c.value) == row.n;
    } else {
      // Without matchCase both sides are lowered, so "M@@er" also finds "meier". The blank in
      // "meier " still counts: "meier" does not equal it, while "m.." matches it.
      std::string t = c.matchCase ? row.name : lower(row.name), v = c.matchCase ? c.value : lower(c.value);
      hit = c.pattern ? simpleMatch(v, 0, t, 0) : t == v;
    }
    if (hit) out += std::to_string(r) + "\n";
  }
  return out;
}

class TableFind : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create T NAME:A20 N:I", env()).code, 0);
    std::string text = "NAME\tN\n";
    for (const Row &r : kRows) text += r.name + "\t" + std::to_string(r.n) + "\n";
    write("t.txt", text);
    ASSERT_EQ(run("table load T t.txt", env()).code, 0);
  }
  // The single quotes keep the value one argument, so a value must not contain a single quote
  // itself.
  CvhostResult find(const Case &c) {
    std::string args = "table find T --field " + c.field + " --value '" + c.value + "'";
    if (c.pattern) args += " --pattern";
    if (c.matchCase) args += " --case";
    if (c.backward) args += " --backward";
    if (c.from) args += " --from " + std::to_string(c.from);
    return run(args, env());
  }
};

// Ten values with two case settings, two directions and four starts make 160 program runs.
TEST_F(TableFind, OptionCombinationsAgreeWithAPlainScan) {
  const std::vector<std::pair<std::string, bool>> values = {
      {"meier", false}, {"Meier", false}, {"a..b", false}, {"x@y", false}, {"m..", true},
      {"M@@er", true},  {"a..b", true},   {"@@@", true},   {"..er", true}, {"..R", true}};
  for (const auto &[value, pattern] : values)
    for (bool matchCase : {false, true})
      for (bool backward : {false, true})
        for (int from : {0, 1, 4, 8}) {
          Case c{"NAME", value, pattern, matchCase, backward, from};
          CvhostResult r = find(c);
          SCOPED_TRACE(value + (pattern ? " pattern" : "") + (matchCase ? " case" : "") +
                       (backward ? " backward" : "") + " from " + std::to_string(from));
          // A search without a hit must also exit with 0: "Meier" with case from record 4 forwards
          // finds nothing and prints nothing.
          ASSERT_EQ(r.code, 0) << r.out;
          EXPECT_EQ(r.out, scan(c));
        }
}

TEST_F(TableFind, NumbersByValueAndAsText) {
  // Expected in turn: records 1, 2, 6; the same as 6, 2, 1; record 7 only, as the start skips
  // record 3; and all eight, since each number has one digit.
  for (const Case &c : {Case{"N", "2", false, false, false, 0}, Case{"N", "2", false, false, true, 0},
                        Case{"N", "3", false, false, false, 4}, Case{"N", "@", true, false, false, 0}}) {
    CvhostResult r = find(c);
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, scan(c)) << c.value;
  }
}

// A literal ".." or "@" is found only as itself; with --pattern "a..b" also
// finds "axxb".
TEST_F(TableFind, WildcardsAreLiteralWithoutPattern) {
  EXPECT_EQ(find({"NAME", "a..b", false, false, false, 0}).out, "3\n");
  EXPECT_EQ(find({"NAME", "a..b", true, false, false, 0}).out, "3\n7\n");
  EXPECT_EQ(find({"NAME", "x@y", false, false, false, 0}).out, "5\n");
}

TEST_F(TableFind, RefusesBadArguments) {
  struct Bad {
    std::string args;
    int code;
    std::string message;
  };
  // Exit code 2 stands for arguments that are refused, 1 for a missing table or a start record
  // beyond the eight loaded.
  for (const Bad &b :
       {Bad{"table find T --field NOPE --value 1", 2, "NOPE"},
        Bad{"table find T --field N --value zz", 2, "zz"},
        Bad{"table find NOTHERE --field N --value 1", 1, ""},
        Bad{"table find T --field N --value 1 --from 99", 1, ""}, Bad{"table find T --field N", 2, ""},
        Bad{"table find T --field NAME --value " + std::string(300, 'x') + " --pattern", 2,
            "Suchmuster zu lang"}}) {
    CvhostResult r = run(b.args, env());
    EXPECT_EQ(r.code, b.code) << b.args << "\n" << r.out;
    EXPECT_NE(r.out.find(b.message), std::string::npos) << r.out;
  }
}

} // namespace

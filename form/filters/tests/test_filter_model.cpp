// Model test of the filters: random filter texts from a small generator
// over random tables (fixed seeds), applied to a link; the records the
// engine's filtered cursor shows (through the range derived from the key
// field's conditions) must be exactly those a plain evaluation of the same
// conditions in the test accepts, and the count must agree.
#include "filtertest.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

using namespace flttest;

namespace {

// A record of the model: blank values are empty optionals.
struct MRow {
  // Never blank, so a blank test on F_NR holds for no record.
  int32_t nr;
  std::optional<std::string> name;
  std::optional<double> betrag;
  std::optional<int16_t> menge;
};

using Pred = std::function<bool(const MRow &)>;

// The text handed to the engine and the predicate built from the same random choices. Both must
// say the same thing, so a change to one side of a generator branch needs the matching change on
// the other.
struct Cond {
  std::string text;
  Pred holds;
};

// The first letters all differ, so a one-letter prefix such as "c.." selects the records of
// exactly one name.
const char *const kNames[] = {"Anna", "Bert", "Carl", "Dora", "Emil"};

// Numeric values of a row's fields (empty: blank).
std::optional<double> numberOf(const MRow &r, uint16_t f) {
  // Both integer types fit a double without loss, so the exact == in compare is sound for them.
  if (f == F_NR) return r.nr;
  if (f == F_BETRAG) return r.betrag;
  if (f == F_MENGE && r.menge) return double(*r.menge);
  return std::nullopt;
}
const char *nameOf(uint16_t f) { return f == F_NR ? "Nr" : f == F_BETRAG ? "Betrag" : "Menge"; }

// A blank value fails "=" and the four orderings but satisfies "<>": compare("<>", blank, 5) is
// true while compare("<", blank, 5) is false.
bool compare(const std::string &op, std::optional<double> a, double b) {
  if (op == "=") return a && *a == b;
  if (op == "<>") return !a || *a != b;
  if (!a) return false;
  if (op == ">") return *a > b;
  if (op == ">=") return *a >= b;
  if (op == "<") return *a < b;
  return *a <= b;
}

// Every table and filter of a round comes from one random stream, so adding, removing or
// reordering a pick changes everything drawn after it for that seed. The standard fixes the
// engine's numbers but not the distribution's, so a seed repeats only with the same standard
// library.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  // Yields 0 to n - 1; n must be at least 1.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::vector<MRow> table() {
    // Between 15 and 44 records.
    int n = 15 + pick(30);
    std::vector<int32_t> numbers(static_cast<size_t>(n));
    // Each number lies in its own pair (-8 or -7, then -6 or -5, and so on), so the keys are
    // unique and ascending but have gaps that a filter constant can fall into.
    for (int i = 0; i < n; ++i) numbers[size_t(i)] = i * 2 - 8 + pick(2);
    std::vector<MRow> rows;
    for (int32_t nr : numbers) {
      MRow r{nr, {}, {}, {}};
      // A pick of 0 leaves the value blank: one in six here and for Betrag, one in five for Menge.
      if (pick(6)) r.name = kNames[pick(5)];
      // Runs from -5.0 to 14.5 in halves, which binary doubles hold exactly, so "=" and "<>" never
      // hinge on rounding.
      if (pick(6)) r.betrag = (pick(40) - 10) * 0.5;
      if (pick(5)) r.menge = int16_t(pick(20) - 5);
      rows.push_back(r);
    }
    return rows;
  }

  // A condition on a numeric field: the implicit field unless explicit.
  Cond numeric(uint16_t field, bool implicit) {
    static const char *const ops[] = {"=", "<>", ">", ">=", "<", "<="};
    std::string op = ops[pick(6)];
    double c = field == F_BETRAG ? (pick(40) - 10) * 0.5 : double(pick(40) - 10);
    char value[32];
    // One decimal prints a multiple of 0.5 in full, so the constant in the text equals the c the
    // predicate compares with.
    std::snprintf(value, sizeof value, field == F_BETRAG ? "%.1f" : "%.0f", c);
    std::string v = value;
    // The last two forms are drawn only for the filter's own field; form 3 names no field at all
    // and would otherwise test the wrong one.
    switch (pick(implicit ? 5 : 3)) {
    case 0: // [F] op c
      return {"[" + std::string(nameOf(field)) + "] " + op + " " + v,
              [=](const MRow &r) { return compare(op, numberOf(r, field), c); }};
    case 1: // c op [F], mirrored
      return {
          v + " " + op + " [" + nameOf(field) + "]", [=](const MRow &r) {
            // The constant stands on the left, so the operator turns round: 5 < [Nr] means Nr > 5.
            // "=" and "<>" stay as they are.
            std::string m = op == ">" ? "<" : op == "<" ? ">" : op == ">=" ? "<=" : op == "<=" ? ">=" : op;
            return compare(m, numberOf(r, field), c);
          }};
    case 2: // arithmetic on the field: [F] * 2 - 1 op c
      return {"[" + std::string(nameOf(field)) + "] * 2 - 1 " + op + " " + v, [=](const MRow &r) {
                std::optional<double> a = numberOf(r, field);
                // A blank stays blank through the arithmetic, so "<>" still accepts it. With a
                // value, [Nr] * 2 - 1 > 5 first holds at 4, since 3 gives 5.
                if (a) a = *a * 2 - 1;
                return compare(op, a, c);
              }};
    case 3: // implicit: op c, or c alone
      // The second pick happens only when the operator is "="; half of those texts drop the
      // operator and consist of the bare constant.
      if (op == "=" && pick(2))
        return {v, [=](const MRow &r) { return compare("=", numberOf(r, field), c); }};
      return {op + " " + v, [=](const MRow &r) { return compare(op, numberOf(r, field), c); }};
    default: { // the implicit field under a minus: -[F] op c
      return {"-[" + std::string(nameOf(field)) + "] " + op + " " + v, [=](const MRow &r) {
                std::optional<double> a = numberOf(r, field);
                if (a) a = -*a;
                return compare(op, a, c);
              }};
    }
    }
  }

  // The first two forms name the field and work in any filter; the prefix and the quoted name rely
  // on the implicit field.
  Cond text(bool implicit) {
    std::string name = kNames[pick(5)];
    switch (pick(implicit ? 4 : 2)) {
    case 0: return {"[Name] = " + name, [=](const MRow &r) { return r.name && *r.name == name; }};
    case 1: return {"[Name] <> " + name, [=](const MRow &r) { return !r.name || *r.name != name; }};
    case 2: {
      // Half the prefixes are lower case, and the predicate raises both sides to upper case: "a.."
      // has to find Anna just as "A.." does.
      std::string prefix = pick(2) ? name.substr(0, 1) : std::string(1, char(std::tolower(name[0])));
      return {prefix + "..", [=](const MRow &r) {
                return r.name && !r.name->empty() && std::toupper((*r.name)[0]) == std::toupper(prefix[0]);
              }};
    }
    default: return {"\"" + name + "\"", [=](const MRow &r) { return r.name && *r.name == name; }};
    }
  }

  // The keywords name no field, so they speak of the field whose filter this is; leaf therefore
  // passes its own field and not another one.
  Cond blank(uint16_t field) {
    auto isBlank = [field](const MRow &r) {
      return field == F_NAME ? !r.name : !numberOf(r, field).has_value();
    };
    if (pick(2)) return {pick(2) ? "BLANK" : "leer", isBlank};
    return {"NOT BLANK", [=](const MRow &r) { return !isBlank(r); }};
  }

  Cond leaf(uint16_t field) {
    if (pick(8) == 0) return blank(field);
    bool implicit = true;
    uint16_t on = field;
    if (pick(4) == 0) { // a condition on another field
      static const uint16_t others[] = {F_NR, F_NAME, F_BETRAG, F_MENGE};
      on = others[pick(4)];
      // The draw may hit the filter's own field again, and then the implicit forms stay allowed.
      implicit = on == field;
    }
    return on == F_NAME ? text(implicit) : numeric(on, implicit);
  }

  // Conditions joined by AND / OR / NOT and parentheses (no commas inside).
  Cond condition(uint16_t field, int depth) {
    // Depth 0 forces a leaf, which ends the recursion; from depth 2 a condition holds at most four
    // leaves.
    if (depth <= 0 || pick(3) == 0) return leaf(field);
    switch (pick(3)) {
    case 0: {
      // The two declarators are evaluated left to right, so the order of the draws is fixed.
      Cond a = condition(field, depth - 1), b = condition(field, depth - 1);
      const char *kw = pick(2) ? " AND " : " UND ";
      // Parentheses round both halves make the engine group the text just as the predicate nests,
      // whatever the precedence of AND and OR.
      return {"(" + a.text + ")" + kw + "(" + b.text + ")",
              [=](const MRow &r) { return a.holds(r) && b.holds(r); }};
    }
    case 1: {
      Cond a = condition(field, depth - 1), b = condition(field, depth - 1);
      const char *kw = pick(2) ? " OR " : " oder ";
      return {"(" + a.text + ")" + kw + "(" + b.text + ")",
              [=](const MRow &r) { return a.holds(r) || b.holds(r); }};
    }
    default: {
      Cond a = condition(field, depth - 1);
      // Plain two-valued negation: a blank Menge fails [Menge] > 3 and so passes NOT ([Menge] >
      // 3).
      return {"NOT (" + a.text + ")", [=](const MRow &r) { return !a.holds(r); }};
    }
    }
  }

  // A field's filter text: conditions separated by commas.
  Cond filter(uint16_t field) {
    Cond c = condition(field, 2);
    // Adds none, one or two further conditions; a comma means that both sides must hold.
    for (int k = pick(3); k > 0; --k) {
      Cond d = condition(field, 2);
      // The new predicate captures these copies because c itself is replaced by the assignment
      // below.
      Pred a = c.holds, b = d.holds;
      c = {c.text + ", " + d.text, [=](const MRow &r) { return a(r) && b(r); }};
    }
    return c;
  }

 private:
  std::mt19937 rng_;
};

class FilterModel : public FilterFixture {
 protected:
  void load(const std::vector<MRow> &rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "FLT", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    engtest::Record r(c);
    for (const MRow &x : rows) {
      // The buffer serves all rows, so it is blanked first; a field that is not put afterwards is
      // stored as blank.
      r.blank();
      r.put<int32_t>(F_NR, x.nr);
      if (x.name) r.putText(F_NAME, x.name->c_str());
      if (x.betrag) r.put<double>(F_BETRAG, *x.betrag);
      if (x.menge) r.put<int16_t>(F_MENGE, *x.menge);
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
  }
  // Empties the table but keeps its definition; the loop ends at the first nonzero code from
  // EngNextRecord.
  void clearTable() {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, "FLT", &c, nullptr, ENG_OPEN_READWRITE, ENG_SHARE_EXCLUSIVE), 0);
    engtest::Record r(c);
    EngMoveToStart(c);
    while (EngNextRecord(c, 0, r.data(), nullptr) == 0) ASSERT_EQ(EngDeleteRecord(c, r.data()), 0);
    EngCloseCursor(&c);
  }
};

TEST_F(FilterModel, FilteredCursorMatchesPlainEvaluation) {
  // Counts the rounds in which the link carried a derived range, so the test cannot pass with
  // ranges never coming into play.
  int ranged = 0, checked = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Generator g(seed);
    std::vector<MRow> rows = g.table();
    if (link_) FMCLOSETABLE(link_); // the table is written alone, in one batch
    clearTable();
    load(rows);
    // Only the first round has to create the link; later rounds open the same one again.
    if (!link_) {
      open();
    } else {
      ASSERT_EQ(FMOPENTABLE(link_, OT_DATA), 0);
    }
    std::vector<std::pair<uint16_t, std::string>> texts;
    std::vector<Pred> preds;
    static const uint16_t fields[] = {F_NR, F_NAME, F_BETRAG, F_MENGE};
    for (uint16_t f : fields) {
      // The key field gets a filter in every round, since only its conditions can yield a range;
      // each other field gets one in about half the rounds.
      if (f != F_NR && g.pick(2)) continue;
      Cond c = g.filter(f);
      texts.push_back({f, c.text});
      preds.push_back(c.holds);
    }
    std::string all;
    for (auto &[f, t] : texts) all += "[" + std::to_string(f) + "] " + t + "  ";
    ASSERT_EQ(applyTexts(texts), 0) << "seed " << seed << ": " << all;
    // Worked out from the rows in memory, independently of what the engine stored.
    std::vector<int32_t> want;
    for (const MRow &r : rows)
      if (std::all_of(preds.begin(), preds.end(), [&](const Pred &p) { return p(r); })) want.push_back(r.nr);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(shown(), want) << "seed " << seed << ": " << all << " range " << rangeOfLink().size();
    uint32_t n = 0;
    // The count is asked of the same cursor that carries the filter and the range.
    EXPECT_EQ(EngRecordCount(link_->cursor, &n), 0);
    EXPECT_EQ(n, want.size()) << "seed " << seed;
    if (!rangeOfLink().empty()) ++ranged;
    ++checked;
  }
  EXPECT_EQ(checked, 60);
  // Only a low threshold, because many key conditions, such as "<>", give no range.
  EXPECT_GT(ranged, 5) << "the key field's conditions gave derived ranges";
}

} // namespace

// Expressions: values of every kind and operator as a table against the
// expected text form, the resolver's binding (names, qualified names,
// special values, summaries with their groups), and compile and run
// errors at their line and column.
#include "exe_lang.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A resolver over a few operands: Menge 3, Preis 2.5, Name "Meyer", Leer
// (a blank text), Bezahlt (logical true), Auftrag.Datum 31.12.2026,
// @Seite 7, summaries Summe(...) 100. Every bind is recorded.
struct Operands {
  // Owns copies of the strings, so a test can compare them after the compile has returned.
  struct Bound {
    uint16_t kind, group, ownGroup;
    std::string func, table, name;
    uint16_t line, column;
  };
  // In the order in which the compiler asked, refused names included.
  std::vector<Bound> bound;
  std::map<uint32_t, EXEVALUE> values;
  // Ids start at 1 and are given out only for operands that were accepted.
  uint32_t nextId = 1;

  // Records the request first and then chooses a value, by kind before name: a summary, special
  // value or qualified field never reaches the plain names. Being static, it fits the resolver's
  // function pointer and gets its object through ctx.
  static uint16_t bind(void *ctx, const EXEOPERANDREF *r, uint32_t *id) {
    auto *o = static_cast<Operands *>(ctx);
    // A std::string must not be built from a null pointer, so an absent function or table is
    // recorded as "".
    o->bound.push_back({r->kind, r->group, r->ownGroup, r->func ? r->func : "", r->table ? r->table : "",
                        r->name, r->line, r->column});
    std::string n = r->name;
    EXEVALUE v{};
    if (r->kind == EXEOK_SUMMARY) {
      if (std::string(r->func) != "Summe") return EXEERR_UNKNOWNNAME;
      // The value is 100 whatever the argument is, which lets tests tell a summary's value from
      // that of its argument.
      v = {EXEVT_NUMBER, 0, 100, nullptr, 0};
    } else if (r->kind == EXEOK_SPECIAL) {
      if (n != "Seite") return EXEERR_UNKNOWNNAME;
      v = {EXEVT_NUMBER, 0, 7, nullptr, 0};
    } else if (r->kind == EXEOK_FIELD) {
      if (std::string(r->table) != "Auftrag" || n != "Datum") return EXEERR_UNKNOWNNAME;
      v = {EXEVT_DATE, 0, 739981, nullptr, 0}; // 31.12.2026
    } else if (n == "Menge") {
      v = {EXEVT_NUMBER, 0, 3, nullptr, 0};
    } else if (n == "Preis") {
      v = {EXEVT_NUMBER, 0, 2.5, nullptr, 0};
    } else if (n == "Name") {
      v = {EXEVT_TEXT, 0, 0, "Meyer", 5};
    } else if (n == "Leer") {
      v = {EXEVT_TEXT, EXEVF_BLANK, 0, "", 0};
    } else if (n == "Bezahlt") {
      v = {EXEVT_LOGICAL, 0, 1, nullptr, 0};
    } else {
      return EXEERR_UNKNOWNNAME;
    }
    *id = o->nextId++;
    o->values[*id] = v;
    return 0;
  }
  // Evaluation knows operands only by the id that bind gave out, so the same Operands must serve
  // both the compile and the run.
  static uint16_t value(void *ctx, uint32_t id, EXEVALUE *out) {
    auto *o = static_cast<Operands *>(ctx);
    auto it = o->values.find(id);
    if (it == o->values.end()) return EXEERR_UNKNOWNNAME;
    *out = it->second;
    return 0;
  }
  // The resolver holds a pointer to this object, which must stay alive and in place while the
  // resolver is used.
  EXERESOLVER resolver() { return {this, bind, value}; }
};

// The letter in front keeps kinds apart: the text "7" gives "T:7" and the number 7 gives "N:7".
// The blank flag is not shown.
std::string shown(const EXEVALUE &v) {
  switch (v.type) {
  case EXEVT_TEXT: return "T:" + std::string(v.text, v.length);
  case EXEVT_NUMBER: {
    char b[64];
    std::snprintf(b, sizeof b, "N:%.10g", v.number);
    return b;
  }
  case EXEVT_DATE: return "D:" + std::to_string(int64_t(v.number));
  case EXEVT_LOGICAL: return v.number ? "L:1" : "L:0";
  default: return "none";
  }
}

// Compiles and evaluates; "E:<code hex>@line:column" on an error.
std::string run(const char *text, Operands &ops) {
  EXERESOLVER r = ops.resolver();
  EXEEXPR *e = nullptr;
  EXEERROR err{};
  char b[64];
  // A compile error returns here, before there is an expression to evaluate or free.
  if (uint16_t c = ExeCompileExpr(text, &r, &e, &err)) {
    std::snprintf(b, sizeof b, "E:%04X@%u:%u", c, err.line, err.column);
    return b;
  }
  EXEVALUE v{};
  uint16_t c = ExeEvalExpr(e, &r, &v, &err);
  // The result becomes a string of its own before the expression is freed, so a text value is not
  // read after that.
  std::string s =
      c ? (std::snprintf(b, sizeof b, "E:%04X@%u:%u", c, err.line, err.column), std::string(b)) : shown(v);
  ExeFreeExpr(e);
  return s;
}

TEST(Expr, ValuesAndOperators) {
  // Positions in texts count from 1: Mid from 7 starts at the second "n" of "nn" in
  // "Kundennummer". The literals with \xDF are split because a hex escape would take the following
  // "e" as another digit; \xE4 is followed by "l" and needs no split.
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"1 + 2 * 3", "N:7"},
      {"(1 + 2) * 3", "N:9"},
      {"7 / 2", "N:3.5"},
      {"7 mod 4", "N:3"},
      {"-Menge + 1", "N:-2"},
      {"Menge * Preis", "N:7.5"},
      {"Bezahlt + 1", "N:2"}, // logicals count as 1 and 0
      {"Leer + 1", "N:1"},    // a blank counts as 0
      {"\"a\" & \"b\" & 1.5", "T:ab1,5"},
      {"Name & \", \" & Menge", "T:Meyer, 3"},
      {"\"Er sagte \"\"ja\"\"\"", "T:Er sagte \"ja\""},
      {"#31.12.2026# = Auftrag.Datum", "L:1"},
      {"Auftrag.Datum + 1", "D:739982"},
      {"Auftrag.Datum - #2026-12-01#", "N:30"},
      {"\"F\xE4llig: \" & Auftrag.Datum", "T:F\xE4llig: 31.12.2026"},
      {"Menge > 2 and Preis < 3", "L:1"},
      {"Menge > 5 or not Bezahlt", "L:0"},
      {"Name = \"Meyer\"", "L:1"},
      {"Name <> \"meyer\"", "L:1"}, // texts compare byte for byte
      {"\"Abc\" < \"Abd\"", "L:1"},
      {"Leer = \"\"", "L:1"},
      {"IsBlank(Leer)", "L:1"},
      {"Len(Name) + Len(\"\")", "N:5"},
      {"Upper(\"stra\xDF"
       "e\")",
       "T:STRA\xDF"
       "E"},
      {"Mid(\"Kundennummer\", 7, 6)", "T:nummer"},
      {"Left(Name, 2) & Right(Name, 2)", "T:Meer"},
      {"Round(2.345, 2)", "N:2.35"},
      {"Num(\"12,5\") * 2", "N:25"},
      {"Year(Auftrag.Datum) * 100 + Month(Auftrag.Datum)", "N:202612"},
      {"Date(2024, 2, 29) - Date(2024, 2, 28)", "N:1"},
      {"Iif(Menge > 2, \"viel\", 1 / 0)", "T:viel"}, // the branch not taken is not evaluated
      {"@Seite * 2", "N:14"},
      {"Summe(Menge * Preis) / 4", "N:25"},
      {"wahr and not falsch", "L:1"},
  };
  for (const Case &c : cases) {
    // New for each case, so no bindings or ids carry over.
    Operands ops;
    EXPECT_EQ(run(c.text, ops), c.want) << c.text;
  }
}

TEST(Expr, ErrorsCarryTheirPosition) {
  // An operator's error points at the operator: in "Name * 2" the star is column 6. Something
  // missing at the end points one past the last character, so "1 +" gives column 4, while an
  // unfinished text points at its opening quote.
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"1 +", "E:8874@1:4"},                   // nothing after the operator
      {"(1 + 2", "E:8874@1:7"},                // ')' missing
      {"Menge $ 2", "E:8874@1:7"},             // a character the language does not use
      {"\"offen", "E:8874@1:1"},               // text without its end
      {"#31.02.2026#", "E:8874@1:1"},          // no such date
      {"Menge +\n  Unbekannt", "E:8875@2:3"},  // the resolver does not know the name
      {"Rabatt(Menge)", "E:8875@1:1"},         // nor the summary function
      {"Len(1, 2)", "E:8874@1:1"},             // wrong argument count
      {"1 < 2 < 3", "E:8874@1:7"},             // comparisons do not chain
      {"Menge / (Preis - 2.5)", "E:8877@1:7"}, // division by zero at run time
      {"Name * 2", "E:8876@1:6"},              // text in arithmetic
      {"Name = 1", "E:8876@1:6"},              // text against number
      {"Menge Preis", "E:8874@1:7"},
  };
  for (const Case &c : cases) {
    Operands ops;
    EXPECT_EQ(run(c.text, ops), c.want) << c.text;
  }
}

TEST(Expr, NestingIsBounded) {
  // 200 levels lie beyond the limit and 20 within it; the exact limit is left open.
  std::string deep(200, '(');
  deep += "1" + std::string(200, ')');
  Operands ops;
  // Only the code is compared, the position is cut off.
  EXPECT_EQ(run(deep.c_str(), ops).substr(0, 6), "E:887B");
  std::string fine(20, '(');
  fine += "1" + std::string(20, ')');
  EXPECT_EQ(run(fine.c_str(), ops), "N:1");
}

TEST(Expr, OperandsAreBoundInOrderWithTheirGroups) {
  Operands ops;
  EXERESOLVER r = ops.resolver();
  EXEEXPR *e = nullptr;
  ASSERT_EQ(ExeCompileExpr("Menge + Summe(Preis * Menge) + Auftrag.Datum - Auftrag.Datum + @Seite", &r, &e,
                           nullptr),
            0);
  // Menge, the summary, Preis and Menge inside it, Auftrag.Datum twice and Seite make seven.
  ASSERT_EQ(ops.bound.size(), 7u);
  EXPECT_EQ(ops.bound[0].name, "Menge");
  EXPECT_EQ(ops.bound[0].group, 0);
  EXPECT_EQ(ops.bound[1].kind, EXEOK_SUMMARY);
  EXPECT_EQ(ops.bound[1].func, "Summe");
  EXPECT_EQ(ops.bound[1].name, "Preis * Menge") << "the summary's argument text";
  // The summary stands in group 0 as an operand and opens group 1 for its argument; group and
  // ownGroup keep the two apart.
  EXPECT_EQ(ops.bound[1].ownGroup, 1);
  EXPECT_EQ(ops.bound[2].name, "Preis");
  EXPECT_EQ(ops.bound[2].group, 1) << "members of the summary's group follow it";
  EXPECT_EQ(ops.bound[3].group, 1);
  EXPECT_EQ(ops.bound[4].kind, EXEOK_FIELD);
  EXPECT_EQ(ops.bound[4].table, "Auftrag");
  // Column 32 is where "Auftrag" begins, so a qualified name is placed by its table.
  EXPECT_EQ(ops.bound[4].column, 32);
  EXPECT_EQ(ops.bound[6].kind, EXEOK_SPECIAL);
  EXPECT_EQ(ExeExprGroupCount(e), 1);
  EXPECT_EQ(ExeExprOperandCount(e), 7) << "each use of a name is an operand";
  // The 9s are values that no check below expects, so the call must have written both.
  uint16_t kind = 9, group = 9;
  uint32_t id = 0;
  ASSERT_EQ(ExeExprOperand(e, 1, &kind, &group, &id), 0);
  EXPECT_EQ(kind, EXEOK_SUMMARY);
  EXPECT_EQ(group, 0);
  // Menge was bound first and has id 1, the summary came second.
  EXPECT_EQ(id, 2u);
  // The group alone: what a summary registry aggregates record by record.
  EXEVALUE v{};
  ASSERT_EQ(ExeEvalExprGroup(e, 1, &r, &v, nullptr), 0);
  // Preis * Menge is 2.5 * 3, computed from the members and not from the summary's fixed 100.
  EXPECT_EQ(shown(v), "N:7.5");
  // The expression has one group, so 2 is out of range.
  EXPECT_EQ(ExeEvalExprGroup(e, 2, &r, &v, nullptr), EXEERR_ARGS);
  ExeFreeExpr(e);
}

TEST(Expr, ResolverErrorsStopTheEvaluation) {
  Operands ops;
  EXERESOLVER r = ops.resolver();
  EXEEXPR *e = nullptr;
  ASSERT_EQ(ExeCompileExpr("Menge + 1", &r, &e, nullptr), 0);
  // Binding works as usual and only fetching the value fails. The lambda captures nothing, so it
  // converts to a plain function pointer.
  EXERESOLVER failing{&ops, Operands::bind, [](void *, uint32_t, EXEVALUE *) -> uint16_t { return 0x2202; }};
  EXEVALUE v{};
  EXEERROR err{};
  // The resolver's own code comes back unchanged, with the position of the operand that failed.
  EXPECT_EQ(ExeEvalExpr(e, &failing, &v, &err), 0x2202);
  EXPECT_EQ(err.line, 1);
  EXPECT_EQ(err.column, 1);
  ExeFreeExpr(e);
}

TEST(Expr, TodayIsTheExecutorsOwnWhenTheResolverDoesNotKnowIt) {
  Operands ops;
  // The resolver refuses every special value but Seite, yet @Heute still compiles. The difference
  // of two dates is a number, so the same day gives "N:0".
  EXPECT_EQ(run("@Heute - Today()", ops), "N:0");
  EXPECT_EQ(run("@Morgen", ops), "E:8875@1:1");
}

TEST(Expr, TruthOfValues) {
  EXEVALUE cases[] = {
      {EXEVT_LOGICAL, 0, 1, nullptr, 0}, {EXEVT_NUMBER, 0, 2, nullptr, 0}, {EXEVT_TEXT, 0, 0, "x", 1}};
  for (const EXEVALUE &v : cases) EXPECT_TRUE(ExeValueIsTrue(&v));
  // The blank number holds 5 and is still false, because the flag outweighs the value.
  EXEVALUE falsy[] = {{EXEVT_LOGICAL, 0, 0, nullptr, 0},
                      {EXEVT_NUMBER, EXEVF_BLANK, 5, nullptr, 0},
                      {EXEVT_TEXT, 0, 0, "", 0},
                      {EXEVT_NONE, 0, 0, nullptr, 0}};
  for (const EXEVALUE &v : falsy) EXPECT_FALSE(ExeValueIsTrue(&v));
}

} // namespace

// The filter compiler: trees checked byte for byte, texts that must give
// the same tree, grouping and literals read back as expressions, syntax
// errors with their messages and positions, the bounded token buffer, and
// the rewriting pass.
#include "filtertest.h"

using namespace flttest;

namespace {

// Each test works on the filter_ and link_ set up here. A text goes in with a field number, and
// the result comes back as hex, as an expression, as a stored tree or as an FLCOMPILERESULT.
class FilterCompile : public FilterFixture {
 protected:
  void SetUp() override {
    FilterFixture::SetUp();
    open();
  }
};

TEST_F(FilterCompile, TreesByteForByte) {
  struct Case {
    uint16_t field;
    const char *text;
    const char *hex;
  } cases[] = {
      // AND(LT(100, Nr), GT(200, Nr)): the operator's node before its constant.
      {F_NR, "> 100, < 200",
       "00 00 60 00 07 00 0a 00 52 00 "
       "02 00 0a 00 14 00 2e 00 00 00 00 00 "
       "04 00 0d 00 01 00 00 00 "
       "02 00 06 00 1c 00 0c 00 "
       "05 00 0e 00 06 00 04 00 03 00 "
       "04 00 0d 00 01 00 07 00 "
       "02 00 05 00 36 00 26 00 "
       "05 00 0e 00 06 00 04 00 0a 00 "
       "02 00 0a 00 14 00 2e 00 "
       "4e 72 00 64 00 00 00 4e 72 00 c8 00 00 00"},
      // A partial compare of length 2 with the text constant Sm.
      {F_NAME, "Sm..",
       "00 00 3c 00 03 00 0a 00 34 00 "
       "03 00 03 00 01 00 02 00 0c 00 20 00 "
       "04 00 0d 00 02 00 00 00 "
       "03 00 03 00 01 00 02 00 0c 00 20 00 "
       "05 00 0e 00 01 00 02 00 05 00 "
       "4e 61 6d 65 00 53 6d 00"},
      {F_DATUM, "BLANK",
       "00 00 2a 00 02 00 0a 00 24 00 "
       "01 00 01 00 0c 00 00 00 00 00 00 00 "
       "04 00 0d 00 04 00 00 00 "
       "01 00 01 00 0c 00 "
       "44 61 74 75 6d 00"},
      // 5 + 3 on a 16-bit field: both constants converted in place, so the
      // node count (7) exceeds the nodes reachable from the root (5), and the
      // text values stay unused in the literal area.
      {F_MENGE, "5 + 3",
       "00 00 50 00 07 00 0a 00 42 00 "
       "02 00 03 00 0c 00 28 00 00 00 00 00 "
       "02 00 10 00 14 00 1e 00 "
       "05 00 0e 00 05 00 02 00 0a 00 "
       "05 00 0e 00 05 00 02 00 0c 00 "
       "04 00 0d 00 05 00 04 00 "
       "02 00 03 00 0c 00 28 00 "
       "35 00 33 00 4d 65 6e 67 65 00 05 00 03 00"},
  };
  // The hex is compared as a string, so the tables must keep the lower-case digits and single
  // spaces that treeHex writes. The same call fills r, so a mismatch is reported together with the
  // compiler's own message.
  for (const Case &c : cases) {
    FLCOMPILERESULT r{};
    EXPECT_EQ(treeHex(c.field, c.text, &r), c.hex) << c.text << " message " << r.message;
  }
}

// The first text of each group is the reference for the others. It is also compiled again inside
// the loop, so two runs over one text must give identical bytes.
TEST_F(FilterCompile, TextsThatMeanTheSame) {
  struct Case {
    uint16_t field;
    std::vector<const char *> texts;
  } cases[] = {
      {F_NAME, {"Smith", "= Smith", "\"Smith\"", "  Smith  "}},
      {F_NAME, {"BLANK", "leer", "Blank", "LEER"}},
      {F_NAME, {"NOT BLANK", "nicht leer", "not blank"}},
      {F_NAME, {"a AND b", "a UND b", "a and b", "a und b"}},
      {F_NAME, {"a OR b", "a ODER b", "a oder b"}},
      {F_DATUM, {"TODAY", "HEUTE", "heute"}},
      {F_NR, {"+ - 5", "-5"}},
      {F_NR, {"> 1, < 4", "> 1 AND < 4"}},
  };
  for (const Case &c : cases) {
    std::string first = treeHex(c.field, c.texts[0]);
    // Without this stop, a group whose texts all gave an empty string would compare equal and
    // pass.
    ASSERT_FALSE(first.empty()) << c.texts[0];
    for (const char *t : c.texts) EXPECT_EQ(treeHex(c.field, t), first) << t << " vs " << c.texts[0];
  }
}

// Reading the tree back shows structure that the bytes hide. AND binds tighter than OR, so "a or b
// and c" groups b with c. Neighbouring words join into one constant, as in New York. A comparison
// that lacks a left side gets the filtered field on its right, which turns "> 1.5.2020" into
// constant < field. A bracketed name that matches no field becomes a text constant.
TEST_F(FilterCompile, GroupingAndLiteralsReadBack) {
  struct Case {
    uint16_t field;
    const char *text;
    const char *expression;
  } cases[] = {
      {F_NAME, "a or b and c", "((\"a\" = [Name]) OR ((\"b\" = [Name]) AND (\"c\" = [Name])))"},
      {F_NAME, "New York or Boston", "((\"New York\" = [Name]) OR (\"Boston\" = [Name]))"},
      {F_NAME, "\"O\\\"Neil\"", "(\"O\\\"Neil\" = [Name])"},
      {F_NAME, "x <> BLANK", "\"x\" <> BLANK"},
      {F_NAME, "NOT BLANK", "NOT ([Name] = BLANK)"},
      {F_NAME, "[name]", "([Name] = [Name])"},
      {F_NAME, "[Nr] > [Menge]", "([Nr] > [Menge])"},
      {F_NAME, "[Fehlt]", "(\"Fehlt\" = [Name])"},
      // A point decimal is a number, never the beginning of a date.
      {F_BETRAG, "1.5", "(1.5 = [Betrag])"},
      {F_BETRAG, "1.234,5", "(1234.5 = [Betrag])"},
      {F_DATUM, "> 1.5.2020", "(01.05.2020 < [Datum])"},
      {F_NR, "- [Menge] < -3", "(-[Menge] < -3)"},
      {F_MENGE, "[Nr] * 2 + 6", "((([Nr] * 2) + 6) = [Menge])"},
      {F_AKTIV, "Wahr", "(TRUE = [Aktiv])"},
      {F_NR, "[Name] = Sm..", "([Name] = \"Sm\".. [2])"},
      {F_NAME, "[Nr] = 1", "([Nr] = 1)"},
  };
  for (const Case &c : cases) EXPECT_EQ(expression(c.field, c.text), c.expression) << c.text;
}

// Refusals come in two stages. Grammar errors show with build 0, while a constant that does not
// fit its field shows only with build 1. For example, 70000 is a well-formed number but too large
// for the 16-bit field.
TEST_F(FilterCompile, InvalidTextsWithMessagesAndPositions) {
  struct Case {
    uint16_t field;
    const char *text;
    uint16_t message; // 0: refused without a message
    uint16_t build;   // refused only when built (constants are not converted in a check)
  } cases[] = {
      {F_NAME, "NOT", IDS_FLT_AFTERNOT, 0},
      {F_NR, ">", IDS_FLT_AFTERGT, 0},
      {F_NAME, "(a", IDS_FLT_CLOSEPAREN, 0},
      {F_NAME, "(a, b)", IDS_FLT_CLOSEPAREN, 0},
      {F_NAME, "a,", IDS_FLT_AFTERCOMMA, 0},
      {F_NAME, "a > b > c", IDS_FLT_AFTERGT, 0},
      {F_NAME, "= BLANK", IDS_FLT_AFTEREQ, 0},
      {F_NAME, "<> Sm..", IDS_FLT_AFTERNE, 0},
      {F_NAME, "- - a", 0, 0},
      {F_NAME, "a == b", IDS_FLT_AFTEREQ, 0},
      {F_NAME, "\"abc", 0, 0},
      {F_NAME, "a \x01 b", 0, 0},
      {F_DATUM, "abc", IDS_FLT_CONVDATE, 1},
      {F_NR, "1.5", IDS_FLT_CONVINT32, 1},
      {F_MENGE, "70000", IDS_FLT_CONVINT16, 1},
      {F_AKTIV, "vielleicht", IDS_FLT_CONVBOOL, 1},
  };
  for (const Case &c : cases) {
    FLCOMPILERESULT r{};
    EXPECT_EQ(FLexplainFilterText(filter_, c.field, c.text, c.build, &r, nullptr), FMERR_BADFILTER) << c.text;
    EXPECT_EQ(r.messageId, c.message) << c.text << ": " << r.message;
    // A position equal to the length is allowed, because an error such as the missing operand in
    // "a," is only found at the end of the text.
    EXPECT_LE(r.position, std::strlen(c.text)) << c.text;
    // The same text must pass with build 0, which proves that the refusal above came from
    // converting the constant and not from the grammar.
    if (c.build) {
      FLCOMPILERESULT check{};
      EXPECT_EQ(FLexplainFilterText(filter_, c.field, c.text, 0, &check, nullptr), 0)
          << c.text << " passes the syntax check";
    }
  }
  FLCOMPILERESULT r{};
  FLexplainFilterText(filter_, F_DATUM, "abc", 1, &r, nullptr);
  // The message is in a single-byte code page, where \xf6 is the o umlaut. The escape ends there
  // because the following g is not a hex digit.
  EXPECT_STREQ(r.message, "Konvertierung von abc in fldDate nicht m\xf6glich");
  FLexplainFilterText(filter_, F_NAME, "a > b > c", 0, &r, nullptr);
  // Counted from 0, the second > is at offset 6, so 7 is the offset just behind it.
  EXPECT_EQ(r.position, 7) << "the parser stopped on reading the second >";
}

TEST_F(FilterCompile, CompileStoresTheTreeAndPostsOneMessage) {
  FILTERFIELD entry{};
  SrvErrorBegin(session_);
  uint16_t pos = 0;
  EXPECT_EQ(FLcompileFilterText(&entry, filter_, session_, F_NAME, "a,", 1, &pos), FMERR_BADFILTER);
  EXPECT_EQ(entry.tree, nullptr);
  uint16_t code = 0, severity = 9, pending = 0;
  SrvErrorPending(session_, &pending);
  EXPECT_EQ(pending, 1) << "one message per text";
  SrvErrorPeek(session_, &code, &severity);
  EXPECT_EQ(code, FMERR_BADFILTERMSG);
  SrvErrorReset(session_);
  SrvErrorEnd(session_);
  EXPECT_EQ(FLcompileFilterText(&entry, filter_, session_, F_NAME, "Smith", 1, &pos), 0);
  ASSERT_NE(entry.tree, nullptr);
  uint8_t *first = entry.tree;
  EXPECT_EQ(FLcompileFilterText(&entry, filter_, session_, F_NAME, "Miller", 1, &pos), 0);
  // Only non-null is checked. Comparing with the first pointer would prove nothing, since the
  // allocator may hand out the same address again after the free.
  EXPECT_NE(entry.tree, nullptr);
  SrvFree(entry.tree);
  (void)first; // freed by the second compile
  EXPECT_EQ(FLcompileFilterText(&entry, filter_, session_, F_NAME, "", 1, &pos), 0) << "empty: nothing built";
}

TEST_F(FilterCompile, LongTextsAreRefusedNotOverrun) {
  // Token texts beyond the 512-byte buffer: a clear message, never a write past it.
  std::string many;
  // No word here is longer than four characters. The 120 names take 370 characters and the 119
  // separators 476, so the 846 in total test the sum of many tokens rather than one long token.
  for (int i = 0; i < 120; ++i) many += (i ? " OR v" : "v") + std::to_string(i);
  FLCOMPILERESULT r{};
  EXPECT_EQ(FLexplainFilterText(filter_, F_NAME, many.c_str(), 0, &r, nullptr), FMERR_BADFILTER);
  EXPECT_EQ(r.messageId, IDS_FLT_TOOLONG);
  // Here a single unquoted word is too long on its own, and it must end with the same message id
  // as the many short ones.
  std::string word(700, 'x');
  EXPECT_EQ(FLexplainFilterText(filter_, F_NAME, word.c_str(), 1, &r, nullptr), FMERR_BADFILTER);
  EXPECT_EQ(r.messageId, IDS_FLT_TOOLONG);
  // A quoted constant has its closing quote to look for, so its length is tested separately. Only
  // the refusal is required, not a particular message.
  std::string quoted = "\"" + std::string(600, 'q') + "\"";
  EXPECT_EQ(FLexplainFilterText(filter_, F_NAME, quoted.c_str(), 1, &r, nullptr), FMERR_BADFILTER);
  // Deep nesting ends at the parser's stack, not in a crash.
  std::string deep = std::string(600, '(') + "a" + std::string(600, ')');
  EXPECT_EQ(FLexplainFilterText(filter_, F_NAME, deep.c_str(), 1, &r, nullptr), FMERR_BADFILTER);
}

// Two fields are named in brackets. The third mark comes from "Sm..", which names no field and
// therefore applies to F_NAME, the filtered one. The array starts at zero and is compared whole,
// so a mark on an unused field fails too.
TEST_F(FilterCompile, CollectionMarksEveryFieldUsed) {
  std::vector<uint16_t> used(7, 0);
  EXPECT_EQ(FLcollectFilterFields(filter_, used.data(), F_NAME, "[Nr] > [Menge], Sm.."), 0);
  EXPECT_EQ(used, (std::vector<uint16_t>{1, 1, 0, 0, 1, 0, 0}));
}

TEST_F(FilterCompile, RewriteQuotesValuesAndRefindsFields) {
  // The descriptors saved with the document: field NR was number 1.
  auto *used = static_cast<USEDFIELDS *>(SrvAlloc(sizeof(USEDFIELDS)));
  std::memset(used, 0, sizeof *used);
  used->count = 1;
  used->descs = static_cast<FLDDESC *>(SrvAlloc(sizeof(FLDDESC)));
  used->told = static_cast<uint8_t *>(SrvAlloc(1));
  // The saved descriptor is a copy of the link's own with only its name and offset set anew. The
  // field thus has three spellings: NR as saved, nr in the text and Nr in the table. The rewrite
  // must find it despite case and write the table's spelling.
  used->descs[0] = *FMFLDDESC(link_, F_NR);
  std::strcpy(used->descs[0].name, "NR");
  used->descs[0].offset = F_NR;
  used->told[0] = 0;
  link_->used = used;
  char *out =
      FLrewriteFilterText(link_->used, filter_, F_NAME, "\"O\\\"Neil\" or [nr] > 5, \"back\\\\slash\", Sm..");
  ASSERT_NE(out, nullptr);
  // The value 5 gains quotes and the escapes stay as they were, but the pattern Sm.. must stay
  // bare, since quoted it would be a plain constant. The blanks before the commas and at the end
  // belong to the expected output.
  EXPECT_STREQ(out, "\"O\\\"Neil\" or [Nr] > \"5\" , \"back\\\\slash\" , Sm.. ");
  FLCOMPILERESULT r{};
  EXPECT_EQ(FLexplainFilterText(filter_, F_NAME, out, 1, &r, nullptr), 0)
      << "the rewrite reads back: " << r.message;
  SrvFree(out);
  // A field the saved descriptors do not know is written with empty brackets.
  out = FLrewriteFilterText(link_->used, filter_, F_NAME, "[Menge]");
  ASSERT_NE(out, nullptr);
  // NR is the only saved descriptor, so Menge comes out as a quoted constant followed by a blank.
  EXPECT_STREQ(out, "\"Menge\" ");
  SrvFree(out);
  std::string longText;
  // Sixty quoted words of 8 characters and 59 separators of 4 make 716 characters. The modulo
  // restarts the letters after z.
  for (int i = 0; i < 60; ++i) longText += (i ? " OR \"" : "\"") + std::string(6, char('a' + i % 26)) + "\"";
  EXPECT_EQ(FLrewriteFilterText(link_->used, filter_, F_NAME, longText.c_str()), nullptr)
      << "a text beyond the buffers is refused, never cut";
}

} // namespace

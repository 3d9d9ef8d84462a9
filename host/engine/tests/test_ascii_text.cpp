// Text files of the text driver: driver type names, delimited and fixed
// reading from small input texts, writing and reading back, values.
#include <cvtest/files.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "asciidrv/text_reader.h"
#include "asciidrv/text_values.h"
#include "asciidrv/text_writer.h"

namespace fs = std::filesystem;
using namespace kavro;
using namespace kavro::text;

namespace {

using cvtest::slurp;
using cvtest::spit;
using cvtest::TempDir;

using Records = std::vector<std::vector<std::string>>;

// Reads the whole file; the last result (end or an error) goes to *last.
Records read_all(const std::string &path, const TextOptions &o, ReadResult *last,
                 std::vector<TextColumn> layout = {}) {
  // A fresh reader serves each call and goes out of scope on return, so a caller may overwrite the
  // same path and read it again straight away, as the table-driven tests do.
  TextReader r;
  std::string err;
  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void. After a failed open the helper carries on and the test is already marked as failed.
  EXPECT_TRUE(r.open(path, o, &err)) << err;
  r.set_layout(std::move(layout));
  Records out;
  std::vector<std::string> f;
  ReadResult res;
  while ((res = r.next(&f, &err)) == ReadResult::record) out.push_back(f);
  *last = res;
  // Records read before an error are still returned, so the list alone does not tell a complete
  // read from a broken one. Callers that care must look at *last.
  return out;
}

// A quote of 0 leaves the optional unset, which means no quote character at all rather than a
// quote of byte zero. Everything else keeps its default, and the delimited tests rely on fixed
// being off there.
TextOptions delimited(char quote, char sep) {
  TextOptions o;
  if (quote) o.quote = quote;
  o.separator = sep;
  return o;
}

} // namespace

// The name is followed by a dash, an optional quote, another dash and the separator. In
// "ASCIIDRV---" the quote is therefore empty and the third dash is the separator. A name ending
// after the second dash falls back to a comma, and the bare name means fixed columns.
TEST(AsciiDriverType, NamesCarryQuoteAndSeparator) {
  struct Case {
    const char *type;
    bool ok;
    bool fixed;
    char quote; // 0: none
    char sep;
  } cases[] = {
      {"ASCIIDRV", true, true, 0, ','},
      {"asciidrv", true, true, 0, ','},
      {"ASCIIDRV-\"-,", true, false, '"', ','},
      {"ASCIIDRV-'-;", true, false, '\'', ';'},
      {"ASCIIDRV--;", true, false, 0, ';'},
      {"ASCIIDRV--\t", true, false, 0, '\t'},
      {"ASCIIDRV---", true, false, 0, '-'},
      {"ASCIIDRV-\"--", true, false, '"', '-'},
      {"ASCIIDRV-\"-", true, false, '"', ','},
      {"ASCIIDRV-\"-\"", false, false, 0, 0}, // quote and separator alike
      {"ASCIIDRVX", false, false, 0, 0},
      {"ASCII", false, false, 0, 0},
      {"DBASE", false, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    TextOptions o;
    ASSERT_EQ(parse_driver_type(c.type, &o), c.ok);
    // Nothing is expected of the options after a refused name, so the rest of the checks would
    // have no meaning.
    if (!c.ok) continue;
    EXPECT_EQ(o.fixed, c.fixed);
    EXPECT_EQ(o.quote.has_value(), c.quote != 0);
    if (c.quote) { EXPECT_EQ(*o.quote, c.quote); }
    // The separator is compared only for delimited types, since fixed columns have none to
    // compare.
    if (!c.fixed) {
      EXPECT_EQ(o.separator, c.sep);
      // The round trip compares options and not names, because different names can mean the same
      // thing: the one that leaves out its separator gives the same options as the one that spells
      // out the comma.
      TextOptions back;
      ASSERT_TRUE(parse_driver_type(driver_type_name(o), &back));
      EXPECT_EQ(back.separator, o.separator);
      EXPECT_EQ(back.quote, o.quote);
    }
  }
}

// Each case gives the raw bytes, the quote and separator, the records wanted and how the read must
// finish. The cases pin down that blank lines yield no record, while a line of separators does:
// ";;x;" has three separators and so four fields, the last one empty.
TEST(AsciiRead, DelimitedInputs) {
  struct Case {
    const char *what;
    std::string text;
    char quote, sep;
    Records want;
    ReadResult last;
  } cases[] = {
      {"simple lines with LF",
       "a;b;c\n1;2;3\n",
       '"',
       ';',
       {{"a", "b", "c"}, {"1", "2", "3"}},
       ReadResult::end},
      {"CR LF line ends", "a;b\r\n1;2\r\n", '"', ';', {{"a", "b"}, {"1", "2"}}, ReadResult::end},
      {"last line without its end", "a;b\n1;2", '"', ';', {{"a", "b"}, {"1", "2"}}, ReadResult::end},
      {"last line without end after CR", "x\r\ny\r", '"', ';', {{"x"}, {"y"}}, ReadResult::end},
      {"empty fields", ";;x;\n", '"', ';', {{"", "", "x", ""}}, ReadResult::end},
      {"empty lines are skipped", "\n\r\na\n\n\nb\n", '"', ';', {{"a"}, {"b"}}, ReadResult::end},
      {"quoted with separator inside", "\"a;b\";c\n", '"', ';', {{"a;b", "c"}}, ReadResult::end},
      {"doubled quotes inside quotes",
       "\"er sagte \"\"ja\"\"\";2\n",
       '"',
       ';',
       {{"er sagte \"ja\"", "2"}},
       ReadResult::end},
      {"empty quoted value", "\"\";\"\"\"\"\n", '"', ';', {{"", "\""}}, ReadResult::end},
      {"line feed inside quotes",
       "\"zwei\r\nZeilen\";x\ny\n",
       '"',
       ';',
       {{"zwei\r\nZeilen", "x"}, {"y"}},
       ReadResult::end},
      {"spaces before a field are skipped",
       "  a; \"b\" ;\tc\n",
       '"',
       ';',
       {{"a", "b", "c"}},
       ReadResult::end},
      {"trailing spaces of unquoted values stay", "a  ;b\n", '"', ';', {{"a  ", "b"}}, ReadResult::end},
      {"text after the closing quote is ignored", "\"a\"xyz;b\n", '"', ';', {{"a", "b"}}, ReadResult::end},
      {"tab as separator", "a\tb\t\tc\n", '"', '\t', {{"a", "b", "", "c"}}, ReadResult::end},
      {"other quote character", "'it''s',\"x\"\n", '\'', ',', {{"it's", "\"x\""}}, ReadResult::end},
      {"no quote character", "\"a\";b\n", 0, ';', {{"\"a\"", "b"}}, ReadResult::end},
      {"unclosed quote at the end", "a;\"open\n", '"', ';', {{}}, ReadResult::bad_input},
      {"DOS end-of-file byte", "a;b\r\n\x1A", '"', ';', {{"a", "b"}}, ReadResult::end},
      {"empty file", "", '"', ';', {}, ReadResult::end},
      {"only line ends", "\r\n\r\n", '"', ';', {}, ReadResult::end},
      {"high bytes pass unchanged", "M\x81ller;\xE1\n", '"', ';', {{"M\x81ller", "\xE1"}}, ReadResult::end},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir.file("in.txt"), c.text);
    ReadResult last;
    Records got = read_all(dir.file("in.txt"), delimited(c.quote, c.sep), &last);
    EXPECT_EQ(last, c.last);
    // Records are compared only after a normal end. The want entry of the unclosed quote case is
    // just a placeholder, since for bad input only the result code is checked.
    if (c.last == ReadResult::end) { EXPECT_EQ(got, c.want); }
  }
}

// With quote_all set, the unquoted b is read as an empty string but keeps its place, so "c"
// remains the third field and does not move up to the second.
TEST(AsciiRead, QuoteAllTakesOnlyQuotedValues) {
  TempDir dir;
  spit(dir.file("q.txt"), "\"a\",b,\"c\"\n");
  TextOptions o = delimited('"', ',');
  o.quote_all = true;
  ReadResult last;
  Records got = read_all(dir.file("q.txt"), o, &last);
  EXPECT_EQ(got, (Records{{"a", "", "c"}}));
}

TEST(AsciiRead, ReportsTheLineOfEachRecord) {
  TempDir dir;
  spit(dir.file("l.txt"), "a\n\n\"b\nc\"\nd\n");
  TextReader r;
  std::string err;
  ASSERT_TRUE(r.open(dir.file("l.txt"), delimited('"', ','), &err));
  std::vector<std::string> f;
  std::vector<uint64_t> lines;
  while (r.next(&f, &err) == ReadResult::record) lines.push_back(r.line());
  EXPECT_EQ(lines, (std::vector<uint64_t>{1, 3, 5}));
  // Rewinding must also work once the end has been reached: the loop above has used up the file,
  // and the next read has to deliver the first record again.
  r.rewind();
  ASSERT_EQ(r.next(&f, &err), ReadResult::record);
  EXPECT_EQ(f, (std::vector<std::string>{"a"}));
}

// The same 200000-byte value appears once quoted and once unquoted, so both ways of scanning a
// field must carry a value over from one read of the file to the next. The short record behind
// them shows that the position is still right afterwards.
TEST(AsciiRead, LongRecordsAcrossBufferRefills) {
  TempDir dir;
  std::string big(200000, 'x');
  spit(dir.file("big.txt"), "\"" + big + "\";" + big + "\nend\n");
  ReadResult last;
  Records got = read_all(dir.file("big.txt"), delimited('"', ';'), &last);
  // Fatal, because the lines below index into both records.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][0], big);
  EXPECT_EQ(got[0][1], big);
  EXPECT_EQ(got[1][0], "end");
}

// Each layout entry is an offset from 0 and a width. Columns 8 and 9 belong to no field, so in
// "Anna 12 xxABCD" the "xx" is dropped: bytes 0 to 4 give "Anna", 5 to 7 give "12" and 10 to 13
// give "ABCD". A field the line does not reach is empty and not an error.
TEST(AsciiRead, FixedLayouts) {
  std::vector<TextColumn> layout = {{0, 5}, {5, 3}, {10, 4}};
  struct Case {
    const char *what;
    std::string text;
    Records want;
  } cases[] = {
      {"full lines", "Anna 12 xxABCD\nBernd 7 yyEFGH\n", {{"Anna", "12", "ABCD"}, {"Bernd", " 7", "EFGH"}}},
      {"CR LF", "Anna 12 xxABCD\r\n", {{"Anna", "12", "ABCD"}}},
      {"line shorter than the layout", "Anna 1\nX\n", {{"Anna", "1", ""}, {"X", "", ""}}},
      {"line longer than the layout", "Anna 12 xxABCDEFG\n", {{"Anna", "12", "ABCD"}}},
      {"last line without end", "Anna 12 xxABCD", {{"Anna", "12", "ABCD"}}},
      {"leading spaces kept, trailing cut", "A B  1 2    Z \n", {{"A B", "1 2", "  Z"}}},
      {"empty lines skipped", "\r\n\r\nAnna\n", {{"Anna", "", ""}}},
  };
  TempDir dir;
  TextOptions o;
  o.fixed = true;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir.file("f.txt"), c.text);
    ReadResult last;
    Records got = read_all(dir.file("f.txt"), o, &last, layout);
    EXPECT_EQ(last, ReadResult::end);
    EXPECT_EQ(got, c.want);
  }
}

// The second member of a cell marks it as text, which is quoted even when empty; an unmarked empty
// cell writes nothing between its separators. Hence empty, empty text, empty gives a comma, two
// quotes and a comma. quote_all overrides the mark, and without a quote character it has no
// effect.
TEST(AsciiWrite, DelimitedFormatting) {
  struct Case {
    const char *what;
    char quote, sep;
    bool all;
    std::vector<TextCell> cells;
    std::string want;
  } cases[] = {
      {"text quoted, numbers not", '"', ',', false, {{"Anna", true}, {"12", false}}, "\"Anna\",12"},
      {"quotes doubled", '"', ';', false, {{"er sagte \"ja\"", true}}, "\"er sagte \"\"ja\"\"\""},
      {"quote every field", '"', ';', true, {{"a", true}, {"1", false}, {"", false}}, "\"a\";\"1\";\"\""},
      {"no quote character", 0, ';', false, {{"a", true}, {"b", false}}, "a;b"},
      {"empty values", '"', ',', false, {{"", false}, {"", true}, {"", false}}, ",\"\","},
      {"other quote", '\'', '\t', false, {{"it's", true}, {"2", false}}, "'it''s'\t2"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TextOptions o = delimited(c.quote, c.sep);
    o.quote_all = c.all;
    TextWriter w;
    std::string err;
    ASSERT_TRUE(w.open(dir.file("o.txt"), o, &err)) << err;
    // format only returns the line without its line end; it is write that adds a record to the
    // output.
    EXPECT_EQ(w.format(c.cells), c.want);
    // Gives up the pending output, so that the next case can open the same path again without
    // anything having been written there.
    w.discard();
  }
}

TEST(AsciiWrite, FixedFormatting) {
  TextOptions o;
  o.fixed = true;
  TempDir dir;
  TextWriter w;
  std::string err;
  ASSERT_TRUE(w.open(dir.file("o.txt"), o, &err));
  // The layout is deliberately out of order: the second cell goes to columns 8 to 11 and the third
  // to 5 and 6. Cells are placed by offset and not by their order in the list.
  w.set_layout({{0, 5}, {8, 4}, {5, 2}});
  TextCell text{"Anna", false, false}, num{"12", false, true}, cut{"abcdef", false, false};
  // "Anna" is padded to 5, "ab" is what fits of "abcdef" in 2, column 7 is a gap, and "12" is set
  // to the right in 4 columns. That leaves three spaces before the 12: one from the gap and two
  // from the padding.
  EXPECT_EQ(w.format({text, num, cut}), "Anna ab   12");
  // Empty cells at the end add no padding, so the line stops after the last value, itself cut to
  // its 5 columns.
  EXPECT_EQ(w.format({cut, TextCell{}, TextCell{}}), "abcde");
}

// The rows hold what could break the format: a separator and quotes inside a value, a line end
// inside quotes, and an empty value in either place. The second column is written without quotes,
// so both kinds of field go through the reader.
TEST(AsciiWrite, WrittenRecordsReadBack) {
  TempDir dir;
  std::string path = dir.file("rt.txt");
  TextOptions o = delimited('"', ';');
  Records rows = {{"Anna", "1"}, {"a;b \"c\"", "2"}, {"zwei\r\nZeilen", ""}, {"", "4"}};
  {
    TextWriter w;
    std::string err;
    ASSERT_TRUE(w.open(path, o, &err));
    for (const auto &r : rows) ASSERT_TRUE(w.write({{r[0], true}, {r[1], false}}, &err));
    ASSERT_TRUE(w.commit(&err)) << err;
  }
  std::string s = slurp(path);
  // Ten bytes are the whole first line: six for the quoted name, the separator, the digit and CR
  // LF.
  EXPECT_EQ(s.substr(0, 10), "\"Anna\";1\r\n");
  ReadResult last;
  EXPECT_EQ(read_all(path, o, &last), rows);
  // Only the target may be left in the directory; any working file of the writer must be gone
  // after commit.
  EXPECT_EQ(dir.entries(), 1u);
}

// Opening an existing file continues it, but the target changes only at commit. The test covers a
// writer destroyed without commit, an append behind a line that lacks its end, and one behind a
// DOS end-of-file byte.
TEST(AsciiWrite, OldFileStaysUntilCommitAndAppendsContinueIt) {
  TempDir dir;
  std::string path = dir.file("keep.txt");
  spit(path, "alt;1"); // last line without end
  TextOptions o = delimited('"', ';');
  std::string err;
  {
    TextWriter w;
    ASSERT_TRUE(w.open(path, o, &err));
    ASSERT_TRUE(w.write({{"neu", true}}, &err));
    EXPECT_EQ(slurp(path), "alt;1"); // untouched before commit
    // not committed: discarded on destruction
  }
  EXPECT_EQ(slurp(path), "alt;1");
  EXPECT_EQ(dir.entries(), 1u);
  {
    TextWriter w;
    ASSERT_TRUE(w.open(path, o, &err));
    ASSERT_TRUE(w.write({{"neu", true}}, &err));
    ASSERT_TRUE(w.commit(&err));
  }
  // The old last line had no end, so CR LF must be put in before the new record; otherwise the two
  // would run together as one line.
  EXPECT_EQ(slurp(path), "alt;1\r\n\"neu\"\r\n");
  spit(path, "a\r\n\x1A");
  {
    TextWriter w;
    ASSERT_TRUE(w.open(path, o, &err));
    ASSERT_TRUE(w.write({{"b", false}}, &err));
    ASSERT_TRUE(w.commit(&err));
  }
  // The end-of-file byte is removed before appending. Left in place, it would stand in front of
  // the new record.
  EXPECT_EQ(slurp(path), "a\r\nb\r\n");
  TextWriter w;
  // A missing directory must already show when opening, before any records have been handed over.
  EXPECT_FALSE(w.open(dir.file("missing/dir/x.txt"), o, &err));
  EXPECT_FALSE(err.empty());
}

// ---- values ---------------------------------------------------------------

namespace {
// Zero decimals does not mean rounding to whole numbers: a float field built that way still
// formats 3.25 in full. Fixed places appear only when dec is given or the money subtype asks for
// two.
FieldSpec spec(uint16_t type, uint16_t size = 0, uint16_t dec = 0, uint16_t sub = 0) {
  FieldSpec f;
  f.type = type;
  f.size = size;
  f.decimals = dec;
  f.subType = sub;
  return f;
}
} // namespace

// Many spellings are accepted but one form is written, so out differs from in wherever the input
// was not in that form. Where a number has both marks, the later one is the decimal mark:
// "1.234,5" is 1234.5. Dots in a date put the day first, slashes the month. A BCD of size 4 with 2
// decimals leaves two digits before the point, so "123.4" is refused.
TEST(AsciiValues, TextsParseAndFormatBack) {
  struct Case {
    const char *what;
    FieldSpec f;
    const char *in;
    bool ok;
    const char *out; // formatted back; nullptr: same as in
  } cases[] = {
      {"text", spec(ENG_FLD_ZSTRING, 10), "Hallo", true, nullptr},
      {"text cut to width", spec(ENG_FLD_ZSTRING, 3), "Hallo", true, "Hal"},
      {"short", spec(ENG_FLD_INT16), "-32768", true, nullptr},
      {"short overflow", spec(ENG_FLD_INT16), "32768", false, nullptr},
      {"short not a number", spec(ENG_FLD_INT16), "12a", false, nullptr},
      {"long with spaces", spec(ENG_FLD_INT32), "  40000 ", true, "40000"},
      {"long with plus", spec(ENG_FLD_INT32), "+7", true, "7"},
      {"number", spec(ENG_FLD_FLOAT), "3.25", true, nullptr},
      {"number with comma", spec(ENG_FLD_FLOAT), "3,25", true, "3.25"},
      {"number with thousands", spec(ENG_FLD_FLOAT), "1.234,5", true, "1234.5"},
      {"number with thousands commas", spec(ENG_FLD_FLOAT), "1,234,567.5", true, "1234567.5"},
      {"number places", spec(ENG_FLD_FLOAT, 0, 2), "2", true, "2.00"},
      {"money", spec(ENG_FLD_FLOAT, 0, 0, ENG_SUB_MONEY), "$12.5", true, "12.50"},
      {"number garbage", spec(ENG_FLD_FLOAT), "12x", false, nullptr},
      {"number negative zero", spec(ENG_FLD_FLOAT), "-0", true, "0"},
      {"bcd", spec(ENG_FLD_BCD, 10, 2), "-1234.5", true, "-1234.50"},
      {"bcd too many digits", spec(ENG_FLD_BCD, 4, 2), "123.4", false, nullptr},
      {"date", spec(ENG_FLD_DATE), "29.02.2000", true, nullptr},
      {"date short form", spec(ENG_FLD_DATE), "1.3.99", true, "01.03.1999"},
      {"date US form", spec(ENG_FLD_DATE), "12/31/2023", true, "31.12.2023"},
      {"date ISO form", spec(ENG_FLD_DATE), "2023-12-31", true, "31.12.2023"},
      {"date digits", spec(ENG_FLD_DATE), "20231231", true, "31.12.2023"},
      {"date invalid", spec(ENG_FLD_DATE), "29.02.2023", false, nullptr},
      {"date garbage", spec(ENG_FLD_DATE), "abc", false, nullptr},
      {"time", spec(ENG_FLD_TIME), "23:59:59", true, nullptr},
      {"time no seconds", spec(ENG_FLD_TIME), "8:05", true, "08:05:00"},
      {"time millis", spec(ENG_FLD_TIME), "08:05:01.5", true, "08:05:01.500"},
      {"time invalid", spec(ENG_FLD_TIME), "24:00:00", false, nullptr},
      {"timestamp", spec(ENG_FLD_TIMESTAMP), "01.01.2001 12:00:00", true, nullptr},
      {"logical Wahr", spec(ENG_FLD_BOOL), "wahr", true, "Wahr"},
      {"logical T", spec(ENG_FLD_BOOL), "T", true, "Wahr"},
      {"logical N", spec(ENG_FLD_BOOL), "n", true, "Falsch"},
      {"logical garbage", spec(ENG_FLD_BOOL), "vielleicht", false, nullptr},
      {"memo", spec(ENG_FLD_BLOB, 0, 0, ENG_SUB_MEMO), "lang\r\ntext", true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Value v;
    ASSERT_EQ(parse_value(c.f, c.in, &v), c.ok);
    if (!c.ok) continue;
    EXPECT_FALSE(v.blank);
    bool quote, right;
    EXPECT_EQ(format_value(c.f, v, &quote, &right), c.out ? c.out : c.in);
  }
}

// Blank input is accepted as a blank value and not refused as a bad number or date. For the types
// other than text this holds for a field of spaces too.
TEST(AsciiValues, BlankAndEngineForms) {
  for (uint16_t t :
       {ENG_FLD_ZSTRING, ENG_FLD_INT16, ENG_FLD_FLOAT, ENG_FLD_DATE, ENG_FLD_BOOL, ENG_FLD_TIME}) {
    SCOPED_TRACE(t);
    Value v;
    // Preset to the opposite, so the check below passes only if parse_value really sets the flag.
    v.blank = false;
    ASSERT_TRUE(parse_value(spec(t, 5), t == ENG_FLD_ZSTRING ? "" : "   ", &v));
    EXPECT_TRUE(v.blank);
    bool q, r;
    EXPECT_EQ(format_value(spec(t, 5), Value{}, &q, &r), "");
  }
  // Engine dates count from 1 January of year 1 as day 1.
  Value v;
  ASSERT_TRUE(parse_value(spec(ENG_FLD_DATE), "01.01.0001", &v));
  int32_t d;
  // The value keeps its bytes in a string, and a date is a 4-byte integer in there. Copying the
  // bytes avoids reading them through a pointer of the wrong type or alignment.
  std::memcpy(&d, v.data.data(), 4);
  EXPECT_EQ(d, 1);
  ASSERT_TRUE(parse_value(spec(ENG_FLD_DATE), "01.03.1900", &v));
  std::memcpy(&d, v.data.data(), 4);
  // Day 693594 is 30 December 1899. From there it is 1 day to the end of December, 31 for January,
  // 28 for February, as 1900 was no leap year, and 1 more: 61.
  EXPECT_EQ(d, 61 + 693594); // spreadsheet day 61 is 1 March 1900
  bool q, r;
  // Only the flags matter from here on, so it does no harm that v still holds the bytes of a date.
  // Text asks for quotes; an integer asks for none and for right alignment.
  format_value(spec(ENG_FLD_ZSTRING), v, &q, &r);
  EXPECT_TRUE(q);
  format_value(spec(ENG_FLD_INT32), v, &q, &r);
  EXPECT_FALSE(q);
  EXPECT_TRUE(r);
}

// The limit of 8 counts the bytes of the values and not the separator: "abcd;efgh" is 9 bytes long
// and passes, while one more letter is refused. In fixed files the length of the line counts, even
// though the layout takes only its first 4 columns.
TEST(AsciiRead, RecordsLongerThanTheLimitAreRefused) {
  TempDir dir;
  struct Case {
    const char *what;
    bool fixed;
    std::string text;
    ReadResult want;
  } cases[] = {
      {"delimited within the limit", false, "abcd;efgh\n", ReadResult::record},
      {"delimited unquoted too long", false, "abcd;efghi\n", ReadResult::bad_input},
      {"delimited quoted too long", false, "\"abcdefghi\"\n", ReadResult::bad_input},
      {"fixed within the limit", true, "abcdefgh\n", ReadResult::record},
      {"fixed too long", true, "abcdefghi\n", ReadResult::bad_input},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir.file("l.txt"), c.text);
    TextOptions o = delimited('"', ';');
    o.fixed = c.fixed;
    TextReader r;
    std::string err;
    ASSERT_TRUE(r.open(dir.file("l.txt"), o, &err));
    r.set_layout({{0, 4}});
    r.set_max_record(8);
    std::vector<std::string> f;
    EXPECT_EQ(r.next(&f, &err), c.want);
    // The message must name the line, so that a user can find the record in the file.
    if (c.want == ReadResult::bad_input) { EXPECT_NE(err.find("line 1"), std::string::npos) << err; }
  }
}

TEST(AsciiWrite, TimestampsOutsideTheCalendarWriteNoText) {
  // A stored stamp no day holds (1e300, past year 9999, negative, NaN) is
  // written as an empty value, never converted to a day number.
  for (double ts : {1e300, 3.2e17, -1.0, std::nan("")}) {
    // Marked as not blank, so the empty text has to come from checking the number itself and not
    // from the shortcut for blank values.
    Value v{false, std::string(8, '\0')};
    std::memcpy(v.data.data(), &ts, 8);
    bool quote = false, right = false;
    EXPECT_EQ(format_value(spec(ENG_FLD_TIMESTAMP), v, &quote, &right), "") << ts;
  }
}

// Numbers without places are written in the fewest digits that read back
// to the same double: plain digits for ordinary magnitudes (also below
// 1e-4, where the digits used to be cut to six places), an exponent only
// for very large or very small ones.
TEST(AsciiWrite, NumbersReadBackExactly) {
  // Builds the stored form of a float field: not blank, with the 8 bytes of the double copied in
  // unchanged.
  auto value = [](double d) {
    Value v{false, std::string(8, '\0')};
    std::memcpy(v.data.data(), &d, 8);
    return v;
  };
  // With places given, the result is rounded and loses a sign that no longer means anything:
  // -0.001 at two places is "0.00" and not "-0.00".
  struct Case {
    double d;
    int places;
    const char *text;
  } cases[] = {
      {0.1, 0, "0.1"},
      {100000, 0, "100000"},
      {1234567890123456.0, 0, "1234567890123456"},
      {0.30000000000000004, 0, "0.30000000000000004"},
      {0.00001234, 0, "0.00001234"},
      {1.5e20, 0, "1.5e+20"},
      {1e-7, 0, "1e-07"},
      {-2.5, 0, "-2.5"},
      {-0.001, 2, "0.00"},
      {2.005, 2, "2.00"}, // the double just below 2.005
      {12.5, 2, "12.50"},
  };
  bool quote, right;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_value(spec(ENG_FLD_FLOAT, 0, c.places), value(c.d), &quote, &right), c.text);
  }
  // The fixed seed gives the same numbers on every run, so a failure can be repeated.
  std::mt19937_64 rnd(14);
  for (int i = 0; i < 20000; ++i) {
    // Random bits rather than random values spread the numbers over the whole range of exponents,
    // including the tiny and huge ones. A pattern with all 11 exponent bits set is infinite or NaN
    // and is skipped, about 10 of the 20000.
    uint64_t bits = rnd();
    double d;
    std::memcpy(&d, &bits, 8);
    if (!std::isfinite(d)) continue;
    std::string text = format_value(spec(ENG_FLD_FLOAT), value(d), &quote, &right);
    Value back;
    ASSERT_TRUE(parse_value(spec(ENG_FLD_FLOAT), text, &back)) << text;
    double r;
    std::memcpy(&r, back.data.data(), 8);
    // Exact comparison without a tolerance: a single digit too few in the text would give a
    // neighbouring double and fail here.
    EXPECT_EQ(r, d == 0 ? 0.0 : d) << text;
  }
}

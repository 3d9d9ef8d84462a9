// Delimited text import: field count, types, widths and values of small
// texts, the error codes of bad input, and that a failed import leaves
// nothing behind; the export and its read-back.
#include "transfer_test.h"

using namespace trtest;

namespace {

// Holds one import run: the text becomes the input file, and the other members go into the request
// or are compared with the table read back. The text is a std::string because the UTF-16 rows
// contain zero bytes, which a plain C string would end at; those rows give their length of 10
// explicitly.
struct Case {
  const char *name;
  std::string text;
  char sep;
  char quote;
  uint16_t kind; // table kind: 1 native, 2 dBASE
  // 0 reads the text in the OEM page, 1 as ANSI unless the text turns out to be UTF-8 or UTF-16,
  // and TRANSFER_CHARSET_UTF8 demands UTF-8. With 0, byte 0x81 arrives in the table as 0xFC.
  uint16_t ansi;
  const char *types; // expected field signatures
  const char *rows;  // expected values, '|' between fields
};

// The TEST_F cases further down share this fixture but run without a parameter, so GetParam() may
// be called in the TEST_P body only.
class TrDelimitedImport : public TransferTest, public ::testing::WithParamInterface<Case> {};

const Case kCases[] = {
    {"three_text_fields", "a;b;c\r\n", ';', '"', 1, 1, "A1,A1,A1", "a|b|c\n"},
    {"comma_separator", "1,2\n3,4\n", ',', '"', 1, 1, "S,S", "1|2\n3|4\n"},
    {"doubled_quotes", "\"say \"\"hi\"\"\";x\n", ';', '"', 1, 1, "A8,A1", "say \"hi\"|x\n"},
    {"empty_fields", "a;;c\n;;\n", ';', '"', 1, 1, "A1,A1,A1", "a||c\n||\n"},
    {"crlf_and_lf", "1;x\r\n2;y\n", ';', '"', 1, 1, "S,A1", "1|x\n2|y\n"},
    {"last_line_without_end", "1;a\n2;bbbb", ';', '"', 1, 1, "S,A4", "1|a\n2|bbbb\n"},
    {"one_line_without_end", "7;x", ';', '"', 1, 1, "S,A1", "7|x\n"},
    {"german_numbers", "1.234,56;12,5\n", ';', '"', 1, 1, "N,N", "1234.56|12.5\n"},
    {"c_numbers", "1234.56,0.5\n", ',', '"', 1, 1, "N,N", "1234.56|0.5\n"},
    {"german_dates", "31.12.1999;1.2.03\n", ';', '"', 1, 1, "D,D", "1999-12-31|2003-02-01\n"},
    {"iso_and_us_dates", "1999-12-31;12/31/1999\n", ';', '"', 1, 1, "D,D", "1999-12-31|1999-12-31\n"},
    {"long_then_short_stays_long", "40000\n12\n", ';', '"', 1, 1, "I", "40000\n12\n"},
    {"short_then_long_is_long", "12\n40000\n", ';', '"', 1, 1, "I", "12\n40000\n"},
    {"short_then_number_is_number", "12\n4,5\n", ';', '"', 1, 1, "N", "12\n4.5\n"},
    {"leading_zeros_stay_text", "01067;0\n10115;007\n", ';', '"', 1, 1, "A5,A3", "01067|0\n10115|007\n"},
    {"date_then_text", "31.12.1999\nabc\n", ';', '"', 1, 1, "A10", "31.12.1999\nabc\n"},
    {"quoted_number_is_text", "\"12\";12\n", ';', '"', 1, 1, "A2,S", "12|12\n"},
    {"short_min_is_number", "-32768;-32767\n", ';', '"', 1, 1, "N,S", "-32768|-32767\n"},
    {"logicals", "Wahr;ja\nFalsch;nein\n", ';', '"', 1, 1, "L,L", "T|T\nF|F\n"},
    {"time_and_timestamp", "12:30;31.12.1999 23:59:59\n", ';', '"', 1, 1, "T,@",
     "12:30:00|1999-12-31 23:59:59\n"},
    {"money", "12,50\x80;3\n", ';', '"', 1, 1, "$,S", "12.5|3\n"},
    {"no_quote_character", "\"a\";b\n", ';', 0, 1, 1, "A3,A1", "\"a\"|b\n"},
    {"extra_fields_ignored", "a;b\n1;2;3\n", ';', '"', 1, 1, "A1,A1", "a|b\n1|2\n"},
    {"oem_text", "M\x81ller;\x84\n", ';', '"', 1, 0, "A6,A1", "M\xFCller|\xE4\n"},
    {"ansi_text", "M\xFCller;\xE4\n", ';', '"', 1, 1, "A6,A1", "M\xFCller|\xE4\n"},
    {"dbase_types", "1;40000;1,5;abc;31.12.1999\n", ';', '"', 2, 1, "N,N,N,A3,D",
     "1|40000|1.5|abc|1999-12-31\n"},
    // Line ends and encodings other readers take: a lone CR ends a line;
    // UTF-8 (by its mark, found, or asked for) and UTF-16 become ANSI.
    {"cr_only_line_ends", "1;a\r2;b\r", ';', '"', 1, 1, "S,A1", "1|a\n2|b\n"},
    {"utf8_with_mark", "\xEF\xBB\xBFM\xC3\xBCller;1\r\n", ';', '"', 1, 1, "A6,S", "M\xFCller|1\n"},
    {"utf8_without_mark", "M\xC3\xBCller;\xE2\x82\xAC\n", ';', '"', 1, 1, "A6,A1", "M\xFCller|\x80\n"},
    {"utf8_asked",
     "Gr\xC3\xB6\xC3\x9F"
     "e;1\n",
     ';', '"', 1, TRANSFER_CHARSET_UTF8, "A5,S",
     "Gr\xF6\xDF"
     "e|1\n"},
    {"utf16_little_endian",
     std::string("\xFF\xFE"
                 "\xFC\0;\0"
                 "1\0\n\0",
                 10),
     ';', '"', 1, 1, "A1,S", "\xFC|1\n"},
    {"utf16_big_endian",
     std::string("\xFE\xFF"
                 "\0\xFC\0;\0"
                 "1\0\n",
                 10),
     ';', '"', 1, 1, "A1,S", "\xFC|1\n"},
};

TEST_P(TrDelimitedImport, FieldsTypesAndValues) {
  const Case &c = GetParam();
  req_->separator = c.sep;
  req_->quote = c.quote;
  req_->ansi = c.ansi;
  // The table kind is passed through the extension alone: kind 2 imports into T.DBF, anything else
  // into T.DB.
  std::string table = c.kind == 2 ? "T.DBF" : "T.DB";
  ASSERT_EQ(importText(c.text, table), 0) << ::testing::PrintToString(codes());
  TableDump d = dumpTable(path(table));
  ASSERT_EQ(d.status, 0);
  EXPECT_EQ(sigs(d), c.types);
  EXPECT_EQ(rowsText(d), c.rows);
  // Input texts have no names row, so the import numbers the fields itself, from 1 and with three
  // digits: index 0 is FELD001.
  for (size_t i = 0; i < d.fields.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "FELD%03zu", i + 1);
    EXPECT_STREQ(d.fields[i].name, name);
  }
  // A return code of 0 is not enough here, because an import that cuts a value also returns 0 and
  // only posts a warning.
  EXPECT_TRUE(posted_.empty()) << ::testing::PrintToString(codes());
}

// The row's name becomes part of the test's name, so it must be unique and may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(TrTexts, TrDelimitedImport, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// Bad input: the code returned, the codes posted, and no table left.
struct BadCase {
  const char *name;
  std::string text;
  uint16_t rc;
  // Compared as a whole list, so order and repetition count: a line feed inside quotes must post
  // SRVERR_FAILED first and then TE_BADINPUT twice.
  std::vector<uint16_t> posted;
};

class TrDelimitedBadInput : public TransferTest, public ::testing::WithParamInterface<BadCase> {};

// The rows set no separator, so the request's default applies; "another_separator" is refused only
// as long as that default is not a comma. In the lone surrogate row the unit 0xD800 is followed by
// an ordinary letter instead of its second half.
const BadCase kBad[] = {
    {"empty_file", "", TE_FILEREAD, {TE_FILEREAD, TE_FILEREAD}},
    {"only_line_ends", "\r\n\n\r\n", TE_FILEREAD, {TE_FILEREAD, TE_FILEREAD}},
    {"first_line_too_long",
     std::string(20000, 'x') + "\nabc\n",
     TE_RECORDLENGTH,
     {TE_RECORDLENGTH, TE_RECORDLENGTH}},
    {"line_feed_in_quotes", "a;b\nc;d\n\"e\nf\"\n", TE_BADINPUT, {SRVERR_FAILED, TE_BADINPUT, TE_BADINPUT}},
    {"quote_inside_unquoted", "ab\"c\n", TE_BADINPUT, {SRVERR_FAILED, TE_BADINPUT, TE_BADINPUT}},
    {"ends_inside_quotes", "a\n\"open", TE_BADINPUT, {TE_BADINPUT, TE_BADINPUT}},
    {"utf8_character_ansi_lacks",
     "\xEF\xBB\xBF"
     "a;\xE2\x86\x92\n",
     TE_STRINGCONVERT,
     {TE_STRINGCONVERT}},
    {"utf16_lone_surrogate",
     std::string("\xFF\xFE"
                 "\x00\xD8"
                 "a\0",
                 6),
     TE_BADINPUT,
     {TE_BADINPUT}},
    {"another_separator",
     "\"CHANELID\",\"ADDRESS\"\n\"1\",\"x\"\n",
     TE_BADINPUT,
     {TE_BADINPUT, TE_BADINPUT, TE_BADINPUT}},
};

TEST_P(TrDelimitedBadInput, RefusedAndNothingLeft) {
  const BadCase &c = GetParam();
  EXPECT_EQ(importText(c.text), c.rc);
  EXPECT_EQ(codes(), c.posted);
  EXPECT_FALSE(fs::exists(path("T.DB")));
  // Stricter than the check for T.DB: a temporary or companion file under another name would show
  // up here as well. IN.TXT is the input that importText wrote.
  EXPECT_EQ(files(), std::vector<std::string>{"IN.TXT"});
}

INSTANTIATE_TEST_SUITE_P(TrTexts, TrDelimitedBadInput, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadCase> &i) {
                           return std::string(i.param.name);
                         });

// A line feed ends the line even inside quotes, so the third line is just an opening quote and
// "e". The entry with the line number is posted first, ahead of the TE_BADINPUT entries, hence
// index 0.
TEST_F(TrDelimitedImport, LineErrorNamesTheLine) {
  EXPECT_EQ(importText("a;b\nc;d\n\"e\nf\"\n"), TE_BADINPUT);
  ASSERT_FALSE(posted_.empty());
  EXPECT_EQ(posted_[0].text, "Fehler in Zeile 3 der Eingabedatei");
}

// Cutting is a warning and not a failure: 300 characters become A255, the record is kept and the
// import returns 0.
TEST_F(TrDelimitedImport, LongValuesAreCut) {
  ASSERT_EQ(importText(std::string(300, 'x') + ";1\n"), 0);
  TableDump d = dumpTable(path("T.DB"));
  EXPECT_EQ(sigs(d), "A255,S");
  ASSERT_EQ(d.rows.size(), 1u);
  // Not silently: the warning names the line and the limit.
  ASSERT_EQ(codes(), std::vector<uint16_t>{TE_STRINGCONVERT});
  EXPECT_NE(posted_[0].text.find("Zeile 1. Ein Text ist l\xE4nger als 255 Zeichen"), std::string::npos)
      << posted_[0].text;
}

// What the file holds and the import does not show is said: a separator
// that does not split the file, short lines, an empty file, bytes that are
// no UTF-8 when UTF-8 was asked for.
TEST_F(TrDelimitedImport, MessagesSayWhatIsWrongWithTheFile) {
  // This local struct hides the Case of the parameterised tests for the rest of the function.
  struct Case {
    const char *what;
    std::string text;
    uint16_t ansi;
    uint16_t rc;
    const char *said;
  } cases[] = {
      {"separator", "\"CHANELID\";\"ADDRESS\"\n", 1, TE_BADINPUT,
       "in Zeile 1 folgt \x84;\x93 auf einen Text in Anf\xFChrungszeichen statt des Feldtrenners \x84,\x93"},
      {"short line", "a,b,c\n1,2\n3,4,5\n6\n", 1, 0,
       "Zeile 2 hat 2 von 3 Feldern; die fehlenden bleiben leer (2 Zeilen)"},
      {"empty", "", 1, TE_FILEREAD,
       "Aus der Datei konnte nicht gelesen werden. Die Datei enth\xE4lt keine Daten."},
      {"not utf-8", "a,\xFC\n", TRANSFER_CHARSET_UTF8, TE_BADINPUT,
       "kein g\xFCltiges UTF-8 in Zeile 1 (Byte 0xFC)"},
  };
  for (const Case &c : cases) {
    posted_.clear();
    // The "short line" case succeeds and leaves a table, so each turn removes it before the next
    // case. The result is ignored because there is often nothing to remove.
    std::remove(path("T.DB").c_str());
    req_->separator = ',';
    req_->ansi = c.ansi;
    EXPECT_EQ(importText(c.text), c.rc) << c.what;
    ASSERT_FALSE(posted_.empty()) << c.what;
    EXPECT_NE(posted_[0].text.find(c.said), std::string::npos) << c.what << ": " << posted_[0].text;
  }
  // Runs after the loop and so looks at the last case. That case has to stay a failing one, or its
  // table would still be there.
  EXPECT_FALSE(fs::exists(path("T.DB"))) << "a failed import leaves no table";
}

// The scan reads the file in chunks: a value, quoted or not, that runs
// across the end of one is taken whole, whichever byte the end falls on.
TEST_F(TrDelimitedImport, ValuesAcrossTheScansChunksAreWhole) {
  // A quoted row is 25 bytes long: 12 for the quoted text, 1 for the separator, 10 for the date
  // and 2 for the line end. Moving the rows by 1 to 26 bytes therefore puts a fixed position in
  // the file on every byte of a row.
  for (size_t shift = 1; shift <= 26; ++shift) {
    SCOPED_TRACE(shift);
    std::string text = std::string(shift, 'y') + ";31.12.1999\r\n";
    for (int i = 0; i < 700; ++i) text += "\"abcdefghij\";31.12.1999\r\n";
    ASSERT_EQ(importText(text), 0) << ::testing::PrintToString(codes());
    TableDump d = dumpTable(path("T.DB"));
    // The first line's value is as long as the shift, so it widens the column only beyond the 10
    // characters of the other rows: shift 9 gives A10, shift 26 gives A26.
    EXPECT_EQ(sigs(d), "A" + std::to_string(std::max<size_t>(10, shift)) + ",D");
    EXPECT_EQ(d.rows.size(), 701u);
    std::remove(path("T.DB").c_str());
  }
}

// A dBASE text field ends at 254 characters, one less than the 255 of a native table.
TEST_F(TrDelimitedImport, ValuesCutForDbase) {
  ASSERT_EQ(importText(std::string(300, 'x') + "\n", "T.DBF"), 0);
  EXPECT_EQ(sigs(dumpTable(path("T.DBF"))), "A254");
}

// With quoteAll set, a quoted 12 counts as a number, unlike in "quoted_number_is_text". The
// unquoted 34 is left out of the typing: had it counted, the second field would be A2 instead of
// A1.
TEST_F(TrDelimitedImport, EveryFieldQuotedSkipsUnquotedValues) {
  req_->quoteAll = 1;
  ASSERT_EQ(importText("\"12\";34\n\"7\";\"x\"\n"), 0);
  TableDump d = dumpTable(path("T.DB"));
  ASSERT_EQ(d.fields.size(), 2u);
  EXPECT_EQ(sig(d.fields[0]), "S"); // quoted values are typed
  EXPECT_EQ(sig(d.fields[1]), "A1");
}

// The loop and the last value make 401 fields. Only a failure is required, not a particular code.
TEST_F(TrDelimitedImport, TooManyFieldsRefused) {
  std::string line;
  for (int i = 0; i < 400; ++i) line += "1;";
  line += "1\n";
  uint16_t rc = importText(line);
  EXPECT_NE(rc, 0);
  EXPECT_FALSE(fs::exists(path("T.DB")));
}

// The second input never closes its quote. Comparing the bytes as well as the rows also catches a
// table that was rewritten with equal contents but another header.
TEST_F(TrDelimitedImport, FailedImportLeavesExistingTableUntouched) {
  ASSERT_EQ(importText("1;a\n2;b\n"), 0);
  std::string before = slurp(path("T.DB"));
  EXPECT_EQ(importText("\"broken\n"), TE_BADINPUT);
  EXPECT_EQ(slurp(path("T.DB")), before);
  EXPECT_EQ(rowsText(dumpTable(path("T.DB"))), "1|a\n2|b\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"IN.TXT", "T.DB"}));
}

TEST_F(TrDelimitedImport, NewImportReplacesTable) {
  ASSERT_EQ(importText("1;a\n2;b\n"), 0);
  ASSERT_EQ(importText("x;y;z\n"), 0);
  TableDump d = dumpTable(path("T.DB"));
  EXPECT_EQ(sigs(d), "A1,A1,A1");
  EXPECT_EQ(rowsText(d), "x|y|z\n");
  EXPECT_EQ(files(), (std::vector<std::string>{"IN.TXT", "T.DB"}));
}

TEST_F(TrDelimitedImport, AppendAddsRecords) {
  ASSERT_EQ(importText("1;a\n"), 0);
  // Set only after the first import has created the table, so that the second one adds its record
  // behind the existing one.
  req_->append = 1;
  ASSERT_EQ(importText("2;b\n"), 0);
  EXPECT_EQ(rowsText(dumpTable(path("T.DB"))), "1|a\n2|b\n");
}

TEST_F(TrDelimitedImport, DeclinedOverwriteKeepsTableAndPostsNothing) {
  ASSERT_EQ(importText("1;a\n"), 0);
  req_->silent = 0;
  CvDialogDriver driver;
  // Between installing and removing the driver only EXPECT is used: a failing ASSERT would leave
  // the function early and keep the driver installed for later tests.
  driver.messageBox = [](const CvMessageBoxInfo &m) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // "be" of the next word would join it.
    EXPECT_EQ(m.text, "Tabelle bereits vorhanden. \xDC"
                      "berschreiben?");
    EXPECT_EQ(m.caption, "Warnung");
    return IDCANCEL;
  };
  CvInstallDialogDriver(driver);
  // 1 stands for a declined question. It is no error code, which is why nothing may be posted
  // along with it.
  EXPECT_EQ(importText("9;z\n"), 1);
  CvRemoveDialogDriver();
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(rowsText(dumpTable(path("T.DB"))), "1|a\n");
}

class TrDelimitedExport : public TransferTest {};

// Text is written in quotes with inner quotes doubled, numbers and dates without. The number read
// as 1,5 is written as 1.5, and the second import must read that form as the same value.
TEST_F(TrDelimitedExport, RoundTrip) {
  req_->separator = ';';
  ASSERT_EQ(importText("Anna;12;1,5;31.12.1999\n\"M\xFCller; \"\"Max\"\"\";-7;2;01.01.2000\n"), 0);
  setNames("OUT.TXT", "T.DB");
  ASSERT_EQ(run(false), 0) << ::testing::PrintToString(codes());
  EXPECT_EQ(slurp(path("OUT.TXT")),
            "\"Anna\";12;1.5;31.12.1999\r\n\"M\xFCller; \"\"Max\"\"\";-7;2;01.01.2000\r\n");
  // and back again
  ASSERT_EQ(importText(slurp(path("OUT.TXT")), "U.DB", "OUT.TXT"), 0);
  EXPECT_EQ(rowsText(dumpTable(path("U.DB"))), rowsText(dumpTable(path("T.DB"))));
}

TEST_F(TrDelimitedExport, OemText) {
  ASSERT_EQ(importText("M\xFCller\n"), 0);
  // Changed between import and export: the text is read as ANSI and written in the OEM page, so
  // 0xFC leaves as 0x81.
  req_->ansi = 0;
  setNames("OUT.TXT", "T.DB");
  ASSERT_EQ(run(false), 0);
  EXPECT_EQ(slurp(path("OUT.TXT")), "\"M\x81ller\"\r\n");
}

TEST_F(TrDelimitedExport, SamePathRefused) {
  ASSERT_EQ(importText("1\n"), 0);
  setNames("T.DB", "T.DB");
  EXPECT_EQ(run(false), TE_FILENAME);
}

TEST_F(TrDelimitedExport, FailedExportKeepsOldFile) {
  spit(path("OUT.TXT"), "old contents\n");
  setNames("OUT.TXT", "MISSING.DB");
  // No import has run here to set a file type, and a new request has type 0. Without this line the
  // run would be refused for its type and never get to the missing table.
  req_->fileType = TFT_DELIMITED;
  EXPECT_EQ(run(false), TE_TABLEOPEN);
  EXPECT_EQ(slurp(path("OUT.TXT")), "old contents\n");
  EXPECT_EQ(files(), std::vector<std::string>{"OUT.TXT"});
}

TEST_F(TrDelimitedExport, DeclinedOverwrite) {
  ASSERT_EQ(importText("1\n"), 0);
  spit(path("OUT.TXT"), "old\n");
  setNames("OUT.TXT", "T.DB");
  req_->silent = 0;
  CvDialogDriver driver;
  driver.messageBox = [](const CvMessageBoxInfo &m) {
    EXPECT_EQ(m.text, "Datei bereits vorhanden. \xDC"
                      "berschreiben?");
    return IDCANCEL;
  };
  CvInstallDialogDriver(driver);
  EXPECT_EQ(run(false), 1);
  CvRemoveDialogDriver();
  EXPECT_TRUE(posted_.empty());
  EXPECT_EQ(slurp(path("OUT.TXT")), "old\n");
}

} // namespace

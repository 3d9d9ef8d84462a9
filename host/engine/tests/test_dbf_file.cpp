// dBASE table and memo files: round trips of every field type, files laid
// out byte by byte as other dBASE programs write them, corrupt files
// refused, soft delete, and writes that leave the table whole.
#include <cvtest/files.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/dbf_file.h"
#include "dbf/dbt_file.h"

namespace fs = std::filesystem;
using namespace kavro::dbf;

namespace {

using cvtest::slurp;
using cvtest::spit;
using cvtest::TempDir;

// Builds a table file by the published layout, as another program writes
// it, independent of the code under test.
struct RawField {
  // Copied to the start of the descriptor as it is, without a change of case or a length check. It
  // must stay under 11 bytes, so that a zero byte still ends it before the type at offset 11.
  std::string name;
  char type;
  uint8_t len;
  uint8_t dec;
};

// Low byte first, so 97 gives 0x61 0x00. The brace list builds the string from single characters
// and therefore keeps zero bytes, which a C string literal would lose.
std::string le16(unsigned v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string le32(uint32_t v) {
  return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

// The records must already contain their leading flag byte and be padded to full width.
// extra_header puts zero bytes after the descriptor terminator and counts them in the header
// length; eof decides whether the closing 0x1A is written.
std::string raw_dbf(uint8_t version, const std::vector<RawField> &fields,
                    const std::vector<std::string> &records, int extra_header = 0, bool eof = true) {
  // The count starts at 1 for the flag byte that precedes the fields of each record.
  unsigned reclen = 1;
  for (const auto &f : fields) reclen += f.len;
  // Fixed part, one descriptor per field, and the terminator: two fields give 32 + 64 + 1 = 97,
  // which is also the offset of the first record.
  unsigned headlen = 32 + 32 * unsigned(fields.size()) + 1 + unsigned(extra_header);
  std::string s;
  s += char(version);
  s += char(95); // 1995
  s += char(7);
  s += char(14);
  s += le32(uint32_t(records.size()));
  s += le16(headlen);
  s += le16(reclen);
  // The 12 bytes written so far plus these 17 bring the language id to offset 29; two more after
  // it complete the 32-byte fixed part.
  s += std::string(17, '\0');
  s += char(0x01); // language driver: code page 437
  s += std::string(2, '\0');
  for (const auto &f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = char(f.len);
    d[17] = char(f.dec);
    s += d;
  }
  s += '\x0D';
  s += std::string(size_t(extra_header), '\0');
  for (const auto &r : records) {
    // A record of the wrong length would shift those after it, so this catches a mistake in the
    // test data before it looks like a reader error.
    EXPECT_EQ(r.size(), reclen) << "fixture record of the wrong length: " << r;
    s += r;
  }
  if (eof) s += '\x1A';
  return s;
}

// A dBASE III memo file with the given memo texts at blocks 1, 2, ...
// (each text fits one block).
std::string raw_dbt3(const std::vector<std::string> &memos) {
  // Block 0 is the header, so the memos begin at offset 512 and the next free block is their count
  // plus one: two memos give 3.
  std::string s(512, '\0');
  s.replace(0, 4, le32(uint32_t(memos.size() + 1)));
  s[16] = 0x03;
  for (const auto &m : memos) {
    std::string b = m + "\x1A\x1A";
    // Pads to a whole block. It would also cut a longer text, so a memo here may have at most 510
    // bytes beside its two end marks.
    b.resize(512, '\0');
    s += b;
  }
  return s;
}

// The dBASE IV form: each block starts with a 4-byte signature and a 4-byte length, and no end
// mark follows the text.
std::string raw_dbt4(const std::vector<std::string> &memos) {
  std::string s(512, '\0');
  s.replace(0, 4, le32(uint32_t(memos.size() + 1)));
  s.replace(20, 2, le16(512));
  for (const auto &m : memos) {
    std::string b = "\xFF\xFF\x08";
    // Added separately because the literal above would end at a zero byte.
    b += '\0';
    // The stored length includes the 8 header bytes, so "eins" is written as 12.
    b += le32(uint32_t(m.size() + 8));
    b += m;
    b.resize(512, '\0');
    s += b;
  }
  return s;
}

// Width 0 is meant for D, L and M, where create fills in the fixed width. The offset is not set,
// so a field used without an opened table needs its offset assigned by hand before the get and put
// functions can find it.
DbfField fld(const std::string &name, char type, uint8_t len = 0, uint8_t dec = 0) {
  DbfField f;
  f.name = name;
  f.type = type;
  f.length = len;
  f.decimals = dec;
  return f;
}

// Compares names exactly, so tables made by create must be asked for in upper case.
const DbfField &field_named(const DbfFile &t, const std::string &name) {
  for (const auto &f : t.fields())
    if (f.name == name) return f;
  // Static, so the returned reference stays valid after the call; the test is marked as failed but
  // can run on.
  static DbfField none;
  ADD_FAILURE() << "no field " << name;
  return none;
}

} // namespace

// ---- round trips --------------------------------------------------------

class DbfRoundTrip : public ::testing::TestWithParam<MemoForm> {};

// Writes rows through one pair of handles and reads them through another, once for each memo form.
// The form is passed only to create; after that it is taken from the opened table.
TEST_P(DbfRoundTrip, EveryFieldTypeSurvivesWriteAndReopen) {
  TempDir dir;
  std::string path = dir.file("kunden.dbf");
  DbfCreateSpec spec;
  spec.memo_form = GetParam();
  spec.fields = {fld("name", 'C', 20),       fld("ANZAHL", 'N', 6), fld("PREIS", 'N', 10, 2),
                 fld("GEWICHT", 'F', 12, 3), fld("DATUM", 'D'),     fld("AKTIV", 'L'),
                 fld("NOTIZ", 'M')};
  ASSERT_TRUE(DbfFile::create(path, spec).ok());
  ASSERT_TRUE(fs::exists(dir.file("kunden.dbt")));

  // With its 1304 bytes, the text needs more than two blocks and less than three, whether 2 end
  // marks or 8 header bytes are added.
  std::string long_memo(1300, 'x'); // spans three blocks
  long_memo += "Ende";
  // An empty optional stands for a blank field, which is different from 0 or false.
  struct Row {
    std::string name;
    std::optional<double> anzahl, preis, gewicht;
    std::optional<DbfDate> datum;
    std::optional<bool> aktiv;
    std::string notiz;
  };
  // The last row fills its fields completely: 20 characters of text, -99999 in width 6, -999999.99
  // in width 10 and 12345678.125 in width 12. Its date is a leap day in a century year. The middle
  // row leaves everything blank.
  std::vector<Row> rows = {
      {"M\x81ller", 12, 1234.5, -0.125, DbfDate{1994, 2, 28}, true, "erste Zeile\r\nzweite Zeile"},
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, ""},
      {std::string(20, 'Z'), -99999, -999999.99, 12345678.125, DbfDate{2000, 2, 29}, false, long_memo},
  };
  {
    // The inner scope closes table and memo file before they are reopened, so the second half
    // reads what reached the disk.
    DbfFile t;
    ASSERT_TRUE(t.open(path, true).ok());
    DbtFile memo;
    ASSERT_TRUE(memo.open(memo_path(path), t.memo_form(), true).ok());
    for (const Row &r : rows) {
      // A blank record has spaces in its fields, so a field that is skipped below stays blank
      // without further work.
      std::string rec = t.blank_record();
      ASSERT_TRUE(put_char(&rec, field_named(t, "NAME"), r.name).ok());
      if (r.anzahl) { ASSERT_TRUE(put_number(&rec, field_named(t, "ANZAHL"), *r.anzahl).ok()); }
      if (r.preis) { ASSERT_TRUE(put_number(&rec, field_named(t, "PREIS"), *r.preis).ok()); }
      if (r.gewicht) { ASSERT_TRUE(put_number(&rec, field_named(t, "GEWICHT"), *r.gewicht).ok()); }
      if (r.datum) { ASSERT_TRUE(put_date(&rec, field_named(t, "DATUM"), *r.datum).ok()); }
      // Called without a check, unlike the others, because it takes the optional itself and also
      // stores the unset state.
      put_logical(&rec, field_named(t, "AKTIV"), r.aktiv);
      if (!r.notiz.empty()) {
        // The memo is written first because the record has to carry its block number. An empty
        // memo gets no block, and its field stays blank.
        uint32_t block = 0;
        ASSERT_TRUE(memo.append(r.notiz, &block).ok());
        put_memo_block(&rec, field_named(t, "NOTIZ"), block);
      }
      uint32_t recno = 0;
      ASSERT_TRUE(t.append_record(rec, &recno).ok());
    }
  }
  DbfFile t;
  ASSERT_TRUE(t.open(path, false).ok());
  // The version byte is what tells a later reader which memo form to expect.
  EXPECT_EQ(t.header().version, GetParam() == MemoForm::dbase4 ? kVersionIVMemo : kVersionIIIMemo);
  ASSERT_EQ(t.record_count(), rows.size());
  EXPECT_EQ(t.fields()[0].name, "NAME"); // names are stored upper case
  DbtFile memo;
  ASSERT_TRUE(memo.open(memo_path(path), t.memo_form(), false).ok());
  for (uint32_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    std::string rec;
    // Rows are indexed from 0 and records numbered from 1.
    ASSERT_TRUE(t.read_record(i + 1, &rec).ok());
    // The first byte is the delete flag: a space marks a live record, an asterisk a deleted one.
    EXPECT_EQ(rec[0], ' ');
    EXPECT_EQ(get_char(rec, field_named(t, "NAME")), rows[i].name);
    std::optional<double> v;
    ASSERT_TRUE(get_number(rec, field_named(t, "ANZAHL"), &v).ok());
    // Compares the optionals as a whole, so a blank number that came back as 0 would fail. v is
    // reused between the reads, which means that a blank field must also clear it.
    EXPECT_EQ(v, rows[i].anzahl);
    ASSERT_TRUE(get_number(rec, field_named(t, "PREIS"), &v).ok());
    EXPECT_EQ(v, rows[i].preis);
    ASSERT_TRUE(get_number(rec, field_named(t, "GEWICHT"), &v).ok());
    EXPECT_EQ(v, rows[i].gewicht);
    std::optional<DbfDate> d;
    ASSERT_TRUE(get_date(rec, field_named(t, "DATUM"), &d).ok());
    // Asserted first, since the checks below look into both dates.
    ASSERT_EQ(d.has_value(), rows[i].datum.has_value());
    if (d) {
      EXPECT_EQ(d->year, rows[i].datum->year);
      EXPECT_EQ(d->month, rows[i].datum->month);
      EXPECT_EQ(d->day, rows[i].datum->day);
    }
    EXPECT_EQ(get_logical(rec, field_named(t, "AKTIV")), rows[i].aktiv);
    std::optional<uint32_t> block;
    ASSERT_TRUE(get_memo_block(rec, field_named(t, "NOTIZ"), &block).ok());
    ASSERT_EQ(block.has_value(), !rows[i].notiz.empty());
    if (block) {
      std::string text;
      ASSERT_TRUE(memo.read(*block, &text).ok());
      EXPECT_EQ(text, rows[i].notiz);
    }
  }
}

// Gives the two runs readable names; GoogleTest accepts only letters, digits and underscores in
// them.
INSTANTIATE_TEST_SUITE_P(MemoForms, DbfRoundTrip, ::testing::Values(MemoForm::dbase3, MemoForm::dbase4),
                         [](const ::testing::TestParamInfo<MemoForm> &i) {
                           return std::string(i.param == MemoForm::dbase3 ? "dBASE3" : "dBASE4");
                         });

// Checks single offsets in the written file, so an error that reading and writing share cannot
// hide the way it could in a round trip.
TEST(DbfLayout, NewTableIsLaidOutByTheFormat) {
  TempDir dir;
  std::string path = dir.file("T.DBF");
  DbfCreateSpec spec;
  spec.fields = {fld("A", 'C', 3), fld("B", 'N', 5, 1)};
  spec.language_id = 0x02;
  ASSERT_TRUE(DbfFile::create(path, spec).ok());
  EXPECT_FALSE(fs::exists(dir.file("T.DBT"))); // no memo field, no memo file
  {
    DbfFile t;
    ASSERT_TRUE(t.open(path, true).ok());
    std::string rec = t.blank_record();
    ASSERT_TRUE(put_char(&rec, t.fields()[0], "ab").ok());
    ASSERT_TRUE(put_number(&rec, t.fields()[1], 2.5).ok());
    ASSERT_TRUE(t.append_record(rec, nullptr).ok());
  }
  std::string s = slurp(path);
  // Fixed part, two descriptors, terminator, one record and the end byte make 107. The record has
  // 9 bytes: flag, 3 of text and 5 of number.
  ASSERT_EQ(s.size(), 32u + 64 + 1 + 9 + 1);
  EXPECT_EQ(uint8_t(s[0]), 0x03);
  EXPECT_EQ(s.substr(4, 4), le32(1));
  EXPECT_EQ(s.substr(8, 2), le16(97));
  EXPECT_EQ(s.substr(10, 2), le16(9));
  EXPECT_EQ(uint8_t(s[29]), 0x02);
  // The name takes 11 bytes and is filled up with zeros, not spaces.
  EXPECT_EQ(s.substr(32, 11), std::string("A") + std::string(10, '\0'));
  // Within a descriptor the type is at 11, the width at 16 and the decimals at 17. The first
  // descriptor starts at 32, the second at 64.
  EXPECT_EQ(s[43], 'C');
  EXPECT_EQ(s[48], 3);
  EXPECT_EQ(s[64 + 11], 'N');
  EXPECT_EQ(s[64 + 16], 5);
  EXPECT_EQ(s[64 + 17], 1);
  EXPECT_EQ(s[96], '\x0D');
  // Flag byte, then the text filled up on its right and the number on its left: "ab " and "  2.5".
  EXPECT_EQ(s.substr(97, 9), " ab   2.5");
  EXPECT_EQ(s.back(), '\x1A');
}

TEST(DbfLayout, MemoFilesInBothForms) {
  TempDir dir;
  for (MemoForm form : {MemoForm::dbase3, MemoForm::dbase4}) {
    std::string path = dir.file(form == MemoForm::dbase3 ? "m3.dbf" : "m4.dbf");
    DbfCreateSpec spec;
    spec.memo_form = form;
    spec.fields = {fld("M", 'M')};
    ASSERT_TRUE(DbfFile::create(path, spec).ok());
    DbtFile memo;
    ASSERT_TRUE(memo.open(memo_path(path), form, true).ok());
    uint32_t b1 = 0, b2 = 0;
    ASSERT_TRUE(memo.append("abc", &b1).ok());
    // Needs two blocks in either form, 602 bytes with end marks or 608 with a block header. It
    // takes blocks 2 and 3, which makes 4 the next free block and the file four blocks long.
    ASSERT_TRUE(memo.append(std::string(600, 'q'), &b2).ok());
    EXPECT_EQ(b1, 1u);
    EXPECT_EQ(b2, 2u);
    // Closed before the file is read back, so that the whole memo and the raised block pointer are
    // there to be checked.
    memo.close();
    std::string s = slurp(memo_path(path));
    ASSERT_EQ(s.size(), 512u * 4);
    EXPECT_EQ(s.substr(0, 4), le32(4)); // next free block
    if (form == MemoForm::dbase3) {
      EXPECT_EQ(s[16], 0x03);
      EXPECT_EQ(s.substr(512, 5), "abc\x1A\x1A");
    } else {
      EXPECT_EQ(s.substr(20, 2), le16(512));
      // The header carries the base name of the table, which is m4.dbf in this run.
      EXPECT_EQ(s.substr(8, 2), "M4");
      // The explicit length 4 keeps the zero byte of the signature. The stored 11 is 3 bytes of
      // text plus the 8-byte block header.
      EXPECT_EQ(s.substr(512, 8), std::string("\xFF\xFF\x08\x00", 4) + le32(11));
      EXPECT_EQ(s.substr(520, 3), "abc");
      // The second memo starts at block 2, offset 1024, and its length of 608 covers 600 bytes of
      // text and the header.
      EXPECT_EQ(s.substr(1024 + 4, 4), le32(608));
    }
  }
}

// ---- files written by other programs -----------------------------------

TEST(DbfForeign, DbaseIIIWithMemoAndDeletedRecord) {
  TempDir dir;
  std::vector<RawField> f = {{"NAME", 'C', 8, 0},
                             {"BETRAG", 'N', 7, 2},
                             {"GEB", 'D', 8, 0},
                             {"OK", 'L', 1, 0},
                             {"TEXT", 'M', 10, 0}};
  // Each record has 35 bytes, flag included. Between them they show the live and the deleted mark,
  // blank fields, a number without a leading digit, an undecided logical, and block numbers padded
  // with spaces or with zeros.
  std::vector<std::string> recs = {
      std::string(" ") + "Anna    " + "  12.50" + "19991231" + "T" + "         1",
      std::string("*") + "Bernd   " + "  -3.00" + "        " + "F" + "          ",
      std::string(" ") + "Carla   " + "     .5" + "        " + "?" + "0000000002",
  };
  spit(dir.file("ALT.DBF"), raw_dbf(0x83, f, recs));
  spit(dir.file("ALT.DBT"), raw_dbt3({"Memo eins", "zwei\r\nZeilen"}));

  DbfFile t;
  ASSERT_TRUE(t.open(dir.file("ALT.DBF"), false).ok());
  EXPECT_EQ(t.header().language_id, 0x01);
  ASSERT_EQ(t.record_count(), 3u);
  ASSERT_EQ(t.fields().size(), 5u);
  // The flag byte and the four fields before it: 1 + 8 + 7 + 8 + 1 = 25.
  EXPECT_EQ(t.fields()[4].offset, 25);
  DbtFile memo;
  // The memo name follows the case of the table's extension: ALT.DBF has to lead to ALT.DBT, which
  // matters where file names are case sensitive.
  ASSERT_TRUE(memo.open(memo_path(t.path()), t.memo_form(), false).ok());

  std::string rec;
  ASSERT_TRUE(t.read_record(1, &rec).ok());
  EXPECT_EQ(get_char(rec, t.fields()[0]), "Anna");
  std::optional<double> n;
  ASSERT_TRUE(get_number(rec, t.fields()[1], &n).ok());
  EXPECT_EQ(n, 12.5);
  std::optional<DbfDate> d;
  ASSERT_TRUE(get_date(rec, t.fields()[2], &d).ok());
  ASSERT_TRUE(d.has_value());
  // Puts the date into one number, so year, month and day are checked together.
  EXPECT_EQ(d->year * 10000 + d->month * 100 + d->day, 19991231);
  EXPECT_EQ(get_logical(rec, t.fields()[3]), true);
  std::optional<uint32_t> b;
  ASSERT_TRUE(get_memo_block(rec, t.fields()[4], &b).ok());
  ASSERT_EQ(b, 1u);
  std::string text;
  ASSERT_TRUE(memo.read(*b, &text).ok());
  EXPECT_EQ(text, "Memo eins");

  bool del = false;
  ASSERT_TRUE(t.is_deleted(2, &del).ok());
  EXPECT_TRUE(del);
  // The delete mark does not block reading; the fields of a deleted record are still there.
  ASSERT_TRUE(t.read_record(2, &rec).ok());
  EXPECT_EQ(rec[0], '*');
  // d still holds the date of record 1, so this also proves that a blank field clears the result.
  // The same goes for b below.
  ASSERT_TRUE(get_date(rec, t.fields()[2], &d).ok());
  EXPECT_FALSE(d.has_value());
  ASSERT_TRUE(get_memo_block(rec, t.fields()[4], &b).ok());
  EXPECT_FALSE(b.has_value());

  ASSERT_TRUE(t.read_record(3, &rec).ok());
  ASSERT_TRUE(get_number(rec, t.fields()[1], &n).ok());
  EXPECT_EQ(n, 0.5);
  // A question mark means neither true nor false and is read as no value.
  EXPECT_EQ(get_logical(rec, t.fields()[3]), std::nullopt);
  ASSERT_TRUE(get_memo_block(rec, t.fields()[4], &b).ok()); // leading zeros
  ASSERT_EQ(b, 2u);
  ASSERT_TRUE(memo.read(*b, &text).ok());
  EXPECT_EQ(text, "zwei\r\nZeilen");
}

// Small differences in the layout that must not keep a table from opening. The last case shows
// that reading is more generous than creating: an N field 63 wide is read, while create refuses
// one of 21.
TEST(DbfForeign, HeaderVariantsOtherWritersUse) {
  TempDir dir;
  std::vector<RawField> f = {{"id", 'N', 3, 0}, {"Ort", 'C', 5, 0}};
  std::vector<std::string> recs = {std::string(" ") + "  7" + "Bonn "};
  struct Case {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"terminator followed by a zero byte", raw_dbf(0x03, f, recs, 1)},
      {"no end-of-file byte", raw_dbf(0x03, f, recs, 0, false)},
      {"dBASE IV version byte, no memo", raw_dbf(0x8B, f, recs)},
      {"trailing bytes after the records", raw_dbf(0x03, f, recs) + std::string(40, '\0')},
      {"a numeric field 63 wide",
       raw_dbf(0x03, {{"id", 'N', 63, 0}, {"Ort", 'C', 5, 0}}, {" " + std::string(62, ' ') + "7" + "Bonn "})},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir.file("v.dbf"), c.bytes);
    DbfFile t;
    // One file name serves all cases, so each handle is local to its pass and gone before the file
    // is overwritten.
    ASSERT_TRUE(t.open(dir.file("v.dbf"), false).ok());
    ASSERT_EQ(t.record_count(), 1u);
    EXPECT_EQ(t.fields()[0].name, "id"); // names are reported as stored
    std::string rec;
    ASSERT_TRUE(t.read_record(1, &rec).ok());
    // Ort is the last field, so its text comes out right only if header length, record start and
    // the width of the field before it were all understood.
    EXPECT_EQ(get_char(rec, t.fields()[1]), "Bonn");
  }
}

TEST(DbfForeign, DbaseIVMemoFile) {
  TempDir dir;
  std::vector<RawField> f = {{"TEXT", 'M', 10, 0}};
  // The records point to the memos in reverse order, so a reader that took the record number for
  // the block number would return the wrong text.
  spit(dir.file("iv.dbf"), raw_dbf(0x8B, f, {"          2", "          1"}));
  // The second memo has two 0x1A bytes in its middle, which would end a dBASE III memo. The
  // literal is split because the e of "ei" would otherwise be read as part of the hex escape.
  spit(dir.file("iv.dbt"), raw_dbt4({"eins", std::string("zw\x1A\x1A"
                                                         "ei",
                                                         6)}));
  DbfFile t;
  ASSERT_TRUE(t.open(dir.file("iv.dbf"), false).ok());
  EXPECT_EQ(t.memo_form(), MemoForm::dbase4);
  DbtFile memo;
  ASSERT_TRUE(memo.open(memo_path(t.path()), t.memo_form(), false).ok());
  std::string rec, text;
  ASSERT_TRUE(t.read_record(1, &rec).ok());
  std::optional<uint32_t> b;
  ASSERT_TRUE(get_memo_block(rec, t.fields()[0], &b).ok());
  ASSERT_TRUE(memo.read(*b, &text).ok());
  EXPECT_EQ(text, std::string("zw\x1A\x1A"
                              "ei",
                              6)); // the length, not a mark, ends it
}

// The block's own signature wins over the form passed to open: "vier" comes back without the 8
// header bytes, although the dBASE III form was asked for.
TEST(DbfForeign, DbaseIIIVersionWithDbaseIVMemoBlocks) {
  TempDir dir;
  std::string dbt = raw_dbt4({"vier"});
  spit(dir.file("mix.dbt"), dbt);
  DbtFile memo;
  ASSERT_TRUE(memo.open(dir.file("mix.dbt"), MemoForm::dbase3, false).ok());
  std::string text;
  ASSERT_TRUE(memo.read(1, &text).ok());
  EXPECT_EQ(text, "vier");
}

// ---- corrupt files ------------------------------------------------------

TEST(DbfCorrupt, InconsistentTablesAreRefused) {
  // Damages one detail of a valid table at a time. The valid file has 114 bytes: a 97-byte header,
  // two records of 8 bytes and the end byte. A count of 3 would need 121, and a header length of
  // 64 leaves room for the fixed part and one descriptor but not for the second.
  TempDir dir;
  std::vector<RawField> f = {{"A", 'C', 4, 0}, {"B", 'N', 3, 0}};
  std::vector<std::string> recs = {" abcd  1", " efgh  2"};
  const std::string good = raw_dbf(0x03, f, recs);
  // Overwrites bytes in a copy and keeps its length. A zero byte has to be passed as
  // std::string(1, '\0'), since a literal would turn into an empty string and change nothing.
  auto with = [&](size_t off, std::string bytes) {
    std::string s = good;
    s.replace(off, bytes.size(), bytes);
    return s;
  };
  struct Case {
    const char *what;
    std::string bytes;
    // Damaged files and files of another kind have different codes, and FoxPro and dBASE 7 have
    // their own, so a caller can tell the user what the file is.
    DbfCode code;
  } cases[] = {
      {"empty file", "", DbfCode::corrupt},
      {"shorter than the header", good.substr(0, 20), DbfCode::corrupt},
      {"record count beyond the file", with(4, le32(3)), DbfCode::corrupt},
      {"huge record count", with(4, le32(0xFFFFFFFF)), DbfCode::corrupt},
      {"truncated inside the last record", good.substr(0, good.size() - 4), DbfCode::corrupt},
      {"header length beyond the file", with(8, le16(60000)), DbfCode::corrupt},
      {"header length below one descriptor", with(8, le16(20)), DbfCode::corrupt},
      {"header length cuts the descriptors", with(8, le16(64)), DbfCode::corrupt},
      {"record length shorter than the fields", with(10, le16(6)), DbfCode::corrupt},
      {"field of width 0", with(32 + 16, std::string(1, '\0')), DbfCode::corrupt},
      {"field wider than the record", with(64 + 16, std::string(1, char(200))), DbfCode::corrupt},
      {"descriptors without terminator", with(96, "\x20"), DbfCode::corrupt},
      {"field without name", with(32, std::string(1, '\0')), DbfCode::corrupt},
      {"no fields at all", with(32, "\x0D"), DbfCode::corrupt},
      {"memo field not 10 wide", with(32 + 11, "M"), DbfCode::corrupt},
      {"date field not 8 wide", with(32 + 11, "D"), DbfCode::corrupt},
      {"unknown version byte", with(0, "\x05"), DbfCode::unsupported},
      {"FoxPro, said by name", with(0, "\x30"), DbfCode::foxpro},
      {"FoxPro with memo, said by name", with(0, "\xF5"), DbfCode::foxpro},
      {"dBASE 7, said by name", with(0, "\x04"), DbfCode::dbase7},
      {"unknown field type", with(32 + 11, "G"), DbfCode::unsupported},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir.file("bad.dbf"), c.bytes);
    DbfFile t;
    DbfStatus st = t.open(dir.file("bad.dbf"), false);
    EXPECT_EQ(st.code, c.code) << st.message;
    EXPECT_FALSE(st.message.empty());
    // A failed open must not leave the handle half open.
    EXPECT_FALSE(t.is_open());
  }
  // The counterpart to the cases above: the undamaged bytes open, so each refusal was caused by
  // the bytes that were changed.
  spit(dir.file("bad.dbf"), good);
  DbfFile t;
  EXPECT_TRUE(t.open(dir.file("bad.dbf"), false).ok()) << "the unmodified fixture must open";
  EXPECT_EQ(t.open(dir.file("none.dbf"), false).code, DbfCode::not_found);
}

TEST(DbfCorrupt, BadMemoBlocksAreRefused) {
  TempDir dir;
  std::string three = raw_dbt3({"a"}); // header + block 1
  std::string four = raw_dbt4({"a"});
  std::string four_long = four;
  // The block claims 5000 bytes while the whole file has just 1024.
  four_long.replace(512 + 4, 4, le32(5000));
  std::string four_short = four;
  // The length counts the 8 header bytes, so 3 would give a text of negative length.
  four_short.replace(512 + 4, 4, le32(3));
  std::string four_nosig = four;
  four_nosig[512] = 'x';
  struct Case {
    const char *what;
    std::string dbt;
    MemoForm form;
    uint32_t block;
  } cases[] = {
      {"block 0 is the header", three, MemoForm::dbase3, 0},
      {"block past the end", three, MemoForm::dbase3, 2},
      {"block far past the end", three, MemoForm::dbase3, 0xFFFFFFFF},
      {"dBASE IV length past the end", four_long, MemoForm::dbase4, 1},
      {"dBASE IV length below its header", four_short, MemoForm::dbase4, 1},
      {"dBASE IV block without signature", four_nosig, MemoForm::dbase4, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir.file("m.dbt"), c.dbt);
    DbtFile memo;
    // Opening succeeds in all these cases, because a bad block is noticed only when that block is
    // read.
    ASSERT_TRUE(memo.open(dir.file("m.dbt"), c.form, false).ok());
    // Starts with old content to prove that a failed read empties the text and does not leave an
    // earlier memo in it.
    std::string text = "stale";
    EXPECT_EQ(memo.read(c.block, &text).code, DbfCode::bad_memo);
    EXPECT_TRUE(text.empty());
  }
  // A block number may be padded with spaces or zeros, and a blank field is accepted as having no
  // memo. A sign or a space between digits is refused, and so is 9999999999, which does not fit 32
  // bits.
  struct FieldCase {
    const char *bytes;
    bool ok;
  } fields[] = {{"        12", true},  {"0000000012", true},  {"          ", true}, {"       1x2", false},
                {"    1   2 ", false}, {"-000000001", false}, {"9999999999", false}};
  DbfField m = fld("M", 'M', 10);
  // No opened table has worked out the offset here, so it is set by hand to the byte after the
  // delete flag.
  m.offset = 1;
  for (const FieldCase &c : fields) {
    SCOPED_TRACE(c.bytes);
    std::string rec = std::string(" ") + c.bytes;
    std::optional<uint32_t> b;
    EXPECT_EQ(get_memo_block(rec, m, &b).ok(), c.ok);
  }
  // A memo file shorter than its header is refused when opened.
  spit(dir.file("short.dbt"), std::string(10, '\0'));
  DbtFile memo;
  // The 10 bytes do not even fill the 512-byte header block.
  EXPECT_EQ(memo.open(dir.file("short.dbt"), MemoForm::dbase3, false).code, DbfCode::corrupt);
}

TEST(DbfMemo, DbaseIIIMemoRunsToEndWithoutTerminator) {
  TempDir dir;
  std::string s = raw_dbt3({});
  // The text starts at block 1 and the file stops 10 bytes later, within the block. The single
  // 0x1A is not the usual pair, yet it must not turn up in the text.
  s += "ohne Ende\x1A";
  spit(dir.file("e.dbt"), s);
  DbtFile memo;
  ASSERT_TRUE(memo.open(dir.file("e.dbt"), MemoForm::dbase3, false).ok());
  std::string text;
  ASSERT_TRUE(memo.read(1, &text).ok());
  EXPECT_EQ(text, "ohne Ende");
}

TEST(DbfMemo, AppendNeverOverwritesWhenTheHeaderLags) {
  TempDir dir;
  std::string s = raw_dbt3({"eins", "zwei"});
  // The header now calls block 1 free although blocks 1 and 2 are in use. The file is 1536 bytes
  // long, three blocks with the header, so append must go by the file's length and choose block 3.
  s.replace(0, 4, le32(1)); // a writer that did not raise the pointer
  spit(dir.file("lag.dbt"), s);
  DbtFile memo;
  ASSERT_TRUE(memo.open(dir.file("lag.dbt"), MemoForm::dbase3, true).ok());
  uint32_t b = 0;
  ASSERT_TRUE(memo.append("drei", &b).ok());
  EXPECT_EQ(b, 3u);
  std::string text;
  // Block 1 is where the header pointed, so this is the memo that would have been lost.
  ASSERT_TRUE(memo.read(1, &text).ok());
  EXPECT_EQ(text, "eins");
  ASSERT_TRUE(memo.read(3, &text).ok());
  EXPECT_EQ(text, "drei");
  // A dBASE III memo cannot carry its own end mark.
  EXPECT_EQ(memo.append("a\x1A\x1A"
                        "b",
                        &b)
                .code,
            DbfCode::bad_value);
}

// ---- records, soft delete, safe writes ----------------------------------

TEST(DbfRecords, SoftDeleteUndeleteAndWriteInPlace) {
  TempDir dir;
  std::string path = dir.file("r.dbf");
  DbfCreateSpec spec;
  spec.fields = {fld("N", 'N', 4)};
  ASSERT_TRUE(DbfFile::create(path, spec).ok());
  DbfFile t;
  ASSERT_TRUE(t.open(path, true).ok());
  for (int i = 1; i <= 3; ++i) {
    std::string rec = t.blank_record();
    ASSERT_TRUE(put_number(&rec, t.fields()[0], i).ok());
    uint32_t recno = 0;
    ASSERT_TRUE(t.append_record(rec, &recno).ok());
    EXPECT_EQ(recno, uint32_t(i));
  }
  ASSERT_TRUE(t.set_deleted(2, true).ok());
  bool del = false;
  ASSERT_TRUE(t.is_deleted(2, &del).ok());
  EXPECT_TRUE(del);
  // Marking record 2 must not touch the flag of the record after it.
  ASSERT_TRUE(t.is_deleted(3, &del).ok());
  EXPECT_FALSE(del);
  ASSERT_TRUE(t.set_deleted(2, false).ok());
  ASSERT_TRUE(t.is_deleted(2, &del).ok());
  EXPECT_FALSE(del);

  std::string rec = t.blank_record();
  ASSERT_TRUE(put_number(&rec, t.fields()[0], 42).ok());
  ASSERT_TRUE(t.write_record(2, rec).ok());
  std::string back;
  ASSERT_TRUE(t.read_record(2, &back).ok());
  // The record is the flag byte and a number of width 4, so 42 reads back as five characters.
  // Record 3 is read next to show that the write stayed within its own record.
  EXPECT_EQ(back, "   42");
  ASSERT_TRUE(t.read_record(3, &back).ok());
  EXPECT_EQ(back, "    3");

  // Records run from 1 to 3, so both neighbours of that range are tried.
  for (uint32_t bad : {0u, 4u}) {
    EXPECT_EQ(t.read_record(bad, &back).code, DbfCode::no_record);
    EXPECT_EQ(t.write_record(bad, rec).code, DbfCode::no_record);
    EXPECT_EQ(t.set_deleted(bad, true).code, DbfCode::no_record);
  }
  // write_record takes a complete record of exactly the table's length, 5 bytes here; these 7
  // would run into record 2.
  EXPECT_EQ(t.write_record(1, "toolong").code, DbfCode::bad_value);
  // Rewriting records and changing marks must leave the end byte in its place.
  EXPECT_EQ(slurp(path).back(), '\x1A');

  // The record and its number are valid, so the refusals can only come from the way this handle
  // was opened.
  DbfFile ro;
  ASSERT_TRUE(ro.open(path, false).ok());
  EXPECT_EQ(ro.append_record(rec, nullptr).code, DbfCode::read_only);
  EXPECT_EQ(ro.write_record(1, rec).code, DbfCode::read_only);
  EXPECT_EQ(ro.set_deleted(1, true).code, DbfCode::read_only);
}

TEST(DbfRecords, AppendSeesRecordsAnotherHandleAppended) {
  TempDir dir;
  std::string path = dir.file("two.dbf");
  DbfCreateSpec spec;
  spec.fields = {fld("C", 'C', 2)};
  ASSERT_TRUE(DbfFile::create(path, spec).ok());
  DbfFile a, b;
  ASSERT_TRUE(a.open(path, true).ok());
  // Both handles open the table while it is empty. When b appends, the count it read at opening is
  // out of date, and going by that would overwrite the record of a.
  ASSERT_TRUE(b.open(path, true).ok());
  std::string rec = a.blank_record();
  ASSERT_TRUE(put_char(&rec, a.fields()[0], "aa").ok());
  ASSERT_TRUE(a.append_record(rec, nullptr).ok());
  ASSERT_TRUE(put_char(&rec, b.fields()[0], "bb").ok());
  uint32_t recno = 0;
  ASSERT_TRUE(b.append_record(rec, &recno).ok());
  EXPECT_EQ(recno, 2u);
  // a learns of the record b added when it reads the header again.
  ASSERT_TRUE(a.refresh().ok());
  EXPECT_EQ(a.record_count(), 2u);
  std::string back;
  // Shows that the first record was not overwritten.
  ASSERT_TRUE(a.read_record(1, &back).ok());
  EXPECT_EQ(back, " aa");
}

TEST(DbfCreate, FailedCreateLeavesTheOldTableIntact) {
  TempDir dir;
  std::string path = dir.file("keep.dbf");
  // Content that is no table at all, which makes any change easy to see. It also shows that a
  // valid create may replace such a file.
  spit(path, "old contents");
  struct Case {
    const char *what;
    std::vector<DbfField> fields;
    DbfCode code;
  } cases[] = {
      {"no fields", {}, DbfCode::bad_field},
      {"name too long", {fld("ELEVENCHARS", 'C', 1)}, DbfCode::bad_name},
      {"duplicate name", {fld("A", 'C', 1), fld("a", 'N', 2)}, DbfCode::bad_name},
      {"character width 0", {fld("A", 'C', 0)}, DbfCode::bad_field},
      {"character width 255", {fld("A", 'C', 255)}, DbfCode::bad_field},
      {"numeric width 21", {fld("A", 'N', 21)}, DbfCode::bad_field},
      {"decimals leave no room", {fld("A", 'N', 3, 2)}, DbfCode::bad_field},
      {"unknown type", {fld("A", 'X', 1)}, DbfCode::bad_field},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DbfCreateSpec spec;
    spec.fields = c.fields;
    EXPECT_EQ(DbfFile::create(path, spec).code, c.code);
    EXPECT_EQ(slurp(path), "old contents");
  }
  DbfCreateSpec spec;
  spec.fields = {fld("A", 'C', 1)};
  EXPECT_EQ(DbfFile::create(dir.file("no/such/dir/t.dbf"), spec).code, DbfCode::io_error);
  ASSERT_TRUE(DbfFile::create(path, spec).ok());
  DbfFile t;
  EXPECT_TRUE(t.open(path, false).ok());
  // No temporary file is left behind.
  int n = 0;
  // The one entry is the table itself; it has no memo field, so no memo file is counted either.
  for (auto &e : fs::directory_iterator(fs::path(path).parent_path())) (void)e, ++n;
  EXPECT_EQ(n, 1);
}

// A name has 1 to 10 characters, begins with a letter and goes on with letters, digits or
// underscores. Small letters are accepted and returned as capitals; bytes outside ASCII are
// refused.
TEST(DbfNames, FieldNameRules) {
  struct Case {
    const char *in;
    const char *out; // nullptr: refused
  } cases[] = {
      {"NAME", "NAME"},
      {"name", "NAME"},
      {"A_1", "A_1"},
      {"TENLETTERS", "TENLETTERS"},
      {"ELEVENCHARS", nullptr},
      {"", nullptr},
      {"1ST", nullptr},
      {"_X", nullptr},
      {"KUNDEN NR", nullptr},
      {"A-B", nullptr},
      {"M\x9A"
       "LLER",
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    std::string out;
    DbfStatus st = check_field_name(c.in, &out);
    if (c.out) {
      ASSERT_TRUE(st.ok());
      EXPECT_EQ(out, c.out);
    } else {
      EXPECT_EQ(st.code, DbfCode::bad_name);
    }
  }
}

TEST(DbfValues, NumbersFitTheirWidthOrAreRefused) {
  struct Case {
    uint8_t len, dec;
    double v;
    // When space is short, the zero before the point is given up: -0.5 in width 4 becomes "-.50",
    // as "-0.50" would need 5. A value that rounds to zero loses its sign, and 2.5 without
    // decimals is stored as 2. 1e15 takes 21 characters with 4 decimals but exactly 20 with 3.
    const char *stored; // nullptr: refused
  } cases[] = {
      {5, 0, 12, "   12"},
      {5, 0, -1234, "-1234"},
      {5, 0, 123456, nullptr},
      {6, 2, 3.14159, "  3.14"},
      {4, 2, 0.5, "0.50"},
      {4, 2, -0.5, "-.50"},
      {4, 2, 10.5, nullptr},
      {5, 1, -0.04, "  0.0"},
      {3, 0, 2.5, "  2"},
      {20, 4, 1e15, nullptr},
      {21 - 1, 3, 1e15, "1000000000000000.000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.v);
    DbfField f = fld("N", 'N', c.len, c.dec);
    f.offset = 1;
    // Starts as blanks so that a refused value can be shown to have changed nothing.
    std::string rec(size_t(c.len) + 1, ' ');
    DbfStatus st = put_number(&rec, f, c.v);
    if (c.stored) {
      ASSERT_TRUE(st.ok()) << st.message;
      EXPECT_EQ(rec.substr(1), c.stored);
    } else {
      EXPECT_EQ(st.code, DbfCode::bad_value);
      EXPECT_EQ(rec, std::string(size_t(c.len) + 1, ' ')); // nothing half-written
    }
  }
  // Reading accepts a comma as the decimal sign. A field full of asterisks counts as blank, not as
  // an error, while a sign alone, a second point or letters after the digits are refused.
  struct ReadCase {
    const char *bytes;
    bool ok;
    std::optional<double> v;
  } reads[] = {
      {"   -1.5", true, -1.5}, {"       ", true, std::nullopt}, {"*******", true, std::nullopt},
      {"  1,25 ", true, 1.25}, {"  1.2.3", false, {}},          {" 12abc ", false, {}},
      {"  -    ", false, {}},
  };
  DbfField f = fld("N", 'N', 7, 2);
  f.offset = 1;
  for (const ReadCase &c : reads) {
    SCOPED_TRACE(c.bytes);
    std::optional<double> v;
    DbfStatus st = get_number(std::string(" ") + c.bytes, f, &v);
    EXPECT_EQ(st.ok(), c.ok);
    // The value is compared only after a successful read; for a refused one this test leaves it
    // open.
    if (c.ok) { EXPECT_EQ(v, c.v); }
  }
}

TEST(DbfValues, DatesAndText) {
  DbfField d = fld("D", 'D', 8);
  d.offset = 1;
  // Eight zeros count as blank, just as eight spaces do. February 29 is accepted in 2024 and
  // refused in 2023, so the calendar is checked and not merely that there are eight digits.
  struct Case {
    const char *bytes;
    bool ok;
    bool has;
  } cases[] = {{"20240229", true, true},   {"        ", true, false},  {"00000000", true, false},
               {"20230229", false, false}, {"19991301", false, false}, {"2024-1-1", false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    std::optional<DbfDate> v;
    DbfStatus st = get_date(std::string(" ") + c.bytes, d, &v);
    EXPECT_EQ(st.ok(), c.ok);
    // A refused date must leave no value behind, not even a partial one.
    EXPECT_EQ(v.has_value(), c.has);
  }
  std::string rec(9, ' ');
  EXPECT_EQ(put_date(&rec, d, DbfDate{2023, 2, 29}).code, DbfCode::bad_value);
  // The year is padded to four digits, so year 1 still fills the field.
  ASSERT_TRUE(put_date(&rec, d, DbfDate{1, 1, 1}).ok());
  EXPECT_EQ(rec, " 00010101");

  DbfField c = fld("C", 'C', 3);
  c.offset = 1;
  std::string r2(4, ' ');
  // Text that is too long is refused, not cut to the width.
  EXPECT_EQ(put_char(&r2, c, "abcd").code, DbfCode::bad_value);
  ASSERT_TRUE(put_char(&r2, c, "a b").ok());
  EXPECT_EQ(get_char(r2, c), "a b");
  // An empty text has to overwrite the whole field; otherwise the earlier "a b" would remain.
  ASSERT_TRUE(put_char(&r2, c, "").ok());
  EXPECT_EQ(r2, "    ");
}

TEST(DbfRecords, TornAppendIsInvisibleAndOverwrittenByTheNext) {
  // A writer that stopped after writing a record but before raising the
  // count leaves bytes past the last record; they are not a record.
  TempDir dir;
  std::vector<RawField> f = {{"C", 'C', 3, 0}};
  // Header and record come to 65 + 4 = 69 bytes, so a second record belongs at offset 69, which is
  // where the torn bytes begin.
  std::string s = raw_dbf(0x03, f, {" abc"}, 0, false);
  s += " xy"; // half a record, no end-of-file byte
  spit(dir.file("torn.dbf"), s);
  DbfFile t;
  ASSERT_TRUE(t.open(dir.file("torn.dbf"), true).ok());
  // The count comes from the header, not from the file's length.
  EXPECT_EQ(t.record_count(), 1u);
  std::string rec = t.blank_record();
  ASSERT_TRUE(put_char(&rec, t.fields()[0], "def").ok());
  uint32_t recno = 0;
  ASSERT_TRUE(t.append_record(rec, &recno).ok());
  EXPECT_EQ(recno, 2u);
  std::string back;
  ASSERT_TRUE(t.read_record(2, &back).ok());
  EXPECT_EQ(back, " def");
  std::string file = slurp(dir.file("torn.dbf"));
  // The last five bytes are the new record and the end byte, which the old file lacked.
  EXPECT_EQ(file.substr(file.size() - 5), " def\x1A");
}

TEST(DbfRecords, BatchRaisesTheCountOnceAndADroppedBatchLeavesTheFileAsItWas) {
  TempDir dir;
  std::string path = dir.file("b.dbf");
  spit(path, raw_dbf(0x03, {{"C", 'C', 3, 0}}, {" abc"}));
  const std::string before = slurp(path);
  DbfFile t;
  ASSERT_TRUE(t.open(path, true).ok());
  std::string rec = t.blank_record();
  ASSERT_TRUE(put_char(&rec, t.fields()[0], "def").ok());

  ASSERT_TRUE(t.begin_batch().ok());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(t.append_record(rec, nullptr).ok());
  // The count in the file's header has not been raised yet; the handle adds its pending records
  // itself.
  EXPECT_EQ(t.record_count(), 4u); // this handle sees its own records
  DbfFile other;                   // another reader sees none until the end
  ASSERT_TRUE(other.open(path, false).ok());
  EXPECT_EQ(other.record_count(), 1u);
  // Passing false drops the batch, and the handle's own count falls back with it.
  ASSERT_TRUE(t.end_batch(false).ok());
  EXPECT_EQ(t.record_count(), 1u);
  std::string after = slurp(path);
  // Leaves out bytes 1 to 7, which are the date and the record count; the count is checked through
  // the handle above.
  EXPECT_EQ(after.substr(0, 1) + after.substr(8), before.substr(0, 1) + before.substr(8)); // date may move
  // The dropped records are cut off and do not stay behind as unused bytes.
  EXPECT_EQ(after.size(), before.size());

  ASSERT_TRUE(t.begin_batch().ok());
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(t.append_record(rec, nullptr).ok());
  ASSERT_TRUE(t.end_batch(true).ok());
  ASSERT_TRUE(other.refresh().ok());
  // The existing record and the two of the finished batch; none of the three dropped earlier may
  // reappear.
  EXPECT_EQ(other.record_count(), 3u);
}

TEST(DbfCorrupt, MoreFieldsThanTheFormatAllowsAreRefusedAsTooMany) {
  // 256 text fields of 255 bytes: each descriptor valid, the record length
  // fits 16 bits, but no engine record buffer holds it.
  TempDir dir;
  // The record lengths are 255 * 255 + 1 = 65026 and 256 * 255 + 1 = 65281. Both fit 16 bits, so
  // the second table is not refused because its length field overflows.
  for (unsigned n : {255u, 256u}) {
    std::vector<RawField> f;
    // A text width of 255 is accepted when reading, although create refuses it.
    for (unsigned i = 0; i < n; ++i) f.push_back({"F" + std::to_string(i), 'C', 255, 0});
    std::string path = dir.file("wide" + std::to_string(n) + ".dbf");
    spit(path, raw_dbf(0x03, f, {}));
    DbfFile t;
    DbfStatus st = t.open(path, false);
    if (n == 255)
      EXPECT_TRUE(st.ok()) << st.message;
    else
      EXPECT_EQ(st.code, DbfCode::too_large) << st.message;
  }
}

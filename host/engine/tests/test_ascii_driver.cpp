// The text driver through the engine's driver interface: delimited and
// fixed files read with a layout, written by appends, quote-every-field.
#include <cvtest/files.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "asciidrv/ascii_driver.h"
#include "driver.h"
#include "driver_values.h"

namespace fs = std::filesystem;
using namespace kavro;

namespace {

using cvtest::slurp;
using cvtest::spit;
using cvtest::TempDir;
using drvtest::as_double;
using drvtest::as_u32;
using drvtest::dbl;
using drvtest::le;
using drvtest::txt;

// A field of a text table: the driver's type is the engine's; width is
// the field's width in a fixed layout (0 in a delimited one).
FieldSpec field(const std::string &name, uint16_t type, uint16_t size = 0, uint16_t dec = 0,
                uint16_t width = 0) {
  FieldSpec f = drvtest::field(name, type, size, dec);
  f.physType = type;
  f.physSize = width;
  return f;
}

TableDriver &ascii() { return drvtest::driver("ASCIIDRV"); }

// The type string also carries the format: after the name come a dash, the quote character or
// nothing, a second dash and the separator. The bare name means a fixed layout.
OpenOptions opts(const std::string &type, bool ro = false) {
  OpenOptions o;
  o.driverType = type;
  o.readOnly = ro;
  return o;
}

} // namespace

// Comparing addresses shows that the bare name, a quote with a separator, a separator alone and a
// lower-case name with a tab all lead to the one registered driver.
TEST(AsciiDriver, IsFoundByEveryTextDriverType) {
  for (const char *t : {"ASCIIDRV", "ASCIIDRV-\"-,", "ASCIIDRV--;", "asciidrv-'-\t"}) {
    SCOPED_TRACE(t);
    EXPECT_EQ(findDriverByName(t), &ascii());
  }
  EXPECT_NE(findDriverByName("DBASE"), &ascii());
}

// With no layout set, the fields come from the file itself: its three-value line gives three text
// fields, named by position.
TEST(AsciiDriver, DelimitedFileWithoutLayoutOffersTextFields) {
  TempDir dir;
  spit(dir.file("in.txt"), "\"a\";b;c\r\n1;2\r\n");
  std::unique_ptr<TableFile> t;
  ASSERT_EQ(ascii().open(dir.file("in.txt"), opts("ASCIIDRV-\"-;"), t), ENGERR_NONE);
  ASSERT_EQ(t->fields().size(), 3u);
  EXPECT_EQ(t->fields()[0].name, "FELD001");
  EXPECT_EQ(t->fields()[2].name, "FELD003");
  EXPECT_EQ(t->fields()[0].type, ENG_FLD_ZSTRING);
  EXPECT_EQ(t->recordCount(), 2u);
  Row row;
  // Starts as true so that the check below proves read() sets it.
  bool deleted = true;
  ASSERT_EQ(t->read(2, row, deleted), ENGERR_NONE);
  EXPECT_FALSE(deleted);
  ASSERT_EQ(row.size(), 3u);
  EXPECT_EQ(row[0].data, "1");
  EXPECT_TRUE(row[2].blank); // a short line leaves the rest blank
}

TEST(AsciiDriver, DelimitedImportWithLayout) {
  TempDir dir;
  // Five lines give four records: the empty one is skipped, the sixth value "extra" is dropped,
  // and the end of the file closes the last record. Numbers are taken with a decimal comma or a
  // decimal point.
  spit(dir.file("k.txt"),
       "\"Anna\";12;3,5;24.12.1999;J\r\n"
       "\"Bernhard-Maximilian\";-7;1.25;;F\r\n"
       "\n"
       "\"Carla\";;;01.01.2000;;extra\r\n"
       "Dora;40000"); // last line without its end
  std::unique_ptr<TableFile> t;
  ASSERT_EQ(ascii().open(dir.file("k.txt"), opts("ASCIIDRV-\"-;"), t), ENGERR_NONE);
  ASSERT_EQ(t->setLayout({field("NAME", ENG_FLD_ZSTRING, 8), field("N", ENG_FLD_INT32),
                          field("X", ENG_FLD_FLOAT), field("D", ENG_FLD_DATE), field("L", ENG_FLD_BOOL)}),
            ENGERR_NONE);
  ASSERT_EQ(t->recordCount(), 4u);
  std::vector<Row> rows;
  ASSERT_EQ(t->scan([&](uint32_t recNo, const Row &r, bool) {
    // Record numbers start at 1 and follow the file's order; rows does not hold the current record
    // yet, hence the + 1.
    EXPECT_EQ(recNo, rows.size() + 1);
    rows.push_back(r);
    return ENGERR_NONE;
  }),
            ENGERR_NONE);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0].data, "Anna");
  EXPECT_EQ(as_u32(rows[0][1]), 12u);
  EXPECT_EQ(as_double(rows[0][2]), 3.5);
  // Dates are day counts in which 1 January of year 1 is day 1. 1 January 2000 is 730120, and
  // eight days earlier gives 730112.
  EXPECT_EQ(as_u32(rows[0][3]), 730112u); // 24 December 1999
  // A logical value is a two-byte integer: J reads as 1, and F in the next record as 0.
  EXPECT_EQ(rows[0][4].data, le(1, 2).data);
  EXPECT_EQ(rows[1][0].data, "Bernhard"); // cut to the field's width
  EXPECT_EQ(int32_t(as_u32(rows[1][1])), -7);
  EXPECT_EQ(as_double(rows[1][2]), 1.25);
  EXPECT_TRUE(rows[1][3].blank);
  EXPECT_EQ(rows[1][4].data, le(0, 2).data);
  EXPECT_TRUE(rows[2][1].blank);
  EXPECT_EQ(as_u32(rows[2][3]), 730120u);
  EXPECT_EQ(rows[3][0].data, "Dora");
  EXPECT_EQ(as_u32(rows[3][1]), 40000u);
  EXPECT_TRUE(rows[3][4].blank);

  // Records are reached by number in any order.
  Row r;
  bool deleted;
  ASSERT_EQ(t->read(3, r, deleted), ENGERR_NONE);
  EXPECT_EQ(r[0].data, "Carla");
  ASSERT_EQ(t->read(1, r, deleted), ENGERR_NONE);
  EXPECT_EQ(r[0].data, "Anna");
  // Four records make 1 to 4 the valid numbers, so 5 and 0 lie just outside at either end.
  EXPECT_EQ(t->read(5, r, deleted), ENGERR_RECNOTFOUND);
  EXPECT_EQ(t->read(0, r, deleted), ENGERR_RECNOTFOUND);
}

// Bad contents do not stop open() or need a special call to find: the error comes out of scan(),
// when the values are converted to the layout's types.
TEST(AsciiDriver, BadValuesAndBrokenFilesAreRefused) {
  TempDir dir;
  struct Case {
    const char *what;
    std::string text;
    ENGRESULT code;
  } cases[] = {
      {"a number field with text", "abc\n", ENGERR_INVALIDPARAM},
      {"a short integer out of range", "70000\n", ENGERR_INVALIDPARAM},
      {"a quote left open", "\"12\n", ENGERR_INVALIDRECSTRUCT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    spit(dir.file("b.txt"), c.text);
    std::unique_ptr<TableFile> t;
    ASSERT_EQ(ascii().open(dir.file("b.txt"), opts("ASCIIDRV-\"-,"), t), ENGERR_NONE);
    t->setLayout({field("N", ENG_FLD_INT16)});
    // The callback returns ENGERR_NONE for each record, so an error code can only come from the
    // driver.
    ENGRESULT got = t->scan([](uint32_t, const Row &, bool) { return ENGERR_NONE; });
    EXPECT_EQ(got, c.code);
  }
  std::unique_ptr<TableFile> t;
  EXPECT_EQ(ascii().open(dir.file("none.txt"), opts("ASCIIDRV"), t), ENGERR_NOSUCHTABLE);
  // b.txt still exists from the last case, so this refusal is about the type string, which has no
  // second dash and separator, and not about the file.
  EXPECT_EQ(ascii().open(dir.file("b.txt"), opts("ASCIIDRV-x"), t), ENGERR_INVALIDPARAM);
}

TEST(AsciiDriver, DelimitedExportWritesQuotedTextAndPlainNumbers) {
  TempDir dir;
  std::string path = dir.file("out.txt");
  spit(path, "old contents\r\n");
  TableSpec spec;
  spec.path = path;
  // Without the overwrite flag an existing file is refused and keeps its contents. With it the
  // file becomes empty, since a text table has no header to write.
  EXPECT_EQ(ascii().create(spec, false), ENGERR_FILEEXISTS);
  EXPECT_EQ(slurp(path), "old contents\r\n");
  ASSERT_EQ(ascii().create(spec, true), ENGERR_NONE);
  EXPECT_EQ(slurp(path), "");
  std::vector<FieldSpec> layout = {field("NAME", ENG_FLD_ZSTRING, 10), field("N", ENG_FLD_INT16),
                                   field("X", ENG_FLD_FLOAT, 0, 2),    field("D", ENG_FLD_DATE),
                                   field("L", ENG_FLD_BOOL),           field("M", ENG_FLD_BLOB)};
  // The same two records are written twice, first with quotes on text only, then with quotes on
  // every field.
  for (bool all : {false, true}) {
    SCOPED_TRACE(all);
    std::unique_ptr<TableFile> t;
    ASSERT_EQ(ascii().open(path, opts("ASCIIDRV-\"-;"), t), ENGERR_NONE);
    ASSERT_EQ(t->setLayout(layout), ENGERR_NONE);
    // Set before the appends, so that both records are written under it.
    if (all) { ASSERT_EQ(text::set_text_property(t.get(), text::kPropQuoteAll, 1), ENGERR_NONE); }
    uint32_t rec = 0;
    ASSERT_EQ(t->append({txt("er \"sagt\""), le(7, 2), dbl(2.5), le(730120, 4), le(0, 2), txt("a;b")}, rec),
              ENGERR_NONE);
    EXPECT_EQ(rec, 1u);
    // A row of six default values is a blank record. Its text and blob fields are still written as
    // a pair of quotes, while the number, date and logical fields are left empty unless every
    // field is quoted.
    ASSERT_EQ(t->append(Row(6), rec), ENGERR_NONE);
    EXPECT_EQ(rec, 2u);
    EXPECT_EQ(t->recordCount(), 2u);
    ASSERT_EQ(t->flush(), ENGERR_NONE);
    // Quotes inside a text are doubled, 2.5 becomes 2.50 through the field's two decimals, and a
    // blob is written like text, so the separator in a;b does not split it.
    std::string want = all ? "\"er \"\"sagt\"\"\";\"7\";\"2.50\";\"01.01.2000\";\"Falsch\";\"a;b\"\r\n"
                             "\"\";\"\";\"\";\"\";\"\";\"\"\r\n"
                           : "\"er \"\"sagt\"\"\";7;2.50;01.01.2000;Falsch;\"a;b\"\r\n"
                             "\"\";;;;;\"\"\r\n";
    EXPECT_EQ(slurp(path), want);
    // What was written reads back through the same layout.
    Row row;
    bool deleted;
    ASSERT_EQ(t->read(1, row, deleted), ENGERR_NONE);
    EXPECT_EQ(row[0].data, "er \"sagt\"");
    EXPECT_EQ(as_double(row[2]), 2.5);
    EXPECT_EQ(row[5].data, "a;b");
    // Text tables only grow: a record once written can be neither changed nor removed.
    EXPECT_EQ(t->write(1, row), ENGERR_NOTSUPPORTED);
    EXPECT_EQ(t->remove(1), ENGERR_NOTSUPPORTED);
    // The table is closed before its file is emptied, so the next pass starts without an open
    // handle on it and its first append is record 1 again.
    t.reset();
    ASSERT_EQ(ascii().create(spec, true), ENGERR_NONE);
  }
}

TEST(AsciiDriver, AppendsReachTheFileWhenTheTableCloses) {
  TempDir dir;
  std::string path = dir.file("c.txt");
  TableSpec spec;
  spec.path = path;
  ASSERT_EQ(ascii().create(spec, true), ENGERR_NONE);
  {
    std::unique_ptr<TableFile> t;
    ASSERT_EQ(ascii().open(path, opts("ASCIIDRV--,"), t), ENGERR_NONE);
    t->setLayout({field("A", ENG_FLD_ZSTRING, 5)});
    uint32_t rec;
    ASSERT_EQ(t->append({txt("x")}, rec), ENGERR_NONE);
    // Appends wait in the open table. Leaving this block destroys the table, and that writes them
    // without a call to flush().
    EXPECT_EQ(slurp(path), ""); // not before the table is flushed or closed
  }
  // The type string names no quote character, so the text is written bare.
  EXPECT_EQ(slurp(path), "x\r\n");
  std::unique_ptr<TableFile> ro;
  ASSERT_EQ(ascii().open(path, opts("ASCIIDRV--,", true), ro), ENGERR_NONE);
  uint32_t rec;
  EXPECT_EQ(ro->append({txt("y")}, rec), ENGERR_NOTSUFFRIGHTS);
}

TEST(AsciiDriver, FixedLayoutImportAndExport) {
  TempDir dir;
  std::string in = dir.file("fix.txt");
  spit(in,
       "Anna                   12\r\n"
       "Bernd                  7\r\n" // shorter than the layout
       "Carla\r\n");
  // The last argument is the width in the file: NAME takes columns 1 to 20 and PLZ columns 21 to
  // 25. Bernd's line ends inside PLZ and still gives 7; Carla's ends before it, which leaves PLZ
  // blank.
  std::vector<FieldSpec> layout = {field("NAME", ENG_FLD_ZSTRING, 20, 0, 20),
                                   field("PLZ", ENG_FLD_INT32, 0, 0, 5)};
  std::unique_ptr<TableFile> t;
  ASSERT_EQ(ascii().open(in, opts("ASCIIDRV"), t), ENGERR_NONE);
  // Unlike a delimited file, a fixed one offers no fields of its own, so setLayout() has to come
  // before its records are read.
  EXPECT_TRUE(t->fields().empty());
  ASSERT_EQ(t->setLayout(layout), ENGERR_NONE);
  std::vector<Row> rows;
  ASSERT_EQ(t->scan([&](uint32_t, const Row &r, bool) {
    rows.push_back(r);
    return ENGERR_NONE;
  }),
            ENGERR_NONE);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].data, "Anna");
  EXPECT_EQ(as_u32(rows[0][1]), 12u);
  EXPECT_EQ(as_u32(rows[1][1]), 7u);
  EXPECT_EQ(rows[2][0].data, "Carla");
  EXPECT_TRUE(rows[2][1].blank);

  std::string out = dir.file("fixout.txt");
  TableSpec spec;
  spec.path = out;
  ASSERT_EQ(ascii().create(spec, true), ENGERR_NONE);
  std::unique_ptr<TableFile> w;
  ASSERT_EQ(ascii().open(out, opts("ASCIIDRV"), w), ENGERR_NONE);
  // NAME is 20 long in the engine but 6 wide in the file, and the file width decides what is
  // written. D has no width given.
  ASSERT_EQ(w->setLayout({field("NAME", ENG_FLD_ZSTRING, 20, 0, 6), field("N", ENG_FLD_INT16, 0, 0, 4),
                          field("D", ENG_FLD_DATE)}),
            ENGERR_NONE);
  uint32_t rec;
  ASSERT_EQ(w->append({txt("Maximilian"), le(42, 2), le(730120, 4)}, rec), ENGERR_NONE);
  ASSERT_EQ(w->append({txt("Al"), Value{}, Value{}}, rec), ENGERR_NONE);
  ASSERT_EQ(w->flush(), ENGERR_NONE);
  // The name is cut to 6 characters, 42 is set to the right in its 4 columns, and the date takes
  // its full 10. Blank fields at the end of a record are not padded, so the second line is just
  // Al.
  EXPECT_EQ(slurp(out), "Maximi  4201.01.2000\r\nAl\r\n");
}

TEST(AsciiDriver, DescriptorConversionsKeepTypesAndGiveWidths) {
  struct Case {
    uint16_t type, units1;
    uint16_t width;
  } cases[] = {{ENG_FLD_ZSTRING, 30, 30}, {ENG_FLD_INT16, 0, 6},     {ENG_FLD_INT32, 0, 11},
               {ENG_FLD_FLOAT, 0, 20},    {ENG_FLD_DATE, 0, 10},     {ENG_FLD_BOOL, 0, 6},
               {ENG_FLD_TIME, 0, 12},     {ENG_FLD_TIMESTAMP, 0, 23}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    FLDDESC l{}, p{};
    l.type = c.type;
    l.units1 = c.units1;
    ASSERT_EQ(ascii().toPhysical(l, p), ENGERR_NONE);
    EXPECT_EQ(p.type, c.type);
    EXPECT_EQ(p.length, c.width);
  }
  FLDDESC l{}, p{};
  // Raw bytes have no text form here, so the conversion is refused.
  l.type = ENG_FLD_BYTES;
  EXPECT_EQ(ascii().toPhysical(l, p), ENGERR_INVALIDFIELDTYPE);
}

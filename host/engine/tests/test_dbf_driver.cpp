// The "DBASE" driver through the engine's driver interface: field mapping,
// rows in engine form, soft delete, memo upkeep, refused names and values.
#include <cvtest/files.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbf/dbf_driver.h"
#include "dbf/dbf_file.h"
#include "driver.h"
#include "driver_values.h"

namespace fs = std::filesystem;
using namespace kavro;

namespace {

using cvtest::slurp;
using cvtest::TempDir;
using drvtest::as_double;
using drvtest::dbl;
using drvtest::le;
using drvtest::txt;

using drvtest::field;
using drvtest::phys;

// The lookup has to hand back the same object on each call: the first test compares addresses, so
// a driver copied or built anew per lookup would fail there.
TableDriver &dbase() { return drvtest::driver("DBASE"); }

} // namespace

// The helper asks for "DBASE" and this test for "dbase", so driver names match without regard to
// case; the extension goes in without its dot. KUNDE_1 has 7 characters and passes, while
// KUNDENNUMMER has 12 and exceeds the 10 a dBASE field name may have.
TEST(DbfDriver, IsRegisteredByNameAndExtension) {
  EXPECT_EQ(findDriverByName("dbase"), &dbase());
  EXPECT_EQ(findDriverByExtension("dbf"), &dbase());
  EXPECT_TRUE(dbase().fieldNameOk("KUNDE_1"));
  EXPECT_FALSE(dbase().fieldNameOk("KUNDENNUMMER"));
}

// Creates a table with one field of each kind, checks how the field types come back, then writes a
// full and a blank row and reads them through a second, read-only handle.
TEST(DbfDriver, RowsRoundTripInEngineForm) {
  TempDir dir;
  TableSpec spec;
  spec.path = dir.file("KUNDEN.DBF");
  spec.fields = {field("Name", ENG_FLD_ZSTRING, 20),
                 field("Anzahl", ENG_FLD_INT16),
                 field("Nummer", ENG_FLD_INT32),
                 field("Betrag", ENG_FLD_FLOAT),
                 field("Preis", ENG_FLD_FLOAT, 0, 0, ENG_SUB_MONEY),
                 field("Datum", ENG_FLD_DATE),
                 field("Aktiv", ENG_FLD_BOOL),
                 field("Notiz", ENG_FLD_BLOB, 0, 0, ENG_SUB_MEMO)};
  // The second argument allows an existing table to be replaced; with false, create answers
  // ENGERR_FILEEXISTS instead.
  ASSERT_EQ(dbase().create(spec, true), ENGERR_NONE);

  std::unique_ptr<TableFile> t;
  ASSERT_EQ(dbase().open(spec.path, OpenOptions{}, t), ENGERR_NONE);
  ASSERT_EQ(t->fields().size(), 8u);
  // What the file can express, not what was asked for: names turn upper case and the integer types
  // come back as floats, since both are stored as N fields. The widths hold the longest value of
  // each type: -32768 takes 6 characters and -2147483648 takes 11.
  struct Want {
    const char *name;
    uint16_t type, phys, width, dec;
  } want[] = {{"NAME", ENG_FLD_ZSTRING, 'C', 20, 0}, {"ANZAHL", ENG_FLD_FLOAT, 'N', 6, 0},
              {"NUMMER", ENG_FLD_FLOAT, 'N', 11, 0}, {"BETRAG", ENG_FLD_FLOAT, 'N', 20, 4},
              {"PREIS", ENG_FLD_FLOAT, 'N', 20, 2},  {"DATUM", ENG_FLD_DATE, 'D', 8, 0},
              {"AKTIV", ENG_FLD_BOOL, 'L', 1, 0},    {"NOTIZ", ENG_FLD_BLOB, 'M', 10, 0}};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(want[i].name);
    const FieldSpec &f = t->fields()[i];
    EXPECT_EQ(f.name, want[i].name);
    EXPECT_EQ(f.type, want[i].type);
    EXPECT_EQ(f.physType, want[i].phys);
    EXPECT_EQ(f.physSize, want[i].width);
    EXPECT_EQ(f.decimals, want[i].dec);
  }
  EXPECT_TRUE(t->softDeletes());

  // Values are in engine form: numbers are doubles even for the fields created as integers, the
  // date is a day number counting 0001-01-01 as day 1, and the logical takes 2 bytes. The 0x81
  // byte in the name must pass through unconverted.
  Row full = {txt("M\x81ller"), dbl(-12),
              dbl(40000),       dbl(1234.5678),
              dbl(19.99),       le(730120, 4) /* 2000-01-01 */,
              le(1, 2),         txt("Zeile 1\r\nZeile 2")};
  // Default values count as blank, so this row has to come back blank in each of its 8 fields and
  // not as zeros or empty dates.
  Row blank(8);
  uint32_t r1 = 0, r2 = 0;
  ASSERT_EQ(t->append(full, r1), ENGERR_NONE);
  ASSERT_EQ(t->append(blank, r2), ENGERR_NONE);
  // Record numbers start at 1, not 0.
  EXPECT_EQ(r1, 1u);
  EXPECT_EQ(r2, 2u);
  // Drops the writing handle first, so that what is read below comes from the files and not from
  // state kept in the old object.
  t.reset();

  // The first option opens the table read-only, which the refused append at the end of the test
  // relies on.
  ASSERT_EQ(dbase().open(spec.path, OpenOptions{true, false, ""}, t), ENGERR_NONE);
  ASSERT_EQ(t->recordCount(), 2u);
  Row row;
  // Starts out true so that the check after the read proves the flag was really cleared.
  bool deleted = true;
  ASSERT_EQ(t->read(1, row, deleted), ENGERR_NONE);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(row[0].data, "M\x81ller");
  EXPECT_EQ(as_double(row[1]), -12);
  EXPECT_EQ(as_double(row[2]), 40000);
  // Exact comparison works because the stored text keeps every digit: the value has 4 decimals and
  // so has the field. A fifth decimal would be rounded away.
  EXPECT_EQ(as_double(row[3]), 1234.5678);
  EXPECT_EQ(as_double(row[4]), 19.99);
  EXPECT_EQ(row[5].data, le(730120, 4).data);
  EXPECT_EQ(row[6].data, le(1, 2).data);
  EXPECT_EQ(row[7].data, "Zeile 1\r\nZeile 2");
  std::string blob;
  // readBlob counts fields from 1, so field 8 here is the same memo as row[7] above.
  ASSERT_EQ(t->readBlob(1, 8, blob), ENGERR_NONE);
  EXPECT_EQ(blob, "Zeile 1\r\nZeile 2");
  ASSERT_EQ(t->read(2, row, deleted), ENGERR_NONE);
  for (const Value &v : row) EXPECT_TRUE(v.blank);
  EXPECT_EQ(t->read(3, row, deleted), ENGERR_RECNOTFOUND);
  // Read-only tables refuse writes.
  EXPECT_NE(t->append(full, r1), ENGERR_NONE);
  EXPECT_EQ(t->recordCount(), 2u);
}

// Physical type codes and plain dBASE letters can be mixed in one description. A width of 0 is
// filled in where the type has a fixed one: 0x0205 becomes D with 8, 0x0204 becomes L with 1, and
// M gets 10.
TEST(DbfDriver, CreateTakesTheNumberedAndLetterTypes) {
  TempDir dir;
  TableSpec spec;
  spec.path = dir.file("imp.dbf");
  spec.fields = {phys("FELD001", 0x0201, 12), phys("FELD002", 0x0202, 6), phys("FELD003", 0x0206, 10, 2),
                 phys("FELD004", 0x0205, 0),  phys("FELD005", 0x0204, 0), phys("FELD006", 'C', 3),
                 phys("FELD007", 'M', 0)};
  // Level 4 together with a memo field selects the dBASE IV memo version byte checked at the end.
  spec.level = 4;
  ASSERT_EQ(dbase().create(spec, true), ENGERR_NONE);
  // Reads the result with DbfFile instead of the driver, so the stored letters and widths are seen
  // without the driver's own type mapping.
  dbf::DbfFile f;
  ASSERT_TRUE(f.open(spec.path, false).ok());
  std::string got;
  for (const auto &d : f.fields())
    got += std::string(1, d.type) + std::to_string(d.length) + "." + std::to_string(d.decimals) + " ";
  EXPECT_EQ(got, "C12.0 N6.0 F10.2 D8.0 L1.0 C3.0 M10.0 ");
  EXPECT_EQ(f.header().version, dbf::kVersionIVMemo);
}

TEST(DbfDriver, RefusedDescriptionsCreateNothing) {
  TempDir dir;
  struct Case {
    const char *what;
    FieldSpec f;
    ENGRESULT code;
  } cases[] = {
      {"name too long", field("KUNDENNUMMER", ENG_FLD_ZSTRING, 5), ENGERR_INVALIDFIELDNAME},
      {"name with a space", field("KUNDEN NR", ENG_FLD_ZSTRING, 5), ENGERR_INVALIDFIELDNAME},
      {"name starting with a digit", field("1A", ENG_FLD_ZSTRING, 5), ENGERR_INVALIDFIELDNAME},
      {"text wider than 254", field("A", ENG_FLD_ZSTRING, 300), ENGERR_INVALIDFIELDTYPE},
      {"time has no dBASE type", field("A", ENG_FLD_TIME), ENGERR_INVALIDFIELDTYPE},
      {"binary blob", field("A", ENG_FLD_BLOB, 0, 0, ENG_SUB_BINARY), ENGERR_INVALIDFIELDTYPE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TableSpec spec;
    spec.path = dir.file("x.dbf");
    // The good field comes first, so the refusal of the second one must happen before the file is
    // created; a driver that wrote while checking would leave x.dbf behind.
    spec.fields = {field("OK", ENG_FLD_ZSTRING, 3), c.f};
    EXPECT_EQ(dbase().create(spec, true), c.code);
    EXPECT_FALSE(fs::exists(spec.path));
  }
  TableSpec none;
  none.path = dir.file("x.dbf");
  // A table needs at least one field; which error is returned is left open here.
  EXPECT_NE(dbase().create(none, true), ENGERR_NONE);
  // An existing table is replaced only when asked to.
  TableSpec one;
  one.path = dir.file("x.dbf");
  one.fields = {field("A", ENG_FLD_ZSTRING, 3)};
  ASSERT_EQ(dbase().create(one, true), ENGERR_NONE);
  std::string before = slurp(one.path);
  // A different name and width, so that an unwanted replacement would show up in the byte
  // comparison below.
  one.fields = {field("B", ENG_FLD_ZSTRING, 4)};
  EXPECT_EQ(dbase().create(one, false), ENGERR_FILEEXISTS);
  EXPECT_EQ(slurp(one.path), before);
}

TEST(DbfDriver, SoftDeleteUndeleteAndRewrite) {
  TempDir dir;
  TableSpec spec;
  spec.path = dir.file("d.dbf");
  spec.fields = {field("N", ENG_FLD_INT16), field("M", ENG_FLD_BLOB, 0, 0, ENG_SUB_MEMO)};
  ASSERT_EQ(dbase().create(spec, true), ENGERR_NONE);
  std::unique_ptr<TableFile> t;
  ASSERT_EQ(dbase().open(spec.path, OpenOptions{}, t), ENGERR_NONE);
  uint32_t rec;
  for (int i = 1; i <= 3; ++i)
    ASSERT_EQ(t->append({dbl(i), txt("memo " + std::to_string(i))}, rec), ENGERR_NONE);
  ASSERT_EQ(t->remove(2), ENGERR_NONE);
  Row row;
  bool deleted = false;
  ASSERT_EQ(t->read(2, row, deleted), ENGERR_NONE);
  // Reading a deleted record succeeds and reports the mark through the flag; it is not treated as
  // a missing record, and recordCount still includes it.
  EXPECT_TRUE(deleted);
  EXPECT_EQ(as_double(row[0]), 2); // the record is still there
  EXPECT_EQ(t->recordCount(), 3u);
  ASSERT_EQ(t->undelete(2), ENGERR_NONE);
  ASSERT_EQ(t->read(2, row, deleted), ENGERR_NONE);
  EXPECT_FALSE(deleted);

  // Rewriting with the same memo keeps its block; a new text gets a new one.
  size_t dbt_size = slurp(dir.file("d.dbt")).size();
  ASSERT_EQ(t->write(2, {dbl(20), txt("memo 2")}), ENGERR_NONE);
  // The memo file's size is the evidence: storing a text anew appends blocks at the end, so an
  // unchanged size means that the old block was reused.
  EXPECT_EQ(slurp(dir.file("d.dbt")).size(), dbt_size);
  ASSERT_EQ(t->write(2, {dbl(20), txt("anders")}), ENGERR_NONE);
  EXPECT_GT(slurp(dir.file("d.dbt")).size(), dbt_size);
  ASSERT_EQ(t->read(2, row, deleted), ENGERR_NONE);
  EXPECT_EQ(as_double(row[0]), 20);
  EXPECT_EQ(row[1].data, "anders");

  // A deleted record keeps its mark when rewritten.
  ASSERT_EQ(t->remove(3), ENGERR_NONE);
  // A default Value empties the memo field, and the read below finds it blank although the record
  // once had a text.
  ASSERT_EQ(t->write(3, {dbl(30), Value{}}), ENGERR_NONE);
  ASSERT_EQ(t->read(3, row, deleted), ENGERR_NONE);
  EXPECT_TRUE(deleted);
  EXPECT_TRUE(row[1].blank);

  // With 3 records, 9 lies past the end and 0 below the first valid number; both ends of the range
  // give the same error.
  EXPECT_EQ(t->remove(9), ENGERR_RECNOTFOUND);
  EXPECT_EQ(t->write(0, {dbl(1), Value{}}), ENGERR_RECNOTFOUND);
}

// A refused row must leave both files byte for byte as they were. The rows carry a valid memo
// beside the bad number because a driver that stored the memo before checking the number would
// grow v.dbt without any record pointing to it.
TEST(DbfDriver, ValueThatDoesNotFitLeavesTheTableAlone) {
  TempDir dir;
  TableSpec spec;
  spec.path = dir.file("v.dbf");
  spec.fields = {field("N", ENG_FLD_INT16), field("M", ENG_FLD_BLOB, 0, 0, ENG_SUB_MEMO)};
  ASSERT_EQ(dbase().create(spec, true), ENGERR_NONE);
  std::unique_ptr<TableFile> t;
  ASSERT_EQ(dbase().open(spec.path, OpenOptions{}, t), ENGERR_NONE);
  uint32_t rec;
  // Gives the refused write below an existing record 1, so that its error comes from the value and
  // not from the record number.
  ASSERT_EQ(t->append({dbl(1), Value{}}, rec), ENGERR_NONE);
  std::string dbf_before = slurp(spec.path), dbt_before = slurp(dir.file("v.dbt"));
  // The INT16 field is an N field 6 wide, while 1e9 needs 10 characters and -1e9 needs 11.
  EXPECT_EQ(t->append({dbl(1e9), txt("memo")}, rec), ENGERR_INVALIDPARAM);
  EXPECT_EQ(t->write(1, {dbl(-1e9), txt("memo")}), ENGERR_INVALIDPARAM);
  EXPECT_EQ(t->append({le(0, 2), Value{}}, rec), ENGERR_INVALIDPARAM); // not a double
  EXPECT_EQ(slurp(spec.path), dbf_before);
  EXPECT_EQ(slurp(dir.file("v.dbt")), dbt_before);
  EXPECT_EQ(t->recordCount(), 1u);
}

TEST(DbfDriver, OpenRefusesMissingAndBrokenFiles) {
  TempDir dir;
  std::unique_ptr<TableFile> t;
  EXPECT_EQ(dbase().open(dir.file("none.dbf"), OpenOptions{}, t), ENGERR_NOSUCHTABLE);
  { std::ofstream(dir.file("junk.dbf")) << "this is not a table at all, only text"; }
  // The text is 37 bytes long, more than the 32-byte fixed header, so it is not refused just for
  // being shorter than a header.
  EXPECT_EQ(dbase().open(dir.file("junk.dbf"), OpenOptions{}, t), ENGERR_INVALIDRECSTRUCT);
  TableSpec spec;
  spec.path = dir.file("m.dbf");
  spec.fields = {field("M", ENG_FLD_BLOB, 0, 0, ENG_SUB_MEMO)};
  ASSERT_EQ(dbase().create(spec, true), ENGERR_NONE);
  // Leaves a table whose description has a memo field but whose memo file is gone; open must
  // report that separately from a missing table.
  fs::remove(dir.file("m.dbt"));
  EXPECT_EQ(dbase().open(spec.path, OpenOptions{}, t), ENGERR_NOMEMOFILE) << "the missing memo file is said";
  EXPECT_EQ(t, nullptr);
  // Removal works even with the memo file already gone, and a second removal finds nothing left to
  // remove.
  EXPECT_EQ(dbase().remove(spec.path), ENGERR_NONE);
  EXPECT_FALSE(fs::exists(spec.path));
  EXPECT_EQ(dbase().remove(spec.path), ENGERR_NOSUCHTABLE);
}

// Converts each logical descriptor to its physical form and back. The way back is not symmetric:
// an N field does not tell which numeric type it came from, so INT16, INT32 and BCD all return as
// FLOAT.
TEST(DbfDriver, DescriptorConversions) {
  struct Case {
    uint16_t type, sub, units1, units2;
    uint16_t ptype, pwidth, pdec;
  } cases[] = {
      {ENG_FLD_ZSTRING, 0, 25, 0, 'C', 25, 0},
      {ENG_FLD_INT16, 0, 0, 0, 'N', 6, 0},
      {ENG_FLD_INT32, 0, 0, 0, 'N', 11, 0},
      {ENG_FLD_FLOAT, 0, 0, 0, 'N', 20, 4},
      {ENG_FLD_FLOAT, ENG_SUB_MONEY, 0, 0, 'N', 20, 2},
      {ENG_FLD_BCD, 0, 10, 2, 'N', 12, 2},
      {ENG_FLD_DATE, 0, 0, 0, 'D', 8, 0},
      {ENG_FLD_BOOL, 0, 0, 0, 'L', 1, 0},
      {ENG_FLD_BLOB, ENG_SUB_MEMO, 0, 0, 'M', 10, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    FLDDESC l{};
    l.fieldNum = 3;
    std::strcpy(l.name, "FELD");
    l.type = c.type;
    l.subType = c.sub;
    l.units1 = c.units1;
    l.units2 = c.units2;
    FLDDESC p{};
    ASSERT_EQ(dbase().toPhysical(l, p), ENGERR_NONE);
    EXPECT_EQ(p.type, c.ptype);
    EXPECT_EQ(p.units1, c.pwidth);
    EXPECT_EQ(p.units2, c.pdec);
    // Field number and name have to be carried over by the conversion, not just the type and the
    // widths.
    EXPECT_EQ(p.fieldNum, 3);
    EXPECT_STREQ(p.name, "FELD");
    FLDDESC back{};
    ASSERT_EQ(dbase().toLogical(p, back), ENGERR_NONE);
    uint16_t want = c.type == ENG_FLD_ZSTRING || c.type == ENG_FLD_DATE || c.type == ENG_FLD_BOOL ||
                            c.type == ENG_FLD_BLOB
                        ? c.type
                        : uint16_t(ENG_FLD_FLOAT);
    EXPECT_EQ(back.type, want);
  }
  FLDDESC l{}, p{};
  l.type = ENG_FLD_TIMESTAMP;
  EXPECT_EQ(dbase().toPhysical(l, p), ENGERR_INVALIDFIELDTYPE);
  // Conversion refuses in both directions: a timestamp has no dBASE type here, and the letter G
  // has no engine type.
  p.type = 'G';
  EXPECT_EQ(dbase().toLogical(p, l), ENGERR_INVALIDFIELDTYPE);
}

// The language driver name is stored as a single id byte, so what comes back is the one name
// belonging to that id: ANSIINTL returns as ANSI_INTL, and an unknown name such as "unbekannt"
// falls back to 0x03.
TEST(DbfDriver, LanguageDriverTravelsInTheHeader) {
  TempDir dir;
  struct Case {
    const char *ld;
    uint8_t id;
    const char *back;
  } cases[] = {{"ascii", 0x01, "ascii"},        {"intl", 0x02, "intl"},  {"ANSI_INTL", 0x03, "ANSI_INTL"},
               {"ANSIINTL", 0x03, "ANSI_INTL"}, {"", 0x03, "ANSI_INTL"}, {"unbekannt", 0x03, "ANSI_INTL"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ld);
    TableSpec spec;
    spec.path = dir.file("ld.dbf");
    spec.ldName = c.ld;
    spec.fields = {field("A", ENG_FLD_ZSTRING, 2)};
    ASSERT_EQ(dbase().create(spec, true), ENGERR_NONE);
    // Byte 29 of the table header holds the language id.
    EXPECT_EQ(uint8_t(slurp(spec.path)[29]), c.id);
    // Declared inside the loop so that the table is closed before the next case replaces the same
    // file.
    std::unique_ptr<TableFile> t;
    ASSERT_EQ(dbase().open(spec.path, OpenOptions{}, t), ENGERR_NONE);
    EXPECT_EQ(t->ldName(), c.back);
  }
}

TEST(DbfDriver, TableWithoutLanguageIdReadsAsOem) {
  TempDir dir;
  TableSpec spec;
  spec.path = dir.file("noid.dbf");
  spec.fields = {field("A", ENG_FLD_ZSTRING, 2)};
  ASSERT_EQ(dbase().create(spec, true), ENGERR_NONE);
  std::string s = slurp(spec.path);
  s[29] = 0; // as many other programs write it
  {
    // Binary mode keeps bytes that look like line ends unchanged, and the inner scope closes the
    // stream before the table is opened.
    std::ofstream out(spec.path, std::ios::binary | std::ios::trunc);
    out.write(s.data(), std::streamsize(s.size()));
  }
  std::unique_ptr<TableFile> t;
  ASSERT_EQ(dbase().open(spec.path, OpenOptions{}, t), ENGERR_NONE);
  // A zero id gives the name that belongs to id 0x02, not the 0x03 which create uses for unknown
  // names.
  EXPECT_EQ(t->ldName(), "intl");
}

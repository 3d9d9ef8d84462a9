// dBASE tables checked against a program nobody here wrote: LibreOffice
// reads the tables we write (both memo forms, a deleted record hidden) and
// writes tables that we read. Skipped, naming what is missing, without LibreOffice
// or its dBASE filter.
#include <cvtest/files.h>
#include <cvtest/peers.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbf/dbf_driver.h"
#include "driver.h"
#include "driver_values.h"

namespace fs = std::filesystem;
using namespace kavro;

namespace {

using cvtest::slurp;
using cvtest::TempDir;
using drvtest::dbl;
using drvtest::field;
using drvtest::le;
using drvtest::txt;

// Converts `in` with LibreOffice into dir/out; its profile lives in dir, so
// nothing depends on $HOME.
bool convert(const TempDir &dir, const std::string &in, const std::string &to) {
  std::string cmd = "cd '" + dir.path() + "' && timeout 180 soffice -env:UserInstallation=file://" +
                    dir.path() + "/profile --headless --convert-to '" + to + "' --outdir '" + dir.path() +
                    "/out' '" + in + "' >/dev/null 2>&1";
  // Zero needs both the cd and the conversion to succeed; a timeout exits with 124 and so counts
  // as a failure.
  return std::system(cmd.c_str()) == 0;
}

} // namespace

// Both levels get the same four records, so one expected text serves both and any difference
// between the formats shows up as a mismatch.
TEST(DbfPeer, OtherProgramReadsOurTables) {
  if (std::string missing = cvtest::missingPeer("soffice-dbase"); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  TableDriver *d = findDriverByName("DBASE");
  ASSERT_NE(d, nullptr);
  std::string memo(700, 'x'); // spans two blocks
  for (uint16_t level : {3, 4}) {
    SCOPED_TRACE(level);
    std::string name = "peer" + std::to_string(level);
    TableSpec spec;
    spec.path = dir.file(name + ".dbf");
    spec.level = level;
    // BETRAG is given no width: the money subtype alone leads to the N,20,2 column expected in the
    // CSV header.
    spec.fields = {field("NAME", ENG_FLD_ZSTRING, 12), field("BETRAG", ENG_FLD_FLOAT, 0, 0, ENG_SUB_MONEY),
                   field("DATUM", ENG_FLD_DATE), field("OK", ENG_FLD_BOOL),
                   field("NOTIZ", ENG_FLD_BLOB, 0, 0, ENG_SUB_MEMO)};
    ASSERT_EQ(d->create(spec, true), ENGERR_NONE);
    std::unique_ptr<TableFile> t;
    ASSERT_EQ(d->open(spec.path, OpenOptions{}, t), ENGERR_NONE);
    uint32_t r;
    // Dates are day numbers with 1 January of year 1 as day 1: 730120 is 2000-01-01, and 730112,
    // eight days less, is 1999-12-24.
    ASSERT_EQ(t->append({txt("Anna"), dbl(12.5), le(730120, 4), le(1, 2), txt("erste Notiz")}, r),
              ENGERR_NONE);
    ASSERT_EQ(t->append({txt("Bernd"), dbl(-3), Value{}, le(0, 2), Value{}}, r), ENGERR_NONE);
    ASSERT_EQ(t->append({txt("Carla"), dbl(1000000.25), le(730112, 4), Value{}, txt(memo)}, r), ENGERR_NONE);
    ASSERT_EQ(t->append({txt("Dora"), dbl(0.5), Value{}, le(0, 2), txt("zweite")}, r), ENGERR_NONE);
    // Record numbers start at 1, so this removes Bernd, whose row must then be missing from the
    // CSV.
    ASSERT_EQ(t->remove(2), ENGERR_NONE);
    // Closes the table before the other program opens the file.
    t.reset();
    ASSERT_TRUE(convert(dir, spec.path, "csv"));
    std::string csv = slurp(dir.file("out/" + name + ".csv"));
    // Blank values come out as empty fields: Carla's OK gives the two commas before the memo,
    // Dora's DATUM the two after 0.5.
    EXPECT_EQ(csv, "\"NAME,C,12\",\"BETRAG,N,20,2\",\"DATUM,D\",\"OK,L\",\"NOTIZ,M\"\n"
                   "Anna,12.5,01/01/2000,TRUE,erste Notiz\n"
                   "Carla,1000000.25,12/24/1999,," +
                       memo +
                       "\n"
                       "Dora,0.5,,FALSE,zweite\n");
  }
}

TEST(DbfPeer, WeReadTablesTheOtherProgramWrites) {
  if (std::string missing = cvtest::missingPeer("soffice-dbase"); !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  { std::ofstream(dir.file("src.csv")) << "NAME,ZAHL,DATUM\nAnna,12.5,2000-01-01\nBernd,-3,1999-12-24\n"; }
  // The stream above was a temporary, so the CSV is flushed and closed by now.
  ASSERT_TRUE(convert(dir, dir.file("src.csv"), "dbf:dBase"));
  TableDriver *d = findDriverByName("DBASE");
  std::unique_ptr<TableFile> t;
  ASSERT_EQ(d->open(dir.file("out/src.dbf"), OpenOptions{true, false, ""}, t), ENGERR_NONE);
  ASSERT_EQ(t->fields().size(), 3u);
  EXPECT_EQ(t->fields()[0].name, "NAME");
  // A CSV carries no column types, so this also relies on the import taking 12.5 and -3 as
  // numbers.
  EXPECT_EQ(t->fields()[1].type, ENG_FLD_FLOAT);
  EXPECT_EQ(t->fields()[2].type, ENG_FLD_DATE);
  ASSERT_EQ(t->recordCount(), 2u);
  Row row;
  bool deleted;
  ASSERT_EQ(t->read(2, row, deleted), ENGERR_NONE);
  EXPECT_FALSE(deleted);
  EXPECT_EQ(row[0].data, "Bernd");
  double v;
  // The value is held as the raw eight bytes of a double; copying them avoids an unaligned or
  // aliased read.
  std::memcpy(&v, row[1].data.data(), 8);
  EXPECT_EQ(v, -3);
  EXPECT_EQ(row[2].data, le(730112, 4).data);
}

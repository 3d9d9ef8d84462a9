// dBASE tables the system writes, read by other programs: dbfread
// (python3-dbfread) and LibreOffice read the same characters as the system
// put in, following the header's code-page byte. Skipped when a program is
// not installed.
#include <cvtest/peers.h>
#include "transfer_test.h"

using namespace trtest;

namespace {

bool have(const std::string &check) { return std::system((check + " >/dev/null 2>&1").c_str()) == 0; }

std::string toUtf8(uint16_t cp, const std::string &bytes) {
  std::string out(SrvCodePageToUtf8(cp, bytes.data(), bytes.size(), nullptr, 0), '\0');
  SrvCodePageToUtf8(cp, bytes.data(), bytes.size(), out.data(), out.size());
  return out;
}

// Every printable 1252 character in rows between two 'x', as the import
// takes them (quoted, quotes doubled).
std::vector<std::string> printableRows() {
  std::string all;
  for (unsigned b = 0x21; b < 0x100; ++b)
    if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D && b != '"')
      all += char(b);
  std::vector<std::string> rows;
  for (size_t i = 0; i < all.size(); i += 48) rows.push_back("x" + all.substr(i, 48) + "x");
  return rows;
}

class TrPeerDbase : public TransferTest {
 protected:
  void makeTable(const std::string &table, const std::vector<std::string> &rows) {
    std::string text;
    for (const std::string &r : rows) text += "\"" + r + "\"\r\n";
    ASSERT_EQ(importText(text, table), 0) << ::testing::PrintToString(codes());
  }
  // The table's first field of every record as UTF-8 lines, as dbfread reads it.
  std::string dbfread(const std::string &table) {
    std::string out = path("dbfread.txt");
    std::string cmd =
        "/usr/bin/python3 -c \"import dbfread,sys; "
        "t=dbfread.DBF(sys.argv[1]); "
        "open(sys.argv[2],'w',encoding='utf-8').write(''.join(r[t.field_names[0]]+chr(10) for r in t))\" '" +
        path(table) + "' '" + out + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return slurp(out);
  }
};

TEST_F(TrPeerDbase, DbfreadReadsTheCharactersWeWrote) {
  if (!have("/usr/bin/python3 -c 'import dbfread'"))
    GTEST_SKIP() << "dbfread (python3-dbfread) not installed";
  std::vector<std::string> rows = printableRows();
  makeTable("ALL.DBF", rows);
  std::string want;
  for (const std::string &r : rows) want += toUtf8(1252, r) + "\n";
  EXPECT_EQ(dbfread("ALL.DBF"), want);
}

// A table in code page 850 (header byte 0x02), appended to by an ANSI
// import: dbfread reads the characters of the ANSI file.
TEST_F(TrPeerDbase, DbfreadReadsAnOemTableWeAppendedTo) {
  if (!have("/usr/bin/python3 -c 'import dbfread'"))
    GTEST_SKIP() << "dbfread (python3-dbfread) not installed";
  makeTable("OEM.DBF", {"Mxller & Sohn"});
  std::string dbf = slurp(path("OEM.DBF"));
  dbf[29] = 0x02;
  dbf[dbf.find("Mxller") + 1] = char(0x81); // 'ü' in 850
  spit(path("OEM.DBF"), dbf);
  req_->append = 1;
  makeTable("OEM.DBF", {"Gr\xFC\xDF \xC4pfel"});
  EXPECT_EQ(dbfread("OEM.DBF"), "Müller & Sohn\nGrüß Äpfel\n");
}

// LibreOffice's dBASE import takes the character set as its filter option
// (IBM 850 when none is given) rather than from the header's byte: told
// ANSI, as the byte 0x03 of our tables says, it reads every character.
TEST_F(TrPeerDbase, LibreOfficeReadsTheCharactersWeWrote) {
  if (std::string missing = cvtest::missingPeer("soffice-dbase"); !missing.empty()) GTEST_SKIP() << missing;
  std::vector<std::string> rows = printableRows();
  makeTable("ALL.DBF", rows);
  std::string cmd =
      "cd '" + dir_ + "' && HOME='" + dir_ +
      "' soffice --headless --infilter=dBase:ANSI --convert-to 'csv:Text - txt - csv (StarCalc):9,0,76' "
      "ALL.DBF >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string want = "FELD001,C,50\n";
  for (const std::string &r : rows) want += toUtf8(1252, r) + "\n";
  std::string got = slurp(path("ALL.csv"));
  got.erase(std::remove(got.begin(), got.end(), '\r'), got.end());
  EXPECT_EQ(got, want);
}

} // namespace

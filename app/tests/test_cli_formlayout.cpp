// cvhost form new --table: a form designed on KUNDEN with its AUFTRAG
// records is saved and its fields and table frame are there when it is
// shown again; a report gets the quick report's layout; wrong use (a
// detail without its field pairs, an unknown field or table) writes
// nothing.
#include "cli_fixture.h"

#include <filesystem>

namespace {

class HostFormLayout : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Ort:A12 --key 1", env()).code, 0);
    ASSERT_EQ(run("table create AUFTRAG.DB Kundennr:I Auftragsnr:I Artikel:A20 --key 2", env()).code, 0);
  }
  bool exists(const std::string &name) { return std::filesystem::exists(dir / name); }
};

TEST_F(HostFormLayout, FormOnMasterAndDetailIsSavedAndShown) {
  CvhostResult r = run("form new k.fsv --table KUNDEN --detail AUFTRAG --on Kundennr=Kundennr", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Gespeichert: k.fsv"), std::string::npos) << r.out;
  r = run("form show k.fsv", env());
  ASSERT_EQ(r.code, 0) << r.out;
  for (const char *what : {"Field \"Kundennr\"", "Field \"Name\"", "Field \"Ort\"", "TableFrame", "Header",
                           "Field \"Artikel\"", "Datenmodell: vorhanden"})
    EXPECT_NE(r.out.find(what), std::string::npos) << what << "\n" << r.out;
}

TEST_F(HostFormLayout, ColumnsAndReports) {
  CvhostResult r = run("form new s.fsv --table KUNDEN --style columns", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Field \"Ort\""), std::string::npos) << r.out;
  r = run("form new r.fsv --table KUNDEN --kind report", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Band"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Field \"Name\""), std::string::npos) << r.out;
}

TEST_F(HostFormLayout, WrongUseWritesNothing) {
  struct Case {
    const char *line;
    int code;
  } cases[] = {
      {"form new x.fsv --table KUNDEN --detail AUFTRAG", 2},
      {"form new x.fsv --table KUNDEN --detail AUFTRAG --on Kundennr=Unbekannt", 2},
      {"form new x.fsv --table FEHLT", 1},
      {"form new x.fsv --table KUNDEN --kind script", 2},
      {"form new x.fsv --style columns", 2},
  };
  for (const Case &c : cases) {
    CvhostResult r = run(c.line, env());
    EXPECT_EQ(r.code, c.code) << c.line << "\n" << r.out;
    EXPECT_FALSE(exists("x.fsv")) << c.line;
  }
}

} // namespace

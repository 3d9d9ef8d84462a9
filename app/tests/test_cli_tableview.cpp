// cvhost table view: a table with a plain and a formatted memo drawn into
// a PNG, memo cells edited in place by a script and read back by table
// dump (Esc keeps the record), and wrong uses refused.
#include "cli_fixture.h"

namespace {

// Each test starts from a new NOTIZEN.DB holding two records keyed on Nr, then drives the table
// view through run() and judges it by exit code, printed text and what was written. An edit is
// checked with dump(), a separate run, so it counts only once it has reached the table itself.
class HostTableView : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create NOTIZEN.DB Nr:I Betreff:A20 Notiz:M Text:F --key 1", env()).code, 0);
    write(
        "n.tsv",
        "Nr\tBetreff\tNotiz\tText\n1\tLieferung\tKommt am Montag.\t{\\\\rtf1\\\\ansi {\\\\b Eilt:} Rampe 2}\n"
        "2\tBesuch\tUm 10 Uhr.\tKaffee\n");
    ASSERT_EQ(run("table load NOTIZEN.DB n.tsv", env()).code, 0);
  }
  std::string dump() { return run("table dump NOTIZEN.DB", env()).out; }
};

} // namespace

TEST_F(HostTableView, TheViewIsDrawnIntoAPicture) {
  CvhostResult r = run("table view NOTIZEN --png v.png --record 2", env());
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("Bild: v.png"), std::string::npos) << r.out;
  std::string png = read("v.png");
  // Guards the substr() below. A PNG starts with the non-text byte 0x89, so the readable letters
  // are compared from index 1.
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(HostTableView, AScriptEditsMemoCellsInPlace) {
  struct Case {
    const char *what, *script, *dumped;
  } cases[] = {
      {"a plain memo, F2 writes", "click 300,40\ntext \" Danke.\"\nkey F2\n",
       "1\tLieferung\tKommt am Montag. Danke."},
      {"a formatted memo, written as its text", "click 500,100\ntext \"!\"\nkey F2\n",
       "2\tBesuch\tUm 10 Uhr.\tKaffee!"},
      {"Esc keeps the record", "click 300,100\ntext \"xyz\"\nkey Escape\n", "2\tBesuch\tUm 10 Uhr.\tKaffee!"},
      {"an editor open at the end writes", "click 300,100\ntext \" Pünktlich.\"\n", "Um 10 Uhr. Pünktlich."},
  };
  // The order matters, as the cases share one table: the Esc case expects the "Kaffee!" written by
  // the case before it, and the last one finds "Um 10 Uhr." only because Esc dropped "xyz".
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write("s.txt", c.script);
    CvhostResult r = run("table view NOTIZEN --script s.txt", env());
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(dump().find(c.dumped), std::string::npos) << dump();
  }
}

TEST_F(HostTableView, WrongUsesAreRefused) {
  // Used by the last case only; the click names a field where the accepted scripts give
  // coordinates.
  write("s.txt", "click \"Feld\"\n");
  struct Case {
    const char *args;
    int code;
  } cases[] = {{"table view NOTIZEN", 2},
               {"table view FEHLT --png v.png", 1},
               {"table view NOTIZEN --script s.txt", 2}};
  for (const Case &c : cases) EXPECT_EQ(run(c.args, env()).code, c.code) << c.args;
}

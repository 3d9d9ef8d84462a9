// Copying records between tables of all kinds in one call (EngCopyRecords),
// text files through the text driver with the layout the caller sets, and
// temporary tables.
#include "engtest.h"

#include <fstream>
#include <sstream>

using namespace engtest;

namespace {

// Gives each test an open source table with four field types and three records whose numbers run
// from 1 to 3; the tests create their own targets and copy into them from src_.
class Copy : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    TableDef t;
    t.name = "QUELLE";
    t.fields = {{"Nr", ENG_FLD_INT32},
                {"Name", ENG_FLD_ZSTRING, 12},
                {"Betrag", ENG_FLD_FLOAT},
                {"Datum", ENG_FLD_DATE}};
    // The key on Nr fixes the order in which the source is read, so the tests can expect Anton,
    // Berta and Cäsar in turn.
    t.indexes = {primaryKey(1)};
    ASSERT_EQ(createTable(db_, t), 0);
    ASSERT_EQ(openTable(db_, "QUELLE", &src_), 0);
    ENGDATE d = 0;
    // The arguments are month, day and year: 17 May 2021.
    EngEncodeDate(5, 17, 2021, &d);
    // The rows include a fraction, a negative amount and a name with an umlaut, values that a
    // conversion between table kinds could damage.
    const struct {
      int32_t nr;
      const char *name;
      double amount;
    } rows[] = {{1, "Anton", 10.5}, {2, "Berta", -3.25}, {3, "Cäsar", 1000}};
    for (auto &x : rows) {
      Record r(src_);
      r.put<int32_t>(1, x.nr);
      r.putText(2, x.name);
      r.put<double>(3, x.amount);
      // Adding the number gives the three records different dates, so a mix-up of rows would show
      // in this field too.
      r.put<ENGDATE>(4, d + x.nr);
      ASSERT_EQ(EngInsertRecord(src_, 0, r.data()), 0);
    }
  }
  // The cursor is closed before the base class tears down. src_ is still null if SetUp stopped
  // early.
  void TearDown() override {
    if (src_) EngCloseCursor(&src_);
    EngineTest::TearDown();
  }
  ENGCUR src_ = nullptr;
};

TEST_F(Copy, AllRecordsIntoADbaseTableWithConvertedTypes) {
  TableDef t;
  t.name = "ZIEL.DBF";
  t.driver = ENG_DRV_DBASE;
  // The target differs from the source on purpose: the integer Nr goes into a floating-point
  // field, and Betrag gets a fixed width with two decimals, enough for 10.5 and -3.25.
  t.fields = {{"NR", ENG_FLD_FLOAT, 6},
              {"NAME", ENG_FLD_ZSTRING, 12},
              {"BETRAG", ENG_FLD_FLOAT, 12, 0, 2},
              {"DATUM", ENG_FLD_DATE}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR dst = nullptr;
  ASSERT_EQ(openTable(db_, "ZIEL.DBF", &dst), 0);
  // failed starts at 9, so the 0 expected below must have been set by the call.
  uint32_t copied = 0, failed = 9;
  // A map length of 0 with two null pointers copies without a field map, and the 0 after them sets
  // no limit on the number of records.
  ASSERT_EQ(EngCopyRecords(src_, dst, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 3u);
  EXPECT_EQ(failed, 0u);
  Record r(dst);
  EngMoveToStart(dst);
  ASSERT_EQ(EngNextRecord(dst, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(1), 1);
  EXPECT_EQ(r.text(2), "Anton");
  EXPECT_EQ(r.get<double>(3), 10.5);
  ASSERT_EQ(EngNextRecord(dst, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.get<double>(3), -3.25);
  ASSERT_EQ(EngNextRecord(dst, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(2), "Cäsar");
  EngCloseCursor(&dst);
}

TEST_F(Copy, FieldMapsPickAndReorderFields) {
  TableDef t;
  t.name = "AUSZUG";
  t.fields = {{"Wer", ENG_FLD_ZSTRING, 12}, {"Nummer", ENG_FLD_INT16}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR dst = nullptr;
  ASSERT_EQ(openTable(db_, "AUSZUG", &dst), 0);
  // The maps work in pairs and count fields from 1: source field 2 goes to target field 1, so Name
  // lands in Wer, and source field 1 goes to target field 2, so the 32-bit Nr lands in the 16-bit
  // Nummer.
  uint16_t from[] = {2, 1}, to[] = {1, 2};
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(src_, dst, 2, from, to, 2, &copied, &failed, 1), 0); // at most two
  // The limit ends the copy with success after two of the three records.
  EXPECT_EQ(copied, 2u);
  Record r(dst);
  EngMoveToStart(dst);
  ASSERT_EQ(EngNextRecord(dst, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(1), "Anton");
  EXPECT_EQ(r.get<int16_t>(2), 1);
  // The source has four fields, so 9 names none. A bad map fails the call as a whole and is not
  // counted as failed records.
  uint16_t bad[] = {9};
  EXPECT_EQ(EngCopyRecords(src_, dst, 1, bad, to, 0, &copied, &failed, 1), ENGERR_INVALIDPARAM);
  EngCloseCursor(&dst);
}

TEST_F(Copy, LogicalsTimesAndTimestampsBecomeText) {
  TableDef st;
  st.name = "ZEITEN";
  st.fields = {{"Ok", ENG_FLD_BOOL}, {"Zeit", ENG_FLD_TIME}, {"Stempel", ENG_FLD_TIMESTAMP}};
  ASSERT_EQ(createTable(db_, st), 0);
  ENGCUR s = nullptr;
  ASSERT_EQ(openTable(db_, "ZEITEN", &s), 0);
  ENGDATE d = 0;
  // Month, day, year again: 1 March 1995. Together with 10:30:05 it forms the timestamp.
  EngEncodeDate(3, 1, 1995, &d);
  ENGTIME t = 0;
  EngEncodeTime(10, 30, 5, &t);
  ENGTIMESTAMP ts = 0;
  EngEncodeTimestamp(d, t, &ts);
  Record in(s);
  in.put<int16_t>(1, 1);
  in.put<ENGTIME>(2, t);
  in.put<ENGTIMESTAMP>(3, ts);
  ASSERT_EQ(EngInsertRecord(s, 0, in.data()), 0);
  TableDef tt;
  tt.name = "TEXTE";
  // The widths matter: Ok has room for a single character, while Stempel needs 19 for a date, a
  // space and a time and has 24.
  tt.fields = {{"Ok", ENG_FLD_ZSTRING, 1}, {"Zeit", ENG_FLD_ZSTRING, 12}, {"Stempel", ENG_FLD_ZSTRING, 24}};
  ASSERT_EQ(createTable(db_, tt), 0);
  ENGCUR dst = nullptr;
  ASSERT_EQ(openTable(db_, "TEXTE", &dst), 0);
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(s, dst, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 1u);
  // Cutting the logical's text down to one letter does not count as a failed record.
  EXPECT_EQ(failed, 0u);
  Record r(dst);
  EngMoveToStart(dst);
  ASSERT_EQ(EngNextRecord(dst, 0, r.data(), nullptr), 0);
  EXPECT_EQ(r.text(1), "T") << "a one-character field keeps the first letter";
  EXPECT_EQ(r.text(2), "10:30:05");
  EXPECT_EQ(r.text(3), "1995-03-01 10:30:05");
  EngCloseCursor(&dst);
  EngCloseCursor(&s);
}

TEST_F(Copy, KeyViolationsAreCountedNotFatal) {
  TableDef t;
  t.name = "DOPPELT";
  t.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 12}};
  t.indexes = {primaryKey(1)};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR dst = nullptr;
  ASSERT_EQ(openTable(db_, "DOPPELT", &dst), 0);
  Record r(dst);
  // Puts number 2 into the target beforehand, so that the second source record collides with it.
  r.put<int32_t>(1, 2);
  ASSERT_EQ(EngInsertRecord(dst, 0, r.data()), 0);
  uint32_t copied = 0, failed = 0;
  // The call succeeds in spite of the collision: records 1 and 3 are copied and record 2 is
  // counted in failed. Callers have to look at failed, not just at the result. Betrag and Datum
  // have no place in this target and cause no failure.
  ASSERT_EQ(EngCopyRecords(src_, dst, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 2u);
  EXPECT_EQ(failed, 1u);
  EngCloseCursor(&dst);
}

TEST_F(Copy, ThroughADelimitedTextFileAndBack) {
  // The type names the text driver and the layout of the file: the quote character around texts,
  // then the semicolon between fields.
  const char *type = "ASCIIDRV-\"-;";
  TableDef t;
  t.name = "EXPORT.TXT";
  t.driver = type;
  t.fields = {{"Nr", ENG_FLD_INT32},
              {"Name", ENG_FLD_ZSTRING, 12},
              {"Betrag", ENG_FLD_FLOAT},
              {"Datum", ENG_FLD_DATE}};
  ASSERT_EQ(createTable(db_, t), 0);
  ENGCUR txt = nullptr;
  ASSERT_EQ(openTable(db_, "EXPORT.TXT", &txt, type), 0);
  std::vector<FLDDESC> layout = fieldDescs(t.fields);
  std::vector<FLDDESC> textLayout(layout.size());
  ASSERT_EQ(EngConvertFieldDescs(nullptr, ENG_DRV_ASCII, static_cast<uint16_t>(layout.size()), layout.data(),
                                 textLayout.data()),
            0);
  // Gives the text cursor the field types of the source. It has to happen before the copy, and
  // again for the second cursor further down, because the layout is set per cursor.
  ASSERT_EQ(EngSetFieldLayout(txt, static_cast<uint16_t>(layout.size()), layout.data()), 0);
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(src_, txt, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 3u);
  // The close is checked because the test reads the file directly afterwards and needs the records
  // written out.
  ASSERT_EQ(EngCloseCursor(&txt), 0);
  std::ifstream in(path("EXPORT.TXT"), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  EXPECT_NE(text.find("\"Anton\""), std::string::npos) << text;
  EXPECT_NE(text.find(';'), std::string::npos) << text;
  // Three line ends for three records: the file has no heading line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;

  // Read it back into a new table.
  TableDef back;
  back.name = "ZURUECK";
  back.fields = t.fields;
  ASSERT_EQ(createTable(db_, back), 0);
  ENGCUR dst = nullptr;
  ASSERT_EQ(openTable(db_, "ZURUECK", &dst), 0);
  ASSERT_EQ(openTable(db_, "EXPORT.TXT", &txt, type), 0);
  ASSERT_EQ(EngSetFieldLayout(txt, static_cast<uint16_t>(layout.size()), layout.data()), 0);
  ASSERT_EQ(EngCopyRecords(txt, dst, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 3u);
  EXPECT_EQ(failed, 0u);
  EngCloseCursor(&txt);
  Record a(src_), b(dst);
  // The copy has moved src_, so both cursors return to the start before they are read in step.
  EngMoveToStart(src_);
  EngMoveToStart(dst);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(EngNextRecord(src_, 0, a.data(), nullptr), 0);
    ASSERT_EQ(EngNextRecord(dst, 0, b.data(), nullptr), 0);
    EXPECT_EQ(a.get<int32_t>(1), b.get<int32_t>(1));
    EXPECT_EQ(a.text(2), b.text(2));
    // Exact comparison works here because 10.5, -3.25 and 1000 have exact binary representations.
    EXPECT_EQ(a.get<double>(3), b.get<double>(3));
    EXPECT_EQ(a.get<ENGDATE>(4), b.get<ENGDATE>(4));
  }
  EngCloseCursor(&dst);
}

TEST_F(Copy, TemporaryTableGoesAwayWithItsCursor) {
  // The descriptor below just points to this vector, so it has to live until the table has been
  // created.
  std::vector<FLDDESC> f = fieldDescs({{"Spalte", ENG_FLD_ZSTRING, 8}, {"Wert", ENG_FLD_FLOAT}});
  ENGTABLEDESC d{};
  std::strcpy(d.tableName, "KREUZ");
  d.fieldCount = 2;
  d.fields = f.data();
  ENGCUR tmp = nullptr;
  // Creating also opens the table: the cursor comes back ready for use, and closing it is what
  // removes the table.
  ASSERT_EQ(EngCreateTempTable(db_, &d, &tmp), 0);
  ASSERT_EQ(EngSetProperty(tmp, ENG_PROP_XLTMODE, 2), 0);
  Record r(tmp);
  r.putText(1, "a");
  r.put<double>(2, 1.5);
  ASSERT_EQ(EngInsertRecord(tmp, 0, r.data()), 0);
  uint32_t n = 0;
  EngRecordCount(tmp, &n);
  EXPECT_EQ(n, 1u);
  CURPROPS p{};
  EngGetCurProps(tmp, &p);
  // The name is copied while the cursor is open, because the check for the file comes after the
  // close.
  std::string name = p.tableName;
  EXPECT_EQ(p.shareMode, ENG_SHARE_EXCLUSIVE);
  ASSERT_EQ(EngCloseCursor(&tmp), 0);
  const char *t = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like one that is not set.
  std::string dir = t && *t ? t : "/tmp";
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + name)) << name;
  // The temporary table must not appear under the requested name in the database's directory
  // either.
  EXPECT_FALSE(std::filesystem::exists(path("KREUZ.DB")));
}

} // namespace

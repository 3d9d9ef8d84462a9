// Text files in bulk: a copy out of a text file reads it in one pass and
// leaves the source cursor where a cursor walk would; a copy into a text
// file never reads its appended records back, so the file is written once,
// when the last cursor on it closes.
#include <cvtest/files.h>
#include "engtest.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace engtest;

namespace {

using cvtest::slurp;
using cvtest::spit;

class TextStream : public EngineTest {
 protected:
  const char *kDriver = "ASCIIDRV-\"-;";
  void makeTable(const char *name) {
    TableDef t;
    t.name = name;
    t.fields = {{"Nr", ENG_FLD_INT32}, {"Name", ENG_FLD_ZSTRING, 12}};
    ASSERT_EQ(createTable(db_, t), 0);
  }
  // Gives the text cursor the layout of the table's fields.
  void layoutFrom(ENGCUR table, ENGCUR text) {
    CURPROPS p{};
    ASSERT_EQ(EngGetCurProps(table, &p), 0);
    std::vector<FLDDESC> d(p.fieldCount), t(p.fieldCount);
    ASSERT_EQ(EngGetFieldDescs(table, d.data()), 0);
    ASSERT_EQ(EngConvertFieldDescs(ENG_DRV_NATIVE, kDriver, p.fieldCount, d.data(), t.data()), 0);
    ASSERT_EQ(EngSetFieldLayout(text, p.fieldCount, t.data()), 0);
  }
  std::vector<int32_t> numbers(ENGCUR c) {
    std::vector<int32_t> v;
    Record r(c);
    EXPECT_EQ(EngMoveToStart(c), 0);
    while (EngNextRecord(c, ENG_NOLOCK, r.data(), nullptr) == 0) v.push_back(r.get<int32_t>(1));
    return v;
  }
};

TEST_F(TextStream, CopyIntoTextWritesTheFileOnceAtClose) {
  makeTable("QUELLE.DB");
  ENGCUR table = nullptr, text = nullptr;
  ASSERT_EQ(openTable(db_, "QUELLE.DB", &table), 0);
  {
    Record r(table);
    for (int32_t n = 1; n <= 300; ++n) {
      r.blank();
      r.put<int32_t>(1, n);
      r.putText(2, "J\xFCrgen");
      ASSERT_EQ(EngInsertRecord(table, ENG_NOLOCK, r.data()), 0);
    }
  }
  spit(path("ZIEL.TXT"), "0;\"alt\"\r\n");
  ASSERT_EQ(openTable(db_, "ZIEL.TXT", &text, kDriver), 0);
  layoutFrom(table, text);
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(table, text, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 300u);
  EXPECT_EQ(slurp(path("ZIEL.TXT")), "0;\"alt\"\r\n"); // nothing written yet
  ASSERT_EQ(EngCopyRecords(table, text, 0, nullptr, nullptr, 2, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 2u);
  ASSERT_EQ(EngCloseCursor(&text), 0);
  std::string out = slurp(path("ZIEL.TXT"));
  const std::string head = "0;\"alt\"\r\n1;\"J\xFCrgen\"\r\n2;\"J\xFCrgen\"\r\n";
  EXPECT_EQ(out.substr(0, head.size()), head);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 300 + 2);
  ASSERT_EQ(EngCloseCursor(&table), 0);
}

// The source of a streamed copy stands on the last record copied, so a
// copy limited to some records goes on from there; a refused record counts
// as failed and the walk goes on.
TEST_F(TextStream, LimitedCopiesFromTextGoOnWhereTheyStopped) {
  makeTable("ZIEL.DB");
  spit(path("QUELLE.TXT"), "1;\"a\"\r\n2;\"b\"\r\nx;\"kaputt\"\r\n4;\"d\"\r\n5;\"e\"\r\n6;\"f\"\r\n");
  ENGCUR table = nullptr, text = nullptr;
  ASSERT_EQ(openTable(db_, "ZIEL.DB", &table), 0);
  ASSERT_EQ(openTable(db_, "QUELLE.TXT", &text, kDriver), 0);
  layoutFrom(table, text);
  struct Step {
    uint32_t max;
    uint16_t all;
    uint32_t copied, failed;
  } steps[] = {{2, 1, 2, 0}, {2, 0, 1, 1}, {0, 0, 2, 0}, {0, 0, 0, 0}};
  for (const Step &s : steps) {
    SCOPED_TRACE(testing::Message() << "max " << s.max << " all " << s.all);
    uint32_t copied = 0, failed = 0;
    ASSERT_EQ(EngCopyRecords(text, table, 0, nullptr, nullptr, s.max, &copied, &failed, s.all), 0);
    EXPECT_EQ(copied, s.copied);
    EXPECT_EQ(failed, s.failed);
  }
  EXPECT_EQ(numbers(table), (std::vector<int32_t>{1, 2, 4, 5, 6}));
  // From the start again: the whole file once more.
  uint32_t copied = 0, failed = 0;
  ASSERT_EQ(EngCopyRecords(text, table, 0, nullptr, nullptr, 0, &copied, &failed, 1), 0);
  EXPECT_EQ(copied, 5u);
  EXPECT_EQ(failed, 1u);
  ASSERT_EQ(EngCloseCursor(&text), 0);
  ASSERT_EQ(EngCloseCursor(&table), 0);
}

} // namespace

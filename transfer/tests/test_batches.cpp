// The bulk paths write the table they build in one commit of its file: the
// imports of every worksheet and notebook format, the delimited import and
// the export to a DOS-version table move the built file's change counter
// as often for thousands of records as for one. A commit per record (four
// syncs each) made an 8192-row sheet import take half a minute.
#include "transfer_test.h"

#include <cvtest/native_file.h>

using namespace trtest;

namespace {

// n records of delimited text: an integer, a text, a decimal and a date.
std::string textRows(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i)
    s += std::to_string(i) + ";\"Name " + std::to_string(i) + "\";" + std::to_string(i) + ",5;01.02.1999\n";
  return s;
}

class Batches : public TransferTest {
 protected:
  // Imports n text records into SRC.DB, then (for any type but delimited)
  // writes them to a file or table of that type and, for a sheet or
  // notebook, imports that back into BACK.DB. The built table's commits
  // and records; commits 0 on a failure (recorded).
  struct Built {
    uint32_t commits = 0;
    size_t records = 0;
  };
  Built build(uint16_t type, int n) {
    for (const char *f : {"SRC.DB", "BACK.DB", "OUT", "DOS.DB"}) fs::remove(path(f));
    req_->fieldNamesRow = 0;
    if (uint16_t rc = importText(textRows(n), "SRC.DB")) return failed("text import", rc);
    std::string built = "SRC.DB";
    if (type == TFT_DOSTABLE) {
      setNames("DOS.DB", "SRC.DB");
      req_->fileType = type;
      if (uint16_t rc = run(false)) return failed("export", rc);
      built = "DOS.DB";
    } else if (type != TFT_DELIMITED) {
      setNames("OUT", "SRC.DB");
      req_->fileType = type;
      req_->fieldNamesRow = 1;
      if (uint16_t rc = run(false)) return failed("export", rc);
      setNames("OUT", "BACK.DB");
      req_->firstCell[0] = req_->lastCell[0] = 0;
      uint16_t rc = run(true);
      CLEANUPLINKEDLIST(nullptr, req_); // the host frees a scan's list and a notebook's styles
      SrvFree(req_->styleTable);
      req_->styleTable = nullptr;
      if (rc) return failed("import", rc);
      built = "BACK.DB";
    }
    return {cvtest::nativeCommitCount(path(built)), dumpTable(path(built)).rows.size()};
  }
  Built failed(const char *what, uint16_t rc) {
    ADD_FAILURE() << what << " answered " << rc << ::testing::PrintToString(codes());
    return {};
  }
};

} // namespace

TEST_F(Batches, OneCommitWhateverTheRecords) {
  struct Case {
    const char *name;
    uint16_t type;
  } cases[] = {{"WKS", TFT_WKS}, {"WK1", TFT_WK1}, {"WKT", TFT_WKT},        {"WT1", TFT_WT1},
               {"XLS", TFT_XLS}, {"WB1", TFT_WB1}, {"text", TFT_DELIMITED}, {"DOS table", TFT_DOSTABLE}};
  constexpr int kMany = 2000;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Built one = build(c.type, 1);
    Built many = build(c.type, kMany);
    EXPECT_EQ(one.records, 1u);
    EXPECT_EQ(many.records, size_t(kMany));
    EXPECT_NE(one.commits, 0u);
    EXPECT_EQ(many.commits, one.commits);
  }
}

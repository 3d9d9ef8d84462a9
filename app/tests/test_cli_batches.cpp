// `table load` writes its records in one commit of the table: the native
// file's change counter moves as much for thousands of records as for one
// (a commit per record made a 200,000-record load take many minutes).
#include "cli_fixture.h"

#include <cvtest/native_file.h>

namespace {

class LoadBatch : public CvhostTest {};

} // namespace

TEST_F(LoadBatch, OneCommitWhateverTheRecords) {
  uint32_t moved[2] = {0, 0};
  const int rows[2] = {1, 3000};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(rows[i]);
    const std::string table = "L" + std::to_string(i) + ".DB";
    ASSERT_EQ(run("table create " + table + " N:I T:A20 --key 1").code, 0);
    std::string tsv = "N\tT\n";
    for (int r = 1; r <= rows[i]; ++r) tsv += std::to_string(r) + "\tZeile " + std::to_string(r) + "\n";
    std::ofstream(dir / "in.tsv", std::ios::binary) << tsv;
    const uint32_t before = cvtest::nativeCommitCount((dir / table).string());
    CvhostResult r = run("table load " + table + " in.tsv");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(std::to_string(rows[i]) + " Datensätze"), std::string::npos) << r.out;
    moved[i] = cvtest::nativeCommitCount((dir / table).string()) - before;
  }
  EXPECT_GE(moved[0], 1u);
  EXPECT_EQ(moved[1], moved[0]);
}

// cvhost report preview: one PNG per page of the preview, pages that
// differ from their neighbours, a page reached again from the page table
// (after the preview went to the last page) giving the very same picture,
// page ranges clamped at the report's end, and bad ranges refused.
#include "cli_fixture.h"

#include <filesystem>

namespace {

class ReportPreviewCli : public CvhostTest {
 protected:
  void SetUp() override {
    CvhostTest::SetUp();
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 Ort:A12 --key 1").code, 0);
    std::string tsv = "Kundennr\tName\tOrt\n";
    for (int i = 1; i <= 60; ++i)
      tsv += std::to_string(i) + "\tName" + std::to_string(i) + "\tOrt" + std::to_string(i / 9) + "\n";
    write("k.tsv", tsv);
    ASSERT_EQ(run("table load KUNDEN.DB k.tsv").code, 0);
    CvhostResult made = run("form new K.rsl --kind report --table KUNDEN --group Ort");
    ASSERT_EQ(made.code, 0) << made.out;
  }
  std::vector<std::string> pngs(const std::string &sub) const {
    std::vector<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(dir / sub))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ReportPreviewCli, EveryPageIsSavedAndAPageReachedAgainIsTheSame) {
  CvhostResult all = run("report preview K.rsl --png alle");
  ASSERT_EQ(all.code, 0) << all.out;
  std::vector<std::string> names = pngs("alle");
  ASSERT_GE(names.size(), 3u) << all.out;
  EXPECT_EQ(names.front(), "seite-0001.png");
  EXPECT_EQ(names.back(), "seite-" + std::string(4 - std::to_string(names.size()).size(), '0') +
                              std::to_string(names.size()) + ".png");
  for (size_t k = 0; k + 1 < names.size(); ++k) {
    std::string a = read("alle/" + names[k]), b = read("alle/" + names[k + 1]);
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b) << names[k] << " and the page after it";
  }
  // Page 2 alone: the preview lays out to the end first, then goes back.
  CvhostResult two = run("report preview K.rsl --png zwei --pages 2");
  ASSERT_EQ(two.code, 0) << two.out;
  EXPECT_EQ(pngs("zwei"), std::vector<std::string>{"seite-0002.png"});
  EXPECT_EQ(read("zwei/seite-0002.png"), read("alle/seite-0002.png"));
}

TEST_F(ReportPreviewCli, RangesAreClampedAtTheEndAndBadOnesRefused) {
  CvhostResult all = run("report preview K.rsl --png alle");
  ASSERT_EQ(all.code, 0) << all.out;
  size_t count = pngs("alle").size();
  CvhostResult tail = run("report preview K.rsl --png rest --pages 2-9999");
  ASSERT_EQ(tail.code, 0) << tail.out;
  EXPECT_EQ(pngs("rest").size(), count - 1);
  struct Bad {
    const char *pages;
  } bad[] = {{"0"}, {"3-2"}, {"x"}, {"1-"}, {"2-3x"}};
  for (const Bad &b : bad) {
    CvhostResult r = run(std::string("report preview K.rsl --png bad --pages ") + b.pages);
    EXPECT_NE(r.code, 0) << b.pages << ": " << r.out;
  }
  CvhostResult beyond = run("report preview K.rsl --png weit --pages 9000");
  EXPECT_NE(beyond.code, 0) << beyond.out;
}

// A design script switches the report to its preview, moves between the
// pages by the preview's commands and back to the design; the status line
// names each page shown, counted from 1.
TEST_F(ReportPreviewCli, ADesignScriptMovesThroughThePreview) {
  write("s.txt", "command 7400\n"   // preview: page 1
                 "command 7453\n"   // next
                 "command 7453\n"   // next
                 "command 7454\n"   // previous
                 "command 7452\n"   // last
                 "command 7451\n"   // first
                 "command 7400\n"); // back to the design
  CvhostResult r = runErr("-v form design K.rsl --script s.txt");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<std::string> status;
  for (size_t at = r.out.find("Status 1: "); at != std::string::npos; at = r.out.find("Status 1: ", at + 1))
    status.push_back(r.out.substr(at + 10, r.out.find('\n', at) - at - 10));
  CvhostResult all = run("report preview K.rsl --png alle");
  ASSERT_EQ(all.code, 0) << all.out;
  std::string count = std::to_string(pngs("alle").size());
  ASSERT_GE(status.size(), 6u) << r.out;
  EXPECT_EQ(std::vector<std::string>(status.begin(), status.begin() + 4),
            (std::vector<std::string>{"Seite 1", "Seite 2", "Seite 3", "Seite 2"}));
  EXPECT_EQ(status[status.size() - 2], "Seite " + count + " von " + count) << "the last page";
  EXPECT_EQ(status.back(), "Seite 1 von " + count) << "the first page";
}

} // namespace

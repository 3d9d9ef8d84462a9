// cvhost report print: the default report over a table prints every
// record once, in order, on the report's paper; the page ranges, copies,
// reverse order and every n-th page print the pages the rule says
// (docs/printing.md), checked on the PDF's pages; an existing PDF is kept
// unless the question is answered; a range beyond the report is refused
// and writes nothing.
#include "cli_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

class ReportPrintCli : public CvhostTest {
 protected:
  // KUNDEN with n customers "Kunde001" ... and the default report r.rsl on it.
  void report(int n) {
    ASSERT_EQ(run("table create KUNDEN.DB Kundennr:I Name:A20 --key 1").code, 0);
    std::string tsv = "Kundennr\tName\n";
    for (int i = 1; i <= n; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Kunde%03d", i);
      tsv += std::to_string(i) + "\t" + name + "\n";
    }
    write("k.tsv", tsv);
    ASSERT_EQ(run("table load KUNDEN.DB k.tsv").code, 0);
    ASSERT_EQ(run("form new r.rsl --kind report --table KUNDEN").code, 0);
  }
  std::string tool(const std::string &command) {
    std::string out;
    if (FILE *p = popen(("cd '" + dir.string() + "' && " + command + " 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }
  // For each page of the PDF, the customers on it ("Kunde001" ...), in order.
  std::vector<std::vector<std::string>> pages(const std::string &pdf) {
    std::vector<std::vector<std::string>> out(1);
    std::string text = tool("pdftotext -layout " + pdf + " -");
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\f') {
        out.emplace_back();
      } else if (text.compare(i, 5, "Kunde") == 0 && i + 8 <= text.size()) {
        out.back().push_back(text.substr(i, 8));
        i += 7;
      }
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
  }
  static bool havePoppler() { return std::system("command -v pdftotext >/dev/null 2>&1") == 0; }
};

TEST_F(ReportPrintCli, EveryRecordOnceInOrderOnTheReportsPaper) {
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing";
  report(40);
  CvhostResult r = run("report print r.rsl --pdf all.pdf");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("PDF: all.pdf"), std::string::npos) << r.out;
  std::vector<std::string> seen;
  for (const auto &page : pages("all.pdf")) seen.insert(seen.end(), page.begin(), page.end());
  ASSERT_EQ(seen.size(), 40u);
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Kunde%03d", i + 1);
    EXPECT_EQ(seen[size_t(i)], name);
  }
  EXPECT_NE(tool("pdfinfo all.pdf").find("612 x 792 pts (letter)"), std::string::npos) << "the report's page";
  // The page header (from page 2 on: not on the first page by default)
  // shows the table's name and the page's number.
  std::string text = tool("pdftotext -layout all.pdf -");
  size_t from = 0;
  for (int page = 1; from < text.size(); ++page) {
    size_t ff = text.find('\f', from);
    std::string body = text.substr(from, ff == std::string::npos ? std::string::npos : ff - from);
    if (page > 1 && body.find("Kunde") != std::string::npos) {
      size_t at = body.find("KUNDEN");
      ASSERT_NE(at, std::string::npos) << "page " << page;
      EXPECT_EQ(std::atoi(body.c_str() + body.find_first_of("0123456789", at)), page) << "page " << page;
    }
    if (ff == std::string::npos) break;
    from = ff + 1;
  }
}

TEST_F(ReportPrintCli, RangesCopiesReverseAndEveryNthPrintTheirPages) {
  if (!havePoppler()) GTEST_SKIP() << "poppler-utils missing";
  report(200);
  ASSERT_EQ(run("report print r.rsl --pdf all.pdf").code, 0);
  auto all = pages("all.pdf");
  ASSERT_GE(all.size(), 10u) << "the report needs at least 10 pages for the cases";
  std::map<std::string, int> pageOf; // first customer of a page -> its page number
  for (size_t p = 0; p < all.size(); ++p) pageOf[all[p].front()] = int(p + 1);
  int count = int(all.size());
  // The plain rule: forwards from the first page, in reverse from the
  // range's last page (the count for an open range or one beyond it).
  auto expected = [count](int first, int last, int every, bool reverse, int copies) {
    int end = (last == 0 || last > count) ? count : last;
    std::vector<int> one, all;
    if (reverse)
      for (int p = end; p >= first; p -= every) one.push_back(p);
    else
      for (int p = first; p <= end; p += every) one.push_back(p);
    for (int c = 0; c < copies; ++c) all.insert(all.end(), one.begin(), one.end());
    return all;
  };
  struct Case {
    int first, last, every;
    bool reverse;
    int copies;
  } cases[] = {
      {2, 4, 1, false, 1}, {3, 3, 1, false, 1},  {2, 9, 3, true, 1},
      {2, 0, 3, true, 1},  {2, 9, 3, false, 1},  {1, 2, 1, false, 2},
      {2, 3, 1, true, 1},  {9, 400, 4, true, 1}, {1, 0, 5, false, 1},
  };
  for (const Case &c : cases) {
    std::string args = "--pages " + std::to_string(c.first) + "-" + (c.last ? std::to_string(c.last) : "") +
                       " --every " + std::to_string(c.every) + " --copies " + std::to_string(c.copies) +
                       (c.reverse ? " --reverse" : "");
    SCOPED_TRACE(args);
    CvhostResult r = run("--yes report print r.rsl --pdf part.pdf " + args);
    ASSERT_EQ(r.code, 0) << r.out;
    std::vector<int> got;
    for (const auto &page : pages("part.pdf"))
      got.push_back(pageOf.count(page.front()) ? pageOf[page.front()] : 0);
    EXPECT_EQ(got, expected(c.first, c.last, c.every, c.reverse, c.copies));
  }
  EXPECT_EQ(expected(2, 9, 3, true, 1), (std::vector<int>{9, 6, 3}));
}

TEST_F(ReportPrintCli, ARangeBeyondTheReportAndAnExistingPdf) {
  report(3);
  CvhostResult beyond = run("report print r.rsl --pdf x.pdf --pages 5-6");
  EXPECT_EQ(beyond.code, 1) << beyond.out;
  EXPECT_NE(beyond.out.find("Druckbereich"), std::string::npos) << beyond.out;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
  write("x.pdf", "alt");
  CvhostResult kept = run("report print r.rsl --pdf x.pdf");
  EXPECT_EQ(kept.code, 1) << kept.out;
  EXPECT_EQ(read("x.pdf"), "alt");
  EXPECT_EQ(run("report print r.rsl --pdf y.pdf --pages 4-2").code, 2);
  CvhostResult notReport = run("report print Fehlt.rsl --pdf y.pdf");
  EXPECT_EQ(notReport.code, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "y.pdf"));
}

// A PDF named with umlauts is written under that (UTF-8) name, and a second
// print onto it is asked like every other replacement.
TEST_F(ReportPrintCli, APdfNamedWithUmlautsKeepsItsNameAndIsAskedBeforeReplacing) {
  report(2);
  CvhostResult first = run("report print r.rsl --pdf \xC3\x9C"
                           "bersicht.pdf");
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "\xC3\x9C"
                                            "bersicht.pdf"));
  std::string before = read("\xC3\x9C"
                            "bersicht.pdf");
  CvhostResult again = run("report print r.rsl --pdf \xC3\x9C"
                           "bersicht.pdf");
  EXPECT_EQ(again.code, 1) << again.out;
  EXPECT_EQ(read("\xC3\x9C"
                 "bersicht.pdf"),
            before);
}

} // namespace

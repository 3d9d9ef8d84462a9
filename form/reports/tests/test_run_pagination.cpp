// The pagination of a running report against a plain reference: reports
// over generated customer tables (groups of random sizes by Ort, record
// bands of random heights) are laid out page by page, and the group headers
// and records on each page are compared with a simple computation of where
// they must fall (a header held back when no record of its group fits
// below it, and repeated at the top of every further page of its group).
// Going back to any page gives the same page as the first pass; a page
// beyond the end answers 0x8506; the page table keeps one entry per page
// and its chunks hold 255 entries each.
#include "datatest.h"

#include "fmplace.h"
#include "fmreport.h"
#include "fmreportrun.h"

#include <rs2report.h>

#include <map>
#include <random>
#include <string>
#include <vector>

using namespace formtest;

namespace {

using Page = std::vector<std::string>;

// What each marked design object stands for, and what each output copy showed.
std::map<void *, char> &roles() {
  static std::map<void *, char> r;
  return r;
}
std::map<void *, std::string> &shown() {
  static std::map<void *, std::string> s;
  return s;
}
TABLELINK *g_master = nullptr;

uint16_t markInstantiate(void *self, FOLAYOUTENTRY *cont, int32_t avail, int32_t x, int32_t y, void *page,
                         void **copy, FOLAYOUTENTRY **next) {
  uint16_t r = FOinstantiate(self, cont, avail, x, y, page, copy, next);
  if (r == 0 && copy && *copy && g_master) {
    char text[64] = {0};
    uint16_t flags = 0;
    char role = roles()[self];
    if (role == 'R') {
      int32_t key = 0;
      FMFIELDGET(g_master, 1, nullptr, &key, &flags);
      shown()[*copy] = "R" + std::to_string(key);
    } else {
      FMFIELDGET(g_master, 3, nullptr, text, &flags);
      shown()[*copy] = std::string("G") + text;
    }
  }
  return r;
}

OBJCLASS *markClass() {
  static OBJCLASS mark = [] {
    OBJCLASS c = *plainClass();
    c.name = "Mark";
    c.id = 0;
    c.slots[FO_instantiate] = reinterpret_cast<RS2PROC>(markInstantiate);
    return c;
  }();
  if (!Rs2IsClassRegistered(&mark)) Rs2RegisterClass(&mark, "Mark");
  return &mark;
}

struct Shape {
  int32_t body;                   // page body (bottom minus top margin)
  int32_t pageHeader, pageFooter; // on every page
  int32_t reportHeader, groupHeader, record, groupFooter, reportFooter;
  bool repeat;                // group headers repeated on new pages
  bool breakInFooter = false; // a page break in the group footer
};

// Where every header and record must fall.
std::vector<Page> reference(const Shape &s, const std::vector<std::pair<int32_t, std::string>> &rows) {
  std::vector<Page> pages(1);
  int32_t avail = s.body - s.pageHeader - s.pageFooter, used = s.reportHeader;
  auto newPage = [&] {
    pages.emplace_back();
    used = 0;
  };
  size_t i = 0;
  while (i < rows.size()) {
    const std::string &ort = rows[i].second;
    if (used + s.groupHeader + s.record > avail) newPage();
    pages.back().push_back("G" + ort);
    used += s.groupHeader;
    for (; i < rows.size() && rows[i].second == ort; ++i) {
      if (used + s.record > avail) {
        newPage();
        if (s.repeat) {
          pages.back().push_back("G" + ort);
          used = s.groupHeader;
        }
      }
      pages.back().push_back("R" + std::to_string(rows[i].first));
      used += s.record;
    }
    if (used + s.groupFooter > avail) newPage();
    used += s.groupFooter;
  }
  if (used + s.reportFooter > avail) newPage();
  return pages;
}

class RunPagination : public datatest::DataFixture {
 protected:
  void TearDown() override {
    if (report_) {
      if (FORMMGR *o = report_->companion) {
        RMendRun(o, 0);
        o->dataModel = nullptr;
        o->companion = nullptr;
        Rs2DestroyObject(o);
        report_->companion = nullptr;
      }
      FMCLOSEALLTABLES(report_);
      FMfreeDataModel(report_);
    }
    g_master = nullptr;
    roles().clear();
    shown().clear();
    DataFixture::TearDown();
  }
  void addRows(const std::vector<std::pair<int32_t, std::string>> &rows) {
    ENGCUR c = nullptr;
    ASSERT_EQ(engtest::openTable(db_, kunden_, &c), 0);
    for (auto &[key, ort] : rows) {
      engtest::Record r(c);
      r.blank();
      r.put<int32_t>(1, key);
      r.putText(2, ("K" + std::to_string(key)).c_str());
      r.putText(3, ort.c_str());
      ASSERT_EQ(EngInsertRecord(c, 0, r.data()), 0);
    }
    EngCloseCursor(&c);
  }
  FMBAND *band(uint8_t kind, uint16_t flags, int32_t height) {
    auto *b = reinterpret_cast<FMBAND *>(add(report_, &BandClass, 0, 0, 8000, height));
    b->kind = kind;
    b->bandFlags = flags;
    b->partner = b;
    return b;
  }
  void mark(FMBAND *b, char role, int32_t height) {
    FORMOBJ *o = add(b, markClass(), 100, 0, 2000, height);
    roles()[o] = role;
  }
  void pair(FMBAND *h, FMBAND *f) { h->partner = f, f->partner = h; }
  // The report: report header, page header, a group by Ort, the record
  // band, group footer, page footer, report footer.
  void build(const Shape &s) {
    report_ = makeDoc(&ReportClass);
    report_->marginT = 0, report_->marginB = s.body;
    report_->pageW = 12240, report_->marginR = 12000;
    TABLELINK *m = tablestest::setModel(report_, tablestest::primaryLink(session_, "KUNDEN"));
    ASSERT_EQ(FMOPENALLTABLES(report_), 0);
    g_master = m;
    FMBAND *rh = band(BAND_KIND_REPORT, BNF_HEADER | BNF_FIRSTPAGE, s.reportHeader);
    FMBAND *ph = band(BAND_KIND_PAGE, BNF_HEADER | BNF_FIRSTPAGE, s.pageHeader);
    FMBAND *gh = band(BAND_KIND_GROUP, uint16_t(BNF_HEADER | (s.repeat ? 0 : BNF_FIRSTPAGE)), s.groupHeader);
    gh->groupKind = GK_VALUE, gh->groupLink = m, gh->groupField = 3;
    mark(gh, 'G', s.groupHeader);
    FMBAND *rec = band(BAND_KIND_RECORD, 0, s.record);
    rec->value.records = 0;
    mark(rec, 'R', s.record);
    FMBAND *gf = band(BAND_KIND_GROUP, 0, s.groupFooter);
    gf->groupKind = GK_VALUE, gf->groupLink = m, gf->groupField = 3;
    if (s.breakInFooter) add(gf, &PageBreakClass, 0, 0, 8000, 0);
    FMBAND *pf = band(BAND_KIND_PAGE, BNF_FIRSTPAGE, s.pageFooter);
    FMBAND *rf = band(BAND_KIND_REPORT, 0, s.reportFooter);
    pair(rh, rf), pair(ph, pf), pair(gh, gf);
    ASSERT_EQ(RMenterRun(report_), 0);
    ASSERT_EQ(RMprepareRun(report_, 0), 0);
    output_ = report_->companion;
    ASSERT_NE(output_, nullptr);
  }
  // The marks on the page object, top to bottom.
  Page marks(void *page) {
    std::vector<std::pair<int32_t, std::string>> found;
    Rs2WalkTree(
        page, 0,
        [](void *o, void *ctx) {
          auto it = shown().find(o);
          if (it != shown().end()) {
            RS2RECT r;
            Rs2GetObjectFormRect(o, &r);
            static_cast<std::vector<std::pair<int32_t, std::string>> *>(ctx)->emplace_back(r.top, it->second);
          }
          return 0;
        },
        &found);
    std::stable_sort(found.begin(), found.end(), [](auto &a, auto &b) { return a.first < b.first; });
    Page p;
    for (auto &f : found) p.push_back(f.second);
    return p;
  }
  Page fetch(int32_t n) {
    Rs2ClearChildObjects(output_);
    void *page = RMFETCHPAGE(output_, n);
    return page ? marks(page) : Page{"(none)"};
  }
  void check(int round);
  FORMMGR *report_ = nullptr, *output_ = nullptr;
};

std::vector<std::pair<int32_t, std::string>> generate(std::mt19937 &rng, int groups) {
  std::vector<std::pair<int32_t, std::string>> rows;
  int32_t key = 1;
  for (int g = 0; g < groups; ++g) {
    int n = std::uniform_int_distribution<int>(1, 9)(rng);
    char ort[16];
    std::snprintf(ort, sizeof ort, "O%03d", g);
    for (int i = 0; i < n; ++i) rows.emplace_back(key++, ort);
  }
  return rows;
}

// One generated report: its shape, its rows and the pages visited again.
struct Case {
  Shape shape;
  std::vector<std::pair<int32_t, std::string>> rows;
  std::vector<int32_t> again;
};

// The generated reports, all drawn from one seeded sequence so that each
// round is the same whichever rounds run.
const std::vector<Case> &cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> v;
    std::mt19937 rng(4711);
    for (int round = 0; round < 6; ++round) {
      Case c;
      Shape &s = c.shape;
      s.body = std::uniform_int_distribution<int32_t>(3000, 6000)(rng);
      s.pageHeader = 400, s.pageFooter = 300;
      s.reportHeader = 500, s.reportFooter = 200;
      s.groupHeader = std::uniform_int_distribution<int32_t>(200, 700)(rng);
      s.record = std::uniform_int_distribution<int32_t>(150, 900)(rng);
      s.groupFooter = std::uniform_int_distribution<int32_t>(100, 400)(rng);
      s.repeat = round % 2 == 0;
      c.rows = generate(rng, std::uniform_int_distribution<int>(3, 12)(rng));
      int32_t pages = int32_t(reference(s, c.rows).size());
      for (int k = 0; k < 5; ++k)
        c.again.push_back(std::uniform_int_distribution<int32_t>(0, pages - 1)(rng));
      v.push_back(std::move(c));
    }
    return v;
  }();
  return all;
}

void RunPagination::check(int round) {
  const Case &c = cases()[size_t(round)];
  addRows(c.rows);
  build(c.shape);
  std::vector<Page> want = reference(c.shape, c.rows);
  std::vector<Page> got;
  for (int32_t n = 0; n < int32_t(want.size()); ++n) got.push_back(fetch(n));
  EXPECT_EQ(got, want);
  EXPECT_EQ(RMrunOf(output_)->pagesLaidOut, int32_t(want.size()));
  // Back to pages already laid out, in a random order.
  for (int32_t n : c.again) EXPECT_EQ(fetch(n), want[size_t(n)]) << "page " << n + 1 << " again";
  PostedErrors posted;
  EXPECT_EQ(fetch(int32_t(want.size())), Page{"(none)"});
  EXPECT_EQ(posted.codes, std::vector<uint16_t>{FMERR_NOPAGE});
}

// The first generated report: one group level, repeated headers.
TEST_F(RunPagination, PagesMatchThePlainComputationAndComeBackTheSame) { check(0); }

// Further generated reports, headers repeated or not, other heights. Round 2
// begins a page with a group footer whose header was replayed above it: the
// header is dropped and its height given back, so the page holds as much as
// the plain computation puts on it.
class RunPaginationRounds : public RunPagination, public ::testing::WithParamInterface<int> {};
TEST_P(RunPaginationRounds, PagesMatchThePlainComputation) { check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Generated, RunPaginationRounds, ::testing::Range(1, 6));

// A page break in the group footer fills the rest of its page: every group
// begins a page of its own (the break reaching across the printable width
// raises no clipping warning).
TEST_F(RunPagination, APageBreakInTheGroupFooterStartsEachGroupOnANewPage) {
  Shape s{6000, 400, 300, 500, 300, 400, 300, 0, false};
  s.breakInFooter = true;
  addRows({{1, "A"}, {2, "A"}, {3, "B"}, {4, "C"}, {5, "C"}});
  build(s);
  std::vector<Page> want = {{"GA", "R1", "R2"}, {"GB", "R3"}, {"GC", "R4", "R5"}};
  std::vector<Page> got;
  for (int32_t n = 0; n < 3; ++n) got.push_back(fetch(n));
  EXPECT_EQ(got, want);
  EXPECT_EQ(fetch(1), want[1]) << "page 2 again";
}

} // namespace

// The print job of a document: from its stored settings, from a caller's
// PRINTOPTIONS bytes (fields not given, mended values, a one-page report),
// the dialog's choices written back, and the pages a range prints.
#include "formtest.h"

#include "fmprint.h"

#include <win/le.h>

#include <cstring>
#include <vector>

using namespace formtest;

namespace {

using Options = std::vector<uint8_t>;

// Options with every field "not given".
Options unset() {
  // Zeroed bytes would not do as a start: 0 is a value a caller can give, and a first page of 0,
  // for example, turns into 1 instead of falling back to the report's 3. So the fields the tests
  // use hold the "not given" marks, written at their byte offsets in the width the field has.
  Options o(PO_SIZE, 0);
  for (size_t at : {PO_OPTION2, PO_OPTION4, PO_REVERSE, PO_PRINTERCOPIES, PO_OVERFLOW, PO_COPIES, PO_EVERY,
                    PO_SCALE, PO_ORIENTATION})
    CvPutLe16(&o[at], PO_UNSET16);
  // Page numbers, the offset and the page size are 32 bits wide; a 16-bit mark here would leave
  // the upper half 0 and read as a given value.
  for (size_t at : {PO_FIRST, PO_LAST, PO_OFFSET, PO_PAGEW, PO_PAGEH}) CvPutLe32(&o[at], PO_UNSET32);
  return o;
}

class PrintJobs : public FormFixture {
 protected:
  // The stored values differ from the default of 1 and from one another (2 copies, pages 3 to 8,
  // offset 5, reverse on), so a job field shows by its number whether it came from the report or
  // from a default. The page offset is kept in the document's printValue, the rest in the print
  // settings of its run data.
  FORMMGR *report() {
    FORMMGR *d = makeDoc(&ReportClass);
    d->docFlags |= DF_REPORT;
    RMPRINTSETTINGS &p = RMrunOf(d)->print;
    p.copies = 2, p.firstPage = 3, p.lastPage = 8, p.reverse = 1;
    d->printValue = 5;
    d->pageW = 12240, d->pageH = 15840;
    return d;
  }
};

// One report is turned into a job three times: as stored, as a one-page job, and with settings out
// of range. The same PRINTJOB is filled again each time, so the later expectations also show that
// values of the call before are replaced.
TEST_F(PrintJobs, TheStoredSettingsMakeTheJob) {
  FORMMGR *d = report();
  RMrunOf(d)->print.printerArea[1] = 200;
  PRINTJOB j;
  FMjobFromDocument(d, false, &j);
  EXPECT_EQ(j.copies, 2);
  EXPECT_EQ(j.firstPage, 3);
  EXPECT_EQ(j.lastPage, 8);
  EXPECT_EQ(j.pageOffset, 5);
  EXPECT_TRUE(j.flags & PJF_REVERSE);
  EXPECT_FALSE(j.flags & PJF_PRINTERCOPIES);
  EXPECT_EQ(j.every, 1);
  EXPECT_EQ(j.area[1], 200);
  EXPECT_EQ(j.pageW, 12240);
  EXPECT_EQ(j.orientation, 0) << "a printer document keeps the printer's own orientation";
  FMjobFromDocument(d, true, &j);
  EXPECT_TRUE(j.flags & PJF_ONEPAGE);
  EXPECT_EQ(j.firstPage, 1);
  EXPECT_EQ(j.lastPage, 1) << "a one-page document prints 1 to 1";
  // Values below 1 are mended when the job is made: 0 copies, first page 0 and offset -4 each come
  // out as 1.
  RMrunOf(d)->print.copies = 0, RMrunOf(d)->print.firstPage = 0, d->printValue = -4;
  FMjobFromDocument(d, false, &j);
  EXPECT_EQ(j.copies, 1);
  EXPECT_EQ(j.firstPage, 1);
  EXPECT_EQ(j.pageOffset, 1);
}

// Page range and offset fall back to the report, but copies and reverse do not: with nothing given
// the job has 1 copy and no PJF_REVERSE, although the report stores 2 copies and reverse on.
// Option 2 counts as on unless it is given as 0.
TEST_F(PrintJobs, OptionsNotGivenTakeTheReportsSettings) {
  struct Case {
    const char *what;
    size_t at;
    // A width of 0 writes nothing, which makes the "nothing given" row; its offset 0 is then
    // unused.
    int width; // 16 or 32
    uint32_t value;
    int32_t first, last, offset;
    uint16_t copies;
    int16_t every;
    uint8_t flags;
  } cases[] = {
      {"nothing given", 0, 0, 0, 3, 8, 5, 1, 1, PJF_OPTION2},
      {"first page", PO_FIRST, 32, 2, 2, 8, 5, 1, 1, PJF_OPTION2},
      {"last page beyond 65535", PO_LAST, 32, 70000, 3, 70000, 5, 1, 1, PJF_OPTION2},
      {"first page 0 is 1", PO_FIRST, 32, 0, 1, 8, 5, 1, 1, PJF_OPTION2},
      {"copies", PO_COPIES, 16, 3, 3, 8, 5, 3, 1, PJF_OPTION2},
      {"copies 0 is 1", PO_COPIES, 16, 0, 3, 8, 5, 1, 1, PJF_OPTION2},
      {"every 3rd", PO_EVERY, 16, 3, 3, 8, 5, 1, 3, PJF_OPTION2},
      {"every 0 is 1", PO_EVERY, 16, 0, 3, 8, 5, 1, 1, PJF_OPTION2},
      {"offset", PO_OFFSET, 32, 9, 3, 8, 9, 1, 1, PJF_OPTION2},
      {"offset below 1 is 1", PO_OFFSET, 32, uint32_t(-3), 3, 8, 1, 1, 1, PJF_OPTION2},
      {"reverse", PO_REVERSE, 16, 1, 3, 8, 5, 1, 1, PJF_OPTION2 | PJF_REVERSE},
      {"option 2 off", PO_OPTION2, 16, 0, 3, 8, 5, 1, 1, 0},
      {"printer copies", PO_PRINTERCOPIES, 16, 1, 3, 8, 5, 1, 1, PJF_OPTION2 | PJF_PRINTERCOPIES},
      {"overflow 2", PO_OVERFLOW, 16, 2, 3, 8, 5, 1, 1, PJF_OPTION2 | (2 << PJF_OVERFLOWSHIFT)},
  };
  FORMMGR *d = report();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh options for each row, so that just the one field named by the row is given.
    Options o = unset();
    if (c.width == 16) CvPutLe16(&o[c.at], uint16_t(c.value));
    if (c.width == 32) CvPutLe32(&o[c.at], c.value);
    PRINTJOB j;
    FMjobFromOptions(d, o.data(), false, &j);
    EXPECT_EQ(j.firstPage, c.first);
    EXPECT_EQ(j.lastPage, c.last);
    EXPECT_EQ(j.pageOffset, c.offset);
    EXPECT_EQ(j.copies, c.copies);
    EXPECT_EQ(j.every, c.every);
    EXPECT_EQ(j.flags, c.flags);
    EXPECT_EQ(j.scale, 100);
  }
  // Without options the report's range is not used for a one-page job, so 3 to 8 gives way to 1 to
  // 1.
  PRINTJOB j;
  FMjobFromOptions(d, nullptr, true, &j);
  EXPECT_EQ(j.firstPage, 1) << "null options: all defaults; one page: 1 to 1";
  EXPECT_EQ(j.lastPage, 1);
  EXPECT_EQ(j.copies, 1) << "copies default to 1, not the report's";
}

// FMstoreJob is the way back from FMjobFromDocument: the job is taken from the report, changed as
// a dialog would change it, and stored. The values go back to where they were read from, the
// offset to printValue and the others to the print settings.
TEST_F(PrintJobs, TheDialogsChoicesGoBack) {
  FORMMGR *d = report();
  PRINTJOB j;
  FMjobFromDocument(d, false, &j);
  // Clearing all flags takes out PJF_REVERSE, which the report had set, so the stored reverse must
  // drop from 1 to 0.
  j.firstPage = 0, j.lastPage = 4, j.copies = 3, j.flags = 0, j.pageOffset = 11, j.area[0] = 55;
  FMstoreJob(d, &j);
  const RMPRINTSETTINGS &p = RMrunOf(d)->print;
  EXPECT_EQ(p.firstPage, 1) << "a first page of 0 becomes 1";
  EXPECT_EQ(p.lastPage, 4);
  EXPECT_EQ(p.copies, 3);
  EXPECT_EQ(p.reverse, 0);
  EXPECT_EQ(p.printerArea[0], 55);
  EXPECT_EQ(d->printValue, 11);
}

// Joins the two steps in the order they depend on: FMrangeLast first settles the last page from
// the wish and the count, then FMrangePages steps through the range. A count of 0 means the length
// is not yet known, a last page of 0 an open range.
std::vector<int32_t> pages(int32_t first, int32_t last, int32_t every, bool reverse, int32_t count) {
  return FMrangePages(first, FMrangeLast(last, count), every, reverse);
}

TEST_F(PrintJobs, TheSamePagesPrintWhetherTheCountIsKnownOrNot) {
  using V = std::vector<int32_t>;
  // Reverse order counts back from the range's last page; the open range's
  // last page is the count once it is known (the print loop lays the
  // report out first), so both cases of a 10-page report agree.
  EXPECT_EQ(pages(2, 9, 3, true, 0), (V{9, 6, 3}));
  // Going back from 9 in steps of 3 gives 9, 6, 3; the next would be 0, below the first page 2.
  // With the last page at 10 the list is 10, 7, 4, as 1 is again below 2.
  EXPECT_EQ(pages(2, 9, 3, true, 10), (V{9, 6, 3}));
  EXPECT_EQ(pages(2, 0, 3, true, 10), (V{10, 7, 4}));
  EXPECT_EQ(pages(2, 12, 3, true, 10), (V{10, 7, 4})) << "a last page beyond the count is the count";
  EXPECT_EQ(pages(2, 0, 3, false, 10), (V{2, 5, 8}));
  EXPECT_EQ(pages(1, 5, 2, true, 0), (V{5, 3, 1}));
  EXPECT_EQ(pages(4, 3, 1, false, 10), V{}) << "an empty range";
  // A step of 0 would stay on the same page, so it must count as 1.
  EXPECT_EQ(pages(0, 2, 0, false, 0), (V{1, 2})) << "first 0 and every 0 mean 1";
  // 32-bit pages: no wrap at 65,535.
  EXPECT_EQ(pages(65534, 65538, 2, false, 0), (V{65534, 65536, 65538}));
  EXPECT_EQ(pages(70000, 0, 1, true, 70001), (V{70001, 70000}));
}

} // namespace

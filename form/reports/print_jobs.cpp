// The print job of a document (fmprint.h): filled from the document's
// stored print settings or from a language caller's PRINTOPTIONS, the
// choices of a print dialog written back, and the pages a range prints.
//
// PRINTOPTIONS comes from outside as bytes: every field is read at its
// offset in little-endian order, a 16-bit 0x7FFF and a 32-bit 0x7FFFFFFF
// meaning "not given". Values that make no sense are mended the way the
// job's fields say (copies and every n-th page at least 1, a first page of
// 0 is 1, an offset below 1 is 1).
//
// Pages of a range: forwards from the first page by the step, in reverse
// order from the range's last page back by the step. The range's last page
// is the given one cut to the page count when the count is known, or the
// page count for an open range: so the same pages print whether the count
// was known before the job or had to be found by laying out the report.
#include "fmprint.h"

#include <win/le.h>

#include <algorithm>

namespace {

bool screenDocument(const FORMMGR *d) { return d->viewFlags[0] & VF_SCREEN; }

uint16_t word(const uint8_t *o, size_t at, uint16_t fallback) {
  if (!o) return fallback;
  uint16_t v = CvGetLe16(o + at);
  return v == PO_UNSET16 ? fallback : v;
}
int32_t dword(const uint8_t *o, size_t at, int32_t fallback) {
  if (!o) return fallback;
  uint32_t v = CvGetLe32(o + at);
  return v == PO_UNSET32 ? fallback : int32_t(v);
}
uint8_t bit(bool on, uint8_t flag) { return on ? flag : 0; }

void fixRange(bool onePage, PRINTJOB *j) {
  if (j->firstPage < 1) j->firstPage = 1;
  if (j->lastPage < 0) j->lastPage = 0;
  if (onePage) {
    j->flags |= PJF_ONEPAGE;
    j->firstPage = j->lastPage = 1;
  }
}

// The document's kept settings; the defaults when its run record cannot be made.
RMPRINTSETTINGS settingsOf(const FORMMGR *d) {
  if (const RMRUN *run = RMrunOf(const_cast<FORMMGR *>(d))) return run->print;
  RMPRINTSETTINGS none{};
  none.copies = 1, none.firstPage = 1;
  return none;
}

} // namespace

void FMjobFromDocument(const FORMMGR *d, bool onePage, PRINTJOB *j) {
  *j = PRINTJOB{};
  RMPRINTSETTINGS p = settingsOf(d);
  j->flags = uint8_t(PJF_OPTION2 | bit(p.reverse & 1, PJF_REVERSE) |
                     ((p.overflowMode & 3) << PJF_OVERFLOWSHIFT & PJF_OVERFLOW));
  j->copies = p.copies ? p.copies : 1;
  j->firstPage = p.firstPage;
  j->lastPage = p.lastPage;
  j->pageOffset = std::max<int32_t>(d->printValue, 1);
  j->every = 1;
  j->scale = 100;
  j->layout[0] = d->pageExtra[0], j->layout[1] = d->pageExtra[1];
  std::copy(p.printerArea, p.printerArea + 4, j->area);
  j->pageW = d->pageW, j->pageH = d->pageH;
  j->orientation = screenDocument(d) ? d->orientation : 0;
  fixRange(onePage, j);
}

void FMjobFromOptions(const FORMMGR *d, const uint8_t *o, bool onePage, PRINTJOB *j) {
  FMjobFromDocument(d, false, j);
  j->flags =
      uint8_t(bit(word(o, PO_OPTION2, 1) & 1, PJF_OPTION2) | bit(word(o, PO_OPTION4, 0) & 1, PJF_OPTION4) |
              bit(word(o, PO_REVERSE, 0) & 1, PJF_REVERSE) |
              bit(word(o, PO_PRINTERCOPIES, 0) & 1, PJF_PRINTERCOPIES) |
              ((word(o, PO_OVERFLOW, 0) & 3) << PJF_OVERFLOWSHIFT));
  uint16_t copies = word(o, PO_COPIES, 1);
  j->copies = copies && copies < 0x8000 ? copies : 1;
  j->firstPage = dword(o, PO_FIRST, j->firstPage);
  j->lastPage = dword(o, PO_LAST, j->lastPage);
  j->pageOffset = std::max<int32_t>(dword(o, PO_OFFSET, j->pageOffset), 1);
  j->every = std::max<int16_t>(int16_t(word(o, PO_EVERY, 1)), 1);
  j->scale = word(o, PO_SCALE, 100);
  if (j->scale == 0 || j->scale > 1000) j->scale = 100;
  j->pageW = dword(o, PO_PAGEW, j->pageW);
  j->pageH = dword(o, PO_PAGEH, j->pageH);
  j->orientation = word(o, PO_ORIENTATION, screenDocument(d) ? d->orientation : 0);
  fixRange(onePage, j);
}

void FMstoreJob(FORMMGR *d, const PRINTJOB *j) {
  RMRUN *run = RMrunOf(d);
  if (run) {
    RMPRINTSETTINGS &p = run->print;
    p.copies = j->copies ? j->copies : 1;
    p.firstPage = j->firstPage < 1 ? 1 : j->firstPage;
    p.lastPage = std::max<int32_t>(j->lastPage, 0);
    p.reverse = (j->flags & PJF_REVERSE) ? 1 : 0;
    p.overflowMode = uint16_t((j->flags & PJF_OVERFLOW) >> PJF_OVERFLOWSHIFT);
    std::copy(j->area, j->area + 4, p.printerArea);
  }
  d->pageExtra[0] = j->layout[0], d->pageExtra[1] = j->layout[1];
  if (j->pageW > 0 && j->pageH > 0) d->pageW = j->pageW, d->pageH = j->pageH;
  if (j->orientation) d->orientation = j->orientation;
  d->printValue = std::max<int32_t>(j->pageOffset, 1);
}

int32_t FMrangeLast(int32_t givenLast, int32_t pageCount) {
  if (pageCount <= 0) return std::max<int32_t>(givenLast, 0);
  if (givenLast <= 0 || givenLast > pageCount) return pageCount;
  return givenLast;
}

std::vector<int32_t> FMrangePages(int32_t first, int32_t last, int32_t every, bool reverse) {
  std::vector<int32_t> pages;
  first = std::max<int32_t>(first, 1);
  every = std::max<int32_t>(every, 1);
  if (last < first) return pages;
  if (reverse)
    for (int64_t p = last; p >= first; p -= every) pages.push_back(int32_t(p));
  else
    for (int64_t p = first; p <= last; p += every) pages.push_back(int32_t(p));
  return pages;
}

bool RMrunPageValue(FORMMGR *d, uint16_t which, int32_t *value) {
  FORMMGR *R = RMreportOf(d), *O = RMoutputOf(d);
  const RMRUN *out = O ? O->reportRun : nullptr;
  if (!R || !out || !out->pageCounter) return false;
  if (which == RM_PAGEVALUE_COUNT) {
    *value = out->pageCount;
  } else {
    int64_t n = int64_t(out->pageCounter) + std::max<int32_t>(R->printValue, 1) - 1;
    *value = int32_t(std::min<int64_t>(n, INT32_MAX));
  }
  return true;
}

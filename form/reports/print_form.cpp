// Form printing (fmprint.h): a form's pages in the chosen range, each
// drawn into the printer's DC the way it is drawn on screen. FMPRINT asks
// with the host's form print dialog (which starts the job); FMNODLGPRINTFORM
// prints from a caller's job or the document's stored settings.
//
// While the pages print, the document's DC is the job's (nesting 1), its
// printing flag (DOF_OUTPUTDEVICE) is set and its mapping is the printer's;
// the DC, nesting, mapping and device-pixel size come back afterwards. Each
// page is drawn with the page's top-left corner at the paper's top-left
// corner (Rs2SetViewOrigin, Rs2PrepareDC), moved by the printer area's
// offsets for a screen form.
//
// Pages: the range of the job (last page 0 = the form's page count), every
// n-th page, in reverse order from the last; copies as passes unless the
// printer makes them. A page that cannot be begun ends the printing, and
// the job is ended with that status, which aborts it: no file, and the
// error (FMERR_PRINTER) is reported, never success. A cancel requested from
// outside stops at the next page the same way. After any print the
// page-number offset is 1 again.
#include "fmprint.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmdesign.h"
#include "fmerrors.h"
#include "fmobject.h"
#include "fmpages.h"
#include "fmwindow.h"

#include <srv.h>

#include <algorithm>

namespace {

constexpr uint16_t kPrinting = 0x0003; // object flag bits of a document that prints
constexpr uint16_t kPageFlagPrinting = 0x0001;

template <class F> F slot(const void *o, int k) { return Rs2Slot<F>(Rs2Head(o)->cls, k); }
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

int32_t formPageCount(FORMMGR *d) {
  int32_t n = 0;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (FMisPage(o)) ++n;
  return n;
}

uint16_t deviceScale(const PRINTJOB *j) {
  uint32_t scale = j->scale ? j->scale : 100;
  return uint16_t(std::clamp<uint32_t>(scale * 1024 / 100, 1, 0xFFFF));
}

// The document's drawing state that printing replaces.
struct Saved {
  uintptr_t dc;
  uint16_t nesting;
  RS2POINT origin;
  int32_t pixelW, pixelH;
};

Saved enterPrinting(FORMMGR *d, uintptr_t dc, const PRINTJOB *j) {
  Saved s{d->dc, d->dcNesting, Rs2GetViewOrigin(d), d->pixelW, d->pixelH};
  d->dc = dc;
  d->dcNesting = 1;
  d->objectFlags |= DOF_OUTPUTDEVICE;
  Rs2SetDeviceMapping(d, dc, deviceScale(j));
  int32_t one[2] = {1, 1}, twips[2];
  Rs2DeviceToForm(d, twips, one, 1);
  d->pixelW = twips[0], d->pixelH = twips[1];
  return s;
}

void leavePrinting(FORMMGR *d, const Saved &s) {
  d->dc = s.dc;
  d->dcNesting = s.nesting;
  Rs2SetViewOrigin(d, s.origin.x, s.origin.y);
  d->pixelW = s.pixelW, d->pixelH = s.pixelH;
  if (s.dc) Rs2SetDeviceMapping(d, s.dc, FMdeviceScale(d));
  if (auto update = slot<FO_UPDATELAYOUT>(d, FO_updateLayout)) update(d);
  d->objectFlags &= ~DOF_OUTPUTDEVICE;
  if (IsWindow(hwnd(d->window))) FMZOOM(d, int16_t(d->zoom));
}

void drawPage(FORMMGR *d, FMPAGE *page, const PRINTJOB *j) {
  RS2RECT r;
  Rs2GetObjectFormRect(page, &r);
  int32_t x = r.left, y = r.top;
  if (d->viewFlags[0] & VF_SCREEN) x -= j->area[0], y -= j->area[1];
  Rs2SetViewOrigin(d, x, y);
  if (auto update = slot<FO_UPDATELAYOUT>(d, FO_updateLayout)) update(d);
  Rs2PrepareDC(d);
  page->word |= kPageFlagPrinting;
  if (auto draw = slot<FO_DRAW>(page, FO_draw)) draw(page, &r);
  page->word &= ~kPageFlagPrinting;
  Rs2RestoreDC(d);
}

bool printable(FORMMGR *d, int32_t n, int32_t count, FMPAGE **out) {
  if (n < 1 || n > count) return false;
  FMPAGE *page = FMpageByIndex(d, n);
  if (!page || (n != 1 && FORMPAGEBYOBJECT(d, page) != n)) return false;
  *out = page;
  return true;
}

void finishPrint(FORMMGR *d) { d->printValue = 1; }

uint16_t endJob(FORMMGR *d, SRVPRINTJOB *job, int16_t status) {
  int16_t ended = SrvPrintJobEnd(hwnd(d->hostWindow), job, status);
  finishPrint(d);
  if (ended >= 0) return 0;
  if (SrvInterruptRequested()) return FMERR_CANCELLED;
  FMERROR(d, nullptr, FMERR_PRINTER, 1);
  return FMERR_PRINTER;
}

uint16_t startResult(FORMMGR *d, uint16_t e) {
  if (e == SRVERR_CANCELLED) return FMERR_CANCELLED;
  FMERROR(d, nullptr, e, 1);
  return e;
}

} // namespace

int16_t FMprintFormPages(FORMMGR *d, const PRINTJOB *j, SRVPRINTJOB *job) {
  Saved saved = enterPrinting(d, SrvPrintJobDC(job), j);
  int32_t count = formPageCount(d);
  int32_t last = FMrangeLast(j->lastPage, count);
  std::vector<int32_t> pages = FMrangePages(j->firstPage, last, j->every, j->flags & PJF_REVERSE);
  int passes = (j->flags & PJF_PRINTERCOPIES) ? 1 : std::max<int>(j->copies, 1);
  if (!(j->flags & PJF_PRINTERCOPIES) && !j->copies)
    if (RMRUN *run = RMrunOf(d)) run->print.copies = 1;
  int16_t status = 0;
  bool first = true;
  for (int pass = 0; pass < passes && status >= 0; ++pass)
    for (int32_t n : pages) {
      FMPAGE *page = nullptr;
      if (!printable(d, n, count, &page)) continue;
      if (SrvInterruptRequested()) status = SRVPRINT_FAILED;
      if (!first && status >= 0) status = SrvPrintPageBegin(job);
      if (status < 0) break;
      first = false;
      drawPage(d, page, j);
    }
  leavePrinting(d, saved);
  return status;
}

extern "C" {

uint16_t FMPRINT(FORMMGR *d) {
  if (!d || (d->objectFlags & kPrinting)) return 0;
  PRINTJOB job;
  FMjobFromDocument(d, formPageCount(d) == 1, &job);
  const uint16_t words[6] = {};
  SRVPRINTJOB *running = nullptr;
  uint16_t e =
      SrvPrintFormDialog(hwnd(d->hostWindow), reinterpret_cast<HINSTANCE>(FMinstance), &job, words, &running);
  if (e) return startResult(d, e);
  FMstoreJob(d, &job);
  uint16_t result = 0;
  if (running) result = endJob(d, running, FMprintFormPages(d, &job, running));
  return result;
}

uint16_t FMNODLGPRINTFORM(FORMMGR *d, const PRINTJOB *given, const uint16_t words[6]) {
  if (!d || (d->objectFlags & kPrinting)) return 0;
  PRINTJOB job;
  if (given)
    job = *given;
  else
    FMjobFromDocument(d, formPageCount(d) == 1, &job);
  HWND host = hwnd(d->hostWindow);
  if (uint16_t e = SrvPrinterApply(host, &job)) return startResult(d, e);
  // The host starts the job from the caller's words (this host needs no
  // start without them first).
  const uint16_t zeros[6] = {};
  SRVPRINTJOB *running = nullptr;
  uint16_t e = SrvPrintStart(host, reinterpret_cast<HINSTANCE>(FMinstance), words ? words : zeros, &running);
  if (e) return startResult(d, e);
  FMstoreJob(d, &job);
  if (!running) return 0;
  return endJob(d, running, FMprintFormPages(d, &job, running));
}

} // extern "C"

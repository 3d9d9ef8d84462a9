// The print loop of a running report (fmprint.h, RMprintLoop): the job
// from the caller, or from the report's settings through the report print
// dialog; then, pass after pass (copies) and strip after strip (pages
// wider than the paper), every page of the range is laid out (the run's
// page table makes going back cheap) and drawn into the job's printer DC.
//
// Pages follow the rule of docs/printing.md: forwards from the first page
// by the step, in reverse from the range's last page back by the step. An
// open range in reverse order needs the page count: the whole report is
// laid out once first. A given last page beyond the report is cut to the
// page count as soon as the layout meets the end.
//
// The job is started by the first page laid out and ended exactly once,
// with the status of the last page begun: a cancel (the progress dialog,
// Ctrl-C), a failed page or a failed layout aborts it, so no partial PDF is
// left. Errors are posted to the report (0x8502, the user's cancel, is
// returned and never posted). Page numbers are 32-bit throughout.
#include "fmprint.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmreportrun.h"
#include "tablelink.h"

#include <rs2report.h>
#include <srv.h>

#include <algorithm>
#include <cstring>

namespace {

template <class F> F slot(const void *o, int k) { return Rs2Slot<F>(Rs2Head(o)->cls, k); }
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// The job while the loop runs (a strip on a sheet of its own begins a page).
SRVPRINTJOB *g_job = nullptr;
int16_t g_pageStatus = 0;

struct Loop {
  FORMMGR *R, *O;
  RMRUN *run, *out;
  PRINTJOB job;
  FMBAND *header = nullptr, *footer = nullptr;
  int32_t first = 1, last = 0, step = 1;
  bool reverse = false;
  bool dataChanged = false;
  uint16_t status = 0;
};

void jobTitle(FORMMGR *R, char *out, size_t size) {
  const char *t = nullptr;
  if (R->fileName && *R->fileName)
    t = R->fileName;
  else if (R->dataModel && R->dataModel->tableName)
    t = R->dataModel->tableName;
  else
    t = Rs2GetDocumentTitle(R);
  std::snprintf(out, size, "%s", t ? t : "");
}

void statusText(FORMMGR *R, uint16_t id) {
  char text[PS_TEXT_MAX] = "";
  if (id && FMloadString(id, text, sizeof text) <= 0) text[0] = 0;
  FMshowStatus(R, text, 0);
}

uint16_t fail(Loop &L, uint16_t code) {
  if (code != FMERR_STOPPED && code != FMERR_CANCELLED) FMERROR(L.R, nullptr, code, 1);
  return L.status = code;
}

// The job from the caller or from the dialog; 0 or the loop's result.
uint16_t takeJob(Loop &L, const PRINTJOB *given) {
  HWND host = hwnd(L.R->hostWindow);
  if (given) {
    L.job = *given;
  } else {
    FMjobFromDocument(L.R, L.out->pageCount == 1, &L.job);
    RMprogressDialog(L.R, 0);
    uint16_t e = SrvPrintReportDialog(host, &L.job);
    if (e == SRVERR_CANCELLED) return FMERR_STOPPED;
    if (e) return fail(L, e);
    FMstoreJob(L.R, &L.job);
  }
  if (uint16_t e = SrvPrinterApply(host, &L.job)) return fail(L, e);
  return 0;
}

// Lays out every page once (to learn the count); 0 or the error.
uint16_t paginate(Loop &L) {
  if (L.out->pageCount) return 0;
  uint16_t e = RMpaginateAll(L.R, L.O);
  if (!e && !L.out->pageCount) L.out->pageCount = L.run->currentPage;
  return e;
}

// Page p (1-based) laid out as the page on show: 0, FMERR_NOPAGE, or an error.
uint16_t layout(Loop &L, int32_t p) {
  RMshowPreparing(L.R);
  Rs2ClearChildObjects(L.O);
  return RMlayoutToPage(L.O, L.R, p - 1, L.header, L.footer);
}

// The first page starts the job, every later one begins a page; 0 or the error.
uint16_t beginPage(Loop &L) {
  HWND host = hwnd(L.R->hostWindow);
  RMshowPrinting(L.R);
  if (!g_job) {
    char title[145];
    jobTitle(L.R, title, sizeof title);
    uint16_t e = SrvPrintReportStart(host, 0, title, &g_job);
    if (e == SRVERR_CANCELLED) return L.status = FMERR_STOPPED;
    if (e) return fail(L, e);
    g_pageStatus = 1;
    return 0;
  }
  statusText(L.R, PS_CONVERTING);
  g_pageStatus = SrvPrintPageBegin(g_job);
  return g_pageStatus < 0 ? fail(L, FMERR_PRINTER) : 0;
}

uint16_t printPage(Loop &L) {
  uintptr_t dc = L.O->dc;
  uint16_t nesting = L.O->dcNesting;
  L.O->dc = SrvPrintJobDC(g_job);
  L.O->dcNesting = 1;
  int r = RMprintOutputPage(L.O, L.out->stripIndex);
  statusText(L.R, 0);
  L.O->dc = dc;
  L.O->dcNesting = nesting;
  if (r < 0) {
    g_pageStatus = SRVPRINT_FAILED;
    return fail(L, FMERR_PRINTER);
  }
  return 0;
}

// A data change during the run: 1 to start all passes again, 0 to go on,
// or the loop ends with the result set.
int afterDataChange(Loop &L) {
  if (!(L.run->runFlags & RRF_DATACHANGED) || (L.run->state & RST_FAILED)) return 0;
  L.dataChanged = true;
  if (L.run->languageFlags & RLF_STOPONDATA) return fail(L, FMERR_DATACHANGED), -1;
  if (uint16_t e = RMrestartAfterChange(L.R)) return fail(L, e), -1;
  return 1;
}

// One pass over the range for the current strip: 0 done, 1 start all
// passes again, -1 stop (status set).
int printRange(Loop &L) {
  int32_t p = L.reverse ? L.last : L.first;
  for (;;) {
    if (!CHECKFORCANCEL(L.R)) return L.status = FMERR_STOPPED, -1;
    uint16_t e = layout(L, p);
    if (int again = afterDataChange(L)) return again;
    if (e == FMERR_NOPAGE) {
      RMclearPageNotFound(L.R);
      int32_t count = L.out->pageCount;
      if (count < L.first) return fail(L, FMERR_NORANGE), -1;
      if (!L.reverse || p <= count) return 0;
      p = L.last = count; // the given last page lay beyond the report
      continue;
    }
    if (e) return L.status = e, -1;
    if (beginPage(L) || printPage(L)) return -1;
    if (L.reverse) {
      if (p - L.first < L.step) return 0;
      p -= L.step;
    } else if (L.last) {
      if (L.last - p < L.step) return 0;
      p += L.step;
    } else {
      if (!L.run->restartBand) return 0;
      p += L.step;
    }
  }
}

uint16_t printAll(Loop &L) {
  int passes = (L.job.flags & PJF_PRINTERCOPIES) ? 1 : std::max<int>(L.job.copies, 1);
  if (!(L.job.flags & PJF_PRINTERCOPIES) && !L.job.copies) L.run->print.copies = 1;
  for (int pass = 0; pass < passes; ++pass) {
    L.out->runFlags |= RRF_NEXTSTRIP;
    L.out->stripIndex = 0;
    while (L.out->runFlags & RRF_NEXTSTRIP) {
      L.out->runFlags &= ~RRF_NEXTSTRIP;
      int r = printRange(L);
      if (r < 0) return L.status;
      if (r > 0) {
        pass = -1; // the data changed: every pass again
        break;
      }
      if (!L.last && L.out->pageCount) L.last = L.out->pageCount;
      ++L.out->stripIndex;
    }
  }
  return 0;
}

// The range's last page; 0 or the error.
uint16_t settleRange(Loop &L) {
  L.first = std::max<int32_t>(L.job.firstPage, 1);
  L.step = std::max<int32_t>(L.job.every, 1);
  L.reverse = L.job.flags & PJF_REVERSE;
  if (L.reverse && !L.job.lastPage && !L.out->pageCount)
    if (uint16_t e = paginate(L)) return fail(L, e);
  L.last = FMrangeLast(L.job.lastPage, L.out->pageCount);
  if (L.out->pageCount && L.out->pageCount < L.first) return fail(L, FMERR_NORANGE);
  return 0;
}

void finish(Loop &L) {
  statusText(L.R, PS_CONVERTING);
  if (g_job) {
    int16_t pageStatus = L.status ? int16_t(SRVPRINT_FAILED) : g_pageStatus;
    int16_t ended = SrvPrintJobEnd(hwnd(L.R->hostWindow), g_job, pageStatus);
    g_job = nullptr;
    if (ended < 0 && !L.status)
      fail(L, SrvInterruptRequested() ? uint16_t(FMERR_STOPPED) : uint16_t(FMERR_PRINTER));
  }
  SRVPRINTERINFO *info = static_cast<SRVPRINTERINFO *>(L.out->printerInfo);
  SrvPrinterInfoFree(&info);
  L.out->printerInfo = nullptr;
  RMprogressDialog(L.R, 0);
  if (L.dataChanged) L.run->runFlags |= RRF_DATACHANGED;
  statusText(L.R, 0);
  L.R->printValue = 1;
}

} // namespace

uint16_t RMprintLoop(FORMMGR *R, FORMMGR *O, const PRINTJOB *given) {
  if (!R || !O) return SRVERR_FAILED;
  if (g_job) return FMERR_ABORTOPEN; // one print at a time
  Loop L{R, O, RMrunOf(R), RMrunOf(O), {}};
  if (!L.run || !L.out) return SRVERR_NOMEM;
  FmErrorFrame frame(R);
  if (uint16_t e = takeJob(L, given)) return e;
  if (L.out->pageCount && L.out->pageCount < std::max<int32_t>(L.job.firstPage, 1)) {
    R->printValue = 1;
    return fail(L, FMERR_NORANGE);
  }
  FMsetWaitCursor(R, 1);
  L.out->runFlags &= ~RRF_IDLE;
  RMprogressDialog(R, 1);
  statusText(R, 0);
  L.run->runFlags &= ~RRF_STATUSTEXT;
  L.header = RMpageHeaderBand(R);
  L.footer = RMpageFooterBand(R);
  if (!settleRange(L)) printAll(L);
  finish(L);
  FMsetWaitCursor(R, 0);
  return L.status;
}

int RMprintOutputPage(FORMMGR *O, int32_t strip) {
  FORMMGR *R = RMreportOf(O);
  void *page = Rs2LastChild(O);
  RMRUN *run = RMrunOf(R);
  if (!O->dc || !page || !run) return 1;
  RS2POINT keep = Rs2GetViewOrigin(O);
  const int32_t *area = run->print.printerArea;
  Rs2SetDeviceMapping(O, O->dc, 1024);
  RS2RECT pageRect;
  Rs2GetObjectFormRect(page, &pageRect);
  O->objectFlags |= DOF_OUTPUTDEVICE;
  for (int32_t s = strip;; ++s) {
    int32_t w = R->marginR - R->marginL;
    int32_t spare = R->pageW - R->marginR - area[2];
    if (spare < 0) w += spare;
    if (w <= 0) w = R->pageW;
    int64_t x = int64_t(w) * s + area[0];
    Rs2SetViewOrigin(O, int32_t(std::min<int64_t>(x, INT32_MAX)), area[1]);
    if (auto update = slot<FO_UPDATELAYOUT>(O, FO_updateLayout)) update(O);
    Rs2PrepareDC(O);
    if (auto draw = slot<FO_DRAW>(O, FO_draw)) draw(O, &pageRect);
    Rs2RestoreDC(O);
    bool more = pageRect.right > x + R->pageW - area[0];
    if (!more) break;
    uint16_t mode = run->print.overflowMode;
    if (mode == PJ_OVERFLOW_PASSES) {
      if (RMRUN *out = RMrunOf(O)) out->runFlags |= RRF_NEXTSTRIP;
      break;
    }
    if (mode != PJ_OVERFLOW_SHEETS) break;
    g_pageStatus = g_job ? SrvPrintPageBegin(g_job) : SRVPRINT_FAILED;
    if (g_pageStatus < 0) {
      O->objectFlags &= ~DOF_OUTPUTDEVICE;
      Rs2SetViewOrigin(O, keep.x, keep.y);
      return g_pageStatus;
    }
  }
  O->objectFlags &= ~DOF_OUTPUTDEVICE;
  Rs2SetViewOrigin(O, keep.x, keep.y);
  if (auto update = slot<FO_UPDATELAYOUT>(O, FO_updateLayout)) update(O);
  return 1;
}

// Pagination on demand (fmreportrun.h): RMlayoutToPage lays pages out
// forward from the last page whose start is known up to the page asked
// for, keeping only that page's output and recording every page start it
// reaches; RMFETCHPAGE wraps it for preview and printing; RMlayoutToEnd
// runs to the last page; RMpaginateAll lays the whole report out once.
//
// Going to page n costs the layout of the pages between the last known
// start and n, and only page n itself when its start is known already.
#include "fmreportrun.h"

#include "cvwform.h"
#include "fmneighbours.h"
#include "fmreport.h"
#include "tablelink.h"

#include <rs2report.h>
#include <srv.h>

namespace {

uint16_t postNoPage(FORMMGR *report) {
  FMERROR(report, nullptr, FMERR_NOPAGE, 1);
  return FMERR_NOPAGE;
}

RMPAGECONTINUATION *continuationOf(RMRUN *out, int32_t page) {
  if (page <= 0) return nullptr;
  RMPAGESTART *e = RMpageStartAt(out->pageTable, page - 1);
  return e ? e->continuation : nullptr;
}

// Records the start of the page after the one just laid out; false when memory ran out.
bool appendStart(FORMMGR *D, RMRUN *run, RMPAGECONTINUATION *rec) {
  if (RMappendPageStart(D, rec, run->restartBand)) return true;
  RMfreeContinuation(run->restartBand, rec);
  FMERROR(D, nullptr, FMERR_RUNNOMEM, 1);
  run->state |= RST_FAILED;
  return false;
}

} // namespace

void RMclearPageNotFound(FORMMGR *report) {
  uint16_t code = 0, severity = 0;
  if (report && SrvErrorPeek(report->sessionRecord, &code, &severity) == 0 && code == FMERR_NOPAGE)
    SrvErrorClear(report->sessionRecord);
}

uint16_t RMlayoutToPage(FORMMGR *P, FORMMGR *D, int32_t n, FMBAND *H, FMBAND *F) {
  RMRUN *run = RMrunOf(D), *out = RMrunOf(P);
  if (!run || !out) return SRVERR_NOMEM;
  run->runFlags |= RRF_NEWPAGE;
  run->runFlags &= ~RRF_AGAIN;
  FMBAND *start = nullptr;
  RMPAGECONTINUATION *cont = nullptr;
  if (n <= 0) {
    n = 0;
    if (out->pageTable) {
      run->runFlags &= ~RRF_NEWPAGE;
      run->runFlags |= RRF_AGAIN;
    }
    run->currentPage = 0;
    out->pageCounter = 1;
    start = RMrestorePageStart(D, 0);
    if (!start) {
      FMERROR(D, nullptr, FMERR_EMPTYTABLE, 1);
      return FMERR_EMPTYTABLE;
    }
  } else {
    int32_t m = n < out->pagesLaidOut ? n : out->pagesLaidOut;
    if (n < out->pagesLaidOut) {
      run->runFlags &= ~RRF_NEWPAGE;
      run->runFlags |= RRF_AGAIN;
    }
    run->currentPage = m;
    start = RMrestorePageStart(D, m);
    cont = continuationOf(out, m);
    while (out->pagesLaidOut < n) {
      if (!start) return postNoPage(D);
      RMPAGECONTINUATION *rec = cont;
      void *page = nullptr;
      uint16_t r = RMlayoutPage(start, P, &rec, H, F, &page);
      if (r == FMERR_NOPAGE) return postNoPage(D);
      if (r) return r;
      Rs2DestroyObject(page);
      if (!appendStart(D, run, rec)) return SRVERR_NOMEM;
      ++run->currentPage;
      ++out->pageCounter;
      run->runFlags |= RRF_NEWPAGE;
      run->runFlags &= ~RRF_AGAIN;
      start = RMrestorePageStart(D, run->currentPage);
      cont = continuationOf(out, run->currentPage);
      if (run->currentPage == n) break;
    }
  }
  if (!start) return postNoPage(D);
  RMPAGECONTINUATION *rec = cont;
  void *page = nullptr;
  uint16_t r = RMlayoutPage(start, P, &rec, H, F, &page);
  if (r == FMERR_NOPAGE) return postNoPage(D);
  if (r) return r;
  if (n == out->pagesLaidOut) {
    if (!appendStart(D, run, rec)) return SRVERR_NOMEM;
  } else {
    RMfreeContinuation(run->restartBand, rec);
  }
  ++run->currentPage;
  ++out->pageCounter;
  return 0;
}

void *RMFETCHPAGE(FORMMGR *P, int32_t page) {
  FORMMGR *D = RMreportOf(P);
  RMRUN *run = RMrunOf(D);
  if (!D || !run) return nullptr;
  run->runFlags &= ~RRF_STATUSTEXT;
  FMBAND *H = RMpageHeaderBand(D);
  FMBAND *F = RMpageFooterBand(D);
  FmErrorFrame frame(D);
  RMprogressDialog(D, 1);
  uint16_t r = RMlayoutToPage(P, D, page, H, F);
  RMprogressDialog(D, 0);
  frame.close();
  return r ? nullptr : Rs2LastChild(P);
}

void *RMlayoutToEnd(FORMMGR *P) {
  FORMMGR *D = RMreportOf(P);
  RMRUN *run = RMrunOf(D), *out = RMrunOf(P);
  if (!run || !out) return nullptr;
  if (out->pageCount) return RMFETCHPAGE(P, out->pageCount - 1);
  FMBAND *H = RMpageHeaderBand(D), *F = RMpageFooterBand(D);
  uint16_t r = 0;
  {
    FmErrorFrame frame(D);
    RMprogressDialog(D, 1);
    while (!out->pageCount && !r && !(run->state & RST_FAILED)) {
      Rs2ClearChildObjects(P);
      r = RMlayoutToPage(P, D, out->pagesLaidOut, H, F);
      if (!r && !run->restartBand) break;
    }
    if (r == FMERR_NOPAGE) RMclearPageNotFound(D);
    RMprogressDialog(D, 0);
    frame.close();
  }
  if (r == FMERR_NOPAGE) return out->pageCount > 0 ? RMFETCHPAGE(P, out->pageCount - 1) : nullptr;
  return r ? nullptr : Rs2LastChild(P);
}

uint16_t RMpaginateAll(FORMMGR *D, FORMMGR *P) {
  RMRUN *run = RMrunOf(D), *out = RMrunOf(P);
  if (!run || !out) return SRVERR_NOMEM;
  FMBAND *H = RMpageHeaderBand(D), *F = RMpageFooterBand(D);
  if (!H) {
    FMERROR(D, nullptr, FMERR_BADDESIGN, 1);
    return FMERR_BADDESIGN;
  }
  FMsendToFrame(D, RM_FRAME_MODE, RM_FRAMEMODE_BUSY, 0);
  uint16_t r = 0;
  int32_t page = run->currentPage;
  for (;;) {
    r = RMlayoutToPage(P, D, page, H, F);
    Rs2ClearChildObjects(P);
    if (r == FMERR_NOPAGE) {
      RMclearPageNotFound(D);
      r = 0;
      break;
    }
    if (r) break;
    if ((run->runFlags & RRF_DATACHANGED) && !(run->state & RST_FAILED)) {
      if (run->languageFlags & RLF_STOPONDATA) return FMERR_DATACHANGED;
      return RMrestartAfterChange(D);
    }
    if (!run->restartBand) break;
    page = run->currentPage;
  }
  if (!r && !out->pageCount) out->pageCount = run->currentPage;
  return r;
}

// The preview of a running report (fmreportrun.h): RMMODECHANGE between the
// design and the preview, RMgotoPage with its relative and absolute moves,
// and the running report's commands that call it (first 7451, last 7452,
// next 7453, previous 7454, as the report window's menu sends them).
//
// The output document shows one page at a time: the page object it holds.
// Moving to another page lays it out (RMFETCHPAGE, from the page table) and
// destroys the page shown before. While the progress dialog exists every
// mode change and page move is refused with 0x8520.
#include "fmreportrun.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmneighbours.h"
#include "fmreport.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "tablelink.h"

#include <rs2report.h>
#include <srv.h>
#include <windows.h>

namespace {

bool isOutput(const FORMMGR *d) { return d && d->head.cls && d->head.cls->id == CID_REPORTPRINT; }

uint16_t refuseWhileAborting(FORMMGR *R) {
  RMRUN *run = RMrunOf(R);
  if (!run || !run->abortWindow) return 0;
  FmErrorFrame frame(R);
  FMERROR(R, nullptr, FMERR_ABORTOPEN, 1);
  return FMERR_ABORTOPEN;
}

// Destroys every page of the output document but the one given.
void keepOnly(FORMMGR *O, void *page) {
  for (RS2OBJECT *c = O->head.firstChild; c;) {
    RS2OBJECT *next = c->next;
    if (c != page) Rs2DestroyObject(c);
    c = next;
  }
}

uint16_t toDesign(FORMMGR *R) {
  FORMMGR *O = R->companion;
  if (O) {
    RMRUN *run = RMrunOf(R);
    if (run) {
      RMfreeOpenHeaders(run->openHeaders);
      run->openHeaders = nullptr;
    }
    RMendRun(O, 0);
    O->dataModel = nullptr;
    Rs2ClearChildObjects(O);
    if (RMRUN *out = O->reportRun) out->runFlags &= ~RRF_IDLE;
  }
  uint16_t e = RMleaveRun(R);
  if (O) {
    O->companion = nullptr;
    R->companion = nullptr;
    Rs2DestroyObject(O);
  }
  FMsendToFrame(R, RM_FRAME_RUNSTATE, 1, 0);
  return e;
}

uint16_t toPreview(FORMMGR *R) {
  if (R->head.cls == &ReportDataClass) return 0;
  if (uint16_t e = refuseWhileAborting(R)) return e;
  RMRUN *run = RMrunOf(R);
  if (!run) return SRVERR_NOMEM;
  FmErrorFrame frame(R);
  if (uint16_t e = RMenterRun(R)) {
    frame.close();
    run->state |= RST_FAILED;
    return e;
  }
  uint16_t e = RMprepareRun(R, 0);
  for (int restarts = 0; !e; ++restarts) {
    FORMMGR *O = R->companion;
    FMsendToFrame(R, RM_FRAME_RUNSTATE, 0, 0);
    RMrunOf(O)->runFlags |= RRF_IDLE;
    void *page = RMFETCHPAGE(O, 0);
    if (!page || (run->state & RST_FAILED)) {
      e = FMERR_RUNINIT;
      break;
    }
    if ((run->runFlags & RRF_DATACHANGED) && restarts < 8) {
      e = RMrestartAfterChange(R);
      continue;
    }
    FMsendToFrame(R, RM_FRAME_MODE, RM_FRAMEMODE_PREVIEW, 0);
    return 0;
  }
  frame.close();
  toDesign(R);
  run->state |= RST_FAILED;
  return e;
}

} // namespace

uint16_t RMMODECHANGE(FORMMGR *X, uint16_t mode, uint16_t redisplay) {
  if (!X) return 0;
  FORMMGR *R = RMreportOf(X);
  if (!R) return 0;
  (void)redisplay;
  if (mode == RM_MODE_DESIGN) {
    if (isOutput(X))
      if (uint16_t e = refuseWhileAborting(R)) return e;
    if (R->head.cls == &ReportDataClass) return toDesign(R);
    return RMDESIGNMODE(R);
  }
  if (mode == RM_MODE_PREVIEW) return toPreview(R);
  return 0;
}

uint16_t RMgotoPage(FORMMGR *O, int32_t p, uint16_t relative) {
  FORMMGR *R = RMreportOf(O);
  if (!isOutput(O) || !R) return 0;
  RMRUN *run = RMrunOf(R), *out = RMrunOf(O);
  if (!run || !out) return SRVERR_NOMEM;
  if (uint16_t e = refuseWhileAborting(R)) return e;
  int32_t c = run->currentPage;
  void *page = nullptr;
  bool last = !relative && p == -1;
  if (relative) p += c;
  if (last && out->pageCount) p = out->pageCount - 1, last = false;
  if (!last) {
    if (p < 0) p = 0;
    if (p == c - 1 && O->head.firstChild) return 0;
    if (out->pageCount && p >= out->pageCount) {
      // Beyond the last page: the page on show stays.
      if (relative) return 0;
      FMERROR(R, nullptr, FMERR_NOPAGE, 1);
      return FMERR_NOPAGE;
    }
  }
  for (int restarts = 0; !(run->state & RST_FAILED); ++restarts) {
    void *shown = O->head.firstChild;
    if (shown) Rs2RemoveChild(O, shown);
    page = last ? RMlayoutToEnd(O) : RMFETCHPAGE(O, p);
    if (shown) Rs2InsertChild(O, shown, O->head.firstChild);
    if ((run->runFlags & RRF_DATACHANGED) && restarts < 8) {
      if (RMrestartAfterChange(R)) break;
      continue;
    }
    if (page) {
      keepOnly(O, page);
      return 0;
    }
    if (O->head.firstChild) return 0;
    p = 0, last = false;
  }
  RMMODECHANGE(O, RM_MODE_DESIGN, 1);
  return FMERR_RUNINIT;
}

namespace {

template <class F> F parentOfData(int slot) { return Rs2ParentSlot<F>(&ReportDataClass, slot); }

// The page moves of the preview's commands, as RMgotoPage takes them.
struct PageMove {
  uint16_t command;
  int32_t page;
  uint16_t relative;
};
constexpr PageMove kPageMoves[] = {
    {RM_CMD_FIRST, 0, 0},
    {RM_CMD_LAST, -1, 0},
    {RM_CMD_NEXT, 0, 1},
    {RM_CMD_PREVIOUS, -2, 1},
};

uint32_t ReportData_command(void *self, uint16_t command, void *param) {
  auto *R = static_cast<FORMMGR *>(self);
  for (const PageMove &m : kPageMoves)
    if (m.command == command) {
      if (R->companion) RMgotoPage(R->companion, m.page, m.relative);
      return 0;
    }
  auto up = parentOfData<FO_COMMAND>(FO_command);
  return up ? up(self, command, param) : 0;
}

struct Install {
  Install() { ReportDataClass.slots[FO_command] = reinterpret_cast<RS2PROC>(ReportData_command); }
} g_install;

} // namespace

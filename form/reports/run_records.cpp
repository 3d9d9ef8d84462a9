// The run records of a report run (fmreportrun.h): each document's RMRUN,
// made on first use and freed with the document; the partner lookups; the
// table-open mode bits a restart option of the language sets.
//
// RMRUN blocks come from SrvAlloc (zero-filled); a document's record holds
// the print settings it keeps between prints, so it lives as long as the
// document, not only while a run is open.
#include "fmreportrun.h"

#include "fmclasses.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmreport.h"

#include <srv.h>

RMRUN *RMrunOf(FORMMGR *d) {
  if (!d) return nullptr;
  if (!d->reportRun) {
    auto *r = static_cast<RMRUN *>(SrvAlloc(sizeof(RMRUN)));
    if (!r) return nullptr;
    *r = RMRUN{};
    r->print.copies = 1;
    r->print.firstPage = 1;
    d->reportRun = r;
  }
  return d->reportRun;
}

void RMfreeRun(FORMMGR *d) {
  if (!d || !d->reportRun) return;
  if (d->reportRun->pageTable) RMfreePageTable(d);
  RMfreeOpenHeaders(d->reportRun->openHeaders);
  SrvFree(d->reportRun);
  d->reportRun = nullptr;
}

namespace {
bool isOutput(const FORMMGR *d) { return d && d->head.cls && d->head.cls->id == CID_REPORTPRINT; }
} // namespace

FORMMGR *RMreportOf(FORMMGR *d) {
  if (!d) return nullptr;
  return isOutput(d) ? d->companion : d;
}

FORMMGR *RMoutputOf(FORMMGR *d) {
  if (!d) return nullptr;
  return isOutput(d) ? d : d->companion;
}

uint16_t RMsetRestartOption(FORMMGR *report, uint16_t option) {
  if (!report) return 0;
  RMRUN *run = RMrunOf(report);
  if (!run) return SRVERR_NOMEM;
  uint16_t supported = RMtreeOpenModes(report->dataModel);
  uint16_t bits = 0;
  switch (option) {
  case 0: bits = RM_OPEN_BASIC; break;
  case 1: bits = (supported & RM_OPEN_NATIVE) ? RM_OPEN_NATIVE : RM_OPEN_BASIC; break;
  case 2: bits = RM_OPEN_COPY; break;
  case 3:
  case 4: bits = (supported & RM_OPEN_SNAPSHOT) ? RM_OPEN_SNAPSHOT : RM_OPEN_COPY; break;
  default: return FMERR_BADRESTART;
  }
  if (option == 4) bits |= RM_OPEN_STOP;
  report->docFlags = static_cast<uint16_t>((report->docFlags & ~RM_OPEN_MASK) | bits);
  if (option == 4)
    run->languageFlags |= RLF_STOPONDATA;
  else
    run->languageFlags &= ~RLF_STOPONDATA;
  return 0;
}

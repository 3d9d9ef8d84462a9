// Preparation and end of a report run (fmreportrun.h): the report becomes
// its run document (RMenterRun), the output document is made or reused and
// the outside run prepared (RMprepareRun), the band flags the walk reads
// are set, a report showing the page count is paginated once; RMendRun and
// RMleaveRun undo it; RMrestartAfterChange prepares the run again after a
// data change.
//
// Every allocation failure is posted as 0x8508 and returned as
// SRVERR_NOMEM; a failed preparation leaves no output document behind
// that it made itself.
#include "fmreportrun.h"

#include "cvwform.h"
#include "fieldref.h"
#include "fmclasses.h"
#include "fmdesign.h"
#include "fmneighbours.h"
#include "fmobject.h"
#include "fmreport.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "formfield.h"
#include "tablelink.h"

#include <rs2report.h>
#include <exe_lang.h>
#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

// Moves a report between design and running state and keeps it in step with its output document,
// each pointing to the other through companion. RMenterRun has to succeed before RMprepareRun,
// which may be repeated on the same output after a data change; RMendRun clears the output's run,
// and RMleaveRun returns the report to design. Both documents share one dataModel, so the output's
// pointer is cleared before that document is destroyed.
uint16_t RMregisterRunSource(FORMMGR *output);

namespace {

FMBAND *bd(void *o) { return static_cast<FMBAND *>(o); }
bool isHeader(const FMBAND *b) { return b->bandFlags & BNF_HEADER; }

struct MarkWalk {
  FORMMGR *report;
  FMBAND *band;
  FMBAND *pageHeader;
};

// The band itself counts whether it is header or footer; bands before it count only as group
// headers. Link and field must both match.
bool isGroupFieldOf(FMBAND *band, const FIELDREF &ref) {
  for (FMBAND *b = band; b; b = nullptr) {
    if (b->kind == BAND_KIND_GROUP && b->groupKind == GK_VALUE && b->groupLink == ref.link &&
        b->groupField == ref.field)
      return true;
  }
  // Enclosing group bands: every group header above the band.
  for (RS2OBJECT *o = band->obj.head.prev; o; o = o->prev)
    if (RMisBand(o) && bd(o)->kind == BAND_KIND_GROUP && isHeader(bd(o)) && bd(o)->groupKind == GK_VALUE &&
        bd(o)->groupLink == ref.link && bd(o)->groupField == ref.field)
      return true;
  return false;
}

int markHeaderBand(void *object, void *ctx) {
  auto *w = static_cast<MarkWalk *>(ctx);
  FMBAND *b = w->band;
  // Only headers can receive a flag, so other bands matter just for finding a page count field.
  // Once one is found they are skipped, which makes pageCountFields a yes or no rather than an
  // exact total.
  if (w->report->pageCountFields && !isHeader(b)) return -2;
  if (!FOisKind(object, CID_FIELD)) return 0;
  const FIELDREF &ref = static_cast<FORMFIELD *>(object)->binding;
  bool header = isHeader(b);
  auto flag = [&] {
    if (header && b->kind != BAND_KIND_REPORT && !(b->bandFlags & BNF_RECORDDEP))
      b->bandFlags |= BNF_RECORDDEP;
    return -1;
  };
  if (ref.kind == FR_FIELD) {
    if (!header || b->kind == BAND_KIND_REPORT || (b->bandFlags & BNF_RECORDDEP)) return -1;
    // Headers marked BNF_FIRSTPAGE are exempt, except the page header.
    if (b != w->pageHeader && (b->bandFlags & BNF_FIRSTPAGE)) return -1;
    // A group header that shows just the field it groups on stays unflagged; a different table
    // field in the same header sets BNF_RECORDDEP.
    if (isGroupFieldOf(b, ref)) return -1;
    b->bandFlags |= BNF_RECORDDEP;
    return -1;
  }
  if (ref.kind == FR_SPECIAL) {
    if (ref.special == SPF_PAGECOUNT) {
      ++w->report->pageCountFields;
      return header ? -1 : -2;
    }
    if (ref.special != SPF_RECNO) return -1;
    return flag();
  }
  // Formulas are not looked into, so the exemptions for group fields and BNF_FIRSTPAGE do not
  // apply to them.
  if (ref.kind == FR_FORMULA) return flag();
  return 0;
}

// Count and flags are cleared first because a restart prepares the same bands again, and fields
// may have changed since the last run.
void prepareBandFlags(FORMMGR *report) {
  report->pageCountFields = 0;
  MarkWalk w{report, nullptr, RMpageHeaderBand(report)};
  for (RS2OBJECT *o = report->head.firstChild; o; o = o->next) {
    if (!RMisBand(o)) continue;
    w.band = bd(o);
    w.band->bandFlags &= ~BNF_RECORDDEP;
    Rs2WalkTree(o, 0, markHeaderBand, &w);
  }
}

// Posts the error and hands the same code back, so callers can return it directly. FMERR_STOPPED
// is passed on without a message.
uint16_t fail(FORMMGR *report, uint16_t code) {
  if (code == SRVERR_NOMEM)
    FMERROR(report, nullptr, FMERR_RUNNOMEM, 1);
  else if (code != FMERR_STOPPED)
    FMERROR(report, nullptr, code, 1);
  return code;
}

// Step 3: the output document, made or reused.
FORMMGR *outputFor(FORMMGR *R, bool *made) {
  *made = false;
  if (FORMMGR *O = R->companion) {
    // Must come while companion is still set, since RMendRun frees the page table only then. A
    // reused output is not reported as made, so a failed preparation leaves it in place.
    RMendRun(O, 0);
    O->dataModel = R->dataModel;
    return O;
  }
  auto clone = Rs2Slot<RS2_CLONE>(R->head.cls, FO_clone);
  auto *O = clone ? FMdoc(clone(R, 1, nullptr)) : nullptr;
  if (!O) return nullptr;
  *made = true;
  R->companion = O;
  O->companion = R;
  O->hostWindow = R->hostWindow;
  O->docFlags = static_cast<uint16_t>((O->docFlags | DF_REPORT) & ~DF_DESIGNMODE);
  O->dataModel = R->dataModel;
  if (FMsetDocumentClass(O, &ReportPrintClass)) {
    O->dataModel = nullptr;
    Rs2DestroyObject(O);
    R->companion = nullptr;
    return nullptr;
  }
  return O;
}

// The page table goes first, while the output is still whole; both companion pointers are cleared
// so that the report keeps no pointer to a destroyed document.
void dropOutput(FORMMGR *R, FORMMGR *O) {
  RMfreePageTable(O);
  O->dataModel = nullptr;
  O->companion = nullptr;
  R->companion = nullptr;
  Rs2DestroyObject(O);
}

} // namespace

uint16_t RMprepareRun(FORMMGR *R, uint16_t printer) {
  RMRUN *run = RMrunOf(R);
  if (!run) return fail(R, SRVERR_NOMEM);
  FmErrorFrame frame(R);
  FMBAND *H = RMpageHeaderBand(R), *F = RMpageFooterBand(R);
  int32_t frameHeight = (H ? H->obj.head.height : 0) + (F ? F->obj.head.height : 0);
  // A missing band counts as height 0. With margins at 100 and 1100 and bands of 300 and 200, the
  // body keeps 500, which passes if RM_BODY_MIN is at most 500. The test comes before the output
  // is touched.
  if (frameHeight > R->marginB - R->marginT - RM_BODY_MIN) return fail(R, FMERR_PAGEBANDS);
  // Cleared here so that RST_FAILED, tested after the preparation below, can only come from this
  // attempt.
  run->state &= ~RST_FAILED;
  run->runFlags &= ~RRF_DATACHANGED;
  SrvToday(&run->runDate);
  SrvNow(&run->runTime);
  bool made = false;
  FORMMGR *O = outputFor(R, &made);
  RMRUN *out = O ? RMrunOf(O) : nullptr;
  if (!O || !out) {
    if (O && made) dropOutput(R, O);
    return fail(R, SRVERR_NOMEM);
  }
  run->currentPage = 0;
  // Zeroed only after outputFor has ended the old run, because freeing the old entries depends on
  // this count.
  out->pagesLaidOut = 0;
  out->pageCount = 0;
  out->pageCounter = 0;
  run->restartBand = nullptr;
  O->activeObject = nullptr;
  // Copied for a reused output as well, so it follows the report's present page layout.
  O->pageW = R->pageW, O->pageH = R->pageH;
  O->marginL = R->marginL, O->marginT = R->marginT, O->marginR = R->marginR, O->marginB = R->marginB;
  O->pageExtra[0] = R->pageExtra[0], O->pageExtra[1] = R->pageExtra[1];
  O->zoom = R->zoom;
  uint16_t modes = RMtreeOpenModes(R->dataModel);
  for (FORMMGR *x : {R, O}) {
    // Each document keeps those of its open modes that the table tree also offers; if none is
    // left, it falls back to RM_OPEN_COPY.
    uint16_t kept = x->docFlags & RM_OPEN_MASK & modes;
    x->docFlags =
        static_cast<uint16_t>((x->docFlags & ~RM_OPEN_MASK) | (kept ? kept : uint16_t(RM_OPEN_COPY)));
  }
  uint16_t e = RMregisterRunSource(O);
  if (!e) e = Rs2PrepareReportRun(O);
  // Set only when both steps succeeded; RMendRun calls Rs2EndReportRun just for runs that carry
  // this flag.
  if (!e) out->runFlags |= RRF_PREPARED;
  // RST_FAILED can be set although e is 0. Nothing further is posted then, and FMERR_STOPPED is
  // returned so that the caller still sees a failure.
  if (e || (run->state & RST_FAILED)) {
    if (e != FMERR_STOPPED && !(run->state & RST_FAILED)) {
      if (e && e != SRVERR_FAILED) FMERROR(R, nullptr, e, 1);
      FMERROR(R, nullptr, FMERR_RUNINIT, 1);
    }
    RMendRun(O, 0);
    if (made) dropOutput(R, O);
    return e ? e : uint16_t(FMERR_STOPPED);
  }
  (void)printer; // the printer information comes from the print loop's own services
  run->printWarnings = RPW_ALL;
  // Has to precede the test below, since it is what fills pageCountFields.
  prepareBandFlags(R);
  if (R->pageCountFields) {
    // The number of pages is known only after the last one is laid out, so the full pass runs
    // before any page is shown.
    if ((e = RMpaginateAll(R, O))) {
      RMendRun(O, 0);
      if (made) dropOutput(R, O);
      return e;
    }
  }
  // The full pass leaves the position behind the last page, at 3 for a three-page report; the run
  // must begin again at page 0.
  run->currentPage = 0;
  out->pageCounter = 1;
  return 0;
}

// Can be called again on an output already ended: the flag is cleared with the run and the page
// table pointer is reset. A nonzero detach also releases the executor from the report.
void RMendRun(FORMMGR *O, uint16_t detach) {
  RMRUN *out = O ? O->reportRun : nullptr;
  if (!out) return;
  if (out->runFlags & RRF_PREPARED) {
    Rs2EndReportRun(O);
    out->runFlags &= ~RRF_PREPARED;
  }
  Rs2ClearChildObjects(O);
  if (O->companion) RMfreePageTable(O);
  FORMMGR *R = O->companion;
  RMRUN *run = R ? R->reportRun : nullptr;
  if (detach && run && run->executorAttached) {
    ExeDetachDocument(R);
    R->codeHandle = nullptr;
    run->executorAttached = false;
  }
}

uint16_t RMenterRun(FORMMGR *R) {
  RMRUN *run = RMrunOf(R);
  if (!run) return fail(R, SRVERR_NOMEM);
  // Linked tables are checked before flags or tables are touched, so a refusal leaves the design
  // as it was.
  for (TABLELINK *l = R->dataModel ? R->dataModel->oneToOne : nullptr; l; l = l->next)
    if (l->linkFlags & 0x0008) return fail(R, FMERR_DETAILQUERY);
  for (TABLELINK *l = R->dataModel ? R->dataModel->oneToMany : nullptr; l; l = l->next)
    if (l->linkFlags & 0x0008) return fail(R, FMERR_DETAILQUERY);
  R->docFlags &= ~DF_DESIGNMODE;
  run->state &= ~RST_FAILED;
  FMACTIVATE(R, nullptr, 0, nullptr);
  FOBSELECTALL(R, 0, 0);
  R->docFlags |= DF_REPORT;
  FMCLOSEALLTABLES(R);
  if (uint16_t e = FMOPENALLTABLES(R)) {
    if (!(run->state & RST_FAILED) && e != FMERR_CANCELLED) FMERROR(R, nullptr, e, 1);
    // Back to design mode first, so that the tables closed above are reopened for the design.
    R->docFlags |= DF_DESIGNMODE;
    FMOPENALLTABLES(R);
    return e;
  }
  if (uint16_t e = FMsetDocumentClass(R, &ReportDataClass)) {
    RMleaveRun(R);
    return e;
  }
  // The call toggles, so RRF_LABELSHIDDEN records that labels were switched off here and
  // RMleaveRun switches them back only in that case.
  if (R->docFlags & DF_BANDLABELS) {
    TOGGLEBANDLABLES(R);
    run->runFlags |= RRF_LABELSHIDDEN;
  }
  return 0;
}

uint16_t RMleaveRun(FORMMGR *R) {
  RMRUN *run = RMrunOf(R);
  if (run && run->executorAttached) {
    ExeDetachDocument(R);
    R->codeHandle = nullptr;
    run->executorAttached = false;
  } else {
    ExeStopDocumentCode(R);
  }
  R->docFlags |= DF_DESIGNMODE | DF_REPORT;
  if (run) run->state &= ~RST_FAILED;
  // A failure here does not stop the way back to design; the code is kept and returned after the
  // remaining steps.
  uint16_t e = FMsetDocumentClass(R, &ReportClass);
  FMCLOSEALLTABLES(R);
  FORMMGR *O = R->companion;
  // Tables stay closed when the output is already being destroyed.
  if (!O || !(O->objectFlags & DOF_DESTROYING)) FMOPENALLTABLES(R);
  if (run && (run->runFlags & RRF_LABELSHIDDEN)) {
    run->runFlags &= ~RRF_LABELSHIDDEN;
    TOGGLEBANDLABLES(R);
  }
  if (O && O->zoom != R->zoom) R->zoom = O->zoom;
  RMprogressDialog(R, 0);
  if (run) run->runFlags &= ~RRF_STATUSTEXT;
  return e;
}

uint16_t RMrestartAfterChange(FORMMGR *R) {
  RMRUN *run = RMrunOf(R);
  if (!run) return SRVERR_NOMEM;
  char text[128];
  if (FMloadString(RMS_DATACHANGED, text, sizeof text) > 0 && R->hostWindow)
    SendMessage(reinterpret_cast<HWND>(R->hostWindow), HM_SETSTATUSTEXT, 1, reinterpret_cast<LPARAM>(text));
  run->runFlags |= RRF_STATUSTEXT;
  run->runFlags &= ~RRF_DATACHANGED;
  // The open headers describe a position in the old data and must not carry over into the new run.
  RMfreeOpenHeaders(run->openHeaders);
  run->openHeaders = nullptr;
  // RMprepareRun copies the report's zoom to the output, so the preview's zoom is saved first: a
  // preview at 150 over a report at 100 would otherwise drop back to 100.
  if (R->companion) R->zoom = R->companion->zoom;
  return RMprepareRun(R, 0);
}

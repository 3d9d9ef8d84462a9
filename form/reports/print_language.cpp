// The report print calls of the language bridge and the host (fmprint.h):
// JOVPRINTREPORT prints a report file or a report document with a caller's
// PRINTOPTIONS; RMICONPRINT prints a report document with the print dialog
// and destroys it.
//
// A report opened here is destroyed with its output document at the end;
// a design report entered here goes back to design; a report given in a
// run keeps its run. A job that was started is ended in every case (the
// print loop sees to it), and a refused or failed print answers its error.
#include "fmprint.h"

#include "cvwform.h"
#include "fmclasses.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmreportrun.h"
#include "fmwindow.h"
#include "formfile.h"
#include "formloadsave.h"

#include <hostmsg.h>
#include <rs2report.h>
#include <srv.h>

#include <cstdio>
#include <cstring>

namespace {

bool isClass(const FORMMGR *d, const OBJCLASS &cls) { return d && d->head.cls == &cls; }

// The load kind of a document file: a container (its signature) or a code file.
uint16_t loadKindOf(const char *file) {
  char path[SRV_MAXPATH];
  std::snprintf(path, sizeof path, "%s", file);
  SrvNameToEngine(path, path);
  FILE *f = std::fopen(path, "rb");
  if (!f) return FMKIND_CODEFILE;
  char sig[sizeof FMFILE_SIGNATURE] = {};
  size_t n = std::fread(sig, 1, sizeof sig, f);
  std::fclose(f);
  return n == sizeof sig && std::memcmp(sig, FMFILE_SIGNATURE, sizeof sig) == 0 ? FMKIND_CONTAINER
                                                                                : FMKIND_CODEFILE;
}

FORMMGR *openReport(uintptr_t frame, const char *file) {
  uint16_t type = Rs2DocTypeFromExtension(SrvPathExtension(file));
  if (!type) type = DT_REPORT;
  return CREATEDESIGNMANAGER(frame, file, loadKindOf(file), type, 0, nullptr, nullptr);
}

// The output document goes; the report keeps its data model.
void dropOutput(FORMMGR *R) {
  FORMMGR *O = R ? R->companion : nullptr;
  if (!O) return;
  RMendRun(O, 1);
  O->dataModel = nullptr;
  O->companion = nullptr;
  R->companion = nullptr;
  Rs2DestroyObject(O);
}

struct Printing {
  FORMMGR *R = nullptr, *O = nullptr;
  bool opened = false, entered = false;
};

// Steps 3 and 4: the report in its run with an output document.
uint16_t enter(Printing &p, uint16_t restart) {
  RMRUN *run = RMrunOf(p.R);
  if (!run) return SRVERR_NOMEM;
  run->languageFlags |= RLF_LANGUAGE;
  if (isClass(p.R, ReportPrintClass)) {
    p.O = p.R;
    p.R = RMreportOf(p.O);
    if (!p.R) return FMERR_NOTREPORT;
  } else if (isClass(p.R, ReportDataClass)) {
    dropOutput(p.R);
  } else {
    if (uint16_t e = RMenterRun(p.R)) return e;
    p.entered = true;
  }
  if (uint16_t e = RMsetRestartOption(p.R, restart)) return e;
  if (p.O) return 0;
  if (uint16_t e = RMprepareRun(p.R, 1)) return e;
  p.O = p.R->companion;
  return p.O ? 0 : uint16_t(SRVERR_FAILED);
}

void leave(Printing &p) {
  if (p.opened) {
    dropOutput(p.R);
    Rs2DestroyObject(p.R);
  } else if (p.entered) {
    dropOutput(p.R);
    RMleaveRun(p.R);
  } else if (p.R && p.R->window) {
    Rs2InvalidateObject(p.R, 0, 0);
  }
}

} // namespace

extern "C" {

uint16_t JOVPRINTREPORT(uintptr_t frame, const char *file, FORMMGR *D, uint16_t restart,
                        const uint8_t *options, uint16_t, uint16_t, const char *) {
  Printing p;
  if (D) {
    if (RMprintAbortWindow(D)) return FMERR_ABORTOPEN;
    if (!(D->docFlags & DF_REPORT)) return FMERR_NOTREPORT;
    p.R = D;
  } else {
    if (!file || !*file) return FMERR_NOTREPORT;
    p.R = openReport(frame, file);
    if (!p.R) return SRVERR_NOMEM;
    p.opened = true;
    if (!(p.R->docFlags & DF_REPORT)) {
      Rs2DestroyObject(p.R);
      return FMERR_NOTREPORT;
    }
  }
  FMsetWaitCursor(p.R, 1);
  uint16_t e = enter(p, restart);
  if (!e) {
    PRINTJOB job;
    RMRUN *out = RMrunOf(p.O);
    FMjobFromOptions(p.R, options, out && out->pageCount == 1, &job);
    SrvPageSetup(reinterpret_cast<HWND>(p.R->hostWindow), job.area);
    e = RMprintLoop(p.R, p.O, &job);
  }
  if (frame) SendMessage(reinterpret_cast<HWND>(frame), HM_SETSTATUSTEXT, 1, 0);
  FMsetWaitCursor(p.R, 0);
  leave(p);
  return e;
}

void RMICONPRINT(FORMMGR *D, uintptr_t window) {
  if (!D) return;
  if (RMprintAbortWindow(D)) {
    FMERROR(D, nullptr, FMERR_ABORTOPEN, 1);
    return;
  }
  if (window) D->window = window;
  Printing p;
  p.R = D;
  if (!enter(p, 0)) {
    RMprintLoop(p.R, p.O, nullptr);
    dropOutput(p.R);
  }
  Rs2DestroyObject(D);
  if (HWND desk = SrvDesktopWindowOf(reinterpret_cast<HWND>(window)))
    SendMessage(desk, HM_SETSTATUSTEXT, 1, 0);
}

} // extern "C"

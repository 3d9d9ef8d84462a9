// cvhost form add FILE --class pagebreak --at X,Y: a page break into the
// band of a report at document height Y (RMADDPAGEBREAK); a page break in
// a page band, in no band or through an object is refused with the
// engine's message and the file stays as it was.
#include "form_engine.h"

#include <cvhost/formadd.h>

#include <fmerrors.h>
#include <fmreport.h>

#include <cstdio>

namespace {

int addPageBreak(CvHost &host, const CvArgs &args) {
  int x = 0, y = 0;
  std::string at = args.get("at", "");
  if (std::sscanf(at.c_str(), "%d,%d", &x, &y) != 2) return host.wrongArgs("--at X,Y");
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, args.operand(0), false, &opened);
  if (!doc) return opened;
  if (!(doc->docFlags & DF_REPORT)) return cvCloseForm(host, doc, host.fail(FMERR_NOTREPORT));
  if (!RMADDPAGEBREAK(doc, y)) {
    int shown = host.showPendingErrors();
    return cvCloseForm(host, doc, shown ? shown : CV_EXIT_FAILURE);
  }
  host.out("Seitenumbruch bei " + std::to_string(y));
  return cvCloseForm(host, doc, cvSaveForm(host, doc, args.operand(0)));
}

} // namespace

CV_FORM_ADD_CLASS("pagebreak", "ein Seitenumbruch in einem Reportabschnitt (--at 0,Y)", addPageBreak, {});

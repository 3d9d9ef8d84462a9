// cvhost form print FILE --pdf OUT [--pages N-M]
//
// Prints a form page by page into the PDF OUT, without a dialog
// (FMNODLGPRINTFORM) from the form's stored print settings with the range
// of --pages (default: every page). The paper is the form's page size and
// orientation. An existing OUT is replaced only when the question about it
// is answered so (--yes or an answer script); a failed or cancelled print
// (Ctrl-C) leaves no PDF behind and an existing OUT as it was. Reports are
// printed with `report print`.
#include "print_args.h"

#include <cvhost/command.h>

#include "form_engine.h"

#include <cvwform.h>
#include <fmerrors.h>
#include <fmprint.h>

#include <string>

namespace {

int runFormPrint(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  std::string file = args.operand(0), pdf = args.get("pdf");
  CvPageRange range;
  if (int rc = cvPagesArg(host, args, &range)) return rc;
  if (int rc = cvCheckAnsiArgs(host, {pdf})) return rc;
  int opened;
  FORMMGR *d = cvOpenDesignManager(host, file, &opened);
  if (!d) return opened;
  if (d->docFlags & DF_REPORT) {
    Rs2DestroyObject(d);
    return host.fail(FMERR_NOTREPORTABLE,
                     file + ": ein Report wird mit \xE2\x80\x9Ereport print\xE2\x80\x9C gedruckt");
  }
  if (int rc = cvMayReplaceFile(host, pdf)) return cvCloseForm(host, d, rc);
  PRINTJOB job;
  FMjobFromDocument(d, false, &job);
  job.firstPage = range.first;
  job.lastPage = range.last;
  SrvSetPrintOutput(cvAnsiOf(pdf).c_str());
  uint16_t result = FMNODLGPRINTFORM(d, &job, nullptr);
  SrvSetPrintOutput(nullptr);
  Rs2DestroyObject(d);
  return cvPrintResult(host, result, pdf);
}

} // namespace

CV_HOST_COMMAND_SPEC("form print", "ein Formular Seite für Seite als PDF drucken", runFormPrint,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {
                          cvRequired(cvText("pdf", "PDF", "die gedruckten Seiten in diese PDF-Datei")),
                          cvText("pages", "N-M", "nur die Seiten N bis M (N-: bis zum Ende)")}});

// cvhost form convert FILE --to report|form OUT
//
// Opens a form as a report or a report as a form, as the host does when a
// document is opened as the other kind: the document file is read, the
// forms engine converts it (a form's pages become one record band with
// page breaks between them; a report's page breaks become pages) and the
// result is saved to OUT as a document container. A file that already is
// of the kind asked for is refused with the engine's message (FMERR_NOTREPORTABLE
// for a design that cannot become a report, FMERR_NOTREPORT for one that is
// no report).
#include "form_engine.h"

#include <cvhost/command.h>

#include <cvwform.h>
#include <fmconvert.h>
#include <fmerrors.h>
#include <fmpages.h>
#include <formloadsave.h>
#include <rs2.h>

#include <string>

namespace {

void summary(CvHost &host, FORMMGR *doc) {
  if (doc->docFlags & DF_REPORT) {
    int objects = 0, breaks = 0;
    if (void *band = FMrecordBand(doc))
      for (RS2OBJECT *o = Rs2Head(band)->firstChild; o; o = o->next)
        (o->cls->id == CID_PAGEBREAK ? breaks : objects)++;
    host.out("Report: " + std::to_string(objects) + " Objekte im Datensatzbereich, " +
             std::to_string(breaks) + " Seitenumbrüche");
  } else {
    host.out("Formular: " + std::to_string(doc->pageCount) + " Seiten");
  }
}

int runFormConvert(CvHost &host, const CvArgs &args) {
  bool toReport = args.get("to", "") == "report";
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, args.operand(0), false, &opened);
  if (!doc) return opened;
  bool isReport = doc->docFlags & DF_REPORT;
  if (toReport == isReport || (!isReport && doc->head.cls->id != CID_FORM)) {
    Rs2DestroyObject(doc);
    return host.fail(toReport ? uint16_t(FMERR_NOTREPORTABLE) : uint16_t(FMERR_NOTREPORT));
  }
  FORMMGR *converted = toReport ? FMformToReport(doc) : FMreportToForm(doc);
  if (!converted) {
    Rs2DestroyObject(doc);
    int shown = host.showPendingErrors();
    return shown ? shown : CV_EXIT_FAILURE;
  }
  summary(host, converted);
  int rc = cvCheckAnsiArgs(host, {args.operand(1)});
  if (!rc) rc = cvMayReplaceFile(host, args.operand(1));
  if (!rc) {
    CvErrorSubject about(host, args.operand(1));
    rc = SAVEFORM(converted, cvAnsiOf(args.operand(1)).c_str(), 1) ? CV_EXIT_OK : CV_EXIT_FAILURE;
    if (!rc) host.out("Gespeichert: " + args.operand(1));
    Rs2DestroyObject(converted);
    int shown = host.showPendingErrors();
    return rc ? rc : shown;
  }
  Rs2DestroyObject(converted);
  return rc;
}

} // namespace

CV_HOST_COMMAND_SPEC("form convert", "ein Formular als Report oder einen Report als Formular speichern",
                     runFormConvert,
                     {.operands = "DATEI AUSGABE",
                      .min = 2,
                      .max = 2,
                      .options = {
                          cvRequired(cvChoice("to", "report|form", "die Art, in die umgewandelt wird"))}});

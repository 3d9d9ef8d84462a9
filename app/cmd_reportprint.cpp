// cvhost report print FILE --pdf OUT [--pages N-M] [--copies N] [--reverse] [--every N]
//
// Prints a report file into the PDF OUT through the language bridge's
// print call (JOVPRINTREPORT) with print options built from the command
// line: the range, the copies, reverse order and every n-th page (the
// rule of docs/printing.md). The paper is the report's page size and
// orientation. An existing OUT is replaced only when the question about it
// is answered so (--yes or an answer script); a failed or cancelled print
// (Ctrl-C) leaves no PDF behind and an existing OUT as it was.
#include "print_args.h"

#include <cvhost/command.h>

#include "form_engine.h"

#include <cvwform.h>
#include <fmerrors.h>
#include <fmprint.h>

#include <win/le.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// PRINTOPTIONS with every field not given, then the command line's.
std::vector<uint8_t> printOptions(const CvArgs &args, const CvPageRange &range) {
  std::vector<uint8_t> o(PO_SIZE, 0);
  for (size_t at : {PO_OPTION2, PO_OPTION4, PO_REVERSE, PO_PRINTERCOPIES, PO_OVERFLOW, PO_COPIES, PO_EVERY,
                    PO_SCALE, PO_ORIENTATION})
    CvPutLe16(&o[at], PO_UNSET16);
  for (size_t at : {PO_FIRST, PO_LAST, PO_OFFSET, PO_PAGEW, PO_PAGEH}) CvPutLe32(&o[at], PO_UNSET32);
  CvPutLe32(&o[PO_FIRST], uint32_t(range.first));
  CvPutLe32(&o[PO_LAST], uint32_t(range.last));
  CvPutLe16(&o[PO_COPIES], uint16_t(args.integer("copies", 1)));
  CvPutLe16(&o[PO_EVERY], uint16_t(args.integer("every", 1)));
  CvPutLe16(&o[PO_REVERSE], args.has("reverse") ? 1 : 0);
  return o;
}

int runReportPrint(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  std::string file = args.operand(0), pdf = args.get("pdf");
  CvPageRange range;
  if (int rc = cvPagesArg(host, args, &range)) return rc;
  if (int rc = cvCheckAnsiArgs(host, {file, pdf})) return rc;
  if (!std::filesystem::exists(file)) return host.fail(SRVERR_NOTFOUND, file);
  if (int rc = cvMayReplaceFile(host, pdf)) return rc;
  std::vector<uint8_t> options = printOptions(args, range);
  SrvSetPrintOutput(cvAnsiOf(pdf).c_str());
  uint16_t result;
  {
    CvErrorSubject about(host, file);
    result = JOVPRINTREPORT(reinterpret_cast<uintptr_t>(host.frameWindow()), cvAnsiOf(file).c_str(), nullptr,
                            0, options.data(), 0, 0, nullptr);
  }
  SrvSetPrintOutput(nullptr);
  return cvPrintResult(host, result, pdf);
}

// Demo: the report on KUNDEN grouped by Ort printed to docs/report.pdf, and
// its first page as docs/report-page1.png (through pdftoppm when it is
// installed; tools/deps.sh installs poppler-utils).
int demoReportPrint(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string file = host.workdir() + "/kunden-druck.rsl", pdf = dir + "/report.pdf";
  std::vector<std::vector<std::string>> steps = {
      {"form", "new", file, "--kind", "report", "--table", "KUNDEN", "--group", "Ort"},
      {"report", "print", file, "--pdf", pdf},
  };
  if (int rc = cvRunCommands(host, steps)) return rc;
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
    host.out("pdftoppm fehlt: kein Bild der ersten Seite");
    return CV_EXIT_OK;
  }
  std::string png = dir + "/report-page1";
  std::string command = "pdftoppm -png -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + png + "'";
  if (std::system(command.c_str()) != 0) return host.fail(SRVERR_WRITE, png + ".png");
  host.out("Bild: " + png + ".png");
  return CV_EXIT_OK;
}

} // namespace

CV_DEMO_STEP(860, "Reports: der Report auf KUNDEN als PDF gedruckt, die erste Seite als Bild",
             demoReportPrint);
CV_HOST_COMMAND_SPEC(
    "report print", "einen Report als PDF drucken", runReportPrint,
    {.operands = "DATEI",
     .min = 1,
     .max = 1,
     .options = {cvRequired(cvText("pdf", "PDF", "die gedruckten Seiten in diese PDF-Datei")),
                 cvText("pages", "N-M", "nur die Seiten N bis M (N-: bis zum Ende)"),
                 cvInteger("copies", "N", 1, 999, "N Kopien (der Bereich N-mal)"),
                 cvFlag("reverse", "in umgekehrter Reihenfolge"),
                 cvInteger("every", "N", 1, 32767, "nur jede N-te Seite")},
     .details = "Rückwärts mit --every zählt vom letzten Blatt des Bereichs zurück (docs/printing.md)."});

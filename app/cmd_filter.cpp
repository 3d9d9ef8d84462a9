// cvhost filter compile / form filter: the filter language on the command
// line.
//
//   filter compile TABLE FIELD 'TEXT'
//     compiles the filter text of FIELD of TABLE (a table of the working
//     directory, opened to read its fields) and prints the filter tree in
//     hex, 16 bytes a line, and as an expression; a refused text prints the
//     compiler's message and the position at which it stopped (a caret
//     under the text) and exits with 1.
//   form filter FILE --table T --field F --text 'TEXT'
//     sets the filter text of field F of the link of table (or moniker) T
//     (the tables opened as for data, so the filters of other fields stay)
//     in the document FILE (an empty text removes it) and saves FILE; a
//     refused text, an unknown table or field, or a failed save leave FILE
//     as it was (the save replaces the file only when it was written whole).
#include <cvhost/args.h>
#include <cvhost/command.h>

#include "form_engine.h"

#include <cvwform.h>
#include <fmfilter.h>
#include <formfile.h>
#include <formloadsave.h>
#include <rs2.h>
#include <tablelink.h>

#include <cstdio>
#include <string>

namespace {

std::string hexLines(const uint8_t *tree) {
  std::string out;
  char b[8];
  uint16_t size = FtWord(tree, FT_OFF_SIZE);
  for (uint16_t i = 0; i < size; ++i) {
    std::snprintf(b, sizeof b, "%s%02x", i % 16 ? " " : (i ? "\n  " : "  "), tree[i]);
    out += b;
  }
  return out;
}

// Prints the refusal of a text: message, position and a caret under it.
int refused(CvHost &host, const std::string &text, const FLCOMPILERESULT &r) {
  std::string line = "Der Filterausdruck ist ung\xFCltig.";
  if (r.messageId) line += std::string(" ") + r.message;
  host.outAnsi(line.c_str());
  host.out("  Position " + std::to_string(r.position) + ":");
  host.out("  " + text);
  host.out("  " + std::string(r.position ? r.position - 1 : 0, ' ') + "^");
  return CV_EXIT_FAILURE;
}

int runFilterCompile(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  const std::string table = args.operand(0), fieldName = args.operand(1), text = cvAnsiOf(args.operand(2));
  if (int rc = cvCheckAnsiArgs(host, {table, fieldName, args.operand(2)})) return rc;
  TABLELINK *link = FMCREATETABLELINK(host.session(), cvAnsiOf(table).c_str());
  if (!link) return host.fail(SRVERR_NOMEM);
  int rc = CV_EXIT_OK;
  if (uint16_t e = FMOPENTABLE(link, OT_NOINTERACTION)) {
    rc = host.fail(e, table);
  } else if (uint16_t field = FMFIELDNUMBER(link, cvAnsiOf(fieldName).c_str(), 0); !field) {
    rc = host.wrongArgs(fieldName + ": kein Feld von " + table);
  } else if (FILTERSTRUCT *s = FLGETFILTERSTRUCT(link, FL_LINKFIELDCOUNT); !s) {
    rc = host.fail(FMERR_NOMEM);
  } else {
    FLCOMPILERESULT r{};
    uint8_t *tree = nullptr;
    uint16_t e = FLexplainFilterText(s, field, text.c_str(), 1, &r, &tree);
    if (e == FMERR_BADFILTER) {
      rc = refused(host, args.operand(2), r);
    } else if (e) {
      rc = host.fail(e, fieldName);
    } else if (!tree) {
      host.out("Kein Filter (leerer Text).");
    } else {
      char expression[2048];
      FLformatFilterTree(tree, expression, sizeof expression);
      host.out("Filterbaum (" + std::to_string(FtWord(tree, FT_OFF_SIZE)) + " Bytes, " +
               std::to_string(FtWord(tree, FT_OFF_NODECOUNT)) + " Knoten):");
      host.out(hexLines(tree));
      host.out("Ausdruck:");
      host.outAnsi(("  " + std::string(expression)).c_str());
      SrvFree(tree);
    }
    FLFREEFILTERSTRUCT(s);
  }
  FMFREETABLELINK(link);
  int shown = host.showPendingErrors();
  return rc ? rc : shown;
}

// Sets the text on the link's structure and keeps it in the link; 0 or the code.
uint16_t setFieldFilter(CvHost &host, FORMMGR *doc, TABLELINK *l, uint16_t field, const std::string &text,
                        const std::string &shown, int &rc) {
  FILTERSTRUCT *s = FLGETFILTERSTRUCT(l, FL_LINKFIELDCOUNT);
  if (!s) return FMERR_NOMEM;
  // The link's table is open and its fields read: the copy applies to it
  // although the loaded document still holds its tables (as in the dialogs).
  s->flags &= static_cast<uint16_t>(~FS_STALE);
  FLCOMPILERESULT r{};
  if (!text.empty() && FLexplainFilterText(s, field, text.c_str(), 1, &r, nullptr) == FMERR_BADFILTER) {
    FLFREEFILTERSTRUCT(s);
    rc = refused(host, shown, r);
    return FMERR_BADFILTER;
  }
  uint16_t pos = 0;
  uint16_t e = FLSETFLDFILTEREXPR(s, doc->sessionRecord, field, text.c_str(), &pos);
  if (!e) e = FLAPPLYFILTERSTRUCT(l, doc, 1, s, &pos);
  if (e && l->filter != s) FLFREEFILTERSTRUCT(s);
  return e;
}

int runFormFilter(CvHost &host, const CvArgs &args) {
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  const std::string file = args.operand(0), table = args.get("table", ""), fieldName = args.get("field", "");
  const std::string text = cvAnsiOf(args.get("text", ""));
  if (int rc = cvCheckAnsiArgs(host, {file, table, fieldName, args.get("text", "")})) return rc;
  int opened;
  FORMMGR *doc = cvLoadOrNewForm(host, file, false, &opened);
  if (!doc) return opened;
  FMSETTABLESESSION(doc, doc->dataModel);
  int rc = CV_EXIT_OK;
  uint16_t field = 0;
  // The tables open as a form opens them for data: the filters saved with
  // the document become the links' structures, so that the copy changed
  // below keeps the filters of the other fields.
  const uint16_t flags = doc->docFlags, runMode = doc->runModeFlags;
  doc->docFlags &= static_cast<uint16_t>(~DF_DESIGNMODE);
  doc->runModeFlags |= RMF_TABLESOPENED;
  uint16_t tablesOpened = FMOPENALLTABLES(doc);
  TABLELINK *l = tablesOpened ? nullptr : FMTABLEFROMNAME(doc, cvAnsiOf(table).c_str(), 1);
  if (tablesOpened) {
    host.showPendingErrors();
    rc = host.fail(tablesOpened, table);
  } else if (!l) {
    rc = host.wrongArgs("--table " + table + ": nicht im Datenmodell");
  } else if (!(field = FMFIELDNUMBER(l, cvAnsiOf(fieldName).c_str(), 0))) {
    rc = host.wrongArgs("--field " + fieldName + ": kein Feld von " + table);
  } else if (uint16_t e = setFieldFilter(host, doc, l, field, text, args.get("text", ""), rc); e && !rc) {
    rc = host.fail(e, fieldName);
  }
  FMCLOSEALLTABLES(doc);
  doc->docFlags = flags, doc->runModeFlags = runMode;
  if (!rc) rc = cvSaveForm(host, doc, file, text.empty() ? "Filter entfernt" : "Filter gespeichert");
  return cvCloseForm(host, doc, rc);
}

} // namespace

CV_HOST_COMMAND_SPEC("filter compile", "Einen Filterausdruck übersetzen und den Filterbaum zeigen",
                     runFilterCompile,
                     {.operands = "TABELLE FELD TEXT",
                      .min = 3,
                      .max = 3,
                      .details = "Zeigt den Filterbaum hexadezimal und als Ausdruck, oder die Meldung des "
                                 "Übersetzers mit der Stelle, an der er anhielt.\n"});
CV_HOST_COMMAND_SPEC("form filter", "Den Filter eines Felds im Datenmodell einer Dokumentdatei setzen",
                     runFormFilter,
                     {.operands = "DATEI",
                      .min = 1,
                      .max = 1,
                      .options = {
                          cvRequired(cvText("table", "TABELLE", "Tabelle (oder Moniker) im Datenmodell")),
                          cvRequired(cvText("field", "FELD", "Feld der Tabelle")),
                          cvRequired(cvText("text", "TEXT", "Filterausdruck; leer: Filter entfernen"))}});

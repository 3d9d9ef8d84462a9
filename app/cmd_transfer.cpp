// cvhost import / export: moves data between text files and tables
// through the transfer library, as the host application does: the entry
// is initialised once, INITIALIZESTRUCTURE makes a request with the
// defaults of WIN.INI [intl], the options fill it, and DOIMPORTENGINE or
// DOEXPORTENGINE runs it. The result text of the library is printed; an
// error prints its German text with its code and the command fails.
//
//   import [--type delimited|fixed|xls|wks|wk1|wkt|wt1|wb1] [--sep C] [--quote C|none]
//          [--charset ansi|oem|utf8] [--table-kind native|dbase] [--spec TABLE]
//          [--range NAME|A1:C9] [--names]
//          [--append] [--every-field-quoted] [--silent] FILE TABLE
//   export [--type delimited|fixed|xls|wks|wk1|wkt|wt1|wb1|dos-table] [--sep C] [--quote C|none]
//          [--charset ansi|oem] [--spec TABLE] [--names] [--every-field-quoted]
//          [--silent] TABLE FILE
//
// --range takes a spreadsheet's block by its corners or by the name of one
// of its ranges (cmd_sheet.cpp); without it the whole sheet is taken.
// --names: the block's first row names the fields (import), or the field
// names are written as the first row (export); worksheets only.
//
// Without --type the type comes from the file name (spreadsheet
// extensions); a name without one of them is taken as delimited text. A
// question (overwrite) is answered by the answer script (--answers) or by
// --yes; without either it keeps the existing table or file and the
// command fails (src/questions.cpp). --silent asks nothing and replaces.
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include <cvnrtran.h>

#include <cstdio>
#include <cstring>
#include <fstream>

// The range of a spreadsheet import (cmd_sheet.cpp).
int cvSheetApplyRange(TransferRequest *r, const std::string &range, std::string *error);

namespace {

// One character of an option: "tab" and "\t" name the tab.
bool charOption(const std::string &v, char *out) {
  std::string a = cvToAnsi(v);
  if (v == "tab" || v == "\\t") {
    *out = '\t';
    return true;
  }
  if (a.size() != 1) return false;
  *out = a[0];
  return true;
}

// Frees a request with what the library hung on it: the range list of a
// sheet's scan (also the one a silent import makes itself) and a
// notebook's style table.
void freeRequest(TransferRequest *r) {
  CLEANUPLINKEDLIST(nullptr, r);
  SrvFree(r->styleTable);
  SrvFree(r);
}

int runTransfer(CvHost &host, const CvArgs &a, bool import) {
  std::string file, table, spec, error;
  if (!cvAnsiName(a.operand(import ? 0 : 1), &file, &error) ||
      !cvAnsiName(a.operand(import ? 1 : 0), &table, &error) || !cvAnsiName(a.get("spec"), &spec, &error))
    return host.wrongArgs(error);
  // The errors of the transfer name what it moves.
  CvErrorSubject about(host, a.operand(0) + " → " + a.operand(1));
  HWND frame = host.frameWindow();
  uint16_t owner = uint16_t(reinterpret_cast<uintptr_t>(frame));
  VOLTANEENTRY(owner, 0, 0, nullptr);
  TransferRequest *r = nullptr;
  if (!INITIALIZESTRUCTURE(owner, &r, 0)) return host.showPendingErrors();
  r->ownerWindow = owner;
  r->errorContext = SrvErrorContextOf(frame);

  std::snprintf(r->fileName, sizeof r->fileName, "%s", file.c_str());
  std::snprintf(r->tableName, sizeof r->tableName, "%s", table.c_str());
  auto bad = [&](const std::string &text) {
    freeRequest(r);
    return host.wrongArgs(text);
  };
  if (file.size() >= sizeof r->fileName || table.size() >= sizeof r->tableName) return bad("Name zu lang");

  static const struct {
    const char *name;
    uint16_t type;
  } kTypes[] = {{"delimited", TFT_DELIMITED},
                {"fixed", TFT_FIXED},
                {"xls", TFT_XLS},
                {"wk1", TFT_WK1},
                {"wks", TFT_WKS},
                {"wkt", TFT_WKT},
                {"wt1", TFT_WT1},
                {"wb1", TFT_WB1},
                {"dos-table", TFT_DOSTABLE}};
  if (!a.has("type")) {
    FILETYPEBYNAME(r);
    if (r->fileType == TFT_UNKNOWN) r->fileType = TFT_DELIMITED;
  }
  for (const auto &t : kTypes)
    if (a.get("type") == t.name) r->fileType = t.type;
  if (a.get("charset") == "utf8" && (!import || r->fileType != TFT_DELIMITED))
    return bad("--charset utf8 gilt nur beim Import von Text mit Trennzeichen");
  // Text files have no row of names: --names would be silently ignored.
  if (a.has("names") && (r->fileType == TFT_DELIMITED || r->fileType == TFT_FIXED))
    return bad("--names gilt nur für Tabellenkalkulationen");
  if (a.has("sep") && !charOption(a.get("sep"), &r->separator)) return bad("--sep: ein Zeichen (oder tab)");
  if (a.get("quote") == "none")
    r->quote = 0;
  else if (a.has("quote") && !charOption(a.get("quote"), &r->quote))
    return bad("--quote: ein Zeichen oder none");
  const std::string charset = a.get("charset", "ansi");
  r->ansi = charset == "ansi" ? 1 : charset == "utf8" ? TRANSFER_CHARSET_UTF8 : 0;
  if (a.has("table-kind")) r->tableKind = a.get("table-kind") == "dbase" ? TTK_DBASE : TTK_NATIVE;
  if (a.has("spec")) {
    if (spec.size() >= sizeof r->specTable) return bad("--spec: Name zu lang");
    std::snprintf(r->specTable, sizeof r->specTable, "%s", spec.c_str());
  }
  r->append = a.has("append") ? 1 : 0;
  r->silent = a.has("silent") ? 1 : 0;
  r->quoteAll = a.has("every-field-quoted") ? 1 : 0;
  r->fieldNamesRow = a.has("names") ? 1 : 0;
  if (import) {
    std::string rangeError;
    int rc = cvSheetApplyRange(r, cvToAnsi(a.get("range")), &rangeError);
    if (rc == 1) return bad(rangeError);
    if (rc) {
      int shown = host.showPendingErrors();
      freeRequest(r);
      return shown == CV_EXIT_OK ? host.fail(uint16_t(rc)) : shown;
    }
  }

  host.frame().clearLog();
  uint16_t rc = import ? DOIMPORTENGINE(r) : DOEXPORTENGINE(r);
  freeRequest(r);
  if (rc == 1) {
    host.out(import ? "Abgebrochen: die vorhandene Tabelle bleibt unverändert."
                    : "Abgebrochen: die vorhandene Datei bleibt unverändert.");
    return CV_EXIT_FAILURE;
  }
  if (rc != 0) {
    int shown = host.showPendingErrors();
    if (shown == CV_EXIT_OK) return host.fail(rc);
    return shown;
  }
  // Warnings posted along the transfer (records skipped, rows cut) mean
  // that not everything arrived: they are shown in place of the success
  // text, and the command fails.
  uint16_t pending = 0;
  SrvErrorPending(SrvErrorContextOf(frame), &pending);
  if (pending) return host.showPendingErrors();
  std::string status = host.frame().statusText(0);
  if (!status.empty()) host.outAnsi(status.c_str());
  return CV_EXIT_OK;
}

int runImport(CvHost &host, const CvArgs &args) { return runTransfer(host, args, true); }
int runExport(CvHost &host, const CvArgs &args) { return runTransfer(host, args, false); }

int demoTransfer(CvHost &host) {
  std::string in = host.workdir() + "/artikel.txt";
  {
    std::ofstream f(in, std::ios::binary);
    f << "\"Schraube M4\";0,25;1200;01.03.1995\r\n"
         "\"Mutter M4\";0,10;800;15.03.1995\r\n"
         "\"D\xC3\xBC"
         "bel \"\"6 mm\"\"\";0,05;5000;02.04.1995\r\n";
  }
  // The demo file is written as UTF-8 above for readability; the import
  // takes ANSI text, so convert it first.
  {
    std::ifstream f(in, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::ofstream o(in, std::ios::binary | std::ios::trunc);
    o << cvToAnsi(text);
  }
  CvArgs importArgs, exportArgs;
  importArgs.addValue("sep", ";");
  importArgs.addOperand(in);
  importArgs.addOperand("ARTIKEL.DB");
  if (int rc = runImport(host, importArgs)) return rc;
  exportArgs.addValue("sep", ";");
  exportArgs.addOperand("ARTIKEL.DB");
  exportArgs.addOperand(host.workdir() + "/artikel_export.txt");
  return runExport(host, exportArgs);
}

} // namespace

#define CV_TRANSFER_TYPES "delimited|fixed|xls|wks|wk1|wkt|wt1|wb1"
CV_HOST_COMMAND_SPEC(
    "import", "Textdatei oder Arbeitsblatt in eine Tabelle importieren", runImport,
    {.operands = "DATEI TABELLE",
     .min = 2,
     .max = 2,
     .options = {
         cvChoice("type", CV_TRANSFER_TYPES, "Dateityp (Standard: nach der Endung, sonst delimited)"),
         cvText("sep", "ZEICHEN", "Feldtrenner (tab für den Tabulator)"),
         cvText("quote", "ZEICHEN", "Textbegrenzer, none für keinen"),
         cvChoice("charset", "ansi|oem|utf8",
                  "Zeichensatz der Datei (Standard: ansi; UTF-8 und UTF-16 werden am Byte-Order-Mark, "
                  "UTF-8 auch ohne erkannt)"),
         cvChoice("table-kind", "native|dbase", "Art der neuen Tabelle"),
         cvText("spec", "TABELLE", "Feldlayout-Tabelle für festes Format (Standard: IMPORT.DB)"),
         cvText("range", "NAME|A1:C9",
                "Bereich eines Arbeitsblatts; im Notizbuch mit Seiten: A:A1:C:B10 oder A:A1..C:B10"),
         cvFlag("names", "die erste Zeile des Bereichs nennt die Felder"),
         cvFlag("append", "Datensätze an die vorhandene Tabelle anfügen (ganz oder gar nicht; übersprungene "
                          "Datensätze werden gezählt, Ausgang 1)"),
         cvFlag("every-field-quoted", "jedes Feld steht in Textbegrenzern"),
         cvFlag("silent", "ohne Fragen und Fortschrittsanzeige (Vorhandenes wird ersetzt)")}});
CV_HOST_COMMAND_SPEC(
    "export", "Tabelle in eine Textdatei oder ein Arbeitsblatt exportieren", runExport,
    {.operands = "TABELLE DATEI",
     .min = 2,
     .max = 2,
     .options = {cvChoice("type", CV_TRANSFER_TYPES "|dos-table",
                          "Dateityp (Standard: nach der Endung, sonst delimited)"),
                 cvText("sep", "ZEICHEN", "Feldtrenner (tab für den Tabulator)"),
                 cvText("quote", "ZEICHEN", "Textbegrenzer, none für keinen"),
                 cvChoice("charset", "ansi|oem", "Zeichensatz der Datei (Standard: ansi)"),
                 cvText("spec", "TABELLE", "Feldlayout-Tabelle für festes Format (Standard: EXPORT.DB)"),
                 cvFlag("names", "die Feldnamen als erste Zeile schreiben"),
                 cvFlag("every-field-quoted", "jedes Feld in Textbegrenzer setzen"),
                 cvFlag("silent", "ohne Fragen und Fortschrittsanzeige (Vorhandenes wird ersetzt)")}});
CV_DEMO_STEP(300,
             "Import und Export: Textdatei in Tabelle ARTIKEL und zur\xC3\xBC"
             "ck",
             demoTransfer);

// cvhost import / export: moves data between text files and tables
// through the transfer library, as the host application does: the entry
// is initialised once, INITIALIZESTRUCTURE makes a request with the
// defaults of WIN.INI [intl], the options fill it, and DOIMPORTENGINE or
// DOEXPORTENGINE runs it. The result text of the library is printed; an
// error prints its German text with its code and the command fails.
//
//   import [--type delimited|fixed|xls|wks|wk1|wkt|wt1|wb1] [--sep C] [--quote C|none]
//          [--charset ansi|oem] [--table-kind native|dbase] [--spec TABLE]
//          [--range NAME|A1:C9] [--names]
//          [--append] [--every-field-quoted] [--silent] FILE TABLE
//   export [--type delimited|fixed|xls|wks|wk1|wkt|wt1|wb1] [--sep C] [--quote C|none]
//          [--charset ansi|oem] [--spec TABLE] [--names] [--every-field-quoted]
//          [--silent] TABLE FILE
//
// --range takes a spreadsheet's block by its corners or by the name of one
// of its ranges (cmd_sheet.cpp); without it the whole sheet is taken.
// --names: the block's first row names the fields (import), or the field
// names are written as the first row (export).
//
// Without --type the type comes from the file name (spreadsheet
// extensions); a name without one of them is taken as delimited text. A
// question (overwrite) is answered by the dialog driver (--answers); the
// default answer is OK.
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include <cvnrtran.h>

#include <cstdio>
#include <cstring>
#include <fstream>

// The range of a spreadsheet import (cmd_sheet.cpp).
int cvSheetApplyRange(TransferRequest *r, const std::string &range, std::string *error);

namespace {

struct TransferArgs {
  std::string type, sep, quote, charset, kind, spec, range;
  bool append = false, silent = false, quoteAll = false, namesRow = false;
  std::vector<std::string> names;
};

bool parseArgs(const std::vector<std::string> &args, bool import, TransferArgs *a, std::string *error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &s = args[i];
    auto value = [&](std::string *out) {
      if (i + 1 >= args.size()) {
        *error = s + " braucht einen Wert";
        return false;
      }
      *out = args[++i];
      return true;
    };
    if (s == "--type") {
      if (!value(&a->type)) return false;
    } else if (s == "--sep") {
      if (!value(&a->sep)) return false;
    } else if (s == "--quote") {
      if (!value(&a->quote)) return false;
    } else if (s == "--charset") {
      if (!value(&a->charset)) return false;
    } else if (s == "--spec") {
      if (!value(&a->spec)) return false;
    } else if (s == "--table-kind" && import) {
      if (!value(&a->kind)) return false;
    } else if (s == "--append" && import)
      a->append = true;
    else if (s == "--range" && import) {
      if (!value(&a->range)) return false;
    } else if (s == "--names")
      a->namesRow = true;
    else if (s == "--silent")
      a->silent = true;
    else if (s == "--every-field-quoted")
      a->quoteAll = true;
    else if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
      *error = "unbekannte Option " + s;
      return false;
    } else
      a->names.push_back(s);
  }
  if (a->names.size() != 2) {
    *error = import ? "DATEI und TABELLE angeben" : "TABELLE und DATEI angeben";
    return false;
  }
  return true;
}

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

int runTransfer(CvHost &host, const std::vector<std::string> &args, bool import) {
  const char *usage = import ? "import [--type delimited|fixed|xls|wks|wk1|wkt|wt1|wb1] [--sep C] [--quote "
                               "C|none] [--charset ansi|oem] "
                               "[--table-kind native|dbase] [--spec TABELLE] [--range NAME|A1:C9] [--names] "
                               "[--append] [--silent] "
                               "DATEI TABELLE"
                             : "export [--type delimited|fixed|xls|wks|wk1|wkt|wt1|wb1] [--sep C] [--quote "
                               "C|none] [--charset ansi|oem] "
                               "[--spec TABELLE] [--names] [--silent] TABELLE DATEI";
  TransferArgs a;
  std::string error;
  if (!parseArgs(args, import, &a, &error)) return host.usage(error + "\n  " + usage);

  HWND frame = host.frameWindow();
  uint16_t owner = uint16_t(reinterpret_cast<uintptr_t>(frame));
  VOLTANEENTRY(owner, 0, 0, nullptr);
  TransferRequest *r = nullptr;
  if (!INITIALIZESTRUCTURE(owner, &r, 0)) return host.showPendingErrors();
  r->ownerWindow = owner;
  r->errorContext = SrvErrorContextOf(frame);

  std::string file = cvToAnsi(import ? a.names[0] : a.names[1]);
  std::string table = cvToAnsi(import ? a.names[1] : a.names[0]);
  std::snprintf(r->fileName, sizeof r->fileName, "%s", file.c_str());
  std::snprintf(r->tableName, sizeof r->tableName, "%s", table.c_str());
  auto bad = [&](const std::string &text) {
    SrvFree(r->styleTable);
    SrvFree(r);
    return host.usage(text + "\n  " + usage);
  };
  if (file.size() >= sizeof r->fileName || table.size() >= sizeof r->tableName) return bad("Name zu lang");

  if (a.type.empty()) {
    FILETYPEBYNAME(r);
    if (r->fileType == TFT_UNKNOWN) r->fileType = TFT_DELIMITED;
  } else if (a.type == "delimited")
    r->fileType = TFT_DELIMITED;
  else if (a.type == "fixed")
    r->fileType = TFT_FIXED;
  else if (a.type == "xls")
    r->fileType = TFT_XLS;
  else if (a.type == "wk1")
    r->fileType = TFT_WK1;
  else if (a.type == "wks")
    r->fileType = TFT_WKS;
  else if (a.type == "wkt")
    r->fileType = TFT_WKT;
  else if (a.type == "wt1")
    r->fileType = TFT_WT1;
  else if (a.type == "wb1")
    r->fileType = TFT_WB1;
  else
    return bad("unbekannter Typ " + a.type);
  if (!a.sep.empty() && !charOption(a.sep, &r->separator)) return bad("--sep: ein Zeichen");
  if (a.quote == "none")
    r->quote = 0;
  else if (!a.quote.empty() && !charOption(a.quote, &r->quote))
    return bad("--quote: ein Zeichen oder none");
  if (a.charset.empty() || a.charset == "ansi")
    r->ansi = 1;
  else if (a.charset == "oem")
    r->ansi = 0;
  else
    return bad("--charset ansi|oem");
  if (a.kind == "native")
    r->tableKind = TTK_NATIVE;
  else if (a.kind == "dbase")
    r->tableKind = TTK_DBASE;
  else if (!a.kind.empty())
    return bad("--table-kind native|dbase");
  if (!a.spec.empty()) {
    std::string spec = cvToAnsi(a.spec);
    if (spec.size() >= sizeof r->specTable) return bad("Name zu lang");
    std::snprintf(r->specTable, sizeof r->specTable, "%s", spec.c_str());
  }
  r->append = a.append ? 1 : 0;
  r->silent = a.silent ? 1 : 0;
  r->quoteAll = a.quoteAll ? 1 : 0;
  r->fieldNamesRow = a.namesRow ? 1 : 0;
  if (import) {
    std::string rangeError;
    int rc = cvSheetApplyRange(r, cvToAnsi(a.range), &rangeError);
    if (rc == 1) return bad(rangeError);
    if (rc) {
      int shown = host.showPendingErrors();
      SrvFree(r->styleTable);
      SrvFree(r);
      return shown == CV_EXIT_OK ? host.fail(uint16_t(rc)) : shown;
    }
  }

  host.frame().clearLog();
  uint16_t rc = import ? DOIMPORTENGINE(r) : DOEXPORTENGINE(r);
  SrvFree(r->styleTable); // a notebook scan's style table
  SrvFree(r);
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
  std::string status = host.frame().statusText(0);
  if (!status.empty()) host.outAnsi(status.c_str());
  // Warnings posted along a successful transfer (records skipped).
  host.showPendingErrors();
  return CV_EXIT_OK;
}

int runImport(CvHost &host, const std::vector<std::string> &args) { return runTransfer(host, args, true); }
int runExport(CvHost &host, const std::vector<std::string> &args) { return runTransfer(host, args, false); }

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
  if (int rc = runImport(host, {"--sep", ";", in, "ARTIKEL.DB"})) return rc;
  return runExport(host, {"--sep", ";", "ARTIKEL.DB", host.workdir() + "/artikel_export.txt"});
}

} // namespace

CV_HOST_COMMAND("import", "Textdatei in eine Tabelle importieren: import [Optionen] DATEI TABELLE",
                runImport);
CV_HOST_COMMAND("export", "Tabelle in eine Textdatei exportieren: export [Optionen] TABELLE DATEI",
                runExport);
CV_DEMO_STEP(300,
             "Import und Export: Textdatei in Tabelle ARTIKEL und zur\xC3\xBC"
             "ck",
             demoTransfer);

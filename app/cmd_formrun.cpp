// cvhost form run FILE --script S [--save OUT]
//
// Opens the document file as the host does (CREATEDESIGNMANAGER), gives it
// its window in data mode (CREATEFORMMGRWINDOW, which compiles the
// document's code and opens its tables on the first record) and carries out
// the window input of the script S (docs/answers.md: keys, text, clicks on
// named objects, menu commands, and `action NAME` lines that raise a
// built-in action on the active object, and `wait` lines that poll the
// engine's change notices as the host does when idle, optionally until a
// file exists), while the script's answer lines answer the dialogs met on
// the way. After each step the record status
// line is printed (and flushed, for a host that reads it as it comes): the
// table, the record's number and count, the mode, the active field, the
// status text and the values of the record the form shows.
//
// At the end the document leaves data mode, which posts an edited record;
// when the record cannot be posted (a method refuses, the engine refuses)
// and no answer line agrees to discard it, the record is not written, the
// command says so and ends with exit code 1. With --save the design is
// saved to OUT afterwards (the file itself is left as it was); an existing
// OUT is replaced only when the question about it is answered OK.
//
// Exit codes: 0 done; 1 a line failed (its error printed; the lines after it
// still run), the document could not be opened, could not enter
// data mode (its compile error with object, event, line and column), could
// not leave it, or could not be saved; 2 the script cannot be read, a line
// names an object the document does not have, an unknown action, or a
// wait for a file that did not appear within kWaitSeconds.
//
// OLE objects: `command 165` (to 169) runs the current object's verbs
// (recorded, printed as "OLE: ..." lines); with --ole-clipboard FILE the
// OLE library's clipboard holds FILE, which the paste command embeds.
#include <cvhost/command.h>
#include <cvhost/frame.h>

#include "design_frame.h"
#include "form_engine.h"

#include "table_codec.h"

#include <engbind.h>
#include <fmdatamode.h>
#include <fmrecord.h>
#include <fmwindow.h>
#include <rs2.h>
#include <srv.h>
#include <tablelink.h>
#include <win/dialogs.h>
#include <win/testhooks.h>
#include <windows.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWindowWidth = 800, kWindowHeight = 600; // pixels
constexpr int kWaitSeconds = 30;                       // the longest wait for a file
constexpr useconds_t kWaitPollMicros = 20000;          // between two polls while waiting

// " | Werte: V1, V2 ..." of the record the link's buffer holds (what the
// form shows), as `table dump` writes values (1252); nothing off a record.
std::string valuesOf(TABLELINK *l) {
  if (!l->cursor || !l->record || !(l->state & RS_VALID) || (l->state & (RS_BOF | RS_EOF))) return "";
  std::string out = " | Werte:";
  for (uint16_t n = 1; n <= l->props.fieldCount; ++n)
    if (const FLDDESC *f = FMFLDDESC(l, n))
      out += (n > 1 ? ", " : " ") + cvToCodePage(1252, cvtable::fieldText(l->cursor, *f, l->record, 1252));
  return out;
}

// The record status line (1252): table, record n of m, mode, field, status text.
std::string statusLine(CvHost &host, FORMMGR *d) {
  std::string line;
  if (TABLELINK *l = d->dataModel) {
    line = std::string(l->tableName ? l->tableName : "?");
    if (l->state & RS_NOREC)
      line += ": kein Datensatz";
    else {
      int32_t n = FMSEQNO(l), of = FMNUMBERRECORDS(l);
      if (n < 0 || of < 0) cvCountThroughClone(l, &n, &of);
      if ((l->state & RS_INSERTING) && FMNUMBERRECORDS(l) < 0) ++of; // the new record is not in the table yet
      line += ": Datensatz " + std::to_string(n) + " von " + std::to_string(of);
    }
    if (l->state & RS_INSERTING) line += ", neu";
    if (l->state & RS_LOCKED) line += ", gesperrt";
  } else {
    line = "ohne Tabellen";
  }
  line += d->runFlags & RF_EDITMODE ? " | Editieren" : " | Anzeigen";
  if (d->activeObject && d->activeObject != d)
    line += " | Feld \"" + std::string(Rs2GetObjectName(d->activeObject)) + "\"";
  std::string text = host.frame().statusText(0);
  if (!text.empty()) line += " | " + text;
  if (d->dataModel) line += valuesOf(d->dataModel);
  return line;
}

// The document of a form window (its window word), null once it is gone.
FORMMGR *documentOf(HWND w) {
  return IsWindow(w) ? reinterpret_cast<FORMMGR *>(GetWindowLongPtr(w, FMWND_DOCUMENT)) : nullptr;
}

// The host's idle moment: the engine's change notices are polled and the
// window handles the commands they posted.
void idlePoll() {
  cvHostEngineIdle();
  CvTestPumpUntilIdle(0);
}

// wait ["FILE"]: idle polls until the file exists (another process says it
// has done its part), then one more.
// The script's text is 1252; the file's name on disk is UTF-8.
int waitStep(const CvInputStep &s, const std::string &script) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWaitSeconds);
  const std::string path = cvToUtf8(s.text);
  while (!path.empty() && access(path.c_str(), F_OK) != 0) {
    if (SrvInterruptRequested()) return CV_EXIT_FAILURE; // Ctrl-C ends the wait at the next poll
    if (std::chrono::steady_clock::now() > deadline)
      return cvScriptError(script, s.line,
                           "keine Datei \"" + path + "\" nach " + std::to_string(kWaitSeconds) + " s");
    idlePoll();
    usleep(kWaitPollMicros);
  }
  idlePoll();
  return CV_EXIT_OK;
}

// One input step on the running document.
int runStep(CvHost &host, FORMMGR *d, const CvInputStep &s, const std::string &script) {
  if (s.kind == CvInputStep::Wait) return waitStep(s, script);
  if (s.kind != CvInputStep::Action) return cvRunWindowInput(host, d, {s}, script);
  uint16_t code = FDMactionCodeByName(s.text.c_str());
  if (!code) return cvScriptError(script, s.line, "keine Aktion \"" + s.text + "\"");
  FDMDOACTION(d, nullptr, code);
  CvTestPumpUntilIdle(0);
  return CV_EXIT_OK;
}

// After Ctrl-C, or a record that could not be posted: the edit in progress
// is dropped as the cancel action drops it, so that closing the window
// (which leaves data mode by force) posts nothing.
void dropPendingEdit(FORMMGR *d) {
  if (!(d->runFlags & RF_RECORDLOCKED)) return;
  FDMDOACTION(d, nullptr, ACT_CANCEL_RECORD);
  CvTestPumpUntilIdle(0);
}

// Leaves data mode, posting the edited record; false when it stays.
bool leaveDataMode(CvHost &host, FORMMGR *d) {
  if (FDMEXITDATAMODE(d, 0)) return true;
  host.showPendingErrors();
  std::fprintf(stderr, "cvhost: Datensatz nicht eingetragen: das Dokument bleibt im Anzeigemodus\n");
  return false;
}

int runFormRun(CvHost &host, const CvArgs &args) {
  std::string file = args.operand(0), script = args.get("script", ""), out = args.get("save", "");
  if (!cvUseAnswerScript(script)) return CV_EXIT_USAGE;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  // A file on the OLE library's clipboard, for the script's paste commands.
  if (args.has("ole-clipboard"))
    if (VOLESERVICE *ole = cvOleService(host))
      VoleClipboardSetFile(ole, cvAnsiOf(args.get("ole-clipboard", "")).c_str());
  int opened;
  FORMMGR *d = cvOpenDesignManager(host, file, &opened);
  if (!d) return opened;
  std::string title = Rs2GetDocumentTitle(d);
  HWND outer = CreateWindow("STATIC", title.empty() ? "Formular" : title.c_str(), WS_VISIBLE, 0, 0,
                            kWindowWidth, kWindowHeight, nullptr, nullptr, nullptr, nullptr);
  if (!outer) {
    Rs2DestroyObject(d);
    return host.fail(SRVERR_FAILED, "CreateWindow");
  }
  HWND w = cvCreateFormWindow(outer, d, 0, kWindowWidth, kWindowHeight);
  if (!w || (d = documentOf(w)) == nullptr || (d->docFlags & DF_DESIGNMODE)) {
    if (IsWindow(outer)) DestroyWindow(outer);
    int shown = host.showPendingErrors();
    return shown ? shown : host.fail(SRVERR_FAILED, file);
  }
  SetFocus(w);
  CvTestPumpUntilIdle(0);
  host.outAnsi(("Start: " + statusLine(host, d)).c_str());
  std::fflush(stdout);
  int rc = CV_EXIT_OK;
  bool lineFailed = false; // a line that printed an error: the rest runs, the command fails
  for (const CvInputStep &s : CvAnswerScriptInput()) {
    if (SrvInterruptRequested()) break;
    int printed = host.errorsPrinted();
    if ((rc = runStep(host, d, s, script)) != CV_EXIT_OK) break;
    cvOleJournal(host);                            // what the step's OLE verbs did
    if (!IsWindow(w) || documentOf(w) != d) break; // the script closed it
    host.showPendingErrors();
    lineFailed = lineFailed || host.errorsPrinted() != printed;
    host.outAnsi(("Zeile " + std::to_string(s.line) + ": " + statusLine(host, d)).c_str());
    std::fflush(stdout);
    if (CvAnswerScriptErrors()) {
      rc = CV_EXIT_USAGE;
      break;
    }
  }
  if (SrvInterruptRequested() && IsWindow(w) && documentOf(w) == d) {
    dropPendingEdit(d);
    rc = CV_EXIT_FAILURE; // nothing is saved; the host reports the break
  }
  if (IsWindow(w) && documentOf(w) == d) {
    if (rc == CV_EXIT_OK && !leaveDataMode(host, d)) {
      rc = CV_EXIT_FAILURE;
      dropPendingEdit(d); // not posted, as printed: closing the window must not post it
    }
    if (rc == CV_EXIT_OK) {
      FMDESIGNMODE(d);
      if (!out.empty()) out = cvSavedFileName(d->designType, out); // the name the save writes
      if (!out.empty()) rc = cvMayReplaceFile(host, out);
      if (!out.empty() && rc == CV_EXIT_OK) rc = cvSaveForm(host, d, out);
    }
  }
  if (IsWindow(outer)) DestroyWindow(outer); // the document goes with its window (leaving data mode by force)
  int shown = host.showPendingErrors();
  if (rc == CV_EXIT_OK && lineFailed) rc = CV_EXIT_FAILURE;
  return rc == CV_EXIT_OK ? shown : rc;
}

} // namespace

CV_HOST_COMMAND_SPEC(
    "form run",
    "ein Dokument im Anzeigemodus auf seinen Tabellen öffnen und die Eingaben eines Skripts ausführen",
    runFormRun,
    {.operands = "DATEI",
     .min = 1,
     .max = 1,
     .options = {cvRequired(cvText("script", "SKRIPT", "Eingaben und Antworten (docs/answers.md)")),
                 cvText("save", "ZIEL", "den Entwurf danach in diese Datei speichern"),
                 cvText("ole-clipboard", "DATEI",
                        "diese Datei in die OLE-Zwischenablage legen (zum Einfügen)")},
     .details =
         "Eine Zeile, die nicht gelingt, wird gemeldet; die übrigen laufen weiter, der Befehl endet mit 1.\n"
         "Aktionen (action NAME, oder die Nummer):\n"
         "  MOVE_LEFT MOVE_RIGHT MOVE_UP MOVE_DOWN MOVE_WORDLEFT MOVE_WORDRIGHT MOVE_HOME MOVE_END\n"
         "  MOVE_LINESTART MOVE_LINEEND MOVE_TOP MOVE_BOTTOM MOVE_PAGETOP MOVE_FWD3 MOVE_BACK3\n"
         "  MOVE_PAGEBOTTOM DELETE_LEFT DELETE_RIGHT DELETE_WORDLEFT CLEAR CUT COPY PASTE COMMIT_FIELD\n"
         "  UNDO_FIELD TOGGLE_INSERT CUT_TO_FILE COPY_TO_FILE PASTE_FROM_FILE DITTO FIELD_CONTENT\n"
         "  SCROLL_LINELEFT SCROLL_LINERIGHT SCROLL_LINEUP SCROLL_LINEDOWN SCROLL_PAGELEFT SCROLL_PAGERIGHT\n"
         "  SCROLL_PAGEUP SCROLL_PAGEDOWN SCROLL_PAGELEFT2 SCROLL_PAGERIGHT2 PAGEUP PAGEDOWN NEXT_PAGE\n"
         "  PREV_PAGE ROTATE_COLUMNS\n"
         "  NEXT_FIELD PREV_FIELD NEXT_GROUP PREV_GROUP ENTER FIELD_FIRST FIELD_LAST FIELD_UP FIELD_DOWN\n"
         "  FIELD_LEFT FIELD_RIGHT\n"
         "  FIELD_PROPERTIES HELP FIELDVIEW FIELDVIEW_ON FIELDVIEW_OFF LIST_SELECT MEMOVIEW MEMOVIEW_ON\n"
         "  MEMOVIEW_OFF PERSISTVIEW PERSISTVIEW_ON PERSISTVIEW_OFF\n"
         "  OLE_ACTION OLE_INSERT_LINK OLE_PASTE_SPECIAL OLE_UPDATE_LINK\n"
         "  NEXT_RECORD PREV_RECORD NEXT_SET PREV_SET FIRST_RECORD LAST_RECORD EDIT_ON EDIT_OFF LOCK_RECORD\n"
         "  POST_RECORD CANCEL_RECORD TOGGLE_LOCK INSERT_RECORD DELETE_RECORD TOGGLE_EDIT POST_KEEPLOCK\n"
         "  SHOWDELETED_ON SHOWDELETED_OFF TOGGLE_SHOWDELETED NEXT_SET10 PREV_SET10 TOP_RECORD "
         "BOTTOM_RECORD\n"
         "  UNDELETE_RECORD TOGGLE_DELETE\n"
         "  LOOKUP LOCATE_VALUE LOCATE_NEXT LOCATE_REPLACE LOCATE_RECNO FILTER_TABLES LOOKUP_FILL\n"
         "  EXIT_RUN PRINT RECORD_NOTICE NOTE_MOVED NOTE_CHANGED NOTE_RESYNCHED\n"});

// cvhost table view TABLE [--png OUT] [--record N] [--script S]
//
// Shows the table in the table view (host/view: one column per field, one
// row per record, memo cells painted by the forms engine's memo services)
// in the host's frame, from record N on (default 1). --script carries out
// the window input of an answer script (docs/answers.md) on the view: a
// click at X,Y (pixels of the view) on a memo cell opens its editor, text
// and keys go to the window that has the focus (the editor while one is
// open), F2 writes the edited memo into the record and closes the editor,
// Esc closes it and keeps the record. An editor still open at the end
// writes its memo as F2 would. --png saves the view as PNG afterwards.
// Exit 0; 1 when the table does not open or a memo cannot be written
// (the record stays as it was); 2 for a script line the view cannot do.
#include <cvhost/args.h>
#include <cvhost/command.h>

#include "form_engine.h"

#include <cvtableview.h>
#include <engbind.h>
#include <fmmemo.h>
#include <win/dialogs.h>
#include <win/testhooks.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

enum : int { VIEW_W = 900, VIEW_H = 420 };

// The editor document holds one page with the text object on it.
const char *editedText(void *editor, size_t *length) {
  RS2OBJECT *page = editor ? static_cast<FORMMGR *>(editor)->head.firstChild : nullptr;
  void *text = page ? page->firstChild : nullptr;
  return text ? Rs2GetObjectText(text, length) : (*length = 0, nullptr);
}

const CVTVMEMOSERVICES kServices = {
    [](uintptr_t w, const void *cell, uintptr_t dc, const RS2MEMO *memo, const void *font, uintptr_t host) {
      return TVPAINTMEMO(w, static_cast<const RECT16 *>(cell), dc, memo, static_cast<const MWFONT *>(font),
                         host);
    },
    [](uintptr_t parent, const void *cell, RS2MEMO *memo, uint16_t editable, uint32_t colour,
       const char *text, uint16_t subtype, const void *font, uintptr_t host) -> void * {
      return TVBEGINEDITMEMO(parent, static_cast<const RECT16 *>(cell), memo, editable, colour, text, subtype,
                             static_cast<const MWFONT *>(font), host);
    },
    [](void *editor) { return TVENDEDITMEMO(static_cast<FORMMGR *>(editor)); },
    editedText,
};

struct Table {
  ENGDB db = 0;
  ENGCUR cur = 0;
  ~Table() {
    if (cur) EngCloseCursor(&cur);
    if (db) EngCloseDatabase(&db);
  }
};

void post(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (IsWindow(w)) PostMessage(w, m, wp, lp);
  CvTestPumpUntilIdle(0);
}

// One input line on the view; the focused window takes keys and text.
int runStep(HWND view, const CvInputStep &s, const std::string &script) {
  HWND focus = GetFocus() ? GetFocus() : view;
  switch (s.kind) {
  case CvInputStep::Click:
    if (!s.from.point)
      return cvScriptError(script, s.line, "die Tabellenansicht hat keine benannten Objekte");
    post(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(s.from.x, s.from.y));
    post(view, WM_LBUTTONUP, 0, MAKELPARAM(s.from.x, s.from.y));
    return CV_EXIT_OK;
  case CvInputStep::Key:
    post(focus, WM_KEYDOWN, s.vk, 1);
    post(GetFocus() ? GetFocus() : view, WM_KEYUP, s.vk, 0xC0000001);
    return CV_EXIT_OK;
  case CvInputStep::Text:
    for (unsigned char c : s.text) post(focus, WM_CHAR, c, 1);
    return CV_EXIT_OK;
  default: return cvScriptError(script, s.line, "die Tabellenansicht nimmt nur Klicks, Tasten und Text");
  }
}

int runTableView(CvHost &host, const CvArgs &args) {
  std::string table, error, png = args.get("png", ""), script = args.get("script", "");
  if (!cvAnsiName(args.operand(0), &table, &error)) return host.wrongArgs(error);
  if (png.empty() && script.empty()) return host.wrongArgs("--png oder --script angeben");
  if (!script.empty() && !cvUseAnswerScript(script)) return CV_EXIT_USAGE;
  if (!cvStartFormEngine(host)) return host.fail(SRVERR_FAILED, "REGISTERFORMOBJECTS");
  Table t;
  if (uint16_t rc = EngOpenDatabase(cvToAnsi(host.workdir()).c_str(), nullptr, 0, 1, nullptr, 0, nullptr,
                                    nullptr, &t.db))
    return host.fail(rc, host.workdir());
  if (uint16_t rc = EngOpenTable(t.db, table.c_str(), nullptr, nullptr, nullptr, 0,
                                 script.empty() ? ENG_OPEN_READONLY : ENG_OPEN_READWRITE, ENG_SHARE_SHARED,
                                 ENG_XLT_FIELD, 0, nullptr, &t.cur))
    return host.fail(rc, args.operand(0));
  HWND frame = host.frameWindow(), view = nullptr;
  if (uint16_t rc = CvTableViewOpen(frame, t.cur, &kServices, uintptr_t(frame), 0, 0, VIEW_W, VIEW_H, &view))
    return host.fail(rc, args.operand(0));
  CvTableViewScrollTo(view, uint32_t(args.integer("record", 1)));
  UpdateWindow(view);
  int rc = CV_EXIT_OK;
  for (const CvInputStep &s : script.empty() ? std::vector<CvInputStep>{} : CvAnswerScriptInput())
    if ((rc = runStep(view, s, script)) != CV_EXIT_OK) break;
  if (!rc && CvTableViewEditor(view)) post(view, WM_KEYDOWN, VK_F2, 0); // an open editor writes its memo
  if (!rc && CvTableViewLastError(view)) rc = host.fail(CvTableViewLastError(view), args.operand(0));
  if (!rc && !png.empty()) {
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    if (!CvSaveWindowPng(view, png.c_str()))
      rc = host.fail(SRVERR_FAILED, png);
    else
      host.out("Bild: " + png);
  }
  DestroyWindow(view);
  return rc;
}

// Demo: a table of notes with a plain and a formatted memo, in the table
// view; then a note edited in place and the table dumped.
int demoTableView(CvHost &host) {
  std::string dir = cvDemoPictureDir(host);
  std::string tsv = host.workdir() + "/notizen.tsv";
  // Backslashes of the RTF are doubled, as table load reads them.
  if (FILE *f = std::fopen(tsv.c_str(), "wb")) {
    std::fputs(
        "Nr\tBetreff\tNotiz\tText\n"
        "1\tLieferung\tKommt am Montag, bitte Rampe 2 frei halten.\t{\\\\rtf1\\\\ansi {\\\\b Eilt:} Rampe "
        "2}\n"
        "2\tRechnung\tZahlbar in 30 Tagen ohne Abzug.\t{\\\\rtf1\\\\ansi Skonto {\\\\i 2 %} bei 10 Tagen}\n"
        "3\tBesuch\tHerr Albers kommt um 10 Uhr.\tBitte Kaffee bereitstellen.\n",
        f);
    std::fclose(f);
  }
  // A memo edited in place: a click on record 3's note, more text, F2.
  std::string script = host.workdir() + "/notiz-bearbeiten.txt";
  if (FILE *f = std::fopen(script.c_str(), "wb")) {
    std::fputs("click 300,170\ntext \" Milch und Zucker.\"\nkey F2\n", f);
    std::fclose(f);
  }
  std::vector<std::vector<std::string>> steps = {
      {"table", "create", "NOTIZEN", "Nr:I", "Betreff:A20", "Notiz:M", "Text:F", "--key", "1"},
      {"table", "load", "NOTIZEN", tsv},
      {"table", "view", "NOTIZEN", "--png", dir + "/table-view.png"},
      {"table", "view", "NOTIZEN", "--script", script},
      {"table", "dump", "NOTIZEN"}};
  return cvRunCommands(host, steps);
}

} // namespace

CV_HOST_COMMAND_SPEC("table view", "Tabelle in der Tabellenansicht zeigen, Memos darin bearbeiten",
                     runTableView,
                     {.operands = "TABELLE",
                      .min = 1,
                      .max = 1,
                      .options = {cvText("png", "BILD", "die Ansicht als PNG speichern"),
                                  cvInteger("record", "N", 1, 2000000000, "ab diesem Datensatz zeigen"),
                                  cvText("script", "SKRIPT", "Klicks, Tasten und Text (docs/answers.md)")}});
CV_DEMO_STEP(847, "Tabellenansicht: Memos und formatierte Memos, von den Memodiensten gezeichnet",
             demoTableView);

// The print dialogs of the host (srvprint.h): "Report drucken" and
// "Formular drucken", one in-memory template for both.
//
// Controls: 101 first page, 102 last page (empty or 0: to the end), 103
// copies, 104 every n-th page, 105 reverse order (check box), 106 the
// printer makes the copies (check box). They run through the Windows
// layer's dialogs, so an answer script answers them by caption
// (`dialog "Report drucken" | set 101 "2" | check 105 | press OK`); without
// an answer the default button OK prints with the job as it came. A field
// that does not hold a number keeps the job's value; OK writes the fields
// back into the job, Abbruch leaves the job alone and answers
// SRVERR_CANCELLED.
#include <srv.h>
#include <srvprint.h>

#ifdef CVSRV_WITH_WIN
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <win/le.h>

namespace {

#ifdef CVSRV_WITH_WIN

enum : uint16_t {
  kFirst = 101,
  kLast = 102,
  kCopies = 103,
  kEvery = 104,
  kReverse = 105,
  kPrinterCopies = 106,
};

void addText(std::string &t, const char *s) { t.append(s, std::strlen(s) + 1); }
void addControl(std::string &t, int16_t x, int16_t y, int16_t cx, int16_t cy, uint16_t id, uint32_t style,
                const char *cls, const char *text) {
  for (int16_t v : {x, y, cx, cy}) CvAppendLe16(t, static_cast<uint16_t>(v));
  CvAppendLe16(t, id);
  CvAppendLe32(t, style | WS_CHILD | WS_VISIBLE);
  CvAppendLe32(t, 0);
  addText(t, cls);
  addText(t, text);
}

void addField(std::string &t, int16_t y, uint16_t id, const char *label) {
  addControl(t, 8, int16_t(y + 2), 80, 10, uint16_t(id + 100), SS_LEFT, "STATIC", label);
  addControl(t, 92, y, 50, 12, id, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "EDIT", "");
}

std::string printTemplate(const char *caption) {
  std::string t;
  CvAppendLe32(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
  CvAppendLe32(t, 0);
  CvAppendLe16(t, 12);
  for (int16_t v : {40, 40, 160, 136}) CvAppendLe16(t, static_cast<uint16_t>(v));
  addText(t, "");
  addText(t, "");
  addText(t, caption);
  CvAppendLe16(t, 8);
  addText(t, "MS Sans Serif");
  addField(t, 8, kFirst, "&Von Seite:");
  addField(t, 24, kLast, "&Bis Seite:");
  addField(t, 40, kCopies, "&Kopien:");
  addField(t, 56, kEvery, "&Jede n-te Seite:");
  addControl(t, 8, 74, 144, 12, kReverse, WS_TABSTOP | BS_AUTOCHECKBOX, "BUTTON", "&Umgekehrte Reihenfolge");
  addControl(t, 8, 88, 144, 12, kPrinterCopies, WS_TABSTOP | BS_AUTOCHECKBOX, "BUTTON",
             "Kopien vom &Drucker");
  addControl(t, 20, 110, 56, 16, IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, "BUTTON", "OK");
  addControl(t, 84, 110, 56, 16, IDCANCEL, WS_TABSTOP | BS_PUSHBUTTON, "BUTTON", "Abbruch");
  return t;
}

PRINTJOB *g_job = nullptr; // the modal dialog running (one at a time)

void setNumber(HWND dialog, int id, long value) {
  char text[24];
  std::snprintf(text, sizeof text, "%ld", value);
  SetDlgItemText(dialog, id, text);
}

// The field's number when it holds one; empty counts as 0 for the last page.
bool number(HWND dialog, int id, long &out, bool emptyIsZero) {
  char text[24] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  if (!text[0]) {
    if (emptyIsZero) out = 0;
    return emptyIsZero;
  }
  char *end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (*end || v < 0 || v > 0x7FFFFFFFL) return false;
  out = v;
  return true;
}

void fill(HWND dialog, const PRINTJOB &j) {
  setNumber(dialog, kFirst, j.firstPage < 1 ? 1 : j.firstPage);
  if (j.lastPage > 0) setNumber(dialog, kLast, j.lastPage);
  setNumber(dialog, kCopies, j.copies < 1 ? 1 : j.copies);
  setNumber(dialog, kEvery, j.every < 1 ? 1 : j.every);
  CheckDlgButton(dialog, kReverse, (j.flags & PJF_REVERSE) ? 1 : 0);
  CheckDlgButton(dialog, kPrinterCopies, (j.flags & PJF_PRINTERCOPIES) ? 1 : 0);
}

void take(HWND dialog, PRINTJOB &j) {
  long v = 0;
  if (!(j.flags & PJF_ONEPAGE)) {
    if (number(dialog, kFirst, v, false)) j.firstPage = int32_t(v);
    if (number(dialog, kLast, v, true)) j.lastPage = int32_t(v);
  }
  if (number(dialog, kCopies, v, false) && v <= 0x7FFF) j.copies = uint16_t(v);
  if (number(dialog, kEvery, v, false) && v <= 0x7FFF) j.every = int16_t(v);
  j.flags = uint8_t(IsDlgButtonChecked(dialog, kReverse) ? j.flags | PJF_REVERSE : j.flags & ~PJF_REVERSE);
  j.flags = uint8_t(IsDlgButtonChecked(dialog, kPrinterCopies) ? j.flags | PJF_PRINTERCOPIES
                                                               : j.flags & ~PJF_PRINTERCOPIES);
}

BOOL CALLBACK printProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG:
    if (g_job) fill(dialog, *g_job);
    SrvInitDialog(dialog);
    return TRUE;
  case WM_COMMAND:
    if (LOWORD(wParam) == IDOK && g_job) take(dialog, *g_job);
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    }
    return FALSE;
  default: return FALSE;
  }
}

uint16_t runPrintDialog(HWND host, PRINTJOB *job, const char *caption) {
  if (!job) return SRVERR_FAILED;
  if (g_job) return SRVERR_CANCELLED;
  if (!SrvPrinterReady()) return SRVERR_NODEVICEINFO;
  PRINTJOB edited = *job;
  g_job = &edited;
  std::string templ = printTemplate(caption);
  int answer = DialogBoxIndirectParam(nullptr, templ.data(), host, printProc, 0);
  g_job = nullptr;
  if (answer != IDOK) return SRVERR_CANCELLED;
  *job = edited;
  return 0;
}

#endif

} // namespace

extern "C" {

uint16_t SrvPrintReportDialog(HWND host, PRINTJOB *job) {
#ifdef CVSRV_WITH_WIN
  return runPrintDialog(host, job, "Report drucken");
#else
  (void)host, (void)job;
  return SRVERR_NODEVICEINFO;
#endif
}

uint16_t SrvPrintFormDialog(HWND host, HINSTANCE instance, PRINTJOB *job, const uint16_t words[6],
                            SRVPRINTJOB **out) {
  if (out) *out = nullptr;
#ifdef CVSRV_WITH_WIN
  if (uint16_t e = runPrintDialog(host, job, "Formular drucken")) return e;
  if (uint16_t e = SrvPrinterApply(host, job)) return e;
  return out ? SrvPrintStart(host, instance, words, out) : 0;
#else
  (void)host, (void)instance, (void)job, (void)words;
  return SRVERR_NODEVICEINFO;
#endif
}

} // extern "C"

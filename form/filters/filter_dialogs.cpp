// The field filter dialog (dialog 218 "Feldfilter"): the filter text of one
// field of a table link, edited on a copy of the link's filter structure
// and applied when the user presses OK.
//
// The dialog keeps its state under the window properties "l"/"h" and the
// structure copy under "a"/"b" (the whole pointer under the first name, the
// second marking it set). A refused text keeps the dialog open with the
// caret before the failing position; a failed apply is posted into the
// error context (the document's, else the window's session) and shown, and
// the dialog stays open. OK ends with 1, Cancel with 0; a one-to-one detail
// link gets no dialog (0).
#include "fmfilter.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmneighbours.h"
#include "formobj.h"
#include "tablelink.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

enum : uint16_t {
  DLG_FIELDFILTER = 218,
  IDC_FILTERGROUP = 219,
  IDC_FILTEREDIT = 220,
  IDC_HELPBUTTON = 998,
  STR_FILTERFOR = 248, // " Filter für %s:"
  HELP_FIELDFILTER = 84,
  FILTER_TEXTMAX = 255,
  DF_APPLYONLY = 0x0004, // document flag: filters are applied without a refresh
};

struct FieldFilterState {
  FORMMGR *document;
  TABLELINK *link;
  uint16_t field;
  HWND owner;
};

const char kStateLo[] = "l", kStateHi[] = "h", kCopyLo[] = "a", kCopyHi[] = "b";

void keep(HWND dlg, const char *lo, const char *hi, void *p) {
  SetProp(dlg, lo, reinterpret_cast<HANDLE>(p));
  SetProp(dlg, hi, reinterpret_cast<HANDLE>(uintptr_t(1)));
}
template <class T> T *kept(HWND dlg, const char *lo) { return reinterpret_cast<T *>(GetProp(dlg, lo)); }
void forget(HWND dlg) {
  for (const char *n : {kStateLo, kStateHi, kCopyLo, kCopyHi}) RemoveProp(dlg, n);
}

SRVERRCTX *errorsOf(FieldFilterState *s, HWND dlg) {
  return s->document ? s->document->sessionRecord : SrvSessionOfWindow(dlg);
}

void init(HWND dlg, FieldFilterState *s) {
  SrvInitDialog(dlg);
  keep(dlg, kStateLo, kStateHi, s);
  char format[64], group[128];
  FMloadString(STR_FILTERFOR, format, sizeof format);
  const char *name = FMNAMEOFFIELD(s->link, s->field);
  std::snprintf(group, sizeof group, format, name ? name : "");
  SetDlgItemText(dlg, IDC_FILTERGROUP, group);
  FILTERSTRUCT *copy = FLGETFILTERSTRUCT(s->link, FL_LINKFIELDCOUNT);
  if (copy) copy->flags &= static_cast<uint16_t>(~FS_STALE);
  keep(dlg, kCopyLo, kCopyHi, copy);
  const char *text = copy ? FLGETFLDFILTEREXPR(copy, s->field) : nullptr;
  SetDlgItemText(dlg, IDC_FILTEREDIT, text ? text : "");
  SendDlgItemMessage(dlg, IDC_FILTEREDIT, EM_LIMITTEXT, FILTER_TEXTMAX, 0);
}

// The focus and the caret back on the refused text.
void backToText(HWND dlg, uint16_t pos) {
  HWND edit = GetDlgItem(dlg, IDC_FILTEREDIT);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), 1);
  int at = pos ? pos - 1 : 0;
  SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(at), at);
}

void ok(HWND dlg) {
  FieldFilterState *s = kept<FieldFilterState>(dlg, kStateLo);
  FILTERSTRUCT *copy = kept<FILTERSTRUCT>(dlg, kCopyLo);
  if (!s || !copy) return;
  char text[FILTER_TEXTMAX + 1] = {0};
  GetDlgItemText(dlg, IDC_FILTEREDIT, text, sizeof text);
  SRVERRCTX *errors = errorsOf(s, dlg);
  uint16_t pos = 0;
  if (FLSETFLDFILTEREXPR(copy, errors, s->field, text, &pos) != 0) return backToText(dlg, pos);
  uint16_t applyOnly = s->document && (s->document->docFlags & DF_APPLYONLY) ? 1 : 0;
  uint16_t r = FLAPPLYFILTERSTRUCT(s->link, s->document, applyOnly, copy, &pos);
  if (r) {
    SrvErrorPost(errors, r, 1);
    SrvErrorShow(errors, 1);
    return;
  }
  // The structure is the link's now.
  if (s->document) FMDIRTYDESIGN(s->document);
  forget(dlg);
  EndDialog(dlg, 1);
}

void cancel(HWND dlg) {
  FLFREEFILTERSTRUCT(kept<FILTERSTRUCT>(dlg, kCopyLo));
  forget(dlg);
  EndDialog(dlg, 0);
}

void help(HWND dlg) {
  if (FieldFilterState *s = kept<FieldFilterState>(dlg, kStateLo))
    SendMessage(s->owner, HM_SHOWHELP, 0, HELP_FIELDFILTER);
}

int fieldFilterProc(HWND dlg, unsigned message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
  case WM_INITDIALOG: init(dlg, reinterpret_cast<FieldFilterState *>(lParam)); return 1;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK: ok(dlg); return 1;
    case IDCANCEL: cancel(dlg); return 1;
    case IDC_HELPBUTTON: help(dlg); return 1;
    }
    return 0;
  case HM_HELPREQUEST: help(dlg); return 1;
  }
  return 0;
}

} // namespace

extern "C" {

uint16_t FMFIELDFILTERDIALOG(FORMMGR *document, TABLELINK *link, uint16_t field, uintptr_t window, uint16_t) {
  if (!link || !field || ((link->linkFlags & TL_ONETOONE) && link->master)) return 0;
  FieldFilterState s{document, link, field, reinterpret_cast<HWND>(window)};
  int r = SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, DLG_FIELDFILTER, s.owner, fieldFilterProc,
                       reinterpret_cast<intptr_t>(&s));
  return r == 1 ? 1 : 0;
}

} // extern "C"

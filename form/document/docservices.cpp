// Document services of the window and of object code: the go-to-page
// dialog, saving from the window with a status message, display names of
// document kinds, the objects' extent, forwarding a notification, and the
// Form class's answers for record moves and operand values outside data
// mode.
//
// The go-to-page dialog never fails: a page outside 1..count (or below 1
// when the count is unknown) is refused with a warning and the edit is
// reset; cancel returns without moving. Class names of an unknown design
// type give "Unbekannt" and 0x8102.
#include "cvwform.h"
#include "fieldref.h"
#include "fmneighbours.h"
#include "fmrecactions.h"
#include "fmrecord.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "formloadsave.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

constexpr uint16_t kSaved = 295;
constexpr uint16_t kUnknownKind = 471;
constexpr uint16_t kHelpFormPage = 91, kHelpReportPage = 415;
constexpr uint16_t kHelpButton = 998;
// Limits typing to 99999, which fits easily into the 16-byte text buffers of the dialog.
constexpr int kPageDigits = 5;
const char kPageProp[] = "L"; // the dialog's parameter record
const char kPageSet[] = "H";

// Shared by FMgoToPageDialog, on whose stack it lives, and pageProc. The arrows change page while
// the dialog is open, so after a cancel its value means nothing.
struct PageDialog {
  int32_t page;  // current page, out: the chosen one
  int32_t count; // 0 = unknown
  uintptr_t host;
  bool form;
};

void warnPage(HWND dlg, const PageDialog *p, uint16_t id) {
  char fmt[128], text[160];
  FMloadString(id, fmt, sizeof fmt - 1);
  // The count is passed whatever the text; snprintf ignores surplus arguments, so a text without a
  // place for it works as well.
  std::snprintf(text, sizeof text, fmt, int(p->count));
  MessageBeep(0);
  MessageBox(dlg, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void showPage(HWND dlg, int32_t page) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", int(page));
  SetDlgItemText(dlg, IDC_PAGEEDIT, text);
}

// The dialog's data hangs on the window as a property. It is missing before WM_INITDIALOG and
// after closing, which is why the other messages test p before using it.
int CALLBACK pageProc(HWND dlg, unsigned m, uintptr_t wParam, intptr_t lParam) {
  auto *p = reinterpret_cast<PageDialog *>(GetProp(dlg, kPageProp));
  switch (m) {
  case WM_INITDIALOG:
    // The property does not exist yet at this point; the pointer comes from the last argument of
    // SrvRunDialog.
    p = reinterpret_cast<PageDialog *>(lParam);
    SrvInitDialog(dlg);
    SetProp(dlg, kPageProp, reinterpret_cast<HANDLE>(p));
    SetProp(dlg, kPageSet, reinterpret_cast<HANDLE>(1));
    SendDlgItemMessage(dlg, IDC_PAGEEDIT, EM_LIMITTEXT, kPageDigits, 0);
    showPage(dlg, p->page);
    return 1;
  case WM_VSCROLL:
    if (!p) return 0;
    if (LOWORD(wParam) == SB_LINEUP) {
      // A count of 0 sets no upper limit. With count 7, page 7 beeps and stays; a page already
      // above the count is brought back to it.
      if (p->count && p->page >= p->count) {
        MessageBeep(0);
        p->page = p->count;
      } else {
        ++p->page;
      }
    } else if (LOWORD(wParam) == SB_LINEDOWN) {
      if (p->page > 1)
        --p->page;
      else
        MessageBeep(0);
    }
    showPage(dlg, p->page);
    return 1;
  case HM_HELPREQUEST:
    if (p) SendMessage(hwnd(p->host), HM_SHOWHELP, 0, kHelpFormPage);
    return 1;
  case WM_COMMAND:
    if (!p) return 0;
    switch (LOWORD(wParam)) {
    case IDOK: {
      char text[16] = {};
      GetDlgItemText(dlg, IDC_PAGEEDIT, text, sizeof text);
      int32_t page = 0;
      // Text that is not a number becomes page 0, which the check below refuses like any other
      // page under 1.
      if (SrvParseLong(text, 0, &page)) page = 0;
      int32_t shown = page;
      // A refused page leaves the dialog open with the nearest valid page in the edit; p->page is
      // set only after the check has passed.
      if (uint16_t warning = FMcheckPageNumber(page, p->count, &shown)) {
        warnPage(dlg, p, warning);
        showPage(dlg, shown);
        return 1;
      }
      p->page = page;
      // Windows requires a window's properties to be removed before it is destroyed, so both ways
      // out do this before EndDialog.
      RemoveProp(dlg, kPageProp);
      RemoveProp(dlg, kPageSet);
      EndDialog(dlg, 1);
      return 1;
    }
    case IDCANCEL:
      RemoveProp(dlg, kPageProp);
      RemoveProp(dlg, kPageSet);
      EndDialog(dlg, 0);
      return 1;
    case kHelpButton:
      SendMessage(hwnd(p->host), HM_SHOWHELP, 0, p->form ? kHelpFormPage : kHelpReportPage);
      return 1;
    default: return 0;
    }
  default: return 0;
  }
}

// Counts the pages directly below the document and gives the 1-based place of the current one.
// Three pages with the second marked SEL_CURRENT give 3 and *current 2; without a mark *current
// stays 1.
int32_t pagesOf(FORMMGR *d, int32_t *current) {
  int32_t n = 0;
  *current = 1;
  for (RS2OBJECT *o = d->head.firstChild; o; o = o->next)
    if (Rs2IsKindOf(o->cls, &PageClass)) {
      ++n;
      if (FMobj(o)->selFlags & SEL_CURRENT) *current = n;
    }
  return n;
}

// Moves no record: it answers success for a document in design mode or a report and
// FMERR_NOTDATAMODE for any other.
uint16_t Form_moveRecord(void *self, void *, TABLELINK *, int32_t, int16_t, uint16_t) {
  FORMMGR *d = FMdoc(self);
  return (d->docFlags & (DF_DESIGNMODE | DF_REPORT)) ? 0 : FMERR_NOTDATAMODE;
}

} // namespace

// In design mode an operand has no data, so its value is the display name of the field it refers
// to. Outside design mode the call fails and sets *flags to 1.
uint16_t Form_getOperandValue(void *document, void *, const FMOPERAND *op, VALUEREC *v, uint32_t length,
                              uint16_t *flags) {
  FORMMGR *d = FMdoc(document);
  if (flags) *flags = 0;
  if (!(d->docFlags & DF_DESIGNMODE)) {
    if (flags) *flags = 1;
    return FMERR_NOTDATAMODE;
  }
  if (!op || !v) return SRVERR_FAILED;
  FIELDREF ref{};
  // An operand either carries a complete reference or only its parts, which are put together here
  // so that one call can name both.
  if (op->reference) {
    ref = *op->reference;
  } else {
    ref.kind = op->kind;
    ref.link = op->link;
    ref.field = op->field;
    ref.special = op->special;
  }
  char text[RS2_NAME_MAX] = {0};
  // A length of 0, or one not below the buffer size, means the whole buffer; a length of 10 gives
  // room for 10.
  uint32_t room = length && length < sizeof text ? length : uint32_t(sizeof text);
  FMfieldRefDisplayName(&ref, text, int(room), 0);
  if (!text[0]) return SRVERR_FAILED;
  return Rs2SetTextValue(v, text);
}

// Returns 0 for a valid page, otherwise the id of the warning, with the nearest valid page in
// *shown. With count 7, page 0 shows 1 and page 9 shows 7; with count 0, page 9 is accepted.
uint16_t FMcheckPageNumber(int32_t page, int32_t count, int32_t *shown) {
  if (page < 1) {
    if (shown) *shown = 1;
    return count ? IDS_PAGERANGE : IDS_PAGEMIN;
  }
  if (count && page > count) {
    if (shown) *shown = count;
    return IDS_PAGERANGE;
  }
  if (shown) *shown = page;
  return 0;
}

uint16_t FMgoToPageDialog(FORMMGR *d) {
  if (!d) return 0;
  PageDialog p{1, 0, d->hostWindow, !(d->docFlags & DF_REPORT)};
  if (p.form) {
    p.count = pagesOf(d, &p.page);
  } else {
    // Reports take page and count from their print values, each raised to at least 1, so a
    // report's count is never unknown in the dialog.
    p.page = std::max<int32_t>(d->printValues[0], 1);
    p.count = d->printValues[1] > 0 ? d->printValues[1] : 1;
  }
  int r = SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, DLG_GOTOPAGE, hwnd(d->window), pageProc,
                       reinterpret_cast<intptr_t>(&p));
  // Anything but 1, such as a cancel, leaves the document where it is and is not reported as an
  // error.
  if (r != 1) return 0;
  if (p.form) return FMgoToPage(d, p.page, 1);
  // Reports count pages from 0 here, so page 3 of the dialog is passed as 2.
  RMgotoPage(d, p.page - 1, 0);
  return 0;
}

// The name is used only when sameName is 0. A failed save returns before the change mark is
// cleared, so the document still counts as changed.
uint16_t FMsaveFromWindow(FORMMGR *d, const char *name, uint16_t sameName) {
  if (!d) return SRVERR_FAILED;
  uint16_t ok = sameName ? SAVEDESIGN(d, 0) : SAVEDESIGNAS(d, name);
  if (!ok) return FMERR_WRITE;
  FMSETCHANGED(d, 0);
  // The title is set again because saving under another name may have changed it.
  FMSETTITLE(d, nullptr);
  char kind[64], fmt[96], text[160];
  FMGETOBJECTCLASSNAME(d, kind, sizeof kind);
  FMloadString(kSaved, fmt, sizeof fmt - 1);
  std::snprintf(text, sizeof text, fmt, kind);
  FMsetStatusText(d, text);
  return 0;
}

FMAPI uint16_t FMGETOBJECTCLASSNAMEFROMTYPE(uint16_t type, char *buffer, uint16_t size) {
  // Indexed by design type; 0 marks a type without a name. Type 5 gives string 414, while 0, 4 and
  // anything above 5 give the unknown kind and SRVERR_FAILED.
  static const uint16_t ids[] = {0, 411, 412, 413, 0, 414};
  uint16_t id = type < std::size(ids) ? ids[type] : 0;
  uint16_t r = id ? 0 : SRVERR_FAILED;
  // The return value does not depend on the buffer, so a caller can pass null just to test a type.
  if (buffer && size) FMloadString(id ? id : kUnknownKind, buffer, size - 1);
  return r;
}

FMAPI uint16_t FMGETOBJECTCLASSNAME(FORMMGR *d, char *buffer, uint16_t size) {
  return FMGETOBJECTCLASSNAMEFROMTYPE(d ? d->designType : 0, buffer, size);
}

FMAPI void FMSHOWSELECTIONS(FORMMGR *) {}

// Documents take notifications through FMNOTIFY and other objects through FOnotify; a null target
// answers 0.
uint32_t FMnotifyOrForward(void *target, NOTIFYPACKET *packet) {
  if (!target) return 0;
  if (Rs2Head(target)->objFlags & OF_DOCUMENT) return FMNOTIFY(FMdoc(target), packet);
  return FOnotify(target, packet);
}

// Only enlarges the values passed in, so the caller must set both first. The objects one level
// below the document's children are measured, reports from their margins: a right edge of 500 with
// a left margin of 50 gives 450.
void FMobjectsExtent(FORMMGR *d, int32_t *width, int32_t *height) {
  if (!d || !width || !height) return;
  bool form = !(d->docFlags & DF_REPORT);
  int32_t left = form ? 0 : d->marginL, top = form ? 0 : d->marginT;
  for (RS2OBJECT *t = d->head.firstChild; t; t = t->next)
    for (RS2OBJECT *o = t->firstChild; o; o = o->next) {
      // Page breaks are left out, so they do not add to the extent.
      if (Rs2IsKindOf(o->cls, &PageBreakClass)) continue;
      RS2RECT r;
      Rs2GetObjectFormRect(o, &r);
      *width = std::max(*width, r.right - left);
      *height = std::max(*height, r.bottom - top);
    }
}

// Must run before the Form class is asked for record moves or operand values, since it puts the
// two procedures above into the class's slots.
void FMinstallDocumentServiceSlots() {
  FormClass.slots[SLOT_Form_moveRecord] = reinterpret_cast<RS2PROC>(Form_moveRecord);
  FormClass.slots[SLOT_Form_getOperandValue] = reinterpret_cast<RS2PROC>(Form_getOperandValue);
}

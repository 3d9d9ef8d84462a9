// Document windows and design managers: creating a document (new or read
// from a file, opened as a form or as a report), giving it a window as an
// MDI child or as a dialog window, forms shown modally, the quick report on
// one table, and the public way to close a document's display.
//
// A document is created with the host window as its only window, gets its
// own "RT-FormMgr" window from CREATEFORMMGRWINDOW or FMOPENASDIALOG and
// ends through JOVDESTROYDISPLAY, which posts command 7521; the window
// controller then destroys the window, and the window's destruction
// destroys the document. The window holds the document at FMWND_DOCUMENT.
//
// Failures: creation answers 0 (nothing shown); table errors are posted
// and shown when the error frame closes. A window whose mode switch or
// tables fail has its display closed; CREATEFORMMGRWINDOW then answers 0
// unless the display was kept. FMOPENASDIALOG frees window and document
// when data mode fails, so a failed dialog leaves nothing behind.
#include "cvwform.h"
#include "fmdatamode.h"
#include "fmdesign.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "fmerrors.h"
#include "formloadsave.h"
#include "tablelink.h"
#include "fmhooks.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <cstring>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }
uintptr_t word(HWND w) { return reinterpret_cast<uintptr_t>(w); }

constexpr uint16_t kObjNoStatus = 0x0004;        // object flag bit 2: no status or frame output yet
constexpr uint16_t kObjDesign = 0x0800;          // object flag bit 11
constexpr uint16_t kObjDialog = 0x1000;          // object flag bit 12: shown as a dialog window
constexpr uint16_t kObjFailed = 0x0008 | 0x4000; // object flags 3 and 14 when a window fails
constexpr uint16_t kScrollBars = 0x000F;         // the four scroll-bar bits of the option word
constexpr int32_t kPrinterMargin = 720;          // twips (half an inch)
constexpr int32_t kReportFit = 100;              // twips below the lowest child of the layout band

// Mail merges share the report class, so only designType tells the two apart. An unknown type
// gives null, which makes newDocument give up before it has created anything.
OBJCLASS *classOfType(uint16_t type) {
  switch (type) {
  case DT_FORM: return &FormClass;
  case DT_REPORT:
  case DT_MAILMERGE: return &ReportClass;
  case DT_SCRIPT: return &ScriptClass;
  case DT_LIBRARY: return &LibraryClass;
  default: return nullptr;
  }
}

// Each entry owns its refs array, so those go before the entry array itself. Pointer and count are
// reset, which makes a second call harmless: for a library newDocument frees the fields and
// CREATEDESIGNMANAGER calls this again on the same setup. The FMSETUP and its data model are left
// alone.
void freeFields(FMSETUP *s) {
  if (!s || !s->fields) return;
  for (uint16_t i = 0; i < s->fieldCount; ++i) SrvFree(s->fields[i].refs);
  SrvFree(s->fields);
  s->fields = nullptr;
  s->fieldCount = 0;
}

// "ScrollBarsInForms" of the host's "Properties" section switches the scroll
// bars of new documents on ("True", any case) or off (any other value).
void scrollBarsSetting(FORMMGR *d, uintptr_t host) {
  HostSetting s{"Properties", "ScrollBarsInForms", nullptr, 0};
  // When the host is no window or answers 0, the scroll-bar bits keep what the new object came
  // with. When it answers with a value, that string becomes ours and is freed with SrvFree, so the
  // host has to allocate it to match.
  if (!IsWindow(hwnd(host)) || !SendMessage(hwnd(host), HM_READSETTING, 0, reinterpret_cast<LPARAM>(&s)))
    return;
  if (!s.value) return;
  if (lstrcmpi(s.value, "True") == 0)
    d->viewOptions |= kScrollBars;
  else
    d->viewOptions &= ~kScrollBars;
  SrvFree(s.value);
}

void setPrinterDocument(FORMMGR *d, bool printer) {
  if (printer)
    d->viewFlags[0] &= ~VF_SCREEN;
  else
    d->viewFlags[0] |= VF_SCREEN;
}

void pageFromRecord(FORMMGR *d, const SRVPAGELAYOUT &p) {
  d->pageW = p.width, d->pageH = p.height;
  for (int i = 0; i < 4; ++i) d->edge[i] = p.edge[i];
}

// A setup supplies everything, including the data model and grid, and nothing is then asked of
// printer or screen. Without one, a report takes the printer's page if a printer is ready; a form,
// or a report with no printer, takes the screen's dimensions.
void pageGeometry(FORMMGR *d, uintptr_t host, const FMSETUP *s) {
  if (s) {
    d->viewFlags[1] = s->layoutFlags;
    d->dataModel = s->dataModel;
    pageFromRecord(d, s->page);
    d->marginL = s->margins[0], d->marginT = s->margins[1], d->marginR = s->margins[2],
    d->marginB = s->margins[3];
    d->pageExtra[0] = s->extra[0], d->pageExtra[1] = s->extra[1];
    FMgridSetup(d, s->grid);
    setPrinterDocument(d, s->page.kind == FMPAGE_PRINTER);
    d->sheetIndex = s->sheetIndex;
    return;
  }
  SRVPAGELAYOUT p{};
  if ((d->docFlags & DF_REPORT) && SrvPrinterReady()) {
    p.kind = FMPAGE_PRINTER;
    SrvPageLayout(hwnd(host), &p);
    setPrinterDocument(d, true);
    pageFromRecord(d, p);
    d->marginL = d->marginT = kPrinterMargin;
    // The right and bottom margins are positions measured from the page's origin, not widths. A
    // page 12240 twips wide gets marginL 720 and marginR 12240 - 720 = 11520.
    d->marginR = p.width - kPrinterMargin, d->marginB = p.height - kPrinterMargin;
  } else {
    FMSCREENDIMENSIONS(host, &p);
    setPrinterDocument(d, false);
    pageFromRecord(d, p);
    d->marginL = p.printable[0], d->marginT = p.printable[1];
    d->marginR = p.printable[2], d->marginB = p.printable[3];
  }
  d->sheetIndex = -1;
}

// Until registerWindow runs, window and hostWindow both name the host, so a document always has a
// window to ask for a device context. Code that needs the document's own window must not take a
// non-zero d->window as proof that there is one.
void markWindowless(FORMMGR *d, uintptr_t host) {
  d->hostWindow = host;
  d->window = host;
  d->objectFlags |= kObjNoStatus | kObjDesign;
  d->docFlags |= DF_DESIGNMODE;
}

// The container a default layout goes into: a form's first page, a
// report's record band.
void *layoutContainer(FORMMGR *d) {
  if (d->docFlags & DF_REPORT) return FMrecordBand(d);
  return d->head.firstChild;
}

void makeDefaultLayout(FORMMGR *d, FMSETUP *s) {
  void *container = layoutContainer(d);
  if (!container) return;
  uintptr_t dc = FMGETDC(d);
  Rs2SetDeviceMapping(d, dc, FM_SCALE100);
  // One device pixel is converted to twips under the 100 percent mapping, giving the pixel size
  // the layout works with: 15 by 15 at 96 pixels per inch. This has to happen while the device
  // context is still held.
  int32_t one[2] = {1, 1}, tw[2];
  Rs2DeviceToForm(d, tw, one, 1);
  d->pixelW = tw[0], d->pixelH = tw[1];
  FMRELEASEDC(d);
  VTLIST fields{s->fieldCount, s->fields};
  FMdefaultLayout(&fields, s->layoutFlags, static_cast<FORMOBJ *>(container), d->dataModel);
  if (d->docFlags & DF_REPORT) {
    // The band gets its final height before the bands are stacked, because the position of each
    // band follows from the heights of those above it.
    FMfitContainer(container, kReportFit);
    RMstackBands(d);
    TOGGLEBANDLABLES(d);
  }
}

// The frame is opened and closed around this one error, so the message appears at once and not
// with a caller's later errors. The document must still be alive, which is why FMopenDocument
// calls this before it destroys the object.
void postInOwnFrame(FORMMGR *d, uint16_t e) {
  FMerrorFrameBegin(d);
  FMpostError(d, e, 1);
  FMerrorFrameEnd(d);
}

// setup is a reference to the caller's pointer: a script sets it to null, so CREATEDESIGNMANAGER
// then skips opening tables and the default layout. A library loses only its field list and keeps
// the setup. A null result means that no document is left.
FORMMGR *newDocument(uintptr_t host, uint16_t type, FMSETUP *&setup) {
  OBJCLASS *cls = classOfType(type);
  if (!cls) return nullptr;
  FMCREATEINFO info{host, SrvSessionRecord(hwnd(host)), type};
  auto *d = static_cast<FORMMGR *>(Rs2CreateObjectEx(cls, &info, 0, 0));
  if (!d) return nullptr;
  markWindowless(d, host);
  d->designType = type;
  // This must come before pageGeometry, which chooses between printer and screen page by
  // DF_REPORT. In the same way FMSETTABLESESSION has to follow pageGeometry, since that is where
  // the setup's data model reaches the document.
  if (type == DT_REPORT || type == DT_MAILMERGE) d->docFlags |= DF_REPORT;
  d->sessionRecord = SrvSessionRecord(hwnd(host));
  scrollBarsSetting(d, host);
  pageGeometry(d, host, setup);
  FMSETTABLESESSION(d, d->dataModel);
  Rs2InitDocument(d);
  switch (type) {
  case DT_FORM: FORMPAGEADD(d); break;
  case DT_REPORT:
    if (RMDESIGNMODE(d)) {
      Rs2DestroyObject(d);
      return nullptr;
    }
    break;
  case DT_SCRIPT:
    freeFields(setup);
    setup = nullptr;
    break;
  case DT_LIBRARY: freeFields(setup); break;
  default: break;
  }
  FMSETNEEDSCOMPILE(d, 1);
  return d;
}

// Links window and document in both directions: d->window here, FMWND_DOCUMENT in the window.
// FMdocumentOfWindow finds nothing for the window before this has run. The frame starts out as the
// window itself; CREATEFORMMGRWINDOW replaces it when the form sits inside another parent.
void registerWindow(FORMMGR *d, HWND desktop, HWND w) {
  d->frameWindow = word(w);
  SrvAddDocumentWindow(desktop, w);
  SrvActivateDocumentWindow(desktop, w);
  d->window = word(w);
  SetWindowLongPtr(w, FMWND_DOCUMENT, reinterpret_cast<LONG_PTR>(d));
  d->objectFlags &= ~kObjNoStatus; // the window is attached: status and frame output may start
}

// Answers 0 on success, otherwise an error code. FMCW_DESIGN wins over FMCW_NOMODE if both are
// given, and with neither the document enters data mode.
uint16_t switchMode(FORMMGR *d, uint16_t flags) {
  bool report = d->docFlags & DF_REPORT;
  if (flags & FMCW_DESIGN) {
    if (report) return RMMODECHANGE(d, 0, 1);
    // The earlier state of DF2_NONOTIFY is put back afterwards instead of simply clearing the bit,
    // so a caller that had already silenced notifications still has them silenced after the
    // switch.
    uint16_t saved = d->docFlags2 & DF2_NONOTIFY;
    d->docFlags2 |= DF2_NONOTIFY;
    uint16_t e = FMDESIGNMODE(d);
    d->docFlags2 = static_cast<uint16_t>((d->docFlags2 & ~DF2_NONOTIFY) | saved);
    return e;
  }
  if (flags & FMCW_NOMODE) return 0;
  d->runModeFlags |= RMF_DATAWINDOW;
  return report ? RMMODECHANGE(d, 2, 1) : FDMDATAMODE(d);
}

// A failing report switch goes on when the report asks for it (report flag
// bit 7, document flag bit 8, run flag bit 4) outside design mode.
bool reportFailureTolerated(const FORMMGR *d) {
  return (d->docFlags & DF_REPORT) && (d->reportFlags & 0x0080) && (d->docFlags & 0x0100) &&
         (d->runFlags & 0x0010) && !(d->docFlags & DF_DESIGNMODE);
}

uintptr_t failWindow(FORMMGR *d, HWND w, HWND parent) {
  if (!w || !IsWindow(w)) return 0;
  // A parent other than the host is a frame made for this document, so it is hidden along with the
  // failure; the host window itself must stay visible.
  if (parent && word(parent) != d->hostWindow) ShowWindow(parent, SW_HIDE);
  d->objectFlags |= kObjFailed;
  d->runModeFlags |= RMF_FAILED;
  // Ends the error frame that CREATEFORMMGRWINDOW began before the mode switch. The success path
  // has its own SrvErrorEnd, so each of the two ways out closes the frame once.
  SrvErrorEnd(d->sessionRecord);
  uint16_t closed = JOVDESTROYDISPLAY(word(w), 0);
  // A display that is being destroyed is no success: only a kept display
  // (the object system refused the close) answers its window.
  if (closed || !IsWindow(w) || FMdocumentOfWindow(word(w)) != d) return 0;
  return (d->windowState & WSF_DISPLAYDESTROYED) ? 0 : word(w);
}

// Any "RT-FormMgr" window that holds a document: top-level ones first,
// then the children of every top-level window.
BOOL CALLBACK findDocumentWindow(HWND w, LPARAM out) {
  // Sixteen bytes hold the ten characters of "RT-FormMgr" and the terminator. A longer class name
  // is cut to 15 characters and so can't match by accident.
  char cls[16] = {};
  GetClassName(w, cls, sizeof cls);
  if (lstrcmpi(cls, "RT-FormMgr") == 0 && FMdocumentOfWindow(word(w))) {
    *reinterpret_cast<HWND *>(out) = w;
    return FALSE;
  }
  return TRUE;
}
BOOL CALLBACK findInChildren(HWND top, LPARAM out) {
  EnumChildWindows(top, findDocumentWindow, out);
  // Goes on to the next top-level window only while nothing has been found. The result of
  // EnumChildWindows can't be used for this, so the output handle is tested.
  return *reinterpret_cast<HWND *>(out) == nullptr;
}
HWND anyDocumentWindow() {
  HWND found = nullptr;
  EnumWindows(findDocumentWindow, reinterpret_cast<LPARAM>(&found));
  if (!found) EnumWindows(findInChildren, reinterpret_cast<LPARAM>(&found));
  return found;
}

FMMODALLINK *modalLinkOf(HWND w) {
  return IsWindow(w) ? reinterpret_cast<FMMODALLINK *>(GetWindowLongPtr(w, FMWND_MODALLINK)) : nullptr;
}

} // namespace

// The window's slot may still hold the address of a document that has since been destroyed, so the
// pointer is checked with Rs2IsLiveObject before it is used. Null therefore covers no window, a
// window without a document and a dead document.
FORMMGR *FMdocumentOfWindow(uintptr_t window) {
  HWND w = hwnd(window);
  if (!window || !IsWindow(w)) return nullptr;
  void *d = reinterpret_cast<void *>(GetWindowLongPtr(w, FMWND_DOCUMENT));
  return d && Rs2IsLiveObject(d) ? FMdoc(d) : nullptr;
}

// ---- creating documents -------------------------------------------------------------------

FORMMGR *FMopenDocument(uintptr_t host, const char *file, uint16_t loadMode, uint16_t type, uint16_t openAs,
                        const char *name) {
  auto *d = static_cast<FORMMGR *>(LOADFORM(host, file, loadMode, type, name));
  if (!d) return nullptr;
  d->sessionRecord = SrvSessionRecord(hwnd(host));
  d->objectFlags |= kObjDesign;
  bool report = d->docFlags & DF_REPORT;
  if (openAs == 1 && report) {
    // A failed conversion may or may not have consumed its source, hence the liveness test before
    // destroying it. After a successful one only the converted document is used. The same holds
    // for the opposite direction below.
    FORMMGR *form = FMreportToForm(d);
    if (!form) {
      if (Rs2IsLiveObject(d)) Rs2DestroyObject(d);
      return nullptr;
    }
    d = form;
  } else if (openAs == 2 && !report) {
    if (d->designType == DT_SCRIPT || d->designType == DT_LIBRARY) {
      postInOwnFrame(d, FMERR_NOTREPORTABLE);
      Rs2DestroyObject(d);
      return nullptr;
    }
    FORMMGR *converted = FMformToReport(d);
    if (!converted) {
      if (Rs2IsLiveObject(d)) Rs2DestroyObject(d);
      return nullptr;
    }
    d = converted;
    TOGGLEBANDLABLES(d);
  }
  FOBSELECTALL(d, 0, 0);
  if ((d->docFlags2 & DF2_MARKCHANGED) || type != openAs) FMSETCHANGED(d, 1);
  return d;
}

// The setup's field list is used up on every path, success or failure, so the caller must not free
// it or use it again; the FMSETUP itself stays the caller's. The document comes back in design
// mode and without a window of its own.
FMAPI FORMMGR *CREATEDESIGNMANAGER(uintptr_t host, const char *file, uint16_t loadMode, uint16_t type,
                                   uint16_t openAs, FMSETUP *setup, const char *name) {
  FMsetWaitCursor(nullptr, 1);
  ExeSyncState(nullptr);
  REGISTERFORMOBJECTS(host);
  if (name && !*name) name = nullptr;
  FORMMGR *d = nullptr;
  if (file && *file) {
    d = FMopenDocument(host, file, loadMode, type, openAs, name);
    if (d) Rs2InitDocument(d);
  } else {
    d = newDocument(host, type, setup);
  }
  if (!d) {
    freeFields(setup);
    FMsetWaitCursor(nullptr, 0);
    return nullptr;
  }
  if (setup) {
    // A table error does not fail the creation: it is shown, and the document is returned without
    // a default layout. A cancelled open is passed over silently.
    uint16_t e = FMOPENALLTABLES(d);
    if (e && e != FMERR_CANCELLED)
      postInOwnFrame(d, e);
    else if (!e && d->dataModel && !(setup->layoutFlags & FMSETUP_NOLAYOUT))
      makeDefaultLayout(d, setup);
    freeFields(setup);
    FOBSELECTALL(d, 0, 0);
  }
  markWindowless(d, host);
  // The type is taken from the flags the document ended up with, so a converted document gets its
  // new type and a mail merge becomes DT_REPORT. Scripts and libraries keep theirs.
  if (d->designType != DT_SCRIPT && d->designType != DT_LIBRARY)
    d->designType = (d->docFlags & DF_REPORT) ? DT_REPORT : DT_FORM;
  FMsetWaitCursor(d, 0);
  return d;
}

// ---- windows -------------------------------------------------------------------------------

FMAPI uintptr_t CREATEFORMMGRWINDOW(uintptr_t parent, uintptr_t instance, uintptr_t menu, FORMMGR *d,
                                    uint16_t flags, const FMWINSETUP *given) {
  // The caller gives up d: if no window can be made the document is destroyed, and after a later
  // failure its display is closed. After an answer of 0 d must not be used.
  if (!d) return 0;
  HWND desktop = SrvDesktopWindowOf(hwnd(parent));
  bool hidden = d->objectFlags & DOF_HIDDEN;
  FMWINSETUP s = given ? *given
                       : FMWINSETUP{FMWS_DEFAULTSTYLE, int16_t(FMWS_COMPUTE), int16_t(FMWS_COMPUTE),
                                    int16_t(FMWS_COMPUTE), int16_t(FMWS_COMPUTE)};
  if (s.style & FMWS_COMPUTESTYLE)
    s.style = FMWINSTYLE(d, uint16_t(s.style), uint16_t(s.style >> 16));
  else if (s.style & FMWS_HIDDEN)
    hidden = true;
  if (hidden) {
    s.style = (s.style & ~WS_VISIBLE) | WS_DISABLED;
  } else {
    // The size fields are signed 16-bit, so they are cast back to unsigned before the comparison
    // with FMWS_COMPUTE; sign extension could otherwise hide the marker.
    if ((d->docFlags & DF_SIZETOCONTENT) && (uint16_t(s.x) == FMWS_COMPUTE || uint16_t(s.cx) == FMWS_COMPUTE))
      FMWINSIZEANDSTYLE(d, &s, parent, 0);
    s.style &= ~(WS_HSCROLL | WS_VSCROLL);
    if (!((d->windowState & WSF_MODAL) && hwnd(parent) == desktop)) s.style |= WS_VISIBLE;
  }
  // Windows sends messages to the window procedure during the create call, before registerWindow
  // has stored the document in the window. This flag marks that stretch on the document.
  d->windowState |= WSF_CREATINGWINDOW;
  HWND w = nullptr;
  if ((flags & FMCW_OWNWINDOW) && (d->docFlags & DF_DIALOGFORM) && !(d->docFlags & DF_REPORT)) {
    // Passing s as both input and output works because FMcreateDialogWindow copies the input first
    // and writes the output last.
    w = hwnd(FMcreateDialogWindow(d, &s, &s));
  } else {
    RECT pr{0, 0, 0, 0};
    if (IsWindow(hwnd(parent))) GetClientRect(hwnd(parent), &pr);
    // A computed size fills what the parent's client area leaves: with a client width of 640 and x
    // at 100, cx becomes 540.
    int x = uint16_t(s.x) == FMWS_COMPUTE ? 0 : s.x, y = uint16_t(s.y) == FMWS_COMPUTE ? 0 : s.y;
    int cx = uint16_t(s.cx) == FMWS_COMPUTE ? pr.right - x : s.cx;
    int cy = uint16_t(s.cy) == FMWS_COMPUTE ? pr.bottom - y : s.cy;
    w = CreateWindow(
        "RT-FormMgr", "", WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (s.style & (WS_CHILD | WS_VISIBLE)), x, y, cx,
        cy, hwnd(parent), reinterpret_cast<HMENU>(menu), reinterpret_cast<HINSTANCE>(instance), nullptr);
  }
  d->windowState &= ~WSF_CREATINGWINDOW;
  if (!w) {
    Rs2DestroyObject(d);
    return 0;
  }
  registerWindow(d, desktop, w);
  if (parent && hwnd(parent) != desktop && !(d->windowState & WSF_MODAL)) d->frameWindow = parent;
  FormOLE_createContainer(d);
  d->windowState |= WSF_WINDOWCREATED;
  SetWindowLongPtr(w, FMWND_MODALLINK, 0);
  FMZOOM(d, int16_t(d->zoom));
  SrvErrorBegin(d->sessionRecord);
  uint16_t e = switchMode(d, flags);
  if (e && !reportFailureTolerated(d)) return failWindow(d, w, hwnd(parent));
  // A document that entered data mode has opened its tables and shows its
  // first record; opening them again would lose that position.
  e = (d->runFlags & RF_LANGEVENTS) ? 0 : FMOPENALLTABLES(d);
  // FMERR_CANCELLED alone counts as success and the window stays open. With DF2_LOADCANCELLED set
  // the error remains, so the window is closed, but without a message.
  bool cancelled = d->docFlags2 & DF2_LOADCANCELLED;
  if (e == FMERR_CANCELLED && !cancelled) e = 0;
  if (e) {
    if (!cancelled && e != FMERR_CANCELLED && e != FMERR_STOPPED) FMpostError(d, e, 1);
    return failWindow(d, w, hwnd(parent));
  }
  if (!d->dataModel) FMSETCHANGED(d, 0);
  SrvErrorEnd(d->sessionRecord);
  HWND frame = hwnd(d->frameWindow);
  if (!hidden && IsWindowVisible(frame) && !IsIconic(frame)) JOVSETWINDOWFOCUS(d);
  if (SrvDesktopKeepsDocument(desktop, w)) {
    SRVNOTIFYPACKET p{d->head.cls->id, 0, d};
    SrvNotify(d->sessionRecord, 0, &p);
  }
  return word(w);
}

// Creates the window only. The caller must still run registerWindow on it and handle a 0 result,
// in which case the document still exists. The host is the owner, not the parent, which is why
// WS_CHILD is removed.
uintptr_t FMcreateDialogWindow(FORMMGR *d, const FMWINSETUP *given, FMWINSETUP *out) {
  HWND owner = hwnd(d->hostWindow);
  d->objectFlags |= kObjDialog;
  d->windowState |= WSF_MODAL;
  d->mouseBusy |= MB_DIALOGCREATION;
  d->windowState |= WSF_CREATINGWINDOW;
  FMWINSETUP s = given ? *given
                       : FMWINSETUP{FMWS_DEFAULTSTYLE, int16_t(FMWS_COMPUTE), int16_t(FMWS_COMPUTE),
                                    int16_t(FMWS_COMPUTE), int16_t(FMWS_COMPUTE)};
  FMWINSIZEANDSTYLE(d, &s, 0, 1);
  s.style &= ~(WS_CHILD | WS_HSCROLL | WS_VSCROLL);
  const char *title = d->caption && *d->caption ? d->caption : Rs2GetDocumentTitle(d);
  if (!title || !*title) title = d->head.cls->name;
  DWORD ex = (s.style & FMWS_EXSTYLEBIT) ? WS_EX_DLGMODALFRAME : 0;
  HWND w =
      CreateWindowEx(ex, "RT-FormMgr", title, s.style & ~(FMWS_EXSTYLEBIT | FMWS_COMPUTESTYLE),
                     uint16_t(s.x) == FMWS_COMPUTE ? 0 : s.x, uint16_t(s.y) == FMWS_COMPUTE ? 0 : s.y,
                     uint16_t(s.cx) == FMWS_COMPUTE ? 320 : s.cx, uint16_t(s.cy) == FMWS_COMPUTE ? 200 : s.cy,
                     owner, nullptr, reinterpret_cast<HINSTANCE>(FMinstance), nullptr);
  d->windowState &= ~WSF_CREATINGWINDOW;
  if (out) *out = s;
  return word(w);
}

void FMtrimSystemMenu(FORMMGR *d, uintptr_t window, uint32_t style) {
  if (!(d->options & 0x0010) || !(style & FMWS_TRIMMENU)) return;
  // FALSE returns this window's own copy of the system menu, so the deletions affect no other
  // window.
  HMENU m = GetSystemMenu(hwnd(window), FALSE);
  if (!m) return;
  if (!(style & FMWS_NOSIZE)) DeleteMenu(m, SC_SIZE, MF_BYCOMMAND);
  if (!(style & FMWS_NOMOVE)) DeleteMenu(m, SC_MOVE, MF_BYCOMMAND);
  uint16_t high = uint16_t(style >> 16);
  if (!(high & (0x0001 | 0x0002 | 0x0100 | 0x2000))) DeleteMenu(m, SC_CLOSE, MF_BYCOMMAND);
  DeleteMenu(m, SC_RESTORE, MF_BYCOMMAND);
  // Separators have the id 0. The loop runs backwards because deleting an item shifts those after
  // it: with Minimize, Maximize, separator, Close it visits 3, 2, 1, 0 and removes position 2
  // without skipping an entry.
  for (int i = GetMenuItemCount(m) - 1; i >= 0; --i)
    if (GetMenuItemID(m, i) == 0) DeleteMenu(m, UINT(i), MF_BYPOSITION);
}

FMAPI uintptr_t FMOPENASDIALOG(FORMMGR *d, const FMWINSETUP *given) {
  if (!d) return 0;
  FMWINSETUP s{};
  HWND w = hwnd(FMcreateDialogWindow(d, given, &s));
  if (!w) {
    Rs2DestroyObject(d);
    return 0;
  }
  registerWindow(d, SrvDesktopWindowOf(hwnd(d->hostWindow)), w);
  // JOVDESTROYDISPLAY reads this flag to know that it must enable the desktop windows again when
  // the dialog closes.
  d->docFlags2 |= DF2_MODAL;
  FormOLE_createContainer(d);
  FMZOOM(d, ZM_FULL);
  FMtrimSystemMenu(d, word(w), s.style);
  FMSETTABLESESSION(d, d->dataModel);
  SetWindowLongPtr(w, FMWND_MODALLINK, 0);
  if (FDMDATAMODE(d)) {
    // Destroying the window destroys the document with it.
    DestroyWindow(w);
    if (Rs2IsLiveObject(d)) Rs2DestroyObject(d);
    return 0;
  }
  bool hidden = given && (given->style & FMWS_HIDDEN);
  if (!hidden && (d->mouseBusy & MB_DIALOGCREATION)) {
    int show = (s.style & FMWS_COMPUTESTYLE) ? SW_SHOWMINIMIZED
               : (s.style & FMWS_MAXIMIZED)  ? SW_SHOWMAXIMIZED
                                             : SW_SHOWNORMAL;
    ShowWindow(w, show);
    BringWindowToTop(w);
    SetFocus(w);
  }
  d->mouseBusy &= ~MB_DIALOGCREATION;
  return word(w);
}

FMAPI FORMMGR *JOVLOADDIALOG(const char *file, const char *name, const char *table, const FMWINSETUP *setup,
                             uintptr_t host) {
  // No setup is passed, so the tables are not opened here; that leaves room to exchange the master
  // table's name below before FMOPENASDIALOG enters data mode. The name is handed on only when no
  // table is given.
  FORMMGR *d = CREATEDESIGNMANAGER(host, file, 0, DT_FORM, 1, nullptr, table ? nullptr : name);
  if (!d) return nullptr;
  d->hostWindow = host;
  d->runFlags |= RF_HOSTWINDOW;
  FMSETCHANGED(d, 0);
  if (table && d->dataModel) {
    TABLELINK *master = d->dataModel;
    master->linkFlags |= 0x0008;
    master->flags2 |= 0x0010;
    if (char *copy = SrvStrDup(table)) {
      SrvFree(master->homeTableName);
      master->homeTableName = copy;
    }
  }
  return FMOPENASDIALOG(d, setup) ? d : nullptr;
}

// ---- modal forms and closing -------------------------------------------------------------------

FMAPI uint16_t JOVEXITMODAL(FORMMGR *d) {
  if (!d) return 0;
  HWND w = hwnd(d->window);
  FMMODALLINK *link = modalLinkOf(w);
  if (!link) return 0;
  // The slot is emptied before the waiting window is told, so a nested call during that message
  // finds no link and returns 0. SendMessage returns only after the receiver has finished, so the
  // link is still valid for the steps below and is freed once.
  SetWindowLongPtr(w, FMWND_MODALLINK, 0);
  if (link->waiting && IsWindow(hwnd(link->waiting)))
    SendMessage(hwnd(link->waiting), FM_MODALEND, d->window, 0);
  link->waiting = 0;
  if (link->ownerBack) *link->ownerBack = nullptr;
  if (link->giveFocusBack && *link->giveFocusBack && IsWindow(hwnd(link->owner))) SetFocus(hwnd(link->owner));
  SrvFree(link);
  return 1;
}

FMAPI uint16_t JOVSETWINDOWFOCUS(FORMMGR *d) {
  if (d && IsWindow(hwnd(d->window))) SetFocus(hwnd(d->window));
  return 1;
}

// Answers 0 when there is no window to close or the document refuses, and 1 when the close is
// under way, was already requested, or the window holds no document. A 1 does not mean that the
// window is gone: the closing command is only posted.
FMAPI uint16_t JOVDESTROYDISPLAY(uintptr_t window, uint16_t find) {
  if (auto hook = fmhook::JOVDESTROYDISPLAY) return hook(window, find);
  HWND w = hwnd(window);
  // Without a window only the find flag looks for one: a call for no
  // window closes no other document's display.
  if (!window) {
    if (!find) return 0;
    w = anyDocumentWindow();
    if (!w) return 0;
  }
  FORMMGR *d = FMdocumentOfWindow(word(w));
  if (!d) return 1;
  if (d->windowState & WSF_DISPLAYDESTROYED) return 1;
  if (!(d->docFlags2 & DF2_NOCLOSECHECK) && !Rs2CanCloseDocument(d)) return 0;
  d->windowFlags |= FW_CLOSECONFIRMED; // the WM_CLOSE that follows does not ask again
  bool modal = d->docFlags2 & DF2_MODAL;
  // The other windows are enabled before the dialog goes away, because Windows can't activate a
  // disabled window and would pass activation to some other one.
  if (modal) FDMenableDesktopWindows(d, 1);
  if (FMMODALLINK *link = modalLinkOf(w)) {
    FORMMGR *owner = FMdocumentOfWindow(link->owner);
    if (owner && !(owner->windowState & WSF_DISPLAYDESTROYED) && IsWindow(hwnd(owner->frameWindow)))
      EnableWindow(hwnd(owner->frameWindow), TRUE);
  }
  // Read before the windows are disabled below, since disabling can take the focus away and
  // focusHere would then be wrong.
  HWND focus = GetFocus();
  HWND frame = hwnd(d->frameWindow), desktop = SrvDesktopWindowOf(w);
  uint16_t mdi = 0;
  if (IsWindow(desktop))
    SendMessage(desktop, HM_QUERYHOSTVALUE, HOSTVALUE_MDICLIENT, reinterpret_cast<LPARAM>(&mdi));
  bool focusHere = focus && (focus == frame || focus == w || focus == desktop || word(focus) == mdi);
  HWND parent = GetParent(w);
  if (IsWindow(w) || (!modal && IsWindow(parent))) {
    if (IsWindow(frame)) EnableWindow(frame, FALSE);
    EnableWindow(w, FALSE);
    // From here on a repeated call returns early and posts no second close. The companion gets the
    // same mark, so a close request for it is answered in the same way.
    d->windowState |= WSF_DISPLAYDESTROYED;
    if (d->companion && Rs2IsLiveObject(d->companion)) d->companion->windowState |= WSF_DISPLAYDESTROYED;
    if ((d->runModeFlags & RMF_SESSIONNOTICE) && d->sessionRecord)
      SrvPostMessage(d->sessionRecord->desktopWindow, FM_SESSIONCLOSED, 0, 0);
    // Posting lets the callers still on the stack, perhaps handlers of this very window, return
    // before it is destroyed. Until then the disabled window and frame accept no input.
    SrvPostMessage(w, WM_COMMAND, CMD_CLOSEFRAME, 0);
  }
  if (focusHere) SrvCloseToolWindow(w);
  return 1;
}

FMAPI uint16_t NEWJOVREPORT(uintptr_t window, const char *table) {
  HWND desktop = SrvDesktopWindowOf(hwnd(window));
  if (!desktop || !table) return SRVERR_FAILED;
  char ansi[SRV_MAXPATH];
  lstrcpyn(ansi, table, sizeof ansi);
  OemToAnsi(ansi, ansi);
  SRVSESSION *session = SrvSessionRecord(desktop);
  TABLELINK *link = FMCREATETABLELINK(session, ansi);
  if (!link) return SRVERR_NOMEM;
  link->linkFlags |= TL_PRIMARY;
  link->session = session;
  // The table is opened before any document exists, so a missing or unreadable table costs only
  // the link and its error code goes straight to the caller.
  if (uint16_t e = FMOPENTABLE(link, 0)) {
    FMFREETABLELINK(link);
    return e;
  }
  FMSETUP s{};
  s.dataModel = link;
  s.page.kind = FMPAGE_PRINTER;
  SrvPageLayout(desktop, &s.page);
  s.margins[0] = s.margins[1] = kPrinterMargin;
  s.margins[2] = s.page.width - kPrinterMargin, s.margins[3] = s.page.height - kPrinterMargin;
  s.sheetIndex = -1;
  s.layoutFlags = DL_QUICKREPORT;
  s.fields = static_cast<FMFIELDENTRY *>(SrvAlloc(sizeof(FMFIELDENTRY)));
  // If the field entry can't be built, the report is still created, only with an empty field list.
  // The pointer is nulled so that CREATEDESIGNMANAGER does not free it a second time.
  if (s.fields && FMfieldEntryOfLink(link, s.fields) == 0) {
    s.fieldCount = 1;
  } else {
    SrvFree(s.fields);
    s.fields = nullptr;
  }
  FORMMGR *report = CREATEDESIGNMANAGER(word(desktop), nullptr, 0, DT_REPORT, 2, &s, nullptr);
  if (!report) {
    FMFREETABLELINK(link);
    return SRVERR_FAILED;
  }
  FMquickReportFix(report);
  uint16_t e = Rs2OpenDocument(window, report, 8, 0);
  // The link is the report's data model by now, so this path destroys only the report and does not
  // free the link separately.
  if (e) Rs2DestroyObject(report);
  return e;
}

// fmwindow.h - document windows: creating a document and its design
// manager, giving it a window (as an MDI child or as a dialog window),
// closing its display, the window procedure of the Form class with its
// command table, menu updating and help topics, design mode, the zoom and
// the extent, the messages a document sends to its frame window, and the
// document services that the window and object code call.
//
// Records handed across the library boundary (set-up records, window
// set-up, modal links) are native structs with the fields the host fills;
// positions in the comments are those of the 16-bit records the host
// knows. Coordinates are twips unless called device points.
#pragma once

#include "fmerrors.h"
#include "fieldref.h"
#include "fmlayout.h"
#include "fmobject.h"
#include "fmpages.h"
#include "formobj.h"
#include "rs2.h"

#include <srv.h>
#include <windows.h>

#include <cstdint>

#include "fmapi.h"

// Result codes of the window code.
enum : uint16_t {
  FMERR_INPLACEACTIVE = 0x8102, // an object is still active in place
};

// ---- design types beyond fmflags.h -------------------------------------------------
enum : uint16_t { DT_MAILMERGE = 3 }; // a report without band skeleton

// ---- window extra bytes of "RT-FormMgr" windows --------------------------------------
// 0-3 not used; 4-11 the document (pointer); 12-19 the modal link of a form
// shown modally (pointer, 0 otherwise).
enum : int { FMWND_DOCUMENT = 4, FMWND_MODALLINK = 12, FMWND_EXTRA = 20 };
FORMMGR *FMdocumentOfWindow(uintptr_t window);

// ---- set-up record of a new document (CREATEDESIGNMANAGER) ---------------------------
// The field entries are VTFIELD records (fmlayout.h): a table link, a
// count and that many FIELDREF records (SrvAlloc'ed, freed with the entries).
typedef VTFIELD FMFIELDENTRY; // 10 bytes stored
struct FMSETUP {
  TABLELINK *dataModel; // 0: data model to attach, or null
  uint16_t fieldCount;  // 4
  FMFIELDENTRY *fields; // 6: SrvAlloc'ed array, freed by CREATEDESIGNMANAGER
  uint16_t layoutFlags; // 10: bit 0 no default layout; also the second view flag word
  SRVPAGELAYOUT page;   // 14: kind (2 printer), page size, edge borders (same layout as the page record)
  int32_t margins[4];   // 48: left, top, right, bottom
  int32_t extra[2];     // 64: two further page values
  uint16_t grid;        // 72: grid measure for the grid set-up
  int16_t sheetIndex;   // 80: style-sheet index
};
enum : uint16_t { FMSETUP_NOLAYOUT = 0x0001, FMPAGE_PRINTER = 2 };

// ---- window set-up (CREATEFORMMGRWINDOW, FMOPENASDIALOG) --------------------------------
struct FMWINSETUP {
  uint32_t style;       // window style and flags
  int16_t x, y, cx, cy; // FMWS_COMPUTE = let the size be computed
};
enum : uint16_t { FMWS_COMPUTE = 0x8000 };
enum : uint32_t {
  FMWS_DEFAULTSTYLE = 0x00002000,
  FMWS_HSCROLLBIT = 0x0010,   // bit 4 mirrors the horizontal scroll bar
  FMWS_VSCROLLBIT = 0x0020,   // bit 5 the vertical one
  FMWS_EXSTYLEBIT = 0x0080,   // bit 7 asks for the dialog extended style
  FMWS_MAXIMIZED = 0x0100,    // bit 8
  FMWS_COMPUTESTYLE = 0x2000, // bit 13 (with FMOPENASDIALOG: minimized)
  FMWS_HIDDEN = 0x4000,       // bit 14
  FMWS_NOMOVE = 0x00010000,   // bit 16 clear: no "move" entry in the system menu
  FMWS_NOSIZE = 0x00020000,   // bit 17 clear: no "size" entry
  FMWS_TRIMMENU = 0x00080000, // bit 19: trim the system menu
};
// Flags of CREATEFORMMGRWINDOW.
enum : uint16_t { FMCW_OWNWINDOW = 0x0001, FMCW_DESIGN = 0x0002, FMCW_NOMODE = 0x0020 };

// ---- modal link (allocated by the caller of a modal form, freed by JOVEXITMODAL) -------
struct FMMODALLINK {
  uintptr_t owner;         // word 1: the owner window
  uint16_t *giveFocusBack; // far 3: nonzero: the owner gets the focus back
  uintptr_t waiting;       // word 5: the window that waits for the modal form to end
  FMMODALLINK **ownerBack; // the owner's pointer to this link, cleared when it ends (or null)
};

// ---- document record bits used by the window code ----------------------------------------
enum : uint16_t {
  DOF_PAINTOFF = 0x0001,   // object flag: painting suppressed
  DOF_NOFRAMEMSG = 0x1004, // object flags: no message to the frame (destroyed or hidden from it)
  DOF_HIDDEN = 0x4000,     // object flag bit 14: created hidden
  DOF_HIDEFROMLAYOUT = 0x0004,
  DF2_MODAL = 0x0001, // second flag bit 0: modal form
  // Second flag bit 14 is the load-cancelled bit: the display of a document
  // whose load was cancelled closes without asking the object system.
  DF2_NOCLOSECHECK = DF2_LOADCANCELLED,
  DF_DELIVERED = 0x0001, // document flag: a delivered (compiled-only) document
  DF_SHOWDELETED = 0x0002,
  RMF_SESSIONNOTICE = 0x0004, // run-mode bit 2: post 3028 to the session window when closed
  RMF_DATAWINDOW = 0x0800,    // run-mode bit 11: the window opened in data mode
  RMF_FAILED = 0x2000,        // run-mode bit 13: the window failed to open
  // Run flag bit 4, set for a document the language opens as a dialog
  // (JOVLOADDIALOG), is the bit data mode reads as "not run as a script".
  RF_HOSTWINDOW = RF_NORUNSCRIPT,
  // A document runs as a dialog-like form while its data is open (run flag
  // bit 1) and its window has no menu (FW_NOMENU): one bit, two readings.
  RF_DIALOGLIKE = RF_LANGEVENTS,
  RF_MENURESTRICTED = 0x0040,
};
// Window flags of the window controller (FORMMGR windowFlags).
enum : uint16_t {
  FW_CLOSECONFIRMED = 0x0001, // the object system agreed to close once
  FW_PAINTING = 0x0002,       // WM_PAINT is being handled (re-entry guard)
  FW_SIZEPENDING = 0x0004,    // the window-size flag cleared by WM_SIZE
  FW_DBLCLICK = 0x0010,       // the last left click was a double click
  FW_PALETTEPENDING = 0x0020, // a palette change waits for the end of painting
  FW_REPOST7409 = 0x0040,     // command 7409 re-posted once already
  FW_ERASE = 0x0080,          // the document asks for its background to be erased
  FW_NOMENU = 0x0100,         // the document's menu is not installed
  FW_ZOOMING = 0x0200,        // FMZOOM runs (a WM_SIZE from its scroll bars waits for it)
};

// ---- commands (WM_COMMAND ids) -------------------------------------------------------------
enum : uint16_t {
  CMD_CLOSEDISPLAY = 123,
  CMD_UNDO = 150,
  CMD_CUT = 151,
  CMD_COPY = 152,
  CMD_PASTE = 153,
  CMD_INSERTLINK = 156,
  CMD_CUTTOFILE = 159,
  CMD_COPYTOFILE = 160,
  CMD_PASTEFROMFILE = 162,
  CMD_PASTESPECIAL = 163,
  CMD_LINKS = 164,
  CMD_VERBFIRST = 165,
  CMD_VERBLAST = 169,
  CMD_INSERTPOINT = 2501,
  CMD_NOP = 7101,
  CMD_ENDINPLACE = 7102,
  CMD_PROPERTYMENU = 7212,
  CMD_ZOOMFIRST = 7301, // 7301-7308: zoom mode = command - 7303
  CMD_ZOOM100 = 7303,
  CMD_ZOOMLAST = 7308,
  CMD_AUTOSCROLL = 7360,
  CMD_REPORTCLOSE = 7370,
  CMD_SWITCHMODE = 7400,
  CMD_RUN = 7401,
  CMD_BEEP = 7406,
  CMD_TODESIGN = 7409,
  CMD_SHOWDELETED = 7447,
  CMD_FIRSTPAGE = 7451,
  CMD_LASTPAGE = 7452,
  CMD_NEXTPAGE = 7453,
  CMD_PREVPAGE = 7454,
  CMD_GOTOPAGE = 7455,
  CMD_PAGESFREE = 7456,
  CMD_PAGESACROSS = 7457,
  CMD_PAGESSTACKED = 7458,
  CMD_UPDATEMENU = 7462,
  CMD_SYNCMENU = 7464,
  CMD_FILTER = 7465,
  CMD_TOGGLEMODE = 7520,
  CMD_CLOSEFRAME = 7521,
  CMD_CLOSE = 7522,
};
// Messages of the window controller.
enum : unsigned {
  FM_MODALEND = 7372,      // to the window waiting for a modal form (wParam the document window)
  FM_MODALOWNER = 7373,    // to the modal owner (wParam 1) when the display ends
  FM_SESSIONCLOSED = 3028, // posted to the session's window for run-mode bit 2
  FM_REAPPLYEXTENT = 1927,
  FM_TABLEINUSE = 1928,
  FM_TABLECHANGING = 1929,
  FM_TABLECHANGED = 1930,
  FM_RULERS = 1030,
};

// ---- frame messages (FMsendToFrame) --------------------------------------------------------
enum : unsigned {
  FRM_MOUSE = 7001,     // wParam mouse-state bit 0x0010, lParam the device point
  FRM_FOCUSLOST = 7002, // lParam a far empty rectangle
  FRM_SCROLLPOS = 7003,
  FRM_ZOOM = 7004, // lParam the document's device scale
  FRM_GRIDORIGIN = 7005,
  FRM_DESIGN = 7007, // wParam 1, lParam the file name
  FRM_SCROLLBARS = 7011,
};

// ---- exports: documents and their windows ---------------------------------------------------
FMAPI FORMMGR *CREATEDESIGNMANAGER(uintptr_t hostWindow, const char *file, uint16_t loadMode,
                                   uint16_t designType, uint16_t openAs, FMSETUP *setup, const char *name);
FORMMGR *FMopenDocument(uintptr_t hostWindow, const char *file, uint16_t loadMode, uint16_t designType,
                        uint16_t openAs, const char *name);
FMAPI uintptr_t CREATEFORMMGRWINDOW(uintptr_t parent, uintptr_t instance, uintptr_t menu, FORMMGR *document,
                                    uint16_t flags, const FMWINSETUP *setup);
FMAPI uintptr_t FMOPENASDIALOG(FORMMGR *document, const FMWINSETUP *setup);
FMAPI FORMMGR *JOVLOADDIALOG(const char *file, const char *name, const char *table, const FMWINSETUP *setup,
                             uintptr_t hostWindow);
FMAPI uint16_t JOVEXITMODAL(FORMMGR *document);
FMAPI uint16_t JOVSETWINDOWFOCUS(FORMMGR *document);
FMAPI uint16_t JOVDESTROYDISPLAY(uintptr_t window, uint16_t find);
FMAPI uint16_t NEWJOVREPORT(uintptr_t window, const char *table);
// Trims the system menu of a dialog window (see FMOPENASDIALOG).
void FMtrimSystemMenu(FORMMGR *document, uintptr_t window, uint32_t style);
uintptr_t FMcreateDialogWindow(FORMMGR *document, const FMWINSETUP *setup, FMWINSETUP *out);

// ---- window size and style ------------------------------------------------------------------
FMAPI uint32_t FMWINSTYLE(FORMMGR *document, uint16_t styleLow, uint16_t styleHigh);
FMAPI int32_t FMWINSIZEANDSTYLE(FORMMGR *document, FMWINSETUP *setup, uintptr_t window, uint16_t flag);
// Screen page of a new screen document; answers the printable height.
FMAPI int32_t FMSCREENDIMENSIONS(uintptr_t hostWindow, SRVPAGELAYOUT *page);
enum : int32_t { FM_MINSCREENPAGE = 2880 }; // twips (2 inches)
// Page size of a screen of w x h pixels at the given pixels per inch.
void FMscreenPageSize(int32_t pixelsW, int32_t pixelsH, int dpiX, int dpiY, int32_t *width, int32_t *height);

// ---- the window procedure and commands -------------------------------------------------------
LRESULT Form_WndProc(void *document, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
uint32_t Form_command(void *document, uint16_t command, void *lParam);
void FMupdateMenu(FORMMGR *document, uintptr_t menu);
// Help request: wParam 0 general, 1 context, 2 the menu command in lParam.
uint16_t FMhelpRequest(FORMMGR *document, uintptr_t wParam, intptr_t lParam);
// The topic of a menu command for the document, 0 when the command has none.
uint16_t FMhelpTopic(const FORMMGR *document, uint16_t command, bool canUngroup);
// The mouse event code of a button message (0 for other messages).
uint16_t FMmouseCodeOf(UINT message, bool afterDouble);
uint16_t FMpropertyMenuAt(FORMMGR *document, void *object, const RS2POINT *screen);
uint16_t FMobjectPropertyMenu(FORMMGR *document, void *object, uint16_t selFlags, const RS2POINT *form);
void FMinstallWindowSlots();

// How an item of the frame menu is shown.
enum : uint8_t { MI_KEEP = 0, MI_ENABLE = 1, MI_GREY = 2 };
struct FMMENUSTATE {
  uint8_t enable; // MI_*
  int8_t check;   // -1 keep, 0 unchecked, 1 checked
};
// The state of one menu item for the document (what FMupdateMenu applies).
FMMENUSTATE FMmenuItemState(FORMMGR *document, uint16_t item);

// ---- design mode, zoom, extent, frame messages --------------------------------------------------
FMAPI uint16_t FMDESIGNMODE(FORMMGR *document);
FMAPI int32_t FMZOOM(FORMMGR *document, int16_t mode);
enum : int16_t {
  ZM_QUARTER = -2,
  ZM_HALF = -1,
  ZM_FULL = 0,
  ZM_DOUBLE = 1,
  ZM_FOURFOLD = 2,
  ZM_FITWIDTH = 3,
  ZM_FITHEIGHT = 4,
  ZM_FITBOTH = 5,
};
enum : int32_t { FM_SCALE100 = 1024, FM_FITLIMIT = 92160, FM_FITMINEDGE = 5 };
// Scale of a fixed zoom mode (-2..2); 0 for the fit modes and unknown modes.
__attribute__((visibility("default"))) int32_t FMzoomScale(int16_t mode);
// Fit scale of an available length (client less inset, twips) for an edge.
int32_t FMfitScale(int32_t available, int32_t edge);
// The right and bottom edges of the top-level objects (page size without any).
__attribute__((visibility("default"))) void FMtopLevelEdges(FORMMGR *document, int32_t *right,
                                                            int32_t *bottom, bool *any);
extern "C" void FMupdateExtent(FORMMGR *document); // also declared among the services (C linkage)
FMAPI uint32_t FMsendToFrame(FORMMGR *document, unsigned message, uintptr_t wParam, intptr_t lParam);
uint16_t FMgoToPageDialog(FORMMGR *document);
// The go-to-page dialog's check of the entered page: 0 accepted, else the
// string id of the warning (and *shown the page the edit then shows).
uint16_t FMcheckPageNumber(int32_t page, int32_t count, int32_t *shown);
enum : uint16_t {
  IDS_PAGEMIN = 239,
  IDS_PAGERANGE = 240,
  DLG_GOTOPAGE = 215,
  IDC_PAGEEDIT = 218,
  IDC_PAGESPIN = 216
};

// ---- document services ------------------------------------------------------------------------------
uint16_t FMsaveFromWindow(FORMMGR *document, const char *name, uint16_t sameName);
FMAPI uint16_t FMGETOBJECTCLASSNAMEFROMTYPE(uint16_t designType, char *buffer, uint16_t size);
FMAPI uint16_t FMGETOBJECTCLASSNAME(FORMMGR *document, char *buffer, uint16_t size);
FMAPI void FMSHOWSELECTIONS(FORMMGR *document);
uint32_t FMnotifyOrForward(void *target, NOTIFYPACKET *packet);
void FMobjectsExtent(FORMMGR *document, int32_t *width, int32_t *height);

// ---- what the window code calls of its neighbours -------------------------------------------
// Data mode, pages, conversions, clipboard and file transfers of objects,
// the table protocol with the host and the filter dialog. The code that
// implements each defines it; until then its row in the table of owed
// services (module/owed_services.h) says what it answers.
// FDMDATAMODE and FDMEXITDATAMODE: fmdatamode.h.
extern "C" {
void FDMenableDesktopWindows(FORMMGR *document, uint16_t enable);
FORMMGR *FMreportToForm(FORMMGR *report);
FORMMGR *FMformToReport(FORMMGR *form);
void FMfitContainer(void *container, int32_t below);
void FMshowDeletedRecords(TABLELINK *root, uint16_t show);
uint16_t FMtableInUseQuery(FORMMGR *document, uintptr_t wParam, intptr_t lParam);
FMAPI uint16_t FMTABLEFILTERDLG(FORMMGR *document);
void FMquickReportFix(FORMMGR *report);
}

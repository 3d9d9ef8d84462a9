// cvwform.h - the exported entries of the forms engine that the host calls,
// and the library-wide values of its start-up.
//
// Exports have C linkage and the system's names, so a host finds them by
// name (GetProcAddress, dlsym) or through the module's export table.
#pragma once

#include "fmclasses.h"
#include "fmerrors.h"
#include "formobj.h"
#include "rs2.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "fmapi.h"

struct EVENTPACKET;

// ---- start-up ------------------------------------------------------------------
// Registers the document window class and the clipboard formats (unless
// skip is set) and the error-text provider. 1 on success, 0 when the window
// class could not be registered. a and b are the caller's words for the
// runtime's provider registration.
FMAPI uint16_t FMINITINSTANCE(uintptr_t instance, uint16_t a, uint16_t b, uint16_t skip);
// The clipboard format of copied form objects ("Vostrel Form Object").
FMAPI uint16_t FMHNF(void);
FMAPI LRESULT FORMWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Library-wide values set at start-up.
extern uintptr_t FMinstance; // module instance of the forms engine
enum {
  FMCF_RICHTEXT = 0,    // "Vostrel Rich Text"
  FMCF_FORMOBJECT = 1,  // "Vostrel Form Object"
  FMCF_RTF = 2,         // "Rich Text Format"
  FMCF_LINKSOURCE = 3,  // "Link Source"
  FMCF_EMBEDSOURCE = 4, // "Embed Source"
};
extern uint16_t FMclipFormats[5];
int FMregisterWindowClass(uintptr_t instance);
// Loads string id of the forms engine into buf (at most max characters and
// the zero); answers the length, 0 when the string does not exist.
int FMloadString(unsigned id, char *buf, int max);

// ---- errors ----------------------------------------------------------------------
FMAPI uint16_t FMERROR(void *document, void *object, uint32_t code, uint16_t severity);
FMAPI uint16_t FMDISPLAYERROR(void *document, EVENTPACKET *packet);
FMAPI uint16_t FMCANCELRUNMODE(void *document);
void FMregisterErrorTexts(uint16_t a, uint16_t b);
uint16_t FMerrorFrameBegin(FORMMGR *document);
uint16_t FMpostError(FORMMGR *document, uint16_t code, uint16_t severity);
uint16_t FMerrorFrameEnd(FORMMGR *document);
int FMerrorOnce(FORMMGR *document, void *object, EVENTPACKET *packet, uint32_t code, uint16_t severity);
int FMeventHasResult(uint16_t, uint16_t, const EVENTPACKET *packet);
uint16_t FMmapInternalError(uint16_t code, uint16_t fallback);

// Frame guard: opens an error frame and closes it on every path.
class FmErrorFrame {
 public:
  explicit FmErrorFrame(FORMMGR *doc) : doc_(doc) { FMerrorFrameBegin(doc_); }
  ~FmErrorFrame() {
    if (!closed_) FMerrorFrameEnd(doc_);
  }
  uint16_t close() {
    closed_ = true;
    return FMerrorFrameEnd(doc_);
  }
  FmErrorFrame(const FmErrorFrame &) = delete;
  FmErrorFrame &operator=(const FmErrorFrame &) = delete;

 private:
  FORMMGR *doc_;
  bool closed_ = false;
};

// ---- status line --------------------------------------------------------------------
FMAPI uint16_t FMCALLSTATUSREASON(void *document, void *target, const char *text, uint16_t reason);
FMAPI uint16_t FMCALLSTATUS(void *document, void *target, const char *text);
FMAPI uint16_t FMCALLSTATUSID(void *document, void *target, uint16_t stringId);
FMAPI void FMUPDATEMODEWINDOW(void *document);
FMAPI void FMFORMATSTATUSLINE(void *document);
uint16_t FMshowStatus(FORMMGR *document, const char *text, uint16_t reason);
void FMsetStatusText(FORMMGR *document, const char *text);
void FMsetStatusTextId(FORMMGR *document, uint16_t stringId);
void FMflushPendingStatus(FORMMGR *document);

// ---- host frame messages --------------------------------------------------------------
// The host frame of a document: the desktop window of its window, else the
// host window kept in the record.
HWND FMhostFrame(const FORMMGR *document);
// The MDI client window the host reports (HM_QUERYHOSTVALUE 1), or null.
HWND FMqueryMDIClient(const FORMMGR *document);
void FMshowHelp(const FORMMGR *document, uint32_t context);
// HM_FRAMECOMMAND: the host's answer, -2 when it does not handle the command.
LRESULT FMframeCommand(const FORMMGR *document, uint16_t command, LPARAM lParam);
void FMsetMdiMenu(const FORMMGR *document);
void FMaddCatalogEntry(const FORMMGR *document, const char *fileName, uint16_t docType);
// Reads a host setting (HM_READSETTING); true with the value when found.
// The host's copy of the value is freed here.
bool FMreadHostSetting(HWND host, const char *section, const char *key, std::string *value);
// The scroll-bar bits (2-5 of the view option word) a new document takes
// from the host setting "ScrollBarsInForms" of section "Properties".
uint16_t FMscrollBarsFromHost(HWND host, uint16_t viewOptions);
// What a document window answers to the host's messages that need no
// other part of the document; false for messages it leaves to the caller.
bool FMhandleHostMessage(FORMMGR *document, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

// ---- the Form class -------------------------------------------------------------------
// Creation context of a document (slot 0's first argument); may be null.
struct FMCREATEINFO {
  uintptr_t hostWindow; // host frame window, also the first document window
  SRVSESSION *session;  // the host runtime's session record
  uint16_t designType;  // DT_*, 0 = form
};
FMAPI uint16_t FMSCROLLING(void *document, const RS2POINT *point, uint16_t phase);
void FMinstallFormSlots();
void FMrestackPages(FORMMGR *document, FORMOBJ *page);

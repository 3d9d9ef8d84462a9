// The status line of a document: a text is offered to the runtime, then to
// the target's status event while the document runs with language events,
// and otherwise goes to the host frame (HM_SETSTATUSTEXT). In data mode the
// three mode panes show the edit, lock and field-view state.
#include "cvwform.h"
#include "fmneighbours.h"
#include "fmhooks.h"
#include <srv.h>

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <cstring>
#include <unordered_set>

namespace {

HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

// Objects that are running their status event (documents keep the bit in
// their event-guard word).
std::unordered_set<const void *> &guarded() {
  static std::unordered_set<const void *> s;
  return s;
}

bool isGuarded(const void *target) {
  const RS2OBJECT *h = Rs2Head(target);
  if (h->objFlags & OF_DOCUMENT) return static_cast<const FORMMGR *>(target)->eventGuard & EG_STATUSEVENT;
  return guarded().count(target) != 0;
}

// Entries are keyed by address, so every switch-on needs its matching switch-off. An entry left
// behind would make a later object at the same address look as if it were still running its status
// event, and its texts would bypass that event.
void setGuard(void *target, bool on) {
  RS2OBJECT *h = Rs2Head(target);
  if (h->objFlags & OF_DOCUMENT) {
    auto *d = static_cast<FORMMGR *>(target);
    d->eventGuard = on ? (d->eventGuard | EG_STATUSEVENT) : (d->eventGuard & ~EG_STATUSEVENT);
  } else if (on) {
    guarded().insert(target);
  } else {
    guarded().erase(target);
  }
}

// A recorded host window that has since been destroyed is passed over in favour of the desktop
// window found from the document's own window. The result can be null, so callers test it before
// sending.
HWND hostOf(FORMMGR *doc) {
  if (doc->hostWindow && IsWindow(hwnd(doc->hostWindow))) return hwnd(doc->hostWindow);
  return SrvDesktopWindowOf(hwnd(doc->window));
}

// A string that cannot be loaded becomes an empty text, so callers may pass an uninitialised
// buffer. They pass a maximum one below the array size.
void loadText(unsigned id, char *buf, int max) {
  if (FMloadString(id, buf, max) <= 0) buf[0] = 0;
}

} // namespace

uint16_t FMshowStatus(FORMMGR *doc, const char *text, uint16_t reason) {
  if (!doc || (doc->objectFlags & (DOF_NOSTATUS | DOF_NOTSHOWN))) return 0;
  if (uint16_t r = SrvStatusText(doc->sessionRecord, reason, text)) return r;
  // The reason travels in the bits above the low byte and the low byte is 1: reason 2 gives 2 *
  // 256 + 1 = 513. A null text is sent as an empty one.
  if (HWND host = hostOf(doc))
    SendMessage(host, HM_SETSTATUSTEXT, static_cast<WPARAM>(reason) * 256 + 1,
                reinterpret_cast<LPARAM>(text ? text : ""));
  if (reason == 0) doc->dataModeFlags &= ~DMF_STATUSTEXT;
  return 0;
}

FMAPI uint16_t FMCALLSTATUSREASON(void *document, void *target, const char *text, uint16_t reason) {
  FORMMGR *doc = FMdoc(document);
  if (!doc) return 0;
  if (uint16_t r = SrvStatusText(doc->sessionRecord, reason, text)) return r;
  if (!target) target = doc->activeObject ? doc->activeObject : doc;
  // A status call made from inside the target's own status event goes to the frame from here.
  // Without the guard test it would raise the event again and recurse.
  if (!(doc->runFlags & RF_LANGEVENTS) || isGuarded(target)) return FMshowStatus(doc, text, reason);
  // While a redraw is pending, plain texts (reason 0) are dropped on the event path; the mode
  // panes, reasons 1 to 3, still get through.
  if (reason == 0 && (doc->dataModeFlags & DMF_STATUSREDRAW)) return 0;
  setGuard(target, true);
  EVENTPACKET packet;
  Rs2InitStatusPacket(&packet, reason, text);
  FMCALLMETHOD(target, JOVEV_STATUS, &packet);
  setGuard(target, false);
  if (reason == 0) doc->dataModeFlags &= ~DMF_STATUSTEXT;
  return 0;
}

FMAPI uint16_t FMCALLSTATUS(void *document, void *target, const char *text) {
  if (auto hook = fmhook::FMCALLSTATUS) return hook(document, target, text);
  return FMCALLSTATUSREASON(document, target, text, 0);
}

FMAPI uint16_t FMCALLSTATUSID(void *document, void *target, uint16_t stringId) {
  char text[256];
  loadText(stringId, text, 255);
  return FMCALLSTATUS(document, target, text);
}

// Stricter than FMCALLSTATUS: the recorded host window must still exist, with no fallback to the
// desktop window. The call also goes straight to FMCALLSTATUSREASON and so does not pass through
// the hook.
void FMsetStatusText(FORMMGR *doc, const char *text) {
  if (!doc || !IsWindow(hwnd(doc->hostWindow))) return;
  if (doc->objectFlags & (DOF_NOSTATUSTEXT11 | DOF_NOSTATUSTEXT12 | DOF_NOSTATUSTEXT14)) return;
  FMCALLSTATUSREASON(doc, nullptr, text, 0);
}

void FMsetStatusTextId(FORMMGR *doc, uint16_t stringId) {
  char text[128];
  loadText(stringId, text, 127);
  FMsetStatusText(doc, text);
}

FMAPI void FMUPDATEMODEWINDOW(void *document) {
  FORMMGR *doc = FMdoc(document);
  if (!doc) return;
  if (doc->docFlags & DF_DESIGNMODE) {
    FOdesignModeStatus(doc);
    return;
  }
  if (!(doc->runFlags & RF_LANGEVENTS) || (doc->objectFlags & DOF_NOSTATUSTEXT12)) return;
  char text[64];
  text[0] = 0;
  if (doc->runFlags & RF_EDITMODE) loadText(262, text, 63);
  // Each pane is sent even when its text is empty, because that is what wipes the text of a state
  // that has ended.
  FMCALLSTATUSREASON(doc, nullptr, text, 1);
  text[0] = 0;
  if (FDMRECORDLOCKED(doc)) loadText(264, text, 63);
  FMCALLSTATUSREASON(doc, nullptr, text, 2);
  text[0] = 0;
  // The first flag set wins: with both RF_MEMOVIEW and RF_FIELDVIEW on, string 416 is shown and
  // 263 is not.
  if (doc->runFlags & RF_MEMOVIEW)
    loadText(416, text, 63);
  else if (doc->runFlags & RF_PERSISTENTVIEW)
    loadText(417, text, 63);
  else if (doc->runFlags & RF_FIELDVIEW)
    loadText(263, text, 63);
  FMCALLSTATUSREASON(doc, nullptr, text, 3);
}

FMAPI void FMFORMATSTATUSLINE(void *document) {
  FORMMGR *doc = FMdoc(document);
  if (!doc || (doc->objectFlags & DOF_NOTSHOWN)) return;
  uint16_t widths[3] = {1, 0, 0};
  uint16_t count = 1;
  if (doc->docFlags & DF_DESIGNMODE) {
    if (doc->viewFlags[0] & VF_THREEPANES) {
      widths[0] = 12, widths[1] = 7, widths[2] = 1;
      count = 3;
    }
  } else if (!(doc->docFlags & DF_REPORT)) {
    char text[64];
    loadText(262, text, 63);
    // The first two widths are measured from the same strings that FMUPDATEMODEWINDOW shows there,
    // plus one. A text of 4 characters gives 5, and one that fails to load gives 1.
    widths[0] = static_cast<uint16_t>(std::strlen(text) + 1);
    loadText(264, text, 63);
    widths[1] = static_cast<uint16_t>(std::strlen(text) + 1);
    widths[2] = 1;
    count = 3;
  }
  // The widths array lives on this stack frame. SendMessage returns after the host has handled the
  // message; a posted message would arrive with a dangling pointer.
  if (HWND host = hostOf(doc)) SendMessage(host, HM_SETSTATUSPANES, count, reinterpret_cast<LPARAM>(widths));
}

void FMflushPendingStatus(FORMMGR *doc) {
  if (!doc) return;
  if (doc->dataModeFlags & DMF_STATUSREDRAW) {
    // The flag is cleared before the line is rebuilt, since FMCALLSTATUSREASON drops reason 0
    // texts on the event path while it is set.
    doc->dataModeFlags &= ~DMF_STATUSREDRAW;
    FDMstatusLineThrottled(doc, 0);
  }
  SrvErrorReset(doc->sessionRecord);
}

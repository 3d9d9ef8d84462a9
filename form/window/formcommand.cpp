// The document's command slot (Form_command, slot 20): the frame menu's
// commands, the switch between design and data mode, the property menu of
// an object and the application of a property-menu command.
//
// Commands that end the document (7522, 123, a mode switch of a dialog,
// 7409) leave no use of the freed record: after each call that may close
// the display the document is looked up again from its window. Command
// 7409 posts itself again at most once while the document stays in data
// mode, so a document that cannot leave data mode does not repeat it
// without end. Unknown commands answer 0.
#include "cvwform.h"
#include "fmclipboard.h"
#include "fmdesign.h"
#include "fmdatamode.h"
#include "fmdesignops.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "fmwindow.h"
#include "fmpages.h"
#include "fmtextfile.h"
#include "tablelink.h"

#include <hostmsg.h>
#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

// Carries out the commands sent to a document. Form_command takes property ids first, offers the
// rest to the frame, then tries the verb and zoom ranges, its switch, the design operations and
// last the system commands. Toggling the mode goes back through the window as CMD_SWITCHMODE and
// ends in switchMode. The property menu works in two steps: FMobjectPropertyMenu stores its object
// in rightDownObject, and when a property id arrives as a command, propertyTarget hands that
// object to FMapplyPropertyCommand. Several calls can free the document, so code that goes on
// afterwards keeps the window handle or checks that the document is live.
HWND hwnd(uintptr_t w) { return reinterpret_cast<HWND>(w); }

constexpr uint16_t kPropMenuState = 0x0010 | 0x0400; // window state while the property menu runs
constexpr uint16_t kPropMenuLock = 0x0400;
constexpr uint16_t kAutoScrollPending = 0x0400; // window state cleared by command 7360
constexpr uint16_t kRunCommand = 0x0020;        // run flag set when design switches to data mode
constexpr uint16_t kNotifyDesignBack = 11;      // notification to every object after data mode
constexpr uint16_t kNoProperties = 303;         // "Dieses Objekt hat keine Eigenschaften."
constexpr int32_t kMenuRightShift = 2160;       // twips (1.5 inches)
constexpr uint16_t kPropertyNotSet = 271;
constexpr uint16_t kArrangeFree = 0x2000, kArrangeAcross = 0x4000;
constexpr uint16_t kTextObjectFile = 0, kCutToFile = 1;

bool isDesign(const FORMMGR *d) { return d->docFlags & DF_DESIGNMODE; }
bool isReport(const FORMMGR *d) { return d->docFlags & DF_REPORT; }
bool tablesHeld(const FORMMGR *d) { return d->holdCount != 0; }
bool isKind(void *o, uint16_t classId) { return o && FOisKind(o, classId); }

// The document behind the window, null once the command destroyed it.
FORMMGR *still(uintptr_t window, FORMMGR *d) { return FMdocumentOfWindow(window) == d ? d : nullptr; }

void notifyEvery(FORMMGR *d, uint8_t type) {
  NOTIFYPACKET p{};
  p.type = type;
  FMNOTIFY(d, &p);
}

// 7522: the display ends, the document is destroyed and so is its window.
uint32_t closeDocument(FORMMGR *d) {
  // The handle and the ownership test are taken first, because d must not be read once
  // Rs2DestroyObject has freed it.
  HWND w = hwnd(d->window);
  bool ownsWindow = FMdocumentOfWindow(d->window) == d;
  JOVEXITMODAL(d);
  if (d->modalOwner && IsWindow(hwnd(d->modalOwner))) SendMessage(hwnd(d->modalOwner), FM_MODALOWNER, 1, 0);
  d->modalOwner = 0;
  if (GetFocus() == w) FMsetStatusText(d, "");
  // The window's slot is emptied before the destruction, so it never holds a pointer to a freed
  // document. A window that belongs to another document is neither unlinked nor destroyed.
  if (ownsWindow) SetWindowLongPtr(w, FMWND_DOCUMENT, 0);
  Rs2DestroyObject(d);
  if (ownsWindow && IsWindow(w)) DestroyWindow(w);
  return 1;
}

// 7400: design to data mode and back; lParam nonzero in design mode: stay.
uint32_t switchMode(FORMMGR *d, intptr_t stay) {
  uintptr_t window = d->window;
  FMCLEARUNDOSTACK(d);
  FMGETDC(d);
  if (isDesign(d)) {
    // Held tables bar the way out of design mode; only the undo stack has been cleared by then.
    if (!tablesHeld(d)) {
      if (isReport(d)) {
        if (RMMODECHANGE(d, 2, 1) == FMERR_COMPILE) Rs2ShowCompileErrorFor(d);
      } else if (d->designType != DT_LIBRARY && !stay) {
        // The active object and the selection are dropped before a form enters data mode. A
        // nonzero stay keeps a form in design mode, but a report does not look at it.
        FMACTIVATE(d, nullptr, 0, nullptr);
        FOBSELECTALL(d, 0, 0);
        d->runFlags |= kRunCommand;
        FDMDATAMODE(d);
      }
    }
  } else if (d->docFlags & DF_DELIVERED) {
    if (d->windowState & WSF_MODAL) {
      // The drawing context goes back first and the function returns at once, since closing the
      // display can free d.
      FMRELEASEDC(d);
      JOVDESTROYDISPLAY(window, 0);
      return 0;
    }
    FMERROR(d, nullptr, FMERR_READONLYDOC, 0);
  } else if (isReport(d)) {
    RMMODECHANGE(d, 0, 1);
  } else if (FDMEXITDATAMODE(d, 0)) { // 1: it left data mode
    FMDESIGNMODE(d);
    if (still(window, d) || Rs2IsLiveObject(d)) notifyEvery(d, kNotifyDesignBack);
  }
  // The switch may have destroyed the document, so the context is released only on a live one.
  if (Rs2IsLiveObject(d)) FMRELEASEDC(d);
  return 0;
}

// 7409: to design mode; a dialog is then closed; a document still in data
// mode tries once more.
uint32_t toDesign(FORMMGR *d) {
  if (isReport(d) || tablesHeld(d)) return 0;
  uintptr_t window = d->window;
  // Sent, not posted, so the switch is over when the next line looks the document up again.
  SendMessage(hwnd(window), WM_COMMAND, CMD_SWITCHMODE, 0);
  if (!(d = still(window, d))) return 0;
  if (d->windowState & WSF_MODAL) {
    JOVDESTROYDISPLAY(window, 0);
    return 0;
  }
  if (isDesign(d)) {
    d->windowFlags &= ~FW_REPOST7409;
  } else if (!(d->windowFlags & FW_REPOST7409)) {
    // Traced for a form that cannot leave data mode: the first 7409 sets the flag and posts
    // another, the second finds the flag set, clears it and stops. Success clears it too, so a
    // later 7409 has its one retry again.
    d->windowFlags |= FW_REPOST7409;
    SrvPostMessage(hwnd(window), WM_COMMAND, CMD_TODESIGN, 0);
  } else {
    d->windowFlags &= ~FW_REPOST7409; // it cannot leave data mode: give up
  }
  return 0;
}

// 7456-7458: page arrangement of a form.
uint32_t arrangePages(FORMMGR *d, uint16_t command) {
  if (isReport(d)) return 0;
  // Free only adds 0x2000 and keeps 0x4000: across followed by free gives 0x6000, which pageItem
  // in the menu code reads as free. Across clears 0x2000 again, and stacked clears both bits.
  uint16_t &v = d->viewFlags[0];
  if (command == CMD_PAGESFREE)
    v |= kArrangeFree;
  else if (command == CMD_PAGESACROSS)
    v = uint16_t((v | kArrangeAcross) & ~kArrangeFree);
  else
    v &= uint16_t(~(kArrangeFree | kArrangeAcross));
  FMarrangePages(d);
  return 0;
}

// 159, 160, 162: objects to and from files.
uint32_t fileTransfer(FORMMGR *d, uint16_t command) {
  // dataModeObject counts only when no object is active. With neither, or with an object that is
  // neither text nor bitmap, the answer is 0 and nothing happens.
  void *o = d->activeObject ? d->activeObject : d->dataModeObject;
  if (!o) return 0;
  bool text = Rs2Head(o)->cls->id == RS2_CLASS_TEXT;
  if (command == CMD_PASTEFROMFILE) {
    if (text) return FMREADTEXTFILE(d, o);
    return isKind(o, CID_BITMAP) ? BMpasteFromFile(d, FMobj(o)) : 0;
  }
  bool cut = command == CMD_CUTTOFILE;
  if (text) return FMWRITETEXTFILE(d, o, cut ? kCutToFile : kTextObjectFile);
  if (!isKind(o, CID_BITMAP)) return 0;
  uint16_t e = BMcopyToFileDialog(d, FMobj(o), cut);
  // The bitmap is deleted only after the copy answered 0, so a failed copy leaves it in the
  // document. For text, the cut is passed on to FMWRITETEXTFILE instead.
  if (!e && cut) FMDELETETOUNDOSTACK(0, 0, o);
  return e;
}

// In design mode the object whose property menu was opened comes before the active and the last
// selected one. The result may be null, which FMapplyPropertyCommand accepts.
void *propertyTarget(FORMMGR *d) {
  if (!isDesign(d)) return d->activeObject;
  if (d->rightDownObject) return d->rightDownObject;
  if (d->activeObject) return d->activeObject;
  return d->lastSelected;
}

} // namespace

uint32_t Form_command(void *self, uint16_t command, void *param) {
  FORMMGR *d = FMdoc(self);
  intptr_t lParam = reinterpret_cast<intptr_t>(param);
  if (command >= FOCMD_PROPFIRST && command <= FOCMD_PROPLAST)
    return FMapplyPropertyCommand(propertyTarget(d), d->window, command);
  // An id the frame takes never reaches the cases below.
  if (Rs2FrameCommand(d, command, lParam)) return 0;
  if (command >= CMD_VERBFIRST && command <= CMD_VERBLAST) return FormOLE_verbCommand(d, command);
  // The distance from CMD_ZOOM100 is the zoom value, kept signed so that an id below it gives a
  // negative one: CMD_ZOOM100 + 2 asks for 2. zoomItem in the menu code relies on the same sum for
  // its check mark.
  if (command >= CMD_ZOOMFIRST && command <= CMD_ZOOMLAST)
    return uint32_t(FMZOOM(d, int16_t(command - CMD_ZOOM100)));
  switch (command) {
  case CMD_CLOSEDISPLAY: JOVDESTROYDISPLAY(d->window, 0); return 0;
  case CMD_CUT:
  case CMD_PASTE:
    if (command == CMD_PASTE && tablesHeld(d)) return 0;
    FMCLEARUNDOSTACK(d);
    // A 0 from FormOLE_insertObject ends the paste here; other answers go on to the ordinary
    // paste.
    if (command == CMD_PASTE && isKind(d->activeObject, CID_OLE) && !FormOLE_insertObject(d, 0)) return 0;
    return FMcutCopyPaste(d, command);
  case CMD_COPY: return FMcutCopyPaste(d, command);
  case CMD_INSERTLINK: return FormOLE_insertObject(d, 1);
  case CMD_CUTTOFILE:
  case CMD_COPYTOFILE:
  case CMD_PASTEFROMFILE: return fileTransfer(d, command);
  case CMD_PASTESPECIAL: return FormOLE_pasteSpecial(d);
  case CMD_LINKS: FormOLE_editLinks(d); return 0;
  case CMD_INSERTPOINT:
    // param must point to room for a copy of lastClick; the answer 1 says it was filled in.
    if (!param) return 0;
    std::memcpy(param, &d->lastClick, sizeof d->lastClick);
    return 1;
  case CMD_NOP: return 0;
  // The in-place state is asked again after the deactivation and decides the answer.
  case CMD_ENDINPLACE: FormOLE_deactivate(d); return OLE2ISINPLACECTN(d) ? FMERR_INPLACEACTIVE : 0;
  case CMD_PROPERTYMENU: return FMpropertyMenuAt(d, nullptr, nullptr);
  case CMD_AUTOSCROLL:
    d->windowState &= ~kAutoScrollPending;
    if ((d->dataModeFlags & DMF_AUTOSCROLL) && d->scrollingObject) {
      RS2POINT p;
      FMcursorPoint(d, &p);
      return FMSCROLLING(d, &p, 3);
    }
    [[fallthrough]];
  case CMD_FILTER: return d->dataModel ? FMTABLEFILTERDLG(d) : 0;
  case CMD_REPORTCLOSE:
    if (!isReport(d) || isDesign(d)) return 0;
    [[fallthrough]];
  case CMD_TOGGLEMODE:
    // lParam records the mode seen here. Two toggles queued by a form in data mode both carry 1:
    // the first brings it to design mode, the second finds design mode with a nonzero lParam and
    // stays, so the form does not flip back.
    if (!tablesHeld(d)) SrvPostMessage(hwnd(d->window), WM_COMMAND, CMD_SWITCHMODE, isDesign(d) ? 0 : 1);
    return 0;
  case CMD_SWITCHMODE: return switchMode(d, isDesign(d) ? lParam : 0);
  case CMD_RUN:
    if (!isReport(d)) return FMPRINT(d);
    if (RMMODECHANGE(d, 1, 1) == FMERR_COMPILE) Rs2ShowCompileErrorFor(d);
    return 0;
  case CMD_BEEP: MessageBeep(0); return 0;
  case CMD_TODESIGN: return toDesign(d);
  case CMD_SHOWDELETED:
    d->docFlags ^= DF_SHOWDELETED;
    FMshowDeletedRecords(d->dataModel, (d->docFlags & DF_SHOWDELETED) ? 1 : 0);
    return 0;
  case CMD_FIRSTPAGE: return FMgoToPage(d, 1, 1);
  case CMD_LASTPAGE: return FMgoToPage(d, 32767, 1);
  case CMD_NEXTPAGE:
  case CMD_PREVPAGE: {
    // An index below 1 counts as page 1: with index 0, next page asks for page 2.
    int32_t current = std::max<int32_t>(1, FMcurrentPageIndex(d));
    return FMgoToPage(d, command == CMD_NEXTPAGE ? current + 1 : current - 1, 1);
  }
  case CMD_GOTOPAGE: return FMgoToPageDialog(d);
  case CMD_PAGESFREE:
  case CMD_PAGESACROSS:
  case CMD_PAGESSTACKED: return arrangePages(d, command);
  case CMD_UPDATEMENU:
    FMupdateMenu(d, lParam ? uintptr_t(lParam) : uintptr_t(GetMenu(hwnd(d->hostWindow))));
    return 0;
  case CMD_SYNCMENU:
    if (isDesign(d) || isReport(d))
      Rs2FrameSyncDocument(d);
    else if ((d->windowFlags & FW_NOMENU) && !lParam && !SrvWindowBusy(hwnd(d->hostWindow)))
      SendMessage(hwnd(d->hostWindow), HM_SETMDIMENU, d->frameWindow, 0x00010000);
    return 0;
  case CMD_CLOSEFRAME: {
    HWND target = IsWindow(hwnd(d->frameWindow)) ? hwnd(d->frameWindow) : hwnd(d->window);
    // A frame of its own closes the document window inside it.
    if (target != hwnd(d->window) && FMdocumentOfWindow(uintptr_t(target)) != d) target = hwnd(d->window);
    // Posted, so this call can return before the close frees the document.
    SrvPostMessage(target, WM_CLOSE, 0, 0);
    return 0;
  }
  case CMD_CLOSE: return closeDocument(d);
  default: break;
  }
  // A nonzero return means the command was taken; r then holds the answer, which may itself be 0.
  if (uint32_t r = 0; FMdesignOpsCommand(d, command, &r)) return r;
  // Windows uses the low four bits of a system command itself, so they are masked for the range
  // test only: 0xF012 is tested as 0xF010 but posted unchanged.
  if ((command & 0xFFF0) >= 0xF000 && (command & 0xFFF0) <= 0xF150)
    SrvPostMessage(hwnd(d->frameWindow), WM_SYSCOMMAND, command, lParam);
  return 0;
}

// ---- property menu --------------------------------------------------------------------

uint16_t FMpropertyMenuAt(FORMMGR *d, void *object, const RS2POINT *screen) {
  if (!d) return 0;
  if (!object) {
    if ((d->objectFlags & 0x0100) && d->activeObject)
      object = d->activeObject;
    else if (d->lastSelected)
      object = d->lastSelected;
    else
      object = d;
  }
  RS2POINT form{};
  if (screen) {
    POINT p{screen->x, screen->y};
    ScreenToClient(hwnd(d->window), &p);
    int32_t dev[2] = {p.x, p.y};
    Rs2DeviceToForm(d, &form.x, dev, 1);
  } else {
    RS2RECT r, doc;
    Rs2GetObjectFormRect(object, &r);
    Rs2GetObjectRect(d, &doc);
    // Leaves room for the menu at the right edge. With a document edge at 10000 the limit is 7840:
    // an object ending at 9500 gets its menu at 7840, one ending at 5000 at 5000.
    doc.right -= kMenuRightShift;
    form = {std::min(r.right, doc.right), std::max(r.top, doc.top)};
  }
  return FMobjectPropertyMenu(d, object, 0, &form);
}

uint16_t FMobjectPropertyMenu(FORMMGR *d, void *object, uint16_t, const RS2POINT *at) {
  FMSHOWCURSOR(d, 1);
  if (!object || !isDesign(d) || (d->captureFlags & MS_MENUBUSY)) return 0;
  FMGETDC(d);
  if (object != d->activeObject) FMACTIVATE(d, nullptr, 0, nullptr);
  d->rightDownObject = object;
  d->captureFlags |= MS_PROPMENU;
  if (object != d && FOisFormObj(object)) {
    FORMOBJ *o = FMobj(object);
    // An object that is already selected leaves the selection as it is, so opening the menu on one
    // of several selected objects does not reset the selection here.
    if (!(o->selFlags & SEL_SELECTED) && (o->foFlags & FOF_SELECTABLE)) {
      FOBSELECTALL(d, 0, 0);
      if (auto select = Rs2Slot<FO_SELECT>(Rs2Head(object)->cls, FO_select)) select(object, 3);
    }
  }
  // Bytes 0 and 1 take the low word of the window handle, bytes 2 to 9 the device x and y, copied
  // with memcpy because they need not be aligned there. Without a point the position stays 0, 0.
  // Each filter call gets this same buffer.
  uint8_t menu[84] = {};
  int32_t dev[2] = {0, 0};
  if (at) Rs2FormToDevice(d, dev, &at->x, 1);
  std::memcpy(menu, &d->window, sizeof(uint16_t));
  std::memcpy(menu + 2, dev, sizeof dev);
  d->windowState |= kPropMenuState;
  auto filter = Rs2Slot<RS2_FILTERMENU>(Rs2Head(object)->cls, FO_filterPropertyMenu);
  // A nonzero answer to step 0 ends the menu and is returned. Otherwise step 1 follows, step 4
  // supplies the result, and step 5 comes after MS_PROPMENU is cleared, with its answer unused. A
  // class without the slot gives 0.
  uint16_t r = filter ? filter(object, 0, 0, 0, menu) : 0;
  if (r) {
    d->captureFlags &= ~MS_PROPMENU;
  } else if (filter) {
    uint16_t shown = filter(object, 0, 0, 1, menu);
    if (shown == FMERR_NOACCESS || shown == FMERR_BADPROPERTY) FMsetStatusTextId(d, kNoProperties);
    r = filter(object, 0, 0, 4, menu);
    d->captureFlags &= ~MS_PROPMENU;
    filter(object, 0, 0, 5, menu);
  } else {
    d->captureFlags &= ~MS_PROPMENU;
  }
  d->windowState &= ~kPropMenuLock;
  // The document may be gone after the filter calls; the context taken above is released only if
  // it is still live.
  if (Rs2IsLiveObject(d)) {
    FMRELEASEDC(d);
    FMpurgeDeletedObjects(d);
  }
  return r;
}

uint16_t FMapplyPropertyCommand(void *object, uintptr_t window, uint16_t command) {
  // Without an object the host window is found from window, and a dialog can still run, but no
  // property is set.
  FORMMGR *d = object ? FOdocumentOf(object) : nullptr;
  RS2PROPCOMMAND c;
  uintptr_t host = d ? d->hostWindow : uintptr_t(SrvDesktopWindowOf(hwnd(window)));
  if (uint16_t e = Rs2DecodePropertyCommand(host, command, &c)) return e;
  if (!(c.flags & RS2PC_APPLY)) return 0;
  // Zero-filled, and at most 255 characters are copied in, so the text stays terminated.
  char value[256] = {};
  if (c.flags & RS2PC_TEXT) {
    if (c.text) std::strncpy(value, c.text, sizeof value - 1);
  } else if (c.flags & RS2PC_WORD) {
    std::memcpy(value, &c.word, sizeof c.word);
  } else if (c.dialog) {
    // The dialog starts from the object's current value if its class can supply one.
    if (object)
      if (auto get = Rs2Slot<RS2_GETPROP>(Rs2Head(object)->cls, FO_getProperty))
        get(object, c.property, 0, value);
    SRVSESSION *session =
        SrvSessionRecord(hwnd(d ? d->hostWindow : uintptr_t(SrvDesktopWindowOf(hwnd(window)))));
    int r = c.dialog(session, value, c.property, object);
    if (r == RS2PC_REFRESHONLY) return object ? FOBREFRESHTEAROFF(object, 0, 1) : 0;
    if (!r) return 0;
  } else {
    return SRVERR_FAILED;
  }
  if (c.property == kPropertyNotSet || !object) return 0;
  // The undo stack is cleared only this late, so a dialog that answers 0 or a command that cannot
  // be decoded does not cost the user the undo steps.
  if (d) FMCLEARUNDOSTACK(d);
  auto set = Rs2Slot<RS2_SETPROP>(Rs2Head(object)->cls, FO_setProperty);
  if (!set) return FMERR_BADPROPERTY;
  bool twice = (c.flags & RS2PC_SETTWICE);
  if (FOisFormObj(object)) {
    FORMOBJ *o = FMobj(object);
    twice = twice || (d && d->designState & DS_CLONING) ||
            (!(o->selFlags & SEL_SELECTED) && !(o->foFlags & FOF_SELECTABLE));
  }
  // The answer of this first call is dropped; the caller gets that of the second.
  if (twice) set(object, c.property, 0, value);
  return set(object, c.property, 0, value);
}

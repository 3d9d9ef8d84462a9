// Three small design services around an object's properties: the dialog
// that names an object (FONAMEPROPDIALOG, dialog 260 "Objektname"),
// FormObj's filter of the object's property menu (slot 23), which leaves
// out or greys entries that do not apply, and the refresh of the floating
// property palettes of the desktop (FOBREFRESHTEAROFF).
//
// The name dialog never closes on a bad name: an invalid one shows string
// 393, one that another object of the container has shows string 366, and
// the text stays for correction. The palette refresh stops at the first
// property whose notice fails (that answer is returned) and still ends the
// object with code 3. FOBAPPENDNEXTMENU and FOBNEXTDIALOG do nothing.
#include "cvwform.h"
#include "fmdesignsvc.h"
#include "fmservices.h"

#include <hostmsg.h>
#include <srv.h>
#include <windows.h>

#include <cstring>
#include <win/le.h>

namespace {

// The record the name dialog works on.
struct NAMEDIALOG {
  // The record lives on the stack of FONAMEPROPDIALOG, so it is valid only while that call runs
  // the dialog.
  void *object;
  char *buffer; // at least RS2_NAME_MAX bytes
};
const char kPropLo[] = "LO LOOKUP", kPropHi[] = "HI LOOKUP";

// The whole pointer goes under the first property; the second gets only the constant 1. recordOf
// reads the first alone, and dropRecord removes both.
void keepRecord(HWND dlg, NAMEDIALOG *r) {
  SetProp(dlg, kPropLo, reinterpret_cast<HANDLE>(r));
  SetProp(dlg, kPropHi, reinterpret_cast<HANDLE>(uintptr_t(1)));
}
// Answers null before WM_INITDIALOG has stored the record and again after dropRecord.
NAMEDIALOG *recordOf(HWND dlg) { return reinterpret_cast<NAMEDIALOG *>(GetProp(dlg, kPropLo)); }
// Windows expects a window's properties to be removed before it is destroyed, so both ways out of
// the dialog call this ahead of EndDialog.
void dropRecord(HWND dlg) {
  RemoveProp(dlg, kPropLo);
  RemoveProp(dlg, kPropHi);
}

void showText(HWND dlg, uint16_t stringId) {
  char text[256];
  FMloadString(stringId, text, sizeof text);
  MessageBox(dlg, text, nullptr, MB_OK);
}

void nameHelp(NAMEDIALOG *r) {
  if (FORMMGR *d = r ? FOdocumentOf(r->object) : nullptr) FMshowHelp(d, HELP_OBJECTNAME);
}

// The name is checked first, then the object is renamed, and only then is the caller's buffer
// written. Both early returns leave the buffer unchanged and the dialog open with its record. Any
// nonzero answer of the rename is shown as a name conflict.
void nameOk(HWND dlg, NAMEDIALOG *r) {
  char text[RS2_NAME_MAX];
  GetDlgItemText(dlg, IDC_OBJECTNAME, text, RS2_NAME_MAX);
  if (!Rs2IsValidObjectName(text)) return showText(dlg, STR_NAMEINVALID);
  if (Rs2RenameObject(Rs2Head(r->object)->container, r->object, text) != 0)
    return showText(dlg, STR_NAMECONFLICT);
  // The copy fits because GetDlgItemText limits the text to RS2_NAME_MAX bytes, terminator
  // included.
  std::strcpy(r->buffer, text);
  dropRecord(dlg);
  EndDialog(dlg, 1);
}

int nameDialogProc(HWND dlg, unsigned message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    auto *r = reinterpret_cast<NAMEDIALOG *>(lParam);
    keepRecord(dlg, r);
    SetDlgItemText(dlg, IDC_OBJECTNAME, r->buffer);
    return 1;
  }
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK: nameOk(dlg, recordOf(dlg)); return 1;
    // Cancelling changes neither the object's name nor the caller's buffer.
    case IDCANCEL:
      dropRecord(dlg);
      EndDialog(dlg, 0);
      return 1;
    case IDC_HELPBUTTON: nameHelp(recordOf(dlg)); return 1;
    }
    return 0;
  case HM_HELPREQUEST: nameHelp(recordOf(dlg)); return 1;
  }
  return 0;
}

// ---- property-menu entries ------------------------------------------------------------

void orFlags(uint8_t *e, int at, uint16_t bits) { CvPutLe16(e + at, CvGetLe16(e + at) | bits); }

// The lookup starts from FormObjClass and not from the class of self, so the parent meant is
// FormObj's, even when self belongs to a subclass. Without a parent filter the answer is 0.
uint16_t parentFilter(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry) {
  auto f = Rs2ParentSlot<RS2_FILTERMENU>(&FormObjClass, FO_filterPropertyMenu);
  return f ? f(self, a, b, phase, entry) : 0;
}

// Frame kinds whose menu entry the parent decides on.
bool frameKindAsked(const uint8_t *e) {
  // Only the low five bits count: 0x23 gives 3, which is asked, while 0x24 gives 4, which is not.
  switch (e[PMENTRY_SUBKIND] & 0x1F) {
  case 1:
  case 2:
  case 3:
  case 5:
  case 12: return true;
  default: return false;
  }
}

// A parent answer of 0 removes the item from the menu at once. Positions count from 1, so position
// 1 is the command FOCMD_PROPFIRST and position 3 is FOCMD_PROPFIRST + 2.
uint16_t frameKindEntry(void *self, uint16_t a, uint16_t b, uint8_t *e) {
  uint16_t r = parentFilter(self, a, b, PROPMENU_FILTER, e);
  if (r == 0)
    DeleteMenu(reinterpret_cast<HMENU>(uintptr_t(CvGetLe16(e + PMENTRY_MENU))),
               FOCMD_PROPFIRST - 1 + CvGetLe16(e + PMENTRY_POSITION), MF_BYCOMMAND);
  return r;
}

// ---- palettes ---------------------------------------------------------------------------

SRVPALETTE *paletteTable(FORMMGR *d) {
  // The session record stored in the document is preferred; the host window is asked only when
  // there is none. No document or no session gives null.
  SRVSESSION *s = d ? d->sessionRecord : nullptr;
  if (!s && d) s = SrvSessionRecord(reinterpret_cast<HWND>(d->hostWindow));
  return s ? s->palettes : nullptr;
}

// Counts the palettes called, whatever they answer. A result of 0 means nobody is listening.
int tellPalettes(SRVPALETTE *table, uint16_t code, void *object) {
  int told = 0;
  for (int i = 0; i < SRV_PALETTES; ++i)
    if (table[i].inUse && table[i].callback) {
      table[i].callback(code, object, 0, 0, 0, 0, table, 0);
      ++told;
    }
  return told;
}

// Bit 0x04 is required. Outside design mode, or for an object with flag 0x0100, bit 0x40 is needed
// too, and bit 0x20 limits the property to reports. In design mode with that flag clear, type 0x04
// passes everywhere, but 0x24 passes only in a report.
bool considered(const PROPDESC &p, const FORMMGR *d, const FORMOBJ *o) {
  if (!(p.type & 0x04)) return false;
  bool design = d && (d->docFlags & DF_DESIGNMODE);
  if ((!design || (o->foFlags & 0x0100)) && !(p.type & 0x40)) return false;
  bool report = d && (d->docFlags & DF_REPORT);
  return report || !(p.type & 0x20);
}

// A property without a description or notice, or with only one of the two flags, answers 0, which
// lets the walk go on.
uint16_t noticeOf(const PROPDESC &p, void *object) {
  auto *v = static_cast<const RS2VALUEDESC *>(p.desc);
  if (!v || !v->notice || (v->flags & (RS2VD_PALETTE | RS2VD_NOTIFIES)) != (RS2VD_PALETTE | RS2VD_NOTIFIES))
    return 0;
  return v->notice(PAL_PROPERTY, p.id, object, &p);
}

// A compound property gets no notice itself; its parts are walked instead. If it is not
// considered, its parts are skipped with it. The compound with id 4 is passed over at the top
// level only.
uint16_t walkProperties(const PROPDESC *table, uint16_t count, void *object, FORMMGR *d, bool top) {
  for (uint16_t i = 0; i < count; ++i) {
    const PROPDESC &p = table[i];
    if (!considered(p, d, FMobj(object))) continue;
    uint16_t r = 0;
    if (uint16_t parts = Rs2CompoundPropCount(&p)) {
      if (!top || p.id != 4) r = walkProperties(Rs2CompoundPropTable(&p), parts, object, d, false);
    } else {
      r = noticeOf(p, object);
    }
    // A nonzero answer from a nested walk ends the outer walks as well.
    if (r) return r;
  }
  return 0;
}

} // namespace

extern "C" {

uint16_t FONAMEPROPDIALOG(uint16_t owner, uint32_t, char *name, uint32_t, void *object, uint16_t) {
  if (!name || !object) return 0;
  // An object without a name starts with an empty field instead of whatever the caller's buffer
  // held.
  if (!Rs2Head(object)->nameWord) name[0] = 0;
  NAMEDIALOG record{object, name};
  int r = SrvRunDialog(reinterpret_cast<HINSTANCE>(FMinstance), 0, DLG_OBJECTNAME,
                       reinterpret_cast<HWND>(uintptr_t(owner)), nameDialogProc,
                       reinterpret_cast<intptr_t>(&record));
  return r == 1 ? 1 : 0;
}

uint16_t FOBREFRESHTEAROFF(void *object, uint16_t, uint16_t mode) {
  if (!object) return 0;
  SRVPALETTE *table = paletteTable(FOdocumentOf(object));
  if (!table) return 0;
  if (!(mode & SELMODE_ON)) {
    tellPalettes(table, PAL_DESELECTED, object);
    return 0;
  }
  // With no palette listening, the property walk and the closing PAL_END are both skipped.
  if (!tellPalettes(table, PAL_SHOW, object)) return 0;
  const OBJCLASS *cls = Rs2Head(object)->cls;
  // Other objects have no walk, but their palettes still get PAL_SHOW and PAL_END.
  uint16_t r = FOisFormObj(object)
                   ? walkProperties(cls->props, cls->propCount, object, FOdocumentOf(object), true)
                   : 0;
  tellPalettes(table, PAL_END, object);
  return r;
}

uint16_t FOBAPPENDNEXTMENU(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
uint16_t FOBNEXTDIALOG(uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t) {
  return 0;
}

} // extern "C"

uint16_t FOfilterPropertyMenuSlot(void *self, uint16_t a, uint16_t b, uint16_t phase, void *entry) {
  if (phase != PROPMENU_FILTER || !entry) return parentFilter(self, a, b, phase, entry);
  auto *e = static_cast<uint8_t *>(entry);
  FORMOBJ *o = FMobj(self);
  FORMMGR *d = FOdocumentOf(o);
  uint16_t id = CvGetLe16(e + PMENTRY_PROPID), pf = CvGetLe16(e + PMENTRY_PROPFLAGS);
  if (d) {
    if ((d->docFlags & DF_REPORT) || (pf & PMP_NOTINREPORTS)) orFlags(e, PMENTRY_FLAGS, PME_LEAVEOUT);
    if (id == FOP_TABNEXT) {
      // An object that cannot take the focus has its entry left out without the parent being
      // asked.
      if (!(o->foFlags & FOF_FOCUSOBJECT)) {
        orFlags(e, PMENTRY_FLAGS, PME_LEAVEOUT);
        return 0;
      }
      // Relies on the count that FOBSELECT keeps; with two or more objects selected the entry
      // stays visible but greyed.
      if (d->selectedCount > 1) orFlags(e, PMENTRY_STATE, PMS_GREYED);
    }
    if (!(pf & PMP_OUTSIDEDESIGN)) orFlags(e, PMENTRY_FLAGS, PME_LEAVEOUT);
    if (id == FOP_FRAMEKIND && frameKindAsked(e)) return frameKindEntry(self, a, b, e);
    return parentFilter(self, a, b, phase, entry);
  }
  // From here on there is no document, so entries that depend on one are dropped before the parent
  // is asked.
  if (pf & (PMP_NOTINREPORTS | PMP_NEEDSDOCUMENT)) {
    orFlags(e, PMENTRY_FLAGS, PME_LEAVEOUT);
    return 0;
  }
  if (id == FOP_NAME) {
    // The display bits are cleared and the four value bytes zeroed before the parent sees the name
    // entry; its other flags are kept.
    CvPutLe16(e + PMENTRY_FLAGS, CvGetLe16(e + PMENTRY_FLAGS) & ~PME_DISPLAYBITS);
    orFlags(e, PMENTRY_STATE, PMS_CHECKSHOWN);
    std::memset(e + PMENTRY_VALUE, 0, 4);
  }
  if (id == FOP_FRAMEKIND && frameKindAsked(e)) return frameKindEntry(self, a, b, e);
  return parentFilter(self, a, b, phase, entry);
}

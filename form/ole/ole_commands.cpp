// The commands of an OLE field on its value object (clear, cut, copy,
// paste, insert, link update, verb, scrolling, the edit highlight), the
// document-level OLE hooks the document window calls (paste, insert, links,
// verbs, in-place state, focus, palette, clipboard data) and the exports
// OLE2ACTIVATECTN (ole_container.cpp) and OLE2ISINPLACECTN.
//
// No command changes the field's value when it fails.
#include "fmole.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmerrors.h"
#include "fmhooks.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"

#include <rs2errors.h>
#include <srv.h>

#include <cstring>

namespace {

// 0 when the field may be edited, else FFCANEDIT's code (which it has posted).
uint16_t mayEdit(FORMOBJ *field) { return FFCANEDIT(field, 1); }

// The field's value object when it is an OLE object (made first when missing).
FORMOLE *valueOle(FORMOBJ *field) {
  if (!field || !FFisField(field)) return nullptr;
  void *v = FFvalueObject(field);
  if (!v) {
    // Opening the editor is what creates a missing value object, so it is asked for again
    // afterwards and may still be missing.
    FFopenEditor(field);
    v = FFvalueObject(field);
  }
  return FormOLE_is(v) ? FormOLE_of(v) : nullptr;
}

void updateArea(FORMMGR *d, void *object) {
  // The field commands pass the field here, not its value object. A form class without this slot
  // is left alone.
  if (d)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) extent(d, object, nullptr, 1);
}

uint32_t request(FORMMGR *d, uint16_t code, uintptr_t argument = 0, void *record = nullptr) {
  // Requests go to the current object through its exchange slot. No current object or no such slot
  // gives 0, which callers read as a refusal.
  void *object = FormOLE_currentObject(d);
  auto ex = object ? Rs2Slot<OLE_EXCHANGE>(Rs2Head(object)->cls, FO_exchange) : nullptr;
  return ex ? ex(object, code, argument, record) : 0;
}

bool design(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }

// Finds the popup of a menu whose caption is text (by its own items, one
// level deep).
HMENU findPopup(HMENU menu, const char *text) {
  // GetMenuItemCount returns -1 for an invalid menu, so the loop does not run.
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    char caption[32] = "";
    GetMenuString(menu, UINT(i), caption, sizeof caption, MF_BYPOSITION);
    // The match is exact and includes the ampersand of the shortcut. Captions are cut to 31
    // characters by the buffer, and a matching item that opens no popup gives null.
    if (std::strcmp(caption, text) == 0) return GetSubMenu(menu, i);
  }
  return nullptr;
}

} // namespace

// ---- field commands ---------------------------------------------------------------------

uint16_t FormOLE_fieldClear(FORMOBJ *field) {
  // A hook that is set replaces the whole command, including the edit check. The other hooked
  // commands work the same way.
  if (auto hook = fmhook::FormOLE_fieldClear) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  FORMOLE *o = valueOle(field);
  if (!o) return FMERR_NOCUT;
  // Asking for the site also loads a pending record, so content that has not been shown yet counts
  // as content here.
  if (!FormOLE_getSite(o)) return RS2ERR_EMPTY;
  FormOLE_releaseSite(o);
  o->obj.foFlags &= uint16_t(~OLEF_HASCONTENT);
  // With the site gone the extent falls back to the inner box, so the field has nothing left to
  // scroll.
  FormOLE_refit(o);
  updateArea(FOdocumentOf(field), field);
  return 0;
}

uint16_t FormOLE_fieldCopy(FORMOBJ *field) {
  if (auto hook = fmhook::FormOLE_fieldCopy) return hook(field);
  // Copying changes nothing, so there is no edit check and a field that may not be edited can
  // still be copied.
  FORMOLE *o = valueOle(field);
  SITECRVNFORM *s = o ? FormOLE_getSite(o) : nullptr;
  return s && SITECRVNFORM::COPY(s) ? uint16_t{0} : uint16_t{FMERR_NOCOPY};
}

uint16_t FormOLE_fieldCut(FORMOBJ *field) {
  if (auto hook = fmhook::FormOLE_fieldCut) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  // Clearing follows only after a successful copy, so a cut that fails leaves the value in place.
  // The copy's refusal is reported with the code for cutting.
  uint16_t e = FormOLE_fieldCopy(field);
  if (e) return e == FMERR_NOCOPY ? uint16_t{FMERR_NOCUT} : e;
  return FormOLE_fieldClear(field);
}

uint16_t FormOLE_fieldInsertObject(FORMOBJ *field, uint16_t link) {
  if (auto hook = fmhook::FormOLE_fieldInsertObject) return hook(field, link);
  if (uint16_t e = mayEdit(field)) return e;
  FORMOLE *o = valueOle(field);
  // This command runs FormOLE_paste, while FormOLE_fieldPasteSpecial runs FormOLE_insert. The
  // document hooks FormOLE_insertObject and FormOLE_pasteSpecial are paired in the same way.
  if (!o || !FormOLE_paste(o, link)) return FMERR_OLEPASTE;
  updateArea(FOdocumentOf(field), field);
  return 0;
}

uint16_t FormOLE_fieldPasteSpecial(FORMOBJ *field) {
  if (auto hook = fmhook::FormOLE_fieldPasteSpecial) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  FORMOLE *o = valueOle(field);
  if (!o || !FormOLE_insert(o)) return FMERR_OLEINSERT;
  updateArea(FOdocumentOf(field), field);
  return 0;
}

uint16_t FormOLE_fieldUpdateLink(FORMOBJ *field) {
  if (auto hook = fmhook::FormOLE_fieldUpdateLink) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  FORMOLE *o = valueOle(field);
  if (!o || !FormOLE_updateLink(o)) return FMERR_OLEUPDATE;
  updateArea(FOdocumentOf(field), field);
  return 0;
}

uint16_t FormOLE_fieldDoVerb(FORMOBJ *field) {
  if (auto hook = fmhook::FormOLE_fieldDoVerb) return hook(field);
  if (uint16_t e = mayEdit(field)) return e;
  FORMOLE *o = valueOle(field);
  return o && FormOLE_doVerb(o, 0) ? uint16_t{0} : uint16_t{FMERR_OLEVERB};
}

uint16_t FormOLE_fieldScroll(FORMOBJ *field, uint16_t action) {
  if (auto hook = fmhook::FormOLE_fieldScroll) return hook(field, action);
  // The value object is read directly and not through valueOle, so scrolling never opens an editor
  // just to find something to scroll.
  void *v = field && FFisField(field) ? FFvalueObject(field) : nullptr;
  if (!FormOLE_is(v)) return 0;
  FORMOLE *o = FormOLE_of(v);
  int32_t w = o->obj.head.width, h = o->obj.head.height, dx = 0, dy = 0;
  // Actions 2064 to 2067 move by one device pixel. The later ones move by the object's full width
  // or height in form units: 2069 on an object 3000 wide asks for 3000, and FormOLE_scrollBy
  // limits that to the content.
  bool device = action <= 2067;
  switch (action) {
  case 2064: dx = -1; break;
  case 2065: dx = 1; break;
  case 2066: dy = -1; break;
  case 2067: dy = 1; break;
  case 2068:
  case 2072: dx = -w; break;
  case 2069:
  case 2073: dx = w; break;
  case 2070:
  case 2074: dy = -h; break;
  case 2071:
  case 2075: dy = h; break;
  default: return 0;
  }
  FormOLE_scrollBy(o, dx, dy, device);
  return 0;
}

int FormOLE_markEditing(FORMOBJ *field, uint16_t on, uint16_t draw) {
  if (auto hook = fmhook::FormOLE_markEditing) return hook(field, on, draw);
  if (!field || !FFisField(field) || !FormOLE_is(FFvalueObject(field))) return 0;
  return FFmarkValueEditing(field, on, draw);
}

// ---- document hooks -----------------------------------------------------------------------

uint16_t FormOLE_insertObject(FORMMGR *d, uint16_t link) {
  // The link value 0xFFFF only asks whether a paste is possible and changes nothing. In both cases
  // 0 means yes or done.
  if (link == 0xFFFF) return request(d, FOX_CANPASTEOLE, 0) ? 0 : uint16_t{FMERR_NOPASTE};
  return request(d, FOX_PASTEOLE, link ? 1 : 0) ? 0 : uint16_t{FMERR_NOPASTE};
}

uint16_t FormOLE_pasteSpecial(FORMMGR *d) { return request(d, FOX_INSERTOLE) ? 0 : uint16_t{FMERR_NOPASTE}; }

int FormOLE_canEditLinks(FORMMGR *d) {
  // Links can be edited only in design mode or while the form is in edit mode. The current object
  // is asked first, then the container for the whole document.
  if (!d || !(design(d) || (d->runFlags & RF_EDITMODE))) return 0;
  if (request(d, FOX_ISLINKED)) return 1;
  auto *c = static_cast<CTNCRVNFORM *>(FormOLE_getContainer(d));
  return c ? CTNCRVNFORM::CANEDITLINKS(c) : 0;
}

void FormOLE_editLinks(FORMMGR *d) {
  if (!d) return;
  if (!design(d)) {
    void *current = FormOLE_currentObject(d);
    void *value = current && FFisField(current) ? FFvalueObject(static_cast<FORMOBJ *>(current)) : nullptr;
    // Outside design mode a current OLE value that may not be changed blocks the dialog. A current
    // object of another kind does not.
    if (FormOLE_is(value) && !FormOLE_mayChange(FormOLE_of(value))) return;
  }
  if (d->oleContainer) CTNCRVNFORM::EDITLINKS(static_cast<CTNCRVNFORM *>(d->oleContainer));
}

void FormOLE_addVerbMenu(FORMMGR *d, uintptr_t menu) {
  if (!d || !menu || !FormOLE_currentObject(d)) return;
  char caption[26] = "&Bearbeiten";
  FMloadString(OLES_EDITMENU, caption, sizeof caption);
  HMENU popup = findPopup(reinterpret_cast<HMENU>(menu), caption);
  if (!popup) return;
  // The first id goes into the low and the last into the high 16 bits. Ids 100 to 115 would travel
  // as 0x00730064.
  uint32_t ids = OLE_VERBCMD_FIRST | (uint32_t(OLE_VERBCMD_LAST) << 16);
  request(d, FOX_VERBMENU, reinterpret_cast<uintptr_t>(popup), reinterpret_cast<void *>(uintptr_t(ids)));
}

uint16_t FormOLE_verbCommand(FORMMGR *d, uint16_t command) {
  // Turns a menu id back into a verb index, so the first id is verb 0. An id below the range would
  // wrap to a large number, so the caller must pass only ids from the verb range.
  request(d, FOX_DOVERB, uint16_t(command - OLE_VERBCMD_FIRST));
  return 0;
}

void FormOLE_deactivate(FORMMGR *d) { request(d, FOX_ENDINPLACE); }

void FormOLE_focusToInPlace(FORMMGR *d, uintptr_t window) {
  if (!d || !d->oleContainer) return;
  HWND w = reinterpret_cast<HWND>(window), doc = reinterpret_cast<HWND>(d->window);
  // Focus that stays in the document window or one of its children is not passed on. A null window
  // is.
  if (w && (w == doc || IsChild(doc, w))) return;
  CTNCRVNFORM::SETFOCUSTOINPLACE(static_cast<CTNCRVNFORM *>(d->oleContainer));
}

int FormOLE_realizePalette(FORMOBJ *object) {
  if (!FormOLE_is(object)) return 0;
  FORMOLE *o = FormOLE_of(object);
  FORMMGR *d = FOdocumentOf(object);
  // Only a live site is asked. A pending record is not loaded just for its palette.
  if (!o->site || !d) return 0;
  HDC dc = reinterpret_cast<HDC>(FMGETDC(d));
  int n = SITECRVNFORM::SETPALETTE(o->site, dc);
  FMRELEASEDC(d);
  return n;
}

uint16_t FormOLE_saveClipboardData(FORMOBJ *object, uint16_t format, uintptr_t memory) {
  if (!FormOLE_is(object) || !memory) return 0;
  SITECRVNFORM *s = FormOLE_getSite(FormOLE_of(object));
  // CF_BITMAP is turned away before the copying, because its handle is a GDI object and not global
  // memory. The result is 0 although nothing is stored.
  if (!s || format == CF_BITMAP) return 0;
  // The caller frees its block: the site keeps a copy of its own.
  auto block = reinterpret_cast<HGLOBAL>(memory);
  size_t size = GlobalSize(block);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, DWORD(size));
  void *to = copy ? GlobalLock(copy) : nullptr;
  const void *from = GlobalLock(block);
  // Either lock can fail on its own, so only what was obtained is undone. The caller's block is
  // unlocked but never freed here.
  if (!to || !from) {
    if (copy) GlobalUnlock(copy), GlobalFree(copy);
    if (from) GlobalUnlock(block);
    return SRVERR_NOMEM;
  }
  std::memcpy(to, from, size);
  GlobalUnlock(copy);
  GlobalUnlock(block);
  return SITECRVNFORM::SAVECLIPBOARDDATA(s, format, reinterpret_cast<uintptr_t>(copy))
             ? uint16_t{0}
             : uint16_t{SRVERR_NOMEM};
}

uint16_t FormOLE_copy(FORMOBJ *object) {
  if (!FormOLE_is(object)) return FMERR_NOCOPY;
  // Works on the OLE object itself, where FormOLE_fieldCopy starts from a field. A pending record
  // is loaded first, so content not yet shown can be copied.
  SITECRVNFORM *s = FormOLE_getSite(FormOLE_of(object));
  return s && SITECRVNFORM::COPY(s) ? uint16_t{0} : uint16_t{FMERR_NOCOPY};
}

// Only the current object is asked. With no current object the answer is 0, the same as for one
// that is not in place.
FMAPI int OLE2ISINPLACECTN(FORMMGR *d) { return d ? int(request(d, FOX_ISINPLACE)) : 0; }

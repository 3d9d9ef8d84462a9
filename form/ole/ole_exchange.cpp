// The requests a document sends to its current OLE object through
// FO_exchange (OLEX_*, fmole.h), and what they run: paste from the
// OLE-support library's clipboard (embedded or linked), insert a new object
// (the library's insert dialog), drop, the data formats offered in drag
// and drop, verbs and their popup, in-place state and link updates.
//
// A new part never replaces the object's previous one until it stands: the
// old site and storage are parked while the new part is initialised and
// come back when it fails (FormOLE_initPart).
#include "fmole.h"

#include "cvwform.h"
#include "fieldservices.h"
#include "fmerrors.h"
#include "fmneighbours.h"
#include "fmservices.h"
#include "formfield.h"

#include <srv.h>

#include <cstdio>
#include <cstring>

namespace {

bool design(const FORMMGR *d) { return d && (d->docFlags & DF_DESIGNMODE); }
bool designOrEdit(const FORMMGR *d) { return d && (design(d) || (d->runFlags & RF_EDITMODE)); }
bool prototype(const FORMOLE *o) { return o->obj.head.stateFlags & 0x0020; }

void updateArea(FORMMGR *d, void *object) {
  if (d)
    if (auto extent = Rs2Slot<RS2_SETEXTENT>(d->head.cls, SLOT_Form_setExtent)) extent(d, object, nullptr, 1);
}

// Whether the library's clipboard can be pasted (embedded, or as a link).
uint32_t canPaste(FORMMGR *d, uintptr_t link) {
  VOLESERVICE *s = FormOLE_service(d);
  if (!s || !VoleClipboardHasData(s)) return 0;
  if (!link) return 1;
  VOLEINITINFO probe{};
  probe.link = 1;
  auto paste = VoleMethod<VOLE_PASTE>(s->dialogs, VOLEDLG_PASTE);
  if (paste(s->dialogs, &probe)) return 0;
  if (probe.data.iface) VoleRelease(probe.data.iface);
  return 1;
}

uint32_t describeFormat(FORMOLE *o, uintptr_t n, VOLEFORMAT *f) {
  if (n > 1 || !f || !FormOLE_mayChange(o)) return 0;
  bool linkFirst = o->linkFlag != 0;
  bool link = (n == 0) == linkFirst;
  const char *name = link ? OLE_FMT_LINKSOURCE : OLE_FMT_EMBEDSOURCE;
  f->format = uint16_t(RegisterClipboardFormat(name));
  std::snprintf(f->name, sizeof f->name, "%s", "%s");
  std::snprintf(f->resultName, sizeof f->resultName, "%s", "%s");
  f->medium = VOLEMEDIUM_STORAGE;
  f->last = 1;
  return 1;
}

void dragFeedback(FORMOLE *o, const POINT *at) {
  FORMMGR *d = FOdocumentOf(o);
  HDC dc = d ? reinterpret_cast<HDC>(FMGETDC(d)) : nullptr;
  if (dc && at) {
    RECT r{at->x - 5, at->y - 5, at->x + 5, at->y + 5};
    InvertRect(dc, &r);
  }
  if (d) FMRELEASEDC(d);
}

int addVerbSubmenu(FORMOLE *o, uintptr_t menu, uint32_t ids) {
  if (!o->site || o->site->hidden) return 0;
  return SITECRVNFORM::ADDVERBSUBMENU(o->site, reinterpret_cast<HMENU>(menu), uint16_t(ids & 0xFFFF),
                                      uint16_t(ids >> 16));
}

} // namespace

// Design mode and data mode keep their current object in the same field
// (data mode's focus moves set it); the document itself is no object.
void *FormOLE_currentObject(FORMMGR *d) {
  if (!d || d->activeObject == d) return nullptr;
  return d->activeObject;
}

bool FormOLE_mayChange(FORMOLE *o) {
  FORMMGR *d = FOdocumentOf(o);
  if (design(d)) return true;
  FORMOBJ *owner = o->obj.ownerObj;
  if (!owner || !FFisField(owner)) return true;
  return FFCANEDIT(owner, 1) == 0;
}

int FormOLE_paste(FORMOLE *o, uint16_t link) {
  FORMMGR *d = FOdocumentOf(o);
  if (prototype(o) || !FormOLE_mayChange(o) || !FormOLE_getContainer(d)) return 0;
  VOLESERVICE *s = FormOLE_service(d);
  if (!s) return 0;
  o->linkFlag = link ? 1 : 0;
  VOLEINITINFO info{};
  info.link = o->linkFlag;
  if (VoleMethod<VOLE_PASTE>(s->dialogs, VOLEDLG_PASTE)(s->dialogs, &info)) {
    FormOLE_postError(d, link ? FMERR_OLEPASTELINK : FMERR_OLEPASTE);
    return 0;
  }
  info.storage = 0;
  int ok = FormOLE_initPart(o, &info);
  if (info.where == VOLEWHERE_IFACE && info.data.iface) VoleRelease(info.data.iface);
  if (!ok) {
    FormOLE_postError(d, link ? FMERR_OLEPASTELINK : FMERR_OLEPASTE);
    return 0;
  }
  FormOLE_newContent(o);
  return 1;
}

int FormOLE_insert(FORMOLE *o) {
  FORMMGR *d = FOdocumentOf(o);
  if (prototype(o) || !FormOLE_mayChange(o)) return 0;
  auto *c = static_cast<CTNCRVNFORM *>(FormOLE_getContainer(d));
  VOLESERVICE *s = FormOLE_service(d);
  if (!s) return 0;
  if (c) CTNCRVNFORM::BRINGTOTOP(c);
  VOLEINITINFO info{};
  if (VoleMethod<VOLE_INSERTDIALOG>(s->dialogs, VOLEDLG_INSERT)(s->dialogs, &info)) return 0;
  info.storage = 0;
  int ok = FormOLE_initPart(o, &info);
  // The dialog's choice is the library's own data: released here, as the
  // paste releases its clipboard data.
  if (info.where == VOLEWHERE_IFACE && info.data.iface) VoleRelease(info.data.iface);
  if (!ok) {
    FormOLE_postError(d, FMERR_OLEINSERT);
    return 0;
  }
  FormOLE_newContent(o);
  return 1;
}

int FormOLE_insertFile(FORMOLE *o, const char *path, uint16_t link) {
  VOLESERVICE *s = FormOLE_service(FOdocumentOf(o));
  if (!s || !path) return 0;
  VoleSetInsertChoice(s, path, link);
  o->linkFlag = link ? 1 : 0;
  int ok = FormOLE_insert(o);
  VoleSetInsertChoice(s, nullptr, 0);
  return ok;
}

int FormOLE_doVerb(FORMOLE *o, uint16_t n) {
  SITECRVNFORM *s = FormOLE_getSite(o);
  if (!s) return 0;
  if (SITECRVNFORM::ISVERBDIRTY(s, n) && !FormOLE_mayChange(o)) return 0;
  FORMMGR *d = FOdocumentOf(o);
  int ran = SITECRVNFORM::VERBCOMMAND(s, n);
  if (!ran) FormOLE_postError(d, FMERR_OLEVERB);
  FormOLE_refit(o);
  updateArea(d, o);
  if (design(d)) FMDIRTYDESIGN(d);
  return ran;
}

int FormOLE_updateLink(FORMOLE *o) {
  if (!FormOLE_mayChange(o)) return 0;
  SITECRVNFORM *s = FormOLE_getSite(o);
  return s ? SITECRVNFORM::UPDATELINKNOW(s) : 0;
}

uint32_t FormOLE_exchange(void *object, uint16_t request, uintptr_t argument, void *record) {
  FORMOLE *o = FormOLE_of(object);
  FORMMGR *d = FOdocumentOf(object);
  FormOLE_getContainer(d);
  switch (request) {
  case OLEX_CANPASTE: return designOrEdit(d) ? canPaste(d, argument) : 0;
  case OLEX_PASTE: return uint32_t(FormOLE_paste(o, uint16_t(argument ? 1 : 0)));
  case OLEX_COUNTFMT: return FormOLE_mayChange(o) ? 2 : 0;
  case OLEX_GETFMT: return describeFormat(o, argument, static_cast<VOLEFORMAT *>(record));
  case OLEX_DROP:
    if (!FormOLE_mayChange(o) || !record || !FormOLE_initPart(o, static_cast<VOLEINITINFO *>(record)))
      return 0;
    FormOLE_newContent(o);
    return 1;
  case OLEX_MAYINSERT: return designOrEdit(d) ? 1 : 0;
  case OLEX_INSERT: return uint32_t(FormOLE_insert(o));
  case OLEX_VERBMENU: addVerbSubmenu(o, argument, uint32_t(reinterpret_cast<uintptr_t>(record))); return 1;
  case OLEX_DOVERB: FormOLE_doVerb(o, uint16_t(argument)); return 1;
  case OLEX_ENDINPLACE: FormOLE_closeInPlace(o); return 0;
  case OLEX_INPLACE: return o->site && o->site->hidden ? 1 : 0;
  case OLEX_ISLINKED: return o->site && SITECRVNFORM::ISLINKEDOBJECT(o->site) ? 1 : 0;
  case OLEX_FEEDBACK: dragFeedback(o, static_cast<const POINT *>(record)); return 1;
  default: return 0;
  }
}

// fmservices.h - the form-manager services that objects and the window
// controller call on a document: the notification walk, the nested device
// context, titles, unique names, creating objects from prototypes, default
// line thickness, the mapping tables of design types, the changed and
// needs-compile flags, the undo list of deleted objects, the property menu,
// switching a document's class, finding objects of a class and marking the
// layout dirty; with the data-mode services these call until data mode
// exists.
#pragma once

#include "fmapi.h"
#include "fmevents.h"
#include "fmobject.h"
#include "formobj.h"

#include <cstdint>

extern "C" {
// Exported.
FMAPI uint32_t FMNOTIFY(FORMMGR *document, NOTIFYPACKET *packet);
FMAPI uint32_t FOMNOTIFY(void *record, NOTIFYPACKET *packet);
FMAPI uintptr_t FMGETDC(FORMMGR *document);
FMAPI uint16_t FMRELEASEDC(FORMMGR *document);
FMAPI void FMSETTITLE(FORMMGR *document, const char *title);
FMAPI void *FMCREATEOBJECTOFCLASS(FORMMGR *document, OBJCLASS *cls);
FMAPI int32_t FMGETDEFAULTTHICKNESS(FORMMGR *document);
FMAPI uint16_t FMDESIGNTOFILETYPE(uint16_t designType);
FMAPI uint16_t FMTOOLBARRESID(FORMMGR *document, uint16_t kind);
FMAPI uint16_t FMCTNCLASS(FORMMGR *document);
FMAPI uint16_t FMAFTERCREATE(void *object);
FMAPI void FMSETNEEDSCOMPILE(FORMMGR *document, uint16_t flag);
FMAPI void FMCLEARUNDOSTACK(FORMMGR *document);
FMAPI uint16_t FMDELETETOUNDOSTACK(uint16_t a, uint16_t b, void *object);
FMAPI uint16_t FMCLONETOUNDOSTACK(FORMMGR *document, void *object);
FMAPI uint16_t FMPROPERTYDIALOGFOROBJECT(FORMMGR *document, void *object);
FMAPI void *FMGETPROTO(FORMMGR *document, OBJCLASS *cls);
}
void FMuniqueObjectName(void *object, void *source, uint16_t flag);
uint16_t FMsetDocumentClass(FORMMGR *document, OBJCLASS *cls);
void *FMfindObjectOfClass(FORMMGR *document, uint16_t classId);
void FMmarkLayoutDirty(FORMMGR *document, void *object);
// Destroys the objects marked dead whose destruction was deferred.
void FMpurgeDeletedObjects(FORMMGR *document);
// The selection handle size of a document in twips: 100 twips in device
// pixels at its mapping, kept within 4 to 20 pixels.
__attribute__((visibility("default"))) int32_t FMgrabSize(FORMMGR *document);

// Services of data mode and the property menu, called by the objects; the
// data-mode layer defines them (placeholders answer "done"). JOVMOVETO,
// the focus move: fmevents.h.
extern "C" {
FMAPI void FOBSETLINK2CURRENT(void *object);
uint16_t FMapplyPropertyCommand(void *object, uintptr_t window, uint16_t command);
}

// Design types and their mappings.
enum : uint16_t {
  FILEKIND_FORM = 3,
  FILEKIND_REPORT = 4,
  FILEKIND_SCRIPT = 6,
  FILEKIND_LIBRARY = 22,
};

// The services the forms engine calls whose code is still owed, one row
// each, in one table:
//
//   X(result type, name, (parameters), what it answers until built)
//
// owed_services.cpp expands the table into placeholders: each does
// nothing and returns the answer of its row (void() for a service without
// result). A placeholder is a weak definition with default visibility, so
// that a program (a test, say) that defines the service itself takes its
// own, and the declaration in the service's header decides the rest.
//
// The code that builds a service defines it in its own room and deletes
// its row here: one line. Each row is one line and ends in a backslash;
// the table ends in a line of its own, so that any row may go.
//
// The declarations stay in the services' headers (fmneighbours.h,
// fieldservices.h, fmclasses.h, fmrecord.h, fmwindow.h); the executor's
// entries are declared where they are called.
#pragma once

// clang-format off
#define CVWFORM_OWED_SERVICES(X) \
  /* ---- OLE objects and the OLE container */ \
  X(int, FormOLE_createContainer, (FORMMGR *document), 0) \
  X(void, FormOLE_destroyContainer, (void *container), void()) \
  X(void, FormOLE_addVerbMenu, (FORMMGR *document, uintptr_t menu), void()) \
  X(uint16_t, FormOLE_copy, (FORMOBJ *ole), 0) \
  X(void, FormOLE_deactivate, (FORMMGR *document), void()) \
  X(void, FormOLE_editLinks, (FORMMGR *document), void()) \
  X(uint16_t, FormOLE_fieldClear, (FORMOBJ *field), 0) \
  X(uint16_t, FormOLE_fieldCopy, (FORMOBJ *field), 0) \
  X(uint16_t, FormOLE_fieldCut, (FORMOBJ *field), 0) \
  X(uint16_t, FormOLE_fieldInsertObject, (FORMOBJ *field, uint16_t link), 0) \
  X(uint16_t, FormOLE_fieldPasteSpecial, (FORMOBJ *field), 0) \
  X(uint16_t, FormOLE_fieldUpdateLink, (FORMOBJ *field), 0) \
  X(uint16_t, FormOLE_fieldDoVerb, (FORMOBJ *field), 0) \
  X(uint16_t, FormOLE_fieldScroll, (FORMOBJ *field, uint16_t action), 0) \
  X(void, FormOLE_focusToInPlace, (FORMMGR *document, uintptr_t window), void()) \
  X(void *, FormOLE_getStorage, (FORMOBJ *ole), nullptr) \
  X(uint16_t, FormOLE_insertObject, (FORMMGR *document, uint16_t link), 0) \
  X(int, FormOLE_markEditing, (FORMOBJ *field, uint16_t on, uint16_t repaint), 0) \
  X(uint16_t, FormOLE_pasteSpecial, (FORMMGR *document), 0) \
  X(int, FormOLE_realizePalette, (FORMOBJ *object), 0) \
  X(uint16_t, FormOLE_saveClipboardData, (FORMOBJ *ole, uint16_t format, uintptr_t memory), 0) \
  X(void, FormOLE_setStorage, (FORMOBJ *ole, void *storage), void()) \
  X(uint16_t, FormOLE_verbCommand, (FORMMGR *document, uint16_t command), 0) \
  X(int, OLE2ISINPLACECTN, (FORMMGR *document), 0) \
  /* ---- record regions: Record, Multirecord, TableFrame */ \
  X(void, MRsyncCurrentRecord, (FORMOBJ *multirecord), void()) \
  /* ---- the report engine and printing */ \
  X(uint16_t, JOVCREATEMULTIRECREGION, (FORMMGR *document, TABLELINK *link), 0) \
  X(uint16_t, FMPRINT, (FORMMGR *form), 0) \
  X(uint16_t, CHECKFORCANCEL, (FORMMGR *output), 0) \
  X(void, RMprogressDialog, (FORMMGR *report, uint16_t open), void()) \
  X(uint16_t, PRINTERROR, (FORMMGR *output, uintptr_t window, uint16_t one, uint16_t stringId), 0) \
  /* ---- design mode and the document window */ \
  X(void, FOdesignModeStatus, (FORMMGR *document), void()) \
  X(void, FMDIRTYDESIGN, (FORMMGR *document), void()) \
  X(void, FMrecomputeWindowStyle, (FORMMGR *document), void()) \
  /* ---- the table links as the document sees them */ \
  X(TABLELINK *, FMactiveTable, (FORMMGR *document), nullptr) \
  X(const char *, FMmasterTableName, (FORMMGR *document), nullptr) \
  X(uint16_t, FMtableDisplayFlags, (TABLELINK *link), 0) \
  X(uint16_t, FMtableOptionByte, (TABLELINK *link), 0) \
  X(uint16_t, FMsetTableRefresh, (TABLELINK *link, uint16_t on), 0) \
  X(int32_t, FMNUMBERRECORDSOFLINK, (TABLELINK *), -1) \
  X(uint16_t, FMcheckFieldValue, (TABLELINK *, uint16_t, const void *), 0) \
  /* ---- what the Field calls of lists, frames, crosstabs and memo text */ \
  /* ---- binding of record copies */ \
  /* ---- the language executor: its running frame and the cursor-changed notice */ \
  X(void *, ExeRunningObject, (void), nullptr) \
  X(void *, ExeFrameObject, (void), nullptr) \
  X(void, FLnotifyCursorChanged, (TABLELINK *link), void()) \
  /* ---- the built-in event routines of the classes */ \
  X(uint32_t, FMevent_Multirecord, (void *object, EVENTPACKET *packet), 0) \
  /* end of the table */

// clang-format on

// fmhooks.h - hook points of the engine for tests: a test stands in for
// one of the engine's entries (its answer is the entry's) or watches the
// calls of an entry (the entry then runs as ever). Each hook is a
// function pointer with a setter, FMsetHook_<entry>(hook); null (the
// default) leaves the entry alone, and an unset hook costs its entry one
// test of a pointer.
//
// A hook sees every call of its entry, the library's own and the test's.
#pragma once

#include "cvwform.h"
#include "fmevents.h"
#include "rs2.h"
#include "tablelink.h"

#include <cstdint>

// X(result type, entry, (parameters)): the hook answers in the entry's place.
// clang-format off
#define CVWFORM_STAND_IN_HOOKS(X) \
  X(uint16_t, FMCALLMETHOD, (void *object, uint16_t eventId, EVENTPACKET *packet)) \
  X(uint16_t, FMCALLSTATUS, (void *document, void *target, const char *text)) \
  X(uint16_t, FMCUTCOPYPASTE, (FORMMGR *document, uint16_t op)) \
  X(uint16_t, FDMDATAMODE, (FORMMGR *document)) \
  X(uint16_t, FDMEXITDATAMODE, (FORMMGR *document, uint16_t force)) \
  X(uint16_t, FDMDOACTION, (FORMMGR *document, void *target, uint16_t action)) \
  X(uint32_t, FDMmouseRoute, (FORMMGR *document, EVENTPACKET *packet)) \
  X(uint16_t, JOVDESTROYDISPLAY, (uintptr_t window, uint16_t find)) \
  X(uint16_t, JOVMOVETO, (FORMMGR *document, void *target, uint16_t reason)) \
  X(uint16_t, JOVMOUSECLICKED, (void *object)) \
  X(uint16_t, JOVMOUSEWITHIN, (void *object)) \
  X(void, FMmouseDispatch, (FORMMGR *document, uint16_t keys, RS2POINT device, uint16_t event)) \
  X(void, FMkeyDispatch, (FORMMGR *document, uint16_t vk, uint16_t ch, uint32_t keyData)) \
  X(void, FMpaint, (FORMMGR *document)) \
  X(uint16_t, FPGETMEMOTUPLE, (TABLELINK *link, uint16_t field, void *record, void *out)) \
  X(uint16_t, BMsetFromValue, (FORMOBJ *bitmap, void *value)) \
  X(uint16_t, BMfieldClear, (FORMOBJ *field)) \
  X(uint16_t, BMfieldCopy, (FORMOBJ *field)) \
  X(uint16_t, BMfieldCut, (FORMOBJ *field)) \
  X(uint16_t, BMfieldPaste, (FORMOBJ *field)) \
  X(uint16_t, BMfieldCopyToFile, (FORMOBJ *field, uint16_t cut)) \
  X(uint16_t, BMfieldPasteFromFile, (FORMOBJ *field)) \
  X(uint16_t, BMfieldScroll, (FORMOBJ *field, uint16_t action)) \
  X(int, BMmarkEditing, (FORMOBJ *field, uint16_t on, uint16_t draw)) \
  X(uint16_t, FormOLE_fieldClear, (FORMOBJ *field)) \
  X(uint16_t, FormOLE_fieldCopy, (FORMOBJ *field)) \
  X(uint16_t, FormOLE_fieldCut, (FORMOBJ *field)) \
  X(uint16_t, FormOLE_fieldInsertObject, (FORMOBJ *field, uint16_t link)) \
  X(uint16_t, FormOLE_fieldPasteSpecial, (FORMOBJ *field)) \
  X(uint16_t, FormOLE_fieldUpdateLink, (FORMOBJ *field)) \
  X(uint16_t, FormOLE_fieldDoVerb, (FORMOBJ *field)) \
  X(uint16_t, FormOLE_fieldScroll, (FORMOBJ *field, uint16_t action)) \
  X(int, FormOLE_markEditing, (FORMOBJ *field, uint16_t on, uint16_t repaint)) \
  X(void *, FormOLE_getStorage, (FORMOBJ *ole)) \
  X(void, FormOLE_setStorage, (FORMOBJ *ole, void *storage)) \
  X(void, FormOLE_destroyContainer, (void *container)) \
  X(void *, RMrecordBandSortList, (FORMOBJ *section)) \
  X(uint16_t, RMtreeOpenModes, (TABLELINK *root)) \
  /* end of the stand-ins */

// X(void, entry, (parameters)): the hook sees the call, then the entry runs.
#define CVWFORM_WATCH_HOOKS(X) \
  X(void, FMFIELDPUT, (TABLELINK *link, uint16_t n, const void *value)) \
  /* end of the watchers */
// clang-format on

#define CVWFORM_HOOK_DECLARE(type, entry, params)                                                            \
  typedef type(*FMHOOK_##entry) params;                                                                      \
  void FMsetHook_##entry(FMHOOK_##entry hook);                                                               \
  namespace fmhook {                                                                                         \
  extern FMHOOK_##entry entry;                                                                               \
  }

CVWFORM_STAND_IN_HOOKS(CVWFORM_HOOK_DECLARE)
CVWFORM_WATCH_HOOKS(CVWFORM_HOOK_DECLARE)

#undef CVWFORM_HOOK_DECLARE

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
  /* ---- record regions: Record, Multirecord, TableFrame */ \
  /* ---- the report engine and printing */ \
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
  /* end of the table */

// clang-format on

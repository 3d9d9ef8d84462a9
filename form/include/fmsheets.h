// fmsheets.h - style sheets of prototype objects: the sheet record, the
// registry of sheet files in the session with its ring of five cache
// blocks, and the prototype operations the object classes call.
//
// A sheet file is an ordinary document container whose objects are the
// prototypes; the default sheet is "CVTOOLS.FT" (screen documents) or
// "CVTOOLS.FP" (printer documents). Entries of the registry are never
// removed; cache blocks are reused in ring order (least recently loaded
// first). A block whose prototypes were changed since it was loaded is
// written back to its file before it is reused; when that write fails the
// block is kept and the next one in the ring is taken.
//
// Errors: FMERR_SHEETREAD (a sheet file that cannot be read, also every
// block holding unsaved changes), FMERR_NOTFOUND (a missing file for
// FMLOADTOOLS), SRVERR_WRONGKIND (a file of the other sheet kind),
// SRVERR_NOMEM, SRVERR_BADNAME (a full path longer than an entry holds),
// SRVERR_FAILED (no sheet, a class without prototype slot,
// nothing stored), FMERR_SHEETWRITE (the sheet could not be written).
#pragma once

#include "formobj.h"

#include <srv.h>

#include <cstdint>

#include "fmapi.h"

enum : uint16_t {
  SHEET_SLOTS = 18,     // prototype slots, slot 0 never filled
  SHEET_BLOCKS = 5,     // cache blocks per session
  SHEET_PATH_MAX = 144, // full path of a sheet file with its zero
  SHEET_CLASSMAP = 46,  // class ids mapped to slots
};
inline constexpr char FM_DEFAULT_SHEET[] = "CVTOOLS.FT";
inline constexpr char FM_DEFAULT_PRINTSHEET[] = "CVTOOLS.FP";

struct STYLESHEET {
  void *protos[SHEET_SLOTS]; // by prototype slot
};
struct SHEETENTRY {
  int16_t block;             // cache block, -1 = not loaded
  char path[SHEET_PATH_MAX]; // full path of the sheet file
};
struct SHEETREGISTRY {
  uint16_t count;              // registered sheet files
  uint16_t ring[SHEET_BLOCKS]; // cache blocks, the least recently loaded first
  SHEETENTRY *entries;         // SrvAlloc'ed, count entries
  STYLESHEET blocks[SHEET_BLOCKS];
  bool changed[SHEET_BLOCKS]; // prototypes changed since the block was loaded
};

// The prototype slot of a class id, 0 for none.
uint16_t FMsheetSlotOfClass(uint16_t classId);
// The registry of a session (made on first use); null when out of memory.
FMAPI SHEETREGISTRY *FMsheetRegistry(SRVSESSION *session);
// Destroys every cached prototype and frees the registry of the session.
void FMfreeSheetRegistry(SRVSESSION *session);

uint16_t FMregisterSheetName(SRVSESSION *session, const char *name, int16_t *index);
extern "C" {
// The same in the session of a host window; SRVERR_FAILED without one.
__attribute__((visibility("default"))) uint16_t FMregisterSheetNameOf(uintptr_t hostWindow, const char *name,
                                                                      int16_t *index);
// The sheet of registry entry index of the host window's session, or null.
__attribute__((visibility("default"))) STYLESHEET *FMsessionSheet(uintptr_t hostWindow, int16_t index);
// Stores a fresh instance of the class when the sheet lacks its prototype.
void FMbindPrototype(STYLESHEET *sheet, OBJCLASS *cls);
void *FMprotoOfClass(STYLESHEET *sheet, uint16_t classId);
// The file name of a registry entry ("CVTOOLS.FT" for none) into out;
// answers its length.
int FMsheetFileName(uintptr_t hostWindow, int16_t index, char *out, int size);
}
// The sheet of registry entry index, loaded when needed; null for an index
// outside the registry or a sheet that could not be loaded.
STYLESHEET *FMsheetOf(uintptr_t hostWindow, SHEETREGISTRY *registry, int16_t index);
uint16_t FMloadSheetEntry(uintptr_t hostWindow, SHEETREGISTRY *registry, int16_t index);
uint16_t FMloadSheetFile(uintptr_t hostWindow, const char *fileName, STYLESHEET *sheet);
uint16_t FMsetPrototype(STYLESHEET *sheet, void *object);
uint16_t FMdetachPrototype(void *object);
void *FMcloneAsPrototype(void *object, uint16_t children);
void *FMfindFirstOfClass(FORMMGR *document, uint16_t classId);
// Marks the sheet's cache block as changed (a prototype was replaced).
void FMmarkSheetChanged(SRVSESSION *session, STYLESHEET *sheet);

FMAPI uint16_t FMLOADTOOLS(void *document, const char *fileName);
// Writes the document's sheet to the file named in buffer (size bytes);
// a name without extension gets the default extension of the kind, as
// long as it fits in the buffer.
FMAPI uint16_t FMSAVETOOLS(void *document, char *buffer, size_t size);
FMAPI uint16_t FMLOADSTYLESHEET(uintptr_t hostWindow, const char *fileName);
FMAPI void FMDESTROYSTYLESHEET(STYLESHEET *sheet);
FMAPI uint16_t FMCOPYOBJECTTOPROTO(void *object);
FMAPI void *FMCREATEEMBEDPROTO(void *container, void *object);

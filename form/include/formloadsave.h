// formloadsave.h - the exports that turn a document file into a document
// and a document into a file, and the file kinds behind them.
//
// Kinds: 0 unknown (found by the name and its extension), 1 a design kept
// with its compiled code (the executor's code file), 2 a delivered design,
// 3 nothing to read, 4 a plain container file (formfile.h), 5 not found.
// Each design type has three extensions in this order: kind 1, 2 and 4
// (Rs2FileCategoryExtensions).
#pragma once

#include "formobj.h"

#include <cstdint>

#include "fmapi.h"

enum : uint16_t {
  FMKIND_UNKNOWN = 0,
  FMKIND_CODEFILE = 1,
  FMKIND_DELIVERED = 2,
  FMKIND_NONE = 3,
  FMKIND_CONTAINER = 4,
  FMKIND_NOTFOUND = 5,
};

// A document read from a file, or null (the error is posted to the error
// context of the window's desktop). With a table name the form shows that
// table: a new link becomes the model of a form without one, else the
// model's master link is pointed at it (FMERR_LINKTABLE when another link of the
// model already shows it: no document); the document keeps the name.
FMAPI void *LOADFORM(uintptr_t window, const char *name, uint16_t kind, uint16_t designType,
                     const char *table);
// 1 on success, 0 on failure (FMERR_WRITE posted; FMERR_TOOMANYCLASSES for 50 classes or more).
FMAPI uint16_t SAVEFORM(void *document, const char *fileName, uint16_t flag);
FMAPI uint16_t SAVEDESIGN(void *document, uint16_t overwrite);
FMAPI uint16_t SAVEDESIGNAS(void *document, const char *newName);
// The extension (without dot, at most 15 characters) of a kind of a
// category into out; kind 3 gives the list's first character.
FMAPI void FMEXTENSIONFROMTYPE(uint16_t category, uint16_t kind, char *out);
FMAPI uint16_t FMTYPEFROMEXTENSION(const char *extension);
FMAPI uint16_t FMDELIVERTODLL(uintptr_t window, void *document, const char *fileName);
FMAPI intptr_t FMADDTEMPTOCATALOG(uintptr_t frame, const char *fileName);

// exe.h - the language executor's code file: a design (the forms engine's
// container stream, kept as it is) together with the compiled code of its
// methods, in one file of the executor's own format.
//
// Layout (little-endian):
//   16 bytes  signature "CVEXE CODE FILE" and a zero
//   word      format version (EXE_CODEFILE_VERSION)
//   word      flags: EXEF_DELIVERED (a delivered design, not to be designed;
//             its code part still holds the method texts, which are the
//             only form of code the executor compiles from)
//   dword     length of the design stream, then its bytes
//   dword     length of the code, then its bytes
//   dword     FNV-1a checksum of everything before it
//
// Limits: design and code each below EXE_MAX_PART bytes. A file whose
// signature, version, lengths or checksum do not hold is refused with
// EXEERR_BADFILE and nothing of it is used. Writing goes to a temporary
// file beside the target that replaces it only when complete, so a failed
// write leaves the old file as it was (EXEERR_WRITE).
#pragma once

#include <stddef.h>
#include <stdint.h>

#define EXEAPI extern "C" __attribute__((visibility("default")))

enum : uint16_t {
  EXE_CODEFILE_VERSION = 1,
  EXEF_DELIVERED = 0x0001,
};
enum : uint32_t { EXE_MAX_PART = 64u << 20, EXE_HEADER_SIZE = 16 + 2 + 2 };
inline constexpr char EXE_SIGNATURE[] = "CVEXE CODE FILE";

// Result codes (owner byte 0x88, the executor's).
enum : uint16_t {
  EXEERR_NOTFOUND = 0x8870, // the code file does not exist or cannot be opened
  EXEERR_BADFILE = 0x8871,  // not a code file, or damaged
  EXEERR_WRITE = 0x8872,    // the code file could not be written
  EXEERR_NOMEM = 0x8873,
};

struct EXECODEFILE; // an open code file (read into memory)

// Opens a code file by its full path (as the runtime's path resolver
// spells it; letter case is kept). 0 and the handle, or an error.
EXEAPI uint16_t ExeOpenCodeFile(const char *path, EXECODEFILE **file);
EXEAPI void ExeCloseCodeFile(EXECODEFILE *file);
// The design stream and the code kept in an open file (valid until close).
EXEAPI uint16_t ExeDesignData(const EXECODEFILE *file, const void **data, size_t *size);
EXEAPI uint16_t ExeCodeData(const EXECODEFILE *file, const void **data, size_t *size);
EXEAPI uint16_t ExeCodeFileFlags(const EXECODEFILE *file);

// Writes a code file: the design stream, the code and the flags.
EXEAPI uint16_t ExeWriteCodeFile(const char *path, const void *design, size_t designSize, const void *code,
                                 size_t codeSize, uint16_t flags);
// The bytes of a code file in memory (what ExeWriteCodeFile writes).
EXEAPI size_t ExeEncodeCodeFile(const void *design, size_t designSize, const void *code, size_t codeSize,
                                uint16_t flags, uint8_t *out, size_t outSize);

// ---- the code part: a document's method texts -----------------------------------
// The code the forms engine keeps in a code file is the method texts of the
// document and its objects (rs2's Rs2GetMethodText):
//   8 bytes   "CVEXEMT" and a zero
//   word      version (EXE_METHODS_VERSION), word entry count
//   per entry: word object number (position in a depth-first walk of the
//             document, the document itself 0), word event id, word name
//             length n, n bytes of the object's name, dword text length t,
//             t bytes of text (1252)
// Reading takes number 0 for the document and finds every other object by
// its name when it has one that the document knows, else by its number. An empty code part is a document without code
// (files written before methods were kept).
enum : uint16_t { EXE_METHODS_VERSION = 1 };
inline constexpr char EXE_METHODS_SIGNATURE[] = "CVEXEMT";
// The code part of the document: 0 and *data (free with ExeFreeBytes) and
// *size; a document without method texts gives no bytes (*data null, *size 0).
EXEAPI uint16_t ExeEncodeMethodTexts(void *document, uint8_t **data, size_t *size);
EXEAPI void ExeFreeBytes(void *data);
// Gives the document's objects the method texts of a code part. 0; or
// EXEERR_BADFILE for a damaged part or one naming an object the document
// does not have, in which case no text is applied.
EXEAPI uint16_t ExeApplyMethodTexts(void *document, const void *data, size_t size);

// fmclipboard.h - the clipboard of the forms engine: the format offer
// lists of objects, cut, copy and paste through the Windows clipboard, the
// clipboard container that carries design objects (format "Vostrel Form
// Object"), and the re-linking of freshly cloned objects (AFTERCLONE).
//
// Clipboard container (little-endian; records framed by the runtime's
// streams, word tag, word length of the whole record):
//   60-byte header   "Vostrel Clipboard File" (32 bytes, zero-padded), word
//                    0, 16 zero bytes, dword 60 (the header's length), 4
//                    zero bytes, word number of object records (never 0)
//   record 0xFFF0    word class count n, then n class names, each ended by
//                    a zero (no version words)
//   object tree      as the object system writes it, not framed
//   data model       word link count, then one group of records per link
//   object records   one record 0xFF00 + class index per object, not framed
//   0xFE06, 0xFE05, 0xFE04  object-system data, fonts, formats
// It has no directory and no version words: the objects load with the
// current versions of their classes.
//
// Limits and checks of the reader (its input is whatever another process
// put on the clipboard): the signature and header length must match, the
// object count lies in 1..CLIP_MAX_OBJECTS and equals the tree's count, the
// class record is read within its length with at most FMFILE_MAX_CLASSES
// registered object classes (no document class), every object record's
// class index lies in the class table, and the first object is a FormObj.
// A failure answers FMERR_BADFILE (damaged container), FMERR_BADTREE,
// SRVERR_NOMEM or a stream code; the objects read so far are destroyed and
// the document's data model is put back as it was.
#pragma once

#include "fmerrors.h"
#include "fmobject.h"
#include "datamodel.h"
#include "formfile.h"
#include "formobj.h"

#include <srv.h>

#include <cstdint>

inline constexpr char CLIP_SIGNATURE[] = "Vostrel Clipboard File";
enum : uint32_t {
  CLIP_HEADER_SIZE = 60,
  CLIP_HDR_LENGTH = 0x32, // dword: 60
  CLIP_HDR_COUNT = 0x3A,  // word: object records
  CLIP_MAX_OBJECTS = 0xFFFE,
};

// Format codes of offer lists (and modes of the save and load slots).
enum : uint16_t {
  CLIPCODE_END = 0,
  CLIPCODE_NATIVE = 1,   // "Vostrel Form Object": the objects as a container
  CLIPCODE_BITMAP = 2,   // CF_BITMAP with CF_PALETTE
  CLIPCODE_TEXT = 3,     // CF_TEXT (paste: CF_OEMTEXT counts as available)
  CLIPCODE_RICH = 4,     // "Vostrel Rich Text"
  CLIPCODE_RTF = 5,      // "Rich Text Format"
  CLIPCODE_OLE = 11,     // handled by the OLE object
  CLIPCODE_BAND = 12,    // handled by the object
  CLIP_OFFER_WORDS = 13, // words of an offer list
};
enum : uint16_t { CLIPOP_CUT = 0, CLIPOP_COPY = 1, CLIPOP_PASTE = 2 };
enum : uint16_t { CLIPCMD_CUT = 151, CLIPCMD_COPY = 152, CLIPCMD_PASTE = 153 }; // the window's commands
enum : uint16_t {
  FMERR_TOOMANYCOPY = 0x8113, // too many classes in a copy
};
enum : uint16_t {
  ACT_DELETESELECTION = 2568,
  CLIPSF_TEMPGROUP = 0x0100, // state flag of the temporary group of a container
};

// The offer list of an object for an operation (CLIP_OFFER_WORDS words,
// zero-ended). In design mode an object whose class offers nothing offers
// its own copy (code 1) for cut and copy when it is selectable, and a
// container takes code 1 on paste.
void FMofferList(FORMMGR *document, void *object, uint16_t operation, uint16_t list[CLIP_OFFER_WORDS]);
// The object cut, copied or pasted into: the given one, else the document's
// current object, else its last selected one.
void *FMclipObject(FORMMGR *document, void *object);

extern "C" {
FMAPI uint16_t FMCUTCOPYPASTE(FORMMGR *document, uint16_t operation);
FMAPI uint16_t FMSAVENATIVERICHTEXT(void *object, SRVSTREAM *stream);
FMAPI uint16_t FMLOADNATIVERICHTEXT(FORMMGR *document, SRVSTREAM *stream, void **object);
// Re-links the cross references inside a fresh copy of an object tree to
// the copies instead of their sources; unlink non-zero then clears the
// clone links of both sides. The last walk's result, SRVERR_NOMEM for null.
FMAPI uint16_t AFTERCLONE(void *copy, uint16_t unlink);
}
uint16_t FMcutToClipboard(FORMMGR *document, void *object);
uint16_t FMcopyToClipboard(FORMMGR *document, void *object);
uint16_t FMpasteFromClipboard(FORMMGR *document, void *object);
// The window's commands: cut, copy or paste of the current object.
extern "C" uint16_t FMcutCopyPaste(FORMMGR *document, uint16_t command);

// The container writer: count objects of one document (a single object
// that is not a Band is written as it is; several, or a Band's children,
// as clones in a temporary group).
uint16_t FMwriteClipContainer(FORMMGR *document, SRVSTREAM *stream, uint16_t count, void *const *objects);
// The reader: the first object read (not inserted anywhere) into *out.
uint16_t FMreadClipContainer(FORMMGR *document, SRVSTREAM *stream, void **out);

// Pasting the objects of a container into a container of the document:
// a temporary group's children go in at their places, any other top object
// as it is; the pasted objects end up selected. 0 or an error code.
// pasted (when given) gets the number of objects that went in.
uint16_t FMpasteObjects(FORMMGR *document, void *target, void *top, uint16_t *pasted = nullptr);
// A paste of the container in the stream into target: the reader, then
// FMpasteObjects. A paste that refuses every object (FMERR_EMBEDDATA, no
// container to take it) leaves the document's data model as it was before
// the read, as a failed read does. 0 or the error code.
uint16_t FMpasteClipContainer(FORMMGR *document, SRVSTREAM *stream, void *target);

// Data-model records of the clipboard: the table-link layer's
// FMsaveClipDataModel and FMloadClipDataModel (datamodel.h).
extern "C" {
// After a paste: the links that existed before take the used fields they
// lack from the copy of the model made before the paste.
void FMmergeClipUsedFields(FORMMGR *document, TABLELINK *before);
}

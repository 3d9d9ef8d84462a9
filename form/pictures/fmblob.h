// fmblob.h - the large values of records: the BLOB streams over the
// engine's BLOB entries, the section header of graphic and OLE values, the
// guarded read with its retry rule, and the readers and writers of memo,
// graphic, OLE and binary values that the record layer's field get and put
// call (the FP and FB entries, fmneighbours.h).
//
// A BLOB stream holds the whole value in memory: opening for reading reads
// the BLOB of the record buffer and checks it against what the buffer says
// of it (its leading bytes and its length); a BLOB that no longer matches
// its buffer was changed by another user after the record was read, and
// the open answers FBERR_CHANGED, on which the guarded read reads the
// record again and tries once more. Opening for writing collects the bytes;
// closing writes them as the field's whole new value.
#pragma once

#include "fmapi.h"
#include "fmerrors.h"
#include "tablelink.h"

#include <eng.h>
#include <srv.h>
#include <srvbitmap.h>

#include <cstdint>

// The BLOB field of one record.
struct BLOBSOURCE {
  ENGCUR cursor;  // engine cursor of the table link
  uint16_t field; // field number, from 1
  void *record;   // the record buffer that holds the field
};

// Stream modes.
enum : uint16_t {
  FBSTREAM_READ = 0x401,     // read a field's BLOB
  FBSTREAM_READONLY = 0x421, // read it where the record may not be changed
  FBSTREAM_WRITE = 0x402,    // write the whole value
};

// Flags word of every reader (the record layer hands it on as its own).
enum : uint16_t {
  BLOBF_BLANK = 0x0001,    // the value is blank
  BLOBF_CONVLOSS = 0x0040, // characters of a memo were lost in the conversion
  BLOBF_REREAD = 0x0080,   // the record was read again into the caller's buffer
};

// Memo kinds.
enum : uint16_t { MEMO_PLAIN = 7, MEMO_FORMATTED = 8, MEMO_XBASE = 9 };
enum : uint16_t { FB_SUBTYPE_XBASE = 4095 };

// Section types of BLOBSECTIONS: word count (1 or 2), then per section a
// word type and a dword length, then the sections' data without gaps.
enum : uint16_t { BS_DIB = 0x100, BS_DIBDATA = 0x101, BS_OLE = 0x200 };
enum : uint32_t { BS_ENTRYSIZE = 6, BS_MAXCOUNT = 2 };

// Result codes of this layer.
enum : uint16_t {
  FBERR_CHANGED = ENGERR_LOCKED, // the BLOB changed while it was read
  FBERR_UNREADABLE = 0x2303,     // unreadable although nobody changed the record
  FBERR_BADHEADER = FMERR_BADBLOBHEADER,
  FBERR_EMPTYMEMO = 0x8811, // search in an empty memo
};

// ---- streams -------------------------------------------------------------------------
// Opens a stream on the BLOB (modes above). Errors: the engine's, SRVERR_NOMEM,
// FBERR_CHANGED.
uint16_t FBopenBlobStream(const BLOBSOURCE *source, uint16_t mode, SRVSTREAM **out);
// Closes it; a writing stream stores what was written: the engine's code.
uint16_t FBcloseBlobStream(SRVSTREAM *stream);
// Closes it without storing anything (a writer that failed on its way).
void FBdiscardBlobStream(SRVSTREAM *stream);

// ---- sections ------------------------------------------------------------------------
uint16_t FBreadBitmapSections(SRVSTREAM *stream, uint32_t blobLength);
// The OLE form, with the length of the first section's data (may be null).
uint16_t FBreadOleSections(SRVSTREAM *stream, uint32_t blobLength, uint32_t *firstLength);
uint16_t FBwriteSectionHeader(SRVSTREAM *stream, uint16_t type);
uint16_t FBpatchSectionLength(SRVSTREAM *stream);

// ---- the guarded read ----------------------------------------------------------------
// One attempt of a kind's read on an open stream of blobLength bytes: the
// value made (or null), *empty whether it is empty, *lossy (memo) whether
// characters were lost. 0 or the error; on an error no value.
struct FBREADKIND {
  uint16_t (*read)(void *context, SRVSTREAM *stream, uint32_t blobLength, void **value, bool *empty,
                   bool *lossy);
  void (*release)(void *value);
  bool closeCounts; // the close's code is the result when the read gave 0
};
// Reads with the retry rule: the value handed out when asked for (else
// freed), flags as BLOBF_* (flags may be null: the memo search).
uint16_t FBguardedRead(const BLOBSOURCE *source, uint16_t readOnly, const FBREADKIND &kind, void *context,
                       void **value, uint16_t *flags);
// 1 when the record read afresh equals the buffer over the record size.
int FBrecordUnchanged(ENGCUR cursor, const void *record);

// ---- graphic values ------------------------------------------------------------------
// A picture from an open stream positioned at its header (null stream or
// length 0: an empty picture).
uint16_t BMreadBlob(SRVSTREAM *stream, uint32_t blobLength, SRVBITMAP **bitmap);
uint16_t BMwriteBlob(const SRVBITMAP *bitmap, SRVSTREAM *stream);

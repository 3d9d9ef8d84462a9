// formfile.h - the document container file: its records, limits, writer
// and reader.
//
// Layout (little-endian, records framed by the host runtime's streams: a
// word tag, a word length counting the whole record, the data):
//
//   64-byte header   "Vostrel Standard File" (32 bytes, zero-padded), word
//                    0xFE01, 8 zero bytes, word entry count (6), dword 64
//                    (directory offset), dword 124 (directory length), word
//                    format version (descriptor of 0xFE00), 10 zero bytes
//   record 0xFE01    directory: entries of 20 bytes {word tag, word 0,
//                    three descriptor words, word item count, dword 64 for
//                    0xFE03 else 0, dword 0}
//   record 0xFE03    class table: per class its name with the zero, word
//                    current version, word oldest reader needed
//   record 0xFE09    object tree of the object system
//   record 0xFE07    one record 0xFF00 + class index per saved object, its
//                    content written by the class's save slot (mode 1)
//   record 0xFE06    object-system data
//   record 0xFE05    fonts
//   record 0xFE04    display formats
//
// Limits: at most FMFILE_MAX_CLASSES classes in a save (ancestors
// included), class ids below FMFILE_CLASSID_LIMIT (the load-version table is
// indexed by them), at most 0xFFFE objects.
//
// The reader checks the directory tag and length, each section tag against
// its directory entry and the runtime's descriptors, the class names, ids
// and versions against the class record, the class count and the object
// count against their records, every class index against the class table,
// and that the first object is a document of the expected kind. Its raw
// codes (FMERR_BADFILE, FMERR_BADSECTION, FMERR_VERSION, FMERR_BADTREE,
// FMERR_BADCLASS, the runtime's stream codes) are turned into the codes
// posted to the user by FMmapReadError. Nothing of a partly read document
// survives a failed read.
#pragma once

#include "fmapi.h"
#include "formobj.h"

#include <srv.h>

#include <cstdint>

enum : uint16_t {
  SECT_FILE = 0xFE00,
  SECT_DIRECTORY = 0xFE01,
  SECT_CLASSES = 0xFE03,
  SECT_FORMATS = 0xFE04,
  SECT_FONTS = 0xFE05,
  SECT_OBJSYSTEM = 0xFE06,
  SECT_OBJECTS = 0xFE07,
  SECT_SKIPPED = 0xFE08,
  SECT_OBJTREE = 0xFE09,
  SECT_CLIPCLASSES = 0xFFF0,
  REC_OBJECT = 0xFF00, // + the class's index in the class table
};

enum : uint32_t {
  FMFILE_HEADER_SIZE = 64,
  FMFILE_SIGNATURE_SIZE = 32,
  FMFILE_DIRENTRY_SIZE = 20,
  FMFILE_DIRENTRIES = 6,
  FMFILE_DIR_LENGTH = FMFILE_DIRENTRIES * FMFILE_DIRENTRY_SIZE + 4, // 124
  FMFILE_MAX_CLASSES = 49,
  FMFILE_CLASSID_LIMIT = 50,
  FMFILE_MAX_OBJECTS = 0xFFFE,
};
inline constexpr char FMFILE_SIGNATURE[] = "Vostrel Standard File";

// Header field offsets.
enum : uint32_t {
  FMHDR_DIRTAG = 0x20,
  FMHDR_ENTRIES = 0x2A,
  FMHDR_DIROFFSET = 0x2C,
  FMHDR_DIRLENGTH = 0x30,
  FMHDR_VERSION = 0x34,
};

struct FORMFILEDIRENTRY {
  uint16_t tag;
  uint16_t versions[3]; // the section's descriptor when written
  uint16_t count;       // classes for 0xFE03, objects for 0xFE07, else 0
};

// The versions of the classes met in one document load, indexed by class
// id: the stored version and oldest reader, and the class's own oldest
// readable and current version.
struct FMLOADVERSIONS {
  uint16_t stored[FMFILE_CLASSID_LIMIT];
  uint16_t storedReader[FMFILE_CLASSID_LIMIT];
  uint16_t oldestRead[FMFILE_CLASSID_LIMIT];
  uint16_t current[FMFILE_CLASSID_LIMIT];
  bool met[FMFILE_CLASSID_LIMIT];
};

// Makes a table the one FMGETLOADVERSION consults while the scope lives; a
// nested scope (a load inside a load) hides the outer table until it ends.
class FmLoadVersionScope {
 public:
  explicit FmLoadVersionScope(const FMLOADVERSIONS *table);
  ~FmLoadVersionScope();
  FmLoadVersionScope(const FmLoadVersionScope &) = delete;
  FmLoadVersionScope &operator=(const FmLoadVersionScope &) = delete;

 private:
  const FMLOADVERSIONS *outer_;
};

FMAPI uint16_t FMGETLOADVERSION(void *stream, uint16_t classId);

// The class table of a save: every class of the saved objects in walk
// order, each followed by its ancestors not yet listed. Also numbers the
// saved objects (save index from 1, the document first; objects not to be
// saved and their descendants get 0). Answers false when more than
// FMFILE_MAX_CLASSES classes or a class id of FMFILE_CLASSID_LIMIT or more
// would be needed.
struct FMSAVEPLAN {
  OBJCLASS *classes[FMFILE_MAX_CLASSES];
  uint16_t classCount;
  uint16_t objectCount;
};
bool FMplanSave(FORMMGR *document, FMSAVEPLAN *plan);
// The same numbering and class table for the tree below any root (the
// root itself numbered first, whatever its flags).
bool FMplanObjects(void *root, FMSAVEPLAN *plan);
// One object record (REC_OBJECT + class index) per numbered object of the
// tree, in walk order.
uint16_t FMwriteObjectRecords(SRVSTREAM *stream, RS2OBJECT *root, const FMSAVEPLAN *plan);
// Objects that are not saved: temporary viewers and run-time copies.
bool FMisUnsaved(const void *object);

// Writes the whole container of a planned document to the stream.
uint16_t FMwriteDocumentFile(SRVSTREAM *stream, FORMMGR *document, const FMSAVEPLAN *plan);

// Reads a container from the stream. Answers the document (its window and
// session set before its load) or null with the raw code in *error (0 when
// the file simply holds no objects section).
FORMMGR *FMreadDocumentFile(SRVSTREAM *stream, uintptr_t window, SRVSESSION *session, uint16_t *error);

// The code posted for a raw code of the reader (severity 1).
uint16_t FMmapReadError(uint16_t code);

// datamodel.h - the data model in document files: one group of tagged
// records per table link, written in numbering order among the Form's own
// records (shared links are never written). All numbers little-endian,
// texts zero-terminated in the ANSI set; "version" is the stored version
// of the data-model class (class id 17).
//
// Record 1, one link (data part, in this order):
//   name size (16, length of the name with its terminator; readers skip it)
//   name (text) | link number (16) | master number (16, 0 for a root)
//   link flags (16; masked with 0x3B3F below version 21) | index id (16)
//   index name (82 bytes) | tag name (32 bytes)
//   from version 14: expression size E (16) and E bytes without terminator
//   pair count N (8) | N master field numbers (16 each) | N detail ones
//     (below version 19 an entry 0x0400 is an unused pair and reads as 0)
//   from version 11: range size R (16) and R bytes of range texts
//     (versions 7-10: flag (16), low text when the flag is set, size of the
//     high text with terminator (16), high text; below 4: count n (16) and
//     n words skipped unless n is 0 or 0xFFFF)
//   restructure version (16) | used count C (16, at most 50)
//   C used-field descriptors (52 bytes each, offset word = field number;
//     versions 20 and 21 carry them in type-42 records instead)
//   from version 13: driver size D (16) and the driver type (D + 1 bytes)
//   reserved: 45 zero bytes
// The data length is 181 + L + E + 4N + R + 52C + D (L the name size).
// Every count is checked against the record: a record too short for what
// its counts announce is refused with FMERR_READ, and bytes after the driver
// type (45 or 46 reserved ones) are ignored, so files of either reading of
// the length load.
//
// Record 43: more used fields of the preceding link: count (16) and count
// descriptors of 52 bytes. Record 42: one used field (52 bytes), the form
// of versions up to 21. Record 53: the link's moniker (text). Record 55:
// one field filter: size (16, text length + 7), the filter's field count
// (16), field number (16), text. Record 56: the language-driver name of
// the table when saved (text). Record 44 ends the link's group (empty).
#pragma once

#include "tablelink.h"

#include <cstdint>

enum : uint16_t {
  DM_REC_LINK = 1,
  DM_REC_USEDFIELD = 42,
  DM_REC_USEDBATCH = 43,
  DM_REC_END = 44,
  DM_REC_MONIKER = 53,
  DM_REC_FILTER = 55,
  DM_REC_LDNAME = 56,
  DM_LINK_FIXED = 181, // bytes of record 1 besides its variable parts
  DM_INDEXNAME_BYTES = 82,
  DM_TAGNAME_BYTES = 32,
  DM_RESERVED_BYTES = 45,
  DM_UNUSED_PAIR_OLD = 0x0400,
  DM_VERSION_WRITTEN = 25,
  DM_CLASSID = 17, // the data-model class in the class-version table
};

extern "C" {
uint16_t FMsaveDataModel(FORMMGR *document, void *stream);
uint16_t FMsaveLinkRecords(TABLELINK *link, void *stream);
uint16_t FMloadDataModelRecord(FORMMGR *document, void *stream, uint16_t tag, const uint8_t *data,
                               uint32_t size, uint16_t version);
// Record 1 alone: a new link, hung into the document's model (paste 1:
// kept aside as the link being loaded, marked TL3_PASTED, for the paste to
// match or hang; with language events its number and range are dropped).
uint16_t FMloadTableLinkRecord(FORMMGR *document, const uint8_t *data, uint32_t size, uint16_t version,
                               uint16_t paste);
TABLELINK *FMlinkBeingLoaded(FORMMGR *document);
void FMhangLoadedLink(FORMMGR *document, TABLELINK *link, uint16_t masterNumber);
void FMendDataModelLoad(FORMMGR *document);

// The data model on the clipboard: a 16-bit count of links, then one group
// of records per link in numbering order (masters before their details).
// FMsaveClipDataModel writes the links the objects use (and the links
// between them); FMsaveDataModelCounted the whole model (0x8102 without
// links). FMloadClipDataModel reads them into a document: a link of a
// table the model has already is merged into its match, the others are
// hung as in a load; then FMcheckPastedLinks revalidates (no questions).
uint16_t FMsaveClipDataModel(void *const *objects, uint16_t count, TABLELINK *root, void *stream);
uint16_t FMsaveDataModelCounted(FORMMGR *document, void *stream);
uint16_t FMloadClipDataModel(FORMMGR *document, void *stream, uint16_t paste);
uint16_t FMcheckPastedLinks(FORMMGR *document);
// After a paste: each link that a copy of the model made before the paste
// (before) also has takes the used fields that copy kept and it lacks, so
// that a merge with the clipboard's link loses none.
void FMmergeClipUsedFields(FORMMGR *document, TABLELINK *before);

// The stored field filters of a link (records 55), one text per field in
// ascending field order; compiled by the filter layer. An empty text
// removes the field's filter; a field outside 1..fieldCount is FMERR_READ.
uint16_t FMsetStoredFilterText(TABLELINK *link, uint16_t fieldCount, uint16_t field, const char *text);
const char *FMstoredFilterText(const TABLELINK *link, uint16_t field);
typedef int (*FMFILTERTEXTPROC)(void *data, uint16_t fieldCount, uint16_t field, const char *text);
int FMenumStoredFilters(const TABLELINK *link, FMFILTERTEXTPROC callback, void *data);

// The data references of objects (a visit, notification 10): proc gets
// each (link, field number) an object shows; field 0 for a special field
// or a record region. FMmarkUsedFields marks the references to links of
// the model, and the fields with a stored filter, in the used-field maps.
typedef void (*FMDATAREFPROC)(void *data, void *object, TABLELINK *link, uint16_t field);
void FMcollectDataRefs(FORMMGR *document, FMDATAREFPROC proc, void *data);
void FMcollectObjectRefs(void *const *objects, uint16_t count, FMDATAREFPROC proc, void *data);
void FMmarkUsedFields(FORMMGR *document);
}

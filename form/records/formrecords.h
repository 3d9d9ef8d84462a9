// formrecords.h - the stored records of a document (records 14, 15, 46 and
// 52), written and read field by field in little-endian order.
//
//   record 14  main record, 89 data bytes (shorter in files before version 18
//              (no orientation) and before version 16 (no report options))
//   record 15  caption: 16-bit n = length + 1, then n bytes with the zero
//   record 46  design type, options word (older files: design type only)
//   record 52  the style-sheet file name with its zero
//
// Every reader is bounded by the record it is given: a record too short for
// its fields is refused with FMERR_READ and changes nothing in the document.
#pragma once

#include "fmerrors.h"
#include "formobj.h"

#include <cstdint>
#include <string>
#include <vector>

enum : uint16_t {
  FMREC_MAIN = 14,
  FMREC_CAPTION = 15,
  FMREC_DESIGN = 46,
  FMREC_SHEET = 52,
  FMREC_MAIN_SIZE = 89,
  FMCAPTION_MAX = 127,
};

// What record 14 carries besides the document's fields.
struct FMMAINEXTRA {
  uint16_t documentWord; // the object system's document word
};

std::vector<uint8_t> FMwriteMainRecord(const FORMMGR *doc, uint16_t documentWord);
// Reads record 14 of a file of the given class version into doc, applying
// the upgrades of older versions; the document word is returned in extra.
uint16_t FMreadMainRecord(FORMMGR *doc, const uint8_t *data, size_t size, uint16_t version,
                          FMMAINEXTRA *extra);

std::vector<uint8_t> FMwriteCaptionRecord(const char *caption);
// The caption of record 15 (at most 127 characters kept) into out.
uint16_t FMreadCaptionRecord(const uint8_t *data, size_t size, std::string *out);

std::vector<uint8_t> FMwriteDesignRecord(const FORMMGR *doc);
uint16_t FMreadDesignRecord(FORMMGR *doc, const uint8_t *data, size_t size);

std::vector<uint8_t> FMwriteSheetRecord(const char *name);
// The sheet name of record 52; 0x811F when it does not name a style-sheet
// file (by its extension), FMERR_READ when the record holds no ended name.
uint16_t FMreadSheetRecord(const uint8_t *data, size_t size, std::string *out);

// fieldref.h - the reference from an object to data (FIELDREF, 55 bytes in
// the stored layout): its kind, value type, summary operator, table link
// and field number, the id of a special field and the text of a formula.
// The table-link layer owns the rest of its handling (display names,
// values); the drawing services compare references and name them.
#pragma once

#include "fmapi.h"

#include <cstdint>

struct TABLELINK;
struct SUMMARYENTRY;

// Summary operators and modifiers.
enum : uint8_t {
  SUMOP_SUM = 1,
  SUMOP_COUNT = 2,
  SUMOP_MIN = 3,
  SUMOP_MAX = 4,
  SUMOP_AVERAGE = 5,
  SUMOP_STD = 6,
  SUMOP_VAR = 7,
  SUMOP_FIRST = 8,
  SUMOP_LAST = 9,
  SUMOP_PREVIOUS = 10,
  SUMOP_UNIQUE = 0x40,
  SUMOP_CUMULATIVE = 0x80,
};

enum : uint8_t {
  FR_UNBOUND = 0, // no data
  FR_FIELD = 1,   // a field of a table link
  FR_FORMULA = 2, // a calculated value
  FR_SPECIAL = 3, // a special field (date, page number, ...)
};

struct FIELDREF {
  uint8_t kind;           // FR_*
  uint16_t valueType;     // engine field type of the value
  uint8_t summaryOp;      // summary operator (SUMOP_*), 0 = none
  TABLELINK *link;        // table link of a field
  uint16_t field;         // field number in the link, from 1
  uint16_t special;       // id of a special field
  const char *formula;    // zero-ended formula text, or null
  uint8_t summaryMods;    // SUMOP_UNIQUE, SUMOP_CUMULATIVE
  uint8_t sortDescending; // nonzero: a descending sort field of a record band
  SUMMARYENTRY *summary;  // the shared aggregate the reference uses
  const char *picture;    // picture (input mask) text, or null
  int16_t row;            // row of a record region the reference reads, -1 = the current one
};

extern "C" {
// The display name of a reference into buffer (size bytes; flags choose
// the parts shown); answers its length. The table-link layer defines it.
int FMfieldRefDisplayName(const FIELDREF *ref, char *buffer, int size, uint16_t flags);
FMAPI uint16_t FOBFIELDNAME(const FIELDREF *ref, char *buffer256);
FMAPI uint16_t FOBFIELDEQUAL(const FIELDREF *a, const FIELDREF *b);
}
// Display flags of the field-reference texts.
enum : uint16_t {
  FR_NAME_KEEPEXT = 0x0001,
  FR_NAME_BRACKETS = 0x0002,
  FR_NAME_SUMMARY = 0x0004,
  FR_NAME_SPECIAL = 0x0008,
  FR_NAME_MODIFIER = 0x0010,
  FR_NAME_TABLE = 0x0020,
  FR_NAME_UNDEFINED = 0x0040,
  FR_NAME_ALIASFORM = 0x0080,
  FR_NAME_TYPE = 0x0100,
  FR_NAME_ANGLES = 0x0200,
  FR_NAME_FULLTABLE = 0x0400,
  FR_NAME_MONIKER = 0x0800,
};

extern "C" {
// A new reference to field n of link under a summary operator (0 none);
// the caller frees it with SrvFree. Null without memory.
FIELDREF *FMnewFieldRef(TABLELINK *link, uint16_t field, uint16_t op);
int FMlinkDisplayName(TABLELINK *link, char *out, int max, uint16_t flags);
int FMjoinTableAndName(const char *table, const char *name, char *out, int max, uint16_t flags);
// Parses "operator(table.field)" and bracketed forms; answers the place
// behind the parsed text. table and field hold at least 256 bytes each.
const char *FMparseSummaryOp(const char *text, char *table, char *field, uint16_t *op);
}

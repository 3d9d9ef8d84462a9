// fieldref.h - the reference from an object to data (FIELDREF, 55 bytes in
// the stored layout): its kind, value type, summary operator, table link
// and field number, the id of a special field and the text of a formula.
// The table-link layer owns the rest of its handling (display names,
// values); the drawing services compare references and name them.
#pragma once

#include <cstdint>

struct TABLELINK;

enum : uint8_t {
  FR_UNBOUND = 0, // no data
  FR_FIELD = 1,   // a field of a table link
  FR_FORMULA = 2, // a calculated value
  FR_SPECIAL = 3, // a special field (date, page number, ...)
};

struct FIELDREF {
  uint8_t kind;        // FR_*
  uint8_t valueType;   // the value type of the data
  uint8_t summaryOp;   // summary operator, 0 = none
  TABLELINK *link;     // table link of a field
  uint16_t field;      // field number in the link, from 1
  uint16_t special;    // id of a special field
  const char *formula; // zero-ended formula text, or null
};

extern "C" {
// The display name of a reference into buffer (size bytes; flags choose
// the parts shown); answers its length. The table-link layer defines it.
int FMfieldRefDisplayName(const FIELDREF *ref, char *buffer, int size, uint16_t flags);
__attribute__((visibility("default"))) uint16_t FOBFIELDNAME(const FIELDREF *ref, char *buffer256);
__attribute__((visibility("default"))) uint16_t FOBFIELDEQUAL(const FIELDREF *a, const FIELDREF *b);
}
enum : uint16_t { FR_NAME_SUMMARY = 0x0004, FR_NAME_SPECIAL = 0x0008, FR_NAME_TABLE = 0x0020 };

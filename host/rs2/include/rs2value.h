// rs2value.h - the object system's typed value (VALUEREC) and value lists
// (VALUELIST): the record in which field values, list items, button values,
// property values and calculation operands travel, and the services that
// initialise, free, copy and convert it.
//
// A value has a type (RS2VT_*), the engine subtype of the field it came
// from, a flags byte (RS2VF_*), five display-format ids (date, number,
// time, timestamp, logical: the formats of the field it belongs to) and ten
// bytes of data. Fixed types keep their value inline in the engine's record
// form (see each type); text keeps a pointer to a zero-ended text,
// formatted text a pointer to its RTF or plain text, graphic, OLE and byte
// values a pointer to an RS2VALUEBLOB. Pointed-to data belongs to the value
// when RS2VF_OWNED is set (freed with it), else to someone else (a shared
// copy, or the static empty text of a blank value).
//
// Conversions go through text in the display formats of the runtime
// (srv.h: German day.month.year, decimal comma, " DM" money): a value of
// one type is written as text in the format given (0: the value's own
// format id for its family, else the family's default) and read back as
// the other type. A text that is not entirely a value of the wanted type
// is refused with the runtime's parse code (SRVERR_BADNUMBER,
// SRVERR_BADDATE, ...); a number that does not fit the wanted integer type
// with SRVERR_RANGE; a pair of types with no conversion (a graphic to a
// date ...) with RS2ERR_NOCONVERT. Texts produced by a conversion are at
// most RS2_VALUE_TEXTMAX bytes with the zero (a longer text is cut at a
// character boundary, never written past its buffer).
#pragma once

#include "rs2errors.h"

#include <srv.h>

#include <cstddef>
#include <cstdint>

extern "C" {

// Value types. The inline types keep the engine's record form so that the
// data can go to and come from a record buffer unchanged.
enum : uint8_t {
  RS2VT_NONE = 0,
  RS2VT_LOGICAL = 1,    // int16 0 / 1 (engine type 4)
  RS2VT_SHORT = 2,      // int16 (engine type 5)
  RS2VT_LONG = 3,       // int32 (engine type 6)
  RS2VT_BCD = 4,        // double: a BCD field read through the engine's double
  RS2VT_NUMBER = 5,     // double (engine types 7 and 14)
  RS2VT_MONEY = 6,      // double, shown as money (engine type 7, subtype 21)
  RS2VT_DATE = 7,       // int32 engine day number, 0 blank (engine type 2)
  RS2VT_TEXT = 8,       // data.text: zero-ended 1252 text
  RS2VT_FMTTEXT = 9,    // data.text: formatted text (RTF, or plain text)
  RS2VT_GRAPHIC = 10,   // data.blob: a picture's bytes
  RS2VT_OLE = 11,       // data.blob: an OLE object's storage
  RS2VT_TIME = 12,      // uint32 milliseconds since midnight (engine type 10)
  RS2VT_TIMESTAMP = 13, // double milliseconds (engine type 11)
  RS2VT_USHORT = 14,    // uint16 (engine type 12)
  RS2VT_ULONG = 15,     // uint32 (engine type 13)
  RS2VT_BYTES = 16,     // data.blob: bytes (engine types 9, 15, binary BLOBs)
  RS2VT_LAST = 16,
};

// Flags.
enum : uint8_t {
  RS2VF_BLANK = 0x01,     // the value is blank
  RS2VF_ERROR = 0x02,     // an error value (a calculation that failed)
  RS2VF_STATE04 = 0x04,   // a state bit of the record reader, passed on
  RS2VF_OWNED = 0x08,     // the value owns the text or block its data points to
  RS2VF_EDITFORM = 0x10,  // converted in its edit form (field view)
  RS2VF_DITTO = 0x10,     // (on a value read by the ditto of a record) supplied by ditto
  RS2VF_PUSHING = 0x20,   // being pushed into a value object
  RS2VF_STATE40 = 0x40,   // a state bit of the record reader, passed on
  RS2VF_READMASK = 0x47,  // the bits a field read's flags word adds
  RS2VF_BLANKMASK = 0x07, // any of these: the value is put as blank
};

enum : uint16_t {
  RS2_VALUE_TEXTMAX = 256,   // text of a converted value, zero included
  RS2_VALUE_FAMILIES = 5,    // display-format families (formats[])
  RS2_VALUE_DATABYTES = 10,  // inline data bytes
  RS2_VALUE_STOREDSIZE = 23, // a value's size in stored records and stride of arrays there
};

// A block of bytes a graphic, OLE or byte value points to (one SrvAlloc).
struct RS2VALUEBLOB {
  uint32_t size;
  uint8_t bytes[1]; // size bytes follow
};

struct VALUEREC {
  uint8_t type;        // RS2VT_*
  uint8_t subtype;     // engine subtype of the field the value came from, else 0
  uint8_t flags;       // RS2VF_*
  uint16_t formats[5]; // display-format ids: date, number, time, timestamp, logical
  union {
    uint8_t raw[10];
    char *text;
    RS2VALUEBLOB *blob;
    int16_t i16;
    uint16_t u16;
    int32_t i32;
    uint32_t u32;
    double number;
  } data;
};

// A list of values (the choices of a list or button field).
struct VALUELIST {
  uint16_t count;
  uint16_t spare;   // left 0
  VALUEREC *values; // count values (SrvAlloc), owned by the list
  VALUEREC extra;   // initialised blank; freed with the list
};

// Type 0, blank, no data, formats 0.
void Rs2InitValue(VALUEREC *value);
// Frees what the value owns and leaves it blank of its type (formats kept).
void Rs2FreeValue(VALUEREC *value);
// The same for a property value handed out by a get (property and flag
// are the caller's words, kept for its callers).
void Rs2ReleasePropertyValue(VALUEREC *value, uint16_t property, uint16_t one);
// Deep copy: to owns copies of from's text or block. to is overwritten
// (not freed first). 0 or SRVERR_NOMEM (to then blank of from's type).
uint16_t Rs2CopyValue(VALUEREC *to, const VALUEREC *from);
// Converts from into to as type (from may be to). format is a display
// format id for the text of the value (0: the value's own for its family).
// window is for messages (may be null). to is overwritten; on an error it
// is blank of the wanted type and the code is returned. A blank value
// converts to a blank value of any type.
uint16_t Rs2ConvertValue(const VALUEREC *from, VALUEREC *to, uint16_t type, uint16_t format, HWND window);
// The value's data in the form a record buffer takes (a text for types 8
// and 9, the inline data otherwise, the block's bytes for blocks); null
// for a blank value or type 0. one is the caller's word.
const void *Rs2GetValueData(const VALUEREC *value, uint16_t one);
// The value type of an engine field (type, subtype); 0 when it has none.
uint16_t Rs2ValueTypeOfField(uint16_t engineType, uint16_t subtype);
// The engine field type whose record form a value type keeps (0 none).
uint16_t Rs2EngineTypeOfValue(uint16_t valueType);
// An empty formatted text owned by the value (type 9): 0 or SRVERR_NOMEM.
uint16_t Rs2NewEmptyText(VALUEREC *value);
// Makes value an owned text value of a copy of text (formats kept):
// 0 or SRVERR_NOMEM (the value is then blank text).
uint16_t Rs2SetTextValue(VALUEREC *value, const char *text);
// An owned block value of the type (graphic, OLE, bytes) with a copy of
// size bytes: 0 or SRVERR_NOMEM.
uint16_t Rs2SetBlobValue(VALUEREC *value, uint8_t type, const void *bytes, uint32_t size);
// The value as display text into out (size bytes, at least 1): blank
// values give ""; 0 or the conversion's code (out then "").
uint16_t Rs2ValueToText(const VALUEREC *value, uint16_t format, char *out, size_t size);
// The display-format family of a value type: 0 date, 1 number, 2 time,
// 3 timestamp, 4 logical, 5 none.
int Rs2ValueFamily(uint16_t valueType);

// Value lists.
void Rs2InitValueList(VALUELIST *list);
// Frees the values, the array and the extra value; the list is left empty.
void Rs2FreeValueList(VALUELIST *list);
// Deep copy (to is overwritten): 0 or SRVERR_NOMEM (to then empty).
uint16_t Rs2CopyValueList(VALUELIST *to, const VALUELIST *from);
// Nonzero when the two values display alike in the format (both blank
// counts as alike; a blank and a non-blank value do not).
int Rs2ValueListContains(const VALUEREC *a, const VALUEREC *b, uint16_t format);
}

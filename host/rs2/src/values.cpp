// Typed values of the object system: initialising, freeing, copying and
// converting VALUERECs and value lists (rs2value.h).
//
// Ownership: a value frees only what RS2VF_OWNED says it owns; a blank
// text value without data points at a static empty text, never owned.
//
// Conversions. Between number types the value goes directly (an integer
// type takes only whole numbers that fit it, else SRVERR_RANGE: nothing is
// cut off or rounded); between date, time and timestamp directly (a date is a
// timestamp at midnight, a timestamp's date and time are its parts); every
// other pair goes through the display text of the runtime's formats
// (srv.h), so a text is read back only when it is entirely a value of the
// wanted type (the runtime's parse codes otherwise). Graphic and OLE values
// convert to nothing else, and nothing converts to them (RS2ERR_NOCONVERT);
// byte values take a text's bytes. Converted texts are bounded by
// RS2_VALUE_TEXTMAX bytes with the zero.
#include "internal.h"

#include <rs2value.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

char g_emptyText[1] = "";

bool isText(uint16_t t) { return t == RS2VT_TEXT || t == RS2VT_FMTTEXT; }
bool isBlob(uint16_t t) { return t == RS2VT_GRAPHIC || t == RS2VT_OLE || t == RS2VT_BYTES; }
bool isNumber(uint16_t t) {
  switch (t) {
  case RS2VT_SHORT:
  case RS2VT_LONG:
  case RS2VT_BCD:
  case RS2VT_NUMBER:
  case RS2VT_MONEY:
  case RS2VT_USHORT:
  case RS2VT_ULONG: return true;
  default: return false;
  }
}
bool isCalendar(uint16_t t) { return t == RS2VT_DATE || t == RS2VT_TIME || t == RS2VT_TIMESTAMP; }

// The text a value's text data stands for: formatted text (RTF) as its
// plain text.
std::string plainText(const VALUEREC &v) {
  const char *t = v.data.text ? v.data.text : "";
  if (v.type == RS2VT_FMTTEXT && std::strncmp(t, "{\\rtf", 5) == 0) return Rs2RtfToText(t, std::strlen(t));
  return t;
}

// Copies text into out (size bytes), cut at the last whole character
// that fits (1252: every byte is one).
void bounded(char *out, size_t size, const char *text) {
  size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

double numberOf(const VALUEREC &v) {
  switch (v.type) {
  case RS2VT_SHORT:
  case RS2VT_LOGICAL: return v.data.i16;
  case RS2VT_USHORT: return v.data.u16;
  case RS2VT_LONG: return v.data.i32;
  case RS2VT_ULONG: return v.data.u32;
  default: return v.data.number;
  }
}

// Stores d as a value of number type t: 0 or SRVERR_RANGE.
uint16_t storeNumber(VALUEREC &out, double d) {
  if (!std::isfinite(d)) return SRVERR_RANGE;
  double r = std::nearbyint(d);
  bool integer = out.type == RS2VT_SHORT || out.type == RS2VT_USHORT || out.type == RS2VT_LONG ||
                 out.type == RS2VT_ULONG;
  if (integer && r != d) return SRVERR_RANGE; // a fraction is not cut off
  switch (out.type) {
  case RS2VT_SHORT:
    if (r < -32768 || r > 32767) return SRVERR_RANGE;
    out.data.i16 = int16_t(r);
    return 0;
  case RS2VT_USHORT:
    if (r < 0 || r > 65535) return SRVERR_RANGE;
    out.data.u16 = uint16_t(r);
    return 0;
  case RS2VT_LONG:
    if (r < -2147483648.0 || r > 2147483647.0) return SRVERR_RANGE;
    out.data.i32 = int32_t(r);
    return 0;
  case RS2VT_ULONG:
    if (r < 0 || r > 4294967295.0) return SRVERR_RANGE;
    out.data.u32 = uint32_t(r);
    return 0;
  default: out.data.number = d; return 0;
  }
}

// Date, time and timestamp into each other.
void storeCalendar(VALUEREC &out, const VALUEREC &in) {
  double ts = in.type == RS2VT_DATE   ? double(in.data.i32) * SRV_MS_PER_DAY
              : in.type == RS2VT_TIME ? double(in.data.u32)
                                      : in.data.number;
  double day = std::floor(ts / SRV_MS_PER_DAY);
  switch (out.type) {
  case RS2VT_DATE: out.data.i32 = int32_t(day); break;
  case RS2VT_TIME: out.data.u32 = uint32_t(ts - day * SRV_MS_PER_DAY); break;
  default: out.data.number = in.type == RS2VT_TIME ? 0 : ts; break; // a time alone has no date
  }
}

// The format id for a value's text: the one given, else the value's own
// for its family; an id that does not suit the type becomes the default.
uint16_t formatFor(const VALUEREC &v, uint16_t type, uint16_t format) {
  int family = Rs2ValueFamily(type);
  if (family > 4) return 0;
  uint16_t id = format ? format : v.formats[family];
  uint16_t engine = Rs2EngineTypeOfValue(type);
  if (id && SrvIsFormatForType(engine, id)) return id;
  SrvDefaultFormatForType(engine, type == RS2VT_MONEY ? 21 : 0, &id);
  return id;
}

// The display text of a non-text inline value into out (64 bytes at least).
uint16_t inlineText(const VALUEREC &v, uint16_t format, char *out) {
  uint16_t f = formatFor(v, v.type, format);
  switch (v.type) {
  case RS2VT_LOGICAL: return SrvFormatLogical(out, 0, v.data.i16, f);
  case RS2VT_DATE: return SrvFormatDate(out, 0, v.data.i32, f);
  case RS2VT_TIME: return SrvFormatTime(out, 0, int32_t(v.data.u32), f);
  case RS2VT_TIMESTAMP: return SrvFormatTimestamp(out, 0, v.data.number, f);
  default: break;
  }
  if (isNumber(v.type)) return SrvFormatNumber(out, 0, numberOf(v), f);
  out[0] = 0;
  return RS2ERR_NOCONVERT;
}

// Reads text as a value of out's (inline) type.
uint16_t parseInto(VALUEREC &out, const char *text, uint16_t format, const VALUEREC &from) {
  uint16_t f = formatFor(from, out.type, format);
  switch (out.type) {
  case RS2VT_LOGICAL: return SrvParseLogical(text, f, &out.data.i16);
  case RS2VT_DATE: return SrvParseDate(text, f, &out.data.i32);
  case RS2VT_TIME: {
    int32_t ms = 0;
    uint16_t e = SrvParseTime(text, f, &ms);
    out.data.u32 = uint32_t(ms);
    return e;
  }
  case RS2VT_TIMESTAMP: return SrvParseTimestamp(text, f, &out.data.number);
  default: break;
  }
  if (!isNumber(out.type)) return RS2ERR_NOCONVERT;
  double d = 0;
  // Integers take integer text only ("1,5" is no integer); money, and any
  // number shown in the money format, may carry the currency ("12,00 DM").
  bool money = out.type == RS2VT_MONEY || f == SRVFMT_MONEY;
  if (uint16_t e = SrvParseNumber(text, money ? uint16_t(SRVFMT_MONEY) : uint16_t(0), &d)) return e;
  bool integer = out.type == RS2VT_SHORT || out.type == RS2VT_LONG || out.type == RS2VT_USHORT ||
                 out.type == RS2VT_ULONG;
  if (integer && d != std::floor(d)) return SRVERR_BADNUMBER;
  return storeNumber(out, d);
}

uint16_t convertInto(const VALUEREC &in, VALUEREC &out, uint16_t format) {
  if (in.type == out.type) return Rs2CopyValue(&out, &in);
  if (in.type == RS2VT_GRAPHIC || in.type == RS2VT_OLE || out.type == RS2VT_GRAPHIC || out.type == RS2VT_OLE)
    return RS2ERR_NOCONVERT;
  if (isNumber(in.type) && isNumber(out.type)) return storeNumber(out, numberOf(in));
  if (isCalendar(in.type) && isCalendar(out.type)) return storeCalendar(out, in), 0;
  if (in.type == RS2VT_LOGICAL && isNumber(out.type)) return storeNumber(out, in.data.i16 ? 1 : 0);
  std::string text;
  if (isText(in.type)) {
    text = plainText(in);
  } else if (in.type == RS2VT_BYTES) {
    return RS2ERR_NOCONVERT;
  } else {
    char buf[64];
    if (uint16_t e = inlineText(in, format, buf)) return e;
    text = buf;
  }
  if (text.size() >= RS2_VALUE_TEXTMAX && !isText(in.type)) text.resize(RS2_VALUE_TEXTMAX - 1);
  if (isText(out.type)) {
    uint8_t type = out.type;
    if (uint16_t e = Rs2SetTextValue(&out, text.c_str())) return e;
    out.type = type;
    return 0;
  }
  if (out.type == RS2VT_BYTES) return Rs2SetBlobValue(&out, RS2VT_BYTES, text.data(), uint32_t(text.size()));
  return parseInto(out, text.c_str(), format, in);
}

} // namespace

extern "C" {

void Rs2InitValue(VALUEREC *v) {
  if (!v) return;
  std::memset(v, 0, sizeof *v);
  v->flags = RS2VF_BLANK;
}

void Rs2FreeValue(VALUEREC *v) {
  if (!v) return;
  if (v->flags & RS2VF_OWNED) {
    if (isText(v->type)) SrvFree(v->data.text);
    if (isBlob(v->type)) SrvFree(v->data.blob);
  }
  std::memset(&v->data, 0, sizeof v->data);
  v->flags = uint8_t((v->flags & ~RS2VF_OWNED) | RS2VF_BLANK);
}

void Rs2ReleasePropertyValue(VALUEREC *v, uint16_t, uint16_t) { Rs2FreeValue(v); }

uint16_t Rs2CopyValue(VALUEREC *to, const VALUEREC *from) {
  if (!to || !from) return SRVERR_FAILED;
  VALUEREC src = *from;
  *to = src;
  if (!(src.flags & RS2VF_OWNED)) return 0;
  bool made = true;
  if (isText(src.type) && src.data.text) {
    to->data.text = SrvStrDup(src.data.text);
    made = to->data.text != nullptr;
  } else if (isBlob(src.type) && src.data.blob) {
    size_t bytes = offsetof(RS2VALUEBLOB, bytes) + src.data.blob->size + 1;
    to->data.blob = static_cast<RS2VALUEBLOB *>(SrvAlloc(bytes));
    if (to->data.blob) std::memcpy(to->data.blob, src.data.blob, bytes);
    made = to->data.blob != nullptr;
  }
  if (made) return 0;
  std::memset(&to->data, 0, sizeof to->data);
  if (isText(to->type)) to->data.text = g_emptyText;
  to->flags = uint8_t((to->flags & ~RS2VF_OWNED) | RS2VF_BLANK);
  return SRVERR_NOMEM;
}

uint16_t Rs2ConvertValue(const VALUEREC *from, VALUEREC *to, uint16_t type, uint16_t format, HWND) {
  if (!from || !to || type > RS2VT_LAST) return SRVERR_FAILED;
  VALUEREC in = *from, out;
  Rs2InitValue(&out);
  out.type = uint8_t(type);
  out.subtype = in.subtype;
  std::memcpy(out.formats, in.formats, sizeof out.formats);
  uint16_t e = 0;
  if (in.flags & RS2VF_BLANK) {
    out.flags = uint8_t(RS2VF_BLANK | (in.flags & (RS2VF_ERROR | RS2VF_STATE04 | RS2VF_STATE40)));
  } else {
    out.flags = 0;
    e = convertInto(in, out, format);
    if (e) {
      Rs2FreeValue(&out);
      out.flags = RS2VF_BLANK;
    } else {
      out.flags =
          uint8_t(out.flags | (in.flags & (RS2VF_ERROR | RS2VF_STATE04 | RS2VF_EDITFORM | RS2VF_STATE40)));
    }
  }
  // The source is released only when it is also the target.
  if (from == to) Rs2FreeValue(to);
  *to = out;
  return e;
}

const void *Rs2GetValueData(const VALUEREC *v, uint16_t) {
  if (!v || v->type == RS2VT_NONE || (v->flags & RS2VF_BLANK)) return nullptr;
  if (isText(v->type)) return v->data.text ? v->data.text : g_emptyText;
  if (isBlob(v->type)) return v->data.blob ? v->data.blob->bytes : nullptr;
  return v->data.raw;
}

uint16_t Rs2ValueTypeOfField(uint16_t type, uint16_t subtype) {
  switch (type) {
  case 1: return RS2VT_TEXT;
  case 2: return RS2VT_DATE;
  case 3:
    switch (subtype) {
    case 22: return RS2VT_TEXT;
    case 24: return RS2VT_FMTTEXT;
    case 25:
    case 27: return RS2VT_OLE;
    case 26: return RS2VT_GRAPHIC;
    case 23:
    case 28: return RS2VT_BYTES;
    default: return RS2VT_NONE;
    }
  case 4: return RS2VT_LOGICAL;
  case 5: return RS2VT_SHORT;
  case 6: return RS2VT_LONG;
  case 7: return subtype == 21 ? RS2VT_MONEY : RS2VT_NUMBER;
  case 8: return RS2VT_BCD;
  case 9:
  case 15: return RS2VT_BYTES;
  case 10: return RS2VT_TIME;
  case 11: return RS2VT_TIMESTAMP;
  case 12: return RS2VT_USHORT;
  case 13: return RS2VT_ULONG;
  case 14: return RS2VT_NUMBER;
  default: return RS2VT_NONE;
  }
}

uint16_t Rs2EngineTypeOfValue(uint16_t t) {
  switch (t) {
  case RS2VT_LOGICAL: return 4;
  case RS2VT_SHORT: return 5;
  case RS2VT_LONG: return 6;
  case RS2VT_BCD: return 8;
  case RS2VT_NUMBER:
  case RS2VT_MONEY: return 7;
  case RS2VT_DATE: return 2;
  case RS2VT_TEXT: return 1;
  case RS2VT_TIME: return 10;
  case RS2VT_TIMESTAMP: return 11;
  case RS2VT_USHORT: return 12;
  case RS2VT_ULONG: return 13;
  case RS2VT_BYTES: return 9;
  default: return 0;
  }
}

int Rs2ValueFamily(uint16_t t) {
  if (t == RS2VT_DATE) return 0;
  if (isNumber(t)) return 1;
  if (t == RS2VT_TIME) return 2;
  if (t == RS2VT_TIMESTAMP) return 3;
  if (t == RS2VT_LOGICAL) return 4;
  return 5;
}

uint16_t Rs2NewEmptyText(VALUEREC *v) {
  if (uint16_t e = Rs2SetTextValue(v, "")) return e;
  v->type = RS2VT_FMTTEXT;
  v->flags |= RS2VF_BLANK;
  return 0;
}

uint16_t Rs2SetTextValue(VALUEREC *v, const char *text) {
  if (!v) return SRVERR_FAILED;
  char *copy = SrvStrDup(text ? text : "");
  Rs2FreeValue(v);
  v->type = RS2VT_TEXT;
  if (!copy) {
    v->data.text = g_emptyText;
    return SRVERR_NOMEM;
  }
  v->data.text = copy;
  v->flags = uint8_t((v->flags & ~RS2VF_BLANK) | RS2VF_OWNED);
  return 0;
}

uint16_t Rs2SetBlobValue(VALUEREC *v, uint8_t type, const void *bytes, uint32_t size) {
  if (!v || !isBlob(type)) return SRVERR_FAILED;
  auto *blob = static_cast<RS2VALUEBLOB *>(SrvAlloc(offsetof(RS2VALUEBLOB, bytes) + size + 1));
  Rs2FreeValue(v);
  v->type = type;
  if (!blob) return SRVERR_NOMEM;
  blob->size = size;
  if (size) std::memcpy(blob->bytes, bytes, size);
  v->data.blob = blob;
  v->flags = uint8_t((v->flags & ~RS2VF_BLANK) | RS2VF_OWNED);
  return 0;
}

uint16_t Rs2ValueToText(const VALUEREC *v, uint16_t format, char *out, size_t size) {
  if (!out || !size) return SRVERR_FAILED;
  out[0] = 0;
  if (!v || (v->flags & RS2VF_BLANK) || v->type == RS2VT_NONE) return 0;
  if (isText(v->type)) return bounded(out, size, plainText(*v).c_str()), 0;
  if (isBlob(v->type)) return RS2ERR_NOCONVERT;
  char buf[64];
  if (uint16_t e = inlineText(*v, format, buf)) return e;
  bounded(out, size, buf);
  return 0;
}

void Rs2InitValueList(VALUELIST *l) {
  if (!l) return;
  std::memset(l, 0, sizeof *l);
  Rs2InitValue(&l->extra);
}

void Rs2FreeValueList(VALUELIST *l) {
  if (!l) return;
  for (uint16_t i = 0; l->values && i < l->count; ++i) Rs2FreeValue(&l->values[i]);
  SrvFree(l->values);
  Rs2FreeValue(&l->extra);
  Rs2InitValueList(l);
}

uint16_t Rs2CopyValueList(VALUELIST *to, const VALUELIST *from) {
  if (!to || !from) return SRVERR_FAILED;
  VALUELIST src = *from;
  Rs2InitValueList(to);
  if (!src.count) return 0;
  to->values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * src.count));
  if (!to->values) return SRVERR_NOMEM;
  for (uint16_t i = 0; i < src.count; ++i) {
    if (Rs2CopyValue(&to->values[i], &src.values[i])) {
      to->count = i;
      Rs2FreeValueList(to);
      return SRVERR_NOMEM;
    }
  }
  to->count = src.count;
  return 0;
}

int Rs2ValueListContains(const VALUEREC *a, const VALUEREC *b, uint16_t format) {
  if (!a || !b) return 0;
  bool blankA = (a->flags & RS2VF_BLANK) || a->type == RS2VT_NONE;
  bool blankB = (b->flags & RS2VF_BLANK) || b->type == RS2VT_NONE;
  if (blankA || blankB) return blankA && blankB;
  char ta[RS2_VALUE_TEXTMAX], tb[RS2_VALUE_TEXTMAX];
  if (Rs2ValueToText(a, format, ta, sizeof ta) || Rs2ValueToText(b, format, tb, sizeof tb)) return 0;
  return std::strcmp(ta, tb) == 0;
}

} // extern "C"

// Field values of table records for the record layers of the libraries:
// one field's value between a caller's buffer and a record buffer through
// the engine's field entries, texts converted between ANSI (1252, the
// system's text) and the table's character set by the table's language
// driver at this boundary, once; the release of a buffer's open BLOBs;
// which BLOB fields the host keeps as binary objects.
//
// A put is all or nothing: a text that would lose a character in the
// table's character set (SRVERR_TEXTLOSSY) or does not fit the field
// (SRVERR_TEXTTOOLONG) is refused before the record is touched, never
// stored cut. Engine results pass through unchanged; without the engine
// every call answers ENGERR_NOENGINE.
#include <srv.h>

#include "internal.h"

#include <eng.h>

#include <cstring>
#include <vector>

namespace {

bool isText(const SRVTABLEFIELD *t) { return t->type == ENG_FLD_ZSTRING; }

// Converts length bytes between ANSI and the table's set; false when the
// conversion lost a character. Without a driver the table's set is ANSI.
bool convert(const SRVTABLEFIELD *t, bool toNative, char *dst, const char *src, size_t length,
             uint16_t *error) {
  *error = 0;
  if (!t->ld) {
    std::memcpy(dst, src, length);
    return true;
  }
  auto fn = toNative ? ENGINE_ENTRY(EngAnsiToNative) : ENGINE_ENTRY(EngNativeToAnsi);
  if (!fn) {
    *error = ENGERR_NOENGINE;
    return false;
  }
  uint16_t lossy = 0;
  *error = fn(static_cast<ENGLD>(t->ld), dst, src, static_cast<uint32_t>(length), &lossy);
  return *error == 0 && !lossy;
}

} // namespace

extern "C" {

uint16_t SrvFieldGet(const SRVTABLEFIELD *t, uint16_t field, const void *record, void *out, uint16_t *flags) {
  if (flags) *flags = 1;
  if (!t || !t->cursor || !record || !out) return SRVERR_FAILED;
  if (t->type == ENG_FLD_BLOB) return ENGERR_NOTSUPPORTED;
  auto get = ENGINE_ENTRY(EngGetFieldValue);
  if (!get) return ENGERR_NOENGINE;
  size_t size = t->length ? t->length : 1;
  std::vector<char> value(size + 1, 0);
  uint16_t blank = 0;
  ENGCUR cursor = static_cast<ENGCUR>(t->cursor);
  if (uint16_t e = get(cursor, field, record, value.data(), &blank)) return e;
  if (flags) *flags = blank ? 1 : 0;
  if (!isText(t)) {
    std::memcpy(out, value.data(), size);
    return 0;
  }
  size_t n = strnlen(value.data(), size - 1);
  uint16_t error = 0;
  // A character ANSI lacks shows as the driver's substitute: reading loses
  // nothing stored, so the read itself does not fail on it.
  convert(t, false, static_cast<char *>(out), value.data(), n, &error);
  if (error) return error;
  static_cast<char *>(out)[n] = 0;
  return 0;
}

uint16_t SrvFieldPut(const SRVTABLEFIELD *t, uint16_t field, void *record, const void *value) {
  if (!t || !t->cursor || !record) return SRVERR_FAILED;
  if (t->type == ENG_FLD_BLOB) return ENGERR_NOTSUPPORTED;
  auto put = ENGINE_ENTRY(EngPutFieldValue);
  if (!put) return ENGERR_NOENGINE;
  ENGCUR cursor = static_cast<ENGCUR>(t->cursor);
  if (!value || !isText(t)) return put(cursor, field, record, value);
  const char *text = static_cast<const char *>(value);
  size_t n = std::strlen(text);
  if (t->length && n >= t->length) return SRVERR_TEXTTOOLONG;
  std::vector<char> native(n + 1, 0);
  uint16_t error = 0;
  if (!convert(t, true, native.data(), text, n, &error)) return error ? error : uint16_t{SRVERR_TEXTLOSSY};
  return put(cursor, field, record, native.data());
}

uint16_t SrvPrepareRecord(void *cursor, void *record) {
  if (!cursor || !record) return 0;
  auto close = ENGINE_ENTRY(EngCloseBlob);
  if (!close) return ENGERR_NOENGINE;
  close(static_cast<ENGCUR>(cursor), record, 0);
  return 0;
}

int SrvIsBinaryBlobField(uint16_t type, uint16_t subtype) {
  return type == ENG_FLD_BLOB && (subtype == ENG_SUB_BINARY || subtype == ENG_SUB_TYPEDBINARY);
}

} // extern "C"

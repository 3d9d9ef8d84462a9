/*
 * record_buffer.cpp - the record buffer of a cursor (translation mode 2):
 * its layout from the cursor's fields and the conversions between a buffer
 * and a row of values.
 *
 * Layout: each field at its offset in its logical form (FLDDESC offset and
 * length: text size + 1 with its terminator, blob the leading `size` bytes
 * then its total length in 32 bits and 4 reserved bytes), then one blank
 * flag byte per field (FLDDESC nullOffset; 1 = blank).  A list table's
 * buffer is the raw record, without flags.  Sizes are computed in 32 bits;
 * a buffer beyond kMaxRecordBytes is refused (ENGERR_TOOMANYFIELDS), since
 * offsets and the record size are 16-bit fields of the engine's records.
 */
#include "engine.h"

#include <algorithm>
#include <cstring>

namespace kavro {

ENGRESULT layoutFields(const std::vector<FieldSpec> &fields, bool rawRecord, std::vector<FieldSlot> &slots,
                       uint16_t &recordSize) {
  if (recordBytes(fields, rawRecord) > kMaxRecordBytes) return ENGERR_TOOMANYFIELDS;
  slots.assign(fields.size(), FieldSlot());
  uint32_t off = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    slots[i].offset = static_cast<uint16_t>(off);
    slots[i].length = static_cast<uint16_t>(bufferLength(fields[i]));
    off += slots[i].length;
  }
  if (!rawRecord)
    for (size_t i = 0; i < fields.size(); ++i) slots[i].nullOffset = static_cast<uint16_t>(off + i);
  recordSize = static_cast<uint16_t>(recordBytes(fields, rawRecord));
  return ENGERR_NONE;
}

ENGRESULT computeLayout(Cursor *c) { return layoutFields(c->fields, c->isList, c->slots, c->recordSize); }

ENGRESULT valueFromField(const FieldSpec &f, const void *src, Value &v) {
  const char *p = static_cast<const char *>(src);
  v.blank = false;
  if (f.type == ENG_FLD_ZSTRING) {
    v.data.assign(p, strnlen(p, f.size));
  } else {
    v.data.assign(p, bufferLength(f));
  }
  return ENGERR_NONE;
}

namespace {

/* valueToField with the field's buffer length known (the cursor's slot). */
void valueToSlot(const FieldSpec &f, const Value &v, uint32_t len, char *p) {
  if (v.blank) {
    std::memset(p, 0, len);
  } else if (f.type == ENG_FLD_BLOB) {
    std::memset(p, 0, len);
    std::memcpy(p, v.data.data(), std::min<size_t>(v.data.size(), f.size));
    uint32_t total = static_cast<uint32_t>(v.data.size());
    std::memcpy(p + f.size, &total, 4);
  } else {
    /* The value's bytes (a text at most its size), then zeros to the end. */
    size_t n = std::min<size_t>(v.data.size(), f.type == ENG_FLD_ZSTRING ? f.size : len);
    std::memcpy(p, v.data.data(), n);
    if (n < len) std::memset(p + n, 0, len - n);
  }
}

} // namespace

void valueToField(const FieldSpec &f, const Value &v, void *dst) {
  valueToSlot(f, v, bufferLength(f), static_cast<char *>(dst));
}

void rowToBuffer(const Cursor *c, const Row &row, void *buf) {
  /* Every record a cursor delivers passes here: fixed-width numbers are
   * copied at their width, texts up to their size then zeros. */
  static const Value empty;
  uint8_t *b = static_cast<uint8_t *>(buf);
  const size_t n = c->fields.size(), have = std::min(n, row.size());
  const FieldSpec *fields = c->fields.data();
  const FieldSlot *slots = c->slots.data();
  const bool flags = !c->isList;
  for (size_t i = 0; i < n; ++i) {
    const Value &v = i < have ? row[i] : empty;
    const FieldSlot &slot = slots[i];
    char *p = reinterpret_cast<char *>(b + slot.offset);
    if (flags) b[slot.nullOffset] = v.blank ? 1 : 0;
    const FieldSpec &f = fields[i];
    if (!v.blank && v.data.size() == slot.length && f.type != ENG_FLD_ZSTRING && f.type != ENG_FLD_BLOB) {
      switch (slot.length) {
      case 2: std::memcpy(p, v.data.data(), 2); continue;
      case 4: std::memcpy(p, v.data.data(), 4); continue;
      case 8: std::memcpy(p, v.data.data(), 8); continue;
      default: break;
      }
    }
    valueToSlot(f, v, slot.length, p);
  }
}

void bufferToRow(const Cursor *c, const void *buf, Row &row) {
  const uint8_t *b = static_cast<const uint8_t *>(buf);
  row.assign(c->fields.size(), Value());
  for (size_t i = 0; i < c->fields.size(); ++i) {
    if (!c->isList && b[c->slots[i].nullOffset]) continue;
    if (c->fields[i].type == ENG_FLD_BLOB) {
      row[i].blank = false; /* filled from the blob or the stored record */
      continue;
    }
    valueFromField(c->fields[i], b + c->slots[i].offset, row[i]);
  }
}

} // namespace kavro

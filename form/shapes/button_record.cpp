// The Button's stored record 16: state byte, style (from version 3 on),
// kind, the on- and off-value as zero-ended texts each after its size
// word (0: no value), and from version 2 on the caption's index in the
// save numbering (0: none). Values are stored as text and read back as
// text values.
//
// Reading is bounded by the record: a size word that reaches past the
// record's end, a text whose zero byte is missing, or a value that cannot
// be made is refused with FMERR_READ, and nothing of the record is taken.
#include "shapes.h"

#include "fmerrors.h"
#include "lebytes.h"

#include <srv.h>

#include <cstring>
#include <string>

namespace {

// The value as stored text; false for none or one that cannot be
// converted (stored with size 0).
bool storedText(const VALUEREC &v, std::string *out) {
  if (v.type == RS2VT_NONE) return false;
  if (v.type == RS2VT_TEXT) return out->assign(v.data.text ? v.data.text : ""), true;
  VALUEREC t;
  Rs2InitValue(&t);
  bool ok = !Rs2ConvertValue(&v, &t, RS2VT_TEXT, 0, nullptr) && t.data.text;
  if (ok) out->assign(t.data.text);
  Rs2FreeValue(&t);
  return ok;
}

void writeValue(FmByteWriter &w, const VALUEREC &v) {
  std::string text;
  if (!storedText(v, &text)) {
    w.u16(0);
    return;
  }
  w.u16(static_cast<uint16_t>(text.size() + 1));
  w.bytes(text.c_str(), text.size() + 1);
}

// One value out of the record into out (a text value, or blank for 0).
bool readValue(FmByteReader &r, VALUEREC *out) {
  uint16_t size = r.u16();
  if (r.failed()) return false;
  Rs2InitValue(out);
  if (size == 0) return true;
  if (size > r.remaining()) return false;
  const char *text = reinterpret_cast<const char *>(r.here());
  if (text[size - 1] != 0 || std::strlen(text) != size_t(size - 1)) return false;
  if (Rs2SetTextValue(out, text)) return false;
  for (uint16_t i = 0; i < size; ++i) r.u8();
  return !r.failed();
}

} // namespace

std::vector<uint8_t> BTNwriteRecord(const FORMBUTTON *b, uint16_t captionIndex) {
  FmByteWriter w;
  w.u8(b->state & BTS_STORED);
  w.u8(b->style);
  w.u8(b->kind);
  writeValue(w, b->on);
  writeValue(w, b->off);
  w.u16(captionIndex);
  return w.take();
}

uint16_t BTNreadRecord(FORMBUTTON *b, const uint8_t *data, size_t size, uint16_t version) {
  FmByteReader r(data, size);
  uint8_t state = r.u8();
  uint8_t style = version >= BTN_V_STYLE ? r.u8() : 0;
  uint8_t kind = r.u8();
  VALUEREC on, off;
  Rs2InitValue(&on);
  Rs2InitValue(&off);
  bool ok = !r.failed() && readValue(r, &on) && readValue(r, &off);
  uint16_t caption = ok && version >= BTN_V_CAPTION ? r.u16() : 0;
  if (!ok || r.failed()) {
    Rs2FreeValue(&on);
    Rs2FreeValue(&off);
    return FMERR_READ;
  }
  if (!(b->state & BTS_SHARED)) {
    Rs2FreeValue(&b->on);
    Rs2FreeValue(&b->off);
  }
  b->state = state & BTS_STORED;
  b->style = style;
  b->kind = kind;
  b->on = on;
  b->off = off;
  b->caption = reinterpret_cast<FORMOBJ *>(uintptr_t(caption));
  return 0;
}

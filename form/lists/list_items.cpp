// The stored records of a List (17: state, form and stored text; 18: the
// items) and the item store the List keeps: reading, writing, copying and
// freeing its VALUELIST and the current value.
//
// Items are stored as text (every value converted to type 8) and come back
// as owned text values; a blank item, one without value type or one whose
// text is empty is stored with length 0 and comes back blank.
//
// Reading is bounded by the record: the count, the selected row and each
// item's length are checked against the bytes the record holds. A record
// that ends early keeps the items read so far (the array shrunk to them),
// clears the selection and answers FMERR_READ; a selected row above the
// count is cleared (never used as an index). An allocation failure keeps
// the items read so far too and answers SRVERR_NOMEM: no half-read item
// stays behind.
#include "listinternal.h"

#include "fmerrors.h"
#include "lebytes.h"

#include <srv.h>

#include <cstring>

namespace {

// An owned text value of the n bytes at p (n counts the zero); blank when
// the text is empty. 0 or SRVERR_NOMEM (the value then blank).
uint16_t textItem(VALUEREC *v, const uint8_t *p, uint16_t n) {
  Rs2InitValue(v);
  v->type = RS2VT_TEXT;
  v->flags = RS2VF_BLANK;
  v->data.text = const_cast<char *>("");
  if (!n) return 0;
  char *text = static_cast<char *>(SrvAlloc(n));
  if (!text) return SRVERR_NOMEM;
  std::memcpy(text, p, n);
  text[n - 1] = 0; // a record's text is ended within its length, whatever it holds
  v->data.text = text;
  v->flags = text[0] ? uint8_t(RS2VF_OWNED) : uint8_t(RS2VF_OWNED | RS2VF_BLANK);
  return 0;
}

// The value as stored text: its bytes with the zero into w (length 0 for none).
void writeText(FmByteWriter &w, const VALUEREC &v) {
  if (v.type == RS2VT_NONE || (v.flags & RS2VF_BLANK)) return w.u16(0);
  VALUEREC text;
  Rs2InitValue(&text);
  if (Rs2ConvertValue(&v, &text, RS2VT_TEXT, 0, nullptr) || !text.data.text || (text.flags & RS2VF_BLANK)) {
    Rs2FreeValue(&text);
    return w.u16(0);
  }
  size_t n = std::strlen(text.data.text) + 1;
  if (n > 0xFFFF) n = 0xFFFF; // a record word holds no more; the text is cut
  w.u16(uint16_t(n));
  w.bytes(text.data.text, n - 1);
  w.u8(0);
  Rs2FreeValue(&text);
}

} // namespace

void LSclearCurrent(FORMLIST *l) {
  Rs2FreeValue(&LScurrent(l));
  Rs2InitValue(&LScurrent(l));
  LScurrent(l).flags = RS2VF_BLANK;
}

void LSsetCurrentFromSelection(FORMLIST *l) {
  LSclearCurrent(l);
  if (l->selected > l->items.count) l->selected = 0;
  if (l->selected && Rs2CopyValue(&LScurrent(l), &l->items.values[l->selected - 1])) l->selected = 0;
}

void LSfreeItems(FORMLIST *l) {
  // A shallow clone's items are its source's: they are let go, not freed.
  if (!(l->obj.head.objFlags & LSO_SHARED)) Rs2FreeValueList(&l->items);
  Rs2InitValueList(&l->items);
  l->selected = 0;
}

uint16_t LStakeItems(FORMLIST *l, VALUELIST *from) {
  LSfreeItems(l);
  l->obj.head.objFlags &= uint16_t(~LSO_SHARED);
  l->items = *from;
  Rs2InitValueList(from);
  LSsetCurrentFromSelection(l);
  return 0;
}

std::vector<uint8_t> LSwriteFormRecord(const FORMLIST *l) {
  FmByteWriter w;
  w.u8(0); // state flags are run-time only
  w.u8(l->form);
  writeText(w, l->storedText);
  return w.take();
}

std::vector<uint8_t> LSwriteItems(const FORMLIST *l) {
  FmByteWriter w;
  w.u16(l->items.count);
  w.u16(l->selected);
  for (uint16_t i = 0; i < l->items.count; ++i) writeText(w, l->items.values[i]);
  return w.take();
}

uint16_t LSreadFormRecord(FORMLIST *l, const uint8_t *data, size_t size) {
  FmByteReader r(data, size);
  uint8_t state = r.u8();
  uint8_t form = r.u8();
  uint16_t n = r.u16();
  if (r.failed() || r.remaining() < n) return FMERR_READ;
  (void)state; // run-time only: a loaded List starts with none
  VALUEREC text;
  if (uint16_t e = textItem(&text, r.here(), n)) return e;
  Rs2FreeValue(&l->storedText);
  l->storedText = text;
  l->form = form ? LSF_DROPDOWNFORM : LSF_LISTFORM;
  l->state = 0;
  return 0;
}

uint16_t LSreadItems(FORMLIST *l, const uint8_t *data, size_t size) {
  LSfreeItems(l);
  LSclearCurrent(l);
  FmByteReader r(data, size);
  uint16_t count = r.u16();
  uint16_t selected = r.u16();
  if (r.failed()) return FMERR_READ;
  uint16_t e = 0;
  if (count) {
    // Each item takes at least its length word: a count the record cannot hold is refused.
    if (r.remaining() / 2 < count) return FMERR_READ;
    l->items.values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * count));
    if (!l->items.values) return SRVERR_NOMEM;
    for (uint16_t i = 0; i < count && !e; ++i) {
      uint16_t n = r.u16();
      if (r.failed() || r.remaining() < n) {
        e = FMERR_READ;
        break;
      }
      e = textItem(&l->items.values[i], r.here(), n);
      if (e) break;
      for (uint16_t k = 0; k < n; ++k) r.u8();
      l->items.count = uint16_t(i + 1);
    }
    if (l->items.count < count) {
      if (!l->items.count) {
        SrvFree(l->items.values);
        l->items.values = nullptr;
      } else if (void *shrunk = SrvRealloc(l->items.values, sizeof(VALUEREC) * l->items.count)) {
        l->items.values = static_cast<VALUEREC *>(shrunk);
      }
    }
  }
  if (e) return e; // the selection stays cleared
  l->selected = selected <= l->items.count ? selected : 0;
  LSsetCurrentFromSelection(l);
  return 0;
}

extern "C" {
void LSsetCurrentFromSelectionOf(FORMOBJ *list) { LSsetCurrentFromSelection(LSlist(list)); }
void LSfreeItemsOf(FORMOBJ *list) {
  FORMLIST *l = LSlist(list);
  LSfreeItems(l);
  LSclearCurrent(l);
}
} // extern "C"

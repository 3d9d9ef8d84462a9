// listtest.h - what the List's tests share: a document on a window (so
// the List measures in the Field's font), a Field of a list-style display
// type with its List child, and lists of text items.
#pragma once

#include "ffvalue.h"
#include "formlist.h"
#include "painttest.h"

#include <string>
#include <vector>

namespace listtest {

// An owned list of text items (an empty string makes a blank item).
inline VALUELIST texts(const std::vector<std::string> &items) {
  VALUELIST l;
  Rs2InitValueList(&l);
  if (items.empty()) return l;
  l.values = static_cast<VALUEREC *>(SrvAlloc(sizeof(VALUEREC) * items.size()));
  for (size_t i = 0; i < items.size(); ++i) {
    Rs2InitValue(&l.values[i]);
    Rs2SetTextValue(&l.values[i], items[i].c_str());
    if (items[i].empty()) l.values[i].flags |= RS2VF_BLANK;
  }
  l.count = uint16_t(items.size());
  return l;
}

// count items "Item 1" .. "Item count".
inline VALUELIST numbered(int count) {
  std::vector<std::string> v;
  for (int i = 1; i <= count; ++i) v.push_back("Item " + std::to_string(i));
  return texts(v);
}

class ListFixture : public formtest::PaintFixture {
 protected:
  ListFixture() : PaintFixture(400, 400) {}
  // A field of the display type (1 or 2) at (l, t), w x h, with its List.
  FORMFIELD *listField(uint16_t type, RS2RECT at = {150, 150, 3030, 1590}) {
    auto *f = FFfield(add(doc_, &FieldClass, at.left, at.top, at.right - at.left, at.bottom - at.top));
    f->obj.foFlags &= uint16_t(~FOF_FITCONTENTS);
    EXPECT_EQ(FFsetDisplayType(&f->obj, type, 0), 0);
    return f;
  }
  static FORMLIST *listOf(FORMFIELD *f) { return f->child ? LSlist(f->child) : nullptr; }
  static uint16_t set(void *o, uint16_t id, uint16_t cat, void *v) {
    return Rs2Slot<RS2_SETPROP>(Rs2Head(o)->cls, FO_setProperty)(o, id, cat, v);
  }
  static uint16_t get(void *o, uint16_t id, uint16_t cat, void *v) {
    return Rs2Slot<RS2_GETPROP>(Rs2Head(o)->cls, FO_getProperty)(o, id, cat, v);
  }
  // Gives the List the items (the List keeps a copy; the list is freed here).
  static void give(FORMLIST *l, VALUELIST items) {
    EXPECT_EQ(set(l, LSP_ITEMS, 0, &items), 0);
    Rs2FreeValueList(&items);
  }
  static std::string item(FORMLIST *l, uint16_t row) {
    const VALUEREC &v = l->items.values[row - 1];
    return (v.flags & RS2VF_BLANK) ? std::string() : std::string(v.data.text);
  }
};

} // namespace listtest

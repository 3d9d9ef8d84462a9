// The map from a property key (a path of chart sub-objects and a property
// id) to a chart element: its kind, the point it addresses and a byte
// offset in it. Three steps look at (id, inner code), (inner, middle) and
// (middle, outer); each may set the kind, set or move the offset, or set
// the point. A key whose kind is still none afterwards is unmapped.
#include "graph_keymap.h"

namespace {

// One table row of the three lookup steps, held as a change to the GRKEYMAP being built. GRmapKey
// applies first, second and third in that order, so a kind named by a later step replaces an
// earlier one, while offsets add up. Only first sets an absolute offset; the other two steps add
// to it or leave it.
struct Step {
  int kind = -1; // -1: unchanged
  bool setOffset = false;
  int offset = 0; // set (setOffset) or added
  int point = -1; // -1: unchanged
  // listed tells a matching row from the empty Step returned when no row fits. GRmapKey gives up
  // when first finds no row, but an unlisted second or third step just changes nothing.
  bool special = false, noAccess = false, listed = false;
};

Step set(int kind, int offset) { return Step{kind, true, offset, -1, false, false, true}; }
Step kindOnly(int kind) { return Step{kind, false, 0, -1, false, false, true}; }
// Leaves the kind open, so a key found through such a row stays unmapped unless second or third
// names a kind.
Step at(int offset) { return Step{-1, true, offset, -1, false, false, true}; }
Step add(int offset) { return Step{-1, false, offset, -1, false, false, true}; }
Step special() {
  Step s;
  s.special = s.listed = true;
  return s;
}

Step first(uint16_t id, uint16_t inner) {
  switch (inner) {
  case 0:
    if (id == 99) return kindOnly(34);
    if (id == 248 || id == 254) return kindOnly(39);
    if (id == 255) return kindOnly(42);
    break;
  case 1:
    if (id == 37) return at(4);
    if (id == 40) return at(2);
    if (id == 44) return at(0);
    break;
  case 2:
    if (id == 37) return at(6);
    if (id == 38) return at(0);
    break;
  case 3:
    if (id == 37) return at(36);
    if (id == 41 || id == 42 || id == 43 || id == 128) return add(2);
    break;
  case 13:
    if (id == 104) return set(4, 0);
    if (id == 105) return set(5, 0);
    if (id == 106 || id == 107) return special();
    if (id == 108) return set(41, 0);
    if (id == 109) return set(41, 4);
    if (id == 133) return set(32, -2);
    break;
  case 14:
    if (id == 37) return set(4, 20);
    break;
  case 15:
    if (id == 37) return set(5, 66);
    if (id == 110) return set(5, 62);
    break;
  case 16:
    if (id == 251) return at(2);
    break;
  case 17:
    if (id == 249) return at(62);
    if (id == 251) return at(2);
    if (id == 252) return at(60);
    break;
  case 19:
    if (id == 37) return set(10, 2);
    if (id == 118) return set(47, 2);
    break;
  case 20:
    if (id == 37) return set(14, 2);
    if (id == 123) return kindOnly(40);
    break;
  case 21:
    if (id == 37) return set(11, 24);
    break;
  case 22:
  case 23:
  case 24:
    if (id == 37) {
      Step s = set(16, 2);
      // Codes 22, 23 and 24 address points 0, 1 and 2 of one element kind, in place of the graph's
      // current point.
      s.point = inner - 22;
      return s;
    }
    break;
  case 25:
  case 26:
    if (id == 65 || id == 117) return special();
    if (id == 250) return at(16);
    break;
  case 27:
    if (id == 111) return at(4);
    if (id == 112) return at(46);
    if (id == 113) return at(14);
    if (id == 114) return at(6);
    if (id == 115) return at(22);
    break;
  case 28:
    if (id == 85 || id == 86 || id == 87 || id == 143 || id == 253) return add(160);
    if (id == 116) return at(52);
    if (id == 247) return at(50);
    break;
  case 29:
    if (id == 85 || id == 158) {
      Step s = kindOnly(2);
      // Added rather than set, which comes to the same thing because the offset is still 0 in the
      // first step.
      s.offset = 160;
      return s;
    }
    if (id == 87 || id == 253) return kindOnly(38);
    if (id == 121) return kindOnly(33);
    if (id == 122) return set(40, 82);
    break;
  case 30:
    if (id == 119) return set(9, 0);
    if (id == 120) return set(9, 2);
    break;
  }
  return Step{};
}

Step second(uint16_t inner, uint16_t middle) {
  switch (middle) {
  case 0:
    // With no middle code the inner one picks the kind: id 251 under inner 16 has offset 2 from
    // first and gets kind 2 here.
    if (inner == 16) return kindOnly(2);
    if (inner == 17) return kindOnly(12);
    break;
  case 14:
    // Id 37 under inner 2 arrives with offset 6 and ends in kind 4 at 6 + 18 = 24; id 38 arrives
    // with 0 and ends at 18.
    if (inner == 2) return Step{4, false, 18, -1, false, false, true};
    if (inner == 25) return kindOnly(36);
    if (inner == 26) return kindOnly(37);
    break;
  case 15:
    if (inner == 2) return Step{5, false, 64, -1, false, false, true};
    if (inner == 3) return Step{5, false, 14, -1, false, false, true};
    break;
  case 16:
    if (inner == 25) return kindOnly(24);
    if (inner == 27 || inner == 28) return kindOnly(2);
    break;
  case 17:
    if (inner == 25) return kindOnly(26);
    if (inner == 27 || inner == 28) return kindOnly(12);
    break;
  case 19:
    if (inner == 1) return kindOnly(8);
    if (inner == 2) return kindOnly(10);
    break;
  case 20:
    if (inner == 2) return kindOnly(14);
    break;
  case 21:
    if (inner == 2) return Step{11, false, 22, -1, false, false, true};
    break;
  case 22:
  case 23:
  case 24:
    if (inner == 2) {
      Step s = kindOnly(16);
      s.point = middle - 22;
      return s;
    }
    break;
  case 25:
  case 26:
    // Moves the offset only; the kind depends on the outer code. Id 41 with inner 3, middle 25 and
    // outer 14 gives 2 + 94 = 96 in kind 36, while the same key without an outer code stays
    // unmapped.
    if (inner == 3) return add(94);
    break;
  case 28:
    if (inner == 3) return add(112);
    break;
  case 29:
    if (inner == 3) return kindOnly(32);
    break;
  }
  return Step{};
}

Step third(uint16_t middle, uint16_t outer) {
  if (middle == 25 && outer == 14) return kindOnly(36);
  if (middle == 26 && outer == 14) return kindOnly(37);
  if (middle == 25 && outer == 16) return kindOnly(24);
  if (middle == 28 && outer == 16) return kindOnly(2);
  if (middle == 25 && outer == 17) return kindOnly(26);
  if (middle == 28 && outer == 17) return kindOnly(12);
  // Takes back most of the 112 that second adds for inner 3 under middle 28. Id 37 ends at 36 +
  // 112 - 98 = 50, the place in kind 5 that inner 3 under middle 15 reaches as 36 + 14.
  if (middle == 28 && outer == 18) return Step{5, false, -98, -1, false, false, true};
  if (middle == 25 && outer == 19) {
    Step s;
    s.noAccess = s.listed = true;
    return s;
  }
  return Step{};
}

void apply(GRKEYMAP &m, const Step &s) {
  if (!s.listed) return;
  if (s.kind >= 0) m.kind = s.kind;
  m.offset = s.setOffset ? s.offset : m.offset + s.offset;
  if (s.point >= 0) m.point = s.point;
  if (s.noAccess) m.result = GRMAP_NOACCESS;
}

} // namespace

GRKEYMAP GRmapKey(uint32_t key) {
  uint16_t id = uint16_t(key), path = uint16_t(key >> 16);
  // Three five-bit codes, the inner one lowest; the top bit of the key is ignored.
  uint16_t outer = (path >> 10) & 0x1F, middle = (path >> 5) & 0x1F, inner = path & 0x1F;
  GRKEYMAP m;
  Step s = first(id, inner);
  if (!s.listed) return m;
  // Returns before the other steps, so kind, point and offset keep their defaults and the caller
  // has only the id and path to go by.
  if (s.special) {
    m.result = GRMAP_SPECIAL;
    return m;
  }
  m.result = GRMAP_ELEMENT;
  apply(m, s);
  apply(m, second(inner, middle));
  apply(m, third(middle, outer));
  // Must precede the kind test: a refused path can still have kind -1 and would otherwise turn
  // into GRMAP_UNMAPPED, which a set ignores without an answer.
  if (m.result == GRMAP_NOACCESS) return m;
  if (m.kind < 0) m.result = GRMAP_UNMAPPED;
  return m;
}

bool GRisChartKey(uint32_t key) {
  uint16_t id = uint16_t(key), path = uint16_t(key >> 16);
  uint16_t code = (path >> 10) & 0x1F;
  if (!code) code = (path >> 5) & 0x1F;
  if (!code) code = path & 0x1F;
  if (!code) code = id;
  // Five-bit codes end at 31, so 99 can match only an id on an empty path.
  return (code >= 13 && code <= 24) || code == 29 || code == 99;
}

/*
 * structure_version.cpp - the restructure version of a table: FNV-1a over
 * its field descriptions and index keys and the count of layout changes of
 * this open (text files get their layout from a cursor), folded to 16 bits.
 */
#include "structure_version.h"

#include "engine.h"

namespace kavro {

namespace {

struct Fnv {
  uint32_t h = 2166136261u;
  void add(const void *p, size_t n) {
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 16777619u;
  }
  void add16(uint16_t v) { add(&v, sizeof v); }
};

} // namespace

uint16_t structureVersion(const Table &t) {
  Fnv f;
  for (const FieldSpec &x : t.fields) {
    f.add(x.name.data(), x.name.size() + 1);
    for (uint16_t v : {x.type, x.subType, x.size, x.decimals}) f.add16(v);
  }
  for (const IndexSpec &ix : t.indexes) {
    f.add16(ix.primary ? 1 : 0);
    for (uint16_t k : ix.fields) f.add16(k);
    f.add(ix.expression.data(), ix.expression.size() + 1);
  }
  uint64_t changes = t.restructVersion;
  f.add(&changes, sizeof changes);
  uint16_t v = static_cast<uint16_t>(f.h ^ (f.h >> 16));
  return v ? v : 1;
}

} // namespace kavro

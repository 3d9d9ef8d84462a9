// Display formats of Fields: which of a field's five format ids (date,
// number, time, timestamp, logical) applies to its value, making the ids
// suit a binding, whether a display-format property applies to a field,
// and the marking and mapping of the ids through the document file's
// format table when a document is saved and loaded.
//
// The family of a value follows its engine type (table fields and special
// fields: the binding's type; unbound and calculated fields: the engine
// type of the kept value's type). Format ids are the runtime's
// (srv.h SRVFMT_*): SrvIsFormatForType tells which suit a type, and a
// missing or unsuitable id is replaced by the type's default.
#include "ffvalue.h"

#include <eng.h>
#include <srv.h>

#include <cstring>

namespace {

// The engine type and subtype whose family decides the field's format.
uint16_t formatType(const FORMFIELD *f, uint16_t *subtype) {
  uint16_t type = 0, sub = 0;
  const FIELDREF &b = f->binding;
  if (b.kind == FR_UNBOUND || b.kind == FR_FORMULA)
    type = Rs2EngineTypeOfValue(f->value.type);
  else
    FFbindingType(&b, &type, &sub);
  if (f->value.type == RS2VT_MONEY && (b.kind == FR_UNBOUND || b.kind == FR_FORMULA)) sub = ENG_SUB_MONEY;
  if (subtype) *subtype = sub;
  return type;
}

uint16_t bindingType(const FIELDREF *b, uint16_t *subtype) {
  uint16_t type = 0, sub = 0;
  FFbindingType(b, &type, &sub);
  if (subtype) *subtype = sub;
  return type;
}

// Replaces an unsuitable or zero id of the family slot by the default.
uint16_t validate(uint16_t type, uint16_t subtype, uint16_t formats[5]) {
  int family = FFtypeFamily(type);
  if (family > 4) return 0;
  uint16_t &id = formats[family];
  if (!id || !SrvIsFormatForType(type, id)) SrvDefaultFormatForType(type, subtype, &id);
  return id;
}

// The representative engine type of each family (date, number, time, timestamp, logical).
constexpr uint16_t kFamilyType[5] = {FT_DATE, FT_SHORT, FT_TIME, FT_TIMESTAMP, FT_LOGICAL};

} // namespace

extern "C" {

uint16_t FFgetFormatId(FORMOBJ *o) {
  const FORMFIELD *f = FFfield(o);
  int family = FFtypeFamily(formatType(f, nullptr));
  return family > 4 ? uint16_t{0} : f->formats[family];
}

void FFdisplayFormats(const FORMFIELD *f, uint16_t out[5]) {
  std::memcpy(out, f->formats, 5 * sizeof *out);
  uint16_t subtype = 0, number = 0, money = 0;
  uint16_t type = formatType(f, &subtype);
  if (subtype != ENG_SUB_MONEY || FFtypeFamily(type) != 1) return;
  if (SrvDefaultFormat(SRVFMTKIND_NUMBER, &number) == 0 && out[1] == number &&
      SrvDefaultFormat(SRVFMTKIND_MONEY, &money) == 0)
    out[1] = money;
}

void FFvalidateFormatId(FORMOBJ *o) {
  FORMFIELD *f = FFfield(o);
  uint16_t subtype = 0;
  uint16_t type = formatType(f, &subtype);
  validate(type, subtype, f->formats);
}

int FFformatSuitsBinding(const FIELDREF *b, uint16_t format) {
  return b && SrvIsFormatForType(bindingType(b, nullptr), format);
}

int FFformatPropertyApplies(FORMOBJ *o, uint16_t id, uint16_t format) {
  FORMFIELD *f = FFfield(o);
  if (f->binding.kind == FR_UNBOUND || f->binding.kind == FR_FORMULA || FFisPrototype(f)) return 1;
  uint16_t type = formatType(f, nullptr);
  if (format && !SrvIsFormatForType(type, format)) return 0;
  int family = FFtypeFamily(type);
  switch (id) {
  case FFP_FMTDATE: return family == 0;
  case FFP_FMTNUMBER: return family == 1;
  case FFP_FMTLOGICAL: return family == 4;
  case FFP_FMTTIME: return family == 2;
  case FFP_FMTTIMESTAMP: return family == 3;
  default: return 1;
  }
}

void FFmarkFormats(FORMOBJ *o) {
  for (uint16_t id : FFfield(o)->formats)
    if (id) SrvFormatTableMark(id);
}

void FFmapFormats(FORMOBJ *o) {
  uint16_t *formats = FFfield(o)->formats;
  for (int i = 0; i < 5; ++i) {
    uint16_t id = formats[i] ? SrvFormatTableMap(formats[i]) : 0;
    formats[i] = id && SrvIsFormatForType(kFamilyType[i], id) ? id : 0;
  }
}

} // extern "C"

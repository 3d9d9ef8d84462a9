// Engine tables described compactly, for the tests and the benchmarks of
// every component that reaches the engine: a field list, a primary key of
// the first fields, a secondary index, the table options (level, language
// driver, password, validity checks), and the table's creation and opening
// through the binding. Nothing here reports a failure itself: the callers
// check the results (a test with its assertions, a benchmark by stopping).
#pragma once

#include "engbind.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace engtest {

struct Field {
  const char *name;
  uint16_t type;
  uint16_t size = 0;
  uint16_t subType = 0;
  uint16_t decimals = 0;
};

inline std::vector<FLDDESC> fieldDescs(const std::vector<Field> &fields) {
  std::vector<FLDDESC> v;
  for (size_t i = 0; i < fields.size(); ++i) {
    FLDDESC d{};
    d.fieldNum = static_cast<uint16_t>(i + 1);
    std::strncpy(d.name, fields[i].name, sizeof d.name - 1);
    d.type = fields[i].type;
    d.subType = fields[i].subType;
    d.units1 = fields[i].size;
    d.units2 = fields[i].decimals;
    v.push_back(d);
  }
  return v;
}

inline INDEXINFO primaryKey(uint16_t fields) {
  INDEXINFO ix{};
  ix.primary = 1;
  ix.unique = 1;
  ix.fldsInKey = fields;
  for (uint16_t i = 0; i < fields; ++i) ix.keyFields[i] = static_cast<uint16_t>(i + 1);
  return ix;
}

inline INDEXINFO secondaryIndex(const char *name, std::vector<uint16_t> keyFields, bool ci = false) {
  INDEXINFO ix{};
  std::strncpy(ix.name, name, sizeof ix.name - 1);
  ix.fldsInKey = static_cast<uint16_t>(keyFields.size());
  for (size_t i = 0; i < keyFields.size(); ++i) ix.keyFields[i] = keyFields[i];
  ix.caseInsensitive = ci ? 1 : 0;
  return ix;
}

struct TableDef {
  std::string name;
  std::string driver = ENG_DRV_NATIVE;
  std::vector<Field> fields;
  std::vector<INDEXINFO> indexes;
  std::string level;            // "LEVEL" option, empty = none
  std::string ld;               // "LANGDRIVER" option
  std::string password;         // master password (native tables)
  std::vector<VCHKDESC> checks; // validity checks (native tables)
};

inline ENGRESULT createTable(ENGDB db, const TableDef &t, uint16_t overwrite = 1) {
  std::vector<FLDDESC> descs = fieldDescs(t.fields);
  ENGTABLEDESC d{};
  std::strncpy(d.tableName, t.name.c_str(), sizeof d.tableName - 1);
  std::strncpy(d.driverType, t.driver.c_str(), sizeof d.driverType - 1);
  d.fieldCount = static_cast<uint16_t>(descs.size());
  d.fields = descs.data();
  d.indexCount = static_cast<uint16_t>(t.indexes.size());
  d.indexes = t.indexes.data();
  std::strncpy(d.password, t.password.c_str(), sizeof d.password - 1);
  d.vchkCount = static_cast<uint16_t>(t.checks.size());
  d.vchks = t.checks.empty() ? nullptr : t.checks.data();
  std::vector<FLDDESC> opts;
  char values[128] = {0};
  uint16_t off = 0;
  auto addOpt = [&](const char *name, const std::string &value) {
    FLDDESC o{};
    std::strncpy(o.name, name, sizeof o.name - 1);
    o.type = ENG_FLD_ZSTRING;
    o.offset = off;
    o.length = static_cast<uint16_t>(value.size() + 1);
    std::memcpy(values + off, value.c_str(), value.size() + 1);
    off = static_cast<uint16_t>(off + value.size() + 1);
    opts.push_back(o);
  };
  if (!t.level.empty()) addOpt(ENG_OPT_LEVEL, t.level);
  if (!t.ld.empty()) addOpt(ENG_OPT_LANGDRIVER, t.ld);
  d.optParamCount = static_cast<uint16_t>(opts.size());
  d.optParamDescs = opts.data();
  d.optParamValues = values;
  return EngCreateTable(db, overwrite, &d);
}

inline ENGRESULT openTable(ENGDB db, const std::string &name, ENGCUR *cur, const char *driver = nullptr,
                           uint16_t openMode = ENG_OPEN_READWRITE, uint16_t shareMode = ENG_SHARE_SHARED,
                           const char *index = nullptr) {
  return EngOpenTable(db, name.c_str(), driver, index, nullptr, 0, openMode, shareMode, ENG_XLT_FIELD, 0,
                      nullptr, cur);
}

} // namespace engtest

/*
 * native_checks.cpp - validity checks of native tables (required, minimum,
 * maximum, default, picture, lookup table): kept as one VCHKDESC per
 * field in the table file (kv_vchks, native_security.h), reported through
 * EngGetVchkDesc (1..CURPROPS vchkCount, in field order), EngOpenVchkList
 * and the validity word of the field descriptors.
 *
 * The engine stores and reports the checks; it does not apply them to
 * posted records (the forms check values before they post them).
 *
 * Errors: a create whose checks name a field outside the table, a field
 * twice or a lookup type above 4 is refused with ENGERR_INVALIDPARAM;
 * checks or a password on a driver other than the native one with
 * ENGERR_NOTSUPPORTED; a damaged kv_vchks refuses the file with
 * ENGERR_INVALIDRECSTRUCT; EngGetVchkDesc past the last check answers
 * ENGERR_INVALIDPARAM.
 */
#include "entries_internal.h"
#include "native_security.h"

#include <sqlite3.h>
#include <win/le.h>

namespace kavro {

namespace {

bool terminated(const char *text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

bool checkValid(const VCHKDESC &v, size_t fieldCount) {
  return v.fieldNum >= 1 && v.fieldNum <= fieldCount && v.lookupType <= kMaxLookupType &&
         terminated(v.picture, sizeof v.picture) && terminated(v.lookupTable, sizeof v.lookupTable);
}

const Cursor *baseCursorOf(ENGCUR c) { return baseOf(c); }

/* The stored form of a VCHKDESC: its fields in order, numbers
 * little-endian, the 1038 bytes of the engine's record layout. */
constexpr size_t kStoredCheck = 1038;

uint16_t get16(const uint8_t *&p) {
  uint16_t v = CvGetLe16(p);
  p += 2;
  return v;
}
template <size_t N, class T> void putBytes(std::string &b, const T (&a)[N]) {
  b.append(reinterpret_cast<const char *>(a), N);
}
template <size_t N, class T> void getBytes(const uint8_t *&p, T (&a)[N]) {
  std::memcpy(a, p, N);
  p += N;
}

std::string storedCheck(const VCHKDESC &v) {
  std::string b;
  for (uint16_t w : {v.fieldNum, v.required, v.hasMin, v.hasMax, v.hasDefault}) CvAppendLe16(b, w);
  putBytes(b, v.minVal);
  putBytes(b, v.maxVal);
  putBytes(b, v.defaultVal);
  putBytes(b, v.picture);
  CvAppendLe16(b, v.lookupType);
  putBytes(b, v.lookupTable);
  return b;
}

VCHKDESC checkFromStored(const uint8_t *p) {
  VCHKDESC v{};
  for (uint16_t *w : {&v.fieldNum, &v.required, &v.hasMin, &v.hasMax, &v.hasDefault}) *w = get16(p);
  getBytes(p, v.minVal);
  getBytes(p, v.maxVal);
  getBytes(p, v.defaultVal);
  getBytes(p, v.picture);
  v.lookupType = get16(p);
  getBytes(p, v.lookupTable);
  return v;
}

} // namespace

ENGRESULT checkSecuritySpec(const TableSpec &spec, const TableDriver &driver) {
  bool native = std::string(driver.name()) == ENG_DRV_NATIVE;
  if ((!spec.password.empty() || !spec.checks.empty()) && !native) return ENGERR_NOTSUPPORTED;
  if (spec.password.size() >= ENG_NAMELEN) return ENGERR_INVALIDPARAM;
  std::set<uint16_t> seen;
  for (const VCHKDESC &v : spec.checks)
    if (!checkValid(v, spec.fields.size()) || !seen.insert(v.fieldNum).second) return ENGERR_INVALIDPARAM;
  return ENGERR_NONE;
}

bool storeChecks(sqlite3 *db, const std::vector<VCHKDESC> &checks) {
  if (sqlite3_exec(db, "CREATE TABLE kv_vchks(field INTEGER PRIMARY KEY, desc BLOB NOT NULL);", nullptr,
                   nullptr, nullptr) != SQLITE_OK)
    return false;
  sqlite3_stmt *s = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO kv_vchks VALUES(?, ?)", -1, &s, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  for (const VCHKDESC &v : checks) {
    sqlite3_reset(s);
    std::string stored = storedCheck(v);
    sqlite3_bind_int(s, 1, v.fieldNum);
    sqlite3_bind_blob(s, 2, stored.data(), static_cast<int>(stored.size()), SQLITE_TRANSIENT);
    ok = ok && sqlite3_step(s) == SQLITE_DONE;
  }
  sqlite3_finalize(s);
  return ok;
}

ENGRESULT readChecks(sqlite3 *db, size_t fieldCount, std::vector<VCHKDESC> &out) {
  out.clear();
  sqlite3_stmt *s = nullptr;
  /* Files written before checks were kept have no kv_vchks: no checks. */
  if (sqlite3_prepare_v2(db, "SELECT field, desc FROM kv_vchks ORDER BY field", -1, &s, nullptr) != SQLITE_OK)
    return ENGERR_NONE;
  ENGRESULT r = ENGERR_NONE;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (sqlite3_column_type(s, 1) != SQLITE_BLOB || sqlite3_column_bytes(s, 1) != int{kStoredCheck}) {
      r = ENGERR_INVALIDRECSTRUCT;
      break;
    }
    VCHKDESC v = checkFromStored(static_cast<const uint8_t *>(sqlite3_column_blob(s, 1)));
    if (!checkValid(v, fieldCount) || v.fieldNum != sqlite3_column_int(s, 0)) {
      r = ENGERR_INVALIDRECSTRUCT;
      break;
    }
    out.push_back(v);
  }
  if (!r && rc != SQLITE_DONE) r = ENGERR_INVALIDRECSTRUCT;
  sqlite3_finalize(s);
  if (r) out.clear();
  return r;
}

const std::vector<VCHKDESC> &tableChecks(const Table &t) {
  static const std::vector<VCHKDESC> none;
  return t.file ? t.file->checks() : none;
}

bool fieldHasChecks(const Table &t, uint16_t n) {
  for (const VCHKDESC &v : tableChecks(t))
    if (v.fieldNum == n) return true;
  return false;
}

ENGRESULT kv_EngGetVchkDesc(ENGCUR c, uint16_t n, VCHKDESC *desc) {
  CURSOR_ENTRY(EngGetVchkDesc, c);
  const Cursor *b = baseCursorOf(c);
  if (!b || !b->table) return ENGERR_INVALIDHNDL;
  const std::vector<VCHKDESC> &checks = tableChecks(*b->table);
  if (!desc || n < 1 || n > checks.size()) return ENGERR_INVALIDPARAM;
  *desc = checks[n - 1];
  return ENGERR_NONE;
}

/* The checks of a table as a list cursor, one VCHKDESC per record. */
ENGRESULT checkListRecords(ENGCUR table, std::vector<std::string> &records) {
  const Cursor *b = baseCursorOf(table);
  if (!b || !b->table) return ENGERR_INVALIDHNDL;
  for (const VCHKDESC &v : tableChecks(*b->table))
    records.emplace_back(reinterpret_cast<const char *>(&v), sizeof v);
  return ENGERR_NONE;
}

} // namespace kavro

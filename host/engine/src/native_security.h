/*
 * native_security.h - what a native table keeps besides its records:
 * a master password (only its salted hash) and the validity checks of its
 * fields, and the session passwords that open protected tables.
 *
 * Stored in the table file (native.cpp calls these inside its create
 * transaction and at open):
 *   kv_meta "pwsalt"  16 random bytes, hex
 *   kv_meta "pwhash"  PBKDF2-HMAC-SHA256 of the password, kPwIterations
 *                     rounds, 32 bytes, hex; the password itself is never
 *                     written and never kept beyond the session's list
 *   kv_vchks(field INTEGER PRIMARY KEY, desc BLOB)  one VCHKDESC per field
 *                     that has checks: its fields in order (eng.h), numbers
 *                     little-endian, 1038 bytes
 * A damaged entry (a hash of the wrong length, a check of a field the table
 * lacks, a lookup type above 4, an unterminated text) refuses the file
 * (ENGERR_INVALIDRECSTRUCT), as every other descriptor does.
 *
 * Opening: a cursor on a protected table opens only for a session that
 * holds the table's password (EngAddPassword); otherwise the open answers
 * ENGERR_NOTSUFFRIGHTS (0x2902).  Passwords are compared by hash, so a
 * session's list serves every table protected by the same password.
 */
#ifndef KAVRO_NATIVE_SECURITY_H
#define KAVRO_NATIVE_SECURITY_H

#include "driver.h"

#include <eng.h>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace kavro {

struct Table;

constexpr const char *kMetaPwSalt = "pwsalt";
constexpr const char *kMetaPwHash = "pwhash";
constexpr unsigned kPwIterations = 4096;
constexpr size_t kPwSaltBytes = 16;
constexpr size_t kPwHashBytes = 32;
constexpr uint16_t kMaxLookupType = 4;

/* ---- passwords (native_passwords.cpp) ---------------------------------- */

/* PBKDF2-HMAC-SHA256 of a password and salt, 32 bytes as hex text. */
std::string pbkdf2Hex(const std::string &password, const std::string &salt, unsigned iterations);
/* Hex text of the salted hash of `password` under the hex `salt`; empty
 * when the salt is no hex text of kPwSaltBytes bytes. */
std::string passwordHash(const std::string &password, const std::string &saltHex);
/* Writes the salt and hash of a non-empty master password into kv_meta of
 * a table being created (inside its transaction); false on a write error. */
bool storePassword(sqlite3 *db, const std::string &password);
/* Whether a salt and hash read from kv_meta are well formed. */
bool passwordRecordValid(const std::string &saltHex, const std::string &hashHex);
/* ENGERR_NONE when the table has no password or `session` holds it, else
 * ENGERR_NOTSUFFRIGHTS. */
ENGRESULT checkTablePassword(const Table &t, uint32_t session);
/* Forgets a closed session's passwords. */
void dropSessionPasswords(uint32_t session);

/* ---- validity checks (native_checks.cpp) ------------------------------- */

/* A description's checks before a create: ENGERR_INVALIDPARAM for a field
 * number outside the fields, a field named twice or a lookup type above 4;
 * ENGERR_NOTSUPPORTED for checks or a password on a driver that keeps
 * neither (only native tables do). */
ENGRESULT checkSecuritySpec(const TableSpec &spec, const TableDriver &driver);
/* Writes kv_vchks of a table being created; false on a write error. */
bool storeChecks(sqlite3 *db, const std::vector<VCHKDESC> &checks);
/* Reads kv_vchks (a file without it has no checks): ordered by field,
 * each checked against the field count. */
ENGRESULT readChecks(sqlite3 *db, size_t fieldCount, std::vector<VCHKDESC> &out);
/* The checks of an open table (empty for other drivers). */
const std::vector<VCHKDESC> &tableChecks(const Table &t);
/* Whether field n (1-based) of the table has checks. */
bool fieldHasChecks(const Table &t, uint16_t n);
/* The records of EngOpenVchkList: the checks of the table under a cursor. */
ENGRESULT checkListRecords(ENGCUR table, std::vector<std::string> &records);

} // namespace kavro

#endif /* KAVRO_NATIVE_SECURITY_H */

/*
 * native_passwords.cpp - master passwords of native tables and the session
 * passwords that open them (EngAddPassword, EngDropPassword).
 *
 * A table file keeps a random salt and PBKDF2-HMAC-SHA256 of its password
 * (native_security.h); the password itself is never written.  A session
 * keeps the passwords it was given in memory until they are dropped or the
 * session closes; a cursor open on a protected table hashes each of them
 * with the table's salt and opens when one matches, else answers
 * ENGERR_NOTSUFFRIGHTS.  Passwords are compared as given (case matters),
 * at most ENG_NAMELEN - 1 bytes.
 *
 * Errors: EngAddPassword and EngDropPassword answer ENGERR_INVALIDPARAM
 * for a null or empty password or one of ENG_NAMELEN bytes or more;
 * dropping a password the session does not hold is no error.
 */
#include "entries_internal.h"
#include "native_security.h"

#include <sqlite3.h>
#include <sys/random.h>

#include <array>

namespace kavro {

namespace {

/* ---- SHA-256 (FIPS 180-4) ---------------------------------------------- */

using Digest = std::array<uint8_t, 32>;

// The 64 round constants of the standard, one added in each round of sha256; changing any of them
// changes every digest, so stored hashes would no longer match.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay between 1 and 31: at 0 the left shift would be by 32, which is undefined for a
// 32-bit value. The callers pass constants from 2 to 25.
uint32_t rotr(uint32_t x, unsigned n) { return (x >> n) | (x << (32 - n)); }

// Pads a copy of the input to whole 64-byte blocks, then folds each block into the eight words of
// h, so every block's result depends on all blocks before it.
Digest sha256(const std::string &data) {
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string m = data;
  uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  // The marker byte and zeros fill up to 56 modulo 64, leaving room for the 8-byte length. A
  // 55-byte input thus fits one block (55 + 1 + 8 = 64), while 56 bytes need two (57, padded to
  // 120, plus 8 = 128).
  m += static_cast<char>(0x80);
  while (m.size() % 64 != 56) m += '\0';
  // The length goes in as bits, not bytes, most significant byte first.
  for (int i = 7; i >= 0; --i) m += static_cast<char>((bits >> (i * 8)) & 0xFF);
  for (size_t off = 0; off < m.size(); off += 64) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      const auto *p = reinterpret_cast<const uint8_t *>(m.data() + off + 4 * i);
      // Words are read big-endian whatever the host's byte order; going through uint8_t keeps
      // bytes of 0x80 and above from being sign-extended.
      w[i] = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
    }
    for (int i = 16; i < 64; ++i) {
      uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
      // Sums wrap modulo 2^32, as the algorithm requires, so these variables must remain uint32_t.
      uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      k = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
  }
  Digest out;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
  return out;
}

std::string bytes(const Digest &d) { return std::string(reinterpret_cast<const char *>(d.data()), d.size()); }

// Keys over 64 bytes are replaced by their digest and shorter ones zero-filled, so the key always
// spans exactly one hash block before it is mixed with the two pads.
Digest hmac(const std::string &key, const std::string &message) {
  std::string k = key.size() > 64 ? bytes(sha256(key)) : key;
  k.resize(64, '\0');
  std::string inner(64, '\0'), outer(64, '\0');
  for (size_t i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(k[i] ^ 0x36);
    outer[i] = static_cast<char>(k[i] ^ 0x5c);
  }
  return sha256(outer + bytes(sha256(inner + message)));
}

/* PBKDF2 with HMAC-SHA256, one block of 32 bytes. */
Digest pbkdf2(const std::string &password, const std::string &salt, unsigned iterations) {
  // The block number 1 as four big-endian bytes follows the salt. The explicit length 4 is needed,
  // since a plain C string would end at the first zero byte.
  Digest u = hmac(password, salt + std::string("\0\0\0\1", 4));
  Digest t = u;
  // The first round is done above, so the loop starts at 1. Each later round hashes the previous
  // result and XORs it into t, so no round can be skipped.
  for (unsigned i = 1; i < iterations; ++i) {
    u = hmac(password, bytes(u));
    for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
  }
  return t;
}

std::string toHex(const std::string &b) {
  static const char *digits = "0123456789abcdef";
  std::string out;
  // unsigned char keeps the index in range: byte 0xa7 gives digits[10] and digits[7], "a7".
  for (unsigned char c : b) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Accepts lowercase digits only, as toHex writes them; "3f" becomes 3 * 16 + 15 = 63. After a bad
// digit, out holds the bytes decoded so far, so callers must use it only on true.
bool fromHex(const std::string &hex, std::string &out) {
  if (hex.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int v = 0;
    for (size_t j = i; j < i + 2; ++j) {
      char c = hex[j];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (d < 0) return false;
      v = v * 16 + d;
    }
    out += static_cast<char>(v);
  }
  return true;
}

/* The passwords each session was given. */
std::map<uint32_t, std::set<std::string>> &sessionPasswords() {
  // A set holds a password once however often it was added, so a single drop removes it.
  static std::map<uint32_t, std::set<std::string>> m;
  return m;
}

// The order matters: strlen runs only once null has been ruled out.
bool passwordArgOk(const char *password) {
  return password && *password && std::strlen(password) < ENG_NAMELEN;
}

} // namespace

// Takes the salt as raw bytes, unlike passwordHash, which takes it as hex.
std::string pbkdf2Hex(const std::string &password, const std::string &salt, unsigned iterations) {
  return toHex(bytes(pbkdf2(password, salt, iterations)));
}

std::string passwordHash(const std::string &password, const std::string &saltHex) {
  std::string salt;
  if (!fromHex(saltHex, salt) || salt.size() != kPwSaltBytes) return {};
  return toHex(bytes(pbkdf2(password, salt, kPwIterations)));
}

bool passwordRecordValid(const std::string &saltHex, const std::string &hashHex) {
  std::string salt, hash;
  return fromHex(saltHex, salt) && salt.size() == kPwSaltBytes && fromHex(hashHex, hash) &&
         hash.size() == kPwHashBytes;
}

bool storePassword(sqlite3 *db, const std::string &password) {
  // Without a password no rows are written at all.
  if (password.empty()) return true;
  std::string salt(kPwSaltBytes, '\0');
  if (getrandom(salt.data(), salt.size(), 0) != static_cast<ssize_t>(salt.size())) return false;
  std::string saltHex = toHex(salt);
  std::string hash = passwordHash(password, saltHex);
  sqlite3_stmt *s = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO kv_meta VALUES(?, ?)", -1, &s, nullptr) != SQLITE_OK) return false;
  bool ok = true;
  for (const auto &[key, value] : {std::pair{kMetaPwSalt, saltHex}, std::pair{kMetaPwHash, hash}}) {
    // One statement serves both rows; SQLite refuses new bindings on a stepped statement until it
    // is reset.
    sqlite3_reset(s);
    sqlite3_bind_text(s, 1, key, -1, SQLITE_STATIC);
    sqlite3_bind_text(s, 2, value.c_str(), -1, SQLITE_TRANSIENT);
    // After a failed insert the second is not run, but the loop still falls through to the
    // finalize.
    ok = ok && sqlite3_step(s) == SQLITE_DONE;
  }
  sqlite3_finalize(s);
  return ok;
}

ENGRESULT checkTablePassword(const Table &t, uint32_t session) {
  std::string salt, hash;
  if (!t.file || !t.file->passwordRecord(salt, hash)) return ENGERR_NONE;
  // find, unlike operator[], leaves no empty entry behind for a session that never gave a
  // password.
  auto it = sessionPasswords().find(session);
  if (it == sessionPasswords().end()) return ENGERR_NOTSUFFRIGHTS;
  // Each password tried costs a full kPwIterations derivation, because the salt differs per table;
  // the loop stops at the first match.
  for (const std::string &p : it->second)
    if (passwordHash(p, salt) == hash) return ENGERR_NONE;
  return ENGERR_NOTSUFFRIGHTS;
}

void dropSessionPasswords(uint32_t session) { sessionPasswords().erase(session); }

ENGRESULT kv_EngAddPassword(const char *password) {
  ENTRY(EngAddPassword);
  if (!passwordArgOk(password)) return ENGERR_INVALIDPARAM;
  // operator[] creates the session's set on its first password.
  sessionPasswords()[st().current].insert(password);
  return ENGERR_NONE;
}

ENGRESULT kv_EngDropPassword(const char *password) {
  ENTRY(EngDropPassword);
  if (!passwordArgOk(password)) return ENGERR_INVALIDPARAM;
  auto it = sessionPasswords().find(st().current);
  // The set may be left empty; checkTablePassword then finds nothing to try and answers as for a
  // session without one.
  if (it != sessionPasswords().end()) it->second.erase(password);
  return ENGERR_NONE;
}

} // namespace kavro

/*
 * ld_fixture.h - a small hand-built language driver for the tests, and a
 * temporary driver directory with its own WIN.INI.
 *
 * The driver is ASCII with a few Western letters (code page 1252 bytes) and
 * shows every collation rule: "ä"/"Ä" expand into "ae"/"AE", "é" and "ü" are
 * accented forms of e and u (secondary weights 1 and 2), "-" (weight 1) and
 * "'" (weight 3) are ignorable,
 * "ch"/"CH" is a contraction sorting between h and i, capitals carry the
 * case bit (table 6: same primary as the small letter; table 5: a primary of
 * their own).  Conversion to the alternate code page (437) knows ü, ä, é and
 * maps the control byte 0x07 to '*', so the copying forms differ from the
 * in-place ones.
 */
#pragma once

#include "kld01.h"

#include <cvtest/files.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ldtest {

constexpr uint8_t AE = 0xE4, AE_CAP = 0xC4, E_ACUTE = 0xE9, E_ACUTE_CAP = 0xC9, UE = 0xFC, UE_CAP = 0xDC;

inline int letterPrimary(char c) { return 20 + 4 * (c - 'a'); }
inline int chPrimary() { return letterPrimary('h') + 2; }

struct FixtureOptions {
  uint16_t id = 77;
  uint8_t revision = 1;
  uint8_t version = 1;
  uint8_t collation = 0x00;
  uint8_t compareKind = 2;
  uint8_t primaryCharSet = 2;   /* ANSI 1252 */
  uint8_t alternateCharSet = 1; /* OEM 437 */
  std::string name = "FIXTURE";
  std::string description = "Testtreiber";
  uint16_t count = 14; /* entries of the offset array */
  uint16_t supported = 0x1FFF;
  bool table3Unterminated = false; /* table 3 without its closing entry, 'c' sent to table 3 */
};

inline void put16(std::vector<uint8_t> &v, size_t at, uint16_t x) {
  v[at] = (uint8_t)x;
  v[at + 1] = (uint8_t)(x >> 8);
}

struct Weights {
  uint16_t w5[256];
  uint16_t w6[256];
};

inline Weights fixtureWeights() {
  Weights w{};
  for (int b = 1; b < 256; ++b) w.w5[b] = w.w6[b] = (uint16_t)(128 + (b & 0x7F));
  w.w5[(uint8_t)'-'] = w.w6[(uint8_t)'-'] = 0xC001;
  w.w5[(uint8_t)'\''] = w.w6[(uint8_t)'\''] = 0xC003;
  w.w5[(uint8_t)' '] = w.w6[(uint8_t)' '] = 2;
  for (int d = 0; d < 10; ++d) w.w5['0' + d] = w.w6['0' + d] = (uint16_t)(3 + d);
  for (char c = 'a'; c <= 'z'; ++c) {
    int p = letterPrimary(c);
    w.w5[(uint8_t)c] = (uint16_t)p;
    w.w6[(uint8_t)c] = (uint16_t)p;
    w.w5[(uint8_t)(c - 32)] = (uint16_t)((p + 1) | 0x2000);
    w.w6[(uint8_t)(c - 32)] = (uint16_t)(p | 0x2000);
  }
  w.w5['c'] |= 0x8000;
  w.w6['c'] |= 0x8000;
  w.w5['C'] |= 0x8000;
  w.w6['C'] |= 0x8000;
  w.w5[E_ACUTE] = (uint16_t)(letterPrimary('e') | 0x0100);
  w.w6[E_ACUTE] = (uint16_t)(letterPrimary('e') | 0x0100);
  w.w5[E_ACUTE_CAP] = (uint16_t)((letterPrimary('e') + 1) | 0x0100 | 0x2000);
  w.w6[E_ACUTE_CAP] = (uint16_t)(letterPrimary('e') | 0x0100 | 0x2000);
  w.w5[UE] = (uint16_t)(letterPrimary('u') | 0x0200);
  w.w6[UE] = (uint16_t)(letterPrimary('u') | 0x0200);
  w.w5[UE_CAP] = (uint16_t)((letterPrimary('u') + 1) | 0x0200 | 0x2000);
  w.w6[UE_CAP] = (uint16_t)(letterPrimary('u') | 0x0200 | 0x2000);
  w.w5[AE] = w.w6[AE] = (uint16_t)(0x4000 | letterPrimary('a'));
  w.w5[AE_CAP] = w.w6[AE_CAP] = (uint16_t)(0x4000 | letterPrimary('a'));
  return w;
}

/* The driver's bytes. */
inline std::vector<uint8_t> buildFixture(const FixtureOptions &o = FixtureOptions()) {
  std::vector<uint8_t> cls(256), up(256), low(256), sdx(256), fromLics(256), toLics(256), base(256);
  for (int b = 0; b < 256; ++b) up[b] = low[b] = fromLics[b] = toLics[b] = base[b] = (uint8_t)b;
  for (char c = '0'; c <= '9'; ++c) cls[(uint8_t)c] = 0x01;
  for (char c = 'a'; c <= 'z'; ++c) {
    cls[(uint8_t)c] = 0x04;
    cls[(uint8_t)(c - 32)] = 0x02;
    up[(uint8_t)c] = (uint8_t)(c - 32);
    low[(uint8_t)(c - 32)] = (uint8_t)c;
  }
  const uint8_t pairs[][2] = {{AE, AE_CAP}, {E_ACUTE, E_ACUTE_CAP}, {UE, UE_CAP}};
  for (auto &p : pairs) {
    cls[p[0]] = 0x04;
    cls[p[1]] = 0x02;
    up[p[0]] = p[1];
    low[p[1]] = p[0];
  }
  const char *groups[] = {"", "bfpv", "cgjkqsxz", "dt", "l", "mn", "r"};
  for (int g = 1; g <= 6; ++g)
    for (const char *p = groups[g]; *p; ++p) sdx[(uint8_t)*p] = sdx[(uint8_t)(*p - 32)] = (uint8_t)g;
  base[AE] = base[AE_CAP] = 0; /* to table 3 */
  base[E_ACUTE] = 'e';
  base[E_ACUTE_CAP] = 'E';
  base[UE] = 'u';
  base[UE_CAP] = 'U';
  base[0xB5] = 0; /* no table 3 entry either: stays itself */
  toLics[UE] = 0xFC;
  fromLics[0xFC] = UE;

  std::vector<uint8_t> t3 = {AE, 'a', 'e', AE_CAP, 'A', 'E', 0, 0, 0};
  if (o.table3Unterminated) {
    t3.resize(6);
    base['c'] = 0;
  }
  std::vector<uint8_t> t4(18, 0);
  auto con = [&](size_t at, char a, char b, uint16_t w, uint16_t wi) {
    put16(t4, at, (uint16_t)((uint8_t)a | ((uint8_t)b << 8)));
    put16(t4, at + 2, w);
    put16(t4, at + 4, wi);
  };
  con(0, 'c', 'h', (uint16_t)chPrimary(), (uint16_t)chPrimary());
  con(6, 'C', 'H', (uint16_t)((chPrimary() + 1) | 0x2000), (uint16_t)(chPrimary() | 0x2000));

  Weights w = fixtureWeights();
  std::vector<uint8_t> t5(512), t6(512), t10(512), t11(512);
  for (int b = 0; b < 256; ++b) {
    put16(t5, 2 * b, w.w5[b]);
    put16(t6, 2 * b, w.w6[b]);
    uint16_t e10 = b < 0x80 ? (uint16_t)b : (uint16_t)('?' << 8);
    uint16_t e11 = b < 0x80 ? (uint16_t)b : (uint16_t)('?' << 8);
    put16(t10, 2 * b, e10);
    put16(t11, 2 * b, e11);
  }
  put16(t10, 0, 0);
  put16(t11, 0, 0);
  put16(t10, 2 * 0x07, '*');
  put16(t10, 2 * UE, 0x81);
  put16(t10, 2 * AE, 0x84);
  put16(t10, 2 * E_ACUTE, 0x82);
  put16(t10, 2 * UE_CAP, (uint16_t)('U' << 8)); /* no exact counterpart: base letter */
  put16(t11, 2 * 0x81, UE);
  put16(t11, 2 * 0x84, AE);
  put16(t11, 2 * 0x82, E_ACUTE);

  std::vector<std::vector<uint8_t>> tables = {cls, up,       low,    t3,  t4,  t5,  t6,
                                              sdx, fromLics, toLics, t10, t11, base};
  std::vector<uint8_t> out(61 + 2 * o.count, 0);
  put16(out, 0, o.id);
  put16(out, 2, 49);
  put16(out, 4, 1252);
  put16(out, 6, 437);
  put16(out, 8, 2);
  out[10] = o.primaryCharSet;
  out[11] = o.alternateCharSet;
  out[12] = o.collation;
  out[13] = o.compareKind;
  out[14] = o.version;
  out[15] = 1;
  out[16] = o.revision;
  std::memcpy(&out[17], o.description.c_str(), std::min<size_t>(19, o.description.size()));
  std::memcpy(&out[37], o.name.c_str(), std::min<size_t>(19, o.name.size()));
  put16(out, 57, o.supported);
  put16(out, 59, o.count);
  size_t at = out.size();
  for (size_t k = 0; k < tables.size(); ++k) {
    if (k < o.count) put16(out, 61 + 2 * k, (uint16_t)at);
    at += tables[k].size();
  }
  if (o.count > 13) put16(out, 61 + 2 * 13, (uint16_t)at);
  for (auto &t : tables) out.insert(out.end(), t.begin(), t.end());
  return out;
}

inline void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

inline std::vector<uint8_t> readBytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

/* A temporary directory that is also the WIN.INI directory; LDPATH names
 * its "drivers" subdirectory unless told otherwise. */
class DriverDir {
 public:
  explicit DriverDir(bool withLdPath = true) : dir_("kld01-test"), root_(dir_.path()) {
    drivers_ = dir_.folder("drivers");
    setLdPath(withLdPath ? drivers_ : std::string());
    setenv("CV_WINDIR", root_.c_str(), 1);
  }
  void setLdPath(const std::string &dir) {
    std::ofstream ini(root_ + "/WIN.INI");
    ini << "[windows]\nload=\n\n[Vostrel Language Drivers]\n";
    if (!dir.empty()) ini << "LDPATH=" << dir << "\n";
  }
  std::string add(const std::string &fileName, const std::vector<uint8_t> &bytes) const {
    std::string p = drivers_ + "/" + fileName;
    writeBytes(p, bytes);
    return p;
  }
  const std::string &root() const { return root_; }
  const std::string &drivers() const { return drivers_; }

 private:
  cvtest::TempDir dir_;
  std::string root_, drivers_;
};

/* Every test leaves the library without objects. */
inline void releaseAll() {
  LDINIT(1, 1);
  LDEXIT();
}

inline std::string shippedDriverPath(const char *name) {
  return std::string(KLD01_DRIVER_DIR) + "/" + name + ".LD";
}

} // namespace ldtest

/*
 * ld.cpp - the engine's language drivers: the order and case rules of text
 * keys and the character-set conversions of text.
 *
 * The drivers are those of the language-driver library KLD01: on first use
 * the engine loads it (through the Windows layer's loader when the program
 * has it, else from the engine's own directory), lists its drivers and loads
 * each with its collation and conversion tables.  Text keys compare with the
 * driver's compare (binary or collating, with or without case); ANSI text is
 * converted to a driver's character set with its tables.
 *
 * Without the library a built-in set stands in: code page 1252 in binary
 * order, case folding by the 1252 upper-case table, no conversion.  Either
 * way the collation is reached only through Collation (driver.h).
 */
#include "config_tree.h"
#include "engine.h"

#if __has_include(<kld01.h>)
#include <kld01.h>
#define KAVRO_HAVE_KLD01 1
#endif

#include <dlfcn.h>

#include <cctype>
#include <cstring>
#include <string>

/* The Windows layer's module handle, as its header declares it. */
struct HINSTANCE__;

namespace kavro {

unsigned char upper1252(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

namespace {

bool equalNoCase(const char *a, const std::string &b) {
  if (std::strlen(a) != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i)
    if (upper1252(static_cast<unsigned char>(a[i])) != upper1252(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

int compareBytes(const char *a, size_t an, const char *b, size_t bn, bool ci) {
  size_t n = std::min(an, bn);
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (ci) {
      x = upper1252(x);
      y = upper1252(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return an == bn ? 0 : (an < bn ? -1 : 1);
}
int compareBinary(const std::string &a, const std::string &b, bool ci) {
  return compareBytes(a.data(), a.size(), b.data(), b.size(), ci);
}

ENGLDOBJ makeLd(uint16_t id, uint16_t cp, uint8_t charSet, const char *name, const char *desc) {
  ENGLDOBJ ld{};
  ld.id = id;
  ld.codePage = cp;
  ld.kind = 1;
  ld.charSet = charSet;
  ld.caseSensitive = 1;
  std::strncpy(ld.name, name, sizeof ld.name - 1);
  std::strncpy(ld.description, desc, sizeof ld.description - 1);
  return ld;
}

/* The drivers of this engine, built once. */
struct Drivers {
  std::vector<ENGLDOBJ> lds;
  bool fromLibrary = false;
#ifdef KAVRO_HAVE_KLD01
  int16_t (*ldInit)(uint16_t, uint16_t) = nullptr;
  uint16_t (*findFirst)(LdSearch *) = nullptr;
  uint16_t (*findNext)(LdSearch *) = nullptr;
  uint16_t (*loadRes)(LdObject **, const char *, const uint8_t *, const char *) = nullptr;
  uint16_t (*toPrim)(LdObject *, const char *, char *, uint16_t) = nullptr;
  uint16_t (*toAlt)(LdObject *, const char *, char *, uint16_t) = nullptr;
  uint16_t (*altInPrim)(LdObject *, const char *, uint16_t) = nullptr;
  uint16_t (*primInAlt)(LdObject *, const char *, uint16_t) = nullptr;
#endif
};

#ifdef KAVRO_HAVE_KLD01
/* The Windows layer's loader, called through pointers of the types its
 * header declares (the engine links no Windows layer), so that a check of
 * the callee's type (clang's -fsanitize=function) finds them right. */
using WinModule = HINSTANCE__ *;
using WinLoadLibrary = WinModule (*)(const char *);
using WinGetProcAddress = intptr_t (*(*)(WinModule, const char *))();

/* Entry of the library by name: the Windows layer's loader when present. */
void *libraryEntry(void *module, bool viaWindows, const char *name) {
  if (viaWindows) {
    auto gpa = reinterpret_cast<WinGetProcAddress>(dlsym(RTLD_DEFAULT, "GetProcAddress"));
    return gpa ? reinterpret_cast<void *>(gpa(static_cast<WinModule>(module), name)) : nullptr;
  }
  return dlsym(module, name);
}

bool loadLibrary(Drivers &d) {
  void *module = nullptr;
  bool viaWindows = false;
  if (auto load = reinterpret_cast<WinLoadLibrary>(dlsym(RTLD_DEFAULT, "LoadLibrary"))) {
    void *h = load("KLD01.DLL");
    if (reinterpret_cast<uintptr_t>(h) >= 32) {
      module = h;
      viaWindows = true;
    }
  }
  if (!module) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&loadLibrary), &info) && info.dli_fname) {
      std::string dir = info.dli_fname;
      size_t slash = dir.find_last_of('/');
      dir = slash == std::string::npos ? std::string(".") : dir.substr(0, slash);
      module = dlopen((dir + "/libkld01.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  if (!module) return false;
  d.ldInit = reinterpret_cast<decltype(d.ldInit)>(libraryEntry(module, viaWindows, "LDINIT"));
  d.findFirst =
      reinterpret_cast<decltype(d.findFirst)>(libraryEntry(module, viaWindows, "LDFINDFIRSTRESOBJ"));
  d.findNext = reinterpret_cast<decltype(d.findNext)>(libraryEntry(module, viaWindows, "LDFINDNEXTRESOBJ"));
  d.loadRes = reinterpret_cast<decltype(d.loadRes)>(libraryEntry(module, viaWindows, "LDLOADRESOBJ"));
  d.toPrim = reinterpret_cast<decltype(d.toPrim)>(libraryEntry(module, viaWindows, "LDSTRNTOPRIMSTR"));
  d.toAlt = reinterpret_cast<decltype(d.toAlt)>(libraryEntry(module, viaWindows, "LDSTRNTOALTSTR"));
  d.altInPrim =
      reinterpret_cast<decltype(d.altInPrim)>(libraryEntry(module, viaWindows, "LDISALTSTRNINPRIMCP"));
  d.primInAlt =
      reinterpret_cast<decltype(d.primInAlt)>(libraryEntry(module, viaWindows, "LDISPRIMSTRNINALTCP"));
  if (!d.ldInit || !d.findFirst || !d.findNext || !d.loadRes) return false;
  d.ldInit(1, 1);
  LdSearch s{};
  const uint8_t flags = LD_LOAD_COLL | LD_LOAD_COLLI | LD_LOAD_TOALT | LD_LOAD_TOPRIM;
  for (uint16_t rc = d.findFirst(&s); rc == 0; rc = d.findNext(&s)) {
    LdObject *obj = nullptr;
    if (d.loadRes(&obj, s.name, &flags, nullptr) != 0 || !obj) continue;
    ENGLDOBJ ld = makeLd(obj->header.id, obj->header.primaryCodePage, obj->header.primaryCharSet,
                         obj->header.name, obj->header.description);
    ld.caseSensitive = 1;
    ld.impl = obj;
    d.lds.push_back(ld);
  }
  return !d.lds.empty();
}
#endif

Drivers &drivers() {
  static Drivers *d = [] {
    auto *x = new Drivers();
#ifdef KAVRO_HAVE_KLD01
    x->fromLibrary = loadLibrary(*x);
#endif
    if (!x->fromLibrary) {
      x->lds = {makeLd(4, 1252, 2, "ANSIINTL", "ANSI International"),
                makeLd(2, 850, 1, "intl", "International"), makeLd(5, 437, 1, "ascii", "ASCII")};
    }
    return x;
  }();
  return *d;
}

} // namespace

const ENGLDOBJ *defaultLd() {
  /* The configured driver (\SYSTEM\INIT LANGDRIVER), else the ANSI one. */
  std::string configured = cfg::defaultLdName();
  if (!configured.empty())
    if (const ENGLDOBJ *ld = ldByName(configured)) return ld;
  if (const ENGLDOBJ *ld = ldByName("ANSIINTL")) return ld;
  return &drivers().lds.front();
}

const ENGLDOBJ *ldByName(const std::string &nameIn) {
  /* Older spellings of the ANSI driver's name. */
  std::string name = equalNoCase("ANSI_INTL", nameIn) ? std::string("ANSIINTL") : nameIn;
  for (const ENGLDOBJ &ld : drivers().lds)
    if (equalNoCase(ld.name, name)) return &ld;
  return nullptr;
}

std::vector<const ENGLDOBJ *> allLds() {
  std::vector<const ENGLDOBJ *> v;
  for (const ENGLDOBJ &ld : drivers().lds) v.push_back(&ld);
  return v;
}

const ENGLDOBJ *tableLd(const std::string &name) {
  const ENGLDOBJ *ld = name.empty() ? nullptr : ldByName(name);
  return ld ? ld : defaultLd();
}

namespace {

#ifdef KAVRO_HAVE_KLD01
/* The library's compare of a driver, or null for the built-in one. */
LdObject *libraryCompare(const ENGLDOBJ *ld) {
  auto *obj = ld ? static_cast<LdObject *>(ld->impl) : nullptr;
  return obj && obj->compare && obj->compareNoCase ? obj : nullptr;
}
#endif

/* A zero-terminated copy of n bytes: on the stack for key-sized texts. */
class TextArg {
 public:
  TextArg(const char *p, size_t n) {
    if (n < sizeof small_) {
      std::memcpy(small_, p, n);
      small_[n] = 0;
      ptr_ = small_;
    } else {
      big_.assign(p, n);
      ptr_ = big_.c_str();
    }
  }
  const char *c_str() const { return ptr_; }

 private:
  char small_[512];
  std::string big_;
  const char *ptr_;
};

} // namespace

int compareLdText(const ENGLDOBJ *ld, const char *a, size_t an, const char *b, size_t bn, bool ci) {
#ifdef KAVRO_HAVE_KLD01
  if (LdObject *obj = libraryCompare(ld)) {
    TextArg x(a, an), y(b, bn);
    int r = ci ? obj->compareNoCase(obj, x.c_str(), y.c_str()) : obj->compare(obj, x.c_str(), y.c_str());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
#endif
  (void)ld;
  return compareBytes(a, an, b, bn, ci);
}

std::string collationName(const ENGLDOBJ *ld, bool ci) {
  std::string name = "kv_bin";
#ifdef KAVRO_HAVE_KLD01
  if (libraryCompare(ld)) {
    name = "kv_ld_";
    for (const char *p = ld->name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
#endif
  return ci ? name + "_ci" : name;
}

Collation collationFor(const ENGLDOBJ *ld) {
  Collation c;
#ifdef KAVRO_HAVE_KLD01
  if (libraryCompare(ld)) {
    c.compareText = [ld](const std::string &a, const std::string &b, bool ci) {
      return compareLdText(ld, a.data(), a.size(), b.data(), b.size(), ci);
    };
    return c;
  }
#endif
  (void)ld;
  c.compareText = compareBinary;
  return c;
}

ENGRESULT convertLdText(const ENGLDOBJ *ld, bool toNative, char *dst, const char *src, size_t n,
                        uint16_t *lossy) {
  if (lossy) *lossy = 0;
  std::memmove(dst, src, n);
#ifdef KAVRO_HAVE_KLD01
  Drivers &d = drivers();
  /* Text inside the system is ANSI: an ANSI driver needs no conversion. */
  if (ld && ld->impl && ld->charSet != 2 && d.toPrim && d.toAlt) {
    auto *obj = static_cast<LdObject *>(ld->impl);
    std::string in(src, n);
    if (lossy && d.altInPrim && d.primInAlt)
      *lossy = (toNative ? d.altInPrim(obj, in.c_str(), static_cast<uint16_t>(n))
                         : d.primInAlt(obj, in.c_str(), static_cast<uint16_t>(n)))
                   ? 0
                   : 1;
    if (toNative)
      d.toPrim(obj, in.c_str(), dst, static_cast<uint16_t>(n));
    else
      d.toAlt(obj, in.c_str(), dst, static_cast<uint16_t>(n));
  }
#else
  (void)ld;
  (void)toNative;
#endif
  return ENGERR_NONE;
}

} // namespace kavro

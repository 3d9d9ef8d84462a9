/*
 * drivers.cpp - the DriverNameTable (children of "\DRIVERS" in store
 * order, at most 35) and the LangDriverInfo list (the engine's language
 * drivers, at most 256), with the conversions between a driver's name and
 * its description (see kavrocfg/drivers.h).
 *
 * The engine's language-driver record is read by field name: its kind, its
 * character set, its description and its name.
 */
#include <kavrocfg/drivers.h>
#include <kavrocfg/engine_calls.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/store.h>

#include <cstring>
#include <new>

namespace kavrocfg {

namespace {

void copyBounded(char *dst, const char *src, size_t size) {
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

/* The first entry whose `from` equals the text replaces it with its `to`.
 * (Comparing the later entries with the replaced text would chain a name
 * that reads like another driver's description into that driver.) */
void translate(char *text, bool byDescription) {
  LangDriverList &l = TheLangDrivers();
  if (!text[0] || !l.entries) return;
  for (uint16_t i = 0; i < l.count; ++i) {
    const LangDriverInfo &e = l.entries[i];
    const char *from = byDescription ? e.description : e.name;
    const char *to = byDescription ? e.name : e.description;
    if (SameText(from, text)) {
      std::strcpy(text, to);
      return;
    }
  }
}

} // namespace

DriverNameTable &TheDriverTable() {
  static DriverNameTable t{};
  return t;
}

LangDriverList &TheLangDrivers() {
  static LangDriverList l;
  return l;
}

void RebuildDriverTable() {
  DriverNameTable &t = TheDriverTable();
  std::memset(&t, 0, sizeof t);
  char name[kDriverNameLen];
  for (unsigned n = 0; n < kDriverSlots && NthChildName("\\DRIVERS", n, name) == 0; ++n) {
    copyBounded(t.names[n], name, kDriverNameLen);
    ++t.count;
  }
}

int LoadLangDrivers() {
  LangDriverList &l = TheLangDrivers();
  FreeLangDrivers();
  l.entries = new (std::nothrow) LangDriverInfo[kLangDrivers]();
  if (!l.entries) {
    ReportError(CFGERR_MEMORY);
    return 0;
  }
  eng::LdEnumStart();
  ENGLD ld = nullptr;
  while (l.count < kLangDrivers && eng::LdEnumNext(&ld) == ENGERR_NONE && ld) {
    LangDriverInfo &e = l.entries[l.count++];
    copyBounded(e.name, ld->name, sizeof e.name);
    copyBounded(e.description, ld->description, sizeof e.description);
    e.charSet = ld->charSet;
    e.kind = ld->kind;
  }
  return 1;
}

void FreeLangDrivers() {
  LangDriverList &l = TheLangDrivers();
  delete[] l.entries;
  l.entries = nullptr;
  l.count = 0;
  l.loaded = 0;
}

void LdDescriptionToName(char *text) { translate(text, true); }
void LdNameToDescription(char *text) { translate(text, false); }

} // namespace kavrocfg

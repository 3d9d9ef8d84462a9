/*
 * kavrocfg/drivers.h - the two reference lists beside the ConfigStore: the
 * names of the drivers configured under "\DRIVERS" (the DriverNameTable)
 * and the engine's language drivers with their descriptions (the
 * LangDriverInfo list).
 *
 * Configuration values name a language driver; the user sees and chooses
 * its description.  The driver table is refilled from the store after
 * every load and after a driver was added or deleted; the language-driver
 * list is read once when the main frame is built.
 */
#ifndef KAVROCFG_DRIVERS_H
#define KAVROCFG_DRIVERS_H

#include <cstddef>
#include <cstdint>

namespace kavrocfg {

constexpr size_t kDriverSlots = 35;   /* DriverNameTable slots */
constexpr size_t kDriverNameLen = 32; /* 31 characters and the terminator */
constexpr size_t kLangDrivers = 256;  /* LangDriverInfo entries */
constexpr size_t kLdTextLen = 20;     /* name and description, with zero */
constexpr uint16_t kLdKindDbase = 2;  /* usable with dBASE tables */

struct DriverNameTable {
  char names[kDriverSlots][kDriverNameLen];
  uint16_t count;
};

struct LangDriverInfo {
  char name[kLdTextLen];        /* as stored in configuration values */
  char description[kLdTextLen]; /* shown to the user */
  uint8_t charSet;              /* copied from the engine, not used */
  uint16_t kind;                /* kLdKindDbase: usable with dBASE tables */
};

struct LangDriverList {
  LangDriverInfo *entries = nullptr; /* kLangDrivers entries once loaded */
  uint16_t count = 0;
  uint16_t loaded = 0;
};

DriverNameTable &TheDriverTable();
LangDriverList &TheLangDrivers();

void RebuildDriverTable();
/* 1 loaded, 0 out of memory (error 2 reported). */
int LoadLangDrivers();
void FreeLangDrivers();
/* Replace the text in place (at most kLdTextLen - 1 characters are
 * written); an empty text or one that matches no entry stays. */
void LdDescriptionToName(char *text);
void LdNameToDescription(char *text);

} // namespace kavrocfg

#endif /* KAVROCFG_DRIVERS_H */

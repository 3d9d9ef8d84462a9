/*
 * ldinternal.h - shared helpers of the language-driver library: byte
 * reading, table geometry, the library lock and the few platform services
 * (profile, library resources, files, task identity) the loader needs.
 */
#pragma once

#include "kld01.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <win/le.h>

namespace kld {

/* Fixed sizes of tables 0..12 where the format fixes them (0 = variable). */
inline uint32_t fixedTableSize(unsigned t) {
  switch (t) {
  case 3:
  case 4: return 0;
  case 5:
  case 6:
  case 10:
  case 11: return 512;
  default: return 256;
  }
}

/* Size of table t from the offset array: entry t+1 minus entry t, or 256
 * where the array has no entry t+1.  Returns -1 when the array has no entry
 * t or the entries run backwards. */
inline long tableSpan(const LdObject *o, unsigned t) {
  if (!o->offsets || t >= o->header.count) return -1;
  if (t + 1 >= o->header.count) return 256;
  long d = (long)o->offsets[t + 1] - (long)o->offsets[t];
  return d < 0 ? -1 : d;
}

/* One lock serialises every operation on the object list, the client count
 * and the file-search state. */
std::recursive_mutex &libraryLock();

/* Platform services. */
struct Resource {
  const uint8_t *data = nullptr;
  uint32_t size = 0;
  uintptr_t handle = 0; /* the loaded resource, released by libReleaseResource */
};
void *libOpen(const char *name); /* nullptr on failure */
void libClose(void *module);
bool libFindResource(void *module, uint16_t type, const char *name, Resource *out); /* loaded and locked */
void libReleaseResource(const Resource &r);
bool libLoadString(void *module, uint16_t id, char *buf, size_t cap); /* false: missing */
std::string profileLdPath();                                          /* [Vostrel Language Drivers] LDPATH */
uintptr_t currentTask();

/* Files: case-blind open of a DOS-style or native path, read-only. */
int fileOpen(const char *path, int *err); /* fd (> 0) or -1 with *err */
void fileClose(int fd);
bool fileSeek(int fd, uint32_t pos);
long fileRead(int fd, void *buf, uint32_t n); /* bytes read or -1 */
long fileSize(int fd);
/* Directory + separator + stem + ext; false when the result would not fit. */
std::string joinDriverPath(const std::string &dir, const char *stem, const char *ext);
/* The stems of the files matching dir/"*.ld" (case-blind), sorted. */
bool listDriverFiles(const std::string &dir, std::vector<std::string> *stems);

/* A driver name from a caller: 1..8 characters, no separators, no dots. */
bool validDriverName(const char *name);

/* The library's own blocks (objects, tables, offset arrays): allocated like
 * LDCALLOC's, but LDFREE refuses them, so a client cannot free what an
 * object still uses. */
void *libAlloc(uint16_t count, uint16_t size); /* zero-filled; nullptr when 0 or over 65535 bytes */
void libFree(void *block);

/* Default library name. */
extern const char kDefaultLibrary[];

} // namespace kld

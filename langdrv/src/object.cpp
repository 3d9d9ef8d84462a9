/*
 * object.cpp - loading, sharing and releasing language-driver objects.
 *
 * An LdObject is built from a driver file or a type-1001 resource: the
 * 61-byte header, the offset array behind it, tables 0-4 as one block and
 * the optional tables 5-12 the caller's flag byte asks for.  Objects with
 * the same id, revision and name are one object, counted by `usage`; the
 * list of objects is global to the library.  Every offset and size is
 * checked against the driver's length before a byte is read, so a corrupt
 * or truncated driver is refused with LD_ERR_READ and never read past its
 * end.  One recursive lock serialises the list, the client count and the
 * file-search state.
 *
 * Calls that manage objects (unload, table loads and tests, usage, table
 * addresses, the list walk) accept only objects this library made and has
 * not freed; the character, compare and conversion calls trust their
 * caller, as they run per byte.
 *
 * Holders are also counted per task, so that the last LDEXIT frees only
 * the holds of the clients that registered: an object held by a task that
 * never called LDINIT survives it.
 */
#include "ldinternal.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

using namespace kld;

namespace {

// Driver bytes reach an object along one path: a public load opens a file or resource, checks that
// the 61 header bytes can be read, and hands a fresh object to finishLoad, which either folds it
// into a listed twin or fills and lists it. Later table loads go through the object's tableLoader,
// which reuses a source still open from the load or reopens the recorded one; both kinds end in
// readTable. Usage and the per-task holds move together, and destroy is where an object ends. The
// enumeration calls walk the library's name strings first and the driver directory after them.
LdObject *gHead = nullptr;
uint16_t gClients = 0;
// An entry that falls to 0 stays until the last LDEXIT, because its presence, not its count, marks
// a task whose holds are to be dropped.
std::map<uintptr_t, int> gRegistered;                        /* task -> LDINIT count */
// Kept in step with usage: each place that moves an object's usage by one also adds or drops one
// hold, and LDEXIT sets usage back to the sum of the holds that remain.
std::map<const LdObject *, std::map<uintptr_t, int>> gHolds; /* object -> task -> holds */
// Looked up by address alone, so a stale pointer can be refused without reading the memory it
// points to.
std::set<const LdObject *> gLive;                            /* objects allocated here and not yet freed */

/* A pointer a caller hands back: only objects of this library are touched. */
bool isLive(const LdObject *o) { return o && gLive.count(o) != 0; }

// Entered in gLive at once, before the object is listed, because the table loaders called during
// the load refuse an object that is not live. Usage, loaded and the table pointers are read later
// without being set first, so the storage must come zeroed.
LdObject *newObject() {
  LdObject *o = static_cast<LdObject *>(libAlloc(1, sizeof(LdObject)));
  if (o) gLive.insert(o);
  return o;
}

void freeObject(LdObject *o) {
  gLive.erase(o);
  libFree(o);
}

void addHold(const LdObject *o) { ++gHolds[o][currentTask()]; }

// The count goes down even when the caller holds nothing itself. With holds of 1 for task A and 3
// for task B, a release from task C leaves B with 2, so the sum still matches usage.
void dropHold(const LdObject *o) {
  auto it = gHolds.find(o);
  if (it == gHolds.end() || it->second.empty()) return;
  auto &m = it->second;
  auto h = m.find(currentTask());
  if (h == m.end()) { /* handed across tasks: take it from the largest holder */
    h = m.begin();
    for (auto j = m.begin(); j != m.end(); ++j)
      if (j->second > h->second) h = j;
  }
  if (--h->second <= 0) m.erase(h);
}

bool isListed(const LdObject *o) {
  for (LdObject *p = gHead; p; p = p->next)
    if (p == o) return true;
  return false;
}

// Searches listed objects only, so one that is still loading, or whose load failed, cannot be
// shared.
LdObject *findIdentity(const LdHeader &h) {
  for (LdObject *p = gHead; p; p = p->next) {
    if (p->header.id == h.id && p->header.revision == h.revision &&
        std::strncmp(p->header.name, h.name, sizeof h.name) == 0)
      return p;
  }
  return nullptr;
}

// Walks the links rather than the nodes, so removing the head needs no case of its own. An object
// that is not in the list leaves it unchanged.
void unlink(LdObject *o) {
  for (LdObject **pp = &gHead; *pp; pp = &(*pp)->next) {
    if (*pp == o) {
      *pp = o->next;
      o->next = nullptr;
      return;
    }
  }
}

void appendListed(LdObject *o) {
  LdObject **pp = &gHead;
  while (*pp) pp = &(*pp)->next;
  o->next = nullptr;
  *pp = o;
}

// Fields are picked by byte offset, so neither the layout of LdHeader nor the machine's byte order
// matters. The last word starts at 59 and ends the 61 bytes.
void parseHeader(const uint8_t *b, LdHeader *h) {
  h->id = CvGetLe16(b + 0);
  h->country = CvGetLe16(b + 2);
  h->primaryCodePage = CvGetLe16(b + 4);
  h->alternateCodePage = CvGetLe16(b + 6);
  h->family = CvGetLe16(b + 8);
  h->primaryCharSet = b[10];
  h->alternateCharSet = b[11];
  h->collation = b[12];
  h->compareKind = b[13];
  h->version = b[14];
  h->reserved = b[15];
  h->revision = b[16];
  std::memcpy(h->description, b + 17, 20);
  // The text fields are 20 bytes wide and may arrive unterminated; forcing the last byte to zero
  // keeps 19 characters at most.
  h->description[19] = 0;
  std::memcpy(h->name, b + 37, 20);
  h->name[19] = 0;
  h->supported = CvGetLe16(b + 57);
  h->count = CvGetLe16(b + 59);
}

/* ---- the source a table is read from: an open file or a resource reader ---- */

struct Source {
  // Ignored whenever rd is set.
  int fd = 0;             /* file source */
  LdSearch *rd = nullptr; /* resource source */
  uint32_t length = 0;    /* bytes of the driver available in the source */
};

/* 0, -1 for a failed seek, LD_ERR_READ for a short read or a range outside the driver. */
int readAt(const Source &s, uint32_t pos, void *buf, uint32_t n) {
  // Added in 64 bits because a 32-bit sum could wrap: position 0xFFFFFFFF plus 2 would come out as
  // 1 and pass the test.
  if ((uint64_t)pos + n > s.length) return LD_ERR_READ;
  if (s.rd) {
    std::memcpy(buf, static_cast<const uint8_t *>(s.rd->data) + pos, n);
    s.rd->position = (uint16_t)(pos + n);
    return 0;
  }
  if (!fileSeek(s.fd, pos)) return -1;
  return fileRead(s.fd, buf, n) == (long)n ? 0 : LD_ERR_READ;
}

// Leaves the reader either fully open or with no module, so a caller has nothing to close after a
// failure.
uint16_t openReader(LdSearch *rd) {
  rd->module = libOpen(rd->library ? rd->library : kDefaultLibrary);
  if (!rd->module) return LD_ERR_NOTFOUND;
  Resource r;
  if (!libFindResource(rd->module, 1001, rd->name, &r)) {
    libClose(rd->module);
    rd->module = nullptr;
    return LD_ERR_NOTFOUND;
  }
  rd->owner = r.handle;
  rd->data = r.data;
  rd->size = r.size;
  rd->position = 0;
  return 0;
}

void closeReader(LdSearch *rd) {
  if (!rd) return;
  if (rd->owner) {
    // Only the handle is filled in, as libReleaseResource looks at nothing else.
    Resource r;
    r.handle = rd->owner;
    libReleaseResource(r);
  }
  // Closed after the resource is released, since the resource belongs to this module. The fields
  // are then cleared, so a second close does nothing.
  if (rd->module) libClose(rd->module);
  rd->module = nullptr;
  rd->owner = 0;
  rd->data = nullptr;
  rd->size = 0;
}

// Tables 1 to 4 point into the block that starts at table 0, so asking for any of the five frees
// the one block and drops all five. That also lets destroy call this for every table number in
// turn.
void freeTable(LdObject *o, unsigned t) {
  if (t <= 4) {
    if (o->tables[0]) libFree(o->tables[0]);
    for (unsigned k = 0; k <= 4; ++k) o->tables[k] = nullptr;
    o->loaded &= (uint16_t)~LD_BITS_TABLES0_4;
    return;
  }
  if (o->tables[t]) {
    if (t == 10 || t == 11) {
      // The conversion pointers are aliases of tables 10 and 11 and would dangle once the table is
      // freed.
      const uint16_t *p = reinterpret_cast<const uint16_t *>(o->tables[t]);
      if (o->ansiToOem == p) o->ansiToOem = nullptr;
      if (o->oemToAnsi == p) o->oemToAnsi = nullptr;
    }
    libFree(o->tables[t]);
    o->tables[t] = nullptr;
  }
  o->loaded &= (uint16_t)~LD_BIT_TABLE(t);
}

/* Read table t from an open source into the object. */
int readTable(LdObject *o, unsigned t, const Source &src) {
  if (!o->offsets) return LD_ERR_READ;
  if (t >= 5) {
    // The offset array has count entries, so a table number at or beyond it has no offset to look
    // up.
    if (t >= o->header.count) return LD_ERR_READ;
    uint32_t size = fixedTableSize(t);
    uint32_t off = o->offsets[t];
    if ((uint64_t)off + size > src.length) return LD_ERR_READ;
    uint8_t *buf = static_cast<uint8_t *>(libAlloc(1, (uint16_t)size));
    if (!buf) return LD_ERR_MEMORY;
    int rc = readAt(src, off, buf, size);
    if (rc) {
      libFree(buf);
      return rc;
    }
    if (size == 512) { /* weights and conversion entries: little-endian words */
      uint16_t *w = reinterpret_cast<uint16_t *>(buf);
      // Converting in place works because each word is written over the same two bytes it was just
      // read from.
      for (unsigned i = 0; i < 256; ++i) w[i] = CvGetLe16(buf + 2 * i);
    }
    o->tables[t] = buf;
    o->loaded |= LD_BIT_TABLE(t);
    return 0;
  }
  /* Tables 0-4: one block from the offset of table 0. */
  if (o->header.count < 5) return LD_ERR_READ;
  long span[5];
  uint32_t total = 0;
  for (unsigned k = 0; k < 5; ++k) {
    span[k] = tableSpan(o, k);
    // Tables 0 to 2 must have at least 256 bytes, one for every byte value; tables 3 and 4 may be
    // any length that is not negative.
    if (span[k] < 0 || (k <= 2 && span[k] < 256)) return LD_ERR_READ;
    total += (uint32_t)span[k];
  }
  uint32_t off = o->offsets[0];
  if ((uint64_t)off + total > src.length) return LD_ERR_READ;
  // The allocator is handed a 16-bit size, so a larger total would be cut short and the read would
  // overrun the block.
  if (total > 0xFFFFu) return LD_ERR_MEMORY;
  uint8_t *block = static_cast<uint8_t *>(libAlloc(1, (uint16_t)total));
  if (!block) return LD_ERR_MEMORY;
  int rc = readAt(src, off, block, total);
  if (rc) {
    libFree(block);
    return rc;
  }
  // The spans are laid end to end: with spans of 256, 256, 256, 9 and 18 the block is 795 bytes,
  // table 3 starts at 768 and table 4 at 777.
  uint32_t at = 0;
  for (unsigned k = 0; k < 5; ++k) {
    o->tables[k] = block + at;
    at += (uint32_t)span[k];
  }
  o->loaded |= LD_BITS_TABLES0_4;
  return 0;
}

/* Table loader of resource drivers. */
uint16_t resourceTableLoader(LdObject *o, uint16_t t) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (!isLive(o)) return LD_ERR_NOTFOUND;
  if (LDISOBJTABLELOADED(o, t)) return 0;
  if (!LDISOBJTABLESUPPORTED(o, t)) return LD_ERR_UNSUPPORTED;
  LdSearch own{};
  bool openedHere = false;
  LdSearch *rd = o->reader;
  // A reader is attached only while a load is running. A later call opens its own from the name in
  // the driver's header and the library recorded in source.
  if (!rd) {
    std::memcpy(own.name, o->header.name, sizeof own.name);
    own.name[sizeof own.name - 1] = 0;
    own.library = o->source[0] ? o->source : nullptr;
    if (openReader(&own)) return LD_ERR_NOTFOUND;
    rd = &own;
    openedHere = true;
  }
  Source src;
  src.rd = rd;
  src.length = rd->size;
  int rc = readTable(o, t, src);
  // After success an attached reader stays open for the next table of the same load. After a
  // failure it is closed and detached here, so the load's own closing step finds nothing left to
  // close.
  if (rc || openedHere) {
    closeReader(rd);
    if (rd == o->reader) o->reader = nullptr;
  }
  return (uint16_t)rc;
}

// The compare members follow the driver's compareKind, while the binaryCompare members are the
// plain routines for every driver, so a caller can always reach those.
void setCompareRoutines(LdObject *o) {
  if (o->header.compareKind == LD_COMPARE_BINARY) {
    o->compare = LDSTRCMP_;
    o->compareNoCase = LDSTRCMPI_;
    o->compareN = LDSTRNCMP_;
    o->compareNNoCase = LDSTRNCMPI_;
  } else {
    o->compare = LDSTRCOLL_;
    o->compareNoCase = LDSTRCOLLI_;
    o->compareN = LDSTRNCOLL_;
    o->compareNNoCase = LDSTRNCOLLI_;
  }
  o->binaryCompare = LDSTRCMP_;
  o->binaryCompareNoCase = LDSTRCMPI_;
  o->binaryCompareN = LDSTRNCMP_;
  o->binaryCompareNNoCase = LDSTRNCMPI_;
  o->countedCompare = LDEXSTRCMP_;
}

/* Optional tables in the order of the flag bits' loading. */
const struct {
  uint8_t bit;
  uint8_t table;
} kFlagOrder[] = {{0x02, 6}, {0x01, 5}, {0x04, 7}, {0x08, 8}, {0x10, 9}, {0x20, 10}, {0x40, 11}, {0x80, 12}};

// Flags 0x21 load table 5 and then table 10. The first error stops the loop, and tables loaded
// before it stay with the object. The calls go through the object's own loader, which for a shared
// object may be of another kind than the current load.
uint16_t loadFlagged(LdObject *o, uint8_t flags) {
  for (const auto &f : kFlagOrder) {
    if (!(flags & f.bit) || LDISOBJTABLELOADED(o, f.table)) continue;
    uint16_t rc = o->tableLoader(o, f.table);
    if (rc) return rc;
  }
  return 0;
}

void setConversionPointers(LdObject *o, uint8_t flags) {
  bool both = LDISOBJTABLELOADED(o, 10) && LDISOBJTABLELOADED(o, 11);
  // Proceeds when the flags ask for table 11, or when tables 10 and 11 are both present from this
  // or an earlier load. Otherwise the pointers keep their earlier values.
  if (!(flags & 0x40) && !both) return;
  const uint16_t *t10 = reinterpret_cast<const uint16_t *>(o->tables[10]);
  const uint16_t *t11 = reinterpret_cast<const uint16_t *>(o->tables[11]);
  o->ansiToOem = t11;
  o->oemToAnsi = t10;
  // Table 10 converts from the driver's primary set to its alternate one. It therefore serves
  // ansiToOem when the primary set is ANSI and the alternate is OEM, and oemToAnsi in every other
  // case.
  if (o->header.primaryCharSet == LD_CHARSET_ANSI && o->header.alternateCharSet == LD_CHARSET_OEM) {
    o->ansiToOem = t10;
    o->oemToAnsi = t11;
  }
}

/* Free everything of an object, whatever its usage. */
void destroy(LdObject *o) {
  for (unsigned t = 0; t < LD_TABLE_COUNT; ++t) freeTable(o, t);
  // The offset array goes after the tables, and the unlinking and the hold record before
  // freeObject, since the list must not keep a pointer to freed memory.
  if (o->offsets) libFree(o->offsets);
  o->offsets = nullptr;
  if (isListed(o)) unlink(o);
  gHolds.erase(o);
  freeObject(o);
}

/* Release one hold as LDUNLOADOBJ does; a new (unlisted) object is freed. */
void release(LdObject *o) {
  if (o->usage >= 2) {
    --o->usage;
    dropHold(o);
    return;
  }
  destroy(o);
}

/* Steps shared by the file and resource loads once the header is read:
 * sharing, the offset array, compare routines, tables and listing. */
uint16_t finishLoad(LdObject **out, LdObject *fresh, const Source &src, uint8_t flags, const char *sourceName,
                    uint8_t kind, LdTableLoaderFn loader, void (*closeSource)(LdObject *)) {
  // From here o is the object the caller will get: the fresh one, or the listed twin that replaces
  // it.
  LdObject *o = fresh;
  bool isNew = true;
  if (LdObject *listed = findIdentity(fresh->header)) {
    if (listed->usage == 0xFFFF) { /* the count would wrap to 0 and free a held object */
      closeSource(fresh);
      freeObject(fresh);
      return LD_ERR_MEMORY;
    }
    ++listed->usage;
    addHold(listed);
    // The listed object takes over the open source, so its loader can read missing tables from it
    // and closeSource(o) below closes it. The fresh object gives it up before being freed, leaving
    // one owner.
    listed->file = fresh->file;
    listed->reader = fresh->reader;
    fresh->file = 0;
    fresh->reader = nullptr;
    freeObject(fresh);
    o = listed;
    isNew = false;
  }
  uint16_t rc = 0;
  if (isNew) {
    if (o->header.version != 1) {
      rc = LD_ERR_VERSION;
    } else {
      std::strncpy(o->source, sourceName, LD_SOURCE_SIZE - 1);
      o->sourceKind = kind;
      o->tableLoader = loader;
      o->offsets = o->header.count ? static_cast<uint16_t *>(libAlloc(o->header.count, 2)) : nullptr;
      if (!o->offsets) {
        // A driver that declares no offsets is a bad driver, reported as a read error rather than
        // as lack of memory.
        rc = o->header.count ? LD_ERR_MEMORY : LD_ERR_READ;
      } else {
        uint32_t bytes = 2u * o->header.count;
        // The array is read as raw bytes and then decoded entry by entry, which gives the right
        // values on a machine of either byte order.
        uint8_t *raw = static_cast<uint8_t *>(libAlloc(o->header.count, 2));
        if (!raw) {
          rc = LD_ERR_MEMORY;
        } else {
          int r = readAt(src, LD_HEADER_SIZE, raw, bytes);
          rc = r ? LD_ERR_READ : 0;
          for (unsigned i = 0; !rc && i < o->header.count; ++i) o->offsets[i] = CvGetLe16(raw + 2 * i);
          libFree(raw);
        }
      }
    }
  }
  if (!rc) {
    setCompareRoutines(o);
    // Asking for table 0 brings in the whole block of tables 0 to 4. The loader first checks the
    // supported word, so a driver that does not declare all five fails here as unsupported. A
    // shared object already has them.
    if (isNew) rc = o->tableLoader(o, 0);
    if (!rc) rc = loadFlagged(o, flags);
  }
  // Must come before release, which may free o. It runs on success too, because a resource reader
  // lives on the stack of loadFromResource and must not stay attached after the load.
  closeSource(o);
  if (rc) {
    // A new object still has usage 0 and is destroyed. A shared one was raised to at least 2
    // above, so it only loses the hold just added and its other holders keep it.
    release(o);
    return rc;
  }
  setConversionPointers(o, flags);
  if (isNew) {
    o->reservedPtr = nullptr;
    // Listed last, so a walk or a later load finds only objects whose load has completed.
    appendListed(o);
    o->usage = 1;
    addHold(o);
  }
  *out = o;
  return 0;
}

void closeFileSource(LdObject *o) {
  if (o->file) fileClose(o->file);
  o->file = 0;
}

void closeReaderSource(LdObject *o) {
  closeReader(o->reader);
  o->reader = nullptr;
}

/* Resource load by name in a library. */
uint16_t loadFromResource(LdObject **out, const char *name, uint8_t flags, const char *library) {
  *out = nullptr;
  const char *lib = library ? library : kDefaultLibrary;
  // The name must fit in the object's source field with its terminator, as later table loads
  // reopen the library by that copy.
  if (std::strlen(lib) >= LD_SOURCE_SIZE) return LD_ERR_NOTFOUND;
  LdObject *o = newObject();
  if (!o) return LD_ERR_MEMORY;
  LdSearch rd{};
  std::strncpy(rd.name, name, sizeof rd.name - 1);
  rd.library = lib;
  if (openReader(&rd)) {
    freeObject(o);
    return LD_ERR_NOTFOUND;
  }
  o->reader = &rd;
  Source src;
  src.rd = &rd;
  src.length = rd.size;
  uint8_t head[LD_HEADER_SIZE];
  if (readAt(src, 0, head, LD_HEADER_SIZE)) {
    closeReader(&rd);
    freeObject(o);
    return LD_ERR_READ;
  }
  parseHeader(head, &o->header);
  return finishLoad(out, o, src, flags, lib, LD_SOURCE_RESOURCE, resourceTableLoader, closeReaderSource);
}

/* File phase of the enumeration: the library's one search state. */
struct FileSearch {
  std::vector<std::string> stems;
  size_t next = 0;
  // Stamped into each search as it starts. A newer enumeration raises it, so an older search is
  // refused instead of stepping through a list that has been replaced.
  uint16_t generation = 0;
} gFileSearch;

uint16_t filePhaseStart(LdSearch *s) {
  std::string dir = profileLdPath();
  // Cleared before anything can fail, so filePhaseNext refuses a search whose start did not
  // succeed.
  s->owner = 0;
  s->data = nullptr;
  if (dir.empty()) return LD_ERR_NOTFOUND;
  gFileSearch.stems.clear();
  gFileSearch.next = 0;
  ++gFileSearch.generation;
  listDriverFiles(dir, &gFileSearch.stems);
  if (gFileSearch.stems.empty()) return LD_ERR_NOTFOUND;
  s->owner = currentTask();
  s->data = &gFileSearch;
  s->position = gFileSearch.generation;
  std::strncpy(s->name, gFileSearch.stems[0].c_str(), sizeof s->name - 1);
  s->name[sizeof s->name - 1] = 0;
  // The start already hands out the first stem, so the next call continues at index 1.
  gFileSearch.next = 1;
  return 0;
}

// Continues only for the task that started the search, and only while that search is the latest.
// At the end it clears the stamp, so further calls keep answering not found.
uint16_t filePhaseNext(LdSearch *s) {
  if (s->data != &gFileSearch || s->owner != currentTask() || s->position != gFileSearch.generation)
    return LD_ERR_NOTFOUND;
  if (gFileSearch.next >= gFileSearch.stems.size()) {
    s->owner = 0;
    s->data = nullptr;
    return LD_ERR_NOTFOUND;
  }
  std::strncpy(s->name, gFileSearch.stems[gFileSearch.next++].c_str(), sizeof s->name - 1);
  s->name[sizeof s->name - 1] = 0;
  return 0;
}

} // namespace

extern "C" {

KLD01_API int16_t LDINIT(uint16_t versionHigh, uint16_t versionLow) {
  if (versionHigh != 1 || versionLow != 1) return -1;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  ++gClients;
  ++gRegistered[currentTask()];
  return 0;
}

// Calls with no client registered do nothing. Until the client count reaches 0 only the counters
// change; objects are looked at just once, on the last exit.
KLD01_API void LDEXIT(void) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (gClients == 0) return;
  auto r = gRegistered.find(currentTask());
  if (r != gRegistered.end() && --r->second <= 0) r->second = 0;
  if (--gClients != 0) return;
  /* The last client left: drop the holds of every task that registered;
     * objects still held by other tasks stay, with their remaining count. */
  LdObject *o = gHead;
  while (o) {
    // Fetched first, because destroy frees o together with its link.
    LdObject *next = o->next;
    int remaining = 0;
    auto h = gHolds.find(o);
    if (h != gHolds.end()) {
      for (auto it = h->second.begin(); it != h->second.end();) {
        // If task A registered and holds 2, and task B did not and holds 1, A's entry is erased
        // and the object stays with usage 1.
        if (gRegistered.count(it->first)) {
          it = h->second.erase(it);
        } else {
          remaining += it->second;
          ++it;
        }
      }
    }
    if (remaining > 0) {
      o->usage = (uint16_t)remaining;
    } else {
      o->usage = 0;
      destroy(o);
    }
    o = next;
  }
  gRegistered.clear();
}

KLD01_API uint16_t LDLOADOBJ(LdObject **out, const char *path, const uint8_t *flags) {
  if (!out) return LD_ERR_NOTFOUND;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  *out = nullptr;
  // The path is kept in the object's source field for later table loads, so one that does not fit
  // is refused before anything is opened.
  if (!path || !*path || std::strlen(path) >= LD_SOURCE_SIZE) return LD_ERR_OPEN;
  LdObject *o = newObject();
  if (!o) return LD_ERR_MEMORY;
  int err = 0;
  int fd = fileOpen(path, &err);
  if (fd < 0) {
    freeObject(o);
    return LD_ERR_OPEN;
  }
  o->file = (uint16_t)fd;
  Source src;
  src.fd = fd;
  long len = fileSize(fd);
  // An unknown size counts as 0, which makes the header read below fail its range check and the
  // load end in a read error.
  src.length = len < 0 ? 0 : (uint32_t)len;
  uint8_t head[LD_HEADER_SIZE];
  if (readAt(src, 0, head, LD_HEADER_SIZE)) { /* a failed seek is a read error here */
    fileClose(fd);
    freeObject(o);
    return LD_ERR_READ;
  }
  parseHeader(head, &o->header);
  return finishLoad(out, o, src, flags ? *flags : 0, path, LD_SOURCE_FILE, LDLOADOBJTABLE, closeFileSource);
}

// Tries the library first and, on any failure there, the driver directory. The error returned is
// then that of the file attempt, or not found when no directory is set. LDLOADOBJ takes the lock
// again, which the recursive mutex allows.
KLD01_API uint16_t LDLOADRESOBJ(LdObject **out, const char *name, const uint8_t *flags, const char *library) {
  if (!out) return LD_ERR_NOTFOUND;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  *out = nullptr;
  if (!validDriverName(name)) return LD_ERR_NOTFOUND;
  uint8_t f = flags ? *flags : 0;
  if (loadFromResource(out, name, f, library) == 0) return 0;
  std::string dir = profileLdPath();
  if (dir.empty()) return LD_ERR_NOTFOUND;
  std::string path = joinDriverPath(dir, name, ".ld");
  return LDLOADOBJ(out, path.c_str(), &f);
}

// The caller's pointer is set to null only when this call frees the object. While other holds
// remain it is left alone, though the caller's own hold is gone.
KLD01_API uint16_t LDUNLOADOBJ(LdObject **obj) {
  if (!obj || !*obj) return 0;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  LdObject *o = *obj;
  if (!isLive(o)) return 0; /* unknown or already freed: refused, never touched */
  if (o->usage >= 2) {
    --o->usage;
    dropHold(o);
    return 0;
  }
  destroy(o);
  *obj = nullptr;
  return 0;
}

KLD01_API uint16_t LDLOADOBJTABLE(LdObject *o, uint16_t t) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (!isLive(o)) return LD_ERR_NOTFOUND;
  // Lets a caller use this entry for both kinds of object without knowing where the driver came
  // from.
  if (o->sourceKind == LD_SOURCE_RESOURCE) return resourceTableLoader(o, t);
  if (LDISOBJTABLELOADED(o, t)) return 0;
  if (!LDISOBJTABLESUPPORTED(o, t)) return LD_ERR_UNSUPPORTED;
  bool openedHere = false;
  int fd = o->file;
  // A file number is attached only during a load; at other times 0 means the recorded path has to
  // be opened for this one table.
  if (!fd) {
    int err = 0;
    fd = fileOpen(o->source, &err);
    if (fd < 0) return (uint16_t)err;
    openedHere = true;
  }
  Source src;
  src.fd = fd;
  long len = fileSize(fd);
  src.length = len < 0 ? 0 : (uint32_t)len;
  int rc = readTable(o, t, src);
  if (rc || openedHere) {
    fileClose(fd);
    // Cleared along with the close, so that after a failed table the load's closing step does not
    // close the same file number twice.
    o->file = 0;
  }
  // A failed seek is -1 inside and reaches the caller as 0xFFFF.
  return (uint16_t)rc;
}

KLD01_API uint16_t LDUNLOADOBJTABLE(LdObject *o, uint16_t t) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (!isLive(o) || t >= LD_TABLE_COUNT) return 0;
  // Another holder may be using the table, so a shared object keeps it. The result is 0 either
  // way; LDISOBJTABLELOADED tells whether the table went.
  if (o->usage >= 2) return 0;
  freeTable(o, t);
  return 0;
}

// Makes the optional tables match the flags: set bits are loaded, clear ones unloaded. Tables 0 to
// 4 have no flag and are not touched. Loader errors are not passed on, and a shared object keeps
// tables whose bit is clear.
KLD01_API uint16_t LDRESETOBJTABLES(LdObject *o, const uint8_t *flags) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (!isLive(o)) return 0;
  uint8_t f = flags ? *flags : 0;
  for (const auto &e : kFlagOrder) {
    if (f & e.bit) {
      if (o->tableLoader) o->tableLoader(o, e.table);
    } else {
      LDUNLOADOBJTABLE(o, e.table);
    }
  }
  return 0;
}

static uint16_t tableBitTest(uint16_t word, uint16_t t) {
  // The five tables come and go as one block, so a word with only some of their bits counts as
  // having none.
  if (t <= 4) return (word & LD_BITS_TABLES0_4) == LD_BITS_TABLES0_4;
  if (t < LD_TABLE_COUNT) return (word & LD_BIT_TABLE(t)) != 0;
  return 0;
}

KLD01_API uint16_t LDISOBJTABLESUPPORTED(LdObject *o, uint16_t t) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  return isLive(o) ? tableBitTest(o->header.supported, t) : 0;
}

KLD01_API uint16_t LDISOBJTABLELOADED(LdObject *o, uint16_t t) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  return isLive(o) ? tableBitTest(o->loaded, t) : 0;
}

KLD01_API uint16_t LDWHICHOBJTABLESSUPPORTED(LdObject *o) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  return isLive(o) ? o->header.supported : 0;
}

KLD01_API uint16_t LDWHICHOBJTABLESLOADED(LdObject *o) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  return isLive(o) ? o->loaded : 0;
}

KLD01_API void *LDGETOBJTABLEADDR(LdObject *o, const uint16_t *mask) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (!isLive(o) || !mask) return nullptr;
  // With several bits in the mask the first match in this order wins: a mask for tables 5 and 6
  // gives table 6. The search stops there, so the result is null if that table is not loaded, even
  // when another requested one is.
  static const uint8_t order[] = {0, 1, 2, 6, 5, 7, 8, 9, 10, 11, 12, 3, 4};
  for (uint8_t t : order)
    if (*mask & LD_BIT_TABLE(t)) return o->tables[t];
  return nullptr;
}

KLD01_API LdObject *LDFINDFIRSTLDOBJ(void) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  return gHead;
}

// A freed object has no successor to report, so a caller that unloads while walking must fetch the
// next object first.
KLD01_API LdObject *LDFINDNEXTLDOBJ(LdObject *o) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  return isLive(o) ? o->next : nullptr;
}

KLD01_API uint16_t LDGETLDOBJUSAGE(LdObject *o) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  return isLive(o) ? o->usage : 0;
}

KLD01_API uint16_t LDINCLDOBJUSAGE(LdObject *o) {
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (!isLive(o)) return 0;
  // No hold is added in this case either, so the returned count is unchanged and the caller has
  // gained nothing to release.
  if (o->usage == 0xFFFF) return o->usage; /* full: never wraps to 0 */
  ++o->usage;
  addHold(o);
  return o->usage;
}

// Hands back the 61 bytes as they stand in the file, undecoded, so words are still little-endian
// and the text fields may lack a terminator. No object is made and the list is not touched.
KLD01_API int16_t LDREADOBJINFO(void *header61, const char *path) {
  if (!header61 || !path) return ENOENT;
  int err = 0;
  int fd = fileOpen(path, &err);
  if (fd < 0) return (int16_t)err;
  int16_t rc = 0;
  if (!fileSeek(fd, 0))
    rc = -1;
  else if (fileRead(fd, header61, LD_HEADER_SIZE) != LD_HEADER_SIZE)
    rc = (int16_t)LD_ERR_READ;
  fileClose(fd);
  return rc;
}

KLD01_API int16_t LDREADRESOBJINFO(void *header61, const char *name, const char *library) {
  if (!header61 || !validDriverName(name)) return (int16_t)LD_ERR_NOTFOUND;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  LdSearch rd{};
  std::strncpy(rd.name, name, sizeof rd.name - 1);
  rd.library = library;
  if (openReader(&rd) == 0) {
    bool whole = rd.size >= LD_HEADER_SIZE;
    if (whole) std::memcpy(header61, rd.data, LD_HEADER_SIZE);
    closeReader(&rd);
    // A resource that exists but is too short ends the call with a read error; the driver
    // directory is tried only when the resource is not found.
    return whole ? 0 : (int16_t)LD_ERR_READ;
  }
  std::string dir = profileLdPath();
  if (dir.empty()) return (int16_t)LD_ERR_NOTFOUND;
  return LDREADOBJINFO(header61, joinDriverPath(dir, name, ".LD").c_str());
}

KLD01_API uint16_t LDFINDFIRSTRESOBJ(LdSearch *s) {
  if (!s) return LD_ERR_NOTFOUND;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  s->name[0] = 0;
  s->data = nullptr;
  // A module already open in the search is used again. It stays open between calls and is closed
  // when the name strings run out.
  if (!s->module) {
    s->module = libOpen(s->library ? s->library : kDefaultLibrary);
    if (!s->module) return LD_ERR_NOTFOUND;
  }
  s->id = 101;
  if (libLoadString(s->module, s->id, s->name, sizeof s->name)) {
    s->id = 102;
    return 0;
  }
  libClose(s->module);
  s->module = nullptr;
  return filePhaseStart(s);
}

// The name strings are read by rising id from 101, and the first id without a string ends that
// phase. The same call then moves on to the driver files, so the caller sees one continuous
// sequence.
KLD01_API uint16_t LDFINDNEXTRESOBJ(LdSearch *s) {
  if (!s) return LD_ERR_NOTFOUND;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  if (s->module) {
    if (libLoadString(s->module, s->id, s->name, sizeof s->name)) {
      ++s->id;
      return 0;
    }
    libClose(s->module);
    s->module = nullptr;
    return filePhaseStart(s);
  }
  return filePhaseNext(s);
}

KLD01_API int16_t LDGETRESNAMEBYID(LdSearch *s) {
  if (!s) return (int16_t)LD_ERR_NOTFOUND;
  std::lock_guard<std::recursive_mutex> g(libraryLock());
  s->name[0] = 0;
  if (s->id <= 200) {
    void *mod = libOpen(s->library ? s->library : kDefaultLibrary);
    if (!mod) return (int16_t)LD_ERR_NOTFOUND;
    Resource r;
    bool ok = false;
    // The map holds one little-endian word per driver id, giving the id of its name string. Id 77
    // reads bytes 154 and 155, so the resource must have at least 156 bytes. A word of 0 means no
    // name.
    if (libFindResource(mod, 1002, "LDID", &r) && r.size >= 2u * (s->id + 1u)) {
      uint16_t sid = CvGetLe16(r.data + 2 * s->id);
      ok = sid != 0 && libLoadString(mod, sid, s->name, sizeof s->name);
    }
    if (r.handle) libReleaseResource(r);
    libClose(mod);
    if (ok) return 0;
    s->name[0] = 0;
  }
  /* Ids above 200, and ids the library does not name: scan the driver files. */
  std::string dir = profileLdPath();
  if (dir.empty()) return (int16_t)LD_ERR_NOTFOUND;
  std::vector<std::string> stems;
  if (!listDriverFiles(dir, &stems) || stems.empty()) return (int16_t)LD_ERR_NOTFOUND;
  for (const std::string &stem : stems) {
    uint8_t head[LD_HEADER_SIZE];
    int16_t rc = LDREADOBJINFO(head, joinDriverPath(dir, stem.c_str(), ".LD").c_str());
    // A driver file that cannot be read ends the scan with its error, even if a later file would
    // have matched.
    if (rc) return rc;
    if (CvGetLe16(head) == s->id) {
      std::memcpy(s->name, head + 37, sizeof s->name);
      s->name[sizeof s->name - 1] = 0;
      return 0;
    }
  }
  return (int16_t)LD_ERR_NOTFOUND;
}

} // extern "C"

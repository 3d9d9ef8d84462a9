/*
 * engbind.h - the engine binding, linked into every deliverable that calls
 * the database engine KAVRO01.
 *
 * Every engine entry is called through a stub of the same name and
 * signature (EngOpenTable, EngNextRecord, ...; list and types in eng.h).
 * The binding keeps one table of 553 entry slots, one per engine ordinal.
 * A slot starts out pointing at the resolver: the first call of any slot
 * binds the module (finds the engine already loaded, else loads it, and
 * calls the engine's DLLINITFUNCTION once), then looks up the slot's
 * ordinal and replaces the slot's target by the engine entry, so later
 * calls cost one load and one indirect jump.  A failure to bind returns a
 * binding code (0x2501, 0x210A, 0x274F) as the call's result without the
 * engine being reached, and leaves the slot unbound.
 *
 * All calls run on the message thread of the loading task; nothing here
 * is locked.
 */
#ifndef CV_ENGBIND_H
#define CV_ENGBIND_H

#include <eng.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The stubs: one per named engine entry, with the entry's signature. */
#define ENGBIND_DECLARE_STUB_(ord, name, params, args) ENGRESULT name params;
ENG_ENTRIES(ENGBIND_DECLARE_STUB_)
#undef ENGBIND_DECLARE_STUB_

/* Module handle of the engine library as the Windows layer issues it;
 * a value of 32 or below is a load error. */
typedef uintptr_t EBMODULE;

/* One entry slot: its engine ordinal and its current target (the
 * resolver while unbound, the engine entry once bound). */
typedef struct ENGSLOT {
  void *target;     /* current target of calls through this slot */
  void *resolver;   /* the slot's unbound target */
  uint16_t ordinal; /* engine ordinal, 4..1101 */
  uint16_t index;   /* 0..552 */
} ENGSLOT;

/* The module record: one per deliverable. */
typedef struct ENGBINDING {
  EBMODULE module;      /* engine library once bound; 0 = not bound */
  uint16_t stubCount;   /* 553 */
  char libraryName[32]; /* EB_LIBRARY_NAME, zero-terminated */
  ENGSLOT *slots;       /* slot 0 of the table */
  uint16_t flags;       /* EB_LOADED_BY_US */
} ENGBINDING;

#define EB_LOADED_BY_US 0x0001 /* the binding loaded the library and frees it */
#define EB_STUB_COUNT   553
#define EB_LIBRARY_NAME "KAVRO01.DLL" /* one spelling for binding and start */
#define EB_CLIENT_TOKEN "CVW"         /* 3 characters: how the engine knows this client */

/* The module record of this deliverable (the array holds exactly one). */
ENGBINDING *EBgetBinding(void);
/* The slot of an engine ordinal, or null when the table has none. */
ENGSLOT *EBslotOfOrdinal(uint16_t ordinal);
/* 1 when the slot of the ordinal is bound to an engine entry. */
int EBisSlotBound(uint16_t ordinal);

/* Operations of the binding. */
EBMODULE EBloadEngineDll(const char *name);
ENGRESULT EBbindModule(ENGBINDING *record);
/* Entry of slot n; null with *error set (0x2501, 0x210A, 0x274F) on failure. */
void *EBresolveStub(ENGBINDING *record, uint16_t n, ENGRESULT *error);
void EBpatchStub(ENGBINDING *record, uint16_t n, void *target);
void EBunbindModule(EBMODULE module);
void EBunbindAll(void);
int EBlockStubSegment(void);
int EBrenameModule(const char *oldName, const char *newName);
ENGRESULT EBcallClientInit(EBMODULE module, const char *clientToken);
void EBcallClientExit(EBMODULE module);
/* Starts the engine for a client that owns its life: loads it (or uses the
 * one this client started), calls KVIINITFN(version, startup) and counts. */
ENGRESULT EBinitEngine(uint16_t version, const void *startup);
/* Stops it: KVIEXIT; the last stop unbinds all stubs and frees the library.
 * A client that never started the engine is refused with 0x2A06. */
ENGRESULT EBexitEngine(void);
ENGRESULT EBmapLoadError(uintptr_t loadError);
/* Start state of the start and stop wrappers. */
EBMODULE EBstartedModule(void);
uint16_t EBstartCount(void);

/* Small operations. */
int EBstrEqual(const char *a, const char *b);
void EBcopyBounded(char *destination, const char *source, size_t n);
char EBgetDrive(void);
int EBgetCurDir(int drive, char *buffer, size_t size);
char *EBgetCwdPath(char *buffer, size_t size);
void EBjoinPath(char *out, size_t size, const char *directory, const char *name);
int EBfindFirst(const char *path, uint16_t attributes);
void *EBallocZeroed(size_t n);
void EBfatal(const char *text);

/*
 * The platform services the binding uses (module loading, WIN.INI, file
 * tests).  The default set calls the Windows layer; tests may install
 * their own to watch and steer the binding.  EBsetPlatform(null) restores
 * the default.
 */
typedef struct EBPLATFORM {
  EBMODULE (*loadLibrary)(const char *path); /* >32 handle, else load error */
  void (*freeLibrary)(EBMODULE module);
  EBMODULE (*getModuleHandle)(const char *name); /* 0 when not loaded */
  int (*getModuleUsage)(EBMODULE module);
  void *(*getProcByOrdinal)(EBMODULE module, uint16_t ordinal);
  void *(*getProcByName)(EBMODULE module, const char *name);
  size_t (*getProfileString)(const char *section, const char *key, const char *def, char *out, size_t size);
  int (*fileExists)(const char *path); /* 1 for a normal file */
  void (*fatal)(const char *text);
} EBPLATFORM;

void EBsetPlatform(const EBPLATFORM *platform);
const EBPLATFORM *EBdefaultPlatform(void);

#ifdef __cplusplus
}
#endif

#endif /* CV_ENGBIND_H */

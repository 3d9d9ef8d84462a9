/*
 * kavrocfg/store.h - the ConfigStore: the in-memory copy of one engine
 * configuration, as a flat ordered list of parameter entries, filled by
 * walking the engine's configuration tree and written back node by node
 * through the engine.
 *
 * The program never reads or writes a configuration file itself: opening,
 * reading, writing, deleting nodes and merging are engine calls
 * (engine_calls.h, which can record them).  Text in the store is ANSI; the
 * engine receives OEM: values and the paths of alias nodes are converted
 * on the way, parameter names never are.
 *
 * Invariants: the entries of one node are consecutive; nodes stand in the
 * order of the engine's walk, added driver nodes before the first
 * \DATABASES entry and added alias nodes at the end.  Comparisons of paths,
 * names and values are case-blind for the ASCII letters a to z only.
 *
 * A node is read and written whole, however many parameters it has: the
 * engine exchanges values in slots of 128 bytes, 17 per call unless the
 * caller offers more, and the store offers as many as the node needs.
 *
 * One store per process, used only from the message loop.
 */
#ifndef KAVROCFG_STORE_H
#define KAVROCFG_STORE_H

#include <eng.h>

#include <cstddef>
#include <cstdint>

namespace kavrocfg {

constexpr size_t kNodeLen = 128;    /* node path, with zero (127 characters) */
constexpr size_t kParamLen = 32;    /* parameter name, with zero */
constexpr size_t kValueLen = 149;   /* value field; the text is at most 127 characters */
constexpr size_t kValueSlot = 128;  /* bytes of a value as the engine exchanges it */
constexpr size_t kFileNameLen = 81; /* file names, with zero */

enum ConfigEntryState : uint16_t {
  CES_LOADED = 0,   /* as loaded */
  CES_MODIFIED = 1, /* value changed */
  CES_ADDED = 2,    /* new, not yet in the engine */
  CES_DELETED = 3   /* to be removed from the engine */
};

/* One parameter of one node. */
struct ConfigEntry {
  char node[kNodeLen];   /* "\SYSTEM\INIT", "\DATABASES\DEMO\DB INFO" */
  char name[kParamLen];  /* "LANGDRIVER", "PATH" */
  char value[kValueLen]; /* zero-terminated, at most 127 characters */
  uint16_t state;        /* ConfigEntryState */
  uint16_t written;      /* 1 once the engine took the entry's change in a save */
  ConfigEntry *next;
};

/* The store. */
struct ConfigStore {
  ConfigEntry *head = nullptr;   /* holds no parameter; the first entry is its successor */
  ConfigEntry *cursor = nullptr; /* appends and inserts happen behind it */
  ConfigEntry *last = nullptr;
  uint16_t count = 0;              /* entries behind the head */
  uint32_t handle = 0;             /* configuration handle of the last load; 0: the active one */
  bool handleOpen = false;         /* handle names an open configuration */
  char rootPath[kNodeLen] = {};    /* the engine's root path, "\" */
  char lastDeleted[kNodeLen] = {}; /* during one save: the node last deleted */
};

ConfigStore &TheStore();

/* Results of LoadConfig besides 0 are error numbers (errors.h): 19 not a
 * configuration file, 3 unreadable, 2 out of memory. */
uint16_t LoadConfig(char *name);
/* 0, or the engine's result of the first node it did not take (the later
 * nodes are written all the same); 1 when the target cannot be opened or
 * the copy failed. */
uint16_t SaveConfig(char *target, char *source);
void MergeConfig(char *target, char *source);
void FreeConfigStore();
bool HasUnsavedChanges();
void CloseActiveConfig();
/* 0 when the file is a configuration file, else the engine's result. */
uint16_t IsConfigFile(char *name);

/* Queries and edits. */
uint16_t NthChildName(const char *node, unsigned n, char *out /* 32 bytes */);
ConfigEntry *NthNodeEntry(const char *node, unsigned n);
uint16_t GetParamValue(const char *node, const char *name, char *out /* kValueLen */);
uint16_t SetParamValue(const char *node, const char *name, const char *value);
void DeleteNodeEntries(const char *node);
/* n entries of one node: names from descriptors, values from n
 * consecutive slots of kValueSlot bytes. */
void AppendNodeParams(const char *node, unsigned n, const FLDDESC *descs, const char *values,
                      ConfigEntryState state);
void InsertNodeParams(const char *node, unsigned n, const FLDDESC *descs, const char *values,
                      ConfigEntryState state);
void SeekLastEntry();
void SeekBeforeAliases();
/* Descriptions for the pages (ANSI; empty when the engine has none). */
void ParamDescription(const char *node, const char *name, char *out, size_t size);
void NodeDescription(const char *node, char *out, size_t size);
uint16_t AliasType(const char *alias, char *out /* kValueLen */);
bool IsOdbcDriver(const char *driver);

/* Case-blind comparison of the ASCII letters (a to z) as the store compares. */
bool SameText(const char *a, const char *b);
bool StartsWithText(const char *text, const char *prefix);

} // namespace kavrocfg

#endif /* KAVROCFG_STORE_H */

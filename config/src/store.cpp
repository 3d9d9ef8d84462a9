/*
 * store.cpp - loading, saving and merging the ConfigStore through the
 * engine (see kavrocfg/store.h).
 *
 * Loading walks the engine's tree depth first: for each node the walk asks
 * the engine for the child at position skip (restarting the node's child
 * enumeration each time), descends into it, and reads the node's own
 * parameters once no child is left at that position.  The engine ends the
 * whole walk with 0x2205 past the root's last child; a root child named
 * HELP ends it too (HELP and the nodes after it are not loaded).
 *
 * Saving sends each node whose entries changed as one group: all entries
 * of the node, however many, in one modify or add call, or one delete of
 * the alias or driver node above a node whose entries were deleted.  An
 * entry is marked written only when the engine took its node; every
 * node's result counts, and the first refusal is the save's result while
 * the other nodes are still written.
 *
 * Results are error numbers (errors.h) where the store decides, engine
 * results where it passes them on.
 */
#include <kavrocfg/drivers.h>
#include <kavrocfg/engine_calls.h>
#include <kavrocfg/errors.h>
#include <kavrocfg/files.h>
#include <kavrocfg/store.h>

#include <windows.h>

#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace kavrocfg {

namespace {

CfgErrorReporter reporter = nullptr;

/* Walk results. */
constexpr uint16_t kWalkHelp = 0;   /* the HELP node ended the walk */
constexpr uint16_t kWalkDone = 1;   /* node read */
constexpr uint16_t kWalkEnd = 10;   /* the engine ended the walk */
constexpr uint16_t kWalkNoMem = 11; /* no buffers */

void copyBounded(char *dst, const char *src, size_t size) {
  size_t n = strnlen(src, size - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

void toOem(char *s) { AnsiToOem(s, s); }
void toAnsi(char *s) { OemToAnsi(s, s); }

bool isDatabasesPath(const char *path) { return std::strncmp(path, "\\DATABASES", 10) == 0; }

void convertStore(bool oem) {
  for (ConfigEntry *e = TheStore().head ? TheStore().head->next : nullptr; e; e = e->next) {
    if (oem) {
      AnsiToOemBuff(e->value, e->value, kValueSlot);
      if (isDatabasesPath(e->node)) toOem(e->node);
    } else {
      OemToAnsiBuff(e->value, e->value, kValueSlot);
      if (isDatabasesPath(e->node)) toAnsi(e->node);
    }
  }
}

ConfigEntry *newEntry(const char *node, const char *name, const char *value, ConfigEntryState state) {
  ConfigEntry *e = new (std::nothrow) ConfigEntry();
  if (!e) return nullptr;
  copyBounded(e->node, node, kNodeLen);
  copyBounded(e->name, name, kParamLen);
  copyBounded(e->value, value, kValueSlot);
  e->state = state;
  return e;
}

/* "node\" is a prefix of the entry's path. */
bool below(const ConfigEntry *e, const char *node) {
  if (std::strcmp(node, "\\") == 0) return e->node[0] == '\\';
  size_t n = std::strlen(node);
  return StartsWithText(e->node, node) && e->node[n] == '\\';
}

/* The first path component of e below node. */
std::string componentBelow(const ConfigEntry *e, const char *node) {
  const char *p = e->node + (std::strcmp(node, "\\") == 0 ? 1 : std::strlen(node) + 1);
  const char *end = std::strchr(p, '\\');
  return end ? std::string(p, end) : std::string(p);
}

uint16_t configWalk(uint32_t h, const char *path, unsigned skip);

/* Reads one node whole and appends its parameters. */
void readNodeParams(uint32_t h, const char *path) {
  std::vector<FLDDESC> descs(ENG_CFG_CALLSLOTS);
  std::vector<char> values(ENG_CFG_CALLSLOTS * kValueSlot, 0);
  uint16_t count = ENG_CFG_CALLSLOTS;
  ENGRESULT r = eng::ConfigReadNode(h, path, &count, descs.data(), values.data());
  if (r == ENGERR_BUFFTOOSMALL && count > ENG_CFG_CALLSLOTS) { /* read the node whole */
    descs.assign(count, FLDDESC{});
    values.assign(static_cast<size_t>(count) * kValueSlot, 0);
    uint16_t slots = count;
    r = eng::ConfigReadNode(h, path, &slots, descs.data(), values.data());
    count = r == ENGERR_NONE ? slots : 0;
  } else if (r != ENGERR_NONE) {
    count = 0;
  }
  if (count > 0) AppendNodeParams(path, count, descs.data(), values.data(), CES_LOADED);
}

uint16_t configWalk(uint32_t h, const char *path, unsigned skip) {
  for (;;) {
    ENGRESULT r = eng::ConfigSetNode(h, path);
    char child[ENG_NAMELEN] = {};
    for (unsigned i = 0; i < skip && r != ENGERR_POSSTATE; ++i) {
      child[0] = 0;
      r = eng::ConfigNextChild(h, child);
    }
    if (r == ENGERR_POSSTATE) return kWalkEnd;
    if (r == ENGERR_NONE && std::strcmp(path, "\\") == 0 && SameText(child, "HELP")) return kWalkHelp;
    if (r != ENGERR_NONE) {
      readNodeParams(h, path);
      return kWalkDone;
    }
    std::string childPath = std::string(path) + (std::strcmp(path, "\\") == 0 ? "" : "\\") + child;
    if (childPath.size() >= kNodeLen) childPath.resize(kNodeLen - 1);
    uint16_t sub = configWalk(h, childPath.c_str(), 1);
    if (sub > kWalkDone) return sub;
    if (sub == kWalkHelp) return kWalkDone;
    ++skip;
  }
}

void unlinkAll() {
  ConfigStore &s = TheStore();
  for (ConfigEntry *e = s.head; e;) {
    ConfigEntry *next = e->next;
    delete e;
    e = next;
  }
  s.head = s.cursor = s.last = nullptr;
  s.count = 0;
}

/* Deletes the alias or driver node above a node whose entries were deleted,
 * once per save. */
ENGRESULT deleteParentNode(uint32_t h, const char *path) {
  ConfigStore &s = TheStore();
  std::string parent = path;
  size_t cut = parent.rfind('\\');
  if (cut != std::string::npos) parent.resize(cut);
  if (SameText(parent.c_str(), s.lastDeleted)) return ENGERR_NONE;
  ENGRESULT r = eng::ConfigDeleteNode(h, parent.c_str());
  if (r == ENGERR_NONE) copyBounded(s.lastDeleted, parent.c_str(), kNodeLen);
  return r;
}

/* Sends every changed node; the first refusal is the result. */
ENGRESULT writeGroups(uint32_t h) {
  ConfigStore &s = TheStore();
  s.lastDeleted[0] = 0;
  ENGRESULT result = ENGERR_NONE;
  for (ConfigEntry *first = s.head->next; first;) {
    std::vector<ConfigEntry *> group;
    ConfigEntry *e = first;
    for (; e && SameText(e->node, first->node); e = e->next) group.push_back(e);
    std::vector<FLDDESC> descs(group.size());
    std::vector<char> slots(group.size() * kValueSlot, 0);
    uint16_t decider = CES_LOADED;
    for (size_t i = 0; i < group.size(); ++i) {
      FLDDESC &d = descs[i];
      d.fieldNum = static_cast<uint16_t>(i);
      d.type = ENG_FLD_ZSTRING;
      d.offset = static_cast<uint16_t>(i * kValueSlot);
      d.length = kValueSlot;
      copyBounded(d.name, group[i]->name, sizeof d.name);
      char *slot = slots.data() + i * kValueSlot;
      copyBounded(slot, group[i]->value, kValueSlot);
      if (group[i]->state != CES_LOADED && SameText(group[i]->name, "LANGDRIVER")) LdDescriptionToName(slot);
      if (group[i]->state != CES_LOADED && !group[i]->written) decider = group[i]->state;
    }
    ENGRESULT r = ENGERR_NONE;
    uint16_t count = static_cast<uint16_t>(group.size());
    if (decider == CES_MODIFIED) r = eng::ConfigModifyNode(h, first->node, count, descs.data(), slots.data());
    if (decider == CES_ADDED) r = eng::ConfigAddNode(h, first->node, count, descs.data(), slots.data());
    if (decider == CES_DELETED) r = deleteParentNode(h, first->node);
    if (decider != CES_LOADED) {
      if (r == ENGERR_NONE) {
        for (ConfigEntry *g : group)
          if (g->state != CES_LOADED) g->written = 1;
      } else if (result == ENGERR_NONE) {
        result = r;
      }
    }
    first = e;
  }
  return result;
}

} // namespace

void SetErrorReporter(CfgErrorReporter r) { reporter = r; }
void ReportError(uint16_t error) {
  if (reporter) reporter(error);
}

ConfigStore &TheStore() {
  static ConfigStore store;
  return store;
}

bool SameText(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

bool StartsWithText(const char *text, const char *prefix) {
  size_t n = std::strlen(prefix);
  if (strnlen(text, n) < n) return false;
  std::string head(text, n);
  return SameText(head.c_str(), prefix);
}

uint16_t LoadConfig(char *name) {
  ConfigStore &s = TheStore();
  uint16_t remembered = s.count;
  s.count = 0;
  uint32_t h = 0;
  uint16_t result = 0;
  bool notOpened = false;
  if (name && *name) {
    toOem(name);
    // A file that is not there cannot be opened; one that is there and
    // refused is not a configuration file.
    if (ENGRESULT rc = eng::ConfigOpen(name, &h); rc != ENGERR_NONE) {
      result = rc == ENGERR_CFGNOTFOUND ? CFGERR_UNREADABLE : CFGERR_NOTCONFIG;
      notOpened = true;
    }
  }
  if (result == 0) {
    unlinkAll();
    s.head = new (std::nothrow) ConfigEntry();
    if (!s.head) {
      ReportError(CFGERR_MEMORY);
      result = CFGERR_MEMORY;
    } else {
      s.cursor = s.last = s.head;
      if (eng::ConfigBegin(h, s.rootPath) != ENGERR_NONE) {
        result = CFGERR_UNREADABLE;
      } else if (configWalk(h, s.rootPath, 1) == kWalkNoMem) {
        result = CFGERR_MEMORY;
      } else {
        convertStore(false);
        /* The handle of an earlier load ends with this one. */
        if (s.handleOpen && s.handle != h) eng::ConfigClose(&s.handle, false);
        s.handle = h;
        s.handleOpen = h != 0;
      }
    }
    if (result != 0 && h) eng::ConfigClose(&h, false);
  }
  if (name && *name) toAnsi(name);
  /* The old entries stay only when nothing was replaced; else the count
   * matches the emptied list. */
  if (notOpened) s.count = remembered;
  return result;
}

uint16_t SaveConfig(char *target, char *source) {
  ConfigStore &s = TheStore();
  if (!s.head) return 1;
  ENGSYSINFO info{};
  eng::SystemInfo(&info);
  std::string targetName = target && *target ? target : (source && *source ? source : "");
  bool haveTarget = !targetName.empty();
  bool copy = target && *target && source && *source && !SameText(target, source);
  bool toActive = !haveTarget || (!copy && SameText(targetName.c_str(), info.configFile));
  convertStore(true);
  if (!toActive) CloseActiveConfig();
  uint16_t result = 0;
  uint32_t h = 0;
  char oemTarget[kFileNameLen * 4] = {};
  copyBounded(oemTarget, targetName.c_str(), sizeof oemTarget);
  toOem(oemTarget);
  if (copy) {
    char oemSource[kFileNameLen * 4] = {};
    copyBounded(oemSource, source, sizeof oemSource);
    toOem(oemSource);
    if (CopyConfigFile(oemSource, oemTarget) != 0) result = 1;
  }
  if (result == 0 && !toActive && eng::ConfigOpen(oemTarget, &h) != ENGERR_NONE) result = 1;
  if (result == 0) {
    result = writeGroups(h);
    ENGRESULT closed = toActive ? eng::SaveActiveConfig() : eng::ConfigClose(&h, true);
    if (result == 0) result = closed;
  }
  convertStore(false);
  return result;
}

void MergeConfig(char *target, char *source) {
  ENGSYSINFO info{};
  eng::SystemInfo(&info);
  bool activeTarget = SameText(target, info.configFile);
  char oemTarget[kFileNameLen * 4] = {}, oemSource[kFileNameLen * 4] = {};
  copyBounded(oemTarget, target, sizeof oemTarget);
  copyBounded(oemSource, source, sizeof oemSource);
  toOem(oemTarget);
  toOem(oemSource);
  uint32_t src = 0;
  if (eng::ConfigOpen(oemSource, &src) != ENGERR_NONE) return;
  if (activeTarget) {
    if (eng::ConfigMerge(0, src) == ENGERR_NONE) eng::SaveActiveConfig();
  } else {
    uint32_t dst = 0;
    if (eng::ConfigOpen(oemTarget, &dst) == ENGERR_NONE) {
      ENGRESULT r = eng::ConfigMerge(dst, src);
      eng::ConfigClose(&dst, r == ENGERR_NONE);
    }
  }
  eng::ConfigClose(&src, false);
}

void FreeConfigStore() {
  unlinkAll();
  TheStore().lastDeleted[0] = 0;
}

bool HasUnsavedChanges() {
  ConfigStore &s = TheStore();
  for (ConfigEntry *e = s.head ? s.head->next : nullptr; e; e = e->next)
    if (e->state != CES_LOADED && !e->written) return true;
  return false;
}

void CloseActiveConfig() {
  ConfigStore &s = TheStore();
  if (s.handleOpen) eng::ConfigClose(&s.handle, false);
  s.handle = 0;
  s.handleOpen = false;
}

uint16_t IsConfigFile(char *name) {
  toOem(name);
  uint32_t h = 0;
  ENGRESULT r = eng::ConfigOpen(name, &h);
  if (r == ENGERR_NONE) {
    char child[ENG_NAMELEN] = {};
    eng::ConfigSetNode(h, "\\");
    r = eng::ConfigNextChild(h, child);
    eng::ConfigClose(&h, false);
  }
  toAnsi(name);
  return r;
}

/* ---- queries and edits -------------------------------------------------- */

uint16_t NthChildName(const char *node, unsigned n, char *out) {
  out[0] = 0;
  ConfigStore &s = TheStore();
  ConfigEntry *e = s.head ? s.head->next : nullptr;
  while (e && !(below(e, node) && e->state != CES_DELETED)) e = e->next;
  if (!e) return 1;
  std::string current = componentBelow(e, node);
  for (unsigned step = 0; step < n; ++step) {
    do {
      e = e->next;
      if (!e || !below(e, node)) {
        /* Entries below node may come back after others (added aliases). */
        while (e && !below(e, node)) e = e->next;
        if (!e) return 1;
      }
    } while (e->state == CES_DELETED || SameText(componentBelow(e, node).c_str(), current.c_str()));
    current = componentBelow(e, node);
  }
  copyBounded(out, current.c_str(), kDriverNameLen);
  return 0;
}

ConfigEntry *NthNodeEntry(const char *node, unsigned n) {
  ConfigStore &s = TheStore();
  ConfigEntry *e = s.head ? s.head->next : nullptr;
  while (e && !(SameText(e->node, node) && e->state != CES_DELETED)) e = e->next;
  for (unsigned i = 0; e && i < n; ++i) e = e->next;
  return e && SameText(e->node, node) && e->state != CES_DELETED ? e : nullptr;
}

uint16_t GetParamValue(const char *node, const char *name, char *out) {
  ConfigStore &s = TheStore();
  for (ConfigEntry *e = s.head ? s.head->next : nullptr; e; e = e->next)
    if (SameText(e->node, node) && SameText(e->name, name)) {
      copyBounded(out, e->value, kValueLen);
      return 0;
    }
  return 1;
}

namespace {

// Whether a parameter's new value is its old one. A path (PATH, NET DIR
// and the like) compares byte for byte: changed only in case it names
// another directory on this system; other values compare without regard
// to case, as the engine reads them.
bool sameValue(const char *name, const char *a, const char *b) {
  std::string n = name;
  for (char &c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
  const bool path = n.find("PATH") != std::string::npos || n.find("DIR") != std::string::npos;
  return path ? std::strcmp(a, b) == 0 : SameText(a, b);
}

} // namespace

uint16_t SetParamValue(const char *node, const char *name, const char *value) {
  ConfigStore &s = TheStore();
  for (ConfigEntry *e = s.head ? s.head->next : nullptr; e; e = e->next) {
    if (!SameText(e->node, node) || !SameText(e->name, name) || sameValue(name, e->value, value)) continue;
    if (e->state == CES_LOADED) {
      if (SameText(name, "LANGDRIVER")) {
        char asName[kValueLen];
        copyBounded(asName, value, sizeof asName);
        LdDescriptionToName(asName);
        if (!SameText(asName, e->value)) e->state = CES_MODIFIED;
      } else {
        e->state = CES_MODIFIED;
      }
    }
    copyBounded(e->value, value, kValueSlot);
    return 0;
  }
  return 1;
}

void DeleteNodeEntries(const char *node) {
  ConfigStore &s = TheStore();
  if (!s.head) return;
  for (ConfigEntry *prev = s.head, *e = s.head->next; e;) {
    if (!below(e, node) && !SameText(e->node, node)) {
      prev = e;
      e = e->next;
      continue;
    }
    if (e->state == CES_ADDED) {
      prev->next = e->next;
      if (s.cursor == e) s.cursor = prev;
      if (s.last == e) s.last = prev;
      delete e;
      --s.count;
      e = prev->next;
    } else {
      e->state = CES_DELETED;
      e->value[0] = 0;
      prev = e;
      e = e->next;
    }
  }
}

void AppendNodeParams(const char *node, unsigned n, const FLDDESC *descs, const char *values,
                      ConfigEntryState state) {
  ConfigStore &s = TheStore();
  if (!s.head) return;
  s.cursor = s.last;
  for (unsigned i = 0; i < n; ++i) {
    ConfigEntry *e = newEntry(node, descs[i].name, values + i * kValueSlot, state);
    if (!e) {
      ReportError(CFGERR_MEMORY);
      return;
    }
    s.last->next = e;
    s.cursor = s.last = e;
    ++s.count;
  }
}

void InsertNodeParams(const char *node, unsigned n, const FLDDESC *descs, const char *values,
                      ConfigEntryState state) {
  ConfigStore &s = TheStore();
  if (!s.head) return;
  if (!s.cursor) s.cursor = s.head;
  for (unsigned i = 0; i < n; ++i) {
    ConfigEntry *e = newEntry(node, descs[i].name, values + i * kValueSlot, state);
    if (!e) {
      ReportError(CFGERR_MEMORY);
      return;
    }
    e->next = s.cursor->next;
    s.cursor->next = e;
    if (s.last == s.cursor) s.last = e;
    s.cursor = e;
    ++s.count;
  }
}

void SeekLastEntry() { TheStore().cursor = TheStore().last; }

void SeekBeforeAliases() {
  ConfigStore &s = TheStore();
  if (!s.head) return;
  ConfigEntry *prev = s.head;
  for (ConfigEntry *e = s.head->next; e; prev = e, e = e->next)
    if (isDatabasesPath(e->node)) {
      s.cursor = prev;
      return;
    }
  s.cursor = s.last;
}

namespace {

void help(const std::string &node, const char *param, char *out, size_t size) {
  out[0] = 0;
  char text[ENG_CFG_HELPLEN] = {};
  char oemNode[kNodeLen] = {};
  copyBounded(oemNode, node.c_str(), sizeof oemNode);
  if (isDatabasesPath(oemNode)) toOem(oemNode);
  if (eng::ConfigParamHelp(TheStore().handle, oemNode, param, text) != ENGERR_NONE) return;
  toAnsi(text);
  copyBounded(out, text, size);
}

/* "\DATABASES\<alias>" of a path below \DATABASES. */
std::string aliasOf(const char *node) {
  std::string rest = node + std::strlen("\\DATABASES\\");
  size_t cut = rest.find('\\');
  return cut == std::string::npos ? rest : rest.substr(0, cut);
}

} // namespace

void ParamDescription(const char *node, const char *name, char *out, size_t size) {
  out[0] = 0;
  if (!StartsWithText(node, "\\DATABASES\\")) {
    help(node, name, out, size);
    return;
  }
  if (SameText(name, "TYPE")) return;
  char type[kValueLen] = {};
  if (AliasType(aliasOf(node).c_str(), type) != 0) return;
  help("\\DRIVERS\\" + std::string(type) + "\\DB OPEN", name, out, size);
}

void NodeDescription(const char *node, char *out, size_t size) {
  out[0] = 0;
  if (!StartsWithText(node, "\\DATABASES\\")) {
    help(node, "", out, size);
    return;
  }
  char type[kValueLen] = {};
  if (AliasType(aliasOf(node).c_str(), type) != 0) return;
  help("\\DRIVERS\\" + std::string(type), "", out, size);
}

uint16_t AliasType(const char *alias, char *out) {
  std::string node = "\\DATABASES\\" + std::string(alias) + "\\DB INFO";
  return GetParamValue(node.c_str(), "TYPE", out);
}

bool IsOdbcDriver(const char *driver) {
  std::string node = "\\DRIVERS\\" + std::string(driver) + "\\INIT";
  for (unsigned i = 0; i < ENG_CFG_CALLSLOTS; ++i) {
    ConfigEntry *e = NthNodeEntry(node.c_str(), i);
    if (!e) break;
    if (SameText(e->name, "DLL") && SameText(e->value, "KVODBC01.DLL")) return true;
  }
  return false;
}

} // namespace kavrocfg

/*
 * config_entries.cpp - the configuration entries: configurations opened by
 * handle (a file read into a tree, written back when closed with the write
 * flag), the active configuration as handle 0, the walk over a node's
 * children, reading, adding, replacing and deleting nodes, descriptions,
 * merging, and the start of the active configuration with the engine.
 *
 * Each handle keeps one walk position: the node set by EngConfigSetNode and
 * the index of the next child EngConfigNextChild answers.  Changes through
 * handle 0 take effect at once (aliases, default language driver); they
 * reach the file with EngSaveActiveConfig.
 *
 * Results: ENGERR_INVALIDHNDL for an unknown handle, ENGERR_INVALIDPARAM for
 * a missing argument, a malformed path or name, ENGERR_CFGNOSUCHNODE for a
 * path that names no node, the file errors of config_file.h.
 */
#include "config_entries.h"

#include "config_tree.h"
#include "engine.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>

namespace kavro {

namespace {

using cfg::Node;

// Serves the configuration calls on trees of nodes, each tree reached by a handle. Every entry
// takes the engine lock through CFG_ENTRY, turns its handle into a root node with treeOf and works
// on that tree in memory. Opened trees and the walk positions are shared in one State, so a
// position lasts from one call to the next. Opening reads a file into a new tree and closing may
// write it back; the calls between them do not touch that file. A walk goes from Begin or SetNode
// through repeated NextChild calls.
struct Walk {
  std::string node = "\\";
  size_t next = 0;
};

// The path is kept so that closing with the write flag goes back to the file the tree was read
// from.
struct OpenConfig {
  std::string path; /* native path of the file */
  Node tree;
};

// Walks are kept apart from the open trees because handle 0 has a walk but no OpenConfig. For the
// same reason handles are numbered from 1.
struct State {
  std::map<uint32_t, OpenConfig> open;
  std::map<uint32_t, Walk> walks; /* by handle, 0 included */
  uint32_t nextHandle = 1;
};

State &st() {
  static State *s = new State(); /* lives as long as the process */
  return *s;
}

// Has to be the first statement of an entry. The lock is declared outside the do block so that it
// holds until the entry returns; inside, it would be released before the entry's own work. When
// plannedFailure answers true, its result is returned and the entry does nothing else.
#define CFG_ENTRY(name)                                                                                      \
  std::lock_guard<std::recursive_mutex> lock_(engineMutex());                                                \
  do {                                                                                                       \
    ENGRESULT planned_;                                                                                      \
    if (plannedFailure(#name, planned_)) return planned_;                                                    \
  } while (0)

// Null for an unknown handle. A std::map does not move its elements, so the pointer stays good
// while other handles are opened or closed, until this one is erased.
Node *treeOf(uint32_t handle) {
  if (handle == 0) return &cfg::active().tree;
  auto it = st().open.find(handle);
  return it == st().open.end() ? nullptr : &it->second.tree;
}

// Converts first and replaces backslashes afterwards, so the replacement works on the converted
// text. "CFG\A.CFG" becomes "CFG/A.CFG". The extra byte in the buffer is for the terminator that
// OemToAnsi writes.
std::string fromOem(const char *oem) {
  std::string ansi(std::strlen(oem) + 1, '\0');
  OemToAnsi(oem, ansi.data());
  ansi.resize(std::strlen(ansi.c_str()));
  for (char &c : ansi)
    if (c == '\\') c = '/';
  return ansi;
}

// Cuts the text to size - 1 bytes and always ends it with a zero; size must be at least 1. With
// size 32, a text of 40 characters keeps its first 31.
void copyText(char *dst, const std::string &src, size_t size) {
  size_t n = std::min(src.size(), size - 1);
  std::memcpy(dst, src.data(), n);
  dst[n] = 0;
}

/* The parameters of an add or modify call; false for a refused name. */
bool paramsOf(uint16_t count, const FLDDESC *descs, const void *values, std::vector<cfg::Param> &out) {
  if (count && (!descs || !values)) return false;
  if (count > cfg::kMaxParams) return false;
  const char *slots = static_cast<const char *>(values);
  for (uint16_t i = 0; i < count; ++i) {
    // A name that fills its whole array has no terminator, so the array's size bounds the search.
    std::string name(descs[i].name, strnlen(descs[i].name, sizeof descs[i].name));
    if (!cfg::validName(name)) return false;
    // The value's place comes from its index alone: parameter 2 starts at 2 * ENG_CFG_VALUESLOT,
    // whatever offset its descriptor carries.
    const char *slot = slots + static_cast<size_t>(i) * ENG_CFG_VALUESLOT;
    std::string value(slot, strnlen(slot, cfg::kMaxValue));
    out.push_back(cfg::Param{name, value});
  }
  return true;
}

} // namespace

ENGRESULT kv_EngConfigOpen(const char *fileName, uint16_t, uint32_t *handle) {
  CFG_ENTRY(EngConfigOpen);
  if (!fileName || !*fileName || !handle) return ENGERR_INVALIDPARAM;
  *handle = 0;
  OpenConfig c;
  c.path = fromOem(fileName);
  // A failed read returns before a handle is used up, and the caller's handle is already 0.
  if (ENGRESULT r = cfg::readConfigFile(c.path, c.tree)) return r;
  uint32_t h = st().nextHandle++;
  st().open[h] = std::move(c);
  st().walks[h] = Walk{};
  *handle = h;
  return ENGERR_NONE;
}

ENGRESULT kv_EngConfigClose(uint32_t *handle, uint16_t write, uint16_t) {
  CFG_ENTRY(EngConfigClose);
  if (!handle) return ENGERR_INVALIDPARAM;
  auto it = st().open.find(*handle);
  if (it == st().open.end()) return ENGERR_INVALIDHNDL;
  // The write needs the tree, so it comes before the erasing. The handle is gone afterwards even
  // when the write fails; r still reports that failure. Handle 0 never gets here, as it is not
  // among the open ones.
  ENGRESULT r = write ? cfg::writeConfigFile(it->second.path, it->second.tree) : ENGRESULT(ENGERR_NONE);
  st().walks.erase(*handle);
  st().open.erase(it);
  *handle = 0;
  return r;
}

ENGRESULT kv_EngSaveActiveConfig(const char *fileName) {
  CFG_ENTRY(EngSaveActiveConfig);
  std::string path = fileName && *fileName ? fromOem(fileName) : std::string();
  return cfg::saveActive(path.empty() ? nullptr : path.c_str());
}

ENGRESULT kv_EngConfigBegin(uint32_t handle, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            char *rootPath) {
  CFG_ENTRY(EngConfigBegin);
  if (!treeOf(handle)) return ENGERR_INVALIDHNDL;
  st().walks[handle] = Walk{};
  // The literal is a single backslash, so rootPath needs room for two bytes.
  if (rootPath) std::strcpy(rootPath, "\\");
  return ENGERR_NONE;
}

ENGRESULT kv_EngConfigSetNode(uint32_t handle, const char *path) {
  CFG_ENTRY(EngConfigSetNode);
  Node *root = treeOf(handle);
  if (!root) return ENGERR_INVALIDHNDL;
  if (!path) return ENGERR_INVALIDPARAM;
  if (!cfg::findNode(*root, path)) return ENGERR_CFGNOSUCHNODE;
  // The walk keeps the path, not a pointer to the node, because adding or deleting nodes could
  // leave a pointer dangling. NextChild looks the path up again each time.
  st().walks[handle] = Walk{path, 0};
  return ENGERR_NONE;
}

ENGRESULT kv_EngConfigNextChild(uint32_t handle, char *name) {
  CFG_ENTRY(EngConfigNextChild);
  Node *root = treeOf(handle);
  if (!root) return ENGERR_INVALIDHNDL;
  if (!name) return ENGERR_INVALIDPARAM;
  // A handle without a walk gets a fresh one at the root here, as handle 0 does when NextChild
  // comes before any Begin or SetNode.
  Walk &w = st().walks[handle];
  Node *n = cfg::findNode(*root, w.node);
  if (!n) return ENGERR_CFGNOSUCHNODE;
  // The end of the children is told apart by node: ENGERR_POSSTATE at the root, ENGERR_CFGNOCHILD
  // below it. The position stays at the end, so further calls give the same answer while the
  // children are unchanged.
  if (w.next >= n->children.size()) return n == root ? ENGERR_POSSTATE : ENGERR_CFGNOCHILD;
  copyText(name, n->children[w.next++].name, ENG_NAMELEN);
  return ENGERR_NONE;
}

ENGRESULT kv_EngConfigReadNode(uint32_t handle, const char *path, uint16_t *count, FLDDESC *descs,
                               void *values) {
  CFG_ENTRY(EngConfigReadNode);
  Node *root = treeOf(handle);
  if (!root) return ENGERR_INVALIDHNDL;
  if (!path || !count) return ENGERR_INVALIDPARAM;
  // On entry *count is the number of slots the caller has, with 0 standing for ENG_CFG_CALLSLOTS;
  // on return it is the number of parameters in the node.
  uint16_t slots = *count ? *count : ENG_CFG_CALLSLOTS;
  Node *n = cfg::findNode(*root, path);
  if (!n) return ENGERR_CFGNOSUCHNODE;
  if (!n->params.empty() && (!descs || !values)) return ENGERR_INVALIDPARAM;
  size_t total = n->params.size();
  size_t filled = std::min<size_t>(total, slots);
  char *out = static_cast<char *>(values);
  for (size_t i = 0; i < filled; ++i) {
    FLDDESC &d = descs[i];
    std::memset(&d, 0, sizeof d);
    d.fieldNum = static_cast<uint16_t>(i + 1);
    copyText(d.name, n->params[i].name, sizeof d.name);
    d.type = ENG_FLD_ZSTRING;
    d.units1 = ENG_CFG_VALUESLOT - 1;
    d.offset = static_cast<uint16_t>(i * ENG_CFG_VALUESLOT);
    d.length = ENG_CFG_VALUESLOT;
    char *slot = out + i * ENG_CFG_VALUESLOT;
    std::memset(slot, 0, ENG_CFG_VALUESLOT);
    copyText(slot, n->params[i].value, ENG_CFG_VALUESLOT);
  }
  *count = static_cast<uint16_t>(total);
  // With 3 slots and 5 parameters, the first 3 are filled, *count becomes 5 and the result is
  // ENGERR_BUFFTOOSMALL, so the caller can come back with enough room.
  return total > slots ? ENGERR_BUFFTOOSMALL : ENGERR_NONE;
}

ENGRESULT kv_EngConfigAddNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                              const void *values) {
  CFG_ENTRY(EngConfigAddNode);
  Node *root = treeOf(handle);
  if (!root) return ENGERR_INVALIDHNDL;
  std::vector<cfg::Param> params;
  if (!path || !paramsOf(count, descs, values, params)) return ENGERR_INVALIDPARAM;
  // A node that is there but has neither parameters nor children may still be added and takes the
  // new parameters.
  if (Node *present = cfg::findNode(*root, path))
    if (!present->params.empty() || !present->children.empty()) return ENGERR_CFGNODEEXISTS;
  Node *n = cfg::makeNode(*root, path, nullptr);
  if (!n || n == root) return ENGERR_INVALIDPARAM;
  n->params = std::move(params);
  return ENGERR_NONE;
}

ENGRESULT kv_EngConfigModifyNode(uint32_t handle, const char *path, uint16_t count, const FLDDESC *descs,
                                 const void *values) {
  CFG_ENTRY(EngConfigModifyNode);
  Node *root = treeOf(handle);
  if (!root) return ENGERR_INVALIDHNDL;
  std::vector<cfg::Param> params;
  if (!path || !paramsOf(count, descs, values, params)) return ENGERR_INVALIDPARAM;
  Node *n = cfg::findNode(*root, path);
  if (!n) return ENGERR_CFGNOSUCHNODE;
  // Replaces the whole parameter list rather than merging into it: parameters not passed are lost,
  // and a count of 0 empties the node. Its children stay.
  n->params = std::move(params);
  return ENGERR_NONE;
}

ENGRESULT kv_EngConfigDeleteNode(uint32_t handle, const char *path) {
  CFG_ENTRY(EngConfigDeleteNode);
  Node *root = treeOf(handle);
  if (!root) return ENGERR_INVALIDHNDL;
  if (!path) return ENGERR_INVALIDPARAM;
  return cfg::removeNode(*root, path) ? ENGERR_NONE : ENGERR_CFGNOSUCHNODE;
}

ENGRESULT kv_EngConfigParamHelp(uint32_t handle, const char *path, const char *param, char *text) {
  CFG_ENTRY(EngConfigParamHelp);
  Node *root = treeOf(handle);
  if (!root) return ENGERR_INVALIDHNDL;
  if (!path || !text) return ENGERR_INVALIDPARAM;
  // Emptied before the lookup, so a path that names no node leaves an empty text.
  text[0] = 0;
  if (!cfg::findNode(*root, path)) return ENGERR_CFGNOSUCHNODE;
  std::string ansi = cfg::describe(path, param ? param : "");
  char buf[ENG_CFG_HELPLEN];
  copyText(buf, ansi, sizeof buf);
  AnsiToOem(buf, text);
  return ENGERR_NONE;
}

ENGRESULT kv_EngConfigMerge(uint32_t target, uint32_t source, uint16_t, uint16_t) {
  CFG_ENTRY(EngConfigMerge);
  Node *to = treeOf(target);
  // The active configuration can be a target but not a source, so source 0 is refused like an
  // unknown handle.
  Node *from = source ? treeOf(source) : nullptr;
  if (!to || !from || to == from) return ENGERR_INVALIDHNDL;
  cfg::mergeInto(*to, *from);
  return ENGERR_NONE;
}

ENGRESULT startConfiguration(const void *startup) {
  std::string path;
  if (startup) {
    const char *p = static_cast<const char *>(startup) + ENG_STARTREC_CFGPATH;
    // The path runs at most to the end of the start-up record, so it needs no terminator when it
    // fills the rest.
    path.assign(p, strnlen(p, ENG_STARTREC_SIZE - ENG_STARTREC_CFGPATH));
    if (!path.empty()) path = fromOem(path.c_str());
  }
  // A walk position in the former active tree means nothing in the one about to be loaded.
  st().walks.erase(0);
  return cfg::restartActive(path.empty() ? nullptr : path.c_str());
}

} // namespace kavro

/*
 * config_tree.h - the engine's configuration tree in use: paths into the
 * tree, the built-in default configuration, the active configuration (the
 * one the engine runs on) and what the engine takes from it.
 *
 * Paths name nodes from the root: "\" is the root, "\SYSTEM\INIT" a node
 * two levels down; components compare case-blind (ASCII letters), a path
 * is at most 127 bytes.  The tree of each configuration file and the
 * default configuration are laid out in config_file.h.
 *
 * The active configuration is found once, on first use or at the engine's
 * start: the file a start-up record names, else WIN.INI [KAVRO]
 * CONFIGFILE01, else KAVRO.CFG in the Windows system directory.  A file
 * that does not exist gives the built-in defaults (kept under that name, so
 * saving the active configuration creates it); a file that exists and
 * cannot be read as a configuration is refused at start and leaves the
 * defaults in use otherwise, never overwritten by them unasked.
 *
 * What the engine takes from it: the aliases of \DATABASES (":ALIAS:name"
 * in a table name is the PATH of \DATABASES\ALIAS\DB INFO), the default
 * language driver (\SYSTEM\INIT LANGDRIVER) and the default table level of
 * new native tables (\DRIVERS\CORVANE\TABLE CREATE LEVEL).
 *
 * Everything runs under the engine's mutex (engine.h).
 */
#ifndef KAVRO_CONFIG_TREE_H
#define KAVRO_CONFIG_TREE_H

#include "config_file.h"

#include <string>
#include <vector>

namespace kavro::cfg {

constexpr size_t kMaxPath = 127;

/* The components of a path; false for a path that does not begin with "\"
 * or is too long or has an empty or over-long component. */
bool splitPath(const std::string &path, std::vector<std::string> &parts);
/* The node a path names, null when absent (or the path is malformed). */
Node *findNode(Node &root, const std::string &path);
/* The node, made with every missing node on the way; null for a malformed
 * path. *created is set when the last node is new. */
Node *makeNode(Node &root, const std::string &path, bool *created);
/* Removes the node and everything below it; false when absent or the root. */
bool removeNode(Node &root, const std::string &path);
/* Copies every parameter of source into target: nodes missing in target
 * are made, parameters missing are added behind its own, present ones take
 * the source's value. */
void mergeInto(Node &target, const Node &source);

/* The built-in default configuration. */
Node defaultTree();

/* The description of a parameter of a node ("" for the node itself), in
 * German, "" when none is known. */
std::string describe(const std::string &nodePath, const std::string &param);

/* ---- the active configuration ----------------------------------------- */

struct Active {
  std::string path; /* the file it belongs to */
  Node tree;
  bool found = false;       /* path and tree are settled */
  ENGRESULT loadResult = 0; /* reading the file: 0, or the reason the defaults stand in */
  bool fileExisted = false; /* the file was there when it was read */
};

/* The active configuration, found on first use. */
Active &active();
/* Finds the active configuration again: from a start-up record's path
 * (null or "" when none), else as described above.  Answers 0, or
 * ENGERR_CFGINVALID when the file exists but is no readable configuration
 * (the defaults are then in use). */
ENGRESULT restartActive(const char *startPath);
/* Writes the active configuration to its file (or to `path` when given). */
ENGRESULT saveActive(const char *path);

/* The directory of an alias (case-blind), false when the active
 * configuration has no such alias or it has no PATH. */
bool aliasDirectory(const std::string &alias, std::string &dir);
/* A table name beginning with ":ALIAS:" with the alias replaced by its
 * directory ("dir/rest"); false for an unknown alias.  Other names are
 * returned unchanged with true. */
bool expandAlias(const std::string &name, std::string &out);
/* \SYSTEM\INIT LANGDRIVER of the active configuration ("" when unset). */
std::string defaultLdName();
/* \DRIVERS\CORVANE\TABLE CREATE LEVEL of the active configuration: 3, 4,
 * 5 or 7; 7 when unset or not one of those. */
int defaultNativeLevel();

} // namespace kavro::cfg

#endif /* KAVRO_CONFIG_TREE_H */

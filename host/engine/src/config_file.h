/*
 * config_file.h - the engine's configuration file (KAVRO.CFG): the tree of
 * nodes and parameters it holds, its records and limits, and its reader and
 * writer.
 *
 * A configuration is a tree: the root (path "\") holds the nodes SYSTEM,
 * DRIVERS and DATABASES, each node may hold child nodes and parameters
 * (name and value texts), in the order they were made.  Names compare
 * case-blind for the ASCII letters; texts are stored as the engine received
 * them (OEM bytes from the configuration utility).
 *
 * File layout, every integer little-endian:
 *
 *   header, 16 bytes
 *     0  char[8]  signature "KVCFG\x1A\r\n"
 *     8  u16      format version, 1
 *    10  u16      reserved, 0
 *    12  u32      byte length of the node records behind the header
 *   node record, the root first (its name is empty), children recursively
 *     u8   name length (root 0, others 1..kMaxName), name bytes
 *     u16  parameter count (0..kMaxParams)
 *          per parameter: u8 name length (1..kMaxName), name bytes,
 *                         u8 value length (0..kMaxValue), value bytes
 *     u16  child count (0..kMaxChildren)
 *          the children's node records
 *
 * Limits: names of nodes and parameters 1..31 bytes without a backslash or
 * a zero byte, values 0..127 bytes without a zero byte, at most 8 levels
 * below the root.  The records must fill exactly the length the header
 * states, which must be the rest of the file: a file that is shorter,
 * longer, or breaks a limit is refused as a whole, and nothing past its end
 * is read.
 *
 * Writing goes to a temporary file beside the target that replaces the
 * target by a rename only when everything was written, so a failed write
 * leaves the old file as it was.
 */
#ifndef KAVRO_CONFIG_FILE_H
#define KAVRO_CONFIG_FILE_H

#include <eng.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavro::cfg {

constexpr char kSignature[8] = {'K', 'V', 'C', 'F', 'G', '\x1A', '\r', '\n'};
constexpr uint16_t kFormatVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMaxName = 31;       /* node and parameter names */
constexpr size_t kMaxValue = 127;     /* parameter values */
constexpr size_t kMaxParams = 1024;   /* parameters of one node */
constexpr size_t kMaxChildren = 1024; /* child nodes of one node */
constexpr size_t kMaxDepth = 8;       /* levels below the root */
constexpr size_t kMaxFileSize = 16u << 20;

struct Param {
  std::string name;
  std::string value;
};

struct Node {
  std::string name; /* empty for the root */
  std::vector<Param> params;
  std::vector<Node> children;

  /* Child or parameter by name (case-blind), null when absent. */
  Node *child(const std::string &childName);
  const Node *child(const std::string &childName) const;
  Param *param(const std::string &paramName);
  const Param *param(const std::string &paramName) const;
};

/* Case-blind comparison of the ASCII letters a to z, as node and parameter
 * names compare. */
bool sameName(const std::string &a, const std::string &b);
/* A usable node or parameter name (1..31 bytes, no backslash). */
bool validName(const std::string &name);

/* Reads a configuration file: ENGERR_NONE and the tree; ENGERR_CFGNOTFOUND
 * when it cannot be opened or read; ENGERR_CFGINVALID when it is not a
 * configuration file or breaks a limit. */
ENGRESULT readConfigFile(const std::string &path, Node &root);
/* Parses the bytes of a configuration file (as readConfigFile). */
ENGRESULT parseConfig(const std::string &bytes, Node &root);
/* The bytes of a configuration file holding the tree. */
std::string serializeConfig(const Node &root);
/* Writes the tree through a temporary file and a rename: ENGERR_NONE or
 * ENGERR_CFGWRITE (the old file unchanged). */
ENGRESULT writeConfigFile(const std::string &path, const Node &root);

} // namespace kavro::cfg

#endif /* KAVRO_CONFIG_FILE_H */

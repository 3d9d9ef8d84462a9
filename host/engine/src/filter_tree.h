/*
 * filter_tree.h - the pieces of filter evaluation (filter_eval.cpp) that the
 * SQL form of a tree (filter_sql.cpp) shares with the engine's evaluator, so
 * that both give one answer: reading a checked tree block, the values a
 * tree computes with, and the rules for constants, compares, arithmetic and
 * the partial text compare (engfilter.h).
 *
 * Every reader here expects a block filterTreeValid accepted: offsets are
 * not tested again.
 */
#ifndef KAVRO_FILTER_TREE_H
#define KAVRO_FILTER_TREE_H

#include "engine.h"

#include <engfilter.h>

#include <cstdint>
#include <string>

namespace kavro {

/* A tree block's node and literal areas. */
struct FilterTree {
  const uint8_t *b = nullptr;
  size_t nodeStart = 0, nodeSize = 0, litStart = 0, litSize = 0;
  /* The word at offset `off` of the node at `node` (an offset in the node area). */
  uint16_t w(size_t node, size_t off) const {
    return FtWord(b, static_cast<uint32_t>(nodeStart + node + off));
  }
  const char *literal(size_t at) const { return reinterpret_cast<const char *>(b + litStart + at); }
};

/* The header of a block of `size` bytes; false when it is none. */
bool filterTreeHeader(const uint8_t *tree, size_t size, FilterTree &t);

/* A value during evaluation: blank, a number (every numeric, date, time and
 * timestamp type as a double), a text (the table's character set) or a
 * logical. */
struct FilterVal {
  enum Kind { Blank, Num, Text, Bool } kind = Blank;
  double num = 0;
  std::string text;
  bool truth = false;
};

/* A value of an engine type from its representation (len bytes at p);
 * types that take no filter (bytes, blobs) read as blank. */
FilterVal filterValue(uint16_t type, const char *p, size_t len);
/* The value of the constant node at `node`. */
FilterVal filterConstant(const FilterTree &t, size_t node);
FilterVal filterLogical(bool x);
/* A logical operand: true only when it is a true logical. */
inline bool filterTrue(const FilterVal &v) { return v.kind == FilterVal::Bool && v.truth; }

/* EQ..LE of two values; texts compared in the order of table `t` (null:
 * by bytes). */
FilterVal filterCompare(uint16_t op, const FilterVal &a, const FilterVal &b, const Table *t);
/* ADD..MOD of two values: a blank unless both are numbers; division or
 * modulo by zero gives a blank. */
FilterVal filterArith(uint16_t op, const FilterVal &a, const FilterVal &b);
/* The partial compare of two texts: the first `len` bytes of each equal,
 * ignoring case. */
bool filterPrefixEqual(const char *a, size_t an, const char *b, size_t bn, size_t len);

} // namespace kavro

#endif /* KAVRO_FILTER_TREE_H */

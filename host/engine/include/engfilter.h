/*
 * engfilter.h - the engine's filter expression (FILTERTREE): the binary
 * tree a caller hands EngAddFilter, in its wire format, and what the
 * filter entries do with it.
 *
 * The format is shared by the forms engine's filter compiler (which writes
 * it) and the engine (which evaluates it on a cursor).  All fields are
 * little-endian 16-bit words.  A tree is one block:
 *
 *   offset  width  field
 *   0       2      version, always FT_VERSION (0)
 *   2       2      total size of the block in bytes (header, nodes, literals)
 *   4       2      node count: nodes written while compiling (a constant
 *                  rewritten in place during a type conversion counts once
 *                  more; the root slot is not counted)
 *   6       2      start of the node area: always FT_HEADER_SIZE (10)
 *   8       2      start of the literal area: 10 + the size of the node area
 *   10      n      node area
 *   10 + n  m      literal area
 *
 * Offsets inside nodes are byte offsets: operand offsets from the start of
 * the node area, name and value offsets from the start of the literal
 * area.  The first FT_ROOTSLOT_SIZE (12) bytes of the node area are the
 * root slot: a copy of the root node, so the engine finds the root at the
 * start of the node area; the root also stays at its own place and
 * operands never point at the root slot.
 *
 * Nodes (every field a word; class first, operator second):
 *
 *   node     class          operator                  further words          size
 *   unary    FNC_UNARY 1    ISBLANK, NOTBLANK, NOT,   operand                  6
 *                           MINUS
 *   binary   FNC_BINARY 2   EQ..LE, AND, OR, ADD..MOD left, right              8
 *   compare  FNC_COMPARE 3  FOP_EQ (partial equal)    case-insensitive flag   12
 *                                                     (1), partial length,
 *                                                     left, right
 *   field    FNC_FIELD 4    FOP_FIELD 13              field number, name       8
 *   constant FNC_CONST 5    FOP_CONST 14              value type, value size, 10
 *                                                     value offset
 *
 * A constant's value type is an ENG_FLD_* code (1 text, 2 date, 4 logical,
 * 5 int16, 6 int32, 7 float, 8 BCD, 10 time, 11 timestamp, 12 uint16,
 * 13 uint32) and its value is stored in the engine's representation of
 * that type (ENGDATE, 16-bit 0/1, ..., ENGBCD, ENGTIME, ENGTIMESTAMP).  A
 * text's size is its length without the terminating zero; the literal
 * area holds it with the zero, in the table's character set.  Field names
 * are zero-ended texts in the literal area.
 *
 * Evaluation (the engine's filter entries):
 *  - EngAddFilter(cursor, client data, priority, abort flag, tree, callback,
 *    out handle) checks the tree (every reachable node, offset, name and
 *    value inside the block, depth at most FT_MAX_DEPTH) and keeps a copy with
 *    the cursor, inactive; ENGERR_INVALIDPARAM for a malformed tree, a
 *    null tree or out handle; a callback is not offered (ENGERR_NOTSUPPORTED).
 *  - EngActivateFilter(cursor, handle) makes it take part in every move,
 *    count, record number and sequence number of that cursor (the cursor
 *    sees only records on which every active filter is true); the cursor
 *    moves before its first record.  ENGERR_INVALIDHNDL for an unknown one.
 *  - EngDropFilter(cursor, handle) removes one filter, or every filter of
 *    the cursor with handle 0; the cursor keeps its position when it can.
 *  - Blanks: ISBLANK and NOTBLANK test them; two blanks are equal, a blank
 *    and a value unequal (EQ false, NE true); GT, LT, GE and LE with a blank
 *    are false; arithmetic with a blank gives a blank; a logical operand
 *    that is blank is false.
 *    Texts compare in the order of the table's language driver (the order
 *    of its indexes); the partial compare tests that the left text begins
 *    with the right one (partial length bytes), ignoring case.  Numbers of
 *    different types compare as numbers.  Division or modulo by zero gives
 *    a blank.
 */
#ifndef CV_ENGFILTER_H
#define CV_ENGFILTER_H

#include <stdint.h>
#include <win/le.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Byte offsets and sizes of a tree block (one enumeration, so that offsets
 * add up in C++): the header (all words little-endian; read with FtWord),
 * the nodes' sizes and the offsets of their words, the value sizes of the
 * constant types (a text's size is its length). */
enum {
  FT_VERSION = 0,
  FT_OFF_VERSION = 0,
  FT_OFF_SIZE = 2,
  FT_OFF_NODECOUNT = 4,
  FT_OFF_NODESTART = 6,
  FT_OFF_LITSTART = 8,
  FT_HEADER_SIZE = 10,
  FT_ROOTSLOT_SIZE = 12, /* the root slot at the start of the node area */
  FT_MAX_SIZE = 0xFFFF,  /* sizes and offsets are 16-bit */
  FT_MAX_DEPTH = 500,    /* evaluation refuses deeper trees (the parser's stack) */

  FN_OFF_CLASS = 0,
  FN_OFF_OP = 2,
  FN_UNARY_SIZE = 6,
  FN_UNARY_OPERAND = 4,
  FN_BINARY_SIZE = 8,
  FN_BINARY_LEFT = 4,
  FN_BINARY_RIGHT = 6,
  FN_COMPARE_SIZE = 12,
  FN_COMPARE_NOCASE = 4,
  FN_COMPARE_LENGTH = 6,
  FN_COMPARE_LEFT = 8,
  FN_COMPARE_RIGHT = 10,
  FN_FIELD_SIZE = 8,
  FN_FIELD_NUMBER = 4,
  FN_FIELD_NAME = 6,
  FN_CONST_SIZE = 10,
  FN_CONST_TYPE = 4,
  FN_CONST_SIZEWORD = 6,
  FN_CONST_VALUE = 8,

  FT_SIZE_DATE = 4,
  FT_SIZE_BOOL = 2,
  FT_SIZE_INT16 = 2,
  FT_SIZE_INT32 = 4,
  FT_SIZE_FLOAT = 8,
  FT_SIZE_BCD = 34,
  FT_SIZE_TIME = 4,
  FT_SIZE_TIMESTAMP = 8
};

/* Node classes (word 0 of a node). */
enum { FNC_UNARY = 1, FNC_BINARY = 2, FNC_COMPARE = 3, FNC_FIELD = 4, FNC_CONST = 5 };

/* Operators (word 1 of a node). */
enum {
  FOP_ISBLANK = 1,
  FOP_NOTBLANK = 2,
  FOP_EQ = 3,
  FOP_NE = 4,
  FOP_GT = 5,
  FOP_LT = 6,
  FOP_GE = 7,
  FOP_LE = 8,
  FOP_NOT = 9,
  FOP_AND = 10,
  FOP_OR = 11,
  FOP_FIELD = 13,
  FOP_CONST = 14,
  FOP_MINUS = 15,
  FOP_ADD = 16,
  FOP_SUB = 17,
  FOP_MUL = 18,
  FOP_DIV = 19,
  FOP_MOD = 20
};

/* Arguments of EngAddFilter as the forms engine passes them. */
enum { FT_ADD_CLIENTDATA = 0, FT_ADD_PRIORITY = 10, FT_ADD_CANABORT = 2 };

/* A word of a tree block at a byte offset. */
static inline uint16_t FtWord(const void *block, uint32_t offset) {
  return CvGetLe16((const uint8_t *)block + offset);
}
static inline void FtPutWord(void *block, uint32_t offset, uint16_t value) {
  CvPutLe16((uint8_t *)block + offset, value);
}

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* CV_ENGFILTER_H */

// A small writer of filter trees in the engine's wire format (engfilter.h),
// for the filter tests: nodes and literals are appended as they are made,
// finish() copies the root into the root slot and writes the header.
#pragma once

#include <engfilter.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace engtest {

// Collects a filter tree in two byte buffers, one for nodes and one for literals. A call that
// makes a node returns the node's byte offset in the node area, and later calls take that offset
// as an operand, so children have to be made before their parent. finish() joins header, nodes and
// literals into a new buffer and leaves the builder as it was.
class TreeBuilder {
 public:
  // The root slot is reserved up front, so the first node made lies at offset FT_ROOTSLOT_SIZE,
  // not at 0.
  TreeBuilder() : nodes_(FT_ROOTSLOT_SIZE, 0) {}
  uint16_t field(uint16_t n, const char *name) {
    uint16_t at = lit(name, std::strlen(name) + 1);
    return node({FNC_FIELD, FOP_FIELD, n, at});
  }
  // A constant of an engine type, its value `size` bytes at p.
  uint16_t constant(uint16_t type, const void *p, uint16_t size) {
    uint16_t at = lit(p, size);
    return node({FNC_CONST, FOP_CONST, type, size, at});
  }
  uint16_t int32(int32_t v) { return constant(ENG_FLD_INT32, &v, 4); }
  uint16_t int16(int16_t v) { return constant(ENG_FLD_INT16, &v, 2); }
  uint16_t real(double v) { return constant(ENG_FLD_FLOAT, &v, 8); }
  uint16_t date(int32_t v) { return constant(ENG_FLD_DATE, &v, 4); }
  uint16_t logical(bool v) {
    int16_t x = v ? 1 : 0;
    return constant(ENG_FLD_BOOL, &x, 2);
  }
  uint16_t text(const char *s) {
    uint16_t at = lit(s, std::strlen(s) + 1);
    // The length word leaves out the terminating zero that the literal carries: "abc" takes 4
    // literal bytes but has length 3.
    return node({FNC_CONST, FOP_CONST, ENG_FLD_ZSTRING, uint16_t(std::strlen(s)), at});
  }
  uint16_t binary(uint16_t op, uint16_t l, uint16_t r) { return node({FNC_BINARY, op, l, r}); }
  uint16_t unary(uint16_t op, uint16_t a) { return node({FNC_UNARY, op, a}); }
  uint16_t prefix(uint16_t l, uint16_t r, uint16_t len) { return node({FNC_COMPARE, FOP_EQ, 1, len, l, r}); }
  std::vector<uint8_t> finish(uint16_t root) {
    std::vector<uint8_t> t(FT_HEADER_SIZE + nodes_.size() + lits_.size());
    FtPutWord(t.data(), FT_OFF_VERSION, 0);
    // Size and offsets are 16-bit words, so header, nodes and literals together must stay below
    // 65536 bytes.
    FtPutWord(t.data(), FT_OFF_SIZE, uint16_t(t.size()));
    FtPutWord(t.data(), FT_OFF_NODECOUNT, 0);
    FtPutWord(t.data(), FT_OFF_NODESTART, FT_HEADER_SIZE);
    FtPutWord(t.data(), FT_OFF_LITSTART, uint16_t(FT_HEADER_SIZE + nodes_.size()));
    std::memcpy(t.data() + FT_HEADER_SIZE, nodes_.data(), nodes_.size());
    std::memcpy(t.data() + FT_HEADER_SIZE + nodes_.size(), lits_.data(), lits_.size());
    // A root made last may be shorter than the slot; the limit keeps the copy from reading past
    // the node buffer.
    size_t n = std::min<size_t>(FT_ROOTSLOT_SIZE, nodes_.size() - root);
    std::memcpy(t.data() + FT_HEADER_SIZE, nodes_.data() + root, n);
    return t;
  }
  // This is the live buffer: bytes changed here before finish() show up in the finished tree.
  std::vector<uint8_t> &nodes() { return nodes_; }

 private:
  uint16_t node(std::initializer_list<uint16_t> words) {
    uint16_t at = uint16_t(nodes_.size());
    for (uint16_t w : words) {
      // Low byte first: 0x1234 is stored as 34 12.
      nodes_.push_back(uint8_t(w & 0xFF));
      nodes_.push_back(uint8_t(w >> 8));
    }
    return at;
  }
  uint16_t lit(const void *p, size_t n) {
    uint16_t at = uint16_t(lits_.size());
    lits_.insert(lits_.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
    return at;
  }
  std::vector<uint8_t> nodes_, lits_;
};

} // namespace engtest

// lebytes.h - little-endian field writer and bounded reader of the forms
// engine's stored records, over the system's byte order (win/le.h). A read
// past the end sets the failed flag and answers 0, so a caller tests once
// at the end.
#pragma once

#include <win/le.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class FmByteWriter {
 public:
  void u8(uint8_t v) { buf_.push_back(v); }
  void u16(uint16_t v) { CvAppendLe16(buf_, v); }
  void u32(uint32_t v) { CvAppendLe32(buf_, v); }
  void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
  void bytes(const void *p, size_t n) {
    auto *b = static_cast<const uint8_t *>(p);
    buf_.insert(buf_.end(), b, b + n);
  }
  std::vector<uint8_t> take() { return std::move(buf_); }

 private:
  std::vector<uint8_t> buf_;
};

// Reads little-endian fields; a read past the end sets the failed flag and
// answers 0, so the caller tests once at the end.
class FmByteReader {
 public:
  FmByteReader(const uint8_t *p, size_t n) : p_(p), n_(p ? n : 0) {}
  uint8_t u8() { return need(1) ? p_[pos_++] : 0; }
  uint16_t u16() {
    if (!need(2)) return 0;
    uint16_t v = CvGetLe16(p_ + pos_);
    pos_ += 2;
    return v;
  }
  uint32_t u32() {
    uint32_t lo = u16();
    uint32_t hi = u16();
    return lo | (hi << 16);
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  bool failed() const { return failed_; }
  size_t remaining() const { return n_ - pos_; }
  const uint8_t *here() const { return p_ + pos_; }

 private:
  bool need(size_t k) {
    if (failed_ || n_ - pos_ < k) {
      failed_ = true;
      return false;
    }
    return true;
  }
  const uint8_t *p_;
  size_t n_;
  size_t pos_ = 0;
  bool failed_ = false;
};

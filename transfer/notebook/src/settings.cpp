/*
 * settings.cpp - the notebook's settings run and its LZW expansion.
 *
 * A type-30 object is followed by the notebook's settings: a run of records
 * ending with record 799. Record 730 holds the 4703-byte settings block
 * LZW-compressed, as a difference from built-in defaults (XOR, word by word,
 * over its first 2351 words); record 731 rewrites the block's reference
 * words from 30-byte entries; every reference word whose value lies in
 * 0x1000..0x2FFF says that one embedded item follows the run. Only the
 * reference words are looked at, and their defaults are 0, so the defaults
 * of the rest of the block need not be known: the XOR is one with zeros.
 *
 * The code stream: codes packed most significant bit first, 9 bits wide
 * after a clear (256), growing by one bit when the next free code reaches
 * the mask (511, 1023, 2047), ending with 257. Bounds: a stream that does
 * not open with a clear code, a code above the next free code or above
 * 4095, a chain longer than the 4000-byte stack, an expansion longer than
 * the block, or data that ends before the end code fails the settings read.
 * Input bytes past the end of the record data count as 0.
 */
#include "cvnotebook/notebook.h"

#include <cstring>

namespace cvnotebook {

using cvsheets::Get16;
using cvsheets::Set16;

const std::array<uint16_t, kReferenceWords> &ReferenceWordOffsets() {
  static const std::array<uint16_t, kReferenceWords> offsets = [] {
    std::array<uint16_t, kReferenceWords> a{};
    const uint16_t first[19] = {0x29C, 0x398, 0x0A4, 0x1A0, 0x4A8, 0x536, 0x5C4, 0x652, 0x6E0, 0x76E,
                                0x41C, 0x7C8, 0x804, 0x81C, 0x8B6, 0x8D3, 0x8E7, 0x8FB, 0x995};
    size_t n = 0;
    for (uint16_t o : first) a[n++] = o;
    for (uint16_t i = 0; i < 16; ++i) {
      a[n++] = uint16_t(0x9F1 + 20 * i);
      for (uint16_t base : {0xBB1, 0xBC5, 0xBD9, 0xBED, 0xC01}) a[n++] = uint16_t(base + 100 * i);
    }
    return a;
  }();
  return offsets;
}

uint16_t ReferenceValue(const uint8_t *e) {
  const uint16_t present = Get16(e), kind = Get16(e + 2), half = Get16(e + 4), index = Get16(e + 6);
  if (present == 0 || kind != 2) return 0;
  uint16_t v = kRefItemFirst;
  if (half == 1) v = uint16_t(v + 0x1000);
  if (int16_t(index) < 0x1000) v = uint16_t(v + index);
  return v;
}

namespace {

/* The decoder's input: codes of the current width, MSB first. */
class CodeReader {
 public:
  CodeReader(const uint8_t *in, size_t n) : in_(in), n_(n) {}
  /* The next code; false once the data (and its zero tail) is used up. */
  bool Next(unsigned width, unsigned &code) {
    if (byte_ >= n_ + 3) return false;
    uint32_t v = (uint32_t(At(byte_)) << 16) | (uint32_t(At(byte_ + 1)) << 8) | At(byte_ + 2);
    code = (v >> (24 - width - bit_)) & ((1u << width) - 1);
    bit_ += width;
    byte_ += bit_ / 8;
    bit_ %= 8;
    return true;
  }

 private:
  uint8_t At(size_t i) const { return i < n_ ? in_[i] : 0; }
  const uint8_t *in_;
  size_t n_;
  size_t byte_ = 0;
  unsigned bit_ = 0;
};

} // namespace

long ExpandLzwBlock(const uint8_t *in, size_t length, uint8_t *out, size_t cap) {
  uint16_t prefix[4096];
  uint8_t suffix[4096];
  uint8_t stack[kLzwStack];
  std::memset(prefix, 0, sizeof prefix);
  for (unsigned c = 0; c < 4096; ++c) suffix[c] = uint8_t(c);
  CodeReader codes(in, length);
  unsigned width = 9, mask = 511, next = kLzwFirstFree;
  unsigned code = 0, prev = 0;
  uint8_t first = 0;
  size_t written = 0;
  if (!codes.Next(width, code) || code != kLzwClear) return -1;
  for (;;) {
    if (code == kLzwEnd) return long(written);
    if (code == kLzwClear) {
      width = 9;
      mask = 511;
      if (!codes.Next(width, code)) return -1;
      if (code == kLzwEnd) return long(written);
      if (code > 255 || written >= cap) return -1;
      out[written++] = uint8_t(code);
      prev = code;
      first = uint8_t(code);
      next = kLzwFirstFree;
      if (!codes.Next(width, code)) return -1;
      continue;
    }
    if (code > next || code > kLzwMaxCode) return -1;
    const unsigned c = code;
    size_t sp = kLzwStack;
    unsigned cur = code;
    if (cur == next) {
      stack[--sp] = first;
      cur = prev;
    }
    while (cur >= kLzwFirstFree) {
      if (sp == 0) return -1;
      stack[--sp] = suffix[cur];
      cur = prefix[cur];
    }
    if (cur > 255 || sp == 0) return -1; /* a chain through the clear or end code */
    first = suffix[cur];
    stack[--sp] = first;
    if (kLzwStack - sp > cap - written) return -1;
    std::memcpy(out + written, stack + sp, kLzwStack - sp);
    written += kLzwStack - sp;
    if (next <= kLzwMaxCode) {
      prefix[next] = uint16_t(prev);
      suffix[next] = first;
      ++next;
      if (next == mask && width < 12) {
        ++width;
        mask = 2 * mask + 1;
      }
    }
    prev = c;
    if (!codes.Next(width, code)) return -1;
  }
}

bool NotebookReader::ReadSettings(std::vector<uint8_t> &block) {
  block.assign(kSettingsSize, 0);
  bool present = false;
  for (;;) {
    if (bytes_.size() - pos_ < 4) return false;
    const uint16_t type = Get16(bytes_.data() + pos_);
    const uint16_t len = Get16(bytes_.data() + pos_ + 2);
    pos_ += 4;
    if (type == kNbSettingsEnd) return true;
    if (len > bytes_.size() - pos_) return false;
    const uint8_t *data = bytes_.data() + pos_;
    pos_ += len;
    if (type == kNbSettingsData) {
      std::fill(block.begin(), block.end(), 0);
      if (ExpandLzwBlock(data, len, block.data(), block.size()) < 0) return false;
      /* XOR with the defaults: zero for every word that is read. */
      present = true;
    } else if (type == kNbSettingsRefs && len != 0 && present) {
      size_t entry = 0;
      for (uint16_t off : ReferenceWordOffsets()) {
        if (Get16(block.data() + off) <= 6) continue;
        if ((entry + 1) * kReferenceEntrySize > len) break; /* no entry left for this word */
        Set16(block, off, ReferenceValue(data + entry * kReferenceEntrySize));
        ++entry;
      }
    }
  }
}

} // namespace cvnotebook

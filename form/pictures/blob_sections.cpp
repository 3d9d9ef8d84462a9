// The section header of graphic and OLE BLOBs (fmblob.h): a word count n
// (1 or 2), n entries {word type, dword length of the data}, then the data
// of the sections in table order. A value is valid only when 2 + 6n + the
// lengths equal the BLOB's length; the sum is taken in 64 bits, so a
// crafted length cannot wrap it into agreement. The readers leave the
// stream at the start of the last section's data (graphic) or of the first
// (OLE); the writers put a one-section header with length 0 and patch the
// length in when the data is written.
#include "fmblob.h"

#include <win/le.h>

#include <array>

namespace {

struct Entry {
  uint16_t type;
  uint32_t length;
};

// Reads the count and the table and checks the sum against the length.
uint16_t readTable(SRVSTREAM *s, uint32_t blobLength, uint16_t &count, std::array<Entry, BS_MAXCOUNT> &t) {
  uint8_t word[2];
  if (uint16_t e = SrvStreamRead(s, word, 2)) return e;
  count = CvGetLe16(word);
  if (count < 1 || count > BS_MAXCOUNT) return FBERR_BADHEADER;
  uint64_t sum = 2 + uint64_t(BS_ENTRYSIZE) * count;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t entry[BS_ENTRYSIZE];
    if (uint16_t e = SrvStreamRead(s, entry, sizeof entry)) return e;
    t[i] = Entry{CvGetLe16(entry), CvGetLe32(entry + 2)};
    sum += t[i].length;
  }
  return sum == blobLength ? uint16_t{0} : uint16_t{FBERR_BADHEADER};
}

} // namespace

uint16_t FBreadBitmapSections(SRVSTREAM *s, uint32_t blobLength) {
  uint16_t count = 0;
  std::array<Entry, BS_MAXCOUNT> t{};
  if (uint16_t e = readTable(s, blobLength, count, t)) return e;
  if (count == 1) return t[0].type == BS_DIB ? uint16_t{0} : uint16_t{FBERR_BADHEADER};
  if (t[0].type != BS_DIB || t[0].length != 2 || t[1].type != BS_DIBDATA) return FBERR_BADHEADER;
  uint8_t word[2];
  if (uint16_t e = SrvStreamRead(s, word, 2)) return e;
  return CvGetLe16(word) == 0 ? uint16_t{0} : uint16_t{FBERR_BADHEADER};
}

uint16_t FBreadOleSections(SRVSTREAM *s, uint32_t blobLength, uint32_t *firstLength) {
  uint16_t count = 0;
  std::array<Entry, BS_MAXCOUNT> t{};
  if (uint16_t e = readTable(s, blobLength, count, t)) return e;
  if (firstLength) *firstLength = t[0].length;
  return t[0].type == BS_OLE ? uint16_t{0} : uint16_t{FBERR_BADHEADER};
}

uint16_t FBwriteSectionHeader(SRVSTREAM *s, uint16_t type) {
  uint8_t head[2 + BS_ENTRYSIZE] = {};
  CvPutLe16(head, 1);
  CvPutLe16(head + 2, type);
  return SrvStreamWrite(s, head, sizeof head);
}

uint16_t FBpatchSectionLength(SRVSTREAM *s) {
  uint32_t size = SrvStreamSize(s);
  if (size < 2 + BS_ENTRYSIZE) return FBERR_BADHEADER;
  if (uint16_t e = SrvStreamSeek(s, 4, 0)) return e;
  uint8_t length[4];
  CvPutLe32(length, size - (2 + BS_ENTRYSIZE));
  if (uint16_t e = SrvStreamWrite(s, length, 4)) return e;
  return SrvStreamSeek(s, 0, 2);
}

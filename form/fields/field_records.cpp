// The stored records of a Field (2, 19, 3, 5, 54 and the read-only 51):
// encoders and bounded decoders. The layouts are in formfield.h.
//
// Decoders are given one record's data and never read past it: a record
// too short for what it holds or announces answers FMERR_READ and leaves
// the field as it was for that record. Bytes after the known contents (a
// later version's additions) are passed over. Record 19 is read by the
// stored class version: below 4 one format id (number, copied to date),
// 4 three ids, from 5 five; magnification from 2, frame from 6, pattern
// from 9, raster operation from 10; version 12 carries two more bytes.
// A run-time pointer is never written: record 2 stores 0 for the summary
// entry, which only data mode fills.
#include "formfield.h"
#include "lebytes.h"
#include "tablelink.h"

#include <srv.h>

#include <cstring>

namespace {

uint8_t linkNumber(const TABLELINK *link) { return link ? static_cast<uint8_t>(link->number) : 0; }

void writeFrame(FmByteWriter &w, const FRAMEVALUE &f) {
  w.u8(f.style);
  w.u32(f.colour);
  w.u16(static_cast<uint16_t>(f.thickness));
}

} // namespace

std::vector<uint8_t> FFwriteMainRecord(const FORMFIELD *f) {
  FmByteWriter w;
  w.u16(f->displayType);
  w.u16(f->fieldFlags);
  w.u8(f->binding.kind);
  w.u16(f->binding.valueType);
  w.u8(f->binding.summaryOp);
  w.u8(f->binding.summaryMods);
  w.u32(0); // the summary entry is a run-time handle: data mode makes it again
  w.u16(static_cast<uint16_t>(f->binding.row));
  w.u16(Rs2ObjectToIndex(f->child, 0));
  return w.take();
}

std::vector<uint8_t> FFwriteLookRecord(const FORMFIELD *f) {
  FmByteWriter w;
  w.u16(f->font.id);
  w.u32(f->font.colour);
  w.u8(f->textStyle);
  for (uint16_t id : f->formats) w.u16(id);
  w.u32(f->colors);
  w.u16(static_cast<uint16_t>(f->magnification));
  writeFrame(w, f->frame);
  w.u32(f->pattern.colour);
  w.u8(f->pattern.code);
  w.u32(f->rasterOp);
  return w.take();
}

std::vector<uint8_t> FFwriteLinkRecord(const FORMFIELD *f) {
  FmByteWriter w;
  w.u8(linkNumber(f->binding.link));
  w.u16(f->binding.field);
  return w.take();
}

std::vector<uint8_t> FFwriteSpecialRecord(const FORMFIELD *f) {
  FmByteWriter w;
  w.u16(f->binding.special);
  if (FFspecialNeedsLink(f->binding.special)) w.u8(linkNumber(f->binding.link));
  return w.take();
}

std::vector<uint8_t> FFwritePictureRecord(const char *picture) {
  FmByteWriter w;
  size_t n = std::strlen(picture) + 1;
  w.u16(static_cast<uint16_t>(n));
  w.bytes(picture, n);
  return w.take();
}

uint16_t FFreadMainRecord(FORMFIELD *f, const uint8_t *data, size_t size) {
  FmByteReader r(data, size);
  uint16_t type = r.u16(), flags = r.u16();
  uint8_t kind = r.u8();
  uint16_t valueType = r.u16();
  uint8_t op = r.u8(), mods = r.u8();
  r.u32(); // summary entry: never a valid handle in a file
  int16_t row = static_cast<int16_t>(r.u16());
  uint16_t child = r.u16();
  if (r.failed()) return FMERR_READ;
  f->displayType = type;
  f->fieldFlags = flags;
  f->binding.kind = kind;
  f->binding.valueType = valueType;
  f->binding.summaryOp = op;
  f->binding.summaryMods = mods;
  f->binding.summary = nullptr;
  f->binding.row = row;
  f->storedChild = child;
  f->obj.head.classLayoutFlags |= LAY_RECORDREAD;
  return 0;
}

uint16_t FFreadLookRecord(FORMFIELD *f, const uint8_t *data, size_t size, uint16_t v) {
  FmByteReader r(data, size);
  FIELDFONT font{r.u16(), r.u32()};
  uint8_t style = r.u8();
  uint16_t formats[5];
  std::memcpy(formats, f->formats, sizeof formats);
  if (v < 4) {
    formats[1] = formats[0] = r.u16();
  } else {
    int n = v == 4 ? 3 : 5;
    for (int i = 0; i < n; ++i) formats[i] = r.u16();
  }
  uint32_t colors = r.u32();
  int16_t magnify = v >= 2 ? static_cast<int16_t>(r.u16()) : int16_t(FF_MAGNIFY_DEFAULT);
  FRAMEVALUE frame{0, FM_TRANSPARENT, 15};
  if (v >= 6) {
    frame.style = r.u8();
    frame.colour = r.u32();
    frame.thickness = static_cast<int16_t>(r.u16());
  }
  FILLPATTERN pattern{0, 0};
  if (v >= 9) {
    pattern.colour = r.u32();
    pattern.code = r.u8();
  }
  uint32_t raster = v >= 10 ? r.u32() : FF_RASTER_COPY;
  if (v == 12) r.u16(); // two bytes of that version, not used
  if (r.failed()) return FMERR_READ;
  f->font = font;
  f->textStyle = style;
  std::memcpy(f->formats, formats, sizeof formats);
  f->colors = colors;
  f->magnification = magnify;
  f->frame = frame;
  f->pattern = pattern;
  f->rasterOp = raster;
  return 0;
}

uint16_t FFreadLinkRecord(FORMFIELD *f, const uint8_t *data, size_t size) {
  FmByteReader r(data, size);
  uint8_t link = r.u8();
  uint16_t field = r.u16();
  if (r.failed()) return FMERR_READ;
  f->storedLink = link;
  f->binding.field = field;
  return 0;
}

uint16_t FFreadSpecialRecord(FORMFIELD *f, const uint8_t *data, size_t size) {
  FmByteReader r(data, size);
  uint16_t id = r.u16();
  uint8_t link = FFspecialNeedsLink(id) ? r.u8() : 0;
  if (r.failed()) return FMERR_READ;
  f->binding.special = id;
  f->storedLink = link;
  return 0;
}

// A counted block {n, n bytes} of a record; null when n does not fit.
static const uint8_t *countedBlock(const uint8_t *data, size_t size, uint16_t *n) {
  FmByteReader r(data, size);
  *n = r.u16();
  if (r.failed() || r.remaining() < *n) return nullptr;
  return r.here();
}

uint16_t FFreadPictureRecord(char **picture, const uint8_t *data, size_t size) {
  uint16_t n = 0;
  const uint8_t *text = countedBlock(data, size, &n);
  if (!text) return FMERR_READ;
  SrvFree(*picture);
  *picture = nullptr;
  if (n <= 1) return 0;
  // The stored text ends at its zero, or at the end of its n bytes.
  size_t len = strnlen(reinterpret_cast<const char *>(text), n);
  char *copy = static_cast<char *>(SrvAlloc(len + 1));
  if (!copy) return 0; // no memory: the text is read and dropped
  std::memcpy(copy, text, len);
  copy[len] = 0;
  *picture = copy;
  return 0;
}

uint16_t FFreadFilterRecord(FORMFIELD *f, const uint8_t *data, size_t size) {
  uint16_t n = 0;
  const uint8_t *block = countedBlock(data, size, &n);
  if (!block || n < 3 || !std::memchr(block + 2, 0, n - 2)) return FMERR_READ;
  auto *copy = static_cast<uint8_t *>(SrvAlloc(n));
  if (!copy) return SRVERR_NOMEM;
  std::memcpy(copy, block, n);
  SrvFree(f->storedFilter);
  f->storedFilter = copy;
  f->storedFilterSize = n;
  return 0;
}

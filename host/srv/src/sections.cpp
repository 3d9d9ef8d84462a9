// Section descriptors of document files and the font and format tables
// that ride in them. The descriptors are the runtime's: every section of
// the container format is at version 1 and reads back to version 1. The
// tables are written as empty lists until fonts and formats are collected
// by the object classes that use them; a reader accepts any table whose
// entries fit in its record.
#include "internal.h"

#include <srv.h>

#include <cstring>
#include <win/le.h>

namespace {

struct Descriptor {
  uint16_t tag;
  uint16_t words[3];
};
// Known tags: the file itself, the directory, the class table, the format
// and font tables, the object-system data, the object records, the skipped
// section and the object tree.
constexpr Descriptor kSections[] = {
    {0xFE00, {1, 1, 0}}, {0xFE01, {1, 1, 0}}, {0xFE03, {1, 1, 0}}, {0xFE04, {1, 1, 0}}, {0xFE05, {1, 1, 0}},
    {0xFE06, {1, 1, 0}}, {0xFE07, {1, 1, 0}}, {0xFE08, {1, 1, 0}}, {0xFE09, {1, 1, 0}},
};

uint16_t writeEmptyTable(SRVSTREAM *stream) {
  const uint8_t zero[2] = {0, 0};
  return SrvStreamWrite(stream, zero, 2);
}

// A word count, then count entries of a word id and (fonts) a zero-ended
// name, all inside the current record.
uint16_t readTable(SRVSTREAM *stream, bool named) {
  uint32_t size = SrvStreamRecordRemaining(stream);
  if (size == 0) return 0;
  const void *raw = nullptr;
  if (uint16_t e = SrvStreamRecordData(stream, size, &raw)) return e;
  auto *p = static_cast<const uint8_t *>(raw);
  if (size < 2) return SRVERR_BADRECORD;
  uint32_t n = CvGetLe16(p), at = 2;
  for (uint32_t i = 0; i < n; ++i) {
    if (size - at < 2) return SRVERR_BADRECORD;
    at += 2;
    if (named) {
      const void *end = std::memchr(p + at, 0, size - at);
      if (!end) return SRVERR_BADRECORD;
      at = static_cast<uint32_t>(static_cast<const uint8_t *>(end) - p) + 1;
    }
  }
  return 0;
}

} // namespace

extern "C" {

int SrvFileSectionInfo(uint16_t tag, uint16_t out[3]) {
  for (const Descriptor &d : kSections)
    if (d.tag == tag) {
      if (out) std::memcpy(out, d.words, sizeof d.words);
      return 1;
    }
  return 0;
}

void SrvFontTableBeginSave(void) {}
uint16_t SrvFontTableWrite(SRVSTREAM *stream) { return writeEmptyTable(stream); }
void SrvFontTableEndSave(void) {}
uint16_t SrvFontTableRead(SRVSTREAM *stream, uint16_t) { return readTable(stream, true); }
void SrvFontTableEndLoad(void) {}
void SrvFormatTableBeginSave(void) {}
uint16_t SrvFormatTableWrite(SRVSTREAM *stream) { return writeEmptyTable(stream); }
void SrvFormatTableEndSave(void) {}
uint16_t SrvFormatTableRead(SRVSTREAM *stream, uint16_t) { return readTable(stream, false); }
void SrvFormatTableEndLoad(void) {}

} // extern "C"
